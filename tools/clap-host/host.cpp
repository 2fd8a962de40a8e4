// The headless CLAP host's library loading, host callbacks, event lists and block rendering.
#include "tools/clap-host/host.h"

#include "framework/editor/host_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include "framework/win32.h"
#else
#include <dlfcn.h>
#endif

namespace vorlix::host {
namespace {

// Set while the host is inside an audio-thread call of the plug-in.
thread_local bool in_audio_call = false;

// RAII marker for an audio-thread call: while one exists on this thread, the thread check answers
// "audio thread" and expect_main counts misuse. The destructor sets the flag to false rather than
// restoring it, so guards are not meant to nest. Copying is deleted so a copy's destructor cannot
// clear the flag early.
struct AudioCall {
  AudioCall() noexcept { in_audio_call = true; }
  ~AudioCall() { in_audio_call = false; }
  AudioCall(const AudioCall&) = delete;
  AudioCall& operator=(const AudioCall&) = delete;
};

#ifdef _WIN32
// Two passes of MultiByteToWideChar: the first, with no output buffer, returns the UTF-16 length
// n; the second fills a string of exactly that length. For example, "é" is two UTF-8 bytes and
// gives n = 1. Empty input returns an empty string without calling the API.
std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// wine maps the POSIX root to the Z: drive.
std::string native_path(const std::string& path) {
  // Only paths starting with '/' are rewritten; relative paths and drive paths pass through
  // unchanged. For example, "/tmp/x.clap" becomes "Z:\tmp\x.clap".
  if (path.empty() || path.front() != '/') return path;
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}
#endif

// Host extensions. Each callback finds the instance's HostCalls through host_data.
HostCalls& calls_of(const clap_host* host) { return *static_cast<HostCalls*>(host->host_data); }

// Main-thread-only callbacks note when they arrive from an audio call.
void expect_main(const clap_host* host) {
  // Only calls made inside an AudioCall scope on this thread are counted. A call from some other
  // thread is not detected here.
  if (in_audio_call) ++calls_of(host).thread_misuse;
}

// A null message is recorded as an empty string, so add_log never receives null.
const clap_host_log host_log = {
    [](const clap_host* host, clap_log_severity severity, const char* msg) {
      calls_of(host).add_log(severity, msg != nullptr ? msg : "");
    },
};

// is_main_thread is true only on the creating thread and outside any AudioCall. is_audio_thread is
// just the flag, so process, which runs on the main thread, still reports "audio". A foreign
// thread gets false from both.
const clap_host_thread_check host_thread_check = {
    [](const clap_host* host) { return !in_audio_call && std::this_thread::get_id() == calls_of(host).main_thread; },
    [](const clap_host*) { return in_audio_call; },
};

// rescan counts each call and ORs its flags into one union. clear counts only. request_flush
// counts without any thread check.
const clap_host_params host_params = {
    [](const clap_host* host, uint32_t flags) {
      expect_main(host);
      ++calls_of(host).params_rescan;
      calls_of(host).params_rescan_flags |= flags;
    },
    [](const clap_host* host, clap_id, uint32_t) {
      expect_main(host);
      ++calls_of(host).params_clear;
    },
    [](const clap_host* host) { ++calls_of(host).params_request_flush; },
};

// Latency changes are counted and checked for the main thread.
const clap_host_latency host_latency = {
    [](const clap_host* host) {
      expect_main(host);
      ++calls_of(host).latency_changed;
    },
};

// Tail changes are counted with no thread check.
const clap_host_tail host_tail = {[](const clap_host* host) { ++calls_of(host).tail_changed; }};

// Dirty-state marks are counted with no thread check.
const clap_host_state host_state = {[](const clap_host* host) { ++calls_of(host).state_mark_dirty; }};

// In member order: resize_hints_changed counts; request_resize records the last size asked for and
// always accepts; request_show and request_hide answer true and do nothing; closed counts and
// ignores its bool.
const clap_host_gui host_gui = {
    [](const clap_host* host) { ++calls_of(host).gui_resize_hints_changed; },
    [](const clap_host* host, uint32_t width, uint32_t height) {
      HostCalls& calls = calls_of(host);
      calls.gui_requested_width = width;
      calls.gui_requested_height = height;
      ++calls.gui_request_resize;
      return true;
    },
    [](const clap_host*) { return true; },
    [](const clap_host*) { return true; },
    [](const clap_host* host, bool) { ++calls_of(host).gui_closed; },
};

#if !defined(_WIN32)
// The timer period is ignored. A null id pointer is refused before register_timer, which writes
// through it.
const clap_host_timer_support host_timer_support = {
    [](const clap_host* host, uint32_t, clap_id* id) { return id != nullptr && calls_of(host).register_timer(id); },
    [](const clap_host* host, clap_id id) { return calls_of(host).unregister_timer(id); },
};
#endif

// Every rescan flag is reported as supported, and each rescan is counted on the main thread.
const clap_host_audio_ports host_audio_ports = {
    [](const clap_host*, uint32_t) { return true; },
    [](const clap_host* host, uint32_t) {
      expect_main(host);
      ++calls_of(host).audio_ports_rescan;
    },
};

// Both the CLAP and the MIDI note dialects are advertised as supported.
const clap_host_note_ports host_note_ports = {
    [](const clap_host*) { return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; },
    [](const clap_host* host, uint32_t) {
      expect_main(host);
      ++calls_of(host).note_ports_rescan;
    },
};

// Voice-info changes are counted with no thread check.
const clap_host_voice_info host_voice_info = {[](const clap_host* host) { ++calls_of(host).voice_info_changed; }};

// Byte streams over a buffer, moving at most `chunk` bytes per call.
struct ReadStream {
  // The source buffer, the per-call limit, and the read position. The read callback keeps at <=
  // bytes.size().
  std::span<const std::uint8_t> bytes;
  std::size_t chunk;
  std::size_t at = 0;
};

// The write callback appends to bytes, taking at most chunk bytes per call.
struct WriteStream {
  std::vector<std::uint8_t> bytes;
  std::size_t chunk;
};

}  // namespace

std::span<const char* const> known_extension_ids() noexcept {
  // Static storage, so the returned span stays valid for the whole program.
  static constexpr const char* ids[] = {
      CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
      CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER, CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_GUI, CLAP_EXT_VOICE_INFO,
      CLAP_EXT_LOG, CLAP_EXT_THREAD_CHECK, CLAP_EXT_REMOTE_CONTROLS_COMPAT,
      // Not declared here; only their ids are probed.
      "clap.audio-ports-config-info/1", "clap.audio-ports-config-info/draft-0", "clap.audio-ports-activation/2",
      "clap.configurable-audio-ports/1", "clap.note-name", "clap.posix-fd-support", "clap.timer-support",
      "clap.thread-pool", "clap.preset-load", "clap.preset-load.draft/2", "clap.state-context/2", "clap.track-info",
      "clap.surround/4", "clap.ambisonic/3", "clap.context-menu/1", "clap.param-indication/4",
      "clap.event-registry", "clap.transport-control.draft/0", "clap.resource-directory.draft/0",
  };
  return ids;
}

// ---------------------------------------------------------------- Library

std::shared_ptr<Library> Library::load(const std::string& path, std::string& error) {
  // Library's constructor is private, so make_shared cannot be used here. Because the shared_ptr
  // exists from the start, every early return destroys it, and the destructor frees any handle
  // already opened.
  std::shared_ptr<Library> lib(new Library());
  lib->path_ = path;
  void* symbol = nullptr;
#ifdef _WIN32
  // The path is mapped through native_path, then converted to UTF-16 for LoadLibraryW.
  HMODULE module = LoadLibraryW(widen(native_path(path)).c_str());
  if (module == nullptr) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  lib->handle_ = module;
  symbol = reinterpret_cast<void*>(GetProcAddress(module, CLAP_ENTRY_SYMBOL));
#else
  // RTLD_NOW resolves every symbol now, so unresolved symbols fail here rather than later.
  // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
  lib->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib->handle_ == nullptr) {
    // dlerror is read right after the failure; a null result becomes "unknown error".
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  symbol = dlsym(lib->handle_, CLAP_ENTRY_SYMBOL);
#endif
  if (symbol == nullptr) {
    error = path + " does not export clap_entry";
    return nullptr;
  }
  // The exported symbol is the clap_plugin_entry struct itself, not a function.
  const auto* entry = static_cast<const clap_plugin_entry*>(symbol);
  // The version is checked before any entry function is called.
  if (!clap_version_is_compatible(entry->clap_version)) {
    error = "incompatible CLAP version " + std::to_string(entry->clap_version.major) + "." +
            std::to_string(entry->clap_version.minor) + "." + std::to_string(entry->clap_version.revision);
    return nullptr;
  }
  if (entry->init == nullptr || entry->deinit == nullptr || entry->get_factory == nullptr) {
    error = "clap_entry has a null function";
    return nullptr;
  }
  // init receives the path as given, not the Windows-mapped one.
  if (!entry->init(path.c_str())) {
    error = "clap_entry init failed";
    return nullptr;
  }
  // entry_ is set only after init succeeds, so the destructor's deinit always pairs with a
  // successful init.
  lib->entry_ = entry;
  // The factory may be null; factory() and descriptors() pass that on to callers.
  lib->factory_ = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  return lib;
}

Library::~Library() {
  // deinit runs before the library is unloaded, because its code lives in the library.
  if (entry_ != nullptr) entry_->deinit();
  if (handle_ == nullptr) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

std::vector<const clap_plugin_descriptor*> Library::descriptors() const {
  std::vector<const clap_plugin_descriptor*> out;
  if (factory_ == nullptr) return out;
  const uint32_t count = factory_->get_plugin_count(factory_);
  // A descriptor can be null if the factory returns null for an index; Instance::create checks the
  // first one.
  for (uint32_t i = 0; i < count; ++i) out.push_back(factory_->get_plugin_descriptor(factory_, i));
  return out;
}

// ---------------------------------------------------------------- EventList

EventList::EventList() { input_ = {this, &EventList::size_cb, &EventList::get_cb}; }

// Only the events are copied. input_ is rebuilt so its ctx points at this copy, not at the source.
EventList::EventList(const EventList& other) : events_(other.events_) {
  input_ = {this, &EventList::size_cb, &EventList::get_cb};
}

EventList& EventList::operator=(const EventList& other) {
  // input_ is left alone, since it already points at this object.
  events_ = other.events_;
  return *this;
}

uint32_t EventList::size_cb(const clap_input_events* list) {
  // ctx carries the EventList that owns the clap_input_events.
  return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events_.size());
}

const clap_event_header* EventList::get_cb(const clap_input_events* list, uint32_t index) {
  const auto* self = static_cast<const EventList*>(list->ctx);
  // An out-of-range index gives nullptr instead of reading past the vector.
  return index < self->events_.size() ? &self->at(index) : nullptr;
}

const clap_event_header& EventList::at(std::size_t index) const noexcept {
  // There is no bounds check. The bytes are aligned to 8, which lets them be viewed as a header.
  return *reinterpret_cast<const clap_event_header*>(events_[index].bytes.data());
}

// A later insert can reallocate events_, which invalidates pointers earlier returned through
// get_cb.
void EventList::push(std::uint64_t time, const clap_event_header& event) {
  Stored stored{};
  stored.time = time;
  // The header is always there, whatever its size field claims.
  const std::size_t n = std::clamp<std::size_t>(event.size, sizeof(clap_event_header), max_event_bytes);
  // n bytes are read from the caller's event. For example, a size of 500 is clamped to 128, and a
  // size of 0 is raised to the header size.
  std::memcpy(stored.bytes.data(), &event, n);
  auto* header = reinterpret_cast<clap_event_header*>(stored.bytes.data());
  // The stored header's size is rewritten to the bytes actually kept.
  header->size = static_cast<uint32_t>(n);
  // The full 64-bit time stays in stored.time; the header's 32-bit time saturates at UINT32_MAX.
  header->time = static_cast<uint32_t>(std::min<std::uint64_t>(time, UINT32_MAX));
  // upper_bound with t < s.time finds the first later time, so a new event goes after any equal
  // times. For example, inserting 5 into 0,5,5,9 puts it just before 9.
  const auto at = std::upper_bound(events_.begin(), events_.end(), time,
                                   [](std::uint64_t t, const Stored& s) { return t < s.time; });
  events_.insert(at, stored);
}

namespace {
template <class Event>
clap_event_header header_for(uint16_t type) {
  // The fields are size = sizeof(Event), time 0 (push overwrites it), the core space, the given
  // type, and flags 0.
  return {static_cast<uint32_t>(sizeof(Event)), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}
}  // namespace

void EventList::note_on(std::uint64_t time, int16_t key, double velocity, int16_t channel, int16_t port,
                        int32_t note_id) {
  // The order note_id, port, channel, key, velocity follows clap_event_note.
  const clap_event_note e{header_for<clap_event_note>(CLAP_EVENT_NOTE_ON), note_id, port, channel, key, velocity};
  push(time, e.header);
}

void EventList::note_off(std::uint64_t time, int16_t key, double velocity, int16_t channel, int16_t port,
                         int32_t note_id) {
  const clap_event_note e{header_for<clap_event_note>(CLAP_EVENT_NOTE_OFF), note_id, port, channel, key, velocity};
  push(time, e.header);
}

void EventList::note_choke(std::uint64_t time, int16_t key, int16_t channel, int16_t port) {
  // A choke carries note_id -1 and velocity 0.
  const clap_event_note e{header_for<clap_event_note>(CLAP_EVENT_NOTE_CHOKE), -1, port, channel, key, 0.0};
  push(time, e.header);
}

void EventList::midi(std::uint64_t time, std::array<std::uint8_t, 3> data, std::uint16_t port) {
  // The three MIDI bytes are copied as given.
  const clap_event_midi e{header_for<clap_event_midi>(CLAP_EVENT_MIDI), port, {data[0], data[1], data[2]}};
  push(time, e.header);
}

void EventList::param_value(std::uint64_t time, clap_id param_id, double value) {
  const clap_event_param_value e{
      header_for<clap_event_param_value>(CLAP_EVENT_PARAM_VALUE), param_id, nullptr, -1, -1, -1, -1, value};
  push(time, e.header);
}

void EventList::param_mod(std::uint64_t time, clap_id param_id, double amount) {
  const clap_event_param_mod e{
      header_for<clap_event_param_mod>(CLAP_EVENT_PARAM_MOD), param_id, nullptr, -1, -1, -1, -1, amount};
  push(time, e.header);
}

void EventList::gesture(std::uint64_t time, clap_id param_id, bool begin) {
  const clap_event_param_gesture e{
      header_for<clap_event_param_gesture>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END),
      param_id};
  push(time, e.header);
}

void EventList::transport(std::uint64_t time, const clap_event_transport& transport) {
  // The caller's header is replaced so the size and type are right whatever it held.
  clap_event_transport e = transport;
  e.header = header_for<clap_event_transport>(CLAP_EVENT_TRANSPORT);
  push(time, e.header);
}

// Because events_ is already sorted, each push here appends at the end. For example, slice(512,
// 1024) turns time 700 into 188 and leaves out time 1024.
EventList EventList::slice(std::uint64_t begin, std::uint64_t end) const {
  EventList out;
  for (const Stored& s : events_) {
    if (s.time < begin || s.time >= end) continue;
    out.push(s.time - begin, *reinterpret_cast<const clap_event_header*>(s.bytes.data()));
  }
  return out;
}

// ---------------------------------------------------------------- OutputEvents

OutputEvents::OutputEvents() { output_ = {this, &OutputEvents::try_push_cb}; }

bool OutputEvents::try_push_cb(const clap_output_events* list, const clap_event_header* event) {
  auto* self = static_cast<OutputEvents*>(list->ctx);
  // Sizes below a header or above max_event_bytes are refused, so push's clamp never truncates a
  // plug-in event.
  if (self->refuse || event == nullptr || event->size < sizeof(clap_event_header) ||
      event->size > EventList::max_event_bytes)
    return false;
  // Block time becomes run time: an offset of 1024 plus time 10 gives 1034.
  self->events_.push(self->time_offset + event->time, *event);
  return true;
}

// ---------------------------------------------------------------- HostCalls

std::vector<HostCalls::LogRecord> HostCalls::log_records() const {
  // Returns a copy taken under the lock, so callers never hold references into data the plug-in's
  // threads may change.
  const std::lock_guard lock(mutex_);
  return log_;
}

std::set<std::string> HostCalls::extensions_asked() const {
  const std::lock_guard lock(mutex_);
  return asked_;
}

void HostCalls::add_log(clap_log_severity severity, const char* message) {
  // The echo happens before the lock is taken, so printing does not hold up other threads.
  if (echo_log) std::fprintf(stderr, "[plug-in log %d] %s\n", static_cast<int>(severity), message);
  const std::lock_guard lock(mutex_);
  log_.push_back({severity, message});
}

std::vector<clap_id> HostCalls::timers() const {
  const std::lock_guard lock(mutex_);
  return timers_;
}

// Ids start at 1 and increase, and none is handed out twice by one HostCalls. Registration always
// succeeds.
bool HostCalls::register_timer(clap_id* id) {
  const std::lock_guard lock(mutex_);
  *id = next_timer_++;
  timers_.push_back(*id);
  return true;
}

// An id that is not registered gives false and changes nothing.
bool HostCalls::unregister_timer(clap_id id) {
  const std::lock_guard lock(mutex_);
  const auto at = std::find(timers_.begin(), timers_.end(), id);
  if (at == timers_.end()) return false;
  timers_.erase(at);
  return true;
}

void HostCalls::add_asked(const char* id) {
  const std::lock_guard lock(mutex_);
  asked_.insert(id);
}

// ---------------------------------------------------------------- Instance

Instance::Instance() {
  host_.clap_version = CLAP_VERSION;
  // host_data points to calls_ inside this same object. Instances exist only behind unique_ptr and
  // cannot be copied, so the address stays valid.
  host_.host_data = &calls_;
  host_.name = "vorlix clap-host";
  host_.vendor = "Stelmar";
  host_.url = "";
  host_.version = "0.2.0";
  host_.get_extension = &Instance::get_extension_cb;
  // These requests are only counted; nothing restarts, processes or calls back.
  host_.request_restart = [](const clap_host* host) { ++calls_of(host).request_restart; };
  host_.request_process = [](const clap_host* host) { ++calls_of(host).request_process; };
  host_.request_callback = [](const clap_host* host) { ++calls_of(host).request_callback; };
  // The creating thread becomes the one the thread check calls main.
  calls_.main_thread = std::this_thread::get_id();
}

const void* Instance::get_extension_cb(const clap_host* host, const char* id) {
  if (id == nullptr) return nullptr;
  // Every non-null id asked for is recorded, including ids this host refuses.
  calls_of(host).add_asked(id);
  const std::string_view name(id);
  if (name == CLAP_EXT_LOG) return &host_log;
  if (name == CLAP_EXT_THREAD_CHECK) return &host_thread_check;
  if (name == CLAP_EXT_PARAMS) return &host_params;
  if (name == CLAP_EXT_LATENCY) return &host_latency;
  if (name == CLAP_EXT_TAIL) return &host_tail;
  if (name == CLAP_EXT_STATE) return &host_state;
  if (name == CLAP_EXT_GUI) return &host_gui;
#if !defined(_WIN32)
  // Timer support is offered only outside Windows; there the id falls through to nullptr.
  if (name == CLAP_EXT_TIMER_SUPPORT) return &host_timer_support;
#endif
  if (name == CLAP_EXT_AUDIO_PORTS) return &host_audio_ports;
  if (name == CLAP_EXT_NOTE_PORTS) return &host_note_ports;
  if (name == CLAP_EXT_VOICE_INFO) return &host_voice_info;
  return nullptr;
}

std::unique_ptr<Instance> Instance::create(std::shared_ptr<const Library> library, const std::string& plugin_id,
                                           std::string& error) {
  const clap_plugin_factory* factory = library->factory();
  if (factory == nullptr) {
    error = "no plug-in factory";
    return nullptr;
  }
  std::string id = plugin_id;
  if (id.empty()) {
    // An empty plugin_id takes the first descriptor's id, which must be present and non-null.
    const auto descriptors = library->descriptors();
    if (descriptors.empty() || descriptors.front() == nullptr || descriptors.front()->id == nullptr) {
      error = "the factory lists no plug-in";
      return nullptr;
    }
    id = descriptors.front()->id;
  }
  std::unique_ptr<Instance> instance(new Instance());
  // The library is stored before create_plugin, so it outlives the plug-in. The heap-allocated
  // Instance keeps &host_ stable.
  instance->library_ = std::move(library);
  instance->plugin_ = factory->create_plugin(factory, &instance->host_, id.c_str());
  if (instance->plugin_ == nullptr) {
    error = "create_plugin refused " + id;
    return nullptr;
  }
  if (!instance->plugin_->init(instance->plugin_)) {
    error = "plug-in init failed";
    // After a failed init the plug-in is destroyed and plugin_ is cleared, so the destructor
    // returns early and destroy is not called twice.
    instance->plugin_->destroy(instance->plugin_);
    instance->plugin_ = nullptr;
    return nullptr;
  }
  return instance;
}

Instance::~Instance() {
  // Teardown order: stop processing, deactivate, then destroy.
  if (plugin_ == nullptr) return;
  if (processing_) stop_processing();
  if (active_) deactivate();
  plugin_->destroy(plugin_);
}

// plugin_ is non-null for any instance that create returns.
const void* Instance::extension(const char* id) const { return plugin_->get_extension(plugin_, id); }

std::vector<clap_audio_port_info> Instance::audio_ports(bool is_input) const {
  std::vector<clap_audio_port_info> out;
  const auto* ext = extension_as<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  if (ext == nullptr) return out;
  const uint32_t count = ext->count(plugin_, is_input);
  for (uint32_t i = 0; i < count; ++i) {
    clap_audio_port_info info{};
    // Ports whose get fails are skipped, so a position in the result may differ from the plug-in's
    // index.
    if (ext->get(plugin_, i, is_input, &info)) out.push_back(info);
  }
  return out;
}

std::vector<clap_audio_ports_config> Instance::audio_ports_configs() const {
  std::vector<clap_audio_ports_config> out;
  const auto* ext = extension_as<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  if (ext == nullptr) return out;
  const uint32_t count = ext->count(plugin_);
  for (uint32_t i = 0; i < count; ++i) {
    clap_audio_ports_config config{};
    // Configs whose get fails are skipped the same way.
    if (ext->get(plugin_, i, &config)) out.push_back(config);
  }
  return out;
}

bool Instance::select_audio_ports_config(clap_id config_id) {
  const auto* ext = extension_as<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  // Without the extension the selection fails.
  return ext != nullptr && ext->select(plugin_, config_id);
}

std::vector<clap_note_port_info> Instance::note_ports(bool is_input) const {
  std::vector<clap_note_port_info> out;
  const auto* ext = extension_as<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
  if (ext == nullptr) return out;
  const uint32_t count = ext->count(plugin_, is_input);
  for (uint32_t i = 0; i < count; ++i) {
    clap_note_port_info info{};
    // Note ports whose get fails are skipped.
    if (ext->get(plugin_, i, is_input, &info)) out.push_back(info);
  }
  return out;
}

std::vector<clap_param_info> Instance::params() const {
  std::vector<clap_param_info> out;
  const auto* ext = extension_as<clap_plugin_params>(CLAP_EXT_PARAMS);
  if (ext == nullptr) return out;
  const uint32_t count = ext->count(plugin_);
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info info{};
    // Parameters whose get_info fails are left out.
    if (ext->get_info(plugin_, i, &info)) out.push_back(info);
  }
  return out;
}

