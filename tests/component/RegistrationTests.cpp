// Registration and unregistration of the component in HKEY_CLASSES_ROOT (on Windows the test
// prefix's own registry): the keys and values of each class, one clean set after registering
// twice, the bank's component category, what unregistration removes and leaves, and the type
// library with and without the host's type libraries registered. The registered module is the test
// program itself, which carries the module's resources.
#include <TarqDORVNet.h>
#include <winreg.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/RegistryProbe.h"
#include "component/ModuleState.h"
#include "component/Registration.h"

namespace {

using componenttest::Hex;
using componenttest::KeyExists;
using componenttest::KeyText;
using componenttest::Subkeys;
using componenttest::ValueNames;
using Strings = std::vector<std::string>;

// One row for each class the component registers. The word is the middle part of the program
// identifier, and the clsid text, braces included, is the key name under CLSID, so both are
// compared and looked up exactly as spelled here.
struct RegisteredClass {
    const char* word;
    const char* description;
    const char* clsid;
    // Decides whether the class key must hold an "Implemented Categories" subkey or must be
    // without one; both directions are checked.
    bool implementsBankCategory;
};

// The Bank stays first: the unregistration test reaches its class key as kClasses[0] and its
// program identifier as the literal "TarqDORVNet.Bank", and the two must belong to the same class.
const RegisteredClass kClasses[] = {
    {"Bank", "Bank Class", "{F8CFDF4F-3800-45F3-8435-B5D2528EE1C2}", true},
    {"BankServices", "BankServices Class", "{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}", false},
    {"BankPaymentService", "BankPaymentService Class", "{9412B230-96E4-46A0-AB4A-B3D929058E2A}", false},
    {"BankStatementService", "BankStatementService Class", "{51EC6462-6947-43C6-B2FF-DC7A957549E4}", false},
};
const char kTypeLibrary[] = "{49E65ACA-7DF2-4C1D-B74C-229F94610C0A}";
const char kBankCategory[] = "{4E28D2A2-EE93-11D3-8A15-00E029178D24}";

// For the Bank this gives "TarqDORVNet.Bank.1" when versioned and "TarqDORVNet.Bank" when not.
// CurVer under the unversioned key is expected to hold the versioned form.
std::string ProgId(const RegisteredClass& c, bool versioned) {
    return std::string("TarqDORVNet.") + c.word + (versioned ? ".1" : "");
}
// The subkey may be a path of several levels, such as "InprocServer32\\Stray". A null subkey gives
// the class key itself, without a trailing backslash.
std::string ClassKey(const RegisteredClass& c, const char* subkey = nullptr) {
    return std::string("CLSID\\") + c.clsid + (subkey ? std::string("\\") + subkey : std::string());
}

// The path is asked for through the same instance handle that ModuleState holds. The buffer starts
// zeroed, so a failed call yields an empty string.
std::string ModulePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(ModuleState::Get().Instance(), path, MAX_PATH);
    return path;
}

// Looks up version 1.0 of a type library for one locale. An empty result means that the lookup
// failed, and the callers read it as "not registered".
std::string RegisteredPath(REFGUID library, LCID locale) {
    BSTR path = nullptr;
    HRESULT status = QueryPathOfRegTypeLib(library, 1, 0, locale, &path);
    std::string narrow = SUCCEEDED(status) && path ? hoststub::Narrow(path) : std::string();
    // SysFreeString accepts null, so the failed lookup needs no branch of its own.
    SysFreeString(path);
    return narrow;
}

