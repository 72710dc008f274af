// The component as the host application meets it on Windows: registered in the system registry by
// regsvr32 (the fixture that runs before this program), made through COM by program identifier and
// by class identifier, and used through its interfaces, bound early (the vtables) and late
// (IDispatch, served from the registered type library); a payment export whose real windows are
// answered as the command-line host answers them, and a statement import.
//
// This program carries the component's code too (the stand-in host objects are built over it), so
// the tests check that the objects COM makes come from the registered module.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/CheckedPaymentFile.h"
#include "common/ComTestHelpers.h"
#include "common/PaymentTestSupport.h"
#include "common/RegistryProbe.h"
#include "common/StatementFiles.h"
#include "common/TempFolder.h"
#include "HostSetup.h"
#include "hoststub/HostStubs.h"
#include "support/ComPtr.h"

namespace {

using componenttest::Hex;
using componenttest::Hr;
using componenttest::TakeThreadError;
using hostobjects::OleString;

const HRESULT kInvalidArgument = Hr(0x800AFFFC);
const HRESULT kHostCallFailed = Hr(0x80020009);

using hoststub::Wide;

std::string GuidText(REFGUID guid) {
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return hoststub::Narrow(text);
}

struct RegisteredClass {
    const char* word;
    const CLSID* clsid;
    const IID* iid; // the class's own interface, which the type library describes
    const char* interfaceName;
};

const RegisteredClass kClasses[] = {
    {"Bank", &CLSID_Bank, &IID_IBank, "IBank"},
    {"BankServices", &CLSID_BankServices, &IID_IBankServices, "IBankServices"},
    {"BankPaymentService", &CLSID_BankPaymentService, &IID_IBankPaymentService, "IBankPaymentService"},
    {"BankStatementService", &CLSID_BankStatementService, &IID_IBankStatementService,
     "IBankStatementService"},
};

std::string Text(BSTR text) {
    return text ? hoststub::Narrow(text) : std::string();
}

// A late-bound call as a script host makes it: the arguments in the order written (DISPPARAMS holds
// them last first), the result and the exception information kept until the call is destroyed.
class LateCall {
public:
    LateCall(IDispatch* object, DISPID member, WORD flags, std::vector<VARIANT> arguments = {}) {
        VariantInit(&result);
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS parameters = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        if (flags == DISPATCH_PROPERTYPUT) {
            parameters.rgdispidNamedArgs = &named;
            parameters.cNamedArgs = 1;
        }
        status =
            object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                           flags == DISPATCH_PROPERTYPUT ? nullptr : &result, &exception, &argumentError);
        for (VARIANT& argument : arguments)
            VariantClear(&argument);
    }
    ~LateCall() {
        VariantClear(&result);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
    }
    LateCall(const LateCall&) = delete;
    LateCall& operator=(const LateCall&) = delete;

    HRESULT status = E_FAIL;
    VARIANT result;
    EXCEPINFO exception = {};
    UINT argumentError = 0;
};

VARIANT Integer(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

VARIANT TextArgument(const char* text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(Wide(text).c_str());
    return v;
}

VARIANT Nothing() {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = nullptr;
    return v;
}

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET; // how scripts call with arguments

class ComponentHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(componenttest::EnterApartment());
        CLSID bank = {};
        ASSERT_HR(S_OK, CLSIDFromProgID(OLESTR("TarqDORVNet.Bank"), &bank));
        ASSERT_HR(S_OK,
                  CoCreateInstance(bank, nullptr, CLSCTX_INPROC_SERVER, IID_ITarqBank, bank_.PutVoid()));
        ASSERT_HR(S_OK, bank_->get_Services(services_.Put()));
    }
    void TearDown() override {
        services_.Reset();
        bank_.Reset();
        CoUninitialize();
    }

    // The service of the bank's collection with that name.
    template <class Service> ComPtr<Service> ServiceNamed(const char* name) {
        VARIANT key = TextArgument(name);
        ComPtr<ITarqBankService> service;
        HRESULT status = services_->get_Item(&key, service.Put());
        VariantClear(&key);
        EXPECT_HR(S_OK, status) << name;
        ComPtr<Service> typed;
        if (service) {
            EXPECT_HR(S_OK, service->QueryInterface(__uuidof(Service), typed.PutVoid()));
        }
        return typed;
    }

    ComPtr<IDispatch> Late(IUnknown* object) {
        ComPtr<IDispatch> dispatch;
        EXPECT_HR(S_OK, object->QueryInterface(IID_IDispatch, dispatch.PutVoid()));
        return dispatch;
    }

    ComPtr<ITarqBank> bank_;
    ComPtr<ITarqBankServices> services_;
};