std::optional<double> Instance::param_value(clap_id param_id) const {
  const auto* ext = extension_as<clap_plugin_params>(CLAP_EXT_PARAMS);
  double value = 0.0;
  // A missing extension and a refused read both give nullopt.
  if (ext == nullptr || !ext->get_value(plugin_, param_id, &value)) return std::nullopt;
  return value;
}

std::optional<std::string> Instance::value_to_text(clap_id param_id, double value) const {
  const auto* ext = extension_as<clap_plugin_params>(CLAP_EXT_PARAMS);
  if (ext == nullptr) return std::nullopt;
  // Filled with a marker so an unterminated answer is caught below.
  std::array<char, 256> buffer;
  // The marker is not NUL, so a find for '\0' fails exactly when the plug-in left no terminator
  // anywhere in the 256 bytes.
  buffer.fill('\x7f');
  if (!ext->value_to_text(plugin_, param_id, value, buffer.data(), static_cast<uint32_t>(buffer.size())))
    return std::nullopt;
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  if (end == buffer.end()) return std::nullopt;
  return std::string(buffer.begin(), end);
}

std::optional<double> Instance::text_to_value(clap_id param_id, const std::string& text) const {
  const auto* ext = extension_as<clap_plugin_params>(CLAP_EXT_PARAMS);
  double value = 0.0;
  // text must be NUL-terminated, which c_str provides.
  if (ext == nullptr || !ext->text_to_value(plugin_, param_id, text.c_str(), &value)) return std::nullopt;
  return value;
}

