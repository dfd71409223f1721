/*
 * Saves small XML texts to a temporary folder, loads them through XmlDocument and checks both the
 * nodes that come back and the refusals. Each test writes its text with the fixture's Write and
 * passes the returned path to Load; the tree is then read from DocumentElement down through
 * ChildNodes to Attribute. The entity tests add a local camera server that acts as a tripwire: its
 * request count shows whether loading a document reached out to the network.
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
  // Every call reuses the same file name and truncates it, so a test must load one text before it
  // writes the next. The QFile closes as the function returns, which flushes the bytes before the
  // caller hands the path to Load.
  std::string Write(const std::string& text) {
    const std::string path = folder_.filePath("list.xml").toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Passing the length writes the bytes exactly as given, including the invalid byte 0xFF that
    // one of the broken texts contains.
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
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
  EXPECT_EQ(children[1].Attribute("name"), std::nullopt);
  EXPECT_EQ(children[2].Attribute("name"), std::optional<std::string>("Gate & Road"));
  EXPECT_EQ(children[2].Attribute("id"), std::nullopt) << "a missing attribute is no empty text";
}

TEST_F(XmlDocumentTest, ADocumentThatDoesNotParseHasNoDocumentElement) {
  // In order: no content, an end tag that does not match the open feed, text without markup, two
  // top-level elements, and a byte that cannot occur in UTF-8.
  const std::vector<std::string> broken = {"", "<feeds><feed name=\"a\"></feeds>", "not xml at all",
                                           "<a/><b/>", "<feeds name=\"\xff\"/>"};
  for (const std::string& text : broken) {
    XmlDocument list;
    EXPECT_FALSE(list.Load(Write(text))) << text;
    EXPECT_FALSE(list.DocumentElement().has_value()) << text;
    EXPECT_FALSE(list.ParseError().empty()) << text;
  }
  // This file was never written, so the load fails on opening it and not on its syntax; only the
  // result and the absent root are checked here.
  XmlDocument missing;
  EXPECT_FALSE(missing.Load(folder_.filePath("absent.xml").toStdString()));
  EXPECT_FALSE(missing.DocumentElement().has_value());
}

TEST_F(XmlDocumentTest, ExternalEntitiesAreNeverFetchedNorExpanded) {
  // The server has no picture set and would answer 404, but it counts a request before answering,
  // so even a fruitless fetch shows up in RequestCount.
  rovovez::test::CameraServer server;
  QFile secret(folder_.filePath("secret.txt"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("TOP-SECRET");
  secret.close();
  const std::string fileUrl = "file://" + folder_.filePath("secret.txt").toStdString();
  // A reference to an external general entity stops the load; an unread parameter entity leaves the
  // reference it would have declared unresolved, so the name holds no outside text either way.
  struct Case {
    const char* what;
    std::string declaration;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"network entity", "<!ENTITY e SYSTEM \"" + server.Url("/entity") + "\">", false},
      {"file entity", "<!ENTITY e SYSTEM \"" + fileUrl + "\">", false},
      {"parameter entity", "<!ENTITY % p SYSTEM \"" + server.Url("/dtd") + "\"> %p;", true},
  };
  for (const Case& c : cases) {
    XmlDocument list;
    EXPECT_EQ(list.Load(Write("<?xml version=\"1.0\"?><!DOCTYPE feeds [" + c.declaration + "]>"
                              "<feeds><feed name=\"&e;\"/></feeds>")),
              c.loads)
        << c.what << ": " << list.ParseError();
    // Only a document that loaded has a tree to inspect; for the refused ones the result of Load
    // is the whole check.
    if (c.loads) {
      const auto children = list.DocumentElement()->ChildNodes();
      ASSERT_EQ(children.size(), 1u) << c.what;
      EXPECT_EQ(children[0].Attribute("name").value_or("").find("TOP-SECRET"), std::string::npos) << c.what;
    }
  }
  XmlDocument external;
  // Here the DTD itself is external and the body uses no entity, so the document has to load
  // without the DTD being read.
  const std::string externalSubset = "<!DOCTYPE feeds SYSTEM \"" + server.Url("/feeds.dtd") + "\">";
  EXPECT_TRUE(external.Load(Write(externalSubset + "<feeds/>"))) << external.ParseError();
  // One server is shared by the loop and the external DTD, so this single zero covers all the
  // documents loaded above.
  EXPECT_EQ(server.RequestCount(), 0) << "the parser asked the network for an entity or DTD";
}

TEST_F(XmlDocumentTest, AnEntityThatWouldExpandToAGigabyteIsRefused) {
  // Level 1 expands to 100 letters, level 2 to 1000, and level 9 to 10^10, while the file stays
  // under a kilobyte because each level only adds ten short references to the one below.
  std::string declarations = "<!ENTITY a0 \"xxxxxxxxxx\">";  // ten letters, ten times ten at each level
  for (int level = 1; level <= 9; ++level) {
    std::string expansion;
    for (int copy = 0; copy < 10; ++copy) expansion += "&a" + std::to_string(level - 1) + ";";
    declarations += "<!ENTITY a" + std::to_string(level) + " \"" + expansion + "\">";
  }
  XmlDocument list;
  EXPECT_FALSE(list.Load(Write("<!DOCTYPE feeds [" + declarations + "]><feeds><feed name=\"&a9;\"/></feeds>"))) << list.ParseError();
  EXPECT_FALSE(list.DocumentElement().has_value());
}

}  // namespace
}  // namespace forms
