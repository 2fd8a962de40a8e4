// The clap_plugin glue and the framework's extensions.
#include "framework/plugin/instance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
// Defined only where the SSE control register can be read and written; without it DenormalGuard
// has no members and constructing it changes nothing, so denormals keep whatever mode the caller
// set.
#define VORLIX_HAS_MXCSR 1
#endif

#include "framework/plugin/log.h"
#include "framework/plugin/state.h"

namespace vorlix::framework {
namespace {

// Flushes denormals to zero for the scope (flush-to-zero and
// denormals-are-zero), restoring the caller's mode after.
class DenormalGuard {
 public:
#if defined(VORLIX_HAS_MXCSR)
  static constexpr unsigned ftz_daz = 0x8040;
  // The caller's whole control word is saved first, and the two mode bits are OR-ed into it, so
  // every other bit stays as it was. The destructor writes the saved word back unchanged,
  // including the case where the caller already had these bits on.
  DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | ftz_daz); }
  ~DenormalGuard() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#endif
};

// The instance's saved state: its parameters and persisted fields.
bool save_state(Instance& instance, const clap_ostream* stream) {
  // A missing descriptor or a null version string falls back to an empty version text rather than
  // failing the save.
  const clap_plugin_descriptor* desc = instance.clap()->desc;
  return write_state(stream, state_document(desc && desc->version ? desc->version : "", instance.params(),
                                            instance.plugin().save_persisted_fields()));
}

// Restores a saved state, re-activates for it and has the host read the
// values again.
bool load_state(Instance& instance, const clap_istream* stream) {
  // An unreadable stream fails the load before anything in the instance is touched.
  const std::optional<std::string> text = read_state(stream);
  if (!text) return false;
  std::map<std::string, std::string> fields;
  // Fills params in place and collects the persisted fields; when it fails, the plug-in never sees
  // the fields and nothing after this line runs.
  if (!apply_state_document(*text, instance.params(), fields)) return false;
  instance.plugin().load_persisted_fields(fields);
  instance.editor().drop_pending_values();
  // A refused re-activation fails the load, but the restored values stay.
  const bool reactivated = instance.reactivate_after_load();
  const HostAccess& host = instance.plugin().host();
  // The rescan runs even when the re-activation was refused, because the restored values stay
  // either way. It is skipped when the host gave no params extension or that extension has no
  // rescan.
  if (host.params && host.params->rescan) host.params->rescan(host.host, CLAP_PARAM_RESCAN_VALUES);
  // The plug-in hears of the load last, after its fields, the re-activation and the host rescan.
  instance.plugin().state_loaded();
  return reactivated;
}

// Copies a text into a fixed ABI field, cut at a UTF-8 character boundary
// when it does not fit, always terminated.
void copy_text(std::string_view text, char* out, std::size_t capacity) noexcept {
  // With no buffer or no room, nothing is written, not even the terminator.
  if (out == nullptr || capacity == 0) return;
  // Example: text "abé" is four bytes (a, b, then a two-byte character) and capacity is 4. n =
  // min(4, 3) = 3, and text[3] is a continuation byte, so n drops to 2. Only "ab" is copied, and
  // out[2] is the terminator.
  std::size_t n = std::min(text.size(), capacity - 1);
  // Only a cut text is trimmed. The loop looks at the first byte left out and steps back while it
  // is a continuation byte, so the cut falls before the lead byte of the split character.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
  }
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Normal lets the host stop calling process once input and output go quiet, while KeepAlive asks
// to be called regardless. The return after the switch catches values outside the four
// enumerators.
clap_process_status to_clap(ProcessStatus status) noexcept {
  switch (status) {
    case ProcessStatus::Normal: return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
    case ProcessStatus::KeepAlive: return CLAP_PROCESS_CONTINUE;
    case ProcessStatus::Error: return CLAP_PROCESS_ERROR;
    case ProcessStatus::Tail: return CLAP_PROCESS_TAIL;
  }
  return CLAP_PROCESS_ERROR;
}

template <class T>
const T* host_extension(const clap_host* host, const char* id) noexcept {
  // A host without get_extension counts as offering no extension. The cast assumes the host
  // returns the struct type that matches id.
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const T*>(host->get_extension(host, id));
}

}  // namespace

// The static callbacks of the ABI tables; each finds its instance first and
// does nothing for a pointer it does not know.
struct Glue {
  // Every callback below goes through from(), so a foreign or destroyed-then-reused pointer yields
  // null and the callback returns its failure value.
  static Instance* self(const clap_plugin* p) noexcept { return Instance::from(p); }