// Checks that every class is registered with exactly the keys and values of its script.
void ExpectOneCleanSet(commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    const std::string module = ModulePath();
    for (const RegisteredClass& c : kClasses) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.description, KeyText(HKEY_CLASSES_ROOT, ProgId(c, true)));
        EXPECT_EQ(c.clsid, KeyText(HKEY_CLASSES_ROOT, ProgId(c, true) + "\\CLSID"));
        // The whole list is compared, so a surplus subkey fails the test just as an absent one
        // does.
        EXPECT_EQ(Strings{"CLSID"}, Subkeys(HKEY_CLASSES_ROOT, ProgId(c, true)));
        EXPECT_EQ(c.description, KeyText(HKEY_CLASSES_ROOT, ProgId(c, false)));
        EXPECT_EQ(c.clsid, KeyText(HKEY_CLASSES_ROOT, ProgId(c, false) + "\\CLSID"));
        EXPECT_EQ(ProgId(c, true), KeyText(HKEY_CLASSES_ROOT, ProgId(c, false) + "\\CurVer"));
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as
        // the end of the macro's first argument.
        EXPECT_EQ((Strings{"CLSID", "CurVer"}), Subkeys(HKEY_CLASSES_ROOT, ProgId(c, false)));

        EXPECT_EQ(c.description, KeyText(HKEY_CLASSES_ROOT, ClassKey(c)));
        // A key's default value has the empty name, so a list of one empty string means that the
        // default value is set and no named value lies beside it. This is the line that notices
        // the "Stray" value of the registering twice test.
        EXPECT_EQ(Strings{""}, ValueNames(HKEY_CLASSES_ROOT, ClassKey(c)));
        EXPECT_EQ(ProgId(c, true), KeyText(HKEY_CLASSES_ROOT, ClassKey(c, "ProgID")));
        EXPECT_EQ(ProgId(c, false), KeyText(HKEY_CLASSES_ROOT, ClassKey(c, "VersionIndependentProgID")));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(c, "Programmable")));
        // This key says all it has to say by existing: it must not even have a default value.
        EXPECT_TRUE(ValueNames(HKEY_CLASSES_ROOT, ClassKey(c, "Programmable")).empty());
        EXPECT_EQ(module, KeyText(HKEY_CLASSES_ROOT, ClassKey(c, "InprocServer32")));
        EXPECT_EQ("Apartment", KeyText(HKEY_CLASSES_ROOT, ClassKey(c, "InprocServer32"), "ThreadingModel"));
        EXPECT_EQ(kTypeLibrary, KeyText(HKEY_CLASSES_ROOT, ClassKey(c, "TypeLib")));
        // None of these keys may have anything below it, which is how a leftover such as
        // InprocServer32\Stray is found.
        for (const char* subkey :
             {"InprocServer32", "ProgID", "Programmable", "TypeLib", "VersionIndependentProgID"})
            EXPECT_TRUE(Subkeys(HKEY_CLASSES_ROOT, ClassKey(c, subkey)).empty()) << subkey;

        // The category key has to stay first in this list, because the erase below drops the first
        // entry for the classes that are not in the category.
        Strings expected{"Implemented Categories", "InprocServer32", "ProgID",
                         "Programmable",           "TypeLib",        "VersionIndependentProgID"};
        if (!c.implementsBankCategory)
            expected.erase(expected.begin());
        EXPECT_EQ(expected, Subkeys(HKEY_CLASSES_ROOT, ClassKey(c)));
        if (c.implementsBankCategory) {
            EXPECT_EQ(Strings{kBankCategory},
                      Subkeys(HKEY_CLASSES_ROOT, ClassKey(c, "Implemented Categories")));
        }
    }
}

// Looks for the two program identifier keys and the class key of each class, then for the type
// library. The shared CLSID parent key is not looked at, since it is expected to outlive the
// component's own keys.
void ExpectNothingRegistered(commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    for (const RegisteredClass& c : kClasses) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ProgId(c, true))) << c.word;
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ProgId(c, false))) << c.word;
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(c))) << c.word;
    }
    EXPECT_EQ("", RegisteredPath(LIBID_TARQDORVNETLib, 0x0409));
}

// Each test starts and ends with the component's keys removed, so neither an earlier test nor an
// aborted run can decide its result.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, for a thread on which COM is already initialised, counts as success here, and
        // like S_OK it has to be matched by a CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(status)) << Hex(status);
        Clean();
    }
    void TearDown() override {
        Clean();
        CoUninitialize();
    }
    // Removes the keys directly instead of calling UnregisterServer, so that a fault in the code
    // under test cannot carry leftovers into the next test.
    static void Clean() {
        for (const RegisteredClass& c : kClasses) {
            componenttest::DeleteTree(HKEY_CLASSES_ROOT, ProgId(c, true));
            componenttest::DeleteTree(HKEY_CLASSES_ROOT, ProgId(c, false));
            componenttest::DeleteTree(HKEY_CLASSES_ROOT, ClassKey(c));
        }
        // The library is unregistered only when the lookup finds it. The system kind follows the
        // size of a pointer: 8 bytes select the 64-bit registration, 4 bytes the 32-bit one.
        if (!RegisteredPath(LIBID_TARQDORVNETLib, 0x0409).empty())
            UnRegisterTypeLib(LIBID_TARQDORVNETLib, 1, 0, 0x0409, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    }
};

