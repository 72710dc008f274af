// Error objects and the thread's error object.
#include "PlatformTestHelpers.h"

#include <thread>

namespace {

using platformtest::Units;

// An error object of the test's own, to watch references.
class CountedErrorInfo : public IErrorInfo {
public:
    // Starts at 1 for the test that owns the object. The tests keep these objects on the stack, so
    // Release only counts and never deletes, and the count can still be read after any call.
    LONG references = 1;
    // One pointer serves both interfaces, since IErrorInfo derives from IUnknown. A successful
    // query adds a reference for the caller, and a failed one nulls the out pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *ppvObject = this;
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    // The getters have nothing to give: the tests use this class to follow the object and its
    // reference count through SetErrorInfo and GetErrorInfo, not to read its contents.
    HRESULT STDMETHODCALLTYPE GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD*) override { return E_NOTIMPL; }
};

// Leaves the thread with no error object, whatever an earlier test left.
void ClearThreadErrorObject() {
    // Passing null makes the thread drop the object it holds, if it has one.
    EXPECT_HR(S_OK, SetErrorInfo(0, nullptr));
}

TEST(CreateErrorInfo, TheObjectAnswersItsThreeInterfacesWithOneIdentity) {
    ICreateErrorInfo* creator = nullptr;
    ASSERT_HR(S_OK, CreateErrorInfo(&creator));
    ASSERT_NE(creator, nullptr);
    IErrorInfo* info = nullptr;
    ASSERT_HR(S_OK, creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, creator->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    // Starts as a non-null marker, so the check for null below proves that the refused query wrote
    // to it.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    EXPECT_HR(E_NOINTERFACE, creator->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    EXPECT_EQ(dispatch, nullptr);

    // COM requires every interface of an object to give the same IUnknown pointer, which is how
    // callers tell whether two pointers mean one object. The two queries therefore start from
    // different interfaces.
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_HR(S_OK, creator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first)));
    ASSERT_HR(S_OK, info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second)));
    EXPECT_EQ(first, second);
    first->Release();
    second->Release();

    support->Release();
    // All interfaces share one count. Creation gives 1, the info and support queries bring it to
    // 3, and the two identity pointers are already released. Releasing support leaves 2, creator
    // leaves 1 and info leaves 0.
    EXPECT_EQ(creator->Release(), 1u);
    EXPECT_EQ(info->Release(), 0u);
}

TEST(CreateErrorInfo, FieldsReadBackAsSetAndStartEmpty) {
    ICreateErrorInfo* creator = nullptr;
    ASSERT_HR(S_OK, CreateErrorInfo(&creator));
    IErrorInfo* info = nullptr;
    ASSERT_HR(S_OK, creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));

    // The marker 1 is not a real string. Each getter must overwrite it with null, and it is set
    // again before every call so that the result of one getter cannot pass for that of the next.
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_HR(S_OK, info->GetDescription(&text));
    EXPECT_EQ(text, nullptr) << "no description yet";
    text = reinterpret_cast<BSTR>(1);
    EXPECT_HR(S_OK, info->GetSource(&text));
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<BSTR>(1);
    EXPECT_HR(S_OK, info->GetHelpFile(&text));
    EXPECT_EQ(text, nullptr);
    DWORD context = 5;
    EXPECT_HR(S_OK, info->GetHelpContext(&context));
    EXPECT_EQ(context, 0u);
    // The GUID of a new object is not checked: Wine leaves it as the memory held.
    GUID guid = GUID_NULL;
    EXPECT_HR(E_INVALIDARG, info->GetDescription(nullptr));
    EXPECT_HR(E_INVALIDARG, info->GetGUID(nullptr));

    // Writable arrays, because the setters take non-const string pointers and because the first
    // character is changed below.
    OLECHAR description[] = OLESTR("Invalid argument");
    OLECHAR source[] = OLESTR("TarqDORVNet.Bank");
    OLECHAR helpFile[] = OLESTR("bank.hlp");
    EXPECT_HR(S_OK, creator->SetDescription(description));
    EXPECT_HR(S_OK, creator->SetSource(source));
    EXPECT_HR(S_OK, creator->SetHelpFile(helpFile));
    EXPECT_HR(S_OK, creator->SetHelpContext(42));
    EXPECT_HR(S_OK, creator->SetGUID(IID_IDispatch));
    description[0] = u'X'; // the object keeps its own copy

    ASSERT_HR(S_OK, info->GetDescription(&text));
    EXPECT_EQ(Units(text), Units(OLESTR("Invalid argument")));
    EXPECT_EQ(SysStringLen(text), 16u);
    BSTR again = nullptr;
    ASSERT_HR(S_OK, info->GetDescription(&again));
    // Both strings are alive at this point, so different addresses really mean separate copies.
    // The caller owns each one and frees it with SysFreeString.
    EXPECT_NE(again, text) << "each reader gets a copy";
    SysFreeString(again);
    SysFreeString(text);
    ASSERT_HR(S_OK, info->GetSource(&text));
    EXPECT_EQ(Units(text), Units(OLESTR("TarqDORVNet.Bank")));
    SysFreeString(text);
    ASSERT_HR(S_OK, info->GetHelpFile(&text));
    EXPECT_EQ(Units(text), Units(OLESTR("bank.hlp")));
    SysFreeString(text);
    EXPECT_HR(S_OK, info->GetHelpContext(&context));
    EXPECT_EQ(context, 42u);
    EXPECT_HR(S_OK, info->GetGUID(&guid));
    EXPECT_TRUE(IsEqualGUID(guid, IID_IDispatch));

    // This has to come after SetGUID above: the object answers S_OK only for the interface its
    // GUID names, and S_FALSE, which is still a success code, for another.
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, creator->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IDispatch)) << "the interface its GUID names";
    EXPECT_HR(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IUnknown));
    support->Release();

    // Empty and null are kept apart: an empty text reads back as a BSTR of length 0 that must be
    // freed, a null one as a null pointer.
    OLECHAR empty[] = OLESTR("");
    EXPECT_HR(S_OK, creator->SetDescription(empty));
    ASSERT_HR(S_OK, info->GetDescription(&text));
    ASSERT_NE(text, nullptr) << "an empty description is a text";
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);
    EXPECT_HR(S_OK, creator->SetDescription(nullptr));
    ASSERT_HR(S_OK, info->GetDescription(&text));
    EXPECT_EQ(text, nullptr) << "a null description clears it";

    info->Release();
    creator->Release();
    EXPECT_HR(E_INVALIDARG, CreateErrorInfo(nullptr));
}

