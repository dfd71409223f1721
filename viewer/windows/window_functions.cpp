/*
 * Looks up loaded windows by name or handle; a handle that yields no form gives false.
 */
#include "viewer/windows/window_functions.h"

#include "platform/forms/form.h"

namespace viewer {

bool IsFormLoaded(const QString& name) { return forms::FindLoadedForm(name) != nullptr; }

bool ForceForeground(forms::Long hWnd) {
  forms::Form* form = forms::Form::FromHandle(hWnd);
  return form != nullptr && form->BringToFront();
}

}  // namespace viewer