  // clap_plugin
  static bool init(const clap_plugin* p) {
    Instance* s = self(p);
    return s && s->init();
  }
  static void destroy(const clap_plugin* p) {
    Instance* s = self(p);
    if (!s) return;
    // First, so stopping here asks the host for nothing on the instance's behalf.
    s->editor_.stop_requesting_flush();
    // The order matters because each step acts only in its own state: deactivate does nothing
    // while Processing, so processing is stopped first.
    if (s->is_processing()) s->stop_processing();
    if (s->is_active()) s->deactivate();
    // Zeroed before delete, so from() rejects this instance for any call that arrives while it is
    // being destroyed.
    s->magic_ = 0;
    delete s;
  }
  static bool activate(const clap_plugin* p, double rate, std::uint32_t min_frames,
                       std::uint32_t max_frames) {
    Instance* s = self(p);
    return s && s->activate(rate, min_frames, max_frames);
  }
  static void deactivate(const clap_plugin* p) {
    if (Instance* s = self(p)) s->deactivate();
  }
  static bool start_processing(const clap_plugin* p) {
    Instance* s = self(p);
    return s && s->start_processing();
  }
  static void stop_processing(const clap_plugin* p) {
    if (Instance* s = self(p)) s->stop_processing();
  }
  static void reset(const clap_plugin* p) {
    if (Instance* s = self(p)) s->reset();
  }
  static clap_process_status process(const clap_plugin* p, const clap_process* proc) {
    Instance* s = self(p);
    return s ? s->process(proc) : CLAP_PROCESS_ERROR;
  }
  static const void* get_extension(const clap_plugin* p, const char* id) {
    Instance* s = self(p);
    // A null id is answered with null before any string comparison.
    return (s && id) ? s->extension(id) : nullptr;
  }
  static void on_main_thread(const clap_plugin* p) {
    if (Instance* s = self(p)) s->editor_.on_main_thread();
  }

  // clap.audio-ports-config
  static std::uint32_t configs_count(const clap_plugin* p) {
    Instance* s = self(p);
    // create refuses a definition without layouts, so a live instance always reports at least one
    // config.
    return s ? static_cast<std::uint32_t>(s->definition_.layouts.size()) : 0;
  }
  static bool configs_get(const clap_plugin* p, std::uint32_t index, clap_audio_ports_config* c) {
    Instance* s = self(p);
    if (!s || !c || index >= s->definition_.layouts.size()) return false;
    const AudioLayout& l = s->definition_.layouts[index];
    *c = {};
    // The config id is its index, which lets configs_select use the id directly as an index.
    c->id = index;
    // The name follows the channel count: 1 gives Mono, 2 gives Stereo, and any other count gives
    // Main.
    copy_text(l.channels == 1 ? "Mono" : l.channels == 2 ? "Stereo" : "Main", c->name,
              sizeof c->name);
    c->input_port_count = 1;
    c->output_port_count = 1;
    c->has_main_input = true;
    c->main_input_channel_count = l.channels;
    c->main_input_port_type = port_type(l.channels);
    c->has_main_output = true;
    c->main_output_channel_count = l.channels;
    c->main_output_port_type = port_type(l.channels);
    return true;
  }
  static bool configs_select(const clap_plugin* p, clap_id id) {
    Instance* s = self(p);
    // is_active is true in both the Active and Processing states, so a layout can only be chosen
    // between activations. An id past the last layout is refused.
    if (!s || s->is_active() || id >= s->definition_.layouts.size()) return false;
    s->layout_index_ = id;
    return true;
  }
  static const char* port_type(std::uint32_t channels) noexcept {
    // Other channel counts get no port type.
    return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
  }

  // clap.audio-ports
  static std::uint32_t ports_count(const clap_plugin* p, bool) { return self(p) ? 1 : 0; }
  // There is one port per direction, always id 0, with channels taken from the selected layout.
  // in_place_pair 0 pairs input 0 with output 0, matching process, which works in place on the
  // output buffers.
  static bool ports_get(const clap_plugin* p, std::uint32_t index, bool is_input,
                        clap_audio_port_info* info) {
    Instance* s = self(p);
    if (!s || !info || index != 0) return false;
    const AudioLayout& l = s->layout();
    *info = {};
    info->id = 0;
    copy_text(is_input ? "Main In" : "Main Out", info->name, sizeof info->name);
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = l.channels;
    info->port_type = port_type(l.channels);
    info->in_place_pair = 0;
    return true;
  }

