// The help file the build compiles into the program's folder: the topics the program opens are there,
// every page's links lead to pages the file holds, and the help window draws the pages with their style
// sheet.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <memory>
#include <set>
#include <string>

#include "platform/forms/services/chm_file.h"
#include "platform/forms/services/html_help.h"
#include "tests/forms/qt_app.h"

#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

std::string BuiltHelpFilePath() { return std::string(std::getenv("ROVOVEZ_BIN_DIR")) + "/Help/Rovovez.chm"; }

std::unique_ptr<forms::ChmFile> OpenBuiltHelpFile() {
  const std::string path = BuiltHelpFilePath();
  std::string error;
  auto file = forms::ChmFile::Open(path, &error);
  EXPECT_NE(file, nullptr) << path << ": " << error;
  return file;
}

TEST(HelpFile, HoldsTheTopicsTheProgramOpens) {
  auto help = OpenBuiltHelpFile();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->DefaultTopic(), std::optional<std::string>("/start.html"));
  for (const char* topic : {"/start.html", "/addrs.html"}) {
    const auto page = help->Read(topic);
    ASSERT_TRUE(page.has_value()) << topic;
    EXPECT_TRUE(page->contains("<h1>")) << topic;
  }
}

TEST(HelpFile, EveryLinkBetweenPagesLeadsToAPageOfTheFile) {
  auto help = OpenBuiltHelpFile();
  ASSERT_NE(help, nullptr);
  // Walk the pages reachable from the start page; each link inside the file must resolve.
  const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\":#]+)\""));
  std::set<std::string> seen{"/start.html"};
  std::vector<std::string> pending{"/start.html"};
  while (!pending.empty()) {
    const std::string page = pending.back();
    pending.pop_back();
    const auto text = help->Read(page);
    ASSERT_TRUE(text.has_value()) << page << " is linked but missing";
    for (const auto& match : link.globalMatch(QString::fromUtf8(*text))) {
      const std::string target = "/" + match.captured(1).toStdString();
      if (seen.insert(target).second) pending.push_back(target);
    }
  }
  // The manual's pages are all reachable from the start page.
  for (const char* page : {"/addrs.html", "/feeds.html", "/views.html", "/fullscreen.html", "/password.html"}) {
    EXPECT_TRUE(seen.count(page)) << page << " is not reachable from the start page";
  }
}

// The pages' text is in the style sheet's face and size (Liberation Sans 10 pt), not in the window's
// own font (the forms' 8 pt): the pages name their style sheet so that the help window applies it.
TEST(HelpFile, PagesDrawInTheFontOfTheirStyleSheet) {
  forms::test::EnsureApplication();
  for (const char* page : {"/start.html", "/addrs.html", "/feeds.html", "/views.html", "/fullscreen.html",
                           "/password.html"}) {
    SCOPED_TRACE(page);
    forms::HelpWindow* window = forms::HtmlHelp(nullptr, BuiltHelpFilePath() + "::" + page, forms::HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(window, nullptr);
    QTextBlock paragraph = window->Browser()->document()->firstBlock();
    while (paragraph.isValid() && (paragraph.text().isEmpty() || paragraph.blockFormat().headingLevel() > 0)) {
      paragraph = paragraph.next();
    }
    ASSERT_TRUE(paragraph.isValid());
    QTextCursor cursor(paragraph);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QFont font = cursor.charFormat().font();
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10);
    window->close();
  }
}

std::string ReadTips() {
  std::ifstream file(std::string(std::getenv("ROVOVEZ_BIN_DIR")) + "/tips.txt");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Statements the pages and tips once made that the program does not bear out: the Feed URL box shows
// camera passwords; only full screen's P, Space and Pause draw a pause mark, not "Pause feed refresh";
// closing asks for the password only when minimised or in full screen; the Settings dialog opens
// without it; F1 opens the feed addresses only on the "Camera Feeds" page.
TEST(HelpFile, MakesNoStatementTheProgramDoesNotBearOut) {
  auto help = OpenBuiltHelpFile();
  ASSERT_NE(help, nullptr);
  struct Untrue {
    const char* where;  // a page of the help file, or "tips"
    const char* statement;
  };
  const Untrue untrue[] = {
      {"/addrs.html", "never shows a camera password"},
      {"tips", "passwords never appear"},
      {"/start.html", "marked as paused"},
      {"/views.html", "stays in the pane with a\npause mark"},
      {"/password.html", "<li>close the program.</li>"},
      {"tips", "restores the window or closes the program"},
      {"/start.html", "To protect the settings from other people"},
      {"tips", "Press F1 in the Settings dialog to read about feed addresses"},
  };
  const std::string tips = ReadTips();
  ASSERT_FALSE(tips.empty());
  for (const Untrue& claim : untrue) {
    const bool isTips = std::string(claim.where) == "tips";
    const auto page = isTips ? std::nullopt : help->Read(claim.where);
    ASSERT_TRUE(isTips || page.has_value()) << claim.where;
    const std::string text = isTips ? tips : page->toStdString();
    EXPECT_EQ(text.find(claim.statement), std::string::npos) << claim.where << ": " << claim.statement;
  }
}

}  // namespace
