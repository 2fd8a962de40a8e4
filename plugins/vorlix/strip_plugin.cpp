// The plug-in instance: activation, reset and block processing.
#include "vorlix/strip_plugin.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(VORLIX_WITH_EDITOR)
#include "framework/editor/gui_extension.h"
#include "vorlix/ui/editor.h"
#endif

#include "common/dsp/numeric.h"
#include "vorlix/params/settings_bridge.h"

namespace vorlix {
namespace {

#if defined(VORLIX_WITH_EDITOR)
framework::EditorHost* editor_of(const clap_plugin* plugin) noexcept {
  auto* strip = dynamic_cast<StripPlugin*>(framework::plugin_from(plugin));
  return strip != nullptr ? strip->editor_host() : nullptr;
}
#endif

}  // namespace

StripPlugin::StripPlugin()
    : params(std::make_shared<StripParams>()), snapshot_queue(std::make_shared<SnapshotQueue>()) {}

StripPlugin::~StripPlugin() = default;

framework::ParamList StripPlugin::list_params() { return params->list_params(); }

std::unique_ptr<StripPlugin::Prepared> StripPlugin::prepare(const framework::AudioLayout& layout,
                                                            const framework::BufferConfig& config,
                                                            const ChainSettings& settings) {
  auto created = Chain::create(config.sample_rate, layout.channels);
  if (!created) return nullptr;
  auto p = std::make_unique<Prepared>();
  p->chain.emplace(std::move(created).value());
  if (!p->chain->set_settings(settings)) return nullptr;
  p->arrays = arrays_of(settings);
  p->snapshot_interval = dsp::saturate_cast<std::uint64_t>(config.sample_rate / snapshots_per_second);
  p->latency = p->chain->latency();
  return p;
}

bool StripPlugin::initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config,
                             framework::InitContext& context) {
  // A refused activation changes nothing: the arrays read for the new chain
  // become last_read only once that chain is taken.
  std::unique_ptr<Prepared> p = prepare(layout, config, settings_from_params(*params, last_read));
  if (!p) return false;
  context.set_latency(p->latency);
  last_read = p->arrays;
  snapshot_interval = p->snapshot_interval;
  chain = std::move(p->chain);
  refresh_due_ = true;
  return true;
}

std::unique_ptr<framework::Reactivation> StripPlugin::prepare_reactivation(const framework::AudioLayout& layout,
                                                                           const framework::BufferConfig& config,
                                                                           framework::InitContext& context) {
  // The audio thread may be processing with last_read meanwhile: the main
  // thread reads the fields itself, waiting for a writer if need be.
  std::unique_ptr<Prepared> p =
      prepare(layout, config, settings_from_params(*params, read_persisted_arrays(*params)));
  if (p) context.set_latency(p->latency);
  return p;
}

void StripPlugin::commit_reactivation(framework::Reactivation& prepared) noexcept {
  // Only the records prepare_reactivation made come back here. The swap moves
  // the chains' storage, never copies or frees it.
  auto& p = static_cast<Prepared&>(prepared);
  chain.swap(p.chain);
  last_read = p.arrays;
  snapshot_interval = p.snapshot_interval;
  refresh_due_ = true;
}

void StripPlugin::state_loaded() {
#if defined(VORLIX_WITH_EDITOR)
  // The loaded size stays stored as it came, so the project saves it back;
  // the host is asked only for the size the editor reports for it.
  (void)editor_host()->request_stored_size();
#endif
}

void StripPlugin::reset() noexcept {
  if (chain) chain->reset();
  held_keys_.reset();
  snapshot_counter = 0;
  refresh_due_ = true;
}

std::uint32_t StripPlugin::tail_samples() const noexcept {
  // Once a chain exists every block keeps the host processing through silence.
  return chain ? static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) : 0;
}

void StripPlugin::deliver(const framework::NoteEvent& event) noexcept {
  const bool note_on = event.kind == framework::NoteKind::On && event.velocity > 0.0f;  // NaN is off
  if (event.key >= 0 && event.key <= 127) {
    const auto key = static_cast<std::uint8_t>(event.key);
    if (note_on) {
      held_keys_.set(key);
      chain->note_on(key);
    } else {
      held_keys_.reset(key);
      chain->note_off(key);
    }
    return;
  }
  // Any key (-1) in a note off or choke releases every key still on; other
  // keys outside 0..127 are not notes.
  if (event.key == -1 && !note_on && event.kind != framework::NoteKind::On) {
    for (std::size_t key = 0; key < held_keys_.size(); ++key) {
      if (held_keys_.test(key)) chain->note_off(static_cast<std::uint8_t>(key));
    }
    held_keys_.reset();
  }
}

framework::ProcessStatus StripPlugin::process(const framework::AudioBuffer& buffer,
                                              framework::NoteEvents& notes) noexcept {
  // Loaded before the values are read: a store this refresh misses is
  // counted after it and brings the next one.
  const std::uint64_t changes = params->changes.load();
  if (refresh_due_ || changes != refreshed_at_) {
    bool gave_up = false;
    const ChainSettings settings = refresh_settings(*params, last_read, gave_up);
    refreshed_at_ = changes;
    const bool applied = chain && !buffer.channels.empty();
    // A refused record keeps the previous settings, and is refused again
    // while nothing changes.
    if (applied) (void)chain->set_settings(settings);
    refresh_due_ = gave_up || !applied;
  }
  if (!chain || buffer.channels.empty()) return framework::ProcessStatus::Normal;

  float* left = buffer.channels[0];
  float* right = buffer.channels.size() > 1 ? buffer.channels[1] : nullptr;
  const float* in_right = chain->channels == 2 ? right : nullptr;
  std::optional<framework::NoteEvent> event = notes.next();
  // The chain runs from one note or snapshot to the next in one call.
  for (std::uint32_t i = 0; i < buffer.frames;) {
    while (event && event->timing <= i) {
      deliver(*event);
      event = notes.next();
    }
    std::uint64_t end = buffer.frames;
    if (event) end = std::min<std::uint64_t>(end, event->timing);
    const std::uint64_t to_snapshot = snapshot_counter < snapshot_interval ? snapshot_interval - snapshot_counter : 1;
    end = std::min(end, i + to_snapshot);
    const auto n = static_cast<std::uint32_t>(end - i);
    chain->process_block(left + i, in_right != nullptr ? in_right + i : nullptr, left + i,
                         right != nullptr ? right + i : nullptr, n);
    i += n;

    snapshot_counter += n;
    if (snapshot_counter >= snapshot_interval) {
      snapshot_queue->push(chain->snapshot());
      snapshot_counter = 0;
    }
  }
  return framework::ProcessStatus::KeepAlive;
}

std::map<std::string, std::string> StripPlugin::save_persisted_fields() {
  return vorlix::save_persisted_fields(params->fields);
}

void StripPlugin::load_persisted_fields(const std::map<std::string, std::string>& fields) {
  vorlix::load_persisted_fields(params->fields, fields);
}

#if defined(VORLIX_WITH_EDITOR)
// "clap.gui" (and on Linux "clap.timer-support", "clap.posix-fd-support").
const void* StripPlugin::extension(std::string_view id) noexcept {
  return framework::editor_extension<&editor_of>(id);
}

framework::EditorHost* StripPlugin::editor_host() noexcept {
  if (editor_ == nullptr) {
    editor_ = std::make_unique<PluginEditor>(params, snapshot_queue, editor_context(), host().host);
  }
  return &editor_->host();
}
#endif

}  // namespace vorlix