  // clap.note-ports
  static std::uint32_t notes_count(const clap_plugin* p, bool is_input) {
    Instance* s = self(p);
    // A note port is offered only for input, and only when the definition has a note_input spec.
    return (s && is_input && s->definition_.note_input) ? 1 : 0;
  }
  static bool notes_get(const clap_plugin* p, std::uint32_t index, bool is_input,
                        clap_note_port_info* info) {
    Instance* s = self(p);
    if (!s || !info || !is_input || index != 0 || !s->definition_.note_input) return false;
    const NotePortSpec& n = *s->definition_.note_input;
    *info = {};
    info->id = 0;
    info->supported_dialects = n.dialects;
    info->preferred_dialect = n.preferred;
    copy_text(n.name, info->name, sizeof info->name);
    return true;
  }

  // clap.params
  static std::uint32_t params_count(const clap_plugin* p) {
    Instance* s = self(p);
    return s ? s->params_.size() : 0;
  }
  static bool params_info(const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
    Instance* s = self(p);
    if (!s || !info || index >= s->params_.size()) return false;
    const ParamEntry& e = s->params_.entry(index);
    const Param& param = *e.param;
    *info = {};
    // The id comes from the table rather than from the index, so a host must use these ids in
    // every later params call.
    info->id = s->params_.id(index);
    // Every parameter is reported as automatable and modulatable; only the stepped and bypass
    // flags vary.
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    if (param.is_stepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
    if (param.is_bypass()) info->flags |= CLAP_PARAM_IS_BYPASS;
    // The cookie is the Param itself, which lets the host hand it back to identify the parameter.
    info->cookie = e.param;
    copy_text(param.name(), info->name, sizeof info->name);
    copy_text(e.path, info->module, sizeof info->module);
    info->min_value = 0.0;
    // Host values run from 0 to host_max, so the default and every value below pass through
    // to_host and from_host between plain and host units.
    info->max_value = param.host_max();
    info->default_value = param.to_host(param.default_value());
    return true;
  }
  static bool params_value(const clap_plugin* p, clap_id id, double* out) {
    Instance* s = self(p);
    const Param* param = s ? s->params_.param(id) : nullptr;
    if (!param || !out) return false;
    *out = param->to_host(param->unmodulated());
    return true;
  }
  static bool params_to_text(const clap_plugin* p, clap_id id, double value, char* out,
                             std::uint32_t capacity) {
    Instance* s = self(p);
    const Param* param = s ? s->params_.param(id) : nullptr;
    // A NaN is refused before conversion, so value_text never sees one.
    if (!param || !out || capacity == 0 || std::isnan(value)) return false;
    copy_text(param->value_text(param->from_host(value)), out, capacity);
    return true;
  }
  static bool params_from_text(const clap_plugin* p, clap_id id, const char* text, double* out) {
    Instance* s = self(p);
    const Param* param = s ? s->params_.param(id) : nullptr;
    if (!param || !text || !out) return false;
    // parse_text gives a plain value or nothing; an unparseable text fails, and a parsed one is
    // turned into host units.
    const auto plain = param->parse_text(text);
    if (!plain) return false;
    *out = param->to_host(*plain);
    return true;
  }
  static void params_flush(const clap_plugin* p, const clap_input_events* in,
                           const clap_output_events* out) {
    if (Instance* s = self(p)) s->flush(in, out);
  }

  // clap.state
  static bool state_save(const clap_plugin* p, const clap_ostream* stream) {
    Instance* s = self(p);
    return s && save_state(*s, stream);
  }
  static bool state_load(const clap_plugin* p, const clap_istream* stream) {
    Instance* s = self(p);
    return s && load_state(*s, stream);
  }

  // clap.latency, clap.tail, clap.render, clap.remote-controls
  static std::uint32_t latency_get(const clap_plugin* p) {
    Instance* s = self(p);
    // This is the latency from the last activation, or the value updated by a state-load
    // re-activation.
    return s ? s->latency_ : 0;
  }
  static std::uint32_t tail_get(const clap_plugin* p) {
    Instance* s = self(p);
    return s ? s->plugin_->tail_samples() : 0;
  }
  // The plug-in never demands hard realtime rendering. render_set only accepts the two known modes
  // and stores neither.
  static bool render_hard_realtime(const clap_plugin*) { return false; }
  static bool render_set(const clap_plugin* p, clap_plugin_render_mode mode) {
    return self(p) && (mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE);
  }
  // No remote-control pages are offered.
  static std::uint32_t remote_count(const clap_plugin*) { return 0; }
  static bool remote_get(const clap_plugin*, std::uint32_t, clap_remote_controls_page*) {
    return false;
  }

  // These tables are shared by every instance. Their functions find the instance from the
  // clap_plugin pointer, so one static copy serves all of them.
  static constexpr clap_plugin_audio_ports_config audio_ports_config{configs_count, configs_get,
                                                                     configs_select};
  static constexpr clap_plugin_audio_ports audio_ports{ports_count, ports_get};
  static constexpr clap_plugin_note_ports note_ports{notes_count, notes_get};
  static constexpr clap_plugin_params params{params_count,   params_info,      params_value,
                                             params_to_text, params_from_text, params_flush};
  static constexpr clap_plugin_state state{state_save, state_load};
  static constexpr clap_plugin_latency latency{latency_get};
  static constexpr clap_plugin_tail tail{tail_get};
  static constexpr clap_plugin_render render{render_hard_realtime, render_set};
  static constexpr clap_plugin_remote_controls remote_controls{remote_count, remote_get};
};

Instance::Instance(const PluginDefinition& definition, const clap_plugin_descriptor* descriptor,
                   const clap_host* host, std::unique_ptr<Plugin> plugin)
    : definition_(definition), host_(host), plugin_(std::move(plugin)) {
  clap_.desc = descriptor;
  // from() checks this pointer together with magic_ and the address of clap_.
  clap_.plugin_data = this;
  clap_.init = Glue::init;
  clap_.destroy = Glue::destroy;
  clap_.activate = Glue::activate;
  clap_.deactivate = Glue::deactivate;
  clap_.start_processing = Glue::start_processing;
  clap_.stop_processing = Glue::stop_processing;
  clap_.reset = Glue::reset;
  clap_.process = Glue::process;
  clap_.get_extension = Glue::get_extension;
  clap_.on_main_thread = Glue::on_main_thread;
}

Instance* Instance::create(const PluginDefinition& definition,
                           const clap_plugin_descriptor* descriptor, const clap_host* host) {
  // A missing host or an incompatible ABI version stops creation before the plug-in is built.
  if (host == nullptr || !clap_version_is_compatible(host->clap_version)) return nullptr;
  // An empty layout list is refused here because layout() indexes size() - 1 and would underflow.
  if (definition.create == nullptr || definition.layouts.empty()) return nullptr;
  std::unique_ptr<Plugin> plugin = definition.create();
  if (!plugin) return nullptr;
  // Ownership passes to the host through the raw pointer; Glue::destroy deletes the instance.
  return new Instance(definition, descriptor, host, std::move(plugin));
}

Instance* Instance::from(const clap_plugin* plugin) noexcept {
  if (plugin == nullptr || plugin->plugin_data == nullptr) return nullptr;
  auto* self = static_cast<Instance*>(plugin->plugin_data);
  // The pointer must carry the magic value and point back at this instance's own clap_, so a stale
  // or foreign plugin_data is rejected.
  if (self->magic_ != magic_value || &self->clap_ != plugin) return nullptr;
  return self;
}

Plugin* plugin_from(const clap_plugin* plugin) noexcept {
  Instance* self = Instance::from(plugin);
  return self ? &self->plugin() : nullptr;
}

const AudioLayout& Instance::layout() const noexcept {
  // The index is clamped to the last layout. Example: with 3 layouts and layout_index_ 5, layout 2
  // is used.
  return definition_.layouts[std::min<std::size_t>(layout_index_, definition_.layouts.size() - 1)];
}

bool Instance::init() {
  // Only a freshly created instance initializes, so a second init is refused.
  if (state_.load() != State::Created) return false;
  HostAccess access;
  access.host = host_;
  // Host extensions are looked up once here and stored in the plug-in's host access; later code
  // reads only these copies.
  access.latency = host_extension<clap_host_latency>(host_, CLAP_EXT_LATENCY);
  access.params = host_extension<clap_host_params>(host_, CLAP_EXT_PARAMS);
  access.gui = host_extension<clap_host_gui>(host_, CLAP_EXT_GUI);
  access.voice_info = host_extension<clap_host_voice_info>(host_, CLAP_EXT_VOICE_INFO);
  access.thread_check = host_extension<clap_host_thread_check>(host_, CLAP_EXT_THREAD_CHECK);
  plugin_->host_ = access;
  params_ = ParamTable(plugin_->list_params());
  // The editor gets the processing_ flag, which start_processing and stop_processing keep current.
  editor_.attach(params_, host_, access.params, &processing_);
  plugin_->editor_ = &editor_;
  state_.store(State::Initialized);
  return true;
}

bool Instance::activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
  // Only an Initialized instance activates, so a second activate without deactivate is refused.
  if (state_.load() != State::Initialized) return false;
  BufferConfig config;
  // The rate is narrowed to float for the plug-in's buffer configuration.
  config.sample_rate = static_cast<float>(sample_rate);
  config.min_frames = min_frames;
  config.max_frames = max_frames;
  InitContext context;
  {
    std::lock_guard guard(lock_);
    // A refused initialize returns with state, config_ and latency_ unchanged.
    if (!plugin_->initialize(layout(), config, context)) return false;
  }
  // A re-activation still waiting was built for the previous activation.
  reactivation_.clear();
  config_ = config;
  // The first activation never counts as a change, because latency_reported_ is still false.
  // Example: latency 64 at the first activation and 128 at the next gives changed, and the host is
  // told.
  const bool changed = latency_reported_ && context.latency() != latency_;
  latency_ = context.latency();
  latency_reported_ = true;
  const HostAccess& h = plugin_->host();
  if (changed && h.latency && h.latency->changed) h.latency->changed(host_);
  // Active is stored only after every field is set, so callbacks that check the state see a
  // finished activation.
  state_.store(State::Active);
  return true;
}

