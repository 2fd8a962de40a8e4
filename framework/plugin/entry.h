// The library entry and the plug-in factory for one plug-in definition.
//
// A plug-in exports its entry in one declaration of its own module:
//   extern "C" VORLIX_EXPORT const clap_plugin_entry clap_entry = {
//       CLAP_VERSION, EntryGlue<&definition>::init, EntryGlue<&definition>::deinit,
//       EntryGlue<&definition>::get_factory};
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/clap/clap.h"
#include "framework/plugin/plugin.h"

#if defined(_WIN32)
#define VORLIX_EXPORT __declspec(dllexport)
#else
#define VORLIX_EXPORT __attribute__((visibility("default")))
#endif

namespace vorlix::framework {

using DefinitionFn = const PluginDefinition& (*)();

// The CLAP descriptor built from a definition: owns its NUL-terminated texts
// and the null-terminated feature list. A text holding a NUL byte is a fatal
// error.
class Descriptor {
 public:
  explicit Descriptor(const DescriptorSpec& spec);
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] const clap_plugin_descriptor* get() const noexcept { return &clap_; }

 private:
  std::string id_, name_, vendor_, url_, manual_url_, support_url_, version_, description_;
  std::vector<std::string> features_;
  std::vector<const char*> feature_list_;
  clap_plugin_descriptor clap_{};
};

// Entry init: installs the logger (once per process) and always succeeds.
bool entry_init(const char* plugin_path);
void entry_deinit();

// The factory's answers for one definition; the descriptor is built once per
// process, on first use, safely under concurrent first calls.
std::uint32_t factory_count(const PluginDefinition& definition);
const clap_plugin_descriptor* factory_descriptor(const PluginDefinition& definition,
                                                 const Descriptor& descriptor,
                                                 std::uint32_t index);
const clap_plugin* factory_create(const PluginDefinition& definition,
                                  const Descriptor& descriptor, const clap_host* host,
                                  const char* plugin_id);

template <DefinitionFn Definition>
struct EntryGlue {
  static const Descriptor& descriptor() {
    static const Descriptor d(Definition().descriptor);
    return d;
  }
  static std::uint32_t count(const clap_plugin_factory*) { return factory_count(Definition()); }
  static const clap_plugin_descriptor* get_descriptor(const clap_plugin_factory*,
                                                      std::uint32_t index) {
    return factory_descriptor(Definition(), descriptor(), index);
  }
  static const clap_plugin* create(const clap_plugin_factory*, const clap_host* host,
                                   const char* plugin_id) {
    return factory_create(Definition(), descriptor(), host, plugin_id);
  }
  static constexpr clap_plugin_factory factory{count, get_descriptor, create};

  static bool init(const char* plugin_path) { return entry_init(plugin_path); }
  static void deinit() { entry_deinit(); }
  // Answers "clap.plugin-factory" only.
  static const void* get_factory(const char* id) {
    if (id == nullptr || std::string_view(id) != CLAP_PLUGIN_FACTORY_ID) return nullptr;
    return &factory;
  }
};

}  // namespace vorlix::framework