void Instance::flush_params(const EventList& in, OutputEvents& out) {
  const auto* ext = extension_as<clap_plugin_params>(CLAP_EXT_PARAMS);
  if (ext == nullptr) return;
  // On the main thread while inactive; once active it is an audio-thread call,
  // made here between two process calls when processing.
  if (!active_) {
    // While inactive, no guard is set, so this counts as a main-thread call.
    ext->flush(plugin_, in.input(), out.output());
    return;
  }
  // Once active, the guard marks the flush as an audio-thread call.
  const AudioCall audio;
  ext->flush(plugin_, in.input(), out.output());
}

std::optional<uint32_t> Instance::latency() const {
  const auto* ext = extension_as<clap_plugin_latency>(CLAP_EXT_LATENCY);
  if (ext == nullptr) return std::nullopt;
  // The plug-in's answer is passed on unchecked.
  return ext->get(plugin_);
}

std::optional<uint32_t> Instance::tail() const {
  const auto* ext = extension_as<clap_plugin_tail>(CLAP_EXT_TAIL);
  if (ext == nullptr) return std::nullopt;
  return ext->get(plugin_);
}

bool Instance::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
  // Re-activating deactivates first, which also stops processing.
  if (active_) deactivate();
  if (!plugin_->activate(plugin_, sample_rate, min_frames, max_frames)) return false;
  // The rate and maximum are stored only on success; min_frames is not kept.
  active_ = true;
  sample_rate_ = sample_rate;
  max_frames_ = max_frames;
  return true;
}

