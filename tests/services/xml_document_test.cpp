/*
 * Checks XmlDocument by writing XML texts to a temporary file and loading them from there, since
 * Load takes a path. The tests cover the node tree of good documents, the state left by failed
 * loads, and the limits on depth, size and entities. Small builder functions produce the large
 * inputs, and a local CameraServer counts requests to show that parsing stays off the network.
 */
#include "platform/forms/services/xml_document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/camera_server.h"

namespace forms {
namespace {

class XmlDocumentTest : public ::testing::Test {
 protected:
  // Returns the path so that the call can stand directly inside Load(). Each call overwrites the
  // same list.xml, and Truncate keeps the tail of a longer earlier text from surviving. The file
  // is closed on return, so Load() sees all of it. EXPECT is used because ASSERT works only in
  // functions that return void.
  std::string Write(const std::string& text) {
    const std::string path = folder_.filePath("list.xml").toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
  // Every test has its own fixture object and so its own folder, which is removed with it.
  QTemporaryDir folder_;
};

TEST_F(XmlDocumentTest, WalksTheChildrenOfTheDocumentElementInOrder) {
  XmlDocument list;
  ASSERT_TRUE(list.Load(Write("<?xml version=\"1.0\"?>\n<feeds>\n  <feed name=\"Yard\" id=\"7\"/>\n"
                              "  <!-- spare -->\n  <camera name=\"Gate &amp; Road\"/>\n</feeds>\n")));
  const auto root = list.DocumentElement();
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->NodeName(), "feeds");
  const std::vector<XmlNode> children = root->ChildNodes();
  ASSERT_EQ(children.size(), 3u) << "whitespace between elements is no node; the comment is one";
  EXPECT_TRUE(children[0].IsElement());
  EXPECT_EQ(children[0].Attribute("name"), std::optional<std::string>("Yard"));
  EXPECT_EQ(children[0].Attribute("id"), std::optional<std::string>("7"));
  EXPECT_FALSE(children[1].IsElement());
  // Asking a comment for an attribute is allowed and gives no value.
  EXPECT_EQ(children[1].Attribute("name"), std::nullopt);
  EXPECT_EQ(children[2].Attribute("name"), std::optional<std::string>("Gate & Road"));
  EXPECT_EQ(children[2].Attribute("id"), std::nullopt) << "a missing attribute is no empty text";
}

TEST_F(XmlDocumentTest, ADocumentThatDoesNotParseHasNoDocumentElement) {
  // Each text fails differently: no content, an element left open, no markup, two document
  // elements, and a byte that can never occur in UTF-8, the encoding assumed when none is
  // declared.
  const std::vector<std::string> broken = {"", "<feeds><feed name=\"a\"></feeds>", "not xml at all",
                                           "<a/><b/>", "<feeds name=\"\xff\"/>"};
  for (const std::string& text : broken) {
    // A new object for each text, so an error from the previous one cannot satisfy the
    // ParseError() check.
    XmlDocument list;
    EXPECT_FALSE(list.Load(Write(text))) << text;
    EXPECT_FALSE(list.DocumentElement().has_value()) << text;
    EXPECT_FALSE(list.ParseError().empty()) << text;
  }
  XmlDocument missing;
  EXPECT_FALSE(missing.Load(folder_.filePath("absent.xml").toStdString()));
  EXPECT_FALSE(missing.DocumentElement().has_value());
}

// Reserves the full length first, as some callers ask for more than a megabyte in pieces of a few
// bytes.
std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Nested(2) gives <a><a></a></a>. At 160,000 levels the text is 1,120,000 bytes, well below the 16
// MiB limit, so depth alone is the reason for its refusal.
std::string Nested(int levels) { return Repeated("<a>", levels) + Repeated("</a>", levels); }

// Ten letters, ten times ten at each of nine levels: a gigabyte from a few hundred bytes.
std::string GigabyteOfEntities() {
  std::string declarations = "<!ENTITY a0 \"xxxxxxxxxx\">";
  // Every level consists of ten references to the one below: a1 stands for 100 letters, a2 for
  // 1000. The text itself grows by only one short declaration per level.
  for (int level = 1; level <= 9; ++level) {
    declarations += "<!ENTITY a" + std::to_string(level) + " \"" + Repeated("&a" + std::to_string(level - 1) + ";", 10) + "\">";
  }
  return "<!DOCTYPE feeds [" + declarations + "]><feeds><feed name=\"&a9;\"/></feeds>";
}

// A well-formed document of exactly `size` bytes: one feed and a comment that fills the rest.
std::string OfSize(std::size_t size) {
  // Head and tail take 30 and 11 bytes, so OfSize(100) holds 59 filler letters. A size below 41
  // would wrap the unsigned subtraction. The filler contains no hyphens, which could end the
  // comment early.
  const std::string head = "<feeds><feed name=\"Yard\"/><!--", tail = "--></feeds>";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST_F(XmlDocumentTest, HostileDocumentsAreRefusedWithTheirReasonAndNothingIsFetched) {
  rovovez::test::CameraServer server;
  // The file really exists, so a refusal cannot be put down to a missing target.
  QFile secret(folder_.filePath("secret.txt"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("TOP-SECRET");
  secret.close();
  const std::string fileUrl = "file://" + folder_.filePath("secret.txt").toStdString();
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // a part of ParseError(); empty when the document loads
  };
  const std::vector<Case> cases = {
      {"256 levels", Nested(256), ""},
      {"257 levels", Nested(257), "elements are nested more than 256 levels deep at line 1"},
      {"160,000 levels", Nested(160000), "more than 256 levels deep"},
      {"an internal entity", "<!DOCTYPE feeds [<!ENTITY e \"" + std::string(4000, 'x') + "\">]><feeds>" +
                                 Repeated("<feed name=\"&e;\"/>", 100) + "</feeds>",
       "declares entities"},
      {"a gigabyte of entities", GigabyteOfEntities(), "declares entities"},
      {"a network entity",
       "<!DOCTYPE feeds [<!ENTITY e SYSTEM \"" + server.Url("/entity") + "\">]><feeds><feed name=\"&e;\"/></feeds>",
       "declares entities"},
      {"a file entity", "<!DOCTYPE feeds [<!ENTITY e SYSTEM \"" + fileUrl + "\">]><feeds><feed name=\"&e;\"/></feeds>",
       "declares entities"},
      {"a parameter entity", "<!DOCTYPE feeds [<!ENTITY % p SYSTEM \"" + server.Url("/dtd") + "\"> %p;]><feeds/>",
       "declares entities"},
      {"an external subset", "<!DOCTYPE feeds SYSTEM \"" + server.Url("/feeds.dtd") + "\"><feeds/>", ""},
      {"an entity of the external subset",
       "<!DOCTYPE feeds SYSTEM \"" + server.Url("/feeds.dtd") + "\"><feeds>\n<feed>&e;</feed></feeds>", "line 2"},
      {"predefined entities and character references", "<feeds><feed name=\"&lt;&#65;&#x42;&gt;\"/></feeds>", ""},
      {"exactly 16 MiB", OfSize(16u << 20), ""},
      {"one byte more than 16 MiB", OfSize((16u << 20) + 1), "the file is larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    XmlDocument list;
    const bool loaded = list.Load(Write(c.text));
    // An empty reason marks a case that must load, so one field gives both the expected result and
    // the expected message.
    EXPECT_EQ(loaded, c.reason.empty()) << c.what << ": " << list.ParseError();
    EXPECT_EQ(list.DocumentElement().has_value(), loaded) << c.what;
    // Searching for an empty reason succeeds at position 0, so this check has effect only for
    // refused documents.
    EXPECT_NE(list.ParseError().find(c.reason), std::string::npos) << c.what << ": " << list.ParseError();
  }
  // Checked after the loop, so the count covers every case that names one of the server's
  // addresses.
  EXPECT_EQ(server.RequestCount(), 0) << "the parser asked the network for an entity or DTD";
}

TEST_F(XmlDocumentTest, TextAroundReferencesIsOneNodeAndCDataIsItsOwn) {
  XmlDocument list;
  ASSERT_TRUE(list.Load(Write("<feeds>a &amp; b &#67;<![CDATA[<x>]]><feed name=\"&lt;&#65;&#x42;&gt;\"/>\n"
                              "<?stamp 2024?></feeds>")))
      << list.ParseError();
  const std::vector<XmlNode> children = list.DocumentElement()->ChildNodes();
  std::vector<std::string> names;
  for (const XmlNode& child : children) names.push_back(child.NodeName());
  // The references do not split "a & b C" into several text nodes, while the CDATA section stays
  // separate although it follows directly. The line break after feed makes no node, and a
  // processing instruction goes by its target.
  EXPECT_EQ(names, (std::vector<std::string>{"#text", "#cdata-section", "feed", "stamp"}));
  // Decimal 65 is A and hexadecimal 42 is B, between the predefined lt and gt.
  EXPECT_EQ(children[2].Attribute("name"), std::optional<std::string>("<AB>"));
  EXPECT_TRUE(children[2].ChildNodes().empty());
}

TEST_F(XmlDocumentTest, LoadingAgainReplacesTheDocument) {
  XmlDocument list;
  ASSERT_TRUE(list.Load(Write("<feeds><feed name=\"A\"/><feed name=\"B\"/></feeds>")));
  // The second document differs in root name, number of children and attribute value, so leftovers
  // of the first would show in one of the checks below.
  ASSERT_TRUE(list.Load(Write("<cams><cam name=\"C\"/></cams>")));
  const auto root = list.DocumentElement();
  EXPECT_EQ(root->NodeName(), "cams");
  ASSERT_EQ(root->ChildNodes().size(), 1u);
  EXPECT_EQ(root->ChildNodes()[0].Attribute("name"), std::optional<std::string>("C"));
  // A failed load also drops the document loaded before it; the old tree does not remain
  // available.
  EXPECT_FALSE(list.Load(Write("<cams>")));
  EXPECT_FALSE(list.DocumentElement().has_value());
}

}  // namespace
}  // namespace forms
