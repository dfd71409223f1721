#include "platform/forms/combo_box.h"
#include "platform/forms/unexpected_errors.h"

#include "platform/forms/errors.h"

#include <QComboBox>
#include <QLineEdit>

namespace forms {
namespace {

QComboBox* Combo(QWidget* w) { return static_cast<QComboBox*>(w); }

}  // namespace

ComboBox::ComboBox(Container& parent, const QString& name, Integer style)
    : Control(parent, new QComboBox, name), style_(style) {
  if (style != kDropDownCombo && style != kDropDownList) RaiseInvalidPropertyValue();
  QComboBox* combo = Combo(Widget());
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->setEditable(style == kDropDownCombo);
  combo->setInsertPolicy(QComboBox::NoInsert);
  SetClickOnMouseRelease(false);
  QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this] {
    edited_ = false;
    if (!silent_) FromWindowSystem([this] { Click(); });
  });
  // Choosing the item already current after typing: the choice counts again.
  QObject::connect(combo, &QComboBox::activated, this, [this] {
    if (!edited_) return;
    edited_ = false;
    FromWindowSystem([this] { Click(); });
  });
  if (QLineEdit* edit = combo->lineEdit()) {
    // Typed text is only text: Qt's combo would complete it to an item as it is typed and choose
    // the item it matches when editing ends (Enter, leaving the box); a VB combo does neither.
    combo->setCompleter(nullptr);
    QObject::disconnect(edit, &QLineEdit::editingFinished, combo, nullptr);
    QObject::connect(edit, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] { FromWindowSystem([this] { Change(); }); });
  }
}

void ComboBox::AddItem(const QString& item, Integer index) {
  QComboBox* combo = Combo(Widget());
  if (index < -1 || index > combo->count()) RaiseInvalidProcedureCall();
  // With 3 items, -1 and 3 both append at row 3, and 4 is refused.
  const int row = index == -1 ? combo->count() : index;
  // Inserting above the current item shifts its index, which Qt signals as a change though nothing
  // was chosen.
  silent_ = true;
  const QString typed = combo->isEditable() ? combo->currentText() : QString();
  combo->insertItem(row, item);
  // Qt chooses the first item added to an empty box; an added item is never chosen by itself.
  if (combo->count() == 1) combo->setCurrentIndex(-1);
  // Dropping the index to -1 empties the edit field, so the text saved before the insertion is put
  // back.
  if (combo->isEditable() && combo->currentIndex() == -1) combo->setEditText(typed);
  silent_ = false;
  newIndex_ = static_cast<Integer>(row);
}

void ComboBox::RemoveItem(Integer index) {
  QComboBox* combo = Combo(Widget());
  if (index < 0 || index >= combo->count()) RaiseInvalidProcedureCall();
  silent_ = true;
  const bool wasChosen = combo->currentIndex() == index;
  combo->removeItem(index);
  // Qt moves on to a neighbouring item when the current one is removed; here none stays chosen.
  if (wasChosen) combo->setCurrentIndex(-1);
  silent_ = false;
}

void ComboBox::Clear() {
  silent_ = true;
  Combo(Widget())->clear();
  silent_ = false;
  // If no item was current, no index change comes to reset this.
  edited_ = false;
  newIndex_ = -1;
}

Integer ComboBox::ListCount() const { return static_cast<Integer>(Combo(Widget())->count()); }

QString ComboBox::List(Integer index) const {
  const QComboBox* combo = Combo(Widget());
  return index >= 0 && index < combo->count() ? combo->itemText(index) : QString();
}

Integer ComboBox::ListIndex() const { return edited_ ? Integer{-1} : static_cast<Integer>(Combo(Widget())->currentIndex()); }

void ComboBox::SetListIndex(Integer index) {
  QComboBox* combo = Combo(Widget());
  if (index < -1 || index >= combo->count()) RaiseInvalidPropertyValue();
  if (index == combo->currentIndex() && edited_) {
    // The item is current but typed text hides it: choose it again.
    silent_ = true;
    combo->setCurrentIndex(-1);
    silent_ = false;
  }
  combo->setCurrentIndex(index);
}

QString ComboBox::Text() const { return Combo(Widget())->currentText(); }

void ComboBox::SetText(const QString& text) {
  QComboBox* combo = Combo(Widget());
  // The match ignores case: "abc" chooses an item "ABC", and the field then shows "ABC".
  const int match = combo->findText(text, Qt::MatchFixedString);
  if (match >= 0) {
    SetListIndex(static_cast<Integer>(match));
    return;
  }
  if (!combo->isEditable()) throw RuntimeError(383, "'Text' property is read-only");
  // Set before the text, because setEditText raises Change and a handler reading ListIndex must
  // already get -1.
  edited_ = true;
  combo->setEditText(text);
}

}  // namespace forms
