// The clap_plugin the host drives: turns the ABI's calls into the Plugin's
// hooks, checks the lifecycle, and answers the framework's extensions.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/clap/clap.h"
#include "framework/plugin/events.h"
#include "framework/plugin/handover.h"
#include "framework/plugin/plugin.h"

namespace vorlix::framework {

// One instance. Its address is handed to the host, so it never moves.
// Callbacks made in the wrong lifecycle state (processing before activation,
// activating twice, ...) are refused without effect.
class Instance {
 public:
  // Null when the host pointer is unusable or the plug-in cannot be made.
  static Instance* create(const PluginDefinition& definition,
                          const clap_plugin_descriptor* descriptor, const clap_host* host);

  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  [[nodiscard]] const clap_plugin* clap() const noexcept { return &clap_; }
  [[nodiscard]] Plugin& plugin() noexcept { return *plugin_; }
  [[nodiscard]] const ParamTable& params() const noexcept { return params_; }
  [[nodiscard]] const AudioLayout& layout() const noexcept;
  [[nodiscard]] std::uint32_t latency() const noexcept { return latency_; }
  [[nodiscard]] bool is_active() const noexcept { return state_ >= State::Active; }
  [[nodiscard]] bool is_processing() const noexcept { return state_ == State::Processing; }
  // Held around initialize, reset and process (the audio thread only tries it;
  // nothing holds it while the host processes as CLAP asks).
  [[nodiscard]] std::mutex& lock() noexcept { return lock_; }

  [[nodiscard]] static Instance* from(const clap_plugin* plugin) noexcept;

  [[nodiscard]] EditorContext& editor() noexcept { return editor_; }
  // After a state load: an active instance is re-activated with its last
  // layout and configuration, and the audio thread takes the result and
  // resets the plug-in at the start of its next block, so no block goes
  // unprocessed. False when the plug-in refused.
  bool reactivate_after_load();

 private:
  enum class State : std::uint8_t { Created, Initialized, Active, Processing };

  Instance(const PluginDefinition& definition, const clap_plugin_descriptor* descriptor,
           const clap_host* host, std::unique_ptr<Plugin> plugin);

  bool init();
  bool activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames);
  void deactivate();
  bool start_processing();
  void stop_processing();
  void reset();
  clap_process_status process(const clap_process* process);
  const void* extension(const char* id);
  // Commits a waiting re-activation; true when there was one, which the
  // caller follows with a reset. Audio thread, holding the instance lock.
  bool take_reactivation() noexcept;
  void flush(const clap_input_events* in, const clap_output_events* out);

  friend struct Glue;

  static constexpr std::uint64_t magic_value = 0x766f726c'69782121ull;

  clap_plugin clap_{};
  std::uint64_t magic_ = magic_value;
  const PluginDefinition& definition_;
  const clap_host* host_ = nullptr;
  // Declared before the plug-in so it outlives it: a plug-in's editor ends
  // its open gestures through it while being torn down.
  EditorContext editor_;
  std::unique_ptr<Plugin> plugin_;
  ParamTable params_;
  std::atomic<State> state_{State::Created};
  std::atomic<bool> processing_{false};
  std::uint32_t layout_index_ = 0;
  BufferConfig config_{};
  std::uint32_t latency_ = 0;
  bool latency_reported_ = false;
  ReactivationSlot reactivation_;
  std::mutex lock_;
};

}  // namespace vorlix::framework
