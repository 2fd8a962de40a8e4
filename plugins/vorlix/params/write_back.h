// From the editor back to the host: each frame's edits become host parameter
// gestures, or writes of the two lock-guarded persisted fields. Main thread
// only.
#pragma once

#include <array>
#include <cstddef>

#include "common/dsp/settings.h"
#include "common/dsp/types.h"
#include "framework/plugin/gestures.h"
#include "framework/plugin/param.h"
#include "vorlix/params/param_fields.h"
#include "vorlix/params/strip_params.h"

namespace vorlix {

// The road of a parameter edit to the host: open a gesture, send values as
// normalised 0..1, close it.
class EditContext {
 public:
  virtual ~EditContext() = default;
  virtual void begin_set_parameter(framework::Param& param) = 0;
  virtual void set_parameter_normalized(framework::Param& param, double normalized) = 0;
  virtual void end_set_parameter(framework::Param& param) = 0;
};

// The framework's editor context behind EditContext.
class FrameworkEditContext final : public EditContext {
 public:
  explicit FrameworkEditContext(framework::EditorContext& context) noexcept
      : context_(context) {}
  void begin_set_parameter(framework::Param& param) override {
    context_.begin_set_parameter(param);
  }
  void set_parameter_normalized(framework::Param& param, double normalized) override {
    context_.set_parameter_normalized(param, normalized);
  }
  void end_set_parameter(framework::Param& param) override { context_.end_set_parameter(param); }

 private:
  framework::EditorContext& context_;
};

// The continuous parameters whose gesture stays open while a pointer button
// is held, in the field table's order: gate, 7 Helvane, 8 Grisk and 9 Tessik
// values.
inline constexpr std::size_t continuous_param_count = [] {
  std::size_t n = 0;
  for (const ParamField& field : param_fields) n += is_continuous(field.rule) ? 1 : 0;
  return n;
}();
static_assert(continuous_param_count == 25);
using GestureFlags = std::array<bool, continuous_param_count>;

// Turns every difference between before (built from the parameters before
// the widgets ran) and edited into a persisted-field write or a gesture.
// A continuous parameter's gesture opens on its first changed frame and
// closes in the first frame without a pointer button held; every other
// parameter sends begin, value and end at once. gesture_open lives with the
// editor state across frames and windows.
void write_back_edits(StripParams& params, EditContext& context, const ChainSettings& before,
                      const ChainSettings& edited, bool pointer_down, GestureFlags& gesture_open);

}  // namespace vorlix
