// Registration against a registry that refuses changes under one key (the linux stand-in's failure
// plan): registering and unregistering stop at the class that fails, the classes before it staying
// as they were made, and the registrar keeps the statements it completed. Also the stand-in host's
// registry file, which keeps what registration entered.
#include <TarqDORVNet.h>
#include <winreg.h>
#include <testcontrols/registry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/ComTestHelpers.h"
#include "common/RegistryProbe.h"
#include "common/TempFolder.h"
#include "registrar/Registrar.h"
#include "component/Registration.h"

namespace {

using componenttest::Hex;
using componenttest::KeyExists;
using componenttest::KeyText;

// Listed in the order in which registration works through the classes. The tests below depend on
// it: a failure at one class leaves those after it untouched.
const char kBankClass[] = "CLSID\\{F8CFDF4F-3800-45F3-8435-B5D2528EE1C2}";
const char kServicesClass[] = "CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}";
const char kPaymentClass[] = "CLSID\\{9412B230-96E4-46A0-AB4A-B3D929058E2A}";
const char kStatementClass[] = "CLSID\\{51EC6462-6947-43C6-B2FF-DC7A957549E4}";

class RegistrationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        standin::UseMemoryRegistry();
        HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(SUCCEEDED(status)) << Hex(status);
    }
    void TearDown() override {
        // The plan and the registry are shared by the whole process. Both are reset so that a
        // planned refusal does not reach the next test.
        standin::FailRegistryChanges("", ERROR_SUCCESS);
        standin::UseMemoryRegistry();
        CoUninitialize();
    }
};

// Two rounds with the refusal moved further along. In the first the bank is complete and the
// collection fails at its versioned name; in the second the collection gets through and the
// payment service fails.
TEST_F(RegistrationFailure, RegisteringStopsAtTheClassThatCannotBeWritten) {
    standin::FailRegistryChanges("HKEY_CLASSES_ROOT\\TarqDORVNet.BankServices.1", ERROR_ACCESS_DENIED);
    // The registry's error code comes back wrapped as an HRESULT: ERROR_ACCESS_DENIED is 5, giving
    // 0x80070005.
    EXPECT_HR(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), RegisterServer());
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string(kBankClass) + "\\InprocServer32"));
    EXPECT_TRUE(
        KeyExists(HKEY_CLASSES_ROOT, std::string(kBankClass) +
                                         "\\Implemented Categories\\{4E28D2A2-EE93-11D3-8A15-00E029178D24}"))
        << "the bank was registered whole before the collection failed";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TarqDORVNet.BankServices.1"));
    // Absent although the refusal names another key: the script stops at the versioned name and
    // does not get as far as the class key.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kServicesClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kPaymentClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kStatementClass));

    // Takes the place of the first plan, as the collection can now be written. Registering again
    // over the bank's existing entries is allowed.
    standin::FailRegistryChanges(std::string("HKEY_CLASSES_ROOT\\") + kPaymentClass, ERROR_ACCESS_DENIED);
    EXPECT_HR(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), RegisterServer());
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string(kServicesClass) + "\\InprocServer32"));
    EXPECT_EQ("TarqDORVNet.BankPaymentService.1",
              KeyText(HKEY_CLASSES_ROOT, "TarqDORVNet.BankPaymentService\\CurVer"))
        << "the failing class's script got as far as its class key";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kPaymentClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kStatementClass));
}

// Registers everything before the refusal is planned, then removes. Classes go in the same order
// as they came, so the bank is gone while the collection's class key and the two classes after it
// remain.
TEST_F(RegistrationFailure, UnregisteringStopsAtTheClassThatCannotBeRemoved) {
    ASSERT_HR(S_OK, RegisterServer());
    standin::FailRegistryChanges(std::string("HKEY_CLASSES_ROOT\\") + kServicesClass, ERROR_ACCESS_DENIED);
    EXPECT_HR(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), UnregisterServer());
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kBankClass));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TarqDORVNet.Bank"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string(kServicesClass) + "\\InprocServer32"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kPaymentClass));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kStatementClass));
}

// Nothing is rolled back when the registry fails in the middle of a script: First stays and Third
// is not tried. This differs from a script with a syntax error, which is refused before its first
// statement.
TEST_F(RegistrationFailure, TheRegistrarKeepsTheStatementsBeforeTheFailingOne) {
    standin::FailRegistryChanges("HKEY_CLASSES_ROOT\\Second", ERROR_CANTWRITE);
    // The script uses no replacement; the entry just fills the parameter.
    const ScriptReplacement none[] = {{"MODULE", "unused"}};
    EXPECT_HR(HRESULT_FROM_WIN32(ERROR_CANTWRITE),
              RunRegistrationScript(HKEY_CLASSES_ROOT, "key First = 1\nkey Second = 2\nkey Third = 3\n",
                                    ScriptMode::Register, none));
    EXPECT_EQ("1", KeyText(HKEY_CLASSES_ROOT, "First"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Second"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Third"));
}

TEST_F(RegistrationFailure, TheStandInHostsRegistryFileKeepsTheRegistration) {
    const TempFolder folder;
    const std::filesystem::path file = folder.File("registry.txt");
    ASSERT_TRUE(standin::UseRegistryFile(file.string()));
    ASSERT_HR(S_OK, RegisterServer());
    standin::UseMemoryRegistry();
    ASSERT_TRUE(standin::UseRegistryFile(file.string()));
    EXPECT_EQ("Apartment", KeyText(HKEY_CLASSES_ROOT, std::string(kStatementClass) + "\\InprocServer32",
                                   "ThreadingModel"));
    ASSERT_HR(S_OK, UnregisterServer());
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ("DORVNet stand-in registry\n[HKEY_CLASSES_ROOT\\CLSID]\n", text.str());
    standin::UseMemoryRegistry();
}

} // namespace
