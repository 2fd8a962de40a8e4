// What a plug-in gives the framework: its definition (descriptor texts,
// layouts, note input, factory function) and the hooks of its instance.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/clap/clap.h"
#include "framework/plugin/gestures.h"
#include "framework/plugin/param.h"

namespace vorlix::framework {

// The descriptor's texts. Absent URLs reach the host as null; every text must
// be free of NUL bytes (a NUL is a fatal error when the descriptor is built).
struct DescriptorSpec {
  std::string id;
  std::string name;
  std::string vendor;
  std::optional<std::string> url;
  std::optional<std::string> manual_url;
  std::optional<std::string> support_url;
  std::string version;
  std::string description;
  std::vector<std::string> features;
};

// One audio configuration: one main input and one main output port of the
// same channel count, nothing else.
struct AudioLayout {
  std::uint32_t channels = 2;
};

// The note input port (id 0).
struct NotePortSpec {
  std::string name;
  std::uint32_t dialects = CLAP_NOTE_DIALECT_CLAP;
  std::uint32_t preferred = CLAP_NOTE_DIALECT_CLAP;
};

struct BufferConfig {
  float sample_rate = 0.0f;
  std::uint32_t min_frames = 0;
  std::uint32_t max_frames = 0;
};

// What initialize reports back.
class InitContext {
 public:
  void set_latency(std::uint32_t samples) noexcept { latency_ = samples; }
  [[nodiscard]] std::uint32_t latency() const noexcept { return latency_; }

 private:
  std::uint32_t latency_ = 0;
};

// Normal processing reaches the host as "continue if not quiet", keep alive
// as "continue" (the host keeps processing through silence).
enum class ProcessStatus : std::uint8_t { Normal = 0, KeepAlive = 1, Error = 2, Tail = 3 };

enum class NoteKind : std::uint8_t { On = 0, Off = 1, Choke = 2 };

// A note event of the CLAP or the MIDI dialect. The key may be -1 (any key)
// for off and choke; timing is the sample offset inside the (sub-)block.
struct NoteEvent {
  NoteKind kind = NoteKind::On;
  std::int16_t key = 0;
  std::int16_t channel = 0;
  std::int32_t note_id = -1;
  std::uint32_t timing = 0;
  float velocity = 0.0f;
  friend bool operator==(const NoteEvent&, const NoteEvent&) = default;
};

// The note events of one (sub-)block in the host's order, read straight from
// the host's list: no storage, nothing to overflow. Other events in the range
// are skipped.
class NoteEvents {
 public:
  NoteEvents() = default;
  NoteEvents(const clap_input_events* list, std::uint32_t begin, std::uint32_t end,
             std::uint32_t block_start) noexcept
      : list_(list), index_(begin), end_(end), block_start_(block_start) {}

  // The next note event, or none at the end.
  [[nodiscard]] std::optional<NoteEvent> next() noexcept;

 private:
  const clap_input_events* list_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t block_start_ = 0;
};

// Channels processed in place: the framework has copied the input into these
// output channels (silence where an input channel is missing). Never more
// than max_channels, and fewer than the layout's, even none, when the host
// leaves output channels out.
inline constexpr std::size_t max_channels = 8;
struct AudioBuffer {
  std::span<float* const> channels;
  std::uint32_t frames = 0;
};

// The host and its optional extensions, queried once at init.
struct HostAccess {
  const clap_host* host = nullptr;
  const clap_host_latency* latency = nullptr;
  const clap_host_params* params = nullptr;
  const clap_host_gui* gui = nullptr;
  const clap_host_voice_info* voice_info = nullptr;
  const clap_host_thread_check* thread_check = nullptr;
};

// What a plug-in builds for a re-activation after a state load. The framework
// hands it to the audio thread, which swaps its contents in at the start of a
// block; the record then holds what it replaced, and the main thread frees it.
class Reactivation {
 public:
  Reactivation() = default;
  Reactivation(const Reactivation&) = delete;
  Reactivation& operator=(const Reactivation&) = delete;
  virtual ~Reactivation() = default;

 private:
  friend class ReactivationSlot;
  Reactivation* next_ = nullptr;
};

// The plug-in's side of an instance. Main thread: the constructor (at
// creation), list_params, initialize, deactivate, the persisted fields,
// extension and prepare_reactivation. Audio thread: commit_reactivation, reset
// and process, which must not allocate, lock or throw. The framework holds
// the instance lock around initialize, reset and process, so those never
// overlap.
class Plugin {
 public:
  virtual ~Plugin() = default;

  // The parameters in host order, asked once at init; the parameters must
  // live as long as the plug-in.
  virtual ParamList list_params() = 0;

  // Activation for the chosen layout and the host's sample rate; false fails
  // the activation.
  virtual bool initialize(const AudioLayout& layout, const BufferConfig& config,
                          InitContext& context) = 0;
  virtual void deactivate() noexcept {}
  // Re-activation after a state load, with the last layout and configuration.
  // prepare runs on the main thread while the audio thread may be processing,
  // so it builds what it needs without touching what process uses; null
  // refuses the re-activation. commit runs on the audio thread at the start of
  // the next block (or at the start of processing or a reset), before reset:
  // it swaps in what prepare built, leaving what that replaces in the record,
  // and must neither allocate, wait nor fail. A plug-in that keeps nothing to
  // rebuild leaves both as they are and is only reset.
  virtual std::unique_ptr<Reactivation> prepare_reactivation(const AudioLayout& layout,
                                                             const BufferConfig& config,
                                                             InitContext& context) {
    (void)layout;
    (void)config;
    (void)context;
    return std::make_unique<Reactivation>();
  }
  virtual void commit_reactivation(Reactivation& prepared) noexcept { (void)prepared; }
  // After a state load has been applied (main thread).
  virtual void state_loaded() {}
  virtual void reset() noexcept = 0;
  virtual ProcessStatus process(const AudioBuffer& buffer, NoteEvents& notes) noexcept = 0;

  // Samples of output after the input ends; at least INT32_MAX is endless.
  [[nodiscard]] virtual std::uint32_t tail_samples() const noexcept { return 0; }

  // The persisted fields as key to JSON text, and their restore.
  virtual std::map<std::string, std::string> save_persisted_fields() { return {}; }
  virtual void load_persisted_fields(const std::map<std::string, std::string>& fields) {
    (void)fields;
  }

  // Further extensions (such as "clap.gui"), asked after the framework's own.
  // Callbacks of the returned table find this object through
  // plugin_from(const clap_plugin*).
  [[nodiscard]] virtual const void* extension(std::string_view id) noexcept {
    (void)id;
    return nullptr;
  }

  // The host, valid from init on.
  [[nodiscard]] const HostAccess& host() const noexcept { return host_; }
  // The editor's begin/set/end road to the host, valid from init on (main
  // thread only).
  [[nodiscard]] EditorContext& editor_context() noexcept { return *editor_; }

 private:
  friend class Instance;
  HostAccess host_{};
  EditorContext* editor_ = nullptr;
};

// Everything the framework needs to offer one plug-in.
struct PluginDefinition {
  DescriptorSpec descriptor;
  std::vector<AudioLayout> layouts;  // the first is the default
  std::optional<NotePortSpec> note_input;
  std::unique_ptr<Plugin> (*create)() = nullptr;
};

// The plug-in object behind a clap_plugin the framework made; null for any
// other pointer.
[[nodiscard]] Plugin* plugin_from(const clap_plugin* plugin) noexcept;

}  // namespace vorlix::framework
