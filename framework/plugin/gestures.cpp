// The editor's gesture queue and its delivery to the host.
#include "framework/plugin/gestures.h"

#include <algorithm>

#include "framework/plugin/param_table.h"

namespace vorlix::framework {

bool GestureQueue::try_push(const GestureEvent& event) noexcept {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_.load(std::memory_order_acquire) >= capacity) return false;
  slots_[head % capacity] = event;
  head_.store(head + 1, std::memory_order_release);
  return true;
}

std::size_t GestureQueue::free_slots() const noexcept {
  return capacity - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
}

bool GestureQueue::try_pop(GestureEvent& event) noexcept {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail == head_.load(std::memory_order_acquire)) return false;
  event = slots_[tail % capacity];
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

void EditorContext::attach(const ParamTable& table, const clap_host* host,
                           const clap_host_params* host_params,
                           const std::atomic<bool>* processing) {
  known_.clear();
  open_gestures_ = 0;
  for (std::uint32_t i = 0; i < table.size(); ++i) known_.push_back({table.entry(i).param, table.id(i)});
  std::sort(known_.begin(), known_.end(),
            [](const Known& a, const Known& b) { return a.param < b.param; });
  host_ = host;
  host_params_ = host_params;
  processing_ = processing;
}

EditorContext::Known* EditorContext::find(const Param& param) noexcept {
  const auto it = std::lower_bound(known_.begin(), known_.end(), &param,
                                   [](const Known& k, const Param* p) { return k.param < p; });
  return (it != known_.end() && it->param == &param) ? &*it : nullptr;
}

bool EditorContext::push(const GestureEvent& event, std::size_t keep_free) {
  GestureEvent stamped = event;
  stamped.epoch = epoch_.load(std::memory_order_acquire);
  const bool queued = queue_.free_slots() > keep_free && queue_.try_push(stamped);
  // Not processing: the host calls flush, which delivers the queue.
  const bool processing = processing_ && processing_->load(std::memory_order_acquire);
  if (!processing && host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
  return queued;
}

bool EditorContext::begin_set_parameter(const Param& param) {
  Known* k = find(param);
  if (k == nullptr || k->open) return false;
  // Room for this gesture's end as well as every other open one's.
  if (!push({GestureKind::Begin, k->id, 0.0, nullptr}, open_gestures_ + 1)) return false;
  k->open = true;
  ++open_gestures_;
  return true;
}

bool EditorContext::set_parameter_normalized(Param& param, double normalized) {
  const Known* k = find(param);
  if (!k || !(normalized == normalized)) return false;
  param.set_value(param.from_normalized(std::clamp(normalized, 0.0, 1.0)));
  return push({GestureKind::Value, k->id, param.to_host(param.unmodulated()), &param}, open_gestures_);
}

bool EditorContext::end_set_parameter(const Param& param) {
  Known* k = find(param);
  if (k == nullptr || !k->open) return false;
  // Its slot was kept free when the begin was queued.
  if (!push({GestureKind::End, k->id, 0.0, nullptr}, 0)) return false;
  k->open = false;
  --open_gestures_;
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

void EditorContext::drain_queue(const clap_output_events* out) noexcept {
  GestureEvent e;
  const std::uint32_t epoch = epoch_.load(std::memory_order_acquire);
  while (queue_.try_pop(e)) {
    if (out == nullptr || out->try_push == nullptr) continue;
    if (e.kind == GestureKind::Value && e.epoch != epoch) continue;
    if (e.kind == GestureKind::Value) {
      clap_event_param_value v{};
      v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      v.param_id = e.id;
      v.cookie = e.param;
      v.note_id = -1;
      v.port_index = -1;
      v.channel = -1;
      v.key = -1;
      v.value = e.host_value;
      out->try_push(out, &v.header);
    } else {
      clap_event_param_gesture g{};
      const std::uint16_t type =
          e.kind == GestureKind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
      g.header = {sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
      g.param_id = e.id;
      out->try_push(out, &g.header);
    }
  }
}

}  // namespace vorlix::framework
