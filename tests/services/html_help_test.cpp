/*
 * Compiles a small two-page CHM once for the whole suite, then tests it at two levels: ChmFile
 * reading pages straight from the file, and HtmlHelp showing them in a window. The tests share the
 * temporary folder and the compiled help.chm; damaged variants are written beside it under other
 * names, so help.chm itself stays as compiled. A topic is addressed as the file's path, "::" and
 * the page's path inside the file. Tests that get a window close it at their end, because later
 * calls may be handed the same one. Scoped shell and message box handlers record what would
 * otherwise reach the desktop.
 */
#include "platform/forms/services/fonts.h"
#include "platform/forms/services/html_help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <string>

#include "platform/forms/services/chm_file.h"
#include "platform/forms/services/msgbox.h"
#include "platform/forms/services/shell.h"
#include "tests/services/gui_test_env.h"

namespace forms {
namespace {

// A help file built for the test from two pages that link to each other and to the outside.
class HelpFileTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The order matters: Write needs the folder, and the compiler
  // needs the pages and the picture that the project file lists.
  static void SetUpTestSuite() {
    test_env::GuiApp();
    folder_ = new QTemporaryDir;
    Write("start.html",
          "<html><head><title>Getting started</title></head><body><h1>Start page</h1>"
          "<p><a href=\"addrs.html\">Camera addresses</a></p>"
          "<p><a href=\"http://support.example/help\">Support site</a></p>"
          "<p><a href=\"mailto:support@example.com\">Mail us</a></p>"
          "<p><img src=\"pictures/dot.png\"></p></body></html>");
    // Saving an image does not create missing directories, so the subfolder has to come first.
    QDir(folder_->path()).mkdir("pictures");
    // The unequal sides let a later test recognise this picture by its size, 7 x 5, with width and
    // height not interchangeable.
    QImage dot(7, 5, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels until it is filled.
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder_->filePath("pictures/dot.png")));
    Write("addrs.html",
          "<html><head><title>Addresses</title></head><body><h1>Feed addresses</h1>"
          "<p><a href=\"start.html\">Back to the start</a></p></body></html>");
    // The output name must match ChmPath(), and the default topic must match what
    // FileWithoutAPageOpensItsDefaultPage expects; it is written without a slash here and read
    // back as "/start.html".
    Write("help.hhp",
          "[OPTIONS]\nCompiled file=help.chm\nDefault topic=start.html\nTitle=Test help\n\n"
          "[FILES]\nstart.html\naddrs.html\npictures/dot.png\n");
    QProcess chmcmd;
    // The names in help.hhp are relative, so the compiler has to run inside the folder. The build
    // must define ROVOVEZ_CHMCMD as a string literal naming the compiler.
    chmcmd.setWorkingDirectory(folder_->path());
    chmcmd.start(QStringLiteral(ROVOVEZ_CHMCMD), {QStringLiteral("help.hhp")});
    // False after 20 seconds, but also when the program could not be started, so the exit code is
    // read only after this has passed.
    ASSERT_TRUE(chmcmd.waitForFinished(20000));
    ASSERT_EQ(chmcmd.exitCode(), 0) << chmcmd.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(ChmPath())));
  }
  // Deleting the QTemporaryDir also removes the folder and all the files the tests left in it.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // Replaces a file of the same name, which lets one test write cut.chm twice. The data is flushed
  // when the QFile goes out of scope, so readers see it complete after the return. A failed ASSERT
  // leaves only this function; the caller carries on.
  static void Write(const QString& name, const QByteArray& text) {
    QFile file(folder_->filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  static std::string ChmPath() { return folder_->filePath("help.chm").toStdString(); }

  // Clicks the link whose text is linkText in the browser, as the user would.
  static void ClickLink(QTextBrowser* browser, const QString& linkText) {
    // The search returns the text as a selection. The cursor is then set one character into it,
    // for "Mail us" between M and a, so that the click lands inside the link and not on its edge.
    // cursorRect() gives viewport coordinates, hence the click on the viewport; nothing scrolls,
    // so the link must already be in view.
    QTextCursor found = browser->document()->find(linkText);
    ASSERT_FALSE(found.isNull()) << linkText.toStdString();
    found.setPosition(found.selectionStart() + 1);
    const QPoint where = browser->cursorRect(found).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, where);
  }

  // Static because gtest makes a new fixture object for each test while the compiled file is
  // shared.
  static QTemporaryDir* folder_;
};
QTemporaryDir* HelpFileTest::folder_ = nullptr;

