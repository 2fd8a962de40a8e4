// What the plug-in's libFuzzer targets share: the fuzzer's bytes read as a
// stream of values (and written as one, for the seed inputs), and an
// initialised instance made the way a host makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/clap/clap.h"
#include "framework/plugin/entry.h"
#include "vorlix/descriptor.h"
#include "vorlix/tests/clap_access.h"

namespace vorlix::fuzz {

// Reads values off the front of the input; past its end every value is 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <class T>
    requires std::is_trivially_copyable_v<T>
  T take() noexcept {
    T value{};
    const std::size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
    if (n != 0) std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  // A value in 0 .. count - 1 (0 when count is 0).
  std::uint32_t below(std::uint32_t count) noexcept {
    return count == 0 ? 0 : take<std::uint32_t>() % count;
  }
  // Up to max_size bytes, as text.
  std::string_view text(std::size_t max_size) noexcept {
    const std::size_t n = max_size < size_ ? max_size : size_;
    const std::string_view out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return out;
  }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Writes the values FuzzInput reads back in the same order.
class FuzzOutput {
 public:
  template <class T>
    requires std::is_trivially_copyable_v<T>
  void put(const T& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
  }
  // What below(count) reads as value (value < count).
  void put_below(std::uint32_t value) { put(value); }
  void put_text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A broken invariant: abort, so the fuzzer keeps the input that shows it.
inline void require(bool condition) {
  if (!condition) std::abort();
}

using Entry = framework::EntryGlue<&strip_definition>;

// A created and initialised instance, destroyed with the object.
class FuzzPlugin {
 public:
  FuzzPlugin() {
    static const bool initialised = Entry::init("");
    require(initialised);
    const auto* factory = static_cast<const clap_plugin_factory*>(Entry::get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin_ = factory->create_plugin(factory, &testing_clap::test_host, std::string(plugin_id).c_str());
    require(plugin_ != nullptr && plugin_->init(plugin_));
    params_ = testing_clap::ext<clap_plugin_params>(plugin_, CLAP_EXT_PARAMS);
    require(params_ != nullptr);
  }
  ~FuzzPlugin() { plugin_->destroy(plugin_); }
  FuzzPlugin(const FuzzPlugin&) = delete;
  FuzzPlugin& operator=(const FuzzPlugin&) = delete;

  [[nodiscard]] const clap_plugin* get() const noexcept { return plugin_; }
  [[nodiscard]] const clap_plugin_params& params() const noexcept { return *params_; }

  // Every parameter's value is finite and inside its host range.
  void require_values_in_range() const {
    const std::uint32_t count = params_->count(plugin_);
    for (std::uint32_t i = 0; i < count; ++i) {
      clap_param_info info{};
      require(params_->get_info(plugin_, i, &info));
      double value = 0.0;
      require(params_->get_value(plugin_, info.id, &value));
      require(value >= info.min_value && value <= info.max_value);  // false for NaN
    }
  }

 private:
  const clap_plugin* plugin_ = nullptr;
  const clap_plugin_params* params_ = nullptr;
};

}  // namespace vorlix::fuzz
