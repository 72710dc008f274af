// Registers the host's three type libraries in the test prefix, as the host application's
// installation does before any bank component is installed: the component's type library imports
// them, so its registration, and late binding to it, need them registered. The build puts the
// libraries beside this program. Registering a library that is already registered replaces its
// keys with the same ones, so the step can run on every test run.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ComTestHelpers.h"

namespace {

struct HostLibrary {
    const GUID* id;
    const char* file;
};

const HostLibrary kHostLibraries[] = {
    {&LIBID_TarqEBanking, "TarqEBanking.tlb"},
    {&LIBID_TarqBankPayments, "TarqBankPayments.tlb"},
    {&LIBID_TarqBankReconciliation, "TarqBankReconciliation.tlb"},
};

using hoststub::Wide;

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

TEST(HostTypeLibraries, AreRegisteredFromTheirFilesAndLoadByIdentifier) {
    for (const HostLibrary& library : kHostLibraries) {
        SCOPED_TRACE(library.file);
        const std::string path = ProgramFolder() + library.file;
        ITypeLib* loaded = nullptr;
        ASSERT_HR(S_OK, LoadTypeLibEx(Wide(path).c_str(), REGKIND_REGISTER, &loaded));
        TLIBATTR* attributes = nullptr;
        ASSERT_HR(S_OK, loaded->GetLibAttr(&attributes));
        EXPECT_TRUE(IsEqualGUID(*library.id, attributes->guid));
        EXPECT_EQ(1, attributes->wMajorVerNum);
        EXPECT_EQ(0, attributes->wMinorVerNum);
        const LCID locale = attributes->lcid;
        loaded->ReleaseTLibAttr(attributes);
        loaded->Release();

        BSTR registeredText = nullptr;
        ASSERT_HR(S_OK, QueryPathOfRegTypeLib(*library.id, 1, 0, locale, &registeredText));
        std::string registered = hoststub::Narrow(registeredText);
        SysFreeString(registeredText);
        // Wine registers the path in its long form, with \\?\ before it: the same file.
        if (registered.rfind("\\\\?\\", 0) == 0)
            registered.erase(0, 4);
        EXPECT_EQ(0, lstrcmpiA(path.c_str(), registered.c_str())) << registered;
        ITypeLib* byIdentifier = nullptr;
        EXPECT_HR(S_OK, LoadRegTypeLib(*library.id, 1, 0, locale, &byIdentifier));
        if (byIdentifier)
            byIdentifier->Release();
    }
}

} // namespace