void Instance::deactivate() {
  if (!active_) return;
  if (processing_) stop_processing();
  plugin_->deactivate(plugin_);
  active_ = false;
}

bool Instance::start_processing() {
  if (!active_) return false;
  // When already processing, this returns true without calling the plug-in again.
  if (processing_) return true;
  const AudioCall audio;
  // A refusal leaves processing_ false.
  processing_ = plugin_->start_processing(plugin_);
  return processing_;
}

void Instance::stop_processing() {
  if (!processing_) return;
  const AudioCall audio;
  // The guard makes the plug-in see this as an audio-thread call.
  plugin_->stop_processing(plugin_);
  processing_ = false;
}

void Instance::reset() {
  // reset is only sent to an active plug-in.
  if (!active_) return;
  const AudioCall audio;
  plugin_->reset(plugin_);
}

clap_process_status Instance::process(std::span<float* const> inputs, std::span<float* const> outputs,
                                      uint32_t frames, const EventList& events, OutputEvents& out,
                                      const clap_event_transport* transport) {
  // clap_audio_buffer takes float**, so const is cast away; the plug-in writes outputs through
  // these pointers. Constant mask and latency are 0.
  clap_audio_buffer in{const_cast<float**>(inputs.data()), nullptr, static_cast<uint32_t>(inputs.size()), 0, 0};
  clap_audio_buffer output{const_cast<float**>(outputs.data()), nullptr, static_cast<uint32_t>(outputs.size()), 0,
                           0};
  // An empty span gives a port count of 0, while the buffer struct is still built.
  const clap_process process{steady_time_, frames,  transport,     &in, &output, inputs.empty() ? 0u : 1u,
                             outputs.empty() ? 0u : 1u, events.input(), out.output()};
  const AudioCall audio;
  const clap_process_status status = plugin_->process(plugin_, &process);
  // steady_time advances by frames whatever the status. For example, after blocks of 512 and 300
  // the next block starts at 812.
  steady_time_ += frames;
  return status;
}

