/*
 * Drives SystemTray against a recording backend, so the tests can compare the add, modify and
 * delete requests it sends and the record that goes with them. Mouse input travels the other way:
 * a test calls MouseMove on the attached picture box with a message number as x, and the tray's
 * callbacks log the events that come out. Trays and boxes are local to each test, while the host
 * window and the call log belong to the fixture and outlive them. The last test does without the
 * recording backend and follows a click through a QSystemTrayIcon.
 */
#include "viewer/controls/system_tray.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

#include "platform/forms/errors.h"
#include "tests/controls/host_window.h"
#include "tests/services/expect_error.h"

namespace viewer {
namespace {

using forms::Integer;
using forms::NotifyIconData;
using forms::StdPicture;

// The record is held by value, so each entry keeps what was sent at that moment even if the tray
// changes its own record later.
struct ShellCall {
  std::uint32_t action;
  NotifyIconData record;
};

// The backend's lambda writes to calls_, which is declared after backend_ and so is destroyed
// before it. Trays must therefore live inside a test body, where their final delete request still
// finds the log.
class SystemTrayTest : public ::testing::Test {
 protected:
  // Every call the object makes to the notification area, with the record it handed over.
  forms::ScopedNotifyIconBackend backend_{[this](std::uint32_t action, NotifyIconData& record) {
    calls_.push_back({action, record});
    return true;
  }};

  std::unique_ptr<forms::PictureBox> MakeBox(const char* name) {
    return std::make_unique<forms::PictureBox>(host_, QString::fromLatin1(name));
  }

  // Keeps the order and drops the records, so that comparing with a full list also catches a
  // surplus request.
  std::vector<std::uint32_t> Actions() const {
    std::vector<std::uint32_t> actions;
    for (const ShellCall& call : calls_) actions.push_back(call.action);
    return actions;
  }

  static StdPicture IconPicture() {
    QPixmap pixels(16, 16);
    pixels.fill(Qt::blue);
    return StdPicture::FromIcon(QIcon(pixels));
  }

  controls_test::HostWindow host_;
  std::vector<ShellCall> calls_;
};

TEST_F(SystemTrayTest, NewObjectHoldsAHiddenDetachedRecord) {
  SystemTray tray;
  const NotifyIconData& record = tray.Record();
  // The six fields checked here take 4 bytes each, and the 64-byte tip brings the record to 6 x 4
  // + 64 = 88.
  EXPECT_EQ(record.size, 88u);
  EXPECT_LT(record.id, 5000u);
  EXPECT_EQ(record.flags, 7u);
  EXPECT_EQ(record.callbackMessage, 512u);
  EXPECT_EQ(record.icon, 0u);
  EXPECT_EQ(record.window, 0u);
  EXPECT_EQ(tray.Visible(), forms::False);
  EXPECT_TRUE(tray.Icon().IsNone());
  EXPECT_EQ(tray.ToolTipText(), "System tray class");
  // The held tip has a fixed width: 17 characters of text, a NUL at index 17 and 46 spaces make
  // 64.
  EXPECT_EQ(tray.HeldTip().size(), 64);
  EXPECT_EQ(tray.HeldTip().at(17), QChar(0));
  EXPECT_EQ(tray.HeldTip().mid(18), QString(46, QLatin1Char(' ')));
  EXPECT_TRUE(calls_.empty()) << "creating the object does not touch the notification area";
}

TEST_F(SystemTrayTest, IdentifiersSpreadOverTheirRange) {
  std::vector<std::uint32_t> ids;
  // The temporary tray lives until the end of the full expression, so the id is copied out before
  // the record it belongs to is gone.
  for (int i = 0; i < 20; ++i) ids.push_back(SystemTray().Record().id);
  std::sort(ids.begin(), ids.end());
  // unique only drops neighbouring duplicates, hence the sort. Two distinct ids among the twenty
  // are enough, since repeats are allowed.
  EXPECT_GT(std::unique(ids.begin(), ids.end()) - ids.begin(), 1) << "seeded from the clock each time";
}

TEST_F(SystemTrayTest, VisibleAddsOnceAndHideAlwaysRemoves) {
  SystemTray tray;
  tray.SetVisible(forms::True);
  // SetVisible compares with the current state, so repeating a value sends nothing.
  tray.SetVisible(forms::True);
  EXPECT_EQ(Actions(), (std::vector<std::uint32_t>{forms::kNotifyIconAdd}));
  tray.SetVisible(forms::False);
  tray.SetVisible(forms::False);
  EXPECT_EQ(Actions(), (std::vector<std::uint32_t>{forms::kNotifyIconAdd, forms::kNotifyIconDelete}));
  calls_.clear();
  // Hide, unlike SetVisible, sends its delete without looking at the state: the tray is already
  // hidden here and two calls still give two requests.
  tray.Hide();
  tray.Hide();
  EXPECT_EQ(Actions(), (std::vector<std::uint32_t>{forms::kNotifyIconDelete, forms::kNotifyIconDelete}));
  tray.Show();
  EXPECT_EQ(tray.Visible(), forms::True);
}

TEST_F(SystemTrayTest, ChangesReachTheNotificationAreaOnlyWhileShown) {
  SystemTray tray;
  struct Write {
    const char* what;
    std::function<void()> run;
  };
  const Write writes[] = {
      {"Update", [&] { tray.Update(); }},
      {"ToolTipText", [&] { tray.SetToolTipText("Rovovez"); }},
      {"IconResource", [&] { tray.SetIconResource(1234); }},
      {"Icon", [&] { tray.SetIcon(IconPicture()); }},
  };
  // Each write runs once hidden and once shown. Hide and Show send requests of their own, so the
  // log is cleared after each of them. The second run repeats the same tip and resource number and
  // still expects a modify, so a setter must not skip an unchanged value.
  for (const Write& write : writes) {
    SCOPED_TRACE(write.what);
    tray.Hide();
    calls_.clear();
    write.run();
    EXPECT_TRUE(calls_.empty());
    tray.Show();
    calls_.clear();
    write.run();
    EXPECT_EQ(Actions(), (std::vector<std::uint32_t>{forms::kNotifyIconModify}));
  }
}

TEST_F(SystemTrayTest, TipIsCutTo63CharactersAndTheRecordToItsBytes) {
  SystemTray tray;
  // 63 characters leave one place of the 64 for the closing NUL.
  tray.SetToolTipText(QString(100, QLatin1Char('x')));
  EXPECT_EQ(tray.ToolTipText(), QString(63, QLatin1Char('x')));
  tray.Show();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].record.TipText(), std::string(63, 'x'));

