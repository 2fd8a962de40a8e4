// The descriptor constants and the plug-in definition handed to the framework.
#include "vorlix/descriptor.h"

#include "vorlix/strip_plugin.h"

namespace vorlix {

// Builds a new spec on each call from the header's constants, copying each feature string from the
// fixed array into the spec's list.
framework::DescriptorSpec plugin_descriptor() {
  framework::DescriptorSpec d;
  d.id = plugin_id;
  d.name = plugin_name;
  d.vendor = plugin_vendor;
  d.url = std::string{};
  d.manual_url = std::nullopt;
  d.support_url = std::nullopt;
  d.version = plugin_version;
  d.description = plugin_description;
  for (std::string_view f : plugin_features) d.features.emplace_back(f);
  return d;
}

const framework::PluginDefinition& strip_definition() {
  // A function-local static, so it is built on the first call and every later call returns the
  // same object. The factory lambda makes a new StripPlugin, owned by the returned unique_ptr,
  // each time it runs.
  static const framework::PluginDefinition definition{
      plugin_descriptor(),
      {framework::AudioLayout{2}, framework::AudioLayout{1}},
      framework::NotePortSpec{std::string(note_input_name),
                              CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI,
                              CLAP_NOTE_DIALECT_CLAP},
      [] { return std::unique_ptr<framework::Plugin>(new StripPlugin); }};
  return definition;
}

}  // namespace vorlix
