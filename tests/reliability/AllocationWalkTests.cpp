// Memory faults: every allocation of the component's main operations refused in turn.
//
// A walk runs an operation once to count the allocations it makes (every operator new of the
// process and every BSTR the platform allocates, through the one count of
// testcontrols/allocation_faults.h), then once for each of them with that allocation refused, and again
// with that one and every later one refused, as when memory runs out for good. Each run starts from
// the same state and must end as the operation's documentation allows: its success, or a status of
// the error convention (0x800AFFFD "Out of Memory", 0x8000FFFF, 0x8007000E where an error object
// could not be made or the object itself could not be created, 0x80020009 when a host object could
// not be made), or the outcome the operation documents for a host call that gives nothing. Nothing
// may crash, leak (LeakSanitizer checks after every run where it is built in; the host's references
// and objects and the component's objects are counted on every build) or be left half-written: no
// payment file from an export that did not complete, a settings file that still parses with each
// value old or new, every transaction the host received complete and in order.
#include <gtest/gtest.h>

#include <testcontrols/allocation_faults.h>
#include <testcontrols/debug_output.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "ReliabilityHost.h"
#include "component/Bank.h"
#include "component/BankServices.h"
#include "component/ClassObjects.h"
#include "component/ModuleState.h"
#include "statements/StatementImport.h"
#include "statements/TransactionFile.h"

#if defined(__SANITIZE_ADDRESS__)
#define DORVNET_LEAK_CHECK_EACH_RUN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORVNET_LEAK_CHECK_EACH_RUN 1
#endif
#endif
#ifdef DORVNET_LEAK_CHECK_EACH_RUN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using componenttest::Hex;
using componenttest::Hr;
using reliabilitytest::Host;
namespace fs = std::filesystem;

constexpr HRESULT kOutOfMemory = Hr(0x800AFFFD);
constexpr HRESULT kUnexpected = Hr(0x8000FFFF);
constexpr HRESULT kFailedHostCall = Hr(0x80020009);
constexpr HRESULT kInvalidArgument = Hr(0x800AFFFC);

// How the refused allocations of one run are chosen.
enum class Refusal { None, One, FromThenOn };

