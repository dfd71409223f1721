/*
 * Builds the string VARIANT around its own BSTR, which VariantClear frees again, and throws on a
 * failing HRESULT.
 */
#include "viewer/windows/feed_source.h"

#include "platform/forms/errors.h"

namespace viewer {

FeedSource::FeedSource(const QString& url) {
  VariantInit(&value_);
  value_.vt = VT_BSTR;
  value_.bstrVal = BstrFromUtf8(url.toStdString());
}

FeedSource::~FeedSource() { VariantClear(&value_); }

void CheckCall(HRESULT hr) {
  if (FAILED(hr)) throw forms::RuntimeError(static_cast<int>(hr), "Automation error");
}

}  // namespace viewer
