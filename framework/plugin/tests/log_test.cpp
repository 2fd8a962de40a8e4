/*
 * Checks how a log destination is chosen from an optional setting text and a flag, and that panic
 * logs its message and then ends the process.
 */
#include "framework/plugin/log.h"

#include <gtest/gtest.h>

namespace vorlix::framework {
namespace {

TEST(LogDestination, VariableChoosesAndDebuggerIsTheUnsetDefault) {
  EXPECT_EQ(choose_log_destination(nullptr, false).destination, LogDestination::StandardError);
  EXPECT_EQ(choose_log_destination(nullptr, true).destination, LogDestination::Debugger);
  // An empty setting counts as unset, so the flag decides; any text other than stderr or debugger
  // is a file path.
  EXPECT_EQ(choose_log_destination("", true).destination, LogDestination::Debugger);
  EXPECT_EQ(choose_log_destination("stderr", true).destination, LogDestination::StandardError);
  EXPECT_EQ(choose_log_destination("debugger", false).destination, LogDestination::Debugger);
  const LogChoice file = choose_log_destination("/tmp/v.log", false);
  EXPECT_EQ(file.destination, LogDestination::File);
  EXPECT_EQ(file.path, "/tmp/v.log");
}

TEST(LogPanic, LogsUnderPanicAndEndsTheProcess) {
  EXPECT_DEATH(panic("broken invariant"), "\\[ERROR panic\\] broken invariant");
}

}  // namespace
}  // namespace vorlix::framework