  // 63 characters of two bytes each cannot all go into the record: it takes as many whole
  // characters as fit before the NUL, never half of one.
  calls_.clear();
  // The tray is still shown, so setting the tip sends a modify at once and no second Show is
  // needed.
  tray.SetToolTipText(QString(63, QChar(0x00E9)));
  EXPECT_EQ(tray.ToolTipText().size(), 63);
  ASSERT_EQ(calls_.size(), 1u);
  const std::string sent = calls_[0].record.TipText();
  // U+00E9 takes two bytes in UTF-8. Of the 63 bytes before the NUL, 31 whole characters use 62,
  // which puts the NUL at index 62 and leaves a blank at 63.
  EXPECT_EQ(sent.size(), 62u);
  EXPECT_EQ(QString::fromUtf8(sent), QString(31, QChar(0x00E9)));
  EXPECT_EQ(calls_[0].record.tip[62], '\0');
  EXPECT_EQ(calls_[0].record.tip[63], ' ');
}

TEST_F(SystemTrayTest, IconTakesOnlyIconPictures) {
  SystemTray tray;
  const StdPicture icon = IconPicture();
  tray.SetIcon(icon);
  EXPECT_EQ(tray.Icon(), icon);
  EXPECT_EQ(tray.Record().icon, static_cast<std::uint32_t>(icon.Handle()));
  QPixmap pixels(8, 8);
  pixels.fill(Qt::green);
  // Neither a bitmap nor an empty picture is accepted, and the check has to come before any
  // assignment, because the earlier icon and its handle must survive both attempts.
  test_env::ExpectRuntimeError(380, [&] { tray.SetIcon(StdPicture::FromBitmap(pixels)); });
  test_env::ExpectRuntimeError(380, [&] { tray.SetIcon(StdPicture()); });
  EXPECT_EQ(tray.Icon(), icon) << "a refused picture changes nothing";
  EXPECT_EQ(tray.Record().icon, static_cast<std::uint32_t>(icon.Handle()));

  // Picture and resource number exclude each other: setting the number empties the picture.
  tray.SetIconResource(4242);
  EXPECT_TRUE(tray.Icon().IsNone());
  EXPECT_EQ(tray.IconResource(), 4242);
}

TEST_F(SystemTrayTest, AttachAdoptsOnePictureBoxAtATime) {
  SystemTray tray;
  std::unique_ptr<forms::PictureBox> first = MakeBox("Dummy");
  std::unique_ptr<forms::PictureBox> second = MakeBox("Other");
  tray.Attach(*first);
  EXPECT_EQ(tray.Record().window, first->hWnd());
  EXPECT_EQ(first->ScaleMode(), forms::kPixelScale);
  EXPECT_TRUE(calls_.empty());
  // A second box is refused rather than swapped in, so the first must be detached before another
  // can be attached.
  test_env::ExpectRuntimeError(5, [&] { tray.Attach(*second); });
  EXPECT_EQ(tray.Record().window, first->hWnd());
  tray.Detach();
  EXPECT_EQ(tray.Record().window, 0u);
  // Detaching with nothing attached is allowed and leaves the tray ready for the next box.
  tray.Detach();
  tray.Attach(*second);
  EXPECT_EQ(tray.Record().window, second->hWnd());
}

// x carries the message number, and events lists what it must raise, in order; an empty list means
// the message is ignored.
struct CallbackCase {
  float x;
  std::vector<std::string> events;
};