TEST(ErrorInfo, NoObjectGivesFalseAndNull) {
    ClearThreadErrorObject();
    IErrorInfo* got = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_HR(S_FALSE, GetErrorInfo(0, &got));
    EXPECT_EQ(got, nullptr);
}

TEST(ErrorInfo, SetTakesAReferenceReplacesAndReleasesAndGetHandsTheObjectOverOnce) {
    ClearThreadErrorObject();
    // These live on the stack, so the thread must hold neither of them when the test ends, or it
    // would keep a pointer to a dead object. Each path below therefore ends by fetching or
    // clearing.
    CountedErrorInfo first, second;
    ASSERT_HR(S_OK, SetErrorInfo(0, &first));
    EXPECT_EQ(first.references, 2);
    ASSERT_HR(S_OK, SetErrorInfo(0, &second));
    EXPECT_EQ(first.references, 1) << "the replaced object is released";
    EXPECT_EQ(second.references, 2);

    IErrorInfo* got = nullptr;
    ASSERT_HR(S_OK, GetErrorInfo(0, &got));
    EXPECT_EQ(got, &second);
    EXPECT_EQ(second.references, 2) << "the thread's reference goes to the caller";
    got = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_HR(S_FALSE, GetErrorInfo(0, &got)) << "fetching clears the thread's object";
    EXPECT_EQ(got, nullptr);
    // Gives back the reference GetErrorInfo handed over. The fetch itself did not change the
    // count, it only changed who owns the reference.
    second.Release();

    // The first call takes the count from 1 to 2. The second takes a new reference and drops the
    // old one, so it is 2 again and not 3.
    ASSERT_HR(S_OK, SetErrorInfo(0, &first));
    ASSERT_HR(S_OK, SetErrorInfo(0, &first));
    EXPECT_EQ(first.references, 2) << "setting the same object again keeps one reference";
    ASSERT_HR(S_OK, SetErrorInfo(0, nullptr));
    EXPECT_EQ(first.references, 1);
    EXPECT_HR(S_FALSE, GetErrorInfo(0, &got));
}

TEST(ErrorInfo, TheReservedArgumentMustBeZeroAndTheOutParameterGiven) {
    ClearThreadErrorObject();
    CountedErrorInfo object;
    // A refused call must not take a reference, so the count stays at the test's own 1.
    EXPECT_HR(E_INVALIDARG, SetErrorInfo(1, &object));
    EXPECT_EQ(object.references, 1);
    IErrorInfo* got = nullptr;
    EXPECT_HR(E_INVALIDARG, GetErrorInfo(1, &got));
    EXPECT_HR(E_INVALIDARG, GetErrorInfo(0, nullptr));
}

TEST(ErrorInfo, EachThreadHasItsOwn) {
    ClearThreadErrorObject();
    CountedErrorInfo object;
    ASSERT_HR(S_OK, SetErrorInfo(0, &object));
    // Both results start with values the call should not leave behind, so the checks show that the
    // other thread really ran it and that it wrote null.
    HRESULT otherResult = E_UNEXPECTED;
    IErrorInfo* otherGot = reinterpret_cast<IErrorInfo*>(1);
    std::thread other([&] { otherResult = GetErrorInfo(0, &otherGot); });
    // The join has to come before the results are read, since the other thread writes them through
    // captured references.
    other.join();
    EXPECT_HR(S_FALSE, otherResult);
    EXPECT_EQ(otherGot, nullptr);

    IErrorInfo* got = nullptr;
    ASSERT_HR(S_OK, GetErrorInfo(0, &got));
    EXPECT_EQ(got, &object);
    // The fetch emptied this thread's slot and passed its reference on. Releasing it brings the
    // count back to 1 before the object goes out of scope.
    got->Release();
    EXPECT_EQ(object.references, 1);
}

} // namespace