std::optional<std::vector<std::uint8_t>> Instance::save_state(std::size_t chunk_bytes) {
  const auto* ext = extension_as<clap_plugin_state>(CLAP_EXT_STATE);
  if (ext == nullptr) return std::nullopt;
  // A chunk of 0 becomes 1, so every write makes progress.
  WriteStream sink{{}, std::max<std::size_t>(chunk_bytes, 1)};
  const clap_ostream stream{&sink, [](const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
                              auto* sink = static_cast<WriteStream*>(s->ctx);
                              // Each write takes at most chunk bytes and reports how many. For
                              // example, 10 bytes with chunk 4 need writes of 4, 4 and 2.
                              const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, sink->chunk));
                              const auto* bytes = static_cast<const std::uint8_t*>(buffer);
                              sink->bytes.insert(sink->bytes.end(), bytes, bytes + n);
                              return static_cast<int64_t>(n);
                            }};
  if (!ext->save(plugin_, &stream)) return std::nullopt;
  // The bytes are returned only if save reports success.
  return std::move(sink.bytes);
}

bool Instance::load_state(std::span<const std::uint8_t> bytes, std::size_t chunk_bytes) {
  const auto* ext = extension_as<clap_plugin_state>(CLAP_EXT_STATE);
  if (ext == nullptr) return false;
  // A chunk of 0 becomes 1, so reads before the end always return data.
  ReadStream source{bytes, std::max<std::size_t>(chunk_bytes, 1)};
  const clap_istream stream{&source, [](const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
                              auto* source = static_cast<ReadStream*>(s->ctx);
                              const std::size_t left = source->bytes.size() - source->at;
                              // A read gives the least of request, chunk and remaining bytes; 0 at
                              // the end signals end of stream. For example, 10 bytes with chunk 4
                              // read as 4, 4, 2, 0.
                              const std::size_t n = static_cast<std::size_t>(
                                  std::min<uint64_t>({size, source->chunk, static_cast<uint64_t>(left)}));
                              std::memcpy(buffer, source->bytes.data() + source->at, n);
                              source->at += n;
                              return static_cast<int64_t>(n);
                            }};
  return ext->load(plugin_, &stream);
}

