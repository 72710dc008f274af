// CArray: a small growable array of plain values (the services collection keeps its interface
// pointers in one).
//
// Elements are appended at the end. When an insertion needs more room than the capacity, the
// capacity grows by the number of elements inserted rounded up to the next multiple of the growth
// step (8); the new storage is zero-filled, the old elements are copied over and the old storage
// freed. Removing an element moves the later ones down by one and clears the place it vacated at
// the end. Emptying removes the elements from the end one by one, then frees the storage.
//
// Failures are raised as StatusFailure: E_INVALIDARG for a position outside 0 to count - 1,
// E_OUTOFMEMORY when storage cannot be had (the array is then as it was). The array owns only its
// storage: what the elements point to is the owner's business.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "support/StatusError.h"

template <class TYPE, class ARG_TYPE = TYPE> class CArray {
    static_assert(std::is_trivially_copyable_v<TYPE>, "elements are copied and cleared as plain bytes");

public:
    CArray() noexcept = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    ~CArray() { std::free(m_data); }

    LONG GetSize() const noexcept { return m_count; }
    LONG GetCapacity() const noexcept { return m_capacity; }
    static constexpr LONG GrowthStep() noexcept { return kGrowBy; }

    TYPE GetAt(LONG position) const {
        CheckPosition(position);
        return m_data[position];
    }

    // Appends `element` at the end and gives its position.
    LONG Add(ARG_TYPE element) {
        Reserve(1);
        m_data[m_count] = element;
        return m_count++;
    }

    // Removes the element at `position`; the later ones move down by one.
    void RemoveAt(LONG position) {
        CheckPosition(position);
        LONG later = m_count - position - 1;
        if (later > 0)
            std::memmove(&m_data[position], &m_data[position + 1], static_cast<size_t>(later) * sizeof(TYPE));
        --m_count;
        std::memset(static_cast<void*>(&m_data[m_count]), 0, sizeof(TYPE));
    }

    // Removes every element, from the last to the first, then frees the storage.
    void RemoveAll() noexcept {
        while (m_count > 0) {
            --m_count;
            std::memset(static_cast<void*>(&m_data[m_count]), 0, sizeof(TYPE));
        }
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }

private:
    static constexpr LONG kGrowBy = 8;

    void CheckPosition(LONG position) const {
        if (position < 0 || position >= m_count)
            RaiseStatus(E_INVALIDARG);
    }

    // Makes room for `inserted` more elements.
    void Reserve(LONG inserted) {
        if (inserted <= m_capacity - m_count)
            return;
        LONG growth = (inserted + kGrowBy - 1) / kGrowBy * kGrowBy;
        if (growth > 0x7FFFFFFF - m_capacity)
            RaiseStatus(E_OUTOFMEMORY);
        LONG capacity = m_capacity + growth;
        auto* grown = static_cast<TYPE*>(std::calloc(static_cast<size_t>(capacity), sizeof(TYPE)));
        if (!grown)
            RaiseStatus(E_OUTOFMEMORY);
        if (m_count > 0)
            std::memcpy(static_cast<void*>(grown), m_data, static_cast<size_t>(m_count) * sizeof(TYPE));
        std::free(m_data);
        m_data = grown;
        m_capacity = capacity;
    }

    TYPE* m_data = nullptr;
    LONG m_capacity = 0;
    LONG m_count = 0;
};
