// The chain: creation, settings, reset, processing sample by sample and over blocks, and snapshots.
#include "vorlix/core/chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/dsp/numeric.h"

namespace vorlix {
namespace {

// The tracker settings a chain applies: its shared fields and, for good, the
// legato stamp, so a confirmed pitch change glides instead of retriggering.
dsp::TrackerSettings tracker_settings(const ChainSettings& s) noexcept {
  dsp::TrackerSettings t;
  t.threshold_db = s.gate;
  t.pitch = s.pitch;
  t.source = s.source;
  t.legato_stamp = true;
  return t;
}

// Stands in for the initialiser of any member, to count a record's members.
struct AnyMember {
  template <class T>
  operator T() const noexcept;  // declared only: used unevaluated
};
template <std::size_t>
using any_member = AnyMember;

// The members of an aggregate: the most initialisers it takes, one each.
template <class T, std::size_t... I>
constexpr std::size_t member_count(std::index_sequence<I...> /*counted*/) noexcept {
  if constexpr (requires { T{any_member<I>{}..., AnyMember{}}; }) {
    return member_count<T>(std::index_sequence<I..., sizeof...(I)>{});
  } else {
    return sizeof...(I);
  }
}

template <class T>
inline constexpr bool is_std_array = false;
template <class T, std::size_t N>
inline constexpr bool is_std_array<std::array<T, N>> = true;

// Every member of a record, in declaration order, with no list of names to
// keep up: the binding takes exactly as many names as the record has members,
// so a count gone wrong does not compile, and a field added to a record is
// compared with the rest.
template <class T>
auto fields_of(const T& s) noexcept {
  constexpr std::size_t n = member_count<T>(std::index_sequence<>{});
  if constexpr (n == 3) {
    const auto& [m0, m1, m2] = s;
    return std::tie(m0, m1, m2);
  } else if constexpr (n == 8) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7] = s;
    return std::tie(m0, m1, m2, m3, m4, m5, m6, m7);
  } else if constexpr (n == 14) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13] = s;
    return std::tie(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13);
  } else if constexpr (n == 15) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14] = s;
    return std::tie(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14);
  } else {
    static_assert(n == 18, "a record of this many members needs its line here");
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17] = s;
    return std::tie(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17);
  }
}

// Equal bit for bit: floats by their bits (a zero of the other sign differs:
// a bias of -0 shapes silence into zeros of the other sign; a NaN equals the
// same NaN, though no accepted record holds one), arrays element by element,
// records member by member, everything else by ==.
template <class T>
bool same_bits(const T& a, const T& b) noexcept {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  } else if constexpr (is_std_array<T>) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_bits(a[i], b[i])) return false;
    }
    return true;
  } else if constexpr (std::is_class_v<T>) {
    return std::apply(
        [&b](const auto&... fa) {
          return std::apply([&fa...](const auto&... fb) { return (same_bits(fa, fb) && ...); }, fields_of(b));
        },
        fields_of(a));
  } else {
    return a == b;
  }
}

}  // namespace

Chain::Chain(dsp::Tracker tracker_, HelvaneProcessor helvane_, GriskProcessor grisk_, TessikProcessor tessik_)
    : tracker(std::move(tracker_)),
      helvane(std::move(helvane_)),
      grisk(std::move(grisk_)),
      tessik(std::move(tessik_)) {}

Result<Chain> Chain::create(float sample_rate, std::uint32_t channels) {
  auto helvane = HelvaneProcessor::create(sample_rate, channels);
  if (!helvane) return Error{helvane.error()};
  auto grisk = GriskProcessor::create(sample_rate, channels);
  if (!grisk) return Error{grisk.error()};
  auto tessik = TessikProcessor::create(sample_rate, channels);
  if (!tessik) return Error{tessik.error()};

  Chain chain(dsp::Tracker::create(sample_rate, dsp::default_tracker_config), std::move(helvane).value(),
              std::move(grisk).value(), std::move(tessik).value());
  chain.tracker.configure(tracker_settings(chain.settings));

  const std::uint64_t ring_len =
      std::uint64_t{chain.helvane.latency()} + chain.grisk.latency() + chain.tessik.latency() + 1;
  chain.audio_ring.assign(chain.tracker.lookahead + 1, Frame{});
  chain.record_ring.assign(ring_len, TrackRecord{});
  chain.dry_ring.assign(ring_len, Frame{});
  chain.block_records_.assign(4 * chain_block_frames, TrackRecord{});
  chain.block_audio_.assign(chain_block_frames, Frame{});
  chain.block_dry_.assign(chain_block_frames, Frame{});
  chain.record_delay = {0, 0, 0};
  chain.record_delay[2] = chain.stage_latency(chain.settings.order[0]) + chain.stage_latency(chain.settings.order[1]);
  chain.record_delay[1] = chain.stage_latency(chain.settings.order[0]);
  chain.bypass_coef = dsp::smoothing_coef(bypass_fade_ms, sample_rate);
  chain.sample_rate = sample_rate;
  chain.channels = channels;
  return chain;
}

