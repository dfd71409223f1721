/*
 * Reads an XML file into flat arrays of nodes, attributes, names and value bytes that refer to
 * each other by index. Load runs the same builder over the same bytes twice: first without a
 * document, to refuse bad input and count, then with it, to fill the arrays reserved from those
 * counts. An XmlNode is a document pointer and an index into these arrays. Append order matters,
 * because a node's attributes end where the next node's begin.
 */
#include "platform/forms/services/xml_document.h"

#include <QFile>
#include <QXmlStreamReader>
#include <unordered_map>

namespace forms {

// One pass of the stream reader over a document: it checks everything the document is refused for
// and, when given a document, builds its tree. The check pass runs first and counts what the tree
// will hold, so that the building pass reserves exactly that much and nothing grows by doubling.
class XmlTreeBuilder {
 public:
  explicit XmlTreeBuilder(XmlDocument* document) : document_(document) {}

  // The reason the text is refused, or nullopt when it was read whole.
  std::optional<std::string> Run(const QByteArray& text);

  std::size_t nodes = 0;
  std::size_t attributes = 0;
  std::size_t valueBytes = 0;

 private:
  using Kind = XmlDocument::Kind;
  // Adds a node below the innermost open element and tells whether it is kept: only the document
  // element's tree is.
  bool AddNode(Kind kind, QStringView name);
  std::uint32_t NameId(QStringView name);  // while building

  XmlDocument* document_;
  // An element not yet closed. Remembering its last child lets a new node be linked without
  // walking the sibling chain, which keeps the build linear.
  struct Open {
    std::uint32_t node;
    std::uint32_t lastChild = XmlDocument::kNone;
  };
  std::vector<Open> open_;
  bool rootSeen_ = false;
  std::unordered_map<std::string, std::uint32_t> nameIds_;
};

namespace {

std::string AtLine(const QXmlStreamReader& reader) { return " at line " + std::to_string(reader.lineNumber()); }

}  // namespace

std::optional<std::string> XmlTreeBuilder::Run(const QByteArray& text) {
  QXmlStreamReader reader(text);
  // Prefixes stay part of the names, so a:b is stored and looked up as "a:b", and xmlns
  // declarations are ordinary attributes.
  reader.setNamespaceProcessing(false);
  std::size_t content = 0;
  bool lastWasText = false;  // adjacent pieces of text make one node
  // Adds before comparing, over the whole run: a total of exactly 16777216 passes and one more is
  // refused. Callers ask before they store a node or value.
  auto tooMuch = [&](std::size_t more) {
    content += more;
    return content > XmlDocument::kMaxContentBytes;
  };
  const std::string tooMuchMessage = "the document holds more than 16 MiB of text once read";
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        if (!reader.entityDeclarations().isEmpty()) return "the document declares entities, which are not accepted," + AtLine(reader);
        break;
      case QXmlStreamReader::EntityReference:
        return "the document refers to the undeclared entity \"" + reader.name().toString().toStdString() + "\"" +
               AtLine(reader);
      case QXmlStreamReader::StartElement: {
        // The element about to open is not in open_ yet: with 255 open it becomes level 256 and
        // passes, with 256 open it is refused.
        if (open_.size() >= static_cast<std::size_t>(XmlDocument::kMaxDepth)) {
          return "elements are nested more than " + std::to_string(XmlDocument::kMaxDepth) + " levels deep" +
                 AtLine(reader);
        }
        if (tooMuch(static_cast<std::size_t>(reader.qualifiedName().size()))) return tooMuchMessage + AtLine(reader);
        // The node comes before its attributes, since AddNode records the current end of
        // attributes_ as the node's firstAttribute.
        const bool kept = AddNode(Kind::Element, reader.qualifiedName());
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
          const QByteArray value = attribute.value().toUtf8();
          if (tooMuch(static_cast<std::size_t>(attribute.qualifiedName().size() + value.size()))) {
            return tooMuchMessage + AtLine(reader);
          }
          if (!kept) continue;
          ++attributes;
          valueBytes += static_cast<std::size_t>(value.size());
          if (document_ != nullptr) {
            document_->attributes_.push_back({NameId(attribute.qualifiedName()),
                                              static_cast<std::uint32_t>(document_->values_.size()),
                                              static_cast<std::uint32_t>(value.size())});
            document_->values_.append(value.constData(), static_cast<std::size_t>(value.size()));
          }
        }
        lastWasText = false;
        break;
      }
      case QXmlStreamReader::EndElement:
        open_.pop_back();
        lastWasText = false;
        break;
      case QXmlStreamReader::Characters: {
        if (tooMuch(static_cast<std::size_t>(reader.text().size()))) return tooMuchMessage + AtLine(reader);
        // A CDATA section gets a node of its own, even when blank, and ends the run of text: text,
        // CDATA, text gives three nodes.
        if (reader.isCDATA()) {
          AddNode(Kind::CData, u"#cdata-section");
          lastWasText = false;
        } else if (!lastWasText && !reader.isWhitespace()) {
          AddNode(Kind::Text, u"#text");
          lastWasText = true;
        }
        break;
      }
      case QXmlStreamReader::Comment:
        if (tooMuch(static_cast<std::size_t>(reader.text().size()))) return tooMuchMessage + AtLine(reader);
        AddNode(Kind::Comment, u"#comment");
        lastWasText = false;
        break;
      case QXmlStreamReader::ProcessingInstruction:
        if (tooMuch(static_cast<std::size_t>(reader.processingInstructionTarget().size() +
                                             reader.processingInstructionData().size()))) {
          return tooMuchMessage + AtLine(reader);
        }
        AddNode(Kind::ProcessingInstruction, reader.processingInstructionTarget());
        lastWasText = false;
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) {
    std::string message = reader.errorString().toStdString();
    if (!message.empty() && message.back() == '.') message.pop_back();  // the line follows
    return message + AtLine(reader);
  }
  return std::nullopt;
}

