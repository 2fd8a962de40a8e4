// A headless CLAP host: loads a plug-in library through `clap_entry` alone and drives one instance.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framework/clap/clap.h"

namespace vorlix::host {

// The numeric parameter id a plug-in derives from its id text: h = h * 31 + b
// over the bytes, wrapping at 32 bits, top bit cleared.
constexpr clap_id param_id_of(std::string_view text) noexcept {
  std::uint32_t h = 0;
  for (const char c : text) h = h * 31u + static_cast<std::uint8_t>(c);
  return h & 0x7FFFFFFFu;
}

// Extension ids a host may ask a plug-in for: the ones this host knows plus
// some of the wider CLAP set, so a probe shows any answer beyond the expected.
std::span<const char* const> known_extension_ids() noexcept;

// A loaded plug-in library. The entry's init runs at load and its deinit when
// the last holder lets go; instances keep the library alive.
class Library {
 public:
  // On Windows a POSIX absolute path ("/tmp/x.clap", as wine's tests pass it)
  // is opened through wine's Z: drive.
  static std::shared_ptr<Library> load(const std::string& path, std::string& error);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const clap_plugin_entry& entry() const noexcept { return *entry_; }
  // Null when the library does not offer "clap.plugin-factory".
  const clap_plugin_factory* factory() const noexcept { return factory_; }
  std::vector<const clap_plugin_descriptor*> descriptors() const;
  const std::string& path() const noexcept { return path_; }

 private:
  Library() = default;
  void* handle_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  const clap_plugin_factory* factory_ = nullptr;
  std::string path_;
};

// Events owned by the host, sorted by time; equal times keep their insertion
// order. Times are sample offsets: inside a block for process, from the start
// of the run for render.
class EventList {
 public:
  // Room for the largest event this host builds (the transport, 104 bytes).
  static constexpr std::size_t max_event_bytes = 128;

  void note_on(std::uint64_t time, int16_t key, double velocity, int16_t channel = 0, int16_t port = 0,
               int32_t note_id = -1);
  void note_off(std::uint64_t time, int16_t key, double velocity = 0.0, int16_t channel = 0, int16_t port = 0,
                int32_t note_id = -1);
  void note_choke(std::uint64_t time, int16_t key, int16_t channel = 0, int16_t port = 0);
  void midi(std::uint64_t time, std::array<std::uint8_t, 3> data, std::uint16_t port = 0);
  void param_value(std::uint64_t time, clap_id param_id, double value);
  void param_mod(std::uint64_t time, clap_id param_id, double amount);
  void gesture(std::uint64_t time, clap_id param_id, bool begin);
  void transport(std::uint64_t time, const clap_event_transport& transport);
  // Copies any event of at most max_event_bytes; its header's time is replaced.
  void push(std::uint64_t time, const clap_event_header& event);

  std::size_t size() const noexcept { return events_.size(); }
  bool empty() const noexcept { return events_.empty(); }
  std::uint64_t time(std::size_t index) const noexcept { return events_[index].time; }
  const clap_event_header& at(std::size_t index) const noexcept;

  // The events with times in [begin, end), their times made relative to begin.
  EventList slice(std::uint64_t begin, std::uint64_t end) const;
  // A view for the plug-in; valid while this list is alive and unchanged.
  const clap_input_events* input() const noexcept { return &input_; }

  EventList();
  EventList(const EventList& other);
  EventList& operator=(const EventList& other);

 private:
  struct Stored {
    std::uint64_t time;
    alignas(8) std::array<std::byte, max_event_bytes> bytes;
  };
  static std::uint32_t size_cb(const clap_input_events* list);
  static const clap_event_header* get_cb(const clap_input_events* list, std::uint32_t index);

  std::vector<Stored> events_;
  clap_input_events input_{};
};

// Events the plug-in pushed to the host.
class OutputEvents {
 public:
  OutputEvents();
  OutputEvents(const OutputEvents&) = delete;
  OutputEvents& operator=(const OutputEvents&) = delete;

  const clap_output_events* output() const noexcept { return &output_; }
  // The events received so far, as a list sorted by their block times.
  const EventList& events() const noexcept { return events_; }
  void clear() { events_ = EventList{}; }
  // When set, try_push refuses every event, as a host with a full queue would.
  bool refuse = false;
  // Added to each event's time, so render can collect absolute times.
  std::uint64_t time_offset = 0;

 private:
  static bool try_push_cb(const clap_output_events* list, const clap_event_header* event);
  EventList events_;
  clap_output_events output_{};
};

// What the plug-in asked of the host, counted, and what it logged.
struct HostCalls {
  std::atomic<int> request_restart{0};
  std::atomic<int> request_process{0};
  std::atomic<int> request_callback{0};
  std::atomic<int> latency_changed{0};
  std::atomic<int> tail_changed{0};
  std::atomic<int> params_rescan{0};
  std::atomic<uint32_t> params_rescan_flags{0};  // union of every rescan's flags
  std::atomic<int> params_clear{0};
  std::atomic<int> params_request_flush{0};
  std::atomic<int> state_mark_dirty{0};
  std::atomic<int> gui_resize_hints_changed{0};
  std::atomic<int> gui_request_resize{0};
  std::atomic<uint32_t> gui_requested_width{0};
  std::atomic<uint32_t> gui_requested_height{0};
  std::atomic<int> gui_closed{0};
  std::atomic<int> audio_ports_rescan{0};
  std::atomic<int> note_ports_rescan{0};
  std::atomic<int> voice_info_changed{0};
  // A plug-in callback that the thread check says came on the wrong thread.
  std::atomic<int> thread_misuse{0};

