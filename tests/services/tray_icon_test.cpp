/*
 * Tests ShellNotifyIcon, which adds, changes and deletes tray icons described by a NotifyIconData
 * record. Window and id together identify an icon, and it must be added before it can be changed
 * or deleted. The Qt backend shows it as a QSystemTrayIcon, which ShownTrayIcon finds, and its
 * activations go to a callback sink as messages. Icons outlast the call that adds them, so the
 * fixture notes each one it adds and deletes it after the test.
 */
#include "platform/forms/services/tray_icon.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/forms/picture.h"
#include "tests/services/gui_test_env.h"

namespace forms {
namespace {

NotifyIconData Record(std::uint32_t window, std::uint32_t id, const char* tip) {
  NotifyIconData data;
  data.window = window;
  data.id = id;
  // With all three flags set, the message, icon and tip of the record count.
  data.flags = kNotifyIfMessage | kNotifyIfIcon | kNotifyIfTip;
  data.callbackMessage = 512;
  // Copies at most 63 characters into the field of 64 and leaves the last byte alone, since
  // strncpy writes no NUL after a text that it cuts.
  std::strncpy(data.tip.data(), tip, data.tip.size() - 1);
  return data;
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override { test_env::GuiApp(); }
  void TearDown() override {
    for (auto [window, id] : added_) {
      NotifyIconData data = Record(window, id, "");
      // The result is ignored: the test may have deleted the icon already, or the add may have
      // been refused.
      ShellNotifyIcon(kNotifyIconDelete, data);
    }
  }
  bool Add(NotifyIconData& data) {
    added_.emplace_back(data.window, data.id);
    return ShellNotifyIcon(kNotifyIconAdd, data);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> added_;
};

TEST_F(TrayIconTest, RecordTipReadsUpToItsNulAndNeverPastTheField) {
  NotifyIconData data = Record(1, 2, "Rovovez");
  EXPECT_EQ(data.TipText(), "Rovovez");
  // Now the field holds no NUL at all, so reading has to stop at its end, after 64 characters.
  data.tip.fill('x');
  EXPECT_EQ(data.TipText(), std::string(64, 'x'));
}

TEST_F(TrayIconTest, QtBackendAddsChangesAndRemovesIcons) {
  QPixmap pixels(16, 16);
  pixels.fill(Qt::red);
  // Stays in scope for the whole test, because the record carries just the handle number.
  const StdPicture icon = StdPicture::FromIcon(QIcon(pixels));
  NotifyIconData data = Record(77, 4001, "Rovovez");
  data.icon = static_cast<std::uint32_t>(icon.Handle());

  EXPECT_EQ(ShownTrayIcon(77, 4001), nullptr);
  ASSERT_TRUE(Add(data));
  QSystemTrayIcon* shown = ShownTrayIcon(77, 4001);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->toolTip(), "Rovovez");
  EXPECT_FALSE(shown->icon().isNull());
  EXPECT_FALSE(ShellNotifyIcon(kNotifyIconAdd, data)) << "the icon is there already";

  std::strcpy(data.tip.data(), "Changed");
  EXPECT_TRUE(ShellNotifyIcon(kNotifyIconModify, data));
  // The pointer from before still serves, so a change must update the existing icon and not
  // replace it.
  EXPECT_EQ(shown->toolTip(), "Changed");
  data.flags = kNotifyIfMessage;  // the tip no longer counts
  std::strcpy(data.tip.data(), "Ignored");
  EXPECT_TRUE(ShellNotifyIcon(kNotifyIconModify, data));
  EXPECT_EQ(shown->toolTip(), "Changed");

  EXPECT_TRUE(ShellNotifyIcon(kNotifyIconDelete, data));
  EXPECT_EQ(ShownTrayIcon(77, 4001), nullptr);
  EXPECT_FALSE(ShellNotifyIcon(kNotifyIconDelete, data)) << "nothing left to remove";
  EXPECT_FALSE(ShellNotifyIcon(kNotifyIconModify, data));
}

TEST_F(TrayIconTest, RecordsOfAnotherSizeOrActionAreRefused) {
  NotifyIconData data = Record(78, 1, "x");
  data.size = 504;
  EXPECT_FALSE(Add(data));
  // With the right size back in place, the next refusal is due to action 7 alone.
  data.size = sizeof(NotifyIconData);
  EXPECT_FALSE(ShellNotifyIcon(7, data));
  EXPECT_EQ(ShownTrayIcon(78, 1), nullptr);
}

struct ActivationCase {
  QSystemTrayIcon::ActivationReason reason;
  // In the order they must arrive: a Trigger gives 513 and then 514, an Unknown activation
  // nothing.
  std::vector<std::int32_t> messages;
};

TEST_F(TrayIconTest, ClicksComeBackAsTheButtonMessagesTheyAreMadeOf) {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::int32_t>> received;
  ScopedTrayCallbackSink sink([&](std::uint32_t window, std::uint32_t message, std::int32_t mouse) {
    received.emplace_back(window, message, mouse);
  });
  NotifyIconData data = Record(79, 12, "x");
  ASSERT_TRUE(Add(data));
  const ActivationCase cases[] = {
      {QSystemTrayIcon::Trigger, {513, 514}}, {QSystemTrayIcon::DoubleClick, {515}},
      {QSystemTrayIcon::Context, {516, 517}}, {QSystemTrayIcon::MiddleClick, {519, 520}},
      {QSystemTrayIcon::Unknown, {}},
  };
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(c.reason);
    received.clear();
    // Emitting the signal plays the click without a real tray, and the messages are checked right
    // after it.
    emit ShownTrayIcon(79, 12)->activated(c.reason);
    ASSERT_EQ(received.size(), c.messages.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
      EXPECT_EQ(std::get<0>(received[i]), 79u);
      // 512 is the callback message that Record puts into the data.
      EXPECT_EQ(std::get<1>(received[i]), 512u);
      EXPECT_EQ(std::get<2>(received[i]), c.messages[i]);
    }
  }

  // Without the message flag the icon asks for no callbacks.
  data.flags = kNotifyIfTip;
  ASSERT_TRUE(ShellNotifyIcon(kNotifyIconModify, data));
  received.clear();
  emit ShownTrayIcon(79, 12)->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(received.empty());
}

TEST_F(TrayIconTest, AReplacedBackendSeesEveryCall) {
  std::vector<std::uint32_t> actions;
  ScopedNotifyIconBackend backend([&](std::uint32_t action, NotifyIconData&) {
    actions.push_back(action);
    // Refusing just the change shows that the backend's answer is what the caller gets.
    return action != kNotifyIconModify;
  });
  NotifyIconData data = Record(80, 3, "x");
  // Called directly and not through Add, so the fixture has no icon to delete later.
  EXPECT_TRUE(ShellNotifyIcon(kNotifyIconAdd, data));
  EXPECT_FALSE(ShellNotifyIcon(kNotifyIconModify, data));
  EXPECT_TRUE(ShellNotifyIcon(kNotifyIconDelete, data));
  EXPECT_EQ(actions, (std::vector<std::uint32_t>{kNotifyIconAdd, kNotifyIconModify, kNotifyIconDelete}));
  EXPECT_EQ(ShownTrayIcon(80, 3), nullptr) << "the Qt backend was not asked";
}

}  // namespace
}  // namespace forms