TEST_F(Registration, EntersEveryClassWithItsKeysAndValues) {
    ASSERT_HR(S_OK, RegisterServer());
    ExpectOneCleanSet();
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

TEST_F(Registration, RegisteringTwiceLeavesOneCleanSet) {
    ASSERT_HR(S_OK, RegisterServer());
    // Between the two registrations each class gets surplus keys and a surplus value, which have
    // to disappear, and a wrong module path and a wrong CurVer, which have to be overwritten.
    for (const RegisteredClass& c : kClasses) {
        // Two levels deep on purpose: Windows' plain key deletion refuses a key that still has
        // subkeys, so clearing this one takes a recursive removal.
        ASSERT_TRUE(
            componenttest::SetKeyText(HKEY_CLASSES_ROOT, ClassKey(c, "Stray\\Deeper"), nullptr, "old"));
        ASSERT_TRUE(componenttest::SetKeyText(HKEY_CLASSES_ROOT, ClassKey(c, "InprocServer32\\Stray"),
                                              nullptr, "old"));
        // Here the third argument names a value, so this adds a second value to the class key; the
        // calls that pass nullptr write the default value.
        ASSERT_TRUE(componenttest::SetKeyText(HKEY_CLASSES_ROOT, ClassKey(c), "Stray", "old"));
        ASSERT_TRUE(componenttest::SetKeyText(HKEY_CLASSES_ROOT, ClassKey(c, "InprocServer32"), nullptr,
                                              "C:\\Old\\Place\\TarqDORVNet.dll"));
        ASSERT_TRUE(componenttest::SetKeyText(HKEY_CLASSES_ROOT, ProgId(c, false) + "\\CurVer", nullptr,
                                              "TarqDORVNet.Old.0"));
    }
    ASSERT_HR(S_OK, RegisterServer());
    ExpectOneCleanSet();
}

TEST_F(Registration, UnregisteringRemovesTheClassesAndLeavesClsidAndForeignKeys) {
    ASSERT_HR(S_OK, RegisterServer());
    ASSERT_TRUE(
        componenttest::SetKeyText(HKEY_CLASSES_ROOT, "TarqDORVNet.Bank\\Someone Else's", nullptr, "theirs"));
    // A foreign category under the Bank's own class key gets no protection:
    // ExpectNothingRegistered below wants the whole class key gone. Only the program identifier
    // key is kept for a foreign subkey.
    ASSERT_TRUE(componenttest::SetKeyText(
        HKEY_CLASSES_ROOT, ClassKey(kClasses[0], "Implemented Categories\\{Other}"), nullptr, ""));

    ASSERT_HR(S_OK, UnregisterServer());

    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_EQ(Strings{"Someone Else's"}, Subkeys(HKEY_CLASSES_ROOT, "TarqDORVNet.Bank"))
        << "a program identifier key that holds someone else's subkey stays, without ours";
    // The surviving key has to go first, because ExpectNothingRegistered also demands that
    // "TarqDORVNet.Bank" does not exist.
    componenttest::DeleteTree(HKEY_CLASSES_ROOT, "TarqDORVNet.Bank");
    ExpectNothingRegistered();

    EXPECT_HR(S_OK, UnregisterServer()) << "nothing left to remove";
}

TEST_F(Registration, OnlyTheBankEntersTheCategoryAndUnregisteringTakesItAway) {
    ASSERT_HR(S_OK, RegisterServer());
    for (const RegisteredClass& c : kClasses) {
        EXPECT_EQ(c.implementsBankCategory,
                  KeyExists(HKEY_CLASSES_ROOT, ClassKey(c, "Implemented Categories")))
            << c.word;
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(c, "Required Categories"))) << c.word;
    }
    ASSERT_HR(S_OK, UnregisterServer());
    for (const RegisteredClass& c : kClasses)
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(c))) << c.word;
}