TEST_F(HelpFileTest, ChmFileReadsPagesAndReportsMissingOnes) {
  std::unique_ptr<ChmFile> file = ChmFile::Open(ChmPath());
  ASSERT_NE(file, nullptr);
  const std::optional<QByteArray> start = file->Read("/start.html");
  ASSERT_TRUE(start.has_value());
  EXPECT_TRUE(start->contains("Start page"));
  EXPECT_FALSE(file->Read("/nothing.html").has_value());
  EXPECT_FALSE(file->Read("").has_value());
  // With its slash this path is 601 characters long.
  EXPECT_FALSE(file->Read("/" + std::string(600, 'a')).has_value()) << "longer than a CHM path can be";
}

TEST_F(HelpFileTest, DamagedOrMissingFilesFailToOpenWithAReason) {
  Write("junk.chm", QByteArray(4096, '\x5a'));
  QFile whole(QString::fromStdString(ChmPath()));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray sound = whole.readAll();
  Write("header_cut.chm", sound.left(40));
  // Three different failures: content that is no CHM, no file at all, and a real file that ends
  // after 40 bytes. Each has to give a reason, not just null.
  for (const char* name : {"junk.chm", "absent.chm", "header_cut.chm"}) {
    SCOPED_TRACE(name);
    std::string reason;
    EXPECT_EQ(ChmFile::Open(folder_->filePath(name).toStdString(), &reason), nullptr);
    EXPECT_FALSE(reason.empty());
  }
  // Cut after its header, a file still opens: its pages then read as missing, both where the cut
  // falls in the directory (a third) and where it falls in the pages' compressed content (three
  // quarters), never as bytes from beyond its end.
  for (const qsizetype length : {sound.size() / 3, sound.size() * 3 / 4}) {
    SCOPED_TRACE(length);
    Write("cut.chm", sound.left(length));
    std::unique_ptr<ChmFile> cut = ChmFile::Open(folder_->filePath("cut.chm").toStdString());
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(cut->Read("/addrs.html").has_value());
    EXPECT_FALSE(cut->Read("/start.html").has_value());
  }
}

