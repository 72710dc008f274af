// The component module loaded as a host loads it, from the copy the build puts beside the program
// (DORVNET_MODULE_FILE), with its class object and unload entry points; freed after each test.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#ifndef DORVNET_MODULE_FILE
#error "the build names the module file (DORVNET_MODULE_FILE)"
#endif

namespace componenttest {

class ModuleFixture : public ::testing::Test {
public:
    using GetClassObjectEntry = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using PlainEntry = HRESULT(STDAPICALLTYPE*)();

protected:
    void SetUp() override {
        module_ = LoadLibraryA(DORVNET_MODULE_FILE);
        ASSERT_NE(nullptr, module_) << DORVNET_MODULE_FILE << ": error " << GetLastError();
        getClassObject_ = reinterpret_cast<GetClassObjectEntry>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        canUnloadNow_ =
            reinterpret_cast<PlainEntry>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
        ASSERT_NE(nullptr, getClassObject_);
        ASSERT_NE(nullptr, canUnloadNow_);
    }
    void TearDown() override {
        if (module_) {
            EXPECT_TRUE(FreeLibrary(module_));
        }
    }

    HMODULE module_ = nullptr;
    GetClassObjectEntry getClassObject_ = nullptr;
    PlainEntry canUnloadNow_ = nullptr;
};

} // namespace componenttest
