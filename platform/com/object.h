// Reference-counted objects and their class factory.
//
//   class CThing : public com::Object<CThing, com::DispatchImpl<IThing, &DescribeIThing>, IOther> {
//   public:
//       HRESULT Start(LONG speed) override;   // IThing's members
//   };
//   ... CThing::CreateInstance(outer, iid, &object) or through the module's class table.
//
// QueryInterface answers IUnknown (the first interface's), each listed interface and its base
// interfaces IDispatch/IUnknown, by com::InterfaceId<>. While an Object lives it counts in its
// module's object count (DllCanUnloadNow), so the module (or test program) that holds it must
// define its module with ROVOVEZ_COM_MODULE (module.h). Objects are not aggregatable: an outer
// object gives CLASS_E_NOAGGREGATION.
#pragma once

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>

#include "platform/com/module.h"

namespace com {

namespace detail {
// The interface a listed base stands for: DispatchImpl<I, ...> stands for I.
template <class Base, class = void>
struct InterfaceOf {
    using type = Base;
};
template <class Base>
struct InterfaceOf<Base, std::void_t<typename Base::DispatchInterface>> {
    using type = typename Base::DispatchInterface;
};
}  // namespace detail

template <class Derived, class... Bases>
class Object : public Bases... {
    static_assert(sizeof...(Bases) > 0, "an object implements at least one interface");

public:
    Object() { CurrentModule().ObjectCreated(); }
    // Virtual so that the last Release destroys the most derived object; the slot comes after
    // every interface method and leaves the interfaces' layout alone.
    virtual ~Object() { CurrentModule().ObjectDestroyed(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = Identity();
        } else {
            (TryInterface<Bases>(iid, object) || ...);
        }
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // Creates a Derived (default-constructed) and asks it for iid; the usual class-factory work.
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Derived* instance = new (std::nothrow) Derived();
        if (!instance) return E_OUTOFMEMORY;
        instance->AddRef();
        const HRESULT hr = instance->QueryInterface(iid, object);
        instance->Release();
        return hr;
    }

private:
    using First = std::tuple_element_t<0, std::tuple<Bases...>>;
    IUnknown* Identity() { return static_cast<typename detail::InterfaceOf<First>::type*>(this); }

    template <class Base>
    bool TryInterface(REFIID iid, void** object) {
        using I = typename detail::InterfaceOf<Base>::type;
        I* self = static_cast<I*>(this);
        if (iid == InterfaceId<I>::value) {
            *object = self;
            return true;
        }
        if constexpr (std::is_base_of_v<IDispatch, I>) {
            if (iid == IID_IDispatch) {
                *object = static_cast<IDispatch*>(self);
                return true;
            }
        }
        return false;
    }

    std::atomic<ULONG> references_{0};
};

// The class factory the module hands out: creates objects through a creation function and
// keeps the module loaded while locked.
class ClassFactory final : public IClassFactory {
public:
    using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);
    explicit ClassFactory(CreateFunction create, Module& module) : create_(create), module_(module) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    CreateFunction create_;
    Module& module_;
    std::atomic<ULONG> references_{0};
};

}  // namespace com
