// The editor's gesture queue, the slots that hold what a full queue could not
// take, and their delivery to the host.
#include "framework/plugin/gestures.h"

#include <algorithm>
#include <utility>

#include "framework/plugin/param_table.h"

namespace vorlix::framework {

namespace {

// Copies one event into the host's list; false when the host refused it.
bool send(const clap_output_events* out, GestureKind kind, clap_id id, double host_value,
          Param* cookie) noexcept {
  if (kind == GestureKind::Value) {
    clap_event_param_value v{};
    v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    v.param_id = id;
    v.cookie = cookie;
    v.note_id = -1;
    v.port_index = -1;
    v.channel = -1;
    v.key = -1;
    v.value = host_value;
    return out->try_push(out, &v.header);
  }
  clap_event_param_gesture g{};
  const std::uint16_t type =
      kind == GestureKind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
  g.header = {sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  g.param_id = id;
  return out->try_push(out, &g.header);
}

}  // namespace

bool GestureQueue::try_push(const GestureEvent& event) noexcept {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_.load(std::memory_order_acquire) >= capacity) return false;
  slots_[head % capacity] = event;
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool GestureQueue::try_front(GestureEvent& event) const noexcept {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail == head_.load(std::memory_order_acquire)) return false;
  event = slots_[tail % capacity];
  return true;
}

void GestureQueue::pop() noexcept {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail != head_.load(std::memory_order_acquire)) tail_.store(tail + 1, std::memory_order_release);
}

bool GestureQueue::try_pop(GestureEvent& event) noexcept {
  if (!try_front(event)) return false;
  pop();
  return true;
}

bool GestureQueue::empty() const noexcept {
  return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
}

void EditorContext::attach(const ParamTable& table, const clap_host* host,
                           const clap_host_params* host_params,
                           const std::atomic<bool>* processing) {
  known_.clear();
  for (std::uint32_t i = 0; i < table.size(); ++i) known_.push_back({table.entry(i).param, table.id(i)});
  std::sort(known_.begin(), known_.end(),
            [](const Known& a, const Known& b) { return a.param < b.param; });
  slots_ = std::make_unique<Slot[]>(known_.size());
  for (std::size_t i = 0; i < known_.size(); ++i) {
    slots_[i].id = known_[i].id;
    slots_[i].param = known_[i].param;
  }
  host_ = host;
  host_params_ = host_params;
  processing_ = processing;
}

EditorContext::Known* EditorContext::find(const Param& param) noexcept {
  const auto it = std::lower_bound(known_.begin(), known_.end(), &param,
                                   [](const Known& k, const Param* p) { return k.param < p; });
  return (it != known_.end() && it->param == &param) ? &*it : nullptr;
}

bool EditorContext::processing() const noexcept {
  return processing_ != nullptr && processing_->load(std::memory_order_acquire);
}

// An end waiting in the slot closes the gesture the host has open; a begin
// that follows it reopens the same gesture instead, so the host hears one
// gesture, never a begin inside an open one.
std::uint64_t EditorContext::joined(std::uint64_t state, GestureKind kind,
                                    std::uint32_t epoch) noexcept {
  switch (kind) {
    case GestureKind::Begin:
      state = (state & end_flag) != 0 ? state & ~end_flag : state | begin_flag;
      break;
    case GestureKind::Value:
      state = (state & flag_mask) | value_flag | (std::uint64_t{epoch} << 32);
      break;
    case GestureKind::End:
      state |= end_flag;
      break;
  }
  return (state & flag_mask) != 0 ? state : 0;
}

void EditorContext::push(std::size_t index, const GestureEvent& event) {
  Slot& slot = slots_[index];
  GestureEvent stamped = event;
  stamped.epoch = epoch_.load(std::memory_order_acquire);
  const auto join = [&](std::uint64_t state) { return joined(state, event.kind, stamped.epoch); };
  std::uint64_t state = slot.state.load(std::memory_order_acquire);
  bool held = false;
  // While the slot holds something, this parameter's events join it, so none
  // overtakes what waits there. The consumer may empty it meanwhile: then the
  // event goes to the queue, behind what the consumer took.
  while (state != 0 && !held) {
    if (event.kind == GestureKind::Value) slot.host_value.store(event.host_value, std::memory_order_relaxed);
    held = slot.state.compare_exchange_weak(state, join(state), std::memory_order_acq_rel,
                                            std::memory_order_acquire);
  }
  if (!held && !queue_.try_push(stamped)) {
    if (event.kind == GestureKind::Value) slot.host_value.store(event.host_value, std::memory_order_relaxed);
    slot.state.store(join(0), std::memory_order_release);
  }
  request_flush_unless_processing();
}

