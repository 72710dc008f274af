// Comparing names without regard to case, as the system compares the names of keys, sections and
// resources: only the letters A to Z have a case.
#pragma once

#include <string_view>

namespace standin {

inline char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool SameNoCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (Upper(left[i]) != Upper(right[i]))
            return false;
    }
    return true;
}

} // namespace standin
