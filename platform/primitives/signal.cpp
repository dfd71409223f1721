// libipps20.so: one-dimensional fill and copy.
#include <cstring>

#include "platform/primitives/exported.h"

IppStatus ippsZero_8u(Ipp8u* pDst, int len) {
  if (pDst == nullptr) return ippStsNullPtrErr;
  // Zero is refused along with negative lengths, so the cast below cannot turn a negative length
  // into a huge one.
  if (len <= 0) return ippStsSizeErr;
  std::memset(pDst, 0, static_cast<std::size_t>(len));
  return ippStsNoErr;
}

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
  if (pSrc == nullptr || pDst == nullptr) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  // memmove keeps the result right when the two ranges overlap.
  std::memmove(pDst, pSrc, static_cast<std::size_t>(len));
  return ippStsNoErr;
}
