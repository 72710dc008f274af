// The statement import as the host runs it: the statement service's operations through its
// interface, with stand-ins for the configuration service, the statement file dialog, the bank
// account and the reconciliation target, checked from their shared call log.
#pragma once

#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/StatementFiles.h"
#include "component/BankStatementService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"

namespace statementtest {

inline const char kSettingsCall[] = "Configuration.GetStatementFileSettings(\"DORV Net\" zero-filled to 100)";



// A line of the account 401234 / 12345678 unless `accountNo` says otherwise.
inline std::string Line(const std::string& reference, const std::string& amount = "1.00",
                 const std::string& accountNo = "40123412345678") {
    // A caller whose amount holds a comma passes the quotes around it as well, or the comma would
    // split the field.
    return LayoutLine({{"ACCOUNTNO", accountNo},
                       {"VAL_DATE", "31/05/2010"},
                       {"FIELDAMOUN", amount},
                       {"TEXTLINE1", reference},
                       {"TEXTLINE2", "more"}});
}

class StatementImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(componenttest::EnterApartment());
        // Counted before the first stub is made, so that the comparison at the end of TearDown
        // covers those created here.
        liveBefore_ = hoststub::LiveStubObjects();
        log_ = std::make_shared<hoststub::CallLog>();
        configuration_ = std::make_unique<hoststub::ConfigurationRegistration>(log_);
        ASSERT_HR(S_OK, configuration_->Status());
        configuration_->Settings().statementSettings.fill(0x3C);
        dialog_ = std::make_unique<hoststub::StatementFileDialogRegistration>(log_);
        ASSERT_HR(S_OK, dialog_->Status());
        // The host's sort code has hyphens and the statement lines have none: 40-12-34 with
        // 12345678 has to match 40123412345678.
        account_ = new hoststub::BankAccountStub(log_, Wide("40-12-34"), Wide("12345678"));
        // This is the fixture's own reference, and TearDown expects exactly this one to be left.
        account_->AddRef();
        target_ = new hoststub::BankStatementStub(log_);
        target_->AddRef();
        ASSERT_HR(S_OK, ComObject<CBankStatementService>::CreateInstance(
                            nullptr, IID_IBankStatementService, reinterpret_cast<void**>(&service_)));
    }

    // The order matters: the service goes first, so that references it still holds are given back
    // before the counts are checked. The stubs and registrations follow, then the live count, and
    // COM is left last, when nothing here needs it any more.
    void TearDown() override {
        if (service_) {
            // Release returns the number of references left, so anything but 0 means that one was
            // kept elsewhere.
            EXPECT_EQ(0u, service_->Release());
        }
        // Every reference the component took was given back.
        EXPECT_EQ(1, account_->RefCount());
        EXPECT_EQ(1, account_->Details().RefCount());
        EXPECT_EQ(1, target_->RefCount());
        account_->Release();
        target_->Release();
        dialog_.reset();
        configuration_.reset();
        EXPECT_EQ(liveBefore_, hoststub::LiveStubObjects());
        componenttest::ClearThreadError();
        CoUninitialize();
    }

    // Lets the user choose a file holding `text`.
    void Choose(const std::string& text) { dialog_->Script().fileName = Wide(files_.Write(text)); }

    HRESULT Import() { return service_->ImportStatement(account_, target_); }

    LONG Status() {
        // The start value keeps a call that writes nothing from passing as status 0.
        LONG status = -99;
        EXPECT_HR(S_OK, service_->get_Status(&status));
        return status;
    }

    // The references of the transactions posted, in order.
    std::vector<std::string> References() const {
        std::vector<std::string> references;
        for (const hostobjects::PostedTransaction& posted : target_->Posted())
            references.push_back(posted.reference ? hoststub::Narrow(posted.reference->c_str()) : "<none>");
        return references;
    }
    // The amounts and value dates posted, in order (-999 where none was set).
    std::vector<double> Amounts() const {
        std::vector<double> amounts;
        for (const hostobjects::PostedTransaction& posted : target_->Posted())
            amounts.push_back(posted.amount.value_or(-999));
        return amounts;
    }
    std::vector<double> Dates() const {
        std::vector<double> dates;
        for (const hostobjects::PostedTransaction& posted : target_->Posted())
            dates.push_back(posted.date.value_or(-999));
        return dates;
    }
    std::vector<LONG> Ids() const {
        std::vector<LONG> ids;
        for (const hostobjects::PostedTransaction& posted : target_->Posted())
            ids.push_back(posted.id.value_or(-1));
        return ids;
    }
    std::vector<std::string> Calls(const char* prefix) const { return log_->Matching(prefix); }

    statementtest::TempFiles files_;
    std::shared_ptr<hoststub::CallLog> log_;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration_;
    std::unique_ptr<hoststub::StatementFileDialogRegistration> dialog_;
    // These raw pointers each own one reference, which TearDown releases by hand.
    hoststub::BankAccountStub* account_ = nullptr;
    hoststub::BankStatementStub* target_ = nullptr;
    IBankStatementService* service_ = nullptr;
    LONG liveBefore_ = 0;
};

} // namespace statementtest
