#pragma once
// What the tests of the views and of full screen share: a main window started from a settings record
// whose views each hold a list of their own, the calls the recording multiplexer saw, key releases
// sent as the window system sends them, and the popup menu answered from inside its loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/forms/qt_app.h"
#include "tests/viewer/viewer_env.h"
#include "viewer/windows/tip_window.h"

namespace viewer_test {

inline QString FeedName(int view, int position) { return QStringLiteral("View %1 feed %2").arg(view).arg(position); }
inline QString FeedUrl(int view, int position) {
  return QStringLiteral("http://camera.invalid/%1/%2.jpg").arg(view).arg(position);
}

// View v's list holds counts[v] feeds (FeedName, FeedUrl); the master list holds all of them, view by
// view.
inline viewer::Common RecordWithLists(std::array<int, 5> counts, bool quad) {
  viewer::Common record = FreshRecord();
  int longest = 1;
  record.Feeds.resize(1);
  for (int v = 1; v <= viewer::kViewCount; ++v) longest = std::max(longest, counts[v]);
  record.ViewFeeds.ReDimPreserve(longest);
  for (int v = 1; v <= viewer::kViewCount; ++v) {
    for (int i = 1; i <= counts[v]; ++i) {
      const viewer::FeedEntry entry{FeedName(v, i), FeedUrl(v, i), 0};
      record.Feeds.push_back(entry);
      record.ViewFeeds(v, i) = entry;
    }
    record.ViewFeedCount[v] = static_cast<forms::Integer>(counts[v]);
  }
  record.FeedCount = static_cast<forms::Integer>(record.Feeds.size() - 1);
  record.QuadView = quad;
  return record;
}

inline std::string SourceCall(const QString& url, int slot) {
  return "ChangeFeedSource(" + url.toStdString() + "," + std::to_string(slot) + ")";
}

// The calls whose text starts with `prefix`, in order.
inline std::vector<std::string> CallsOf(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

// A key released in the main window, as the window system delivers it: to the control that has the
// focus, else to the window. `repeat` marks the releases a held key sends between its repeats.
// A window in front of the main one (a prompt) gives up the focus first, so that the key reaches the
// main window behind it.
inline void ReleaseKey(viewer::Main& main, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                       bool repeat = false) {
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus->window() != main.Window()) {
    focus->clearFocus();
    focus = nullptr;
  }
  QWidget* target = focus != nullptr ? focus : main.Window();
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeat);
  QApplication::sendEvent(target, &release);
}

// Runs `action` on the popup menu once it is open (from inside its loop).
inline void WhenPopupOpens(std::function<void(QMenu&)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(*menu);
  });
  poll->start(10);
}

// The texts of the menu's entries, separators as "-".
inline std::vector<QString> MenuTexts(const QMenu& menu) {
  std::vector<QString> texts;
  for (const QAction* action : menu.actions()) texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Chooses the entry with that text, as Enter on the highlighted entry does.
inline void Choose(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      menu.setActiveAction(action);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&menu, &press);
      return;
    }
  }
  ADD_FAILURE() << "no menu entry " << text.toStdString();
  menu.close();
}

class ViewsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { forms::test::EnsureApplication(); }
  void SetUp() override {
    ResetState();
    RemoveSettings();
    // No tip window at start: the main window is to be the active one, which takes the keys.
    viewer::StoreShowTipsAtStartup(false);
  }
  void TearDown() override {
    if (main_ && main_->IsLoaded()) {
      viewer::common.PasswordRequired = false;  // the gate would wait for an answer
      MessageBoxes answers;
      main_->Unload();
    }
  }
  // Starts the window from `record`; the calls of the start-up are dropped from the log.
  viewer::Main& StartMain(const viewer::Common& record) {
    WriteSettings(record);
    MessageBoxes answers;
    main_ = std::make_unique<viewer::Main>();
    main_->Start();
    main_->BringToFront();
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main_->Window(); }, 2000));
    log_.calls.clear();
    return *main_;
  }
  int Slot(int view) const { return viewer::common.ViewSlotID[view]; }

  RecordingLog& log_ = RecordingMultiplexer();
  std::unique_ptr<viewer::Main> main_;
};

}  // namespace viewer_test
