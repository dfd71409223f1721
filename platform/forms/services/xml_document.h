#pragma once
// An XML document read from a file, for lists that servers hand out: the document element, its child
// nodes in document order, and the attributes of elements by name. Parsing never fetches anything: a
// document type declaration is read for what it says inline, external entities are neither loaded nor
// expanded, and a document that uses one does not load. Whitespace between elements is not a node.
//
//   forms::XmlDocument list;
//   list.Load(path);
//   if (auto root = list.DocumentElement())
//     for (const forms::XmlNode& child : root->ChildNodes())
//       if (child.IsElement()) use(child.Attribute("name"));   // nullopt when the element has none

#include <QDomDocument>
#include <QDomNode>
#include <optional>
#include <string>
#include <vector>

namespace forms {

class XmlNode {
 public:
  explicit XmlNode(QDomNode node) : node_(std::move(node)) {}

  bool IsElement() const { return node_.isElement(); }
  std::string NodeName() const { return node_.nodeName().toStdString(); }
  // The attribute's value (UTF-8); nullopt when this is no element or it has no such attribute.
  std::optional<std::string> Attribute(const std::string& name) const;
  // Elements, text, comments and processing instructions below this node, in document order.
  std::vector<XmlNode> ChildNodes() const;

 private:
  QDomNode node_;
};

class XmlDocument {
 public:
  // Reads the file; false (and no document element) when it is missing, not well-formed, or needs an
  // external entity. The reason is in ParseError().
  bool Load(const std::string& path);
  std::optional<XmlNode> DocumentElement() const;
  const std::string& ParseError() const { return parseError_; }

  // Larger files are refused before they are read: no list of feeds comes near this.
  static constexpr long long kMaxFileSize = 16ll << 20;

 private:
  QDomDocument document_;
  std::string parseError_;
};

}  // namespace forms
