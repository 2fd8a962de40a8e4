// The plug-in object the framework drives: it owns the chain once an
// activation has succeeded, rebuilds the chain settings from the parameters
// at the start of a block after they or the persisted arrays changed, plays
// the host's notes at their sample, processes in place and hands display
// snapshots to the editor about thirty times a second.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/plugin/plugin.h"
#include "vorlix/core/chain.h"
#include "vorlix/core/chain_snapshot_queue.h"
#include "vorlix/params/persisted.h"
#if defined(VORLIX_WITH_EDITOR)
#include "framework/editor/editor_host.h"
#endif
#include "vorlix/params/strip_params.h"

namespace vorlix {

inline constexpr std::uint64_t default_snapshot_interval = 1600;
inline constexpr float snapshots_per_second = 30.0f;

#if defined(VORLIX_WITH_EDITOR)
class PluginEditor;
#endif

class StripPlugin final : public framework::Plugin {
 public:
  StripPlugin();
  ~StripPlugin() override;

  framework::ParamList list_params() override;
  bool initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config,
                  framework::InitContext& context) override;
  std::unique_ptr<framework::Reactivation> prepare_reactivation(const framework::AudioLayout& layout,
                                                                const framework::BufferConfig& config,
                                                                framework::InitContext& context) override;
  void commit_reactivation(framework::Reactivation& prepared) noexcept override;
  void state_loaded() override;
  void reset() noexcept override;
  framework::ProcessStatus process(const framework::AudioBuffer& buffer,
                                   framework::NoteEvents& notes) noexcept override;
  [[nodiscard]] std::uint32_t tail_samples() const noexcept override;
  std::map<std::string, std::string> save_persisted_fields() override;
  void load_persisted_fields(const std::map<std::string, std::string>& fields) override;

  // The processing engine; absent until the first successful activation. The
  // chain a state load builds is swapped in by the audio thread at the start
  // of a block.
  std::optional<Chain> chain;
  // The arrays of the last settings refresh: the fallback while a persisted
  // field is being written.
  PersistedArrays last_read = PersistedArrays::defaults();
  // Shared with the framework's table and the editor.
  std::shared_ptr<StripParams> params;
  // The audio thread pushes, the editor pops.
  std::shared_ptr<SnapshotQueue> snapshot_queue;
  std::uint64_t snapshot_counter = 0;
  std::uint64_t snapshot_interval = default_snapshot_interval;

#if defined(VORLIX_WITH_EDITOR)
  const void* extension(std::string_view id) noexcept override;
  // The editor host, made on the host's first "clap.gui" call (main thread,
  // after init; get_extension itself may come from any thread).
  framework::EditorHost* editor_host() noexcept;
  // The editor object behind it; null before the first "clap.gui" call.
  PluginEditor* editor() noexcept { return editor_.get(); }
#endif

 private:
#if defined(VORLIX_WITH_EDITOR)
  std::unique_ptr<PluginEditor> editor_;
#endif

  // A chain built for the current parameters, with the arrays it read, its
  // snapshot interval and latency; null when the sample rate or layout is
  // refused or the chain refuses the settings. Once a re-activation has been
  // committed it holds the chain it replaced, to be freed off the audio thread.
  struct Prepared final : framework::Reactivation {
    std::optional<Chain> chain;
    PersistedArrays arrays;
    std::uint64_t snapshot_interval = 0;
    std::uint32_t latency = 0;
  };
  [[nodiscard]] static std::unique_ptr<Prepared> prepare(const framework::AudioLayout& layout,
                                                         const framework::BufferConfig& config,
                                                         const ChainSettings& settings);
  void deliver(const framework::NoteEvent& event) noexcept;

  // Keys the host has switched on and not yet off, so a note off or choke for
  // any key (-1) can release each of them.
  std::bitset<128> held_keys_;

  // A block skips the settings refresh while it would give the record the
  // chain already holds: the parameters' change count is the one the last
  // refresh saw, that refresh read both arrays and the chain took its record,
  // and the chain has been neither replaced nor reset since (a reset chain
  // takes its next record afresh).
  std::uint64_t refreshed_at_ = 0;
  bool refresh_due_ = true;
};

}  // namespace vorlix