// The statuses of the error convention that memory running out may give, and what each leaves on
// the thread: "Out of Memory" with its description (unless that description could not be made
// either), nothing for the others.
::testing::AssertionResult ConventionFailure(HRESULT result, Refusal refusal) {
    componenttest::ThreadError error = componenttest::TakeThreadError();
    if (result == kOutOfMemory) {
        if (refusal == Refusal::One && !error.present)
            return ::testing::AssertionFailure() << "0x800AFFFD without its error object";
        if (error.present && error.description != "Out of Memory")
            return ::testing::AssertionFailure() << "0x800AFFFD described as \"" << error.description << "\"";
        return ::testing::AssertionSuccess();
    }
    if (result != kUnexpected && result != E_OUTOFMEMORY && result != kFailedHostCall)
        return ::testing::AssertionFailure() << "the status " << Hex(result);
    if (error.present)
        return ::testing::AssertionFailure()
               << Hex(result) << " left the error object \"" << error.description << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NoErrorObject() {
    componenttest::ThreadError error = componenttest::TakeThreadError();
    if (error.present)
        return ::testing::AssertionFailure()
               << "a success left the error object \"" << error.description << "\"";
    return ::testing::AssertionSuccess();
}

// One operation to walk. Prepare makes a fresh state (nothing counted), Run makes the calls whose
// allocations are counted and refused, Verify checks how they ended and Finish releases everything.
class Scenario {
public:
    virtual ~Scenario() = default;
    virtual void Prepare() = 0;
    virtual void Run() = 0;
    virtual void Verify(Refusal refusal) = 0;
    virtual void Finish() = 0;
};

// The host's objects and the component's objects are all given back: every stand-in released, no
// instance of the component alive, and (where LeakSanitizer is built in) no block unreachable.
class Leaks {
public:
    Leaks() : stubs_(hoststub::LiveStubObjects()), locks_(ModuleState::Get().LockCount()) {}
    ::testing::AssertionResult None() const {
        if (hoststub::LiveStubObjects() != stubs_)
            return ::testing::AssertionFailure()
                   << hoststub::LiveStubObjects() - stubs_ << " stand-ins alive";
        if (ModuleState::Get().LockCount() != locks_)
            return ::testing::AssertionFailure()
                   << ModuleState::Get().LockCount() - locks_ << " objects of the component alive";
#ifdef DORVNET_LEAK_CHECK_EACH_RUN
        if (__lsan_do_recoverable_leak_check() != 0)
            return ::testing::AssertionFailure() << "leaked blocks (LeakSanitizer's report above)";
#endif
        return ::testing::AssertionSuccess();
    }

private:
    LONG stubs_;
    LONG locks_;
};

void RunOnce(Scenario& scenario, Refusal refusal, std::int64_t at) {
    scenario.Prepare();
    if (refusal == Refusal::None)
        standin::FailAllocationAt(0);
    else
        standin::FailAllocationAt(at, refusal == Refusal::FromThenOn);
    scenario.Run();
    standin::StopAllocationFaults();
}

// The allocations one run of the scenario makes, after a first run has done whatever the process
// does once only (lazily made tables, buffers kept for later).
std::int64_t CountAllocations(Scenario& scenario) {
    for (int run = 0; run < 2; ++run) {
        Leaks leaks;
        RunOnce(scenario, Refusal::None, 0);
        scenario.Verify(Refusal::None);
        scenario.Finish();
        EXPECT_TRUE(leaks.None()) << "a run without refusals";
    }
    return standin::AllocationsCounted();
}

// Refuses each allocation in turn, alone and with every later one. Stops at the first run that
// fails, naming it.
void WalkEveryAllocation(const char* name, Scenario& scenario) {
    std::int64_t points = CountAllocations(scenario);
    ASSERT_GT(points, 0);
    std::printf("allocation walk: %s: %lld allocation points\n", name, static_cast<long long>(points));
    for (Refusal refusal : {Refusal::One, Refusal::FromThenOn}) {
        for (std::int64_t n = 1; n <= points; ++n) {
            Leaks leaks;
            RunOnce(scenario, refusal, n);
            std::int64_t made = standin::AllocationsCounted();
            std::int64_t refused = standin::AllocationsRefused();
            {
                SCOPED_TRACE(std::string(name) + ": allocation " + std::to_string(n) + " of " +
                             std::to_string(points) + " refused" +
                             (refusal == Refusal::FromThenOn ? " with every later one" : ""));
                // The same calls as the counting run up to the refused allocation.
                EXPECT_GE(made, n);
                EXPECT_GE(refused, 1);
                scenario.Verify(refusal);
                scenario.Finish();
                EXPECT_TRUE(leaks.None());
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// ---- The export and the import ----------------------------------------------------------------

// What the settings file holds before each export, and what it may hold after one.
const char kSerialKey[] = "DORVNetVolID202959_63748472";
const char kServiceUserNumberKey[] = "DORVNetSUNID202959_63748472";
const char kNarrativeKey[] = "DORVNetContraRef202959_63748472";

// The host of one run: a quiet call log, so that the stand-ins allocate no texts of their own.
std::unique_ptr<Host> NewHost(const fs::path& folder) {
    Host::Options options;
    options.log = hoststub::CallLog::Kind::Quiet;
    return std::make_unique<Host>(folder, options);
}

// The names in `folder` other than `allowed`.
std::vector<std::string> OtherFiles(const fs::path& folder, const std::vector<std::string>& allowed) {
    std::vector<std::string> others;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            others.push_back(name);
    }
    return others;
}

class ExportScenario : public Scenario {
public:
    void Prepare() override {
        host_ = NewHost(folder_.Path());
        ASSERT_TRUE(WriteSetting(CString(kSerialKey), "000041"));
        ASSERT_TRUE(WriteSetting(CString(kServiceUserNumberKey), "123456"));
        ASSERT_TRUE(WriteSetting(CString(kNarrativeKey), "MAY SALARIES"));
        host_->ScriptExport();
    }
    void Run() override { result_ = host_->Export(); }
    void Verify(Refusal refusal) override {
        LONG status = host_->ExportStatus();
        reliabilitytest::PaymentFile file = reliabilitytest::ReadPaymentFile(host_->PaymentFilePath());
        bool complete = false;
        if (FAILED(result_)) {
            EXPECT_TRUE(ConventionFailure(result_, refusal));
        } else {
            EXPECT_TRUE(NoErrorObject());
            // 1 (rejected) when a payment's text could not be had from the host: a getter that
            // gives nothing, whose status is not examined.
            EXPECT_TRUE(result_ == S_OK || result_ == 1) << Hex(result_);
            EXPECT_EQ(result_ == 1, status == 1) << "result " << Hex(result_) << ", status " << status;
            EXPECT_TRUE(status == 0 || status == 1 || status == 2 || status == 3) << status;
            // A rejected batch (1) leaves no file, as a failed one (2) does.
            complete = status == 0;
        }
        if (complete) {
            EXPECT_TRUE(file.exists) << "the export reported a file it did not leave";
            for (const std::string& problem : file.problems)
                ADD_FAILURE() << "payment file: " << problem;
            EXPECT_EQ(Host::kPayments, file.dataRecords);
            EXPECT_TRUE(file.contra);
        } else {
            EXPECT_FALSE(file.exists) << "a payment file was left by an export that did not complete ("
                                      << Hex(result_) << ", status " << status << ")";
        }
        EXPECT_TRUE(OtherFiles(host_->Folder() / "out", {"PAY.TXT"}).empty());

        // Each value old or new. A sort code or account number the host could not give (its
        // status is not examined) leaves it out of the account's key: the export then starts from
        // the defaults under that shorter key and stores there.
        reliabilitytest::SettingsFile settings = reliabilitytest::ReadSettingsFile(host_->SettingsFilePath());
        for (const std::string& problem : settings.problems)
            ADD_FAILURE() << "settings file: " << problem;
        bool advanced = false;
        for (const auto& [key, value] : settings.values) {
            if (key == kSerialKey) {
                EXPECT_TRUE(value == "000041" || value == "000042") << key << "=" << value;
                advanced = advanced || value == "000042";
            } else if (key == kServiceUserNumberKey) {
                EXPECT_EQ("123456", value);
            } else if (key == kNarrativeKey) {
                EXPECT_EQ("MAY SALARIES", value);
            } else if (key == "DORVNetVolID_63748472" || key == "DORVNetVolID202959_") {
                EXPECT_EQ("000002", value) << key;
                advanced = true;
            } else if (key == "DORVNetSUNID_63748472" || key == "DORVNetSUNID202959_" ||
                       key == "DORVNetContraRef_63748472" || key == "DORVNetContraRef202959_") {
                // Nothing stored, so nothing confirmed: six blanks for no Service User Number.
                EXPECT_EQ(std::string::npos, value.find_first_not_of(' ')) << key << "=" << value;
            } else {
                ADD_FAILURE() << "settings file: an unexpected key " << key << "=" << value;
            }
        }
        if (complete) {
            EXPECT_TRUE(advanced) << "a complete export did not advance the serial number";
        }
        EXPECT_TRUE(OtherFiles(host_->Folder() / "data" / "TARQ" / "Tarq EBanking", {"BANKSERV.INI"}).empty())
            << "a file was left beside the settings file";

        for (const std::string& open : reliabilitytest::OpenFilesUnder(host_->Folder()))
            ADD_FAILURE() << "still open: " << open;
        EXPECT_TRUE(host_->ReleasedEverything());
    }
    void Finish() override { host_.reset(); }

private:
    const TempFolder folder_;
    std::unique_ptr<Host> host_;
    HRESULT result_ = E_FAIL;
};

class ImportScenario : public Scenario {
public:
    void Prepare() override {
        host_ = NewHost(folder_.Path());
        // The file check is walked on its own (CheckStatementFileScenario): here every message of
        // the reader is the import's.
        host_->dialog->Script().callFileCheck = false;
        standin::ClearDebugOutput();
    }
    void Run() override { result_ = host_->Import(); }
    void Verify(Refusal refusal) override {
        EXPECT_EQ(0, host_->ImportStatus());
        const hostobjects::PostedTransactions& posted = host_->target->Posted();
        EXPECT_EQ(posted.size(), host_->target->TransactionsAdded());
        // What reached the host: the account's lines in file order, numbered from 1, each complete.
        ASSERT_LE(posted.size(), Host::kStatementLines);
        for (size_t i = 0; i < posted.size(); ++i) {
            const hostobjects::PostedTransaction& t = posted[i];
            EXPECT_EQ(static_cast<LONG>(i + 1), t.id.value_or(-1)) << "transaction " << i;
            EXPECT_TRUE(t.date && t.isCredit && t.amount && t.description)
                << "transaction " << i << " was not filled in";
            EXPECT_EQ(Host::StatementReferences()[i],
                      t.reference ? hoststub::Narrow(t.reference->c_str()) : "")
                << "transaction " << i;
        }
        if (FAILED(result_)) {
            EXPECT_TRUE(ConventionFailure(result_, refusal));
        } else {
            EXPECT_HR(S_OK, result_);
            EXPECT_TRUE(NoErrorObject());
            // A success posts every line, or none when the host gave no path or no account texts
            // (statuses the import does not examine). A file that could not be read for want of
            // memory is a failure, never an empty statement.
            EXPECT_TRUE(posted.size() == 0 || posted.size() == Host::kStatementLines)
                << posted.size() << " of " << Host::kStatementLines << " lines posted, and success reported";
            for (const std::string& message : standin::DebugOutput()) {
                EXPECT_EQ(std::string::npos, message.find("failed to open"))
                    << "success reported after: " << message;
            }
        }
        for (const std::string& open : reliabilitytest::OpenFilesUnder(host_->Folder()))
            ADD_FAILURE() << "still open: " << open;
        EXPECT_TRUE(host_->ReleasedEverything());
    }
    void Finish() override {
        host_.reset();
        standin::ClearDebugOutput();
    }

private:
    const TempFolder folder_;
    std::unique_ptr<Host> host_;
    HRESULT result_ = E_FAIL;
};

// The file check the host's statement file dialog calls back: it answers 1 or 0 and never lets a
// failure travel back into the host.
class CheckStatementFileScenario : public Scenario {
public:
    void Prepare() override {
        host_ = NewHost(folder_.Path());
        path_ = host_->StatementFilePath();
        std::snprintf(description_, sizeof description_, "unchanged");
    }
    void Run() override { result_ = CheckStatementFile(description_, path_.c_str()); }
    void Verify(Refusal) override {
        EXPECT_TRUE(result_ == 0 || result_ == 1) << result_;
        EXPECT_STREQ(result_ == 1 ? "DORVNet Statement" : "unchanged", description_);
        EXPECT_TRUE(reliabilitytest::OpenFilesUnder(host_->Folder()).empty());
    }
    void Finish() override {
        host_.reset();
        standin::ClearDebugOutput();
    }

private:
    const TempFolder folder_;
    std::unique_ptr<Host> host_;
    std::string path_;
    char description_[64] = {};
    LONG result_ = -1;
};

// ---- The object model --------------------------------------------------------------------------

template <class Interface> void ReleaseAndClear(Interface*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

IBank* NewBank() {
    IBank* bank = nullptr;
    EXPECT_HR(S_OK, ComObject<CBank>::CreateInstance(nullptr, IID_IBank, reinterpret_cast<void**>(&bank)));
    return bank;
}

ITarqBankServices* ServicesOf(IBank* bank) {
    ITarqBankServices* services = nullptr;
    EXPECT_HR(S_OK, bank->get_Services(&services));
    return services;
}

std::string NameOf(BSTR name) {
    return name ? hoststub::Narrow(name) : std::string("<null>");
}

// The bank made through its class object, as the host makes it.
class BankCreationScenario : public Scenario {
public:
    void Prepare() override {
        ASSERT_HR(S_OK, GetClassObject(CLSID_Bank, IID_IClassFactory, reinterpret_cast<void**>(&factory_)));
    }
    void Run() override {
        result_ = factory_->CreateInstance(nullptr, IID_IBank, reinterpret_cast<void**>(&bank_));
    }
    void Verify(Refusal) override {
        if (result_ == S_OK) {
            ASSERT_NE(nullptr, bank_);
            BSTR name = nullptr;
            EXPECT_HR(S_OK, bank_->get_Name(&name));
            EXPECT_EQ("DORV Net", NameOf(name));
            SysFreeString(name);
        } else {
            EXPECT_HR(E_OUTOFMEMORY, result_);
            EXPECT_EQ(nullptr, bank_);
        }
        EXPECT_TRUE(NoErrorObject());
    }
    void Finish() override {
        ReleaseAndClear(bank_);
        ReleaseAndClear(factory_);
    }

private:
    IClassFactory* factory_ = nullptr;
    IBank* bank_ = nullptr;
    HRESULT result_ = E_FAIL;
};

// The bank's first get_Services, which makes the collection and its two services.
class GetServicesScenario : public Scenario {
public:
    void Prepare() override { bank_ = NewBank(); }
    void Run() override { result_ = bank_->get_Services(&services_); }
    void Verify(Refusal refusal) override {
        if (result_ == S_OK) {
            EXPECT_TRUE(NoErrorObject());
        } else {
            EXPECT_TRUE(ConventionFailure(result_, refusal));
            EXPECT_EQ(nullptr, services_);
            // The bank stays without a collection, and the next call makes one.
            ASSERT_HR(S_OK, bank_->get_Services(&services_));
        }
        ASSERT_NE(nullptr, services_);
        LONG count = 0;
        EXPECT_HR(S_OK, services_->get_Count(&count));
        EXPECT_EQ(2, count);
    }
    void Finish() override {
        ReleaseAndClear(services_);
        ReleaseAndClear(bank_);
    }

private:
    IBank* bank_ = nullptr;
    ITarqBankServices* services_ = nullptr;
    HRESULT result_ = E_FAIL;
};

// get_Item by a service's name.
class ItemByNameScenario : public Scenario {
public:
    void Prepare() override {
        bank_ = NewBank();
        services_ = ServicesOf(bank_);
        VariantInit(&key_);
        V_VT(&key_) = VT_BSTR;
        V_BSTR(&key_) = SysAllocString(OLESTR("Bank Reconciliation Service"));
    }
    void Run() override { result_ = services_->get_Item(&key_, &service_); }
    void Verify(Refusal refusal) override {
        if (result_ == S_OK) {
            EXPECT_TRUE(NoErrorObject());
            ASSERT_NE(nullptr, service_);
            BSTR name = nullptr;
            EXPECT_HR(S_OK, service_->get_Name(&name));
            EXPECT_EQ("Bank Reconciliation Service", NameOf(name));
            SysFreeString(name);
        } else if (result_ == kInvalidArgument || result_ == E_INVALIDARG) {
            // A service whose name could not be copied for the comparison (get_Name then gives
            // success and no name) matches no key: "Invalid argument", or the bare status when
            // its error object cannot be made either.
            componenttest::ThreadError error = componenttest::TakeThreadError();
            if (result_ == kInvalidArgument && (refusal == Refusal::One || error.present)) {
                EXPECT_EQ("Invalid argument", error.description);
            } else {
                EXPECT_FALSE(error.present) << error.description;
            }
        } else {
            EXPECT_TRUE(ConventionFailure(result_, refusal));
        }
        if (FAILED(result_)) {
            EXPECT_EQ(nullptr, service_);
        }
    }
    void Finish() override {
        VariantClear(&key_);
        ReleaseAndClear(service_);
        ReleaseAndClear(services_);
        ReleaseAndClear(bank_);
    }

private:
    IBank* bank_ = nullptr;
    ITarqBankServices* services_ = nullptr;
    ITarqBankService* service_ = nullptr;
    VARIANT key_;
    HRESULT result_ = E_FAIL;
};

// Walking the collection with its enumerator and a clone of it.
class EnumerationScenario : public Scenario {
public:
    void Prepare() override {
        bank_ = NewBank();
        services_ = ServicesOf(bank_);
        for (VARIANT& v : fetched_)
            VariantInit(&v);
        VariantInit(&fromClone_);
    }
    void Run() override {
        newEnum_ = services_->get__NewEnum(&unknown_);
        if (newEnum_ != S_OK)
            return;
        query_ = unknown_->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator_));
        if (query_ != S_OK)
            return;
        next_ = enumerator_->Next(1, fetched_, &count_);
        clone_ = enumerator_->Clone(&cloned_);
        if (clone_ == S_OK)
            cloneNext_ = cloned_->Next(1, &fromClone_, nullptr);
    }
    void Verify(Refusal refusal) override {
        if (newEnum_ != S_OK) {
            EXPECT_HR(kUnexpected, newEnum_);
            EXPECT_TRUE(ConventionFailure(newEnum_, refusal));
            EXPECT_EQ(nullptr, unknown_);
            return;
        }
        EXPECT_TRUE(NoErrorObject());
        ASSERT_HR(S_OK, query_);
        EXPECT_HR(S_OK, next_);
        EXPECT_EQ(1u, count_);
        EXPECT_EQ(VT_DISPATCH, V_VT(&fetched_[0]));
        if (clone_ == S_OK) {
            // The clone stands where the enumerator stood: at the statement service.
            EXPECT_HR(S_OK, cloneNext_);
            EXPECT_EQ(VT_DISPATCH, V_VT(&fromClone_));
        } else {
            EXPECT_HR(E_OUTOFMEMORY, clone_);
            EXPECT_EQ(nullptr, cloned_);
        }
    }
    void Finish() override {
        for (VARIANT& v : fetched_)
            VariantClear(&v);
        VariantClear(&fromClone_);
        ReleaseAndClear(cloned_);
        ReleaseAndClear(enumerator_);
        ReleaseAndClear(unknown_);
        ReleaseAndClear(services_);
        ReleaseAndClear(bank_);
        newEnum_ = query_ = next_ = clone_ = cloneNext_ = E_FAIL;
        count_ = 0;
    }

private:
    IBank* bank_ = nullptr;
    ITarqBankServices* services_ = nullptr;
    IUnknown* unknown_ = nullptr;
    IEnumVARIANT* enumerator_ = nullptr;
    IEnumVARIANT* cloned_ = nullptr;
    VARIANT fetched_[1];
    VARIANT fromClone_;
    ULONG count_ = 0;
    HRESULT newEnum_ = E_FAIL, query_ = E_FAIL, next_ = E_FAIL, clone_ = E_FAIL, cloneNext_ = E_FAIL;
};

// get_Name of the bank and of both services: a name that cannot be copied gives success and no name.
class GetNameScenario : public Scenario {
public:
    void Prepare() override {
        bank_ = NewBank();
        services_ = ServicesOf(bank_);
        for (LONG i = 0; i < 2; ++i) {
            VARIANT position;
            VariantInit(&position);
            V_VT(&position) = VT_I4;
            V_I4(&position) = i;
            EXPECT_HR(S_OK, services_->get_Item(&position, &service_[i]));
        }
    }
    void Run() override {
        results_[0] = bank_->get_Name(&names_[0]);
        results_[1] = service_[0]->get_Name(&names_[1]);
        results_[2] = service_[1]->get_Name(&names_[2]);
    }
    void Verify(Refusal) override {
        const char* expected[] = {"DORV Net", "Bank Payment Service", "Bank Reconciliation Service"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_HR(S_OK, results_[i]);
            if (names_[i]) {
                EXPECT_EQ(expected[i], NameOf(names_[i]));
            }
        }
        EXPECT_TRUE(NoErrorObject());
    }
    void Finish() override {
        for (BSTR& name : names_) {
            SysFreeString(name);
            name = nullptr;
        }
        ReleaseAndClear(service_[0]);
        ReleaseAndClear(service_[1]);
        ReleaseAndClear(services_);
        ReleaseAndClear(bank_);
    }

private:
    IBank* bank_ = nullptr;
    ITarqBankServices* services_ = nullptr;
    ITarqBankService* service_[2] = {};
    BSTR names_[3] = {};
    HRESULT results_[3] = {E_FAIL, E_FAIL, E_FAIL};
};

// The payment service's GetStatusText for a code with a text.
class GetStatusTextScenario : public Scenario {
public:
    void Prepare() override {
        ASSERT_HR(S_OK, ComObject<CBankPaymentService>::CreateInstance(nullptr, IID_IBankPaymentService,
                                                                       reinterpret_cast<void**>(&service_)));
    }
    void Run() override { result_ = service_->GetStatusText(0, &text_); }
    void Verify(Refusal refusal) override {
        if (result_ == S_OK) {
            EXPECT_TRUE(NoErrorObject());
            EXPECT_EQ("Payment processed successfully.", NameOf(text_));
        } else {
            EXPECT_TRUE(ConventionFailure(result_, refusal));
            EXPECT_EQ(nullptr, text_);
        }
    }
    void Finish() override {
        SysFreeString(text_);
        text_ = nullptr;
        ReleaseAndClear(service_);
    }

private:
    IBankPaymentService* service_ = nullptr;
    BSTR text_ = nullptr;
    HRESULT result_ = E_FAIL;
};

// ---- The walks ---------------------------------------------------------------------------------

struct Walk {
    const char* name;
    std::function<std::unique_ptr<Scenario>()> make;
};

// GoogleTest names a walk by its operation, not by its bytes.
void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

template <class S> std::unique_ptr<Scenario> Make() {
    return std::make_unique<S>();
}

const Walk kWalks[] = {
    {"export", Make<ExportScenario>},
    {"import", Make<ImportScenario>},
    {"statement file check", Make<CheckStatementFileScenario>},
    {"bank creation", Make<BankCreationScenario>},
    {"get_Services", Make<GetServicesScenario>},
    {"get_Item by name", Make<ItemByNameScenario>},
    {"enumeration", Make<EnumerationScenario>},
    {"get_Name", Make<GetNameScenario>},
    {"GetStatusText", Make<GetStatusTextScenario>},
};

class AllocationWalk : public ::testing::TestWithParam<Walk> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(componenttest::EnterApartment());
        standin::scripted_user::Reset();
    }
    void TearDown() override {
        standin::StopAllocationFaults();
        componenttest::ClearThreadError();
        CoUninitialize();
    }
};

TEST_P(AllocationWalk, EveryAllocationRefusedEndsAsDocumented) {
    std::unique_ptr<Scenario> scenario = GetParam().make();
    WalkEveryAllocation(GetParam().name, *scenario);
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                             return name;
                         });