TEST_F(ComponentHost, EachProgramIdentifierNamesItsClassWhichTheRegisteredModuleMakes) {
    for (const RegisteredClass& c : kClasses) {
        SCOPED_TRACE(c.word);
        const std::string independent = std::string("TarqDORVNet.") + c.word;
        for (const std::string& progId : {independent, independent + ".1"}) {
            CLSID clsid = {};
            ASSERT_HR(S_OK, CLSIDFromProgID(Wide(progId).c_str(), &clsid)) << progId;
            EXPECT_TRUE(IsEqualCLSID(*c.clsid, clsid)) << progId << " names " << GuidText(clsid);
        }
        ComPtr<IUnknown> object;
        ASSERT_HR(S_OK,
                  CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()));
        ComPtr<IUnknown> own;
        EXPECT_HR(S_OK, object->QueryInterface(*c.iid, own.PutVoid()));
    }

    HMODULE module = GetModuleHandleA("TarqDORVNet.dll");
    ASSERT_NE(nullptr, module) << "COM did not load the registered module";
    char path[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameA(module, path, MAX_PATH));
    EXPECT_EQ(std::string(path), componenttest::KeyText(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(CLSID_Bank) +
                                                                               "\\InprocServer32"));
}

TEST_F(ComponentHost, TheObjectModelThroughTheVtables) {
    BSTR name = nullptr;
    ASSERT_HR(S_OK, bank_->get_Name(&name));
    EXPECT_EQ("DORV Net", Text(name));
    SysFreeString(name);
    LONG version = 0;
    EXPECT_HR(S_OK, bank_->get_Version(&version));
    EXPECT_EQ(1, version);

    LONG count = 0;
    EXPECT_HR(S_OK, services_->get_Count(&count));
    EXPECT_EQ(2, count);
    EXPECT_TRUE(ServiceNamed<IBankPaymentService>("Bank Payment Service"));
    EXPECT_TRUE(ServiceNamed<IBankStatementService>("Bank Reconciliation Service"));

    ComPtr<IUnknown> enumeratorUnknown;
    ASSERT_HR(S_OK, services_->get__NewEnum(enumeratorUnknown.Put()));
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_HR(S_OK, enumeratorUnknown->QueryInterface(IID_IEnumVARIANT, enumerator.PutVoid()));
    VARIANT walked[2];
    ULONG fetched = 0;
    EXPECT_HR(S_OK, enumerator->Next(2, walked, &fetched));
    EXPECT_EQ(2u, fetched);
    for (VARIANT& service : walked) {
        EXPECT_EQ(VT_DISPATCH, V_VT(&service));
        VariantClear(&service);
    }

    // A bad key: the status and the description, found through the collection's error support.
    VARIANT key = Integer(5);
    ComPtr<ITarqBankService> none;
    EXPECT_HR(kInvalidArgument, services_->get_Item(&key, none.Put()));
    ComPtr<ISupportErrorInfo> support;
    ASSERT_HR(S_OK, services_->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()));
    EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IBankServices));
    EXPECT_EQ("Invalid argument", TakeThreadError().description);
}

