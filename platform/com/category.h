// Component categories: HKCR\Component Categories\{CATID} (value "409" = the description) and,
// per class, HKCR\CLSID\{clsid}\Implemented Categories\{CATID}.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/unknown.h"

namespace com {

HRESULT RegisterCategory(REFCATID catid, std::string_view description);
HRESULT RegisterImplementedCategories(REFCLSID clsid, std::span<const CATID> categories);
// Removes the class's entries (and its empty "Implemented Categories" key); the categories
// themselves stay, other classes may implement them.
HRESULT UnregisterImplementedCategories(REFCLSID clsid, std::span<const CATID> categories);
// Whether the class is registered as implementing the category.
bool IsCategoryImplemented(REFCLSID clsid, REFCATID catid);

}  // namespace com
