#include "viewer/windows/acquire_dialog.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/services/app.h"
#include "platform/forms/services/chm_file.h"
#include "platform/forms/services/msgbox.h"
#include "tests/forms/qt_app.h"
#include "tests/support/camera_server.h"
#include "tests/viewer_state/state_printers.h"
#include "viewer/state/common.h"
#include "viewer/state/user_folder.h"

namespace viewer {
namespace {

using rovovez::test::CameraServer;
using Feed = std::pair<std::string, std::string>;  // name, URL

constexpr const char* kAcquired =
    "Acquired feeds have been added to the master feed list. You may now go back and adjust the feed names if "
    "necessary.";
constexpr const char* kFailed =
    "There was an error acquiring the feed list. Please go back and check the details you entered are correct.";
constexpr const char* kNotSupported = "Feed List not supported by the specified Kestrin Console Web Server";

class AcquireDialogTest : public ::testing::Test {
 protected:
  AcquireDialogTest() {
    common = Common{};
    dialog_.Load();
  }
  ~AcquireDialogTest() override { dialog_.Unload(); }

  // Runs one acquisition as the operator would set it up and returns the messages it showed.
  std::vector<forms::MsgBoxRequest> Acquire(AcquireSource source, const std::string& address, int inputs = 1) {
    dialog_.KR_Source.SetListIndex(source);
    dialog_.KR_Addr.SetText(QString::fromStdString(address));
    dialog_.Inputs.SetValue(inputs);
    std::vector<forms::MsgBoxRequest> shown;
    forms::ScopedMsgBoxHandler answer([&](const forms::MsgBoxRequest& box) {
      shown.push_back(box);
      return forms::vbOK;
    });
    dialog_.Command1.SetValue(forms::True);
    EXPECT_TRUE(dialog_.Command1.Enabled() && dialog_.Command2.Enabled()) << "both buttons come back";
    return shown;
  }
  void Credentials(const QString& user, const QString& password) {
    dialog_.RequireCredentials.SetValue(1);
    dialog_.AcquireUsername.SetText(user);
    dialog_.AcquirePassword.SetText(password);
  }
  static std::vector<Feed> MasterList() {
    std::vector<Feed> feeds;
    for (int i = 1; i <= common.FeedCount; ++i) {
      feeds.emplace_back(common.Feeds[i].Name.toStdString(), common.Feeds[i].URL.toStdString());
    }
    return feeds;
  }
  static std::string Prompt(const std::vector<forms::MsgBoxRequest>& shown) {
    return shown.size() == 1 ? shown[0].prompt : "(" + std::to_string(shown.size()) + " messages)";
  }
  // The message alone: a failure gives its reason on the lines below it.
  static std::string FirstLine(const std::vector<forms::MsgBoxRequest>& shown) {
    const std::string prompt = Prompt(shown);
    return prompt.substr(0, prompt.find('\n'));
  }