bool Instance::reactivate_after_load() {
  // An instance that is not active has nothing to re-activate, and the load counts as successful.
  if (!is_active()) return true;
  InitContext context;
  // Built here while the audio thread goes on with the old state; it takes
  // the new one at the start of a block, without a lock it could miss.
  std::unique_ptr<Reactivation> prepared = plugin_->prepare_reactivation(layout(), config_, context);
  if (!prepared) return false;
  // Publishing frees any record the audio thread had not yet taken.
  reactivation_.publish(std::move(prepared));
  // The host may be told of a new latency only while it activates; outside
  // activation it is asked to restart the plug-in instead.
  if (context.latency() != latency_) {
    // latency_ changes at once, so latency_get already reports the new value while the host
    // restarts.
    latency_ = context.latency();
    if (host_ && host_->request_restart) host_->request_restart(host_);
  }
  return true;
}

void Instance::deactivate() {
  // A Processing instance is not deactivated here; Glue::destroy stops processing first for that
  // reason.
  if (state_.load() != State::Active) return;
  plugin_->deactivate();
  state_.store(State::Initialized);
}

bool Instance::start_processing() {
  if (state_.load() != State::Active) return false;
  {
    // Audio thread: never wait.
    DenormalGuard denormals;
    // When the main thread holds the lock (for example inside initialize), this start skips the
    // reactivation and the reset instead of blocking.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (guard.owns_lock()) {
      take_reactivation();
      plugin_->reset();
    }
  }
  // The state is stored before the release of processing_, so a thread that sees processing_ true
  // also sees Processing.
  state_.store(State::Processing);
  processing_.store(true, std::memory_order_release);
  return true;
}

