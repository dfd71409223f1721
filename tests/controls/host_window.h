#pragma once
// A plain top-level window to place the controls under test in: the host form of the tests, with an
// ambient font and background colour of its own so that tests can tell them from the defaults.

#include <QEvent>
#include <QFont>
#include <QObject>
#include <QTest>
#include <QWidget>
#include <memory>

#include "platform/forms/colors.h"
#include "platform/forms/control.h"
#include "tests/services/gui_test_env.h"

namespace controls_test {

class HostWindow : public forms::Container {
 public:
  HostWindow() : window_((test_env::GuiApp(), std::make_unique<QWidget>())) {
    font_ = QFont(QStringLiteral("DejaVu Sans"), 9);
    window_->resize(640, 400);
    window_->show();
    window_->activateWindow();
    (void)QTest::qWaitForWindowActive(window_.get());
  }
  QWidget* ClientArea() const override { return window_.get(); }
  Container* ParentContainer() const override { return nullptr; }
  forms::Long BackColor() const override { return backColor_; }
  QFont Font() const override { return font_; }
  void SetBackColor(forms::Long color) { backColor_ = color; }

 protected:
  bool IsTabScope() const override { return true; }

 private:
  std::unique_ptr<QWidget> window_;
  QFont font_;
  forms::Long backColor_ = forms::RGB(10, 200, 30);
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace controls_test