void EditorContext::request_flush_unless_processing() {
  // Pairs with processing_stopped() through one total order of these
  // sequentially consistent operations and the processing flag's clearing:
  // either this sees processing over, or the audio thread sees what was just
  // queued.
  pushes_.fetch_add(1);
  const bool processing = processing_ != nullptr && processing_->load();
  // Not processing: the host calls flush, which delivers the queue.
  if (!processing && host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
}

bool EditorContext::begin_set_parameter(const Param& param) {
  Known* k = find(param);
  if (k == nullptr || k->open) return false;
  push(static_cast<std::size_t>(k - known_.data()), {GestureKind::Begin, k->id, 0.0, nullptr});
  k->open = true;
  return true;
}

bool EditorContext::set_parameter_normalized(Param& param, double normalized) {
  const Known* k = find(param);
  if (!k || !(normalized == normalized)) return false;
  param.set_value(param.from_normalized(std::clamp(normalized, 0.0, 1.0)));
  push(static_cast<std::size_t>(k - known_.data()),
       {GestureKind::Value, k->id, param.to_host(param.unmodulated()), &param});
  return true;
}

bool EditorContext::end_set_parameter(const Param& param) {
  Known* k = find(param);
  if (k == nullptr || !k->open) return false;
  push(static_cast<std::size_t>(k - known_.data()), {GestureKind::End, k->id, 0.0, nullptr});
  k->open = false;
  return true;
}

void EditorContext::drain(const clap_output_events* out) noexcept {
  // The queue has one consumer at a time. A host that flushes on the main
  // thread while a block runs breaks the threading rules; whichever of the two
  // comes second leaves the queue to the other instead of racing it.
  if (draining_.exchange(true, std::memory_order_acquire)) return;
  drain_queue(out);
  draining_.store(false, std::memory_order_release);
}

bool EditorContext::send_queue(const clap_output_events* out, std::size_t& sent) noexcept {
  GestureEvent e;
  while (queue_.try_front(e)) {
    const bool dropped =
        e.kind == GestureKind::Value && e.epoch != epoch_.load(std::memory_order_acquire);
    if (!dropped) {
      if (!send(out, e.kind, e.id, e.host_value, e.param)) return false;
      ++sent;
    }
    queue_.pop();
  }
  return true;
}

bool EditorContext::send_carry(const clap_output_events* out, std::size_t& sent) noexcept {
  if ((carry_.state & flag_mask) == 0) return true;
  const Slot& slot = slots_[carry_.slot];
  for (const auto& [flag, kind] : {std::pair{begin_flag, GestureKind::Begin},
                                  std::pair{value_flag, GestureKind::Value},
                                  std::pair{end_flag, GestureKind::End}}) {
    if ((carry_.state & flag) == 0) continue;
    const bool dropped = kind == GestureKind::Value &&
                         (carry_.state >> 32) != epoch_.load(std::memory_order_acquire);
    if (!dropped) {
      if (!send(out, kind, slot.id, carry_.host_value, slot.param)) return false;
      ++sent;
    }
    carry_.state &= ~flag;
  }
  carry_.state = 0;
  return true;
}

bool EditorContext::anything_waiting() const noexcept {
  if (!queue_.empty()) return true;
  for (std::size_t i = 0; i < known_.size(); ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) != 0) return true;
  }
  return false;
}

void EditorContext::drain_queue(const clap_output_events* out) noexcept {
  if (out == nullptr || out->try_push == nullptr) {
    cut_short_.store((carry_.state & flag_mask) != 0 || anything_waiting(), std::memory_order_release);
    return;
  }
  std::size_t sent = 0;
  bool all = send_carry(out, sent) && send_queue(out, sent);
  for (std::size_t i = 0; all && i < known_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.state.load(std::memory_order_acquire) == 0) continue;
    // The events this parameter queued before its slot filled go first: having
    // seen the slot's state, the queue shows them.
    if (!send_queue(out, sent)) {
      all = false;
      break;
    }
    carry_.slot = i;
    carry_.state = slot.state.exchange(0, std::memory_order_acq_rel);
    carry_.host_value = slot.host_value.load(std::memory_order_relaxed);
    all = send_carry(out, sent);
  }
  cut_short_.store(!all, std::memory_order_release);
  // A host that is not processing takes the rest at its next flush. One that
  // took nothing this time is not asked again until there is news.
  if (!all && sent > 0 && !processing() && host_params_ && host_ && host_->request_callback) {
    flush_wanted_.store(true, std::memory_order_release);
    host_->request_callback(host_);
  }
}

void EditorContext::processing_stopped() noexcept {
  // Ordered after the flag's clearing; see request_flush_unless_processing().
  static_cast<void>(pushes_.load());
  if (!host_params_ || !host_ || !host_->request_callback) return;
  if (!cut_short_.load(std::memory_order_acquire) && !anything_waiting()) return;
  flush_wanted_.store(true, std::memory_order_release);
  host_->request_callback(host_);
}

void EditorContext::on_main_thread() noexcept {
  if (!flush_wanted_.exchange(false, std::memory_order_acq_rel)) return;
  if (!processing() && host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
}

}  // namespace vorlix::framework
