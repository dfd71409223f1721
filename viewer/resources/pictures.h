#pragma once
// The pictures the viewer's windows show, painted at build time and embedded into the program
// (viewer/resources/CMakeLists.txt names them).

#include "platform/forms/picture.h"

namespace viewer {

// The embedded picture of that name as a bitmap; none when the program carries no such picture.
forms::StdPicture EmbeddedPicture(const char* name);
// The program's icon, in its 16 x 16 and 32 x 32 forms.
forms::StdPicture ProgramIcon();

}  // namespace viewer
