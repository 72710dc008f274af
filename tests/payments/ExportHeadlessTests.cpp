// The export in a program without the stand-in's desktop, as in a process that has no interactive
// desktop: the batch dialog cannot be shown (DialogBoxParamA gives -1), and the export ends as one
// the user cancelled, with no file written and nothing stored for the next batch.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <testcontrols/shell_folders.h>

#include "common/ComTestHelpers.h"
#include "common/FixedClock.h"
#include "common/PaymentTestSupport.h"
#include "common/TempFolder.h"
#include "component/BankPaymentService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"
#include "settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

TEST(ExportWithoutADesktop, EndsAsCancelledWithNoFileAndNothingStored) {
    ASSERT_NO_FATAL_FAILURE(componenttest::EnterApartment());
    TempFolder folder;
    fs::create_directories(folder.Path() / "data" / "TARQ" / "Tarq EBanking");
    fs::create_directories(folder.Path() / "out");
    standin::SetCommonAppDataFolder((folder.Path() / "data").string().c_str());
    SetSettingsFolderForTesting(nullptr);
    commontest::FixClock(commontest::LocalTime(2021, 4, 1, 10));
    {
        auto log = std::make_shared<hoststub::CallLog>();
        hoststub::ConfigurationRegistration configuration(log);
        ASSERT_HR(S_OK, configuration.Status());
        configuration.Settings().defaultFileName = "PAY";
        configuration.Settings().extension = "TXT";
        configuration.Settings().defaultDirectory = (folder.Path() / "out").string();
        auto* batch = new hoststub::PaymentBatchStub(log);
        batch->AddRef();
        auto* item = hoststub::PaymentItemStub::Create(paymenttest::GoodPayment(1.50), log);
        batch->Add(item);
        item->Release();
        auto* account =
            new hoststub::BankAccountStub(log, paymenttest::Wide("20-29-59"), paymenttest::Wide("63748472"));
        account->AddRef();
        IBankPaymentService* service = nullptr;
        ASSERT_HR(S_OK, ComObject<CBankPaymentService>::CreateInstance(nullptr, IID_IBankPaymentService,
                                                                       reinterpret_cast<void**>(&service)));

        EXPECT_HR(S_OK, service->ExportPayments(batch, account));
        LONG status = -99;
        EXPECT_HR(S_OK, service->get_Status(&status));
        EXPECT_EQ(3, status) << "cancelled";
        EXPECT_TRUE(fs::is_empty(folder.Path() / "out"));
        char value[300] = {};
        EXPECT_FALSE(ReadSetting(CString("DORVNetVolID202959_63748472"), value, sizeof value)) << value;

        EXPECT_EQ(0u, service->Release());
        EXPECT_EQ(1, batch->RefCount());
        EXPECT_EQ(1, account->RefCount());
        batch->Release();
        account->Release();
    }
    SetCalendarClock(nullptr);
    standin::SetCommonAppDataFolder(nullptr);
    componenttest::ClearThreadError();
    CoUninitialize();
}

} // namespace