TEST_F(HelpFileTest, TopicOpensInTheHelpWindowAndItsLinksWork) {
  // Declared before the opener, whose lambda holds a reference to it, so it is destroyed after the
  // opener.
  std::vector<QUrl> shellOpened;
  ScopedShellOpener opener([&](const QUrl& url) {
    shellOpened.push_back(url);
    return true;
  });
  HelpWindow* window = HtmlHelp(nullptr, ChmPath() + "::/start.html", HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Getting started");
  QTextBrowser* browser = window->Browser();
  EXPECT_TRUE(browser->toPlainText().contains("Start page"));

  // Pictures come from the help file too, relative to the page.
  const QVariant picture = browser->loadResource(QTextDocument::ImageResource, QUrl("chm:/pictures/dot.png"));
  EXPECT_EQ(QImage::fromData(picture.toByteArray()).size(), QSize(7, 5));
  // Asks the document under the relative name that the page's img tag uses, not the full chm:
  // address.
  EXPECT_FALSE(browser->document()->resource(QTextDocument::ImageResource, QUrl("pictures/dot.png")).isNull())
      << "the page shows the picture";

  ClickLink(browser, "Camera addresses");
  EXPECT_TRUE(browser->toPlainText().contains("Feed addresses"));
  EXPECT_EQ(window->windowTitle(), "Addresses");
  ClickLink(browser, "Back to the start");
  EXPECT_TRUE(browser->toPlainText().contains("Start page"));

  // Outside links go to the shell; the window stays on its page.
  ClickLink(browser, "Support site");
  ClickLink(browser, "Mail us");
  // The exact count also shows that the two clicks between the pages did not go to the shell, and
  // it guards the indexing below.
  ASSERT_EQ(shellOpened.size(), 2u);
  EXPECT_EQ(shellOpened[0].toString(), "http://support.example/help");
  EXPECT_EQ(shellOpened[1].toString(), "mailto:support@example.com");
  EXPECT_TRUE(browser->toPlainText().contains("Start page"));

  // Its own texts (a page's style sheet aside) are in the forms' font.
  EXPECT_EQ(QFontInfo(browser->font()).family(), "Liberation Sans");
  // Both sides are resolved through QFontInfo, since the size actually used can differ from the
  // one requested.
  EXPECT_DOUBLE_EQ(QFontInfo(browser->font()).pointSizeF(), QFontInfo(DefaultFormFont()).pointSizeF());

  // A second call reuses the same window.
  EXPECT_EQ(HtmlHelp(nullptr, ChmPath() + "::/addrs.html", HH_DISPLAY_TOPIC, 0), window);
  EXPECT_TRUE(browser->toPlainText().contains("Feed addresses"));
  window->close();
}

TEST_F(HelpFileTest, TheWindowOpensBesideItsOwnerAndInsideTheScreen) {
  // The available geometry leaves out areas such as task bars, so it is the space the help has to
  // stay within.
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* where;
    QRect owner;
  };
  // A narrow owner leaves room for the help on either side of it.
  for (const Case& c : {Case{"owner at the left", QRect(available.left(), available.top() + 50, 40, 200)},
                        Case{"owner at the right edge", QRect(available.right() - 40, available.top() + 50, 40, 200)},
                        Case{"owner filling the screen", available}}) {
    QWidget owner;
    owner.setGeometry(c.owner);
    owner.show();
    HelpWindow* window = HtmlHelp(&owner, ChmPath() + "::/start.html", HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(available.contains(window->frameGeometry())) << c.where;
    // An owner that fills the screen leaves no space beside it, so only there is an overlap
    // accepted. Frame geometry is compared because it includes the title bar and borders.
    EXPECT_FALSE(window->frameGeometry().intersects(owner.frameGeometry()) && c.owner != available)
        << c.where << ": the help stands beside the owner";
    window->close();
  }
}

TEST_F(HelpFileTest, FileWithoutAPageOpensItsDefaultPage) {
  std::unique_ptr<ChmFile> file = ChmFile::Open(ChmPath());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->DefaultTopic(), std::optional<std::string>("/start.html"));
  HelpWindow* window = HtmlHelp(nullptr, ChmPath(), HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Browser()->toPlainText().contains("Start page"));
  window->close();
}

TEST_F(HelpFileTest, MissingTopicShowsAPageSayingSo) {
  HelpWindow* window = HtmlHelp(nullptr, ChmPath() + "::/nowhere.html", HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Browser()->toPlainText().contains("The page cannot be displayed"));
  // The page also names the topic that was asked for.
  EXPECT_TRUE(window->Browser()->toPlainText().contains("/nowhere.html"));
  window->close();
}

TEST_F(HelpFileTest, UnopenableFileIsReportedAndShowsNothing) {
  std::vector<MsgBoxRequest> boxes;
  // Answers in place of a modal box, which would wait for a click that never comes.
  ScopedMsgBoxHandler handler([&](const MsgBoxRequest& request) {
    boxes.push_back(request);
    return vbOK;
  });
  const std::string missing = folder_->filePath("missing.chm").toStdString();
  EXPECT_EQ(HtmlHelp(nullptr, missing + "::/start.html", HH_DISPLAY_TOPIC, 0), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].prompt.find(missing), std::string::npos);
  EXPECT_EQ(boxes[0].Icon(), MsgBoxIcon::Critical);
  // This file opens in the other tests, so here null has to come from the command.
  EXPECT_EQ(HtmlHelp(nullptr, ChmPath() + "::/start.html", 99, 0), nullptr) << "unknown command";
}

}  // namespace
}  // namespace forms
