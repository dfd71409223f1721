// libCoreTestDependent.so: a library that is no component but links one, so that the component's
// entry points are reachable through it by the system loader's lookup.
#include "platform/com/coapi.h"

extern "C" HRESULT DllCanUnloadNow();

extern "C" [[gnu::visibility("default")]] DllCanUnloadNowFn CoreTestDependentEntry() { return &DllCanUnloadNow; }
