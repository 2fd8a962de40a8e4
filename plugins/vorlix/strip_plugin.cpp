// The plug-in instance: activation, reset and block processing.
#include "vorlix/strip_plugin.h"

#include <cstdint>
#include <limits>
#include <utility>

#if defined(VORLIX_WITH_EDITOR)
#include "vorlix/editor.h"
#endif

#include "common/dsp/numeric.h"
#include "vorlix/settings_bridge.h"

namespace vorlix {
namespace {

// The persisted arrays as a record carries them, after sanitising.
PersistedArrays arrays_of(const ChainSettings& s) noexcept {
  PersistedArrays a;
  a.pattern.gains = s.tessik.levels;
  a.pattern.grit = s.tessik.grit_flags;
  a.gains = s.helvane.gains;
  return a;
}

}  // namespace

StripPlugin::StripPlugin()
    : params(std::make_shared<StripParams>()), snapshot_queue(std::make_shared<SnapshotQueue>()) {}

framework::ParamList StripPlugin::list_params() { return params->list_params(); }

std::optional<StripPlugin::Prepared> StripPlugin::prepare(const framework::AudioLayout& layout,
                                                          const framework::BufferConfig& config,
                                                          const ChainSettings& settings) {
  auto created = Chain::create(config.sample_rate, layout.channels);
  if (!created) return std::nullopt;
  Prepared p{std::move(created).value(), arrays_of(settings),
             dsp::saturate_cast<std::uint64_t>(config.sample_rate / snapshots_per_second), 0};
  if (!p.chain.set_settings(settings)) return std::nullopt;
  p.latency = p.chain.latency();
  return p;
}

bool StripPlugin::initialize(const framework::AudioLayout& layout, const framework::BufferConfig& config,
                             framework::InitContext& context) {
  // The refresh updates last_read even when the new chain then refuses the
  // record; the previous chain stays either way.
  std::optional<Prepared> p = prepare(layout, config, refresh_settings(*params, last_read));
  if (!p) return false;
  context.set_latency(p->latency);
  snapshot_interval = p->snapshot_interval;
  chain.emplace(std::move(p->chain));
  return true;
}

bool StripPlugin::prepare_reactivation(const framework::AudioLayout& layout, const framework::BufferConfig& config,
                                       framework::InitContext& context) {
  // The audio thread may be processing with last_read meanwhile: the main
  // thread reads the fields itself, waiting for a writer if need be.
  pending_ = prepare(layout, config, settings_from_params(*params, read_persisted_arrays(*params)));
  if (!pending_) return false;
  context.set_latency(pending_->latency);
  return true;
}

void StripPlugin::commit_reactivation() noexcept {
  if (!pending_) return;
  chain.emplace(std::move(pending_->chain));
  last_read = pending_->arrays;
  snapshot_interval = pending_->snapshot_interval;
  pending_.reset();
}

void StripPlugin::state_loaded() {
  const framework::HostAccess& h = host();
  if (h.gui && h.gui->request_resize) {
    const EditorSize size = params->fields.editor.load();
    h.gui->request_resize(h.host, size.width, size.height);
  }
}

void StripPlugin::reset() noexcept {
  if (chain) chain->reset();
  held_keys_.reset();
  snapshot_counter = 0;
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
  const ChainSettings settings = refresh_settings(*params, last_read);
  if (!chain || buffer.channels.empty()) return framework::ProcessStatus::Normal;
  (void)chain->set_settings(settings);  // a refused record keeps the previous settings

  float* left = buffer.channels[0];
  float* right = buffer.channels.size() > 1 ? buffer.channels[1] : nullptr;
  const bool stereo_chain = chain->channels == 2;
  std::optional<framework::NoteEvent> event = notes.next();
  for (std::uint32_t i = 0; i < buffer.frames; ++i) {
    while (event && event->timing <= i) {
      deliver(*event);
      event = notes.next();
    }
    const Frame in{left[i], stereo_chain && right ? right[i] : 0.0f};
    const Frame out = chain->process_sample(in);
    left[i] = out.left;
    if (right) right[i] = out.right;

    if (++snapshot_counter >= snapshot_interval) {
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
const void* StripPlugin::extension(std::string_view id) noexcept { return editor_extension(id); }

framework::EditorHost* StripPlugin::editor_host() noexcept {
  if (editor_ == nullptr) editor_ = create_editor_host(*this);
  return editor_.get();
}
#endif

}  // namespace vorlix
