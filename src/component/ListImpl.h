// CListImpl: the generic ordered collection behind the services collection. `Element` is the
// interface of the elements (ITarqBankService), `Collection` the dual collection interface it
// implements (IBankServices), whose Item, Count and _NewEnum it answers.
//
// Each element of the list holds one reference to its object. After the collection interface's
// operations come the collection's own, out of the host's reach (it knows only the interface):
// Add, Remove, RemoveAll, GetItem, get_Status and put_Status. Every one of these operations runs
// through the error convention's edge; a bad key, a bad position or a missing out-parameter gives
// 0x800AFFFC ("Invalid argument").
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <new>
#include <optional>

#include "component/CArray.h"
#include "component/DualInterface.h"
#include "component/EnumVariantArray.h"
#include "hostcall/ErrorConvention.h"
#include "support/ComPtr.h"

template <class Element, class Collection> class CListImpl : public DualInterfaceImpl<Collection> {
public:
    using List = CArray<Element*, Element*>;
    using Enumerator = CEnumVariantArray<List>;

    // The element a key names: a number (anything that converts to VT_I4) is a position counted
    // from 0; a text (VT_BSTR, or VT_BSTR by reference) is an element's name, compared with case; a
    // variant by reference (a script's variable) stands for the value it refers to.
    // VT_EMPTY, VT_ERROR (a missing argument) and keys that match nothing are refused.
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT* key, Element** item) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(item);
            std::optional<LONG> position = PositionOf(key);
            if (!position)
                RaiseStatus(E_INVALIDARG);
            *item = m_list.GetAt(*position);
            (*item)->AddRef();
        });
    }

    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(count);
            *count = m_list.GetSize();
        });
    }

    // A new enumerator over the list, at its first element. One that cannot be allocated gives
    // E_UNEXPECTED, with no description.
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** enumerator) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(enumerator);
            Enumerator* made = Enumerator::Make(m_list, static_cast<Collection*>(this));
            if (!made)
                throw std::bad_alloc();
            made->AddRef();
            *enumerator = static_cast<IEnumVARIANT*>(made);
        });
    }

    virtual ~CListImpl() { RemoveAll(); }

    // Appends `item`, taking a reference to it. A list that cannot grow gives 0x800AFFFD ("Out of
    // Memory") and leaves the item out.
    virtual HRESULT STDMETHODCALLTYPE Add(Element* item) noexcept {
        return OperationEdge([&] {
            if (!item)
                RaiseStatus(E_INVALIDARG);
            m_list.Add(item);
            item->AddRef();
        });
    }

    // Releases the element at `position` and removes it; the later ones move down by one.
    virtual HRESULT STDMETHODCALLTYPE Remove(LONG position) noexcept {
        return OperationEdge([&] {
            Element* removed = m_list.GetAt(position);
            m_list.RemoveAt(position);
            removed->Release();
        });
    }

    // Releases every element, from the last to the first, then empties the list.
    virtual HRESULT STDMETHODCALLTYPE RemoveAll() noexcept {
        return OperationEdge([&] {
            for (LONG position = m_list.GetSize() - 1; position >= 0; --position) {
                Element* removed = m_list.GetAt(position);
                m_list.RemoveAt(position);
                removed->Release();
            }
            m_list.RemoveAll();
        });
    }

    virtual HRESULT STDMETHODCALLTYPE GetItem(LONG position, Element** item) noexcept {
        return OperationEdge([&] {
            RequireOutParameters(item);
            *item = m_list.GetAt(position);
            (*item)->AddRef();
        });
    }

    virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* status) noexcept {
        return OperationEdge([&] {
            RequireOutParameters(status);
            *status = m_status;
        });
    }

    virtual HRESULT STDMETHODCALLTYPE put_Status(LONG status) noexcept {
        return OperationEdge([&] { m_status = status; });
    }

protected:
    CListImpl() = default;

private:
    // The position a key names, or none. A negative number is left for the element access to
    // refuse.
    std::optional<LONG> PositionOf(VARIANT* key) {
        // A script engine passes a variable as a variant by reference: the key is its value.
        if (key && V_VT(key) == (VT_VARIANT | VT_BYREF))
            key = V_VARIANTREF(key);
        if (!key || V_VT(key) == VT_EMPTY || V_VT(key) == VT_ERROR)
            return std::nullopt;
        std::optional<LONG> position;
        if (V_VT(key) == VT_BSTR || V_VT(key) == (VT_BSTR | VT_BYREF)) {
            if (V_VT(key) == (VT_BSTR | VT_BYREF) && !V_BSTRREF(key))
                return std::nullopt;
            position = PositionOfName(V_VT(key) == VT_BSTR ? V_BSTR(key) : *V_BSTRREF(key));
        } else {
            VARIANT converted;
            VariantInit(&converted);
            if (SUCCEEDED(VariantChangeType(&converted, key, 0, VT_I4)))
                position = V_I4(&converted);
            VariantClear(&converted);
        }
        if (position && *position >= m_list.GetSize())
            return std::nullopt;
        return position;
    }

    // The first element whose name equals `text` (up to its first zero character), compared in
    // the user's default locale with case; none when no name matches. A text that cannot be copied
    // raises a failure of the run-time's kind (E_UNEXPECTED, no description).
    std::optional<LONG> PositionOfName(BSTR text) {
        UniqueBstr copy;
        if (text) {
            copy.Reset(SysAllocString(text));
            if (!copy.Get())
                throw std::bad_alloc();
        }
        for (LONG position = 0; position < m_list.GetSize(); ++position) {
            UniqueBstr name;
            m_list.GetAt(position)->get_Name(name.Put());
            if (VarBstrCmp(copy.Get(), name.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ)
                return position;
        }
        return std::nullopt;
    }

    List m_list;
    LONG m_status = 0;
};
