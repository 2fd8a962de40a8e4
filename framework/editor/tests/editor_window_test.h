// The fixture of tests that open real editor windows: skipped without a
// display, and failing when ImGui reported an assertion during the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/editor/editor_host.h"
#include "framework/editor/imgui_assert.h"
#include "framework/editor/tests/test_parent.h"

namespace vorlix::framework::testing {

// Creates editor's window in parent and shows it, as a host opens an editor.
inline ::testing::AssertionResult open_editor(EditorHost& editor, const TestParent& parent) {
  if (!parent.ok()) return ::testing::AssertionFailure() << "no parent window";
  const clap_window window = parent.window();
  if (!editor.create(editor_window_api, false) || !editor.set_parent(&window) || !editor.show()) {
    return ::testing::AssertionFailure() << "no editor window";
  }
  return ::testing::AssertionSuccess();
}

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
