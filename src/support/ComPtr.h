// Owning wrappers for the platform's reference-counted interface pointers and length-prefixed
// strings, so that a failure raised anywhere inside an operation releases what the operation held.
//
// Raw interface pointers and BSTRs appear only at the interfaces' edges; inside, code holds them in
// these wrappers. Put() releases what the wrapper holds and hands out the address of its (now empty)
// slot, for the out-parameters of the platform's and the host's operations.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <cstddef>
#include <utility>

// One counted reference to an interface. Constructing from a raw pointer takes a new reference
// (AddRef); Adopt takes over a reference the caller already owns.
template <class Interface> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    explicit ComPtr(Interface* shared) noexcept : m_pointer(shared) {
        if (m_pointer)
            m_pointer->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_pointer) {}
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    // Takes over one reference that the caller owns.
    static ComPtr Adopt(Interface* owned) noexcept {
        ComPtr result;
        result.m_pointer = owned;
        return result;
    }

    Interface* Get() const noexcept { return m_pointer; }
    Interface* operator->() const noexcept { return m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }

    // Releases the reference held and gives the empty slot for an out-parameter.
    Interface** Put() noexcept {
        Reset();
        return &m_pointer;
    }
    // Put() in the form QueryInterface takes.
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Gives up the reference to the caller.
    Interface* Detach() noexcept { return std::exchange(m_pointer, nullptr); }

    void Reset() noexcept {
        if (Interface* held = std::exchange(m_pointer, nullptr))
            held->Release();
    }

private:
    Interface* m_pointer = nullptr;
};

// One owned BSTR, freed with SysFreeString.
class UniqueBstr {
public:
    UniqueBstr() noexcept = default;
    // Takes over a BSTR that the caller owns.
    explicit UniqueBstr(BSTR owned) noexcept : m_text(owned) {}
    UniqueBstr(UniqueBstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    UniqueBstr& operator=(UniqueBstr&& other) noexcept {
        Reset(std::exchange(other.m_text, nullptr));
        return *this;
    }
    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    ~UniqueBstr() { Reset(); }

    BSTR Get() const noexcept { return m_text; }
    // Frees the text held and gives the empty slot for an out-parameter.
    BSTR* Put() noexcept {
        Reset();
        return &m_text;
    }
    BSTR Detach() noexcept { return std::exchange(m_text, nullptr); }
    void Reset(BSTR owned = nullptr) noexcept {
        if (BSTR held = std::exchange(m_text, owned))
            SysFreeString(held);
    }

private:
    BSTR m_text = nullptr;
};
