// CEnumVariantArray: the automation enumerator over a collection's list, handing out each element
// as an IDispatch VARIANT. It is no registered class: the collection makes it (get__NewEnum) and it
// lives until its own count falls to 0.
//
// The enumerator walks the collection's list without owning it, and sees the list's contents at the
// moment of each call. So that the list outlives it (and the module stays loaded), it holds one
// reference to the collection that made it, released when the enumerator goes.
//
// These are standard IEnumVARIANT operations: they give the interface's standard codes and publish
// no error description.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <new>

template <class ArrayType> class CEnumVariantArray final : public IEnumVARIANT {
public:
    // A new enumerator over `list` at `position`, with count 0 (the caller takes the first
    // reference), holding a reference to `owner`, the collection that keeps the list; null when it
    // cannot be allocated.
    static CEnumVariantArray* Make(const ArrayType& list, IUnknown* owner, LONG position = 0) noexcept {
        return new (std::nothrow) CEnumVariantArray(list, owner, position);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT)) {
            if (out)
                *out = nullptr;
            return E_NOINTERFACE;
        }
        if (!out)
            return E_POINTER;
        *out = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return static_cast<ULONG>(++m_refCount); }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        LONG count = --m_refCount;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    // Hands out up to `wanted` elements from the position on, each as VT_DISPATCH with a reference
    // for the caller. S_FALSE when fewer than wanted were left; E_POINTER when none was wanted.
    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, VARIANT* elements, ULONG* fetched) noexcept override {
        if (fetched)
            *fetched = 0;
        if (wanted > 0 && !elements)
            return E_POINTER;
        for (ULONG i = 0; i < wanted; ++i)
            VariantInit(&elements[i]);
        HRESULT result = E_POINTER;
        VARIANT* element = elements;
        while (wanted > 0 && m_position < m_list.GetSize()) {
            V_VT(element) = VT_DISPATCH;
            result = m_list.GetAt(m_position)
                         ->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(element)));
            if (FAILED(result))
                break;
            if (fetched)
                ++*fetched;
            --wanted;
            ++m_position;
            ++element;
        }
        return wanted > 0 ? S_FALSE : result;
    }

    // Moves on by `count` when that stays before the end; otherwise S_FALSE, the position kept.
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) noexcept override {
        if (static_cast<LONGLONG>(m_position) + count >= m_list.GetSize())
            return S_FALSE;
        m_position += static_cast<LONG>(count);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reset() noexcept override {
        m_position = 0;
        return S_OK;
    }

    // A new enumerator over the same list at the same position.
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) noexcept override {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        CEnumVariantArray* made = Make(m_list, m_owner, m_position);
        if (!made)
            return E_OUTOFMEMORY;
        return made->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
    }

private:
    CEnumVariantArray(const ArrayType& list, IUnknown* owner, LONG position) noexcept
        : m_list(list), m_position(position), m_owner(owner) {
        m_owner->AddRef();
    }
    virtual ~CEnumVariantArray() { m_owner->Release(); }

    const ArrayType& m_list;
    LONG m_refCount = 0;
    LONG m_position = 0;
    IUnknown* m_owner;
};