bool XmlTreeBuilder::AddNode(Kind kind, QStringView name) {
  const bool isRoot = open_.empty() && kind == Kind::Element && !rootSeen_;
  // Kept are the first top-level element and whatever lies below a kept element; comments and
  // processing instructions outside the document element are dropped.
  const bool kept = isRoot || (!open_.empty() && open_.back().node != XmlDocument::kNone);
  rootSeen_ = rootSeen_ || isRoot;
  std::uint32_t index = XmlDocument::kNone;
  if (kept) {
    ++nodes;
    index = 0;  // the check pass only needs to know that the node is kept
  }
  if (kept && document_ != nullptr) {
    auto& all = document_->nodes_;
    index = static_cast<std::uint32_t>(all.size());
    all.push_back({kind, NameId(name), XmlDocument::kNone, XmlDocument::kNone,
                   static_cast<std::uint32_t>(document_->attributes_.size())});
    if (isRoot) {
      document_->documentElement_ = index;
    } else {
      Open& parent = open_.back();
      // The first child is linked from its parent, later ones from the sibling before. For a root
      // at 0 with children 1 and 4, firstChild of 0 is 1 and nextSibling of 1 is 4.
      if (parent.lastChild == XmlDocument::kNone) {
        all[parent.node].firstChild = index;
      } else {
        all[parent.lastChild].nextSibling = index;
      }
      parent.lastChild = index;
    }
  }
  // Pushed only after linking, because until then open_.back() must be the parent. An element not
  // kept goes in as kNone, so nothing below it is kept either.
  if (kind == Kind::Element) open_.push_back({index});
  return kept;
}

// Gives each distinct name one slot in names_: list, item, item yields 0, 1, 1. It writes to
// document_, so it may be called only in the building pass.
std::uint32_t XmlTreeBuilder::NameId(QStringView name) {
  auto [it, added] = nameIds_.try_emplace(name.toUtf8().toStdString(), 0);
  if (added) {
    it->second = static_cast<std::uint32_t>(document_->names_.size());
    document_->names_.push_back(it->first);
  }
  return it->second;
}

bool XmlNode::IsElement() const { return document_->nodes_[index_].kind == XmlDocument::Kind::Element; }

std::string XmlNode::NodeName() const { return document_->names_[document_->nodes_[index_].name]; }

// Nodes other than elements have an empty attribute range, so they give nullopt. An attribute that
// is present but empty gives an empty string.
std::optional<std::string> XmlNode::Attribute(const std::string& name) const {
  const auto& node = document_->nodes_[index_];
  for (std::uint32_t a = node.firstAttribute; a < document_->AttributeEnd(index_); ++a) {
    const auto& attribute = document_->attributes_[a];
    if (document_->names_[attribute.name] == name) return document_->values_.substr(attribute.valueOffset, attribute.valueSize);
  }
  return std::nullopt;
}

std::vector<XmlNode> XmlNode::ChildNodes() const {
  std::vector<XmlNode> children;
  for (std::uint32_t child = document_->nodes_[index_].firstChild; child != XmlDocument::kNone;
       child = document_->nodes_[child].nextSibling) {
    children.push_back(XmlNode(*document_, child));
  }
  return children;
}

// The last node's range ends with the array. If firstAttribute is 0, 2, 2 for three nodes and
// there are 3 attributes, node 0 owns 0 and 1, node 1 none, node 2 owns 2.
std::uint32_t XmlDocument::AttributeEnd(std::uint32_t node) const {
  return node + 1 < nodes_.size() ? nodes_[node + 1].firstAttribute : static_cast<std::uint32_t>(attributes_.size());
}

void XmlDocument::Clear() {
  // Swapped with empty ones, so that a large document's memory goes back at once.
  std::vector<Node>().swap(nodes_);
  std::vector<Attr>().swap(attributes_);
  std::vector<std::string>().swap(names_);
  std::string().swap(values_);
  documentElement_ = kNone;
}

// The old tree goes before the file is opened, so a failed load leaves no document element, and
// nodes handed out earlier are invalid even then.
bool XmlDocument::Load(const std::string& path) {
  Clear();
  parseError_.clear();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    parseError_ = file.errorString().toStdString();
    return false;
  }
  if (file.size() > kMaxFileSize) {
    parseError_ = "the file is larger than 16 MiB";
    return false;
  }
  const QByteArray text = file.readAll();
  // The stream reader resolves only the predefined entities and character references here (declared
  // ones are refused) and never opens a resource.
  XmlTreeBuilder check(nullptr);
  if (auto refused = check.Run(text)) {
    parseError_ = *refused;
    return false;
  }
  nodes_.reserve(check.nodes);
  attributes_.reserve(check.attributes);
  values_.reserve(check.valueBytes);
  // The result is ignored because the same bytes have just passed the same checks.
  XmlTreeBuilder(this).Run(text);
  return true;
}

std::optional<XmlNode> XmlDocument::DocumentElement() const {
  if (documentElement_ == kNone) return std::nullopt;
  return XmlNode(*this, documentElement_);
}

}  // namespace forms
