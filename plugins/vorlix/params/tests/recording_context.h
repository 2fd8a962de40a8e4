// A recording host side for the editor's tests: every begin, value and end in
// order, each value stored into its parameter as the framework's context does,
// so the next frame starts from it.
#pragma once

#include <vector>

#include "framework/plugin/param.h"
#include "vorlix/params/write_back.h"

namespace vorlix::test {

enum class Call { Begin, Value, End };

struct Recorded {
  Call call;
  const framework::Param* param;
  double normalized;
};

class RecordingContext final : public EditContext {
 public:
  void begin_set_parameter(framework::Param& param) override { calls.push_back({Call::Begin, &param, 0.0}); }
  void set_parameter_normalized(framework::Param& param, double normalized) override {
    calls.push_back({Call::Value, &param, normalized});
    param.set_value(param.from_normalized(normalized));
  }
  void end_set_parameter(framework::Param& param) override { calls.push_back({Call::End, &param, 0.0}); }

  std::vector<Recorded> calls;
};

}  // namespace vorlix::test