TEST_F(SystemTrayTest, MouseMessagesFromThePictureBoxBecomeEvents) {
  SystemTray tray;
  std::unique_ptr<forms::PictureBox> box = MakeBox("Dummy");
  tray.Attach(*box);
  tray.Show();
  std::vector<std::string> events;
  tray.Click = [&] { events.push_back("Click"); };
  tray.DblClick = [&] { events.push_back("DblClick"); };
  tray.MouseDown = [&](Integer& b, Integer& s) {
    events.push_back("Down " + std::to_string(b) + " " + std::to_string(s));
  };
  tray.MouseUp = [&](Integer& b, Integer& s) {
    events.push_back("Up " + std::to_string(b) + " " + std::to_string(s));
  };
  tray.MouseMove = [&](Integer& b, Integer& s) {
    events.push_back("Move " + std::to_string(b) + " " + std::to_string(s));
  };
  // Move passes the incoming button 4 on, while down and up replace it with 1 or 2; shift 1 goes
  // through in all three. 511 and 519 lie just outside the handled range, and 514.5 must match
  // nothing, so x may not be truncated to 514.
  const CallbackCase cases[] = {
      {512, {"Move 4 1"}}, {513, {"Down 1 1"}}, {514, {"Up 1 1", "Click"}},
      {515, {"DblClick"}}, {516, {"Down 2 1"}}, {517, {"Up 2 1", "Click"}},
      {518, {"DblClick"}}, {519, {}},           {511, {}},
      {514.5f, {}},
  };
  for (const CallbackCase& c : cases) {
    SCOPED_TRACE(c.x);
    events.clear();
    // Button 4 differs from the 1 and 2 that the tray reports itself, which shows whether a value
    // was passed on or replaced. Both variables are set anew for each case because the handlers
    // receive them by reference.
    Integer button = 4;
    Integer shift = 1;
    forms::Single x = c.x;
    forms::Single y = 0;
    box->MouseMove(button, shift, x, y);
    EXPECT_EQ(events, c.events);
  }

  tray.Detach();
  events.clear();
  Integer button = 0, shift = 0;
  forms::Single x = 515, y = 0;
  box->MouseMove(button, shift, x, y);
  EXPECT_TRUE(events.empty()) << "a detached box reaches the object no more";

  tray.Attach(*box);
  box->MouseMove(button, shift, x, y);
  EXPECT_EQ(events, (std::vector<std::string>{"DblClick"})) << "attached again, each message counts once";
}

TEST_F(SystemTrayTest, ReleasingTheObjectRemovesTheIcon) {
  std::unique_ptr<forms::PictureBox> box = MakeBox("Dummy");
  {
    SystemTray tray;
    tray.Attach(*box);
    tray.Show();
    // Drops the add request from Show, so that what remains in the log comes from the destructor
    // alone.
    calls_.clear();
  }
  EXPECT_EQ(Actions(), (std::vector<std::uint32_t>{forms::kNotifyIconDelete}));
  Integer button = 0, shift = 0;
  forms::Single x = 514, y = 0;
  box->MouseMove(button, shift, x, y);  // must not reach the released object
}

// The whole way round with Qt's tray icon: a click on the shown icon comes back through the attached
// picture box as the object's events.
TEST(SystemTrayQtTest, AClickOnTheShownIconRaisesMouseUpThenClick) {
  // Destruction runs in reverse, so the tray goes first, while its box and the host window still
  // exist.
  controls_test::HostWindow host;
  forms::PictureBox box(host, QStringLiteral("Dummy"));
  SystemTray tray;
  tray.Attach(box);
  QPixmap pixels(16, 16);
  pixels.fill(Qt::red);
  tray.SetIcon(StdPicture::FromIcon(QIcon(pixels)));
  tray.SetToolTipText("Rovovez");
  tray.Show();
  // The shown icon is looked up by window and id together, so the tray must be attached and shown
  // first.
  QSystemTrayIcon* icon = forms::ShownTrayIcon(tray.Record().window, tray.Record().id);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip(), "Rovovez");
  std::vector<std::string> events;
  tray.MouseDown = [&](Integer& b, Integer&) { events.push_back("Down " + std::to_string(b)); };
  tray.MouseUp = [&](Integer& b, Integer&) { events.push_back("Up " + std::to_string(b)); };
  tray.Click = [&] { events.push_back("Click"); };
  tray.DblClick = [&] { events.push_back("DblClick"); };
  // The events are compared without running an event loop, so they must arrive during the emit
  // itself. One trigger stands for a whole click: down, up, then Click.
  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_EQ(events, (std::vector<std::string>{"Down 1", "Up 1", "Click", "DblClick"}));

  // A second object on the same box, gone again, leaves the first one's messages flowing.
  {
    // The second tray shares the box but is never shown. Its destructor may take away only its own
    // connection to the box.
    SystemTray second;
    second.Attach(box);
  }
  events.clear();
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_EQ(events, (std::vector<std::string>{"DblClick"}));
  tray.Hide();
  EXPECT_EQ(forms::ShownTrayIcon(tray.Record().window, tray.Record().id), nullptr);
}

}  // namespace
}  // namespace viewer
