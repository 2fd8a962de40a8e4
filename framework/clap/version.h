// CLAP interface version, identifiers and fixed text sizes shared by every ABI header.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The interface version a plug-in or host was built against. A host loads a
// plug-in whose major version it shares; the minor and revision only add.
struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
using clap_version_t = clap_version;

// Identifiers for parameters, ports, pages and configurations.
using clap_id = uint32_t;

}  // extern "C"

inline constexpr uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr uint32_t CLAP_VERSION_REVISION = 2;
inline constexpr clap_version CLAP_VERSION = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};

inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Capacities, in bytes including the terminating zero, of the fixed text fields.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;

// Every 1.x release is binary compatible with 1.0; 0.x releases were drafts.
constexpr bool clap_version_is_compatible(clap_version v) noexcept { return v.major >= 1; }

static_assert(sizeof(clap_version) == 12 && alignof(clap_version) == 4);
static_assert(offsetof(clap_version, minor) == 4 && offsetof(clap_version, revision) == 8);
