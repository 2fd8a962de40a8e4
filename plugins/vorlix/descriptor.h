// The plug-in as the host first sees it: identity, features, audio layouts
// and note input.
#pragma once

#include <array>
#include <string_view>

#include "framework/plugin/plugin.h"

namespace vorlix {

// Fixed once: hosts store the id in their projects.
inline constexpr std::string_view plugin_id = "com.stelmar.vorlix";
inline constexpr std::string_view plugin_name = "Vorlix";
inline constexpr std::string_view plugin_vendor = "Stelmar";
// Also the "version" of the saved state.
inline constexpr std::string_view plugin_version = "0.2.0";
inline constexpr std::string_view plugin_description =
    "One tracked channel strip: Helvane, Grisk and Tessik behind one note tracker, in any order";
inline constexpr std::array<std::string_view, 5> plugin_features{
    "audio-effect", "distortion", "equalizer", "stereo", "mono"};
inline constexpr std::string_view note_input_name = "Note Input";

// The descriptor texts: the URL present and empty, manual and support URLs
// absent.
[[nodiscard]] framework::DescriptorSpec plugin_descriptor();

// Descriptor, the stereo then the mono layout, the note input (CLAP and MIDI
// dialects, CLAP preferred) and the instance factory; built once.
[[nodiscard]] const framework::PluginDefinition& strip_definition();

}  // namespace vorlix
