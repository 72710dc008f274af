// Checks shared by the component's tests: statuses compared and printed in hex, and the thread's
// error object read back the way a host reads it.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "hoststub/StubObject.h"

namespace componenttest {

// A status written as the platform documents it, e.g. Hr(0x800AFFFC).
constexpr HRESULT Hr(std::uint32_t value) {
    return static_cast<HRESULT>(value);
}

inline std::string Hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

inline ::testing::AssertionResult StatusIs(const char* expectedText, const char* actualText, HRESULT expected,
                                           HRESULT actual) {
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " gave " << Hex(actual) << ", expected "
                                         << Hex(expected) << " (" << expectedText << ")";
}

#define EXPECT_HR(expected, actual) EXPECT_PRED_FORMAT2(::componenttest::StatusIs, expected, actual)
#define ASSERT_HR(expected, actual) ASSERT_PRED_FORMAT2(::componenttest::StatusIs, expected, actual)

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
inline std::string TakeText(HRESULT hr, BSTR text) {
    EXPECT_HR(S_OK, hr);
    std::string narrow = SysStringLen(text) ? hoststub::Narrow(text) : std::string();
    SysFreeString(text);
    return narrow;
}

inline ThreadError TakeThreadError() {
    ThreadError taken;
    IErrorInfo* info = nullptr;
    HRESULT hr = GetErrorInfo(0, &info);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << "GetErrorInfo gave " << Hex(hr);
    if (hr != S_OK || !info)
        return taken;
    taken.present = true;
    BSTR text = nullptr;
    HRESULT got = info->GetDescription(&text);
    taken.description = TakeText(got, text);
    text = nullptr;
    got = info->GetSource(&text);
    taken.source = TakeText(got, text);
    text = nullptr;
    got = info->GetHelpFile(&text);
    taken.helpFile = TakeText(got, text);
    EXPECT_HR(S_OK, info->GetGUID(&taken.guid));
    EXPECT_HR(S_OK, info->GetHelpContext(&taken.helpContext));
    info->Release();
    return taken;
}

// The failure every operation gives for a bad argument: the Automation status 0x800AFFFC with its
// text in the thread's error object.
inline void ExpectInvalidArgument(HRESULT hr) {
    EXPECT_HR(Hr(0x800AFFFC), hr);
    ThreadError published = TakeThreadError();
    EXPECT_TRUE(published.present);
    EXPECT_EQ("Invalid argument", published.description);
}

inline void ClearThreadError() {
    SetErrorInfo(0, nullptr);
}

// Publishes an error object with `description` (and `iid`, when given) as if someone else on the
// thread had failed.
inline void PublishForeignError(const OLECHAR* description, const IID* iid = nullptr) {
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
