// The registrar's script language against a scratch key of HKEY_CURRENT_USER: what registering
// creates and replaces, what removing takes away and leaves, the replacements in texts, scripts that
// are refused before anything changes, and the module's own scripts found as resources.
#include "registrar/Registrar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/RegistryProbe.h"

namespace {

using componenttest::KeyExists;
using componenttest::KeyText;
using componenttest::Subkeys;
using Strings = std::vector<std::string>;

const char kScratch[] = "Software\\DORVNet Tests\\Registrar";

const char kScript[] =
    "# A class, as the component's scripts write one.\n"
    "key     Thing.1 = Thing Class\n"
    "key     Thing.1\\CLSID = {0D15EA5E-0000-0000-0000-000000000001}\r\n"
    "\n"
    "   # Comment lines may be indented.\n"
    "keep    CLSID\n"
    "replace CLSID\\{0D15EA5E-0000-0000-0000-000000000001} = Thing Class\n"
    "replace CLSID\\{0D15EA5E-0000-0000-0000-000000000001}\\Programmable\n"
    "key\tCLSID\\{0D15EA5E-0000-0000-0000-000000000001}\\InprocServer32 =   %MODULE%  \n"
    "value   CLSID\\{0D15EA5E-0000-0000-0000-000000000001}\\InprocServer32 ThreadingModel=Apartment\n"
    "key     Literal = 100%% sure\n"
    "key     Empty =\n";
const char kClassKey[] = "CLSID\\{0D15EA5E-0000-0000-0000-000000000001}";
const ScriptReplacement kModule[] = {{"MODULE", "C:\\Program Files\\Tarq\\TarqDORVNet.dll"}};

class Registrar : public ::testing::Test {
protected:
    void SetUp() override {
        componenttest::DeleteTree(HKEY_CURRENT_USER, kScratch);
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, kScratch, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &root_, nullptr));
    }
    void TearDown() override {
        RegCloseKey(root_);
        componenttest::DeleteTree(HKEY_CURRENT_USER, kScratch);
    }
    HRESULT Run(const char* script, ScriptMode mode) {
        return RunRegistrationScript(root_, script, mode, kModule);
    }
    std::string ClassKey(const char* subkey = nullptr) {
        return subkey ? std::string(kClassKey) + "\\" + subkey : std::string(kClassKey);
    }

    HKEY root_ = nullptr;
};

TEST_F(Registrar, RegisteringCreatesTheKeysAndTextsOfTheScript) {
    ASSERT_HR(S_OK, Run(kScript, ScriptMode::Register));

    EXPECT_EQ("Thing Class", KeyText(root_, "Thing.1"));
    EXPECT_EQ("{0D15EA5E-0000-0000-0000-000000000001}", KeyText(root_, "Thing.1\\CLSID"));
    EXPECT_EQ("Thing Class", KeyText(root_, ClassKey()));
    EXPECT_EQ("C:\\Program Files\\Tarq\\TarqDORVNet.dll", KeyText(root_, ClassKey("InprocServer32")));
    EXPECT_EQ("Apartment", KeyText(root_, ClassKey("InprocServer32"), "ThreadingModel"));
    EXPECT_TRUE(KeyExists(root_, ClassKey("Programmable")));
    EXPECT_EQ(std::nullopt, KeyText(root_, ClassKey("Programmable"))) << "a key without a text has no value";
    EXPECT_EQ("100% sure", KeyText(root_, "Literal"));
    EXPECT_EQ("", KeyText(root_, "Empty"));
    EXPECT_EQ((Strings{"CLSID", "Empty", "Literal", "Thing.1"}), Subkeys(root_, ""));
    EXPECT_EQ((Strings{"InprocServer32", "Programmable"}), Subkeys(root_, ClassKey()));
}