TEST_F(ComponentHost, LateBindingTakesItsNamesFromTheRegisteredTypeLibrary) {
    ComPtr<IUnknown> objects[] = {ComPtr<IUnknown>(bank_.Get()), ComPtr<IUnknown>(services_.Get()),
                                  ServiceNamed<IUnknown>("Bank Payment Service"),
                                  ServiceNamed<IUnknown>("Bank Reconciliation Service")};
    for (size_t i = 0; i < std::size(kClasses); ++i) {
        SCOPED_TRACE(kClasses[i].word);
        ComPtr<IDispatch> dispatch = Late(objects[i].Get());
        UINT count = 0;
        EXPECT_HR(S_OK, dispatch->GetTypeInfoCount(&count));
        EXPECT_EQ(1u, count);
        ComPtr<ITypeInfo> info;
        ASSERT_HR(S_OK, dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put()));
        BSTR name = nullptr;
        EXPECT_HR(S_OK, info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
        EXPECT_EQ(kClasses[i].interfaceName, Text(name));
        SysFreeString(name);
        TYPEATTR* attributes = nullptr;
        ASSERT_HR(S_OK, info->GetTypeAttr(&attributes));
        EXPECT_TRUE(IsEqualIID(*kClasses[i].iid, attributes->guid)) << GuidText(attributes->guid);
        info->ReleaseTypeAttr(attributes);
    }

    const struct {
        size_t object;
        const char* name;
        DISPID id;
    } cases[] = {
        {0, "Name", 1},
        {0, "Services", 2},
        {0, "Version", 3},
        {0, "Configure", 4},
        {1, "Item", DISPID_VALUE},
        {1, "Count", 1},
        {1, "_NewEnum", DISPID_NEWENUM},
        {2, "Name", 1},
        {2, "Status", 2},
        {2, "Reserved1", 3},
        {2, "Reserved2", 4},
        {2, "GetStatusText", 5},
        {2, "ExportPayments", 6},
        {3, "GetStatusText", 5},
        {3, "ImportStatement", 6},
        {0, "version", 3}, // names are found without regard to case, as scripts expect
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kClasses[c.object].word) + "." + c.name);
        OleString text = Wide(c.name);
        LPOLESTR names[] = {text.data()};
        DISPID id = 12345;
        EXPECT_HR(S_OK,
                  Late(objects[c.object].Get())->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
        EXPECT_EQ(c.id, id);
    }
    // A name of the payment service's, which the bank does not have.
    OleString unknown = Wide("ExportPayments");
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 12345;
    EXPECT_HR(DISP_E_UNKNOWNNAME,
              Late(bank_.Get())->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(DISPID_UNKNOWN, id);
}

TEST_F(ComponentHost, LateBoundPropertiesAndMethodsReachTheObjects) {
    ComPtr<IDispatch> bank = Late(bank_.Get());
    {
        LateCall name(bank.Get(), 1, kGet);
        ASSERT_HR(S_OK, name.status);
        ASSERT_EQ(VT_BSTR, V_VT(&name.result));
        EXPECT_EQ("DORV Net", Text(V_BSTR(&name.result)));
        LateCall version(bank.Get(), 3, kGet);
        ASSERT_HR(S_OK, version.status);
        ASSERT_EQ(VT_I4, V_VT(&version.result));
        EXPECT_EQ(1, V_I4(&version.result));
    }
    LateCall services(bank.Get(), 2, kGet);
    ASSERT_HR(S_OK, services.status);
    ASSERT_EQ(VT_DISPATCH, V_VT(&services.result));
    IDispatch* collection = V_DISPATCH(&services.result);
    {
        LateCall count(collection, 1, kGet);
        ASSERT_HR(S_OK, count.status);
        EXPECT_EQ(2, V_I4(&count.result));
        LateCall enumerator(collection, DISPID_NEWENUM, kGet);
        ASSERT_HR(S_OK, enumerator.status);
        ASSERT_EQ(VT_UNKNOWN, V_VT(&enumerator.result));
        ComPtr<IEnumVARIANT> walk;
        EXPECT_HR(S_OK, V_UNKNOWN(&enumerator.result)->QueryInterface(IID_IEnumVARIANT, walk.PutVoid()));
    }
    {
        LateCall second(collection, DISPID_VALUE, kCall, {Integer(1)});
        ASSERT_HR(S_OK, second.status);
        ASSERT_EQ(VT_DISPATCH, V_VT(&second.result));
        LateCall name(V_DISPATCH(&second.result), 1, kGet);
        EXPECT_EQ("Bank Reconciliation Service", Text(V_BSTR(&name.result)));
    }

    LateCall payment(collection, DISPID_VALUE, kCall, {TextArgument("Bank Payment Service")});
    ASSERT_HR(S_OK, payment.status);
    ASSERT_EQ(VT_DISPATCH, V_VT(&payment.result));
    IDispatch* service = V_DISPATCH(&payment.result);
    {
        LateCall text(service, 5, kCall, {Integer(0)});
        ASSERT_HR(S_OK, text.status);
        EXPECT_EQ("Payment processed successfully.", Text(V_BSTR(&text.result)));
        LateCall put(service, 2, DISPATCH_PROPERTYPUT, {Integer(-7)});
        EXPECT_HR(S_OK, put.status);
        LateCall status(service, 2, kGet);
        EXPECT_EQ(-7, V_I4(&status.result));
    }
}