// ---------------------------------------------------------------- render

RenderResult render(Instance& instance, const RenderRequest& request) {
  RenderResult result;
  const uint32_t channels = request.channels;
  // A zero-length block is rejected because start would never advance and the loop would not end.
  if (channels == 0 || request.blocks.empty() ||
      std::any_of(request.blocks.begin(), request.blocks.end(), [](uint32_t b) { return b == 0; })) {
    result.error = "render needs at least one channel and non-empty blocks";
    return result;
  }
  // Leftover samples are dropped: 7 floats over 2 channels make 3 frames.
  const std::size_t frames = request.input.size() / channels;
  const uint32_t largest = *std::max_element(request.blocks.begin(), request.blocks.end());
  // An already active instance keeps its own rate and is checked against its own max_frames below.
  if (!instance.active() && !instance.activate(request.sample_rate, 1, largest)) {
    result.error = "activate failed";
    return result;
  }
  if (largest > instance.max_frames()) {
    result.error = "a block is longer than the activated maximum";
    return result;
  }
  if (!instance.start_processing()) {
    result.error = "start_processing failed";
    return result;
  }

  // Planar buffers of one block; the output is written back interleaved.
  std::vector<std::vector<float>> in(channels, std::vector<float>(largest));
  std::vector<std::vector<float>> out(channels, std::vector<float>(largest));
  std::vector<float*> in_ptrs(channels);
  std::vector<float*> out_ptrs(channels);
  for (uint32_t c = 0; c < channels; ++c) {
    in_ptrs[c] = in[c].data();
    // In place, the output pointers alias the input buffers, and the out vectors are only zeroed.
    out_ptrs[c] = request.separate_buffers ? out[c].data() : in[c].data();
  }
  // The output is zeroed first, with as many frames as the input.
  result.output.assign(frames * channels, 0.0f);
  OutputEvents out_events;

  std::size_t start = 0;
  for (std::size_t block = 0; start < frames; ++block) {
    // Block lengths cycle, and the last block is clipped. For example, {512, 256} over 1000 frames
    // gives 512, 256 and 232.
    const auto n = static_cast<uint32_t>(std::min<std::size_t>(request.blocks[block % request.blocks.size()],
                                                               frames - start));
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < channels; ++c) {
        // The input is split from interleaved into planar.
        in[c][i] = request.input[(start + i) * channels + c];
        out[c][i] = 0.0f;
      }
    // Only events in this block are sent, at block-relative times; events at or past the last
    // frame are never sent.
    const EventList events = request.events.slice(start, start + n);
    // Set before process, so events the plug-in emits are stored at run times.
    out_events.time_offset = start;
    // The status is recorded but not checked; an error status does not stop the render.
    result.statuses.push_back(instance.process(in_ptrs, out_ptrs, n, events, out_events));
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < channels; ++c) result.output[(start + i) * channels + c] = out_ptrs[c][i];
    start += n;
  }
  // Processing is stopped, but the instance stays active.
  instance.stop_processing();
  result.out_events = out_events.events();
  result.ok = true;
  return result;
}

}  // namespace vorlix::host
