// The fixture of tests that open real editor windows: skipped without a
// display, and failing when ImGui reported an assertion during the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::framework::testing {

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
  }
  void TearDown() override { EXPECT_EQ(imgui_assert_count(), asserts_); }

 private:
  std::uint64_t asserts_ = imgui_assert_count();
};

}  // namespace vorlix::framework::testing
