// The lifecycle shared by the component's four classes: reference counting, the creation function
// with its construction step, destruction, aggregation, and the module lock each instance holds.
//
// A class derives first from ObjectRoot<Class> and then from its interfaces, and lists the
// interfaces QueryInterface answers:
//
//   class CThing : public ObjectRoot<CThing>, public SupportErrorInfoImpl<IThing>, public ThingImpl {
//   public:
//       using Interfaces = InterfaceList<InterfaceEntry<IUnknown, IThing>, InterfaceEntry<IThing>,
//                                        InterfaceEntry<IDispatch, IThing>,
//                                        InterfaceEntry<ISupportErrorInfo>>;
//       HRESULT FinalConstruct() noexcept;   // optional construction step
//       void FinalRelease() noexcept;        // optional final-release step
//   };
//
// The class is abstract (its IUnknown operations are left open); ComObject<CThing> completes it and
// is the type that is made, counted and destroyed:
//
//   ComObject<CThing>* thing = nullptr;
//   HRESULT hr = ComObject<CThing>::Create(nullptr, &thing);   // count 0; take the first reference
//
// Objects belong to one apartment thread: the reference count is a plain integer. The module lock
// count is atomic (ModuleState).
#pragma once

#include <ole2.h>

#include <new>
#include <type_traits>
#include <utility>

#include "component/ModuleState.h"

// One entry of a class's interface list: QueryInterface for the identifier of `Interface` gives
// the object's `Interface` part, reached through its base `Via` (to pick one of several IUnknown
// or IDispatch parts).
template <class Interface, class Via = Interface> struct InterfaceEntry {
    using Answered = Interface;
    static const IID& Iid() noexcept { return __uuidof(Interface); }
    template <class Object> static IUnknown* From(Object* object) noexcept {
        return static_cast<Interface*>(static_cast<Via*>(object));
    }
};

// The interfaces a class answers, in the order they are searched. IUnknown must be among them: it
// is the object's identity.
template <class... Entries> struct InterfaceList {
    static_assert((std::is_same_v<typename Entries::Answered, IUnknown> || ...), "the list answers IUnknown");

    // The interface of `object` for `iid` without a new reference, or null.
    template <class Object> static IUnknown* Find(Object* object, REFIID iid) noexcept {
        IUnknown* found = nullptr;
        (void)((IsEqualIID(iid, Entries::Iid()) && (found = Entries::From(object), true)) || ...);
        return found;
    }
};

// The destruction guard: while an object is being destroyed its count holds this value, far below
// zero, so references taken and dropped during destruction cannot bring it to zero again.
inline constexpr LONG kDestructionGuard = static_cast<LONG>(0xC0000001u);

// The counting root of a class; `Derived` is the class itself.
template <class Derived> class ObjectRoot {
public:
    // The construction step, run once by the creation function while the object holds a temporary
    // reference; any result but S_OK makes the creation fail with that result. Nothing here.
    HRESULT FinalConstruct() noexcept { return S_OK; }
    // The final-release step, run first when the object is destroyed. Nothing here.
    void FinalRelease() noexcept {}

    // The object's interface for `iid` from the class's list, without a new reference, or null.
    IUnknown* FindInterface(REFIID iid) noexcept {
        return Derived::Interfaces::Find(static_cast<Derived*>(this), iid);
    }

protected:
    ObjectRoot() noexcept = default;
    ~ObjectRoot() = default;
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    // The object's reference count (plain form) or the aggregate's (aggregated form).
    LONG m_refCount = 0;
    // The outer object's IUnknown when the object is aggregated; null in the plain form.
    IUnknown* m_outer = nullptr;
};

