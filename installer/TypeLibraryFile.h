// What a type library file (the MSFT format that widl writes and the platform's loader reads) says
// about itself that its registration needs: the library's identifier, version, locale, flags and
// help string, and each type's kind, flags, identifier and name. Read on the build machine, without
// the platform's loader, so that the installer packages can be made off Windows.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace installer {

// A file that is no type library, or one that ends or points outside itself.
class TypeLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A type's kind as the format numbers it (TYPEKIND).
enum class TypeKind : uint32_t { Enum = 0, Record, Module, Interface, Dispatch, Coclass, Alias, Union };

// TYPEFLAGS that decide how an interface is registered.
constexpr uint32_t kTypeFlagDual = 0x40;
constexpr uint32_t kTypeFlagOleAutomation = 0x100;

struct TypeInfoFacts {
    TypeKind kind;
    uint32_t flags;
    std::string guid; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; empty for none
    std::string name;
};

struct TypeLibraryFacts {
    std::string guid;
    uint16_t majorVersion;
    uint16_t minorVersion;
    uint32_t locale;
    uint16_t flags; // LIBFLAGS as stored in the file
    std::string helpString; // empty when the library has none
    std::vector<TypeInfoFacts> types;
};

// Reads the file's bytes; throws TypeLibraryError.
TypeLibraryFacts ReadTypeLibrary(const std::vector<unsigned char>& bytes);

} // namespace installer
