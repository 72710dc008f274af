// The stand-in's module resources. On Windows the resource compiler puts a module's resources into
// its image; off Windows the build compiles the same resource sources into tables that the module
// registers here while it loads (and withdraws while it unloads), so that the platform itself holds
// no resources of its own. LoadStringA, FindResourceA, DialogBoxParamA and LoadIconA read them.
//
// Every module of the process sees the resources registered by any module, whatever the handle it
// names, as the stand-in has always given them (two registrations of the same resources, the
// program's and its component module's, find the same texts).
#pragma once

#include <windef.h>

#include <cstddef>

namespace standin {

struct StringResource {
    UINT id;
    const char* text;
};

// A dialog template: its own line and its controls in template order, in dialog units.
struct DialogControlResource {
    int id;
    const char* windowClass;
    const char* text;
    int x, y, cx, cy;
    DWORD style, exStyle;
};
struct DialogResource {
    int id;
    int x, y, cx, cy;
    DWORD style, exStyle;
    const char* caption;
    int pointSize;
    const char* typeface;
    const DialogControlResource* controls;
    size_t controlCount;
};

// A resource read as raw data, such as a registration script (type "REGISTRY").
struct RawResource {
    const char* type;
    WORD id;
    const unsigned char* data;
    DWORD size;
};

struct ModuleResources {
    const StringResource* strings;
    size_t stringCount;
    const DialogResource* dialogs;
    size_t dialogCount;
    const int* icons; // known by number only
    size_t iconCount;
    const RawResource* raw;
    size_t rawCount;
};

// Registers a module's resources (kept by address: they must outlive the registration) and
// withdraws them again.
void RegisterModuleResources(const ModuleResources* resources) noexcept;
void UnregisterModuleResources(const ModuleResources* resources) noexcept;

} // namespace standin