TEST_F(Registrar, RegisteringAgainReplacesWhatReplaceNamesAndUpdatesTheRest) {
    ASSERT_HR(S_OK, Run(kScript, ScriptMode::Register));
    ASSERT_TRUE(componenttest::SetKeyText(root_, ClassKey("Stray\\Deeper"), nullptr, "left behind"));
    ASSERT_TRUE(componenttest::SetKeyText(root_, ClassKey(), "Stray", "value"));
    ASSERT_TRUE(componenttest::SetKeyText(root_, ClassKey("Programmable"), nullptr, "not empty"));
    ASSERT_TRUE(componenttest::SetKeyText(root_, "Thing.1", nullptr, "Old Description"));
    ASSERT_TRUE(componenttest::SetKeyText(root_, "Thing.1\\Someone Else's", nullptr, "theirs"));

    ASSERT_HR(S_OK, Run(kScript, ScriptMode::Register));

    EXPECT_EQ((Strings{"InprocServer32", "Programmable"}), Subkeys(root_, ClassKey()));
    EXPECT_EQ((Strings{""}), componenttest::ValueNames(root_, ClassKey()));
    EXPECT_EQ(std::nullopt, KeyText(root_, ClassKey("Programmable")));
    EXPECT_EQ("Thing Class", KeyText(root_, "Thing.1"));
    EXPECT_EQ((Strings{"CLSID", "Someone Else's"}), Subkeys(root_, "Thing.1")) << "only replace clears a key";
}

TEST_F(Registrar, RemovingTakesTheScriptsKeysAndLeavesKeptAndForeignOnes) {
    ASSERT_HR(S_OK, Run(kScript, ScriptMode::Register));
    ASSERT_TRUE(componenttest::SetKeyText(root_, "Thing.1\\Someone Else's", nullptr, "theirs"));
    ASSERT_TRUE(componenttest::SetKeyText(root_, ClassKey("Stray"), nullptr, "ours to remove"));

    ASSERT_HR(S_OK, Run(kScript, ScriptMode::Remove));

    EXPECT_EQ((Strings{"CLSID", "Thing.1"}), Subkeys(root_, ""));
    EXPECT_TRUE(Subkeys(root_, "CLSID").empty()) << "the replaced class key goes whole";
    EXPECT_EQ((Strings{"Someone Else's"}), Subkeys(root_, "Thing.1"));
    EXPECT_EQ("Thing Class", KeyText(root_, "Thing.1")) << "a key that stays keeps its text";

    EXPECT_HR(S_OK, Run(kScript, ScriptMode::Remove)) << "missing keys are passed over";
}

TEST_F(Registrar, ScriptsThatBreakTheRulesAreRefusedBeforeAnythingChanges) {
    const char* const scripts[] = {
        "key A = x\nregister B = y\n", // unknown statement
        "key A = x\nkey\n",            // no path
        "key A = x\nkey \\B = y\n",    // path from the root
        "key A = x\nkey B C = y\n",    // a second field where '=' belongs
        "key A = x\nkeep B = y\n",     // keep takes no text
        "key A = x\nvalue B = y\n",    // value without a name
        "key A = x\nvalue B Name\n",   // value without a text
        "key A = x\nkey B = %OTHER%\n",
        "key A = x\nkey B = 50% off\n",
    };
    for (const char* script : scripts) {
        EXPECT_HR(E_INVALIDARG, Run(script, ScriptMode::Register)) << script;
        EXPECT_HR(E_INVALIDARG, Run(script, ScriptMode::Remove)) << script;
        EXPECT_TRUE(Subkeys(root_, "").empty()) << script;
    }
}

TEST_F(Registrar, TheModulesScriptsAreItsRegistryResources) {
    struct Script {
        UINT id;
        const char* classKey;
    };
    const Script scripts[] = {
        {101, "replace CLSID\\{F8CFDF4F-3800-45F3-8435-B5D2528EE1C2} = Bank Class"},
        {102, "replace CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500} = BankServices Class"},
        {103, "replace CLSID\\{9412B230-96E4-46A0-AB4A-B3D929058E2A} = BankPaymentService Class"},
        {104, "replace CLSID\\{51EC6462-6947-43C6-B2FF-DC7A957549E4} = BankStatementService Class"},
    };
    for (const Script& expected : scripts) {
        std::string_view script;
        ASSERT_HR(S_OK, LoadRegistrationScript(nullptr, expected.id, script)) << expected.id;
        EXPECT_NE(std::string_view::npos, script.find(expected.classKey)) << expected.id;
    }
    std::string_view missing = "left as it was";
    EXPECT_HR(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND),
              LoadRegistrationScript(nullptr, 105, missing));
    EXPECT_TRUE(missing.empty());
}

} // namespace
