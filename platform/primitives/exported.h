// Included by the sources that define the C entry points: the libraries hide every other
// symbol, so the declarations of ipp_jpeg.h are given default visibility here.
#pragma once

#pragma GCC visibility push(default)
#include "platform/primitives/ipp_jpeg.h"
#pragma GCC visibility pop
