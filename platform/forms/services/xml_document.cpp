#include "platform/forms/services/xml_document.h"

#include <QFile>
#include <QXmlStreamReader>

namespace forms {

std::optional<std::string> XmlNode::Attribute(const std::string& name) const {
  if (!node_.isElement()) return std::nullopt;
  const QDomElement element = node_.toElement();
  const QString key = QString::fromStdString(name);
  if (!element.hasAttribute(key)) return std::nullopt;
  return element.attribute(key).toStdString();
}

std::vector<XmlNode> XmlNode::ChildNodes() const {
  std::vector<XmlNode> children;
  for (QDomNode child = node_.firstChild(); !child.isNull(); child = child.nextSibling()) {
    children.emplace_back(child);
  }
  return children;
}

bool XmlDocument::Load(const std::string& path) {
  document_.clear();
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
  // The stream reader resolves only the predefined and internal entities and never opens a resource;
  // a reference to an external entity stays unresolved, which ends the parse as an error.
  QXmlStreamReader reader(file.readAll());
  QString message;
  int line = 0;
  if (!document_.setContent(&reader, false, &message, &line)) {
    parseError_ = message.toStdString() + " at line " + std::to_string(line);
    document_.clear();
    return false;
  }
  return true;
}

std::optional<XmlNode> XmlDocument::DocumentElement() const {
  const QDomElement root = document_.documentElement();
  if (root.isNull()) return std::nullopt;
  return XmlNode(root);
}

}  // namespace forms