  QApplication& app_ = forms::test::EnsureApplication();
  AcquireDialog dialog_;
  CameraServer camera_;
};

TEST_F(AcquireDialogTest, FixedPatternServersGiveTheirFeeds) {
  struct Case {
    AcquireSource source;
    std::string address;
    int inputs;
    std::vector<Feed> feeds;
  };
  const std::vector<Case> cases = {
      {kSingleImageSource, "cam", 1, {{"Tolvane Feed", "http://cam/image.jpg"}}},
      {kVideoServerSource, "vs:81", 9,
       {{"KRVS Feed 1", "http://vs:81/camera.cgi?1"}, {"KRVS Feed 2", "http://vs:81/camera.cgi?2"},
        {"KRVS Feed 3", "http://vs:81/camera.cgi?3"}, {"KRVS Feed 4", "http://vs:81/camera.cgi?4"}}},
      {kAxisSource, "axis", 2,
       {{"Axis Feed 1", "http://axis/axis-cgi/jpg/image.cgi?1"}, {"Axis Feed 2", "http://axis/axis-cgi/jpg/image.cgi?2"}}},
      {kStardotSource, "sd", 3,
       {{"Stardot Feed 1", "http://sd/jpeg.cgi?0"}, {"Stardot Feed 2", "http://sd/jpeg.cgi?1"},
        {"Stardot Feed 3", "http://sd/jpeg.cgi?2"}}},
      {kGenericSource, "10.0.0.5/video", 2, {{"Feed 1", "http://10.0.0.5/video1"}, {"Feed 2", "http://10.0.0.5/video2"}}},
      {kGenericSource, "10.0.0.5/video", 0, {}},
  };
  for (const Case& c : cases) {
    common = Common{};
    dialog_.Show();
    const auto shown = Acquire(c.source, c.address, c.inputs);
    EXPECT_EQ(Prompt(shown), kAcquired) << c.address;
    EXPECT_EQ(shown.at(0).title, forms::App::Title()) << "the default title";
    EXPECT_EQ(MasterList(), c.feeds) << c.address << " with " << c.inputs << " inputs";
    EXPECT_FALSE(dialog_.Visible()) << "a completed acquisition hides the dialog";
  }
  EXPECT_EQ(camera_.RequestCount(), 0);
}

TEST_F(AcquireDialogTest, TheAddressIsNormalisedInItsBox) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://192.168.1.20:8080/", "192.168.1.20:8080"}, {"HTTP://cam", "HTTP://cam"},
      {"cam\\sub", "cam/sub"}, {"cam//", "cam/"}, {"http://cam\\x/", "cam/x"}};
  for (const auto& [typed, normalised] : cases) {
    common = Common{};
    Acquire(kSingleImageSource, typed);
    EXPECT_EQ(dialog_.KR_Addr.Text().toStdString(), normalised) << typed;
    EXPECT_EQ(MasterList().at(0).second, "http://" + normalised + "/image.jpg") << typed;
  }
}

TEST_F(AcquireDialogTest, CredentialsGoIntoTheUserInformationPercentEncoded) {
  Credentials("", "");
  Acquire(kSingleImageSource, "cam");
  EXPECT_EQ(MasterList().at(0).second, "http://:@cam/image.jpg") << "empty boxes still give the separators";
  Credentials("ad@m", "p:w/%d");
  Acquire(kSingleImageSource, "cam");
  EXPECT_EQ(MasterList().at(0).second, "http://ad%40m:p%3Aw%2F%25d@cam/image.jpg");
  dialog_.RequireCredentials.SetValue(0);
  EXPECT_FALSE(dialog_.AcquireUsername.Enabled() || dialog_.AcquirePassword.Enabled());
  Acquire(kSingleImageSource, "cam");
  EXPECT_EQ(MasterList().at(0).second, "http://cam/image.jpg");
}

TEST_F(AcquireDialogTest, AcquiringAgainUpdatesFeedsOfTheSameNameInPlace) {
  common.Feeds = {{}, {QStringLiteral("Front"), QStringLiteral("http://old/front"), 7},
                  {QStringLiteral("tolvane FEED"), QStringLiteral("http://old/t"), 3}};
  common.FeedCount = 2;
  Acquire(kSingleImageSource, "cam");
  Acquire(kSingleImageSource, "cam2");
  EXPECT_EQ(MasterList(), (std::vector<Feed>{{"Front", "http://old/front"}, {"Tolvane Feed", "http://cam2/image.jpg"}}));
  EXPECT_EQ(common.Feeds[2].Reserved, 3) << "the entry keeps its place and its other fields";
}

TEST_F(AcquireDialogTest, InputsAreOfferedOnlyForServersWithSeveralInputs) {
  for (int source = kConsoleSource; source <= kGenericSource; ++source) {
    dialog_.KR_Source.SetListIndex(static_cast<forms::Integer>(source));
    const bool expected = source >= kAxisSource;
    EXPECT_EQ(dialog_.Inputs.Enabled() != forms::False, expected) << source;
    EXPECT_EQ(dialog_.InputFrame.Enabled() != forms::False, expected) << source;
  }
}