// A failing call's status and description reach a late-bound client in the exception information:
// the platform's Invoke takes the description from the error object the component published for
// its interface.
TEST_F(ComponentHost, LateBoundFailuresBringTheirDescriptionInTheExceptionInformation) {
    ComPtr<IDispatch> bank = Late(bank_.Get());
    ComPtr<IDispatch> collection = Late(services_.Get());
    ComPtr<IDispatch> payment = Late(ServiceNamed<IUnknown>("Bank Payment Service").Get());
    const struct {
        const char* call;
        IDispatch* object;
        DISPID member;
        std::vector<LONG> arguments;
        HRESULT code;
        const char* description;
    } cases[] = {
        {"services.Item(5)", collection.Get(), DISPID_VALUE, {5}, kInvalidArgument, "Invalid argument"},
        {"services.Item(-1)", collection.Get(), DISPID_VALUE, {-1}, kInvalidArgument, "Invalid argument"},
        {"payment.Reserved1(0)", payment.Get(), 3, {0}, kInvalidArgument, "Invalid argument"},
        {"payment.Reserved2(1, 0)", payment.Get(), 4, {1, 0}, kInvalidArgument, "Invalid argument"},
        // No host configuration service in this process: the call into the host fails, undescribed.
        {"bank.Configure(0)", bank.Get(), 4, {0}, kHostCallFailed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        std::vector<VARIANT> arguments;
        for (LONG value : c.arguments)
            arguments.push_back(Integer(value));
        LateCall call(c.object, c.member, kCall, arguments);
        EXPECT_HR(DISP_E_EXCEPTION, call.status);
        EXPECT_HR(c.code, call.exception.scode);
        EXPECT_EQ(0, call.exception.wCode);
        EXPECT_EQ(c.description, Text(call.exception.bstrDescription));
        std::printf("%s: scode %s, description \"%s\", source \"%s\"\n", c.call,
                    Hex(call.exception.scode).c_str(), Text(call.exception.bstrDescription).c_str(),
                    Text(call.exception.bstrSource).c_str());
    }
}

// Dialog-class windows made on this thread while it lives: a run that must end before any window
// shows is checked with it.
class DialogWindowCount {
public:
    DialogWindowCount() {
        t_count = this;
        hook_ = SetWindowsHookExA(WH_CBT, Watch, nullptr, GetCurrentThreadId());
        EXPECT_NE(nullptr, hook_) << "SetWindowsHookEx: error " << GetLastError();
    }
    ~DialogWindowCount() {
        UnhookWindowsHookEx(hook_);
        t_count = nullptr;
    }
    DialogWindowCount(const DialogWindowCount&) = delete;
    DialogWindowCount& operator=(const DialogWindowCount&) = delete;

    int Made() const { return made_; }

private:
    static LRESULT CALLBACK Watch(int code, WPARAM window, LPARAM detail) {
        char name[16] = {};
        if (code == HCBT_CREATEWND && t_count &&
            GetClassNameA(reinterpret_cast<HWND>(window), name, sizeof name) && std::string(name) == "#32770")
            ++t_count->made_;
        return CallNextHookEx(nullptr, code, window, detail);
    }

    static thread_local DialogWindowCount* t_count;
    HHOOK hook_ = nullptr;
    int made_ = 0;
};
thread_local DialogWindowCount* DialogWindowCount::t_count = nullptr;

// The host around an export or an import: its configuration service (registered for its class
// identifier), a paying account, and the folder payment files go to.
class HostedJob : public ComponentHost {
protected:
    void SetUp() override {
        ComponentHost::SetUp();
        if (HasFatalFailure())
            return;
        configuration_ = std::make_unique<hoststub::ConfigurationRegistration>();
        ASSERT_HR(S_OK, configuration_->Status());
        configuration_->Settings().defaultFileName = "PAY";
        configuration_->Settings().extension = "TXT";
        configuration_->Settings().defaultDirectory = folder_.Api();
        account_ = ComPtr<hoststub::BankAccountStub>(
            new hoststub::BankAccountStub(nullptr, Wide("20-29-59"), Wide("63748472")));
        batch_ = ComPtr<hoststub::PaymentBatchStub>(new hoststub::PaymentBatchStub());
        payments_ = ServiceNamed<ITarqBankPaymentService>("Bank Payment Service");
    }
    void TearDown() override {
        dorvnet::ResetHostSetup();
        payments_.Reset();
        batch_.Reset();
        account_.Reset();
        configuration_.reset();
        ComponentHost::TearDown();
    }

    // Adds a payment that passes every check.
    hostobjects::PaymentItemValues& AddPayment(double amount, const char* payee) {
        hostobjects::PaymentItemValues values = paymenttest::GoodPayment(amount, payee);
        values.status = -1;
        hoststub::PaymentItemStub* item = hoststub::PaymentItemStub::Create(values);
        batch_->Add(item);
        hostobjects::PaymentItemValues& kept = item->Values();
        item->Release();
        return kept;
    }

    // Runs the export with the user answering as `answers` say.
    HRESULT Export(const dorvnet::ExportAnswers& answers, LONG& status) {
        dorvnet::PrepareExportAnswers(answers);
        HRESULT result = payments_->ExportPayments(batch_.Get(), account_.Get());
        EXPECT_HR(S_OK, payments_->get_Status(&status));
        return result;
    }

    // The records of a payment file the export wrote, which passes `dorvnet check`.
    std::vector<std::string> Records(const std::string& file,
                                     commontest::Caller caller = {}) const {
        std::vector<std::string> records;
        std::string contents = folder_.Read(file);
        paymenttest::ExpectCheckFinds(contents, {}, caller);
        for (size_t at = 0; at < contents.size();) {
            size_t end = contents.find("\r\n", at);
            if (end == std::string::npos)
                end = contents.size();
            records.push_back(contents.substr(at, end - at));
            at = end + 2;
        }
        return records;
    }

    TempFolder folder_;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration_;
    ComPtr<hoststub::BankAccountStub> account_;
    ComPtr<hoststub::PaymentBatchStub> batch_;
    ComPtr<ITarqBankPaymentService> payments_;
};

TEST_F(HostedJob, AnExportWithoutABatchOrWithoutTheHostEndsBeforeAnyWindow) {
    ComPtr<IDispatch> late = Late(payments_.Get());
    DialogWindowCount windows;
    // Should a window show after all, the user cancels it, so that the run ends.
    dorvnet::ExportAnswers cancel;
    cancel.cancelDialog = cancel.cancelChooser = true;
    dorvnet::PrepareExportAnswers(cancel);

    EXPECT_HR(kInvalidArgument, payments_->ExportPayments(nullptr, account_.Get()));
    EXPECT_EQ("Invalid argument", TakeThreadError().description);
    LateCall call(late.Get(), 6, DISPATCH_METHOD, {Nothing(), Nothing()});
    EXPECT_HR(DISP_E_EXCEPTION, call.status);
    EXPECT_HR(kInvalidArgument, call.exception.scode);
    EXPECT_EQ("Invalid argument", Text(call.exception.bstrDescription));

    configuration_.reset();
    EXPECT_HR(kHostCallFailed, payments_->ExportPayments(batch_.Get(), account_.Get()));
    EXPECT_EQ(0, windows.Made());
    EXPECT_TRUE(dorvnet::MessagesShown().empty());
}

TEST_F(HostedJob, AnExportWritesTheBatchWithItsDialogAnswered) {
    hostobjects::PaymentItemValues& first = AddPayment(1250.00, "J SMITH");
    hostobjects::PaymentItemValues& second = AddPayment(89.99, "B JONES");
    dorvnet::ExportAnswers answers;
    answers.serial = "42";
    answers.serviceUserNumber = "123456";
    answers.narrative = "wine test";
    answers.savePath = folder_.Api("PAY.TXT");
    LONG status = -1;
    EXPECT_HR(S_OK, Export(answers, status));
    EXPECT_EQ(0, status);
    EXPECT_TRUE(dorvnet::MessagesShown().empty()) << dorvnet::MessagesShown().front().text;
    EXPECT_EQ(0, first.status);
    EXPECT_EQ(0, second.status);

    // What was typed into the dialog, as its fields took it, is in the file.
    std::vector<std::string> records = Records("PAY.TXT");
    ASSERT_EQ(10u, records.size()) << folder_.Read("PAY.TXT");
    EXPECT_EQ("VOL1000042", records[0].substr(0, 10));
    EXPECT_EQ("HDR1A123456S  1123456000042", records[1].substr(0, 27));
    // The narrative was typed in small letters: the field made them capitals.
    EXPECT_EQ(std::string("20295963748472") + "0" + "17" + "20295963748472" + "    " + "00000133999" +
                  "WINE TEST         " + "CONTRA            " + "ACME LTD          ",
              records[6].substr(0, 100));
    EXPECT_EQ(std::string("UTL1") + "0000000133999" + "0000000133999" + "0000001" + "0000002",
              records[9].substr(0, 44));
}

TEST_F(HostedJob, ARefusedAnswerIsShownAndTheBatchGivenUp) {
    AddPayment(10.00, "J SMITH");
    dorvnet::ExportAnswers answers;
    answers.serial = "A#1";
    answers.serviceUserNumber = "123456";
    answers.savePath = folder_.Api("REFUSED.TXT");
    LONG status = -1;
    EXPECT_HR(S_OK, Export(answers, status));
    EXPECT_EQ(3, status);
    // The refusal, then, when the dialog began without a stored Service User Number (this prefix's
    // settings file may hold one for the account), the question that giving up asks.
    const std::vector<dorvnet::ShownMessage> shown = dorvnet::MessagesShown();
    ASSERT_LE(1u, shown.size());
    ASSERT_GE(2u, shown.size());
    EXPECT_EQ("Serial No Error", shown[0].caption);
    EXPECT_EQ("The Serial No can only contain A-Z and digits 0-9.\rPlease enter a revised Serial No and then "
              "retry.",
              shown[0].text);
    if (shown.size() == 2) {
        EXPECT_EQ("Changes have been made", shown[1].caption);
        EXPECT_EQ("Do you wish to ignore these changes?", shown[1].text);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.File("REFUSED.TXT")));
}

