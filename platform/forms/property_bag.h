#pragma once
// The stored design-time properties of a user control in its host: values by property name, names
// matched without regard to case. Writing a value equal to its default leaves it out (and removes an
// earlier copy), so a bag holds only what differs from a new instance.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace forms {

class PropertyBag {
 public:
  // The stored value, or `defaultValue` when the bag has none under that name.
  QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const;
  void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue = {});
  bool Contains(const QString& name) const;
  // The stored names, in the order they were first written.
  QStringList Names() const;
  bool IsEmpty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<QString, QVariant>>::const_iterator Find(const QString& name) const;
  std::vector<std::pair<QString, QVariant>> entries_;
};

}  // namespace forms
