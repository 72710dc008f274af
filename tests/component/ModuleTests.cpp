// The module as a host loads it: exactly the four entry points, its class objects through
// DllGetClassObject, and DllCanUnloadNow while an instance lives and after. The build puts a copy
// of the module beside this program.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ComTestHelpers.h"
#include "common/ModuleFixture.h"
#include "common/RegistryProbe.h"

namespace {

using componenttest::Hr;

using Module = componenttest::ModuleFixture;

// GetProcAddress gives null for a name that is not exported. The first list must be found; the
// second samples internal functions that must stay hidden.
TEST_F(Module, ExportsTheFourEntryPointsOnly) {
    for (const char* name :
         {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module_, name))) << name;
    for (const char* name : {"DllMain", "GetClassObject", "CanUnloadNow", "RegisterServer", "AttachModule",
                             "RunRegistrationScript"})
        EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(module_, name))) << name;
}

// Follows the module through its whole life: idle, with a class object, with a bank, with just the
// collection, idle again, then held by LockServer alone. The order of the releases matters, since
// each step removes one reason to stay loaded.
TEST_F(Module, MakesABankAndMayBeUnloadedOnlyWhenEverythingIsReleased) {
    EXPECT_HR(S_OK, canUnloadNow_());
    // Points at itself to be non-null, so the null found afterwards must have been written by the
    // refused call.
    void* unknown = &unknown;
    EXPECT_HR(Hr(0x80040111), getClassObject_(IID_IBank, IID_IClassFactory, &unknown));
    EXPECT_EQ(nullptr, unknown);

    IClassFactory* factory = nullptr;
    ASSERT_HR(S_OK, getClassObject_(CLSID_Bank, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    IClassFactory* again = nullptr;
    ASSERT_HR(S_OK, getClassObject_(CLSID_Bank, IID_IClassFactory, reinterpret_cast<void**>(&again)));
    // Both requests hand out the same class object, each with a reference of its own, so both must
    // be released.
    EXPECT_EQ(factory, again);
    again->Release();

    ITarqBank* bank = nullptr;
    ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_ITarqBank, reinterpret_cast<void**>(&bank)));
    // One reference remains that the test does not hold. It does not count against unloading, as
    // the later S_OK from canUnloadNow_ shows.
    EXPECT_EQ(1u, factory->Release());
    LONG version = 0;
    EXPECT_HR(S_OK, bank->get_Version(&version));
    EXPECT_EQ(1, version);
    ITarqBankServices* services = nullptr;
    ASSERT_HR(S_OK, bank->get_Services(&services));
    LONG count = 0;
    EXPECT_HR(S_OK, services->get_Count(&count));
    EXPECT_EQ(2, count);

    EXPECT_HR(S_FALSE, canUnloadNow_()) << "the host holds the bank";
    // Reaching zero here means that the collection obtained from the bank does not keep the bank
    // alive.
    EXPECT_EQ(0u, bank->Release());
    // The collection alone is enough to hold the module.
    EXPECT_HR(S_FALSE, canUnloadNow_()) << "the host holds the collection";
    EXPECT_EQ(0u, services->Release());
    EXPECT_HR(S_OK, canUnloadNow_());

    ASSERT_HR(S_OK,
              getClassObject_(CLSID_BankServices, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    // The lock is counted apart from references to the class object: after the release below the
    // module still may not be unloaded.
    EXPECT_HR(S_OK, factory->LockServer(TRUE));
    factory->Release();
    EXPECT_HR(S_FALSE, canUnloadNow_()) << "the host called LockServer";
    // The earlier pointer was given back, so the class object is fetched anew. The unlock pairs
    // with the lock although it comes through another request.
    ASSERT_HR(S_OK,
              getClassObject_(CLSID_BankServices, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_HR(S_OK, factory->LockServer(FALSE));
    factory->Release();
    EXPECT_HR(S_OK, canUnloadNow_());
}

// Registers for real through the loaded module, reads the entries back and removes them again.
TEST_F(Module, RegistersItselfAsTheInProcessServerOfEachClass) {
    // The fixture's other entry points are members; these two are looked up here. The result of
    // GetProcAddress has a generic function type and has to be cast to the real signature before
    // the call.
    auto registerServer =
        reinterpret_cast<PlainEntry>(reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
    auto unregisterServer =
        reinterpret_cast<PlainEntry>(reinterpret_cast<void*>(GetProcAddress(module_, "DllUnregisterServer")));
    ASSERT_NE(nullptr, registerServer);
    ASSERT_NE(nullptr, unregisterServer);
    char modulePath[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameA(module_, modulePath, MAX_PATH));
    char programPath[MAX_PATH] = {};
    // A null handle names the running program. The two paths must differ, or the check below could
    // not tell whether the module registered its own file or that of the process that loaded it.
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, programPath, MAX_PATH));
    ASSERT_STRNE(programPath, modulePath);

    HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(initialised)) << componenttest::Hex(initialised);
    EXPECT_HR(S_OK, registerServer());
    // Bank, BankServices, BankPaymentService and BankStatementService, the four classes the module
    // registers.
    for (const char* clsid :
         {"{F8CFDF4F-3800-45F3-8435-B5D2528EE1C2}", "{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}",
          "{9412B230-96E4-46A0-AB4A-B3D929058E2A}", "{51EC6462-6947-43C6-B2FF-DC7A957549E4}"}) {
        std::string server = std::string("CLSID\\") + clsid + "\\InprocServer32";
        EXPECT_EQ(std::string(modulePath), componenttest::KeyText(HKEY_CLASSES_ROOT, server)) << clsid;
    }
    // The name without a version points to the versioned one through CurVer.
    EXPECT_EQ("TarqDORVNet.BankServices.1",
              componenttest::KeyText(HKEY_CLASSES_ROOT, "TarqDORVNet.BankServices\\CurVer"));
    EXPECT_HR(S_OK, unregisterServer());
    EXPECT_FALSE(componenttest::KeyExists(HKEY_CLASSES_ROOT, "TarqDORVNet.BankServices"));
    EXPECT_HR(S_OK, canUnloadNow_()) << "registration makes no instance";
    CoUninitialize();
}

} // namespace
