#pragma once
// An XML document read from a file, for lists that servers hand out: the document element, its child
// nodes in document order, and the attributes of elements by name. Whitespace between elements is no
// node; adjacent text (around a character reference, say) is one node.
//
// What a server hands out is not trusted, so a document is checked whole before any tree is built, in
// one pass that takes time linear in its size, and is refused (no document element) when it
//   - is larger than 16 MiB,
//   - is not well-formed,
//   - nests elements more than kMaxDepth levels deep,
//   - declares entities (a list never needs them, and their expansion is where a small file becomes
//     gigabytes) or refers to one that is not predefined; nothing is ever fetched,
//   - would hold more than 16 MiB of names and values once read.
// The tree is kept compact (a few words per node, names stored once), so a document costs a few times
// its size in memory.
//
//   forms::XmlDocument list;
//   list.Load(path);
//   if (auto root = list.DocumentElement())
//     for (const forms::XmlNode& child : root->ChildNodes())
//       if (child.IsElement()) use(child.Attribute("name"));   // nullopt when the element has none
//
// Nodes point into their document: they are valid while it lives and is not loaded again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace forms {

class XmlDocument;

class XmlNode {
 public:
  bool IsElement() const;
  // The element's name, "#text", "#cdata-section", "#comment", or a processing instruction's target.
  std::string NodeName() const;
  // The attribute's value (UTF-8); nullopt when this is no element or it has no such attribute.
  std::optional<std::string> Attribute(const std::string& name) const;
  // Elements, text, comments and processing instructions below this node, in document order.
  std::vector<XmlNode> ChildNodes() const;

 private:
  friend class XmlDocument;
  XmlNode(const XmlDocument& document, std::uint32_t index) : document_(&document), index_(index) {}
  const XmlDocument* document_;
  std::uint32_t index_;
};

class XmlDocument {
 public:
  // Reads the file; false (and no document element) when it is missing or refused as above. The
  // reason, with the line where it was found, is in ParseError().
  bool Load(const std::string& path);
  std::optional<XmlNode> DocumentElement() const;
  const std::string& ParseError() const { return parseError_; }

  // Larger files are refused before they are read: no list of feeds comes near this.
  static constexpr long long kMaxFileSize = 16ll << 20;
  // Bytes of names, attribute values and text a document may hold once its references are resolved.
  static constexpr std::size_t kMaxContentBytes = 16u << 20;
  // Levels of elements, the document element being level 1. A list of feeds needs three.
  static constexpr int kMaxDepth = 256;

  enum class Kind : std::uint8_t { Element, Text, CData, Comment, ProcessingInstruction };

 private:
  friend class XmlNode;
  friend class XmlTreeBuilder;
  static constexpr std::uint32_t kNone = 0xffffffffu;

  // Nodes in document order; node i's attributes are attributes_[firstAttribute .. next node's).
  struct Node {
    Kind kind;
    std::uint32_t name;  // index into names_
    std::uint32_t firstChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::uint32_t firstAttribute;
  };
  struct Attr {
    std::uint32_t name;
    std::uint32_t valueOffset;  // into values_
    std::uint32_t valueSize;
  };

  void Clear();
  std::uint32_t AttributeEnd(std::uint32_t node) const;

  std::vector<Node> nodes_;
  std::vector<Attr> attributes_;
  std::vector<std::string> names_;
  std::string values_;
  std::uint32_t documentElement_ = kNone;
  std::string parseError_;
};

}  // namespace forms
