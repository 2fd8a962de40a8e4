// Result of a fallible operation: a value, or one of the system's fixed error texts.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

namespace vorlix {

// A fixed English error text. It always points at one of the constants in
// errors.h (or another static text), so it never owns memory and is safe to
// create on the audio thread.
struct Error {
  std::string_view text;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : storage_(std::in_place_index<1>, error) {}

  [[nodiscard]] bool ok() const noexcept { return storage_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(storage_); }
  const T& value() const& { return std::get<0>(storage_); }
  T&& value() && { return std::get<0>(std::move(storage_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error text; empty when the result holds a value.
  [[nodiscard]] std::string_view error() const noexcept {
    return ok() ? std::string_view{} : std::get<1>(storage_).text;
  }

 private:
  std::variant<T, Error> storage_;
};

// The outcome of an operation that returns nothing on success.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(error.text) {}

  static Status success() { return {}; }

  [[nodiscard]] bool ok() const noexcept { return error_.empty(); }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] std::string_view error() const noexcept { return error_; }
  friend bool operator==(const Status&, const Status&) = default;

 private:
  std::string_view error_;
};

}  // namespace vorlix
