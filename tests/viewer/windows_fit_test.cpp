// Every caption, label and button text of the dialogs fits its control in the design fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/forms/qt_app.h"
#include "tests/support/clipped_text.h"
#include "viewer/windows/acquire_dialog.h"
#include "viewer/windows/help_window.h"
#include "viewer/windows/settings_dialog.h"
#include "viewer/windows/tip_window.h"
#include "viewer/windows/view_settings_dialog.h"

namespace viewer {
namespace {

TEST(WindowsFit, NoTextOfAnyDialogIsClipped) {
  forms::test::EnsureApplication();
  // Puts the shared state back to its initial values before any dialog is built, so the result
  // does not depend on what ran earlier in the process.
  common = Common{};
  const forms::Integer configView = 1;
  // Factories instead of finished windows: each dialog is built in its own turn of the loop and
  // destroyed at the end of it.
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<forms::Form>()>>> windows = {
      {"Settings", [] { return std::make_unique<SettingsDialog>(nullptr, false, nullptr); }},
      {"Acquire", [] { return std::make_unique<AcquireDialog>(); }},
      {"Help", [] { return std::make_unique<HelpWindow>(); }},
      {"frmTip", [] { return std::make_unique<TipWindow>(); }},
      {"ViewSettings", [&] { return std::make_unique<ViewSettingsDialog>(configView); }},
  };
  for (const auto& [name, make] : windows) {
    auto window = make();
    window->Load();
    // EXPECT, not ASSERT: after a clipped text Unload still runs and the remaining dialogs are
    // checked too.
    EXPECT_THAT(rovovez::test::FindClippedTexts(*window), ::testing::IsEmpty()) << name;
    window->Unload();
  }
}

}  // namespace
}  // namespace viewer
