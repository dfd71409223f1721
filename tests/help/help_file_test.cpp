// The help file the build compiles into the program's folder: the topics the program opens are there, and
// every page's links lead to pages the file holds.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/forms/services/chm_file.h"

namespace {

std::unique_ptr<forms::ChmFile> OpenBuiltHelpFile() {
  const std::string path = std::string(std::getenv("ROVOVEZ_BIN_DIR")) + "/Help/Rovovez.chm";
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

}  // namespace