// The payment file on the real file system: written beside the chosen file and put in its place
// only when complete and accepted, so that what stood there stays otherwise; a file that cannot be
// written is told with its whole path and the system's reason (Wine's texts are its own, so only
// the frame is compared), or the component's own where it refuses the path itself.
TEST_F(HostedJob, WhatStandsAtTheChosenPathStaysUnlessACompleteFileReplacesIt) {
    const std::string old = "an older payment file, which must survive\r\n";
    const char* const frame = " could not be written: ";
    struct Case {
        const char* name;
        std::string path;
        bool oldFile;
        bool readOnly;
        bool rejected;
        LONG status;
        bool told;
        const char* reason = nullptr; // the component's own reason, where it gives one
    };
    // The platform's paths end at 259 characters: a path just within it is written (its temporary
    // files fit beside it), one just longer is refused whole, with the reason. (Wine 8's dialog itself
    // crashes on a typed path of 300 characters, whatever the buffer it is given: the linux tests
    // take such paths.)
    const std::string deep = std::string(247 - folder_.Api().size() - 1, 'F');
    std::filesystem::create_directory(folder_.File(deep));
    const std::string longest = folder_.Api(deep + "\\PAYMENT.TXT");
    const char* const tooLong = "the path is longer than 259 characters";
    const Case cases[] = {
        {"a path of 259 characters", longest, false, false, false, 0, false},
        {"a path of 260 characters", folder_.Api(deep + "\\PAYMENTS.TXT"), false, false, false, 2, true, tooLong},
        {"a read-only file", folder_.Api("LOCKED.TXT"), true, true, false, 2, true},
        {"a folder that does not exist", folder_.Api("NONE\\PAY.TXT"), false, false, false, 2, true},
        {"a drive that does not exist", "Q:\\NOWHERE\\PAY.TXT", false, false, false, 2, true},
        {"an old file and a rejected batch", folder_.Api("OLD.TXT"), true, false, true, 1, false},
        {"an old file replaced by an accepted batch", folder_.Api("NEW.TXT"), true, false, false, 0, false},
    };
    hostobjects::PaymentItemValues& first = AddPayment(10.00, "J SMITH");
    hostobjects::PaymentItemValues& second = AddPayment(20.00, "B JONES");
    ASSERT_EQ(259u, longest.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file's path within the test's folder.
        const std::string name = c.path.rfind(folder_.Api() + "\\", 0) == 0 ? c.path.substr(folder_.Api().size() + 1)
                                                                             : c.path.substr(c.path.find_last_of('\\') + 1);
        if (c.oldFile) {
            folder_.Write(name, old);
            if (c.readOnly) {
                ASSERT_TRUE(SetFileAttributesA(c.path.c_str(), FILE_ATTRIBUTE_READONLY));
            }
        }
        const size_t entriesBefore = std::distance(std::filesystem::directory_iterator(folder_.Path()),
                                                   std::filesystem::directory_iterator());
        second.amount = c.rejected ? 0.004 : 20.00;
        dorvnet::ExportAnswers answers;
        answers.serviceUserNumber = "123456";
        answers.savePath = c.path;
        answers.replaceExisting = c.oldFile;
        LONG status = -1;
        EXPECT_HR(c.rejected ? 1 : S_OK, Export(answers, status));
        EXPECT_EQ(c.status, status);

        // Nothing of the export's own is left in the folder.
        EXPECT_EQ(entriesBefore, static_cast<size_t>(std::distance(
                                     std::filesystem::directory_iterator(folder_.Path()),
                                     std::filesystem::directory_iterator())));
        if (c.status == 0) {
            EXPECT_EQ(10u, Records(name).size()) << folder_.Read(name);
        } else if (c.oldFile) {
            EXPECT_EQ(old, folder_.Read(name));
        }
        if (c.rejected) {
            EXPECT_EQ(20, first.status);
            EXPECT_EQ(21, second.status);
        }

        std::vector<dorvnet::ShownMessage> told;
        for (const dorvnet::ShownMessage& shown : dorvnet::MessagesShown()) {
            if (shown.caption == "TarqDORVNet")
                told.push_back(shown);
        }
        if (!c.told) {
            EXPECT_TRUE(told.empty()) << told.front().text;
            continue;
        }
        ASSERT_EQ(1u, told.size());
        const std::string start = "The payment file " + c.path + frame;
        EXPECT_EQ(start, told[0].text.substr(0, start.size()));
        // The system's reason follows, on the same line.
        EXPECT_GT(told[0].text.size(), start.size() + 3) << told[0].text;
        EXPECT_EQ(std::string::npos, told[0].text.find_first_of("\r\n")) << told[0].text;
        if (c.reason) {
            EXPECT_EQ(start + c.reason, told[0].text);
        }
        if (c.readOnly) {
            SetFileAttributesA(c.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

TEST_F(HostedJob, AStatementIsPostedIntoTheHostsReconciliation) {
    using statementtest::LayoutLine;
    statementtest::TempFiles files;
    const std::string statement = files.Write(statementtest::FileText({
        statementtest::LayoutHeader(),
        LayoutLine({{"ACCOUNTNO", "20295963748472"},
                    {"VAL_DATE", "31/05/2010"},
                    {"FIELDAMOUN", "1250.00"},
                    {"TEXTLINE1", "BGC SALARY"}}),
        LayoutLine({{"ACCOUNTNO", "99999999999999"},
                    {"VAL_DATE", "31/05/2010"},
                    {"FIELDAMOUN", "5.00"},
                    {"TEXTLINE1", "OTHER ACCOUNT"}}),
    }));
    hoststub::StatementFileDialogRegistration dialog;
    ASSERT_HR(S_OK, dialog.Status());
    dialog.Script().fileName = Wide(statement);
    ComPtr<hoststub::BankStatementStub> target(new hoststub::BankStatementStub());
    ComPtr<ITarqBankStatementService> statements =
        ServiceNamed<ITarqBankStatementService>("Bank Reconciliation Service");

    EXPECT_HR(S_OK, statements->ImportStatement(account_.Get(), target.Get()));
    LONG status = -1;
    EXPECT_HR(S_OK, statements->get_Status(&status));
    EXPECT_EQ(0, status);
    ASSERT_EQ(1u, target->Posted().size());
    const hostobjects::PostedTransaction& posted = target->Posted()[0];
    EXPECT_EQ(1250.0, posted.amount.value_or(0));
    ASSERT_TRUE(posted.reference);
    EXPECT_EQ("BGC SALARY", hoststub::Narrow(posted.reference->c_str()));
}

} // namespace
