// The entry, the factory and the descriptor.
#include "framework/plugin/entry.h"

#include <cstring>

#include "framework/plugin/instance.h"
#include "framework/plugin/log.h"

namespace vorlix::framework {
namespace {

// Returns its argument unchanged so the constructor can use it in member initialisers. A NUL
// inside a text would end the C string the host reads too early, so it stops the process through
// panic instead.
const std::string& checked(const std::string& text) {
  if (text.find('\0') != std::string::npos) panic("descriptor text holds a NUL byte");
  return text;
}

// An absent text gives a null pointer in the descriptor. A present one is copied into a member of
// the Descriptor, and the returned pointer refers to that member's buffer.
const char* optional_text(const std::optional<std::string>& text, std::string& storage) {
  if (!text) return nullptr;
  storage = checked(*text);
  return storage.c_str();
}

}  // namespace

Descriptor::Descriptor(const DescriptorSpec& spec)
    : id_(checked(spec.id)),
      name_(checked(spec.name)),
      vendor_(checked(spec.vendor)),
      version_(checked(spec.version)),
      description_(checked(spec.description)) {
  clap_.clap_version = CLAP_VERSION;
  clap_.id = id_.c_str();
  clap_.name = name_.c_str();
  clap_.vendor = vendor_.c_str();
  clap_.url = optional_text(spec.url, url_);
  clap_.manual_url = optional_text(spec.manual_url, manual_url_);
  clap_.support_url = optional_text(spec.support_url, support_url_);
  clap_.version = version_.c_str();
  clap_.description = description_.c_str();
  // All feature strings are stored before any pointer is taken: a push_back that grew features_
  // could move the strings and leave earlier c_str() pointers dangling. The list then ends in a
  // null entry.
  features_.reserve(spec.features.size());
  for (const std::string& f : spec.features) features_.push_back(checked(f));
  for (const std::string& f : features_) feature_list_.push_back(f.c_str());
  feature_list_.push_back(nullptr);
  clap_.features = feature_list_.data();
}

bool entry_init(const char*) {
  install_logger();
  return true;
}

void entry_deinit() {}

std::uint32_t factory_count(const PluginDefinition&) { return 1; }

const clap_plugin_descriptor* factory_descriptor(const PluginDefinition&,
                                                 const Descriptor& descriptor,
                                                 std::uint32_t index) {
  return index == 0 ? descriptor.get() : nullptr;
}

const clap_plugin* factory_create(const PluginDefinition& definition,
                                  const Descriptor& descriptor, const clap_host* host,
                                  const char* plugin_id) {
  // A null or different id makes no instance, and Instance::create may also give null.
  if (plugin_id == nullptr || std::strcmp(plugin_id, descriptor.get()->id) != 0) return nullptr;
  Instance* instance = Instance::create(definition, descriptor.get(), host);
  return instance ? instance->clap() : nullptr;
}

}  // namespace vorlix::framework