std::uint32_t Chain::stage_latency(Stage stage) const noexcept {
  switch (stage) {
    case Stage::Helvane: return helvane.latency();
    case Stage::Grisk: return grisk.latency();
    default: return tessik.latency();
  }
}

std::uint32_t Chain::latency() const noexcept {
  return static_cast<std::uint32_t>(tracker.lookahead + dry_ring.size() - 1);
}

Status Chain::set_settings(const ChainSettings& record) noexcept {
  // The shell hands a record over whenever a parameter or a persisted array
  // was stored, which often leaves the record as it was.
  if (!first_settings && same_bits(record, accepted_)) return {};
  // Checked once, in the order validate checks a record, the modules then
  // taking their parts unchecked (their shared copies are the gate, pitch and
  // source checked here). A module part the same as in the last accepted
  // record passed then, the defaults before any.
  if (Status s = record.validate_own(); !s) return s;
  if (!same_bits(record.helvane, accepted_.helvane)) {
    if (Status s = record.helvane.validate(); !s) return s;
  }
  if (!same_bits(record.grisk, accepted_.grisk)) {
    if (Status s = record.grisk.validate(); !s) return s;
  }
  if (!same_bits(record.tessik, accepted_.tessik)) {
    if (Status s = record.tessik.validate(); !s) return s;
  }

  ChainSettings next = record;
  share_with_modules(next);
  // Only a module whose part changed takes it again; the first record after
  // creation or a reset reaches all three, which jump to it.
  if (first_settings || !same_bits(next.helvane, settings.helvane)) helvane.apply_settings(next.helvane);
  if (first_settings || !same_bits(next.grisk, settings.grisk)) grisk.apply_settings(next.grisk);
  if (first_settings || !same_bits(next.tessik, settings.tessik)) tessik.apply_settings(next.tessik);

  tracker.configure(tracker_settings(next));
  record_delay[0] = 0;
  record_delay[1] = stage_latency(next.order[0]);
  record_delay[2] = record_delay[1] + stage_latency(next.order[1]);
  settings = next;
  accepted_ = record;

  if (first_settings) {
    bypass_mix = settings.bypass ? 1.0f : 0.0f;
    first_settings = false;
  }
  return {};
}

void Chain::reset() noexcept {
  tracker.reset();
  for (Frame& f : audio_ring) f = Frame{};
  for (Frame& f : dry_ring) f = Frame{};
  for (TrackRecord& r : record_ring) r = TrackRecord{};
  helvane.reset();
  grisk.reset();
  tessik.reset();
  first_settings = true;
}

Frame Chain::run_stage(Stage stage, const TrackRecord& record, Frame frame) noexcept {
  switch (stage) {
    case Stage::Helvane: return process_record(helvane, record, frame);
    case Stage::Grisk: return process_record(grisk, record, frame);
    default: return process_record(tessik, record, frame);
  }
}

void Chain::run_stage_block(Stage stage, std::span<Frame> frames, std::span<const TrackRecord> records) noexcept {
  switch (stage) {
    case Stage::Helvane: return helvane.process_block(frames, records);
    case Stage::Grisk: return grisk.process_block(frames, records);
    default: return tessik.process_block(frames, records);
  }
}

Frame Chain::take_input(Frame input) const noexcept {
  const float l = dsp::sanitize_input(input.left);
  const float r = channels == 2 ? dsp::sanitize_input(input.right) : 0.0f;
  return {l, r};
}

Chain::Entered Chain::enter(Frame input) noexcept {
  const auto [l, r] = take_input(input);
  const float mono = channels == 2 ? (l + r) * 0.5f : l;

  const std::uint64_t ring_len = record_ring.size();
  record_write = dsp::ring_next(record_write, ring_len);
  TrackRecord& newest = record_ring[record_write];
  EventList events;
  const auto step = tracker.step_with_events(mono, events);
  newest.events = events.events;
  newest.count = events.count;
  newest.mono = mono;
  newest.has_note = step.has_note;
  newest.sure = step.sure;

  audio_ring[audio_pos] = Frame{l, r};
  audio_pos = dsp::ring_next(audio_pos, audio_ring.size());
  const Frame delayed = audio_ring[audio_pos];

  // The dry path takes nothing from the modules, so it moves on here.
  dry_pos = dsp::ring_next(dry_pos, ring_len);
  dry_ring[dry_pos] = delayed;
  return {delayed, dry_ring[dsp::ring_next(dry_pos, ring_len)]};
}