TEST_F(AcquireDialogTest, TheWindowManagersCloseButtonHidesTheDialogAsCloseDoes) {
  dialog_.Show(forms::kModeless);
  dialog_.KR_Addr.SetText(QStringLiteral("cam"));
  dialog_.Window()->close();
  EXPECT_FALSE(dialog_.Window()->isVisible());
  EXPECT_TRUE(dialog_.IsLoaded()) << "only hidden, so its entries stay for the next opening";
  dialog_.Show(forms::kModeless);
  EXPECT_EQ(dialog_.KR_Addr.Text(), QStringLiteral("cam"));
  EXPECT_EQ(dialog_.KR_Source.ListCount(), 6) << "no second set of source types";
  dialog_.Hide();
}

TEST_F(AcquireDialogTest, AConsoleServersXmlListGivesOneFeedPerElement) {
  camera_.SetPicture("/feedlist.xml",
                     "<?xml version=\"1.0\"?>\n<feeds>\n <feed name=\"Yard\"/>\n <feed name=\"Gate\" id=\"cam 2\"/>\n"
                     " <camera name=\"Yard\" id=\"9\"/>\n <feed name=\"Front Door\"/>\n</feeds>\n");
  const std::string address = "127.0.0.1:" + std::to_string(camera_.Port());
  EXPECT_EQ(Prompt(Acquire(kConsoleSource, "http://" + address + "/")), kAcquired);
  const std::string base = "http://" + address;
  EXPECT_EQ(MasterList(), (std::vector<Feed>{{"Yard", base + "/image.jpg?feed=9"},
                                              {"Gate", base + "/image.jpg?feed=cam 2"},
                                              {"Front Door", base + "/image.jpg?feed=Front Door"}}))
      << "ids go in as they stand, a later element of the same name wins";
  EXPECT_EQ(camera_.RequestCount("/feedlist.txt"), 0) << "an answered XML list is never retried as text";
  EXPECT_TRUE(std::filesystem::exists(UserFolder() / "tmplist.xml"));
}

TEST_F(AcquireDialogTest, WithoutAnXmlListTheTextListIsRead) {
  struct Case {
    std::string list;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"Front Door,Back", {"Front Door", "Back"}},
      {"  Yard ,\"Gate, North\" tail,\r\n\r\nGarage\r\n", {"Yard", "Gate, North", "", "Garage"}},
      {"One\r\nTwo\r\n", {"One", "Two"}},
      {",", {""}},
      {"\"unclosed, quote", {"unclosed, quote"}},
  };
  const std::string base = "http://127.0.0.1:" + std::to_string(camera_.Port());
  for (const Case& c : cases) {
    common = Common{};
    camera_.SetPicture("/feedlist.txt", c.list);
    EXPECT_EQ(Prompt(Acquire(kConsoleSource, "127.0.0.1:" + std::to_string(camera_.Port()))), kAcquired) << c.list;
    std::vector<std::string> names;
    for (const auto& [name, url] : MasterList()) names.push_back(name);
    EXPECT_EQ(names, c.names) << c.list;
  }
  EXPECT_EQ(MasterList().at(0).second, base + "/image.jpg?feed=unclosed%2C%20quote");
  EXPECT_FALSE(std::filesystem::exists(UserFolder() / "tmplist.txt")) << "the text list is deleted after reading";
  EXPECT_GE(camera_.RequestCount("/feedlist.xml"), 5) << "the XML list is asked for first";
}

