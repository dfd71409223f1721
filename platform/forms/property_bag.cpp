/*
 * Keeps property values as a flat list of name and value pairs, searched from the front without
 * regard to case. Reading, writing and the presence test share one lookup, so a name has at most
 * one entry, which keeps the spelling it was added with.
 */
#include "platform/forms/property_bag.h"

#include <algorithm>

namespace forms {

std::vector<std::pair<QString, QVariant>>::const_iterator PropertyBag::Find(const QString& name) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return entry.first.compare(name, Qt::CaseInsensitive) == 0;
  });
}

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
  const auto it = Find(name);
  return it == entries_.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue) {
  const auto found = Find(name);
  // An invalid default means the caller gave none, so the value is then stored whatever it is.
  const bool isDefault = defaultValue.isValid() && value == defaultValue;
  if (found == entries_.end()) {
    if (!isDefault) entries_.emplace_back(name, value);
    return;
  }
  const auto it = entries_.begin() + (found - entries_.cbegin());
  if (isDefault) entries_.erase(it);
  else it->second = value;
}

bool PropertyBag::Contains(const QString& name) const { return Find(name) != entries_.end(); }

QStringList PropertyBag::Names() const {
  QStringList names;
  for (const auto& entry : entries_) names << entry.first;
  return names;
}

}  // namespace forms
