/*
 * Menu items form a tree linked by raw pointers both ways, which the constructor and destructor
 * keep in step. FillPopup walks it recursively and copies the current state into Qt actions, so
 * later changes need a new popup. Choosing a leaf leads back to that item's Click.
 */
#include "platform/forms/menu.h"
#include "platform/forms/unexpected_errors.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace forms {

Menu::Menu(Form&, const QString& name) : name_(name) {}

Menu::Menu(Menu& parent, const QString& name) : parent_(&parent), name_(name) {
  auto& siblings = parent.items_;
  // After the last element of the same array, so run-time elements follow their design element.
  const auto last = std::find_if(siblings.rbegin(), siblings.rend(),
                                 [&](const Menu* m) { return m->name_.compare(name, Qt::CaseInsensitive) == 0; });
  // The search runs backwards, and base() is the position just past the match: adding B to A, B,
  // B, C inserts at index 3, before C.
  siblings.insert(last == siblings.rend() ? siblings.end() : last.base(), this);
}

Menu::~Menu() {
  if (parent_) {
    auto& siblings = parent_->items_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // Items may outlive their parent; clearing the link keeps their destructors off its destroyed
  // list.
  for (Menu* item : items_) item->parent_ = nullptr;
}

void Menu::FillPopup(QMenu& popup) {
  for (Menu* item : items_) {
    if (!item->visible_) continue;
    if (item->caption_ == QLatin1String("-")) {
      popup.addSeparator();
      continue;
    }
    if (!item->items_.empty()) {
      QMenu* sub = popup.addMenu(item->caption_);
      sub->setEnabled(item->enabled_);
      item->FillPopup(*sub);
      continue;
    }
    QAction* action = popup.addAction(item->caption_);
    action->setEnabled(item->enabled_);
    action->setCheckable(item->checked_);
    action->setChecked(item->checked_);
    // With the item as context, Qt drops the connection when the item is destroyed.
    QObject::connect(action, &QAction::triggered, item, [item] { FromWindowSystem([item] { item->Click(); }); });
  }
}

}  // namespace forms