TEST_F(AcquireDialogTest, ServersThatOfferNoListOrCannotBeReachedSaySo) {
  camera_.SetCredentials("admin", "secret");
  camera_.SetPicture("/basic/feedlist.txt", "Lobby");
  const std::string address = "127.0.0.1:" + std::to_string(camera_.Port());
  const std::uint16_t closedPort = [] { return CameraServer().Port(); }();
  struct Case {
    const char* what;
    std::string address;
    std::string prompt;
  };
  for (const Case& c : {Case{"no list at all (404)", address, kNotSupported},
                        Case{"a list that needs credentials (401)", address + "/basic", kNotSupported},
                        Case{"a server that cannot be reached", "127.0.0.1:" + std::to_string(closedPort), kFailed}}) {
    common = Common{};
    dialog_.Show();
    const auto shown = Acquire(kConsoleSource, c.address);
    EXPECT_EQ(FirstLine(shown), c.prompt) << c.what;
    if (c.prompt == kFailed) {
      EXPECT_NE(Prompt(shown).find("\n\nUnable to connect to remote host: "), std::string::npos) << Prompt(shown);
    }
    if (c.prompt == kNotSupported) {
      EXPECT_EQ(shown.at(0).title, "Kestrin Feed List Acquire") << c.what;
      EXPECT_EQ(shown.at(0).style, forms::vbOKOnly | forms::vbExclamation) << c.what;
    }
    EXPECT_TRUE(dialog_.Visible()) << c.what;
    EXPECT_EQ(common.FeedCount, 0) << c.what;
  }
  Credentials("admin", "secret");
  EXPECT_EQ(Prompt(Acquire(kConsoleSource, address + "/basic")), kAcquired);
  EXPECT_EQ(MasterList(), (std::vector<Feed>{{"Lobby", "http://admin:secret@" + address + "/basic/image.jpg?feed=Lobby"}}));
}

TEST_F(AcquireDialogTest, BothButtonsStayDisabledWhileTheWindowsGoOnDuringADownload) {
  dialog_.Inet1.SetRequestTimeout(2);
  int ticks = 0;
  bool buttonsWereDisabled = true;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    buttonsWereDisabled = buttonsWereDisabled && !dialog_.Command1.Enabled() && !dialog_.Command2.Enabled();
  });
  ticker.start(50);
  const auto shown = Acquire(kConsoleSource, "127.0.0.1:" + std::to_string(camera_.Port()) + "/stall?");
  EXPECT_EQ(FirstLine(shown), kFailed);
  EXPECT_NE(Prompt(shown).find("\n\nRequest timed out"), std::string::npos) << Prompt(shown);
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(buttonsWereDisabled);
}

// Lists a hostile server may hand out. Each ends in the error message with its reason on the lines
// after it; what was put in before the failure stays.
struct HostileList {
  const char* what;
  std::string target;  // what the address names below the server, "" for the list at /feedlist.xml
  std::string list;    // served as /feedlist.xml
  std::string reason;  // a part of the reason shown below the message
  int feedsKept;
};

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Nested(int levels) {
  return "<feeds><feed name=\"Yard\"/>" + Repeated("<a>", levels) + Repeated("</a>", levels) + "</feeds>";
}

// One entity of 4,000 letters, referred to again and again inside a feed's element.
std::string EntityBomb(int references) {
  return "<!DOCTYPE feeds [<!ENTITY e \"" + std::string(4000, 'x') + "\">]><feeds><feed name=\"Yard\">" +
         Repeated("&e;", references) + "</feed></feeds>";
}

std::string ManyFeeds(int count) {
  std::string list = "<feeds>\n";
  for (int i = 1; i <= count; ++i) list += "<feed name=\"Feed " + std::to_string(i) + "\"/>\n";
  return list + "</feeds>\n";
}

