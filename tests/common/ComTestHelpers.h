// Checks shared by the component's tests and the host-level tests: the thread's error object read back
// the way a host reads it (statuses in common/Status.h).
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/Status.h"
#include "hoststub/StubState.h"

namespace componenttest {

using ::commontest::Hex;
using ::commontest::Hr;

// What the thread's error object held when it was taken (GetErrorInfo also clears it).
struct ThreadError {
    bool present = false;
    std::string description;
    std::string source;
    std::string helpFile;
    GUID guid{};
    DWORD helpContext = 0;
};

// Narrows a BSTR the error object handed out and frees it; null and empty give "".
inline std::string TakeText(HRESULT hr, BSTR text, commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    EXPECT_HR(S_OK, hr);
    std::string narrow = SysStringLen(text) ? hoststub::Narrow(text) : std::string();
    SysFreeString(text);
    return narrow;
}

inline ThreadError TakeThreadError(commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    ThreadError taken;
    IErrorInfo* info = nullptr;
    HRESULT hr = GetErrorInfo(0, &info);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << "GetErrorInfo gave " << Hex(hr);
    if (hr != S_OK || !info)
        return taken;
    taken.present = true;
    BSTR text = nullptr;
    HRESULT got = info->GetDescription(&text);
    taken.description = TakeText(got, text, caller);
    text = nullptr;
    got = info->GetSource(&text);
    taken.source = TakeText(got, text, caller);
    text = nullptr;
    got = info->GetHelpFile(&text);
    taken.helpFile = TakeText(got, text, caller);
    EXPECT_HR(S_OK, info->GetGUID(&taken.guid));
    EXPECT_HR(S_OK, info->GetHelpContext(&taken.helpContext));
    info->Release();
    return taken;
}

// The failure every operation gives for a bad argument: the Automation status 0x800AFFFC with its
// text in the thread's error object.
inline void ExpectInvalidArgument(HRESULT hr, commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    EXPECT_HR(Hr(0x800AFFFC), hr);
    ThreadError published = TakeThreadError(caller);
    EXPECT_TRUE(published.present);
    EXPECT_EQ("Invalid argument", published.description);
}

inline void ClearThreadError() {
    SetErrorInfo(0, nullptr);
}

// The test thread in a single-threaded apartment (S_FALSE: it was in one already), with no error
// object left from before. Called as ASSERT_NO_FATAL_FAILURE(EnterApartment()) from a SetUp.
inline void EnterApartment(commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(initialised == S_OK || initialised == S_FALSE) << Hex(initialised);
    ClearThreadError();
}

// Publishes an error object with `description` (and `iid`, when given) as if someone else on the
// thread had failed.
inline void PublishForeignError(const OLECHAR* description, const IID* iid = nullptr,
                                commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    ICreateErrorInfo* created = nullptr;
    ASSERT_HR(S_OK, CreateErrorInfo(&created));
    created->SetDescription(const_cast<LPOLESTR>(description));
    if (iid)
        created->SetGUID(*iid);
    IErrorInfo* info = nullptr;
    ASSERT_HR(S_OK, created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
    ASSERT_HR(S_OK, SetErrorInfo(0, info));
    info->Release();
    created->Release();
}

} // namespace componenttest