void Instance::stop_processing() {
  if (state_.load() != State::Processing) return;
  // The state goes back to Active before processing_ is cleared, the reverse of start_processing.
  state_.store(State::Active);
  // Sequentially consistent, so an edit made meanwhile either sees processing
  // over and asks for a flush itself, or is seen by the editor's check.
  processing_.store(false);
  // What the last blocks left for the host now goes out through flushes.
  editor_.processing_stopped();
}

void Instance::reset() {
  if (!is_active()) return;
  DenormalGuard denormals;
  // If the lock is held elsewhere, the reset is dropped rather than waited for.
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return;
  take_reactivation();
  plugin_->reset();
}

bool Instance::take_reactivation() noexcept {
  // Returns null in most blocks. A taken record is retired once committed, and it is freed on the
  // main thread at the next publish, reap or clear.
  Reactivation* prepared = reactivation_.try_take();
  if (prepared == nullptr) return false;
  plugin_->commit_reactivation(*prepared);
  reactivation_.retire(prepared);
  return true;
}

clap_process_status Instance::process(const clap_process* p) {
  // Any call outside the Processing state, or with no process data, is an error and touches no
  // buffers.
  if (p == nullptr || state_.load() != State::Processing) return CLAP_PROCESS_ERROR;
  DenormalGuard denormals;
  const std::uint32_t frames = p->frames_count;

  // Gather the main output's channels and give each the input's samples, so
  // the plug-in works in place. Missing input channels give silence; the
  // channels stop at the first missing output pointer.
  std::array<float*, max_channels> channels{};
  std::size_t count = 0;
  // Without a main output or its 32-bit channel array, count stays 0, and the plug-in is given no
  // channels.
  if (p->audio_outputs && p->audio_outputs_count > 0 && p->audio_outputs[0].data32) {
    clap_audio_buffer& out = p->audio_outputs[0];
    const std::size_t wanted = std::min<std::size_t>(out.channel_count, max_channels);
    while (count < wanted && out.data32[count]) {
      channels[count] = out.data32[count];
      ++count;
    }
    // Every output channel is reported as non-constant, since all of them are written below.
    out.constant_mask = 0;
    const clap_audio_buffer* in =
        (p->audio_inputs && p->audio_inputs_count > 0) ? &p->audio_inputs[0] : nullptr;
    for (std::size_t c = 0; c < count; ++c) {
      const float* src = (in && in->data32 && c < in->channel_count) ? in->data32[c] : nullptr;
      if (src == nullptr) {
        std::fill_n(channels[c], frames, 0.0f);
      } else if (src != channels[c]) {
        // memmove is used because a host may hand overlapping buffers. Example: 2 outputs and 1
        // input copies input channel 0 and fills channel 1 with zeros.
        std::memmove(channels[c], src, std::size_t{frames} * sizeof(float));
      }
    }
  }

  std::unique_lock guard(lock_, std::try_to_lock);
  // A committed re-activation is always followed by a reset, before any piece of this block is
  // processed.
  if (guard.owns_lock() && take_reactivation()) plugin_->reset();
  ProcessStatus status = ProcessStatus::Normal;
  // The block is cut at event times. Each piece gets pointers offset by start and a length of end
  // - start, and status keeps only the last piece's result.
  split_block(params_, p->in_events, frames,
              [&](std::uint32_t start, std::uint32_t end, NoteEvents& notes) noexcept {
                // Only a host that activates while it processes finds the
                // instance held; the audio then passes through as copied.
                if (!guard.owns_lock()) return;
                std::array<float*, max_channels> piece{};
                for (std::size_t c = 0; c < count; ++c) piece[c] = channels[c] + start;
                AudioBuffer buffer{std::span<float* const>(piece.data(), count), end - start};
                status = plugin_->process(buffer, notes);
              });
  // The editor's changes reach the host after the block.
  editor_.drain(p->out_events);
  return to_clap(status);
}

