#pragma once
// HTML Help: shows a topic of a compiled help file in the process's help window. The topic is named
// as "FILE.chm::/page.html"; "FILE.chm" alone opens the file's default page. Links between the file's
// pages work inside the window; links to web pages and mail addresses go to the shell's "Open"
// (shell.h). One help window serves the whole process and is reused by every call. Closed while it
// is active, it leaves the window it was last asked from active again, as a modeless form leaves
// its opener (form.h); a window manager left to choose may pick another window.
//
// A file that cannot be opened is reported in a message box (msgbox.h) and shows nothing; a topic the
// file does not hold shows a page saying so.

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

namespace forms {

class ChmFile;

enum HtmlHelpCommand : unsigned { HH_DISPLAY_TOPIC = 0 };

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  HelpWindow();
  ~HelpWindow() override;

  // Shows the page at objectPath ("/start.html") of the file, or its default page when objectPath is
  // empty; false when the file cannot be opened.
  bool ShowTopic(const std::string& chmPath, const std::string& objectPath);
  QTextBrowser* Browser() const { return browser_; }
  // The window the help was asked from (nullptr: none); active again when the help window closes.
  void SetOpener(QWidget* opener) { opener_ = opener; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTextBrowser* browser_;
  QPointer<QWidget> opener_;
};

// Returns the help window showing the topic, or nullptr when nothing is shown (unknown command, a file
// that cannot be opened). owner, when given, is the window the help was asked from; the help window
// opens beside it but lives on its own.
HelpWindow* HtmlHelp(QWidget* owner, std::string_view fileAndTopic, unsigned command, std::uintptr_t data);

}  // namespace forms
