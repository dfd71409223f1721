#include "platform/forms/services/html_help.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "platform/forms/services/chm_file.h"
#include "platform/forms/services/fonts.h"
#include "platform/forms/services/msgbox.h"
#include "platform/forms/services/shell.h"

namespace forms {
namespace {

// Pages of the open help file are addressed as chm:/page.html, so that relative links and pictures
// resolve against the page that names them.
const QString kChmScheme = QStringLiteral("chm");

QUrl PageUrl(const std::string& objectPath) {
  QUrl url;
  url.setScheme(kChmScheme);
  url.setPath(QString::fromStdString(objectPath));
  return url;
}

QString NotFoundPage(const QString& page) {
  return QStringLiteral(
             "<html><head><title>Page not found</title></head><body><h2>The page cannot be "
             "displayed.</h2><p>The help file has no page %1.</p></body></html>")
      .arg(page.toHtmlEscaped());
}

// The help window's browser: reads pages and pictures from the help file and hands every other link to
// the shell.
class ChmBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;

  void SetFile(std::unique_ptr<ChmFile> file) { file_ = std::move(file); }

  QVariant loadResource(int type, const QUrl& url) override {
    if (url.scheme() != kChmScheme || !file_) return {};
    if (std::optional<QByteArray> bytes = file_->Read(url.path().toStdString())) return *bytes;
    return type == QTextDocument::HtmlResource ? QVariant(NotFoundPage(url.path())) : QVariant();
  }

 protected:
  void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override {
    if (url.scheme() == kChmScheme) {
      QTextBrowser::doSetSource(url, type);
      return;
    }
    ShellOpen(url.toString().toStdString());
  }

 private:
  std::unique_ptr<ChmFile> file_;
};

struct TopicName {
  std::string file;
  std::string page;
};

// "FILE.chm::/page.html"; a topic without "::" names the file only.
TopicName SplitTopic(std::string_view fileAndTopic) {
  const std::size_t separator = fileAndTopic.find("::");
  if (separator == std::string_view::npos) return {std::string(fileAndTopic), {}};
  std::string page(fileAndTopic.substr(separator + 2));
  if (!page.empty() && page.front() != '/') page.insert(page.begin(), '/');
  return {std::string(fileAndTopic.substr(0, separator)), page};
}

QPointer<HelpWindow>& TheHelpWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

}  // namespace

HelpWindow::HelpWindow() : browser_(new ChmBrowser(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  // Qt's rich text takes no margin from a page's style sheet: the pages get room from the window's
  // edges here.
  browser_->document()->setDocumentMargin(12);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
  });
  resize(720, 540);
}

HelpWindow::~HelpWindow() = default;

bool HelpWindow::ShowTopic(const std::string& chmPath, const std::string& objectPath) {
  std::unique_ptr<ChmFile> file = ChmFile::Open(chmPath);
  if (!file) return false;
  // A topic without a page opens the file's default page.
  const std::string page = objectPath.empty() ? file->DefaultTopic().value_or("/") : objectPath;
  auto* browser = static_cast<ChmBrowser*>(browser_);
  browser->SetFile(std::move(file));
  browser->clearHistory();
  browser->setSource(PageUrl(page), QTextDocument::HtmlResource);
  return true;
}

namespace {

// Right of the owner where its screen has room, else left of it, else over it; always kept inside the
// screen's available area, so that the help never opens off the desktop.
QPoint PlaceBeside(const QRect& owner, const QSize& size, const QRect& available) {
  constexpr int kGap = 16;
  QPoint place(owner.right() + kGap, owner.top());
  if (place.x() + size.width() > available.right()) place.setX(owner.left() - kGap - size.width());
  if (place.x() < available.left()) place.setX(available.right() - size.width());
  place.setX(std::max(place.x(), available.left()));
  place.setY(std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
  return place;
}

}  // namespace

HelpWindow* HtmlHelp(QWidget* owner, std::string_view fileAndTopic, unsigned command, std::uintptr_t) {
  if (command != HH_DISPLAY_TOPIC) return nullptr;
  const TopicName topic = SplitTopic(fileAndTopic);
  QPointer<HelpWindow>& window = TheHelpWindow();
  const bool fresh = window.isNull();
  // The window's own texts take the forms' font (the pages bring their style sheet); widgets made
  // before the application's font changes would keep the old one.
  UseFormsFontThroughout();
  if (fresh) window = new HelpWindow;
  if (!window->ShowTopic(topic.file, topic.page)) {
    if (fresh) delete window;
    MsgBox("Cannot open the file: " + topic.file + ".", vbOKOnly | vbCritical, std::string("HTML Help"));
    return nullptr;
  }
  // Owned by the asking window, as HTML Help's windows are: help opened from a modal dialog (F1 in
  // Settings) can be scrolled, followed and closed while that dialog is open; unowned, the dialog's
  // modality would block it.
  if (owner) {
    window->winId();
    if (QWindow* handle = window->windowHandle()) handle->setTransientParent(owner->window()->windowHandle());
  }
  const bool opening = !window->isVisible();
  window->show();
  if (owner && opening) {  // each opening places the window beside the asking one, frame included
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize frame = window->frameGeometry().size();
    const QPoint place = PlaceBeside(owner->frameGeometry(), frame, screen->availableGeometry());
    window->move(place + (window->pos() - window->frameGeometry().topLeft()));
  }
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace forms
