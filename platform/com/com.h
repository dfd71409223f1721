// The component platform in one include: result codes, GUIDs, BSTR/VARIANT/SAFEARRAY, the base
// interfaces, class creation, and the support for writing components (objects, class factory,
// module, registrar, type libraries, dispatch, categories).
#pragma once

#include "platform/com/category.h"
#include "platform/com/coapi.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/module.h"
#include "platform/com/object.h"
#include "platform/com/oleauto.h"
#include "platform/com/registrar.h"
#include "platform/com/typelib.h"
#include "platform/com/unknown.h"
