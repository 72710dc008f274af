// The initialization-file functions of the linux stand-in over a settings file made from the input.
//
// The input's first two bytes give the length of an operation stream that follows them; the rest
// of the input is the file. Operations read values into buffers of any size and write values, the
// two calls the settings store makes. A value written is read back as written; every answer fits its
// buffer and is terminated.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

// A name that the file's own syntax cannot misread: not empty, no brackets, equals sign, line end
// or zero byte, nothing blank around it. Gives "name" when the input's text is not one.
std::string Name(fuzz::Input& input) {
    std::string_view text = input.Text(12);
    std::string name;
    for (char c : text) {
        if (c != '[' && c != ']' && c != '=' && c != '\r' && c != '\n' && c != '\0' && c != ' ' &&
            c != '\t') {
            name += c;
        }
    }
    return name.empty() ? std::string("name") : name;
}

// A value that reads back as written: no line end or zero byte, nothing blank around it, not
// enclosed in quotation marks.
std::string Value(fuzz::Input& input) {
    std::string_view text = input.Text(40);
    std::string value;
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != '\0') {
            value += c;
        }
    }
    size_t first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string()
                                       : value.substr(first, value.find_last_not_of(" \t") - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value.insert(0, "x");
    }
    return value;
}

// A buffer size: mostly small, so that cutting is exercised, sometimes large.
DWORD BufferSize(fuzz::Input& input) {
    uint8_t kind = input.Byte();
    return kind < 0xC0 ? static_cast<DWORD>(kind % 24 + 1) : static_cast<DWORD>(kind) * 16;
}

// Reads one value into a buffer of `size` characters placed so that AddressSanitizer sees any write past it.
std::string Read(const char* section, const char* key, const char* fallback, DWORD size, const char* file) {
    std::vector<char> buffer(size, '\x7F');
    DWORD copied = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file);
    fuzz::Check(copied < size, "an answer that leaves room for its terminator");
    fuzz::Check(buffer[copied] == '\0', "an answer that is terminated");
    return std::string(buffer.data(), copied);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "/settings.ini";
    if (size < 2) {
        return 0;
    }
    size_t operations = std::min<size_t>(static_cast<size_t>(data[0] | data[1] << 8), size - 2);
    fuzz::WriteFile(
        path, std::string_view(reinterpret_cast<const char*>(data + 2 + operations), size - 2 - operations));
    fuzz::Input input(data + 2, operations);
    const char* file = path.c_str();

    while (!input.Empty()) {
        uint8_t op = input.Byte();
        std::string section = Name(input);
        std::string key = Name(input);
        switch (op % 2) {
        case 0: { // a value, or the default when there is none
            std::string fallback = Value(input);
            DWORD buffer = BufferSize(input);
            std::string value = Read(section.c_str(), key.c_str(), fallback.c_str(), buffer, file);
            fuzz::Check(value.size() <= buffer - 1, "a value cut to its buffer");
            break;
        }
        case 1: { // write a value, then read it back
            std::string value = Value(input);
            fuzz::Check(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file) !=
                            FALSE,
                        "a write into a writable folder");
            // An empty value is found, and wins over the default.
            std::string back =
                Read(section.c_str(), key.c_str(), "\x01", static_cast<DWORD>(value.size() + 2), file);
            fuzz::Check(back == value, "a written value reads back");
            break;
        }
        }
    }
    return 0;
}