// The host's type libraries, registered or not as a test needs them, and put back as they were.
class HostTypeLibraries {
public:
    // The present state is recorded before a test changes it, so the object has to be created
    // ahead of any change to these registrations. An empty originalPath means that the library was
    // not registered.
    HostTypeLibraries() {
        for (Library& library : m_libraries)
            library.originalPath = RegisteredPath(*library.id, 0);
    }
    // Only a difference is undone: a library that the test added is removed, and one that the test
    // removed is registered again from its old path. As a local of the test body the object is
    // destroyed before TearDown, while COM is still initialised.
    ~HostTypeLibraries() {
        for (Library& library : m_libraries) {
            if (library.originalPath.empty() && !RegisteredPath(*library.id, 0).empty())
                UnRegisterTypeLib(*library.id, 1, 0, 0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
            else if (!library.originalPath.empty() && RegisteredPath(*library.id, 0).empty())
                Register(library.originalPath);
        }
    }

    // Takes every host library out of the registry.
    void Unregister() {
        for (Library& library : m_libraries) {
            // Unregistering is expected to return S_OK, so libraries that are not registered are
            // passed over.
            if (!RegisteredPath(*library.id, 0).empty()) {
                EXPECT_HR(S_OK, UnRegisterTypeLib(*library.id, 1, 0, 0,
                                                  sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32));
            }
        }
    }

    // Registers every host library that is not, from the build's copies beside the test program.
    // False when the platform cannot load them (there are no type libraries off Windows).
    bool RegisterFromBuild() {
        std::string folder = ModulePath();
        // Keeps the text up to and including the last separator: "C:\build\tests.exe" becomes
        // "C:\build\". Without a separator find_last_of gives npos, adding 1 wraps to 0, and the
        // folder becomes empty, which leaves a relative file name.
        folder.erase(folder.find_last_of("\\/") + 1);
        // Stops at the first library that fails. Those registered before it are taken out again by
        // the destructor.
        for (Library& library : m_libraries) {
            if (RegisteredPath(*library.id, 0).empty() && !Register(folder + library.file))
                return false;
        }
        return true;
    }

private:
    struct Library {
        const GUID* id;
        const char* file;
        std::string originalPath;
    };

    // Returns false quietly when the file cannot be loaded, which lets the caller skip its test,
    // but a library that loads and then fails to register is also recorded as a test failure.
    static bool Register(const std::string& path) {
        std::vector<OLECHAR> wide(path.begin(), path.end());
        wide.push_back(0);
        ITypeLib* library = nullptr;
        // REGKIND_NONE loads the library without touching the registry, so the registration
        // happens only in the explicit call below and its status can be checked.
        if (FAILED(LoadTypeLibEx(wide.data(), REGKIND_NONE, &library)))
            return false;
        HRESULT status = RegisterTypeLib(library, wide.data(), nullptr);
        library->Release();
        EXPECT_HR(S_OK, status) << path;
        return SUCCEEDED(status);
    }

    Library m_libraries[3] = {{&LIBID_TarqEBanking, "TarqEBanking.tlb", {}},
                              {&LIBID_TarqBankPayments, "TarqBankPayments.tlb", {}},
                              {&LIBID_TarqBankReconciliation, "TarqBankReconciliation.tlb", {}}};
};

TEST_F(Registration, WithoutTheHostsTypeLibrariesTheClassesAreRegisteredAlone) {
    HostTypeLibraries host;
    host.Unregister();
    ASSERT_HR(S_OK, RegisterServer());
    // The classes' TypeLib subkeys are expected here too: they name the library's identifier
    // whether or not the library itself is registered.
    ExpectOneCleanSet();
    EXPECT_EQ("", RegisteredPath(LIBID_TARQDORVNETLib, 0x0409)) << "the type library is left out";
    ASSERT_HR(S_OK, UnregisterServer());
    ExpectNothingRegistered();
}

TEST_F(Registration, WithTheHostsTypeLibrariesTheTypeLibraryIsRegisteredAndRemoved) {
    HostTypeLibraries host;
    if (!host.RegisterFromBuild())
        GTEST_SKIP() << "this platform has no type libraries";
    ASSERT_HR(S_OK, RegisterServer());
    // The library is registered under the module's own path, not under that of a separate .tlb
    // file.
    EXPECT_EQ(ModulePath(), RegisteredPath(LIBID_TARQDORVNETLib, 0x0409));
    ITypeLib* library = nullptr;
    ASSERT_HR(S_OK, LoadRegTypeLib(LIBID_TARQDORVNETLib, 1, 0, 0x0409, &library));
    ITypeInfo* bank = nullptr;
    // A plain expectation, not an assertion, so that a failure still reaches the Release calls;
    // bank then stays null and is skipped.
    EXPECT_HR(S_OK, library->GetTypeInfoOfGuid(IID_IBank, &bank));
    if (bank)
        bank->Release();
    library->Release();

    // Registering over an existing registration has to succeed as well, and a single
    // unregistration must then remove everything.
    ASSERT_HR(S_OK, RegisterServer()) << "registering again";
    ASSERT_HR(S_OK, UnregisterServer());
    ExpectNothingRegistered();
}

} // namespace