Frame Chain::leave(Frame dry, Frame wet) noexcept {
  const float target = settings.bypass ? 1.0f : 0.0f;
  bypass_mix += (target - bypass_mix) * bypass_coef;

  Frame out;
  out.left = dry.left * bypass_mix + wet.left * (1.0f - bypass_mix);
  out.right = channels == 2 ? dry.right * bypass_mix + wet.right * (1.0f - bypass_mix) : 0.0f;
  return out;
}

Frame Chain::process_sample(Frame input) noexcept {
  const Entered entered = enter(input);
  const std::uint64_t ring_len = record_ring.size();
  Frame wet = entered.delayed;
  for (std::size_t k = 0; k < 3; ++k) {
    const TrackRecord& rec = record_ring[dsp::ring_back(record_write, record_delay[k], ring_len)];
    wet = run_stage(settings.order[k], rec, wet);
  }
  return leave(entered.dry, wet);
}

void Chain::process_block(const float* in_left, const float* in_right, float* out_left, float* out_right,
                          std::size_t frames) noexcept {
  if (frames == 1) {
    // A lone frame costs least the plain way.
    const Frame out = process_sample({in_left[0], in_right != nullptr ? in_right[0] : 0.0f});
    out_left[0] = out.left;
    if (out_right != nullptr) out_right[0] = out.right;
    return;
  }
  for (std::size_t first = 0; first < frames; first += chain_block_frames) {
    const std::size_t n = std::min(chain_block_frames, frames - first);
    process_stretch(in_left + first, in_right != nullptr ? in_right + first : nullptr, out_left + first,
                    out_right != nullptr ? out_right + first : nullptr, n);
  }
}

void Chain::process_stretch(const float* in_left, const float* in_right, float* out_left, float* out_right,
                            std::size_t n) noexcept {
  const std::uint64_t ring_len = record_ring.size();
  const std::span<TrackRecord> fresh(block_records_.data(), n);
  auto slot_records = [&](std::size_t k) { return std::span(block_records_.data() + (k + 1) * chain_block_frames, n); };

  // Each slot's records older than the stretch, before the tracker overwrites
  // them: the newest record now is the one of the sample before the stretch.
  for (std::size_t k = 0; k < 3; ++k) {
    const std::uint64_t delay = record_delay[k];
    const std::span<TrackRecord> slot = slot_records(k);
    for (std::size_t i = 0; i < n && i < delay; ++i)
      slot[i] = record_ring[dsp::ring_back(record_write, delay - 1 - i, ring_len)];
  }

  // The tracker, the lookahead delay and the dry path, sample by sample.
  for (std::size_t i = 0; i < n; ++i) {
    const Entered entered = enter({in_left[i], in_right != nullptr ? in_right[i] : 0.0f});
    fresh[i] = record_ring[record_write];
    block_audio_[i] = entered.delayed;
    block_dry_[i] = entered.dry;
  }

  // The rest of each slot's records come from the stretch itself.
  for (std::size_t k = 0; k < 3; ++k) {
    const std::uint64_t delay = record_delay[k];
    const std::span<TrackRecord> slot = slot_records(k);
    for (std::size_t i = delay; i < n; ++i) slot[i] = fresh[i - delay];
  }

  const std::span<Frame> wet(block_audio_.data(), n);
  for (std::size_t k = 0; k < 3; ++k) run_stage_block(settings.order[k], wet, slot_records(k));

  for (std::size_t i = 0; i < n; ++i) {
    const Frame out = leave(block_dry_[i], wet[i]);
    out_left[i] = out.left;
    if (out_right != nullptr) out_right[i] = out.right;
  }
}

ChainSnapshot Chain::snapshot() noexcept {
  const std::uint32_t total = latency();
  ChainSnapshot snap;
  snap.helvane = helvane.snapshot();
  snap.grisk = grisk.snapshot();
  snap.tessik = tessik.snapshot();
  snap.helvane.latency = total;
  snap.grisk.latency = total;
  snap.tessik.latency = total;
  snap.latency = total;
  snap.sample_rate = sample_rate;
  return snap;
}

}  // namespace vorlix
