#pragma once
// Shared set-up of the forms tests: one application, and a form shown and active so that focus and
// keys behave as on a desktop.

#include "platform/forms/form.h"
#include "platform/forms/errors.h"
#include "tests/forms/qt_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace forms::test {

inline void ShowActive(Form& form) {
  form.Show();
  QApplication::setActiveWindow(form.Window());
  form.Window()->activateWindow();
  (void)QTest::qWaitForWindowActive(form.Window());
}

// Sends one key press and release to the focused widget.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, key, modifiers);
}

// A double click at `at` in `widget`, delivered as the window system delivers one: two presses and
// releases to the window, which Qt turns into press, release, double click and release.
inline void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                     widget->mapTo(widget->window(), at));
}

class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

// A form for the controls under test to lie in.
class HostFormTest : public FormTest {
 protected:
  Form form{QStringLiteral("Host")};
};

}  // namespace forms::test