// The made object of class T, plain (no outer object) or aggregated in an outer object.
//
// Plain form: the object's interfaces count on the object itself and QueryInterface answers from
// T's interface list. Aggregated form: the object's interfaces send QueryInterface, AddRef and
// Release to the outer object; the aggregate's own IUnknown (NonDelegatingUnknown, given only to
// the outer object) keeps the count, answers IUnknown with itself and every other identifier from
// T's list.
//
// Making an object adds 1 to the module lock count, destroying it takes 1 away. Destruction: the
// count is set to kDestructionGuard, T's final-release step runs, the module lock count goes down,
// T's fields are released (T's destructor), the memory is freed.
template <class T> class ComObject final : public T {
public:
    // The creation function. Gives S_OK and the object with count 0 (the caller takes the first
    // reference, through QueryInterface or AddRef of NonDelegatingUnknown()); E_OUTOFMEMORY when
    // the object cannot be allocated or constructed; or the construction step's result when it is
    // not S_OK, the half-made object then destroyed. *object is null whenever the result is not
    // S_OK. `outer` is the outer object's IUnknown for the aggregated form, null for the plain one.
    static HRESULT Create(IUnknown* outer, ComObject** object) noexcept {
        static_assert(std::is_base_of_v<ObjectRoot<T>, T>, "a class derives from ObjectRoot<itself>");
        static_assert(
            noexcept(std::declval<T&>().FinalConstruct())&& noexcept(std::declval<T&>().FinalRelease()),
            "construction and final-release steps raise no failure");
        if (!object)
            return E_POINTER;
        *object = nullptr;

        ComObject* made = nullptr;
        try {
            made = new (std::nothrow) ComObject(outer);
        } catch (...) {
            // T's constructor failed (a field that could not be allocated).
            made = nullptr;
        }
        if (!made)
            return E_OUTOFMEMORY;

        // The temporary reference lets the construction step take and drop references to the
        // object without destroying it.
        ++made->m_refCount;
        HRESULT status = made->T::FinalConstruct();
        --made->m_refCount;
        if (status != S_OK) {
            made->Destroy();
            return status;
        }
        *object = made;
        return S_OK;
    }

    // Makes an object and gives its interface for `iid` (through the aggregate's own IUnknown in
    // the aggregated form, where only IUnknown can be asked for). An object whose QueryInterface
    // fails is destroyed and that failure given.
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        ComObject* made = nullptr;
        HRESULT status = Create(outer, &made);
        if (status != S_OK)
            return status;
        status = made->NonDelegatingUnknown()->QueryInterface(iid, out);
        if (FAILED(status)) {
            *out = nullptr;
            made->Destroy();
        }
        return status;
    }

    // The IUnknown that owns the object's count: the aggregate's own in the aggregated form, the
    // object's IUnknown in the plain form. No new reference.
    IUnknown* NonDelegatingUnknown() noexcept {
        return this->m_outer ? &m_inner : this->FindInterface(IID_IUnknown);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        return this->m_outer ? this->m_outer->QueryInterface(iid, out) : InnerQueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override {
        return this->m_outer ? this->m_outer->AddRef() : InnerAddRef();
    }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        return this->m_outer ? this->m_outer->Release() : InnerRelease();
    }

private:
    // The aggregate's own IUnknown.
    class Inner final : public IUnknown {
    public:
        explicit Inner(ComObject* owner) noexcept : m_owner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
            return m_owner->InnerQueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() noexcept override { return m_owner->InnerAddRef(); }
        ULONG STDMETHODCALLTYPE Release() noexcept override { return m_owner->InnerRelease(); }

    private:
        ComObject* m_owner;
    };

    explicit ComObject(IUnknown* outer) : m_inner(this) {
        this->m_outer = outer;
        ModuleState::Get().Lock();
    }
    ~ComObject() {
        this->T::FinalRelease();
        ModuleState::Get().Unlock();
    }

    HRESULT InnerQueryInterface(REFIID iid, void** out) noexcept {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown* found = nullptr;
        if (this->m_outer && IsEqualIID(iid, IID_IUnknown))
            found = &m_inner;
        else
            found = this->FindInterface(iid);
        if (!found)
            return E_NOINTERFACE;
        // An interface of an aggregated object counts on the outer object, as its AddRef says.
        found->AddRef();
        *out = found;
        return S_OK;
    }
    ULONG InnerAddRef() noexcept { return static_cast<ULONG>(++this->m_refCount); }
    ULONG InnerRelease() noexcept {
        LONG count = --this->m_refCount;
        if (count == 0)
            Destroy();
        return static_cast<ULONG>(count);
    }
    void Destroy() noexcept {
        this->m_refCount = kDestructionGuard;
        delete this;
    }

    Inner m_inner;
};
