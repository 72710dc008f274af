// The stand-in's component category manager (comcat.h): class categories kept as registry keys.
#include <windows.h>
#include <comcat.h>
#include <initguid.h>
#include <winreg.h>

#include <cstdio>

#include "system_classes.h"

// Provides a class factory for one built-in class and, through it, an object that adds and deletes
// keys under HKEY_CLASSES_ROOT. SystemClassObject matches the class identifier and returns the
// factory, whose CreateInstance hands out the one manager. The manager's methods for implemented
// and required categories all lead to CategoryKeys, which does the registry work. Factory and
// manager are function-local statics with fixed reference counts, so releasing them never destroys
// them.
DEFINE_OLEGUID(CLSID_StdComponentCategoriesMgr, 0x0002e005, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_ICatRegister, 0x0002e012, 0x0000, 0x0000);

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the platform writes identifiers in the registry.
void GuidText(REFGUID guid, char (&text)[39]) {
    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) and a terminator. Passing the
    // array by reference keeps its size in the type, so sizeof gives 39 and not the size of a
    // pointer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

// Works through the list in order and stops at the first failure; keys already created or deleted
// stay so. A count of zero succeeds even with a null list.
HRESULT CategoryKeys(REFCLSID clsid, const char* kind, ULONG count, const CATID* categories, bool enter) {
    if (count > 0 && categories == nullptr)
        return E_POINTER;
    char classText[39];
    GuidText(clsid, classText);
    for (ULONG i = 0; i < count; ++i) {
        char categoryText[39];
        GuidText(categories[i], categoryText);
        char path[160];
        // The longest path has 6 + 38 + 1 + 22 + 1 + 38 = 106 characters, with "Implemented
        // Categories" as the kind, and so fits the buffer.
        std::snprintf(path, sizeof path, "CLSID\\%s\\%s\\%s", classText, kind, categoryText);
        LONG status;
        if (enter) {
            HKEY key = nullptr;
            // An existing key is simply opened, so registering a category twice succeeds. The
            // key's presence is the whole record; no value is written.
            status = RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                     nullptr, &key, nullptr);
            if (status == ERROR_SUCCESS)
                RegCloseKey(key);
        } else {
            // Only the category's own key goes; the keys above it stay. One that is already absent
            // counts as removed, so repeating the call succeeds.
            status = RegDeleteKeyA(HKEY_CLASSES_ROOT, path);
            if (status == ERROR_FILE_NOT_FOUND)
                status = ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

// One manager serves every caller; it keeps nothing of its own, so its count is not kept either.
class CategoryManager final : public ICatRegister {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ICatRegister))
            return E_NOINTERFACE;
        *out = static_cast<ICatRegister*>(this);
        return S_OK;
    }
    // The fixed counts never reach zero, so no caller is told that the object is gone.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE RegisterCategories(ULONG, CATEGORYINFO[]) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnRegisterCategories(ULONG, CATID[]) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterClassImplCategories(REFCLSID clsid, ULONG count,
                                                          CATID categories[]) override {
        return CategoryKeys(clsid, "Implemented Categories", count, categories, true);
    }
    HRESULT STDMETHODCALLTYPE UnRegisterClassImplCategories(REFCLSID clsid, ULONG count,
                                                            CATID categories[]) override {
        return CategoryKeys(clsid, "Implemented Categories", count, categories, false);
    }
    HRESULT STDMETHODCALLTYPE RegisterClassReqCategories(REFCLSID clsid, ULONG count,
                                                         CATID categories[]) override {
        return CategoryKeys(clsid, "Required Categories", count, categories, true);
    }
    HRESULT STDMETHODCALLTYPE UnRegisterClassReqCategories(REFCLSID clsid, ULONG count,
                                                           CATID categories[]) override {
        return CategoryKeys(clsid, "Required Categories", count, categories, false);
    }
};

class CategoryManagerClass final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // The manager is shared by all callers, so it cannot become part of one caller's outer
        // object.
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // Built on the first call; later calls return the same object, so two creations yield
        // equal pointers.
        static CategoryManager manager;
        return manager.QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

} // namespace

// Null makes CoGetClassObject answer REGDB_E_CLASSNOTREG. The pointer is returned without AddRef
// although CoGetClassObject releases it, which works because this factory's count is fixed; a
// class with a real count would need an AddRef here.
IUnknown* standin::SystemClassObject(REFCLSID clsid) {
    static CategoryManagerClass categoryManagerClass;
    if (!IsEqualCLSID(clsid, CLSID_StdComponentCategoriesMgr))
        return nullptr;
    return static_cast<IClassFactory*>(&categoryManagerClass);
}