// Every allocator of the program takes part in the walk: each form of operator new, and the
// platform's BSTRs, is refused when its turn comes.
TEST(AllocationWalkSeam, RefusesEveryKindOfAllocation) {
    struct Case {
        const char* what;
        std::function<bool()> refused; // makes the allocation and frees it; true when refused
    };
    auto throws = [](auto allocate) {
        return [allocate] {
            try {
                allocate();
                return false;
            } catch (const std::bad_alloc&) {
                return true;
            }
        };
    };
    const Case cases[] = {
        {"new", throws([] { delete new int(1); })},
        {"new[]", throws([] { delete[] new char[10]; })},
        {"aligned new", throws([] { delete new (std::align_val_t(64)) char; })},
        {"std::string", throws([] { std::string(100, 'x'); })},
        {"nothrow new",
         [] {
             int* made = new (std::nothrow) int(1);
             delete made;
             return made == nullptr;
         }},
        {"nothrow new[]",
         [] {
             char* made = new (std::nothrow) char[10];
             delete[] made;
             return made == nullptr;
         }},
        {"SysAllocString",
         [] {
             BSTR made = SysAllocString(OLESTR("text"));
             SysFreeString(made);
             return made == nullptr;
         }},
        {"SysAllocStringByteLen",
         [] {
             BSTR made = SysAllocStringByteLen("text", 4);
             SysFreeString(made);
             return made == nullptr;
         }},
    };
    for (const Case& c : cases) {
        standin::FailAllocationAt(0);
        bool refusedWhenCounting = c.refused();
        std::int64_t counted = standin::AllocationsCounted();
        standin::FailAllocationAt(1);
        bool refused = c.refused();
        standin::StopAllocationFaults();
        EXPECT_FALSE(refusedWhenCounting) << c.what;
        EXPECT_EQ(1, counted) << c.what;
        EXPECT_TRUE(refused) << c.what;
        EXPECT_EQ(1, standin::AllocationsRefused()) << c.what;
    }
}

// The size of one walk over all the operations, counted the way each walk counts.
TEST(AllocationWalkSize, CountsEveryOperationsAllocations) {
    HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(initialised == S_OK || initialised == S_FALSE) << Hex(initialised);
    std::int64_t total = 0;
    std::string parts;
    for (const Walk& walk : kWalks) {
        std::unique_ptr<Scenario> scenario = walk.make();
        std::int64_t points = CountAllocations(*scenario);
        EXPECT_GT(points, 0) << walk.name;
        total += points;
        parts += std::string(parts.empty() ? "" : ", ") + walk.name + " " + std::to_string(points);
    }
    std::printf("allocation walk: %lld allocation points (%s), each refused alone and with every later one\n",
                static_cast<long long>(total), parts.c_str());
    componenttest::ClearThreadError();
    CoUninitialize();
}

} // namespace
