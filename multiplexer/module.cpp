// The Tessellor module: its one creatable class and the four standard exports.
#include "multiplexer/multiplexer.h"

namespace {

constexpr UINT kRegistryScript = 102;

const com::ClassEntry kClasses[] = {
    {CLSID_Multiplexer, &Multiplexer::CreateInstance, kRegistryScript},
};

}  // namespace

ROVOVEZ_COM_MODULE(kClasses, true)
