// The contract through which the chain and the standalone engines drive a
// module processor, sample by sample, without a virtual call.
#pragma once

#include <concepts>
#include <cstdint>

#include "common/dsp/types.h"

namespace vorlix {

// Per sample the owner calls observe_input with the module's detector sample,
// on_event for each event of the sample in list order, then process. latency is
// fixed from creation on. reset and snapshot run between two samples; none of
// these allocate or wait; snapshot may restart the measurements it reports. Beside them each processor offers
// `static Result<P> create(float sample_rate, std::uint32_t channels)` and
// `Status set_settings(const Settings&)`, which refuses a bad record unchanged.
template <class P>
concept ModuleProcessor = requires(P p, const P cp, float x, const TrackerEvent& e, Frame f, bool flag) {
  { cp.latency() } noexcept -> std::same_as<std::uint32_t>;
  { p.observe_input(x) } noexcept;
  { p.on_event(e) } noexcept;
  { p.process(f, flag, flag) } noexcept -> std::same_as<Frame>;
  { p.reset() } noexcept;
  p.snapshot();
};

}  // namespace vorlix
