// What the image-source tests share: libOrvisca.so registered by the regsvr tool into the registry
// the test main gave this process, a scratch folder for the files the tests write, and small owners
// for the COM values the tests handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/krimgsource_http.h"
#include "platform/com/com.h"

namespace orvisca_test {

// Owns one interface reference.
template <class Interface>
class Ref {
public:
    Ref() = default;
    explicit Ref(Interface* p) : p_(p) {}
    ~Ref() { Reset(); }
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Ref& operator=(Ref&& other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    Interface* operator->() const { return p_; }
    Interface* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void** out() { Reset(); return reinterpret_cast<void**>(&p_); }
    void Reset()
    {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    Interface* p_ = nullptr;
};

// A VARIANT cleared when it goes.
struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    explicit Variant(std::string_view text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = BstrFromUtf8(text);
    }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// A BSTR freed when it goes.
struct Bstr {
    BSTR value = nullptr;
    Bstr() = default;
    explicit Bstr(std::string_view text) : value(BstrFromUtf8(text)) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* out() { SysFreeString(value); value = nullptr; return &value; }
    std::string Utf8() const { return Utf8FromBstr(value); }
};

// The program's folder, where the build puts libOrvisca.so and regsvr.
std::string BinFolder();
// Runs regsvr on libOrvisca.so (with -u when unregistering); its exit code.
int RunRegsvr(bool unregister);
// A KRImgSource_HTTP created by CLSID through the registry, asked for IKRImgSource_HTTP.
Ref<IKRImgSource_HTTP> CreateSource();
// A fresh, initialised source registered with url; RegisterFeed's result in *result when given.
Ref<IKRImgSource_HTTP> RegisteredSource(std::string_view url, HRESULT* result = nullptr);

// get_StatusCode's value (its E_NOTIMPL result is checked and dropped).
LONG Status(IKRImgSource_HTTP* source);

// The bytes of a picture VARIANT (VT_ARRAY|VT_UI1, one dimension, lower bound 0).
std::string PictureBytes(const VARIANT& picture);

// One Image call: its result, the status after it and the picture's bytes (empty for none).
struct Fetch {
    HRESULT result;
    LONG status;
    std::string bytes;
};
Fetch FetchOnce(IKRImgSource_HTTP* source);

// Sockets of this process connected to 127.0.0.1:port (what a leaked connection would keep open).
int OpenSocketsTo(std::uint16_t port);

// A folder of the test process's own for the files the tests write; removed after the last test.
std::string ScratchFolder();

} // namespace orvisca_test