  struct LogRecord {
    clap_log_severity severity;
    std::string message;
  };
  std::vector<LogRecord> log_records() const;
  std::set<std::string> extensions_asked() const;
  // Timers the plug-in holds registered now ("clap.timer-support", offered on
  // Linux only, where an embedded editor has no event loop of its own): the
  // caller fires them by calling the plug-in's on_timer.
  std::vector<clap_id> timers() const;
  bool register_timer(clap_id* id);
  bool unregister_timer(clap_id id);

  // Print log records to standard error as they arrive.
  bool echo_log = false;
  // The thread the instance was created on, which the thread check calls main.
  std::thread::id main_thread;

  void add_log(clap_log_severity severity, const char* message);
  void add_asked(const char* id);

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> log_;
  std::set<std::string> asked_;
  std::vector<clap_id> timers_;
  clap_id next_timer_ = 1;
};

// One plug-in instance with a host object of its own. Main-thread calls are
// made from the thread that created it; process, start/stop and reset run on
// the same thread but are reported to the plug-in as audio-thread calls.
class Instance {
 public:
  // An empty plugin_id takes the first descriptor.
  static std::unique_ptr<Instance> create(std::shared_ptr<const Library> library, const std::string& plugin_id,
                                          std::string& error);
  ~Instance();  // stops processing, deactivates and destroys the plug-in
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap_plugin* plugin() const noexcept { return plugin_; }
  const clap_host* host() const noexcept { return &host_; }
  HostCalls& calls() noexcept { return calls_; }

  const void* extension(const char* id) const;
  template <class T>
  const T* extension_as(const char* id) const {
    return static_cast<const T*>(extension(id));
  }

  std::vector<clap_audio_port_info> audio_ports(bool is_input) const;
  std::vector<clap_audio_ports_config> audio_ports_configs() const;
  bool select_audio_ports_config(clap_id config_id);
  std::vector<clap_note_port_info> note_ports(bool is_input) const;

  std::vector<clap_param_info> params() const;
  std::optional<double> param_value(clap_id param_id) const;
  std::optional<std::string> value_to_text(clap_id param_id, double value) const;
  std::optional<double> text_to_value(clap_id param_id, const std::string& text) const;
  // The params extension's flush: a main-thread call while inactive, an
  // audio-thread call once active (between two blocks while processing).
  void flush_params(const EventList& in, OutputEvents& out);

  std::optional<uint32_t> latency() const;
  std::optional<uint32_t> tail() const;

  bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
  void deactivate();
  bool start_processing();
  void stop_processing();
  void reset();
  bool active() const noexcept { return active_; }
  bool processing() const noexcept { return processing_; }
  double sample_rate() const noexcept { return sample_rate_; }
  uint32_t max_frames() const noexcept { return max_frames_; }

  // One block on one main input and one main output port. Equal input and
  // output pointers process in place.
  clap_process_status process(std::span<float* const> inputs, std::span<float* const> outputs, uint32_t frames,
                              const EventList& events, OutputEvents& out,
                              const clap_event_transport* transport = nullptr);

  // The state through streams that move at most chunk_bytes per call, to
  // exercise a plug-in's handling of short reads and writes.
  std::optional<std::vector<std::uint8_t>> save_state(std::size_t chunk_bytes = SIZE_MAX);
  bool load_state(std::span<const std::uint8_t> bytes, std::size_t chunk_bytes = SIZE_MAX);

 private:
  Instance();
  static const void* get_extension_cb(const clap_host* host, const char* id);

  std::shared_ptr<const Library> library_;
  clap_host host_{};
  HostCalls calls_;
  const clap_plugin* plugin_ = nullptr;
  bool active_ = false;
  bool processing_ = false;
  double sample_rate_ = 0.0;
  uint32_t max_frames_ = 0;
  int64_t steady_time_ = 0;
};

// A whole signal through an instance, cut into blocks.
struct RenderRequest {
  double sample_rate = 48000.0;
  uint32_t channels = 2;
  // Block lengths, cycled; {512} cuts fixed blocks.
  std::vector<uint32_t> blocks = {512};
  // Interleaved input frames; the output has as many frames.
  std::vector<float> input;
  // Events at sample offsets from the start of the signal; those at or after
  // its end are not sent.
  EventList events;
  // Separate input and output buffers instead of processing in place.
  bool separate_buffers = false;
};

struct RenderResult {
  bool ok = false;
  std::string error;
  std::vector<float> output;  // interleaved
  std::vector<clap_process_status> statuses;  // one per block
  EventList out_events;  // times from the start of the signal
};

// Activates the instance when it is not active (for the request's rate and
// largest block), starts processing, processes every block and stops again;
// the instance stays active.
RenderResult render(Instance& instance, const RenderRequest& request);

}  // namespace vorlix::host