std::string PrintCaseName(const ::testing::TestParamInfo<HostileList>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

void PrintTo(const HostileList& c, std::ostream* out) { *out << c.what; }

class HostileListTest : public AcquireDialogTest, public ::testing::WithParamInterface<HostileList> {};

TEST_P(HostileListTest, EndsInTheErrorMessageWithItsReason) {
  const HostileList& c = GetParam();
  camera_.SetPicture("/feedlist.xml", c.list);
  dialog_.Show();
  const auto shown = Acquire(kConsoleSource, "127.0.0.1:" + std::to_string(camera_.Port()) + c.target);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(FirstLine(shown), kFailed) << "the message stays the first line";
  EXPECT_NE(shown[0].prompt.find(c.reason, std::strlen(kFailed)), std::string::npos) << shown[0].prompt;
  EXPECT_EQ(shown[0].style, forms::vbOKOnly);
  EXPECT_EQ(shown[0].title, forms::App::Title());
  EXPECT_TRUE(dialog_.Visible()) << "the dialog stays for another try";
  EXPECT_EQ(common.FeedCount, c.feedsKept);
  EXPECT_EQ(camera_.RequestCount("/feedlist.txt"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HostileListTest,
    ::testing::Values(
        HostileList{"nested 80000 levels", "", Nested(80000), "more than 256 levels deep", 0},
        HostileList{"nested 160000 levels", "", Nested(160000), "more than 256 levels deep", 0},
        HostileList{"entity of 4000 letters in a 300 KB list", "", EntityBomb(100000), "declares entities", 0},
        HostileList{"entity of 4000 letters in a 1.2 MB list", "", EntityBomb(400000), "declares entities", 0},
        HostileList{"32768 feeds", "", ManyFeeds(32768), "at most 32,767 feeds", 32767},
        HostileList{"a name of 127 bytes", "",
                    "<feeds><feed name=\"A\"/><feed name=\"" + std::string(127, 'n') + "\"/></feeds>",
                    "A feed name is 127 bytes long; the settings file keeps at most 126 bytes.", 1},
        HostileList{"a body of 20 MiB", "/bytes/20971520?", "", "the list is larger than 16 MiB", 0},
        HostileList{"an XML error", "", "<feeds>\n<feed name=\"A\"/>\n<feed name=\"B\">\n</feeds>\n", "at line 4", 0},
        HostileList{"no XML", "", "Yard,Gate", "The feed list does not read as XML: ", 0},
        HostileList{"an external entity", "",
                    "<!DOCTYPE feeds [<!ENTITY e SYSTEM \"http://127.0.0.1:9/e\">]><feeds><feed name=\"&e;\"/></feeds>",
                    "declares entities", 0},
        HostileList{"a comment among the feeds", "", "<feeds><feed name=\"A\"/><!-- x --><feed name=\"B\"/></feeds>",
                    "The feed list holds a node that is no element.", 1},
        HostileList{"an element without a name", "", "<feeds><feed name=\"A\"/><feed id=\"3\"/></feeds>",
                    "A feed of the list has no name.", 1}),
    PrintCaseName);

TEST(AcquireHelpers, StatusRuleAndURLEncode) {
  EXPECT_EQ(StatusFromHeader("HTTP/1.0 200 OK\r\nServer: x\r\n"), 200);
  EXPECT_EQ(StatusFromHeader("HTTP/1.1 404 Not Found\r\n"), 404);
  EXPECT_EQ(StatusFromHeader("HTTP/1.1 200 OK"), 0) << "no CR LF";
  EXPECT_EQ(StatusFromHeader("HTTP/1.1 200\r\n"), 0) << "no blank after the code";
  EXPECT_EQ(StatusFromHeader(""), 0);
  EXPECT_EQ(URLEncode(QStringLiteral("Front Door")), "Front%20Door");
  EXPECT_EQ(URLEncode(QStringLiteral("a_b-c~d.e\t/")), "a_b-c~d.e%09%2F");
  EXPECT_EQ(URLEncode(QStringLiteral("Tür")), "T%C3%BCr");
}

// The manual's table of image sources names each source as the dialog lists it.
TEST_F(AcquireDialogTest, TheManualNamesEverySourceAsTheDialogListsIt) {
  std::string error;
  const auto help = forms::ChmFile::Open(forms::App::Path() + "/Help/Rovovez.chm", &error);
  ASSERT_NE(help, nullptr) << error;
  const auto read = help->Read("/feeds.html");
  ASSERT_TRUE(read.has_value());
  const std::string page = read->toStdString();
  ASSERT_EQ(dialog_.KR_Source.ListCount(), 6);
  for (forms::Integer i = 0; i < dialog_.KR_Source.ListCount(); ++i) {
    const std::string name = dialog_.KR_Source.List(i).toStdString();
    EXPECT_NE(page.find("<tr><td>" + name + "</td>"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace viewer