void Instance::flush(const clap_input_events* in, const clap_output_events* out) {
  // On the main thread while inactive, on the audio thread once active (also
  // between two process calls, never during one), so the gesture queue keeps
  // its one consumer at a time.
  if (in != nullptr && in->size != nullptr && in->get != nullptr) {
    const std::uint32_t n = in->size(in);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Each event is checked against the header size before it is applied to the parameters.
      apply_param_event(params_, checked_event(in->get(in, i), sizeof(clap_event_header)));
    }
  }
  editor_.drain(out);
}

const void* Instance::extension(const char* id) {
  // Each id is compared as a whole string; any id not listed is handed to the plug-in, which may
  // return null.
  const std::string_view name = id;
  if (name == CLAP_EXT_AUDIO_PORTS) return &Glue::audio_ports;
  if (name == CLAP_EXT_AUDIO_PORTS_CONFIG) return &Glue::audio_ports_config;
  if (name == CLAP_EXT_NOTE_PORTS) return &Glue::note_ports;
  if (name == CLAP_EXT_PARAMS) return &Glue::params;
  if (name == CLAP_EXT_STATE) return &Glue::state;
  if (name == CLAP_EXT_LATENCY) return &Glue::latency;
  if (name == CLAP_EXT_TAIL) return &Glue::tail;
  if (name == CLAP_EXT_RENDER) return &Glue::render;
  if (name == CLAP_EXT_REMOTE_CONTROLS) return &Glue::remote_controls;
  return plugin_->extension(name);
}

}  // namespace vorlix::framework
