// VARIANT handling: what VariantClear and VariantCopy accept and release, and VariantChangeType to
// VT_I4 with the platform's results.
#include "PlatformTestHelpers.h"

#include <cmath>
#include <functional>

#include "support/ComPtr.h"

namespace {

using platformtest::CountedObject;
using platformtest::Hex;
using platformtest::Units;

// Checks who owns what when a VARIANT is cleared, copied or converted, and which value or error a
// conversion to VT_I4 gives. Each test starts from Make, which sets only the type tag after
// VariantInit, and then stores the value that belongs to that tag. Nothing frees these VARIANTs on
// leaving scope, so a test calls VariantClear itself wherever one still owns a text. CountedObject
// shows through its reference count whether an interface was kept, released or left alone.
// Destinations are given a known content beforehand, so that a failed call can be seen to have
// left it in place.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

TEST(Variant, InitMakesAnEmptyVariant) {
    VARIANT v;
    // Filled with something else first, so that VT_EMPTY afterwards can only come from
    // VariantInit.
    v.vt = VT_I4;
    v.lVal = 5;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Variant, ClearEmptiesEveryValidTypeAndRefusesTheOthersUnchanged) {
    // Types that own nothing, plus references to such types and to texts and variants. VT_BSTR,
    // VT_UNKNOWN and VT_DISPATCH own what they point to and are covered by the next test.
    const VARTYPE valid[] = {VT_EMPTY,
                             VT_NULL,
                             VT_I2,
                             VT_I4,
                             VT_R4,
                             VT_R8,
                             VT_CY,
                             VT_DATE,
                             VT_ERROR,
                             VT_BOOL,
                             VT_DECIMAL,
                             VT_I1,
                             VT_UI1,
                             VT_UI2,
                             VT_UI4,
                             VT_I8,
                             VT_UI8,
                             VT_INT,
                             VT_UINT,
                             VT_I4 | VT_BYREF,
                             VT_BSTR | VT_BYREF,
                             VT_VARIANT | VT_BYREF};
    for (VARTYPE vt : valid) {
        VARIANT v = Make(vt);
        EXPECT_HR(S_OK, VariantClear(&v)) << "type 0x" << std::hex << vt;
        EXPECT_EQ(v.vt, VT_EMPTY) << "type 0x" << std::hex << vt;
    }
    // Three kinds of bad tag: numbers without a type, such as 15; types that exist but cannot be
    // held in a VARIANT, such as VT_PTR; and valid types with a modifier they do not allow, such
    // as VT_EMPTY with VT_BYREF.
    const VARTYPE invalid[] = {15,
                               VT_VOID,
                               VT_HRESULT,
                               VT_PTR,
                               VT_LPSTR,
                               32,
                               VT_INT_PTR,
                               VT_FILETIME,
                               0x7F,
                               0xFFF,
                               VT_EMPTY | VT_BYREF,
                               VT_NULL | VT_BYREF,
                               VT_I4 | VT_VECTOR,
                               VT_I4 | VT_RESERVED};
    for (VARTYPE vt : invalid) {
        VARIANT v = Make(vt);
        EXPECT_HR(DISP_E_BADVARTYPE, VariantClear(&v)) << "type 0x" << std::hex << vt;
        // A refused VARIANT keeps its tag, so the caller can still tell what it holds.
        EXPECT_EQ(v.vt, vt) << "left as it was";
    }
}

// The object starts with one reference, which belongs to the test. Every check expects that count
// of 1 after the clear: lower would mean a release too many, higher a leak.
TEST(Variant, ClearReleasesHeldInterfacesButNothingHeldByReference) {
    CountedObject object;
    VARIANT v = Make(VT_UNKNOWN);
    v.punkVal = object.unknown();
    // Gives the VARIANT a reference of its own, raising the count to 2. Without it VariantClear
    // would release the one that belongs to the test.
    object.AddRef();
    EXPECT_HR(S_OK, VariantClear(&v));
    EXPECT_EQ(object.references, 1);

    object.dispatch = true;
    v = Make(VT_DISPATCH);
    v.pdispVal = &object;
    object.AddRef();
    EXPECT_HR(S_OK, VariantClear(&v));
    EXPECT_EQ(object.references, 1);

    IDispatch* held = &object;
    // No AddRef this time: the VARIANT only points to the variable held. Releasing through it
    // would bring the count to 0.
    v = Make(VT_DISPATCH | VT_BYREF);
    v.ppdispVal = &held;
    EXPECT_HR(S_OK, VariantClear(&v));
    EXPECT_EQ(object.references, 1) << "a reference to a pointer owns nothing";

    // Clearing must test the pointer before calling Release, since a VARIANT may carry an
    // interface type without an object.
    v = Make(VT_UNKNOWN);
    EXPECT_HR(S_OK, VariantClear(&v)) << "null interface";
    v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(OLESTR("freed"));
    EXPECT_HR(S_OK, VariantClear(&v));
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Variant, CopyDuplicatesTextsAddsReferencesAndCopiesReferencesAsThey) {
    VARIANT source = Make(VT_BSTR);
    // Three bytes are one and a half code units. A copy made by SysStringLen would carry over one
    // unit, two bytes, and lose the last byte.
    source.bstrVal = SysAllocStringByteLen("abc", 3);
    VARIANT copy = Make(VT_I4);
    // ASSERT, because the following lines use copy.bstrVal, which is a text only if the copy
    // succeeded.
    ASSERT_HR(S_OK, VariantCopy(&copy, &source));
    EXPECT_EQ(copy.vt, VT_BSTR);
    // The two VARIANTs are cleared separately, so sharing one text would free it twice.
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(SysStringByteLen(copy.bstrVal), 3u) << "the byte length survives";
    VariantClear(&copy);
    VariantClear(&source);

    source = Make(VT_BSTR);
    ASSERT_HR(S_OK, VariantCopy(&copy, &source));
    // SysStringLen also gives 0 for a null BSTR, so the length below cannot tell null from empty;
    // this check does.
    ASSERT_NE(copy.bstrVal, nullptr) << "a null text is copied as a new empty one";
    EXPECT_EQ(SysStringLen(copy.bstrVal), 0u);
    VariantClear(&copy);

    CountedObject object;
    // The source borrows the test's reference and is therefore not cleared. The copy shares the
    // pointer but adds a reference of its own: 1 becomes 2, and clearing the copy brings it back
    // to 1.
    source = Make(VT_UNKNOWN);
    source.punkVal = object.unknown();
    ASSERT_HR(S_OK, VariantCopy(&copy, &source));
    EXPECT_EQ(copy.punkVal, object.unknown());
    EXPECT_EQ(object.references, 2);
    VariantClear(&copy);
    EXPECT_EQ(object.references, 1);

    LONG number = 5;
    source = Make(VT_I4 | VT_BYREF);
    source.plVal = &number;
    ASSERT_HR(S_OK, VariantCopy(&copy, &source));
    // Only the pointer is copied and the tag keeps VT_BYREF, so both VARIANTs see later changes to
    // number. Neither owns it, and neither needs clearing.
    EXPECT_EQ(copy.vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(copy.plVal, &number);

    // With source and destination the same, clearing the destination first would free the text
    // before it was read.
    source = Make(VT_BSTR);
    source.bstrVal = SysAllocString(OLESTR("self"));
    EXPECT_HR(S_OK, VariantCopy(&source, &source));
    EXPECT_EQ(Units(source.bstrVal), Units(OLESTR("self")));
    VariantClear(&source);
}

TEST(Variant, CopyRefusesBadTypesWithoutTouchingTheDestination) {
    // The source type has to be checked before the destination is cleared, or the 5 would be lost
    // although nothing can replace it.
    VARIANT bad = Make(0x7F);
    VARIANT destination = Make(VT_I4);
    destination.lVal = 5;
    EXPECT_HR(DISP_E_BADVARTYPE, VariantCopy(&destination, &bad));
    EXPECT_EQ(destination.vt, VT_I4);
    EXPECT_EQ(destination.lVal, 5);

    VARIANT clsid = Make(VT_CLSID);
    EXPECT_HR(DISP_E_BADVARTYPE, VariantCopy(&destination, &clsid)) << "a GUID cannot be copied in a VARIANT";

    // The other way round: the source is fine, but the old content of the destination has a type
    // that cannot be cleared, so the copy is refused and the tag stays.
    VARIANT source = Make(VT_I4);
    source.lVal = 9;
    VARIANT badDestination = Make(0x7F);
    EXPECT_HR(DISP_E_BADVARTYPE, VariantCopy(&badDestination, &source));
    EXPECT_EQ(badDestination.vt, 0x7F);
}

// One conversion to VT_I4: how the source is made, and what the platform gives.
struct ToI4Case {
    const char* name;
    // A function instead of a ready VARIANT, so that a text is allocated only when its row runs,
    // and rows by reference can capture the test's local variables.
    std::function<void(VARIANT&)> make;
    HRESULT expected;
    // Read only when expected is a success; failing rows carry 0 to fill the place.
    LONG value;
};

// The lambda keeps the pointer, not the characters, so the text must outlive it, as literals do.
// Each call allocates a new BSTR, which the loop frees. Text that is not a number gives a type
// mismatch and a number out of range an overflow: "12abc" against "2147483648". Parentheses or a
// trailing minus negate, so "(5)" and "5-" are both -5. Hexadecimal is taken as a bit pattern,
// which makes "&HFFFFFFFF" -1 instead of an overflow.
std::function<void(VARIANT&)> Text(const OLECHAR* text) {
    return [text](VARIANT& v) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    };
}

std::function<void(VARIANT&)> Real(double value) {
    return [value](VARIANT& v) {
        v.vt = VT_R8;
        v.dblVal = value;
    };
}

TEST(VariantChangeType, ToI4GivesThePlatformsResults) {
    LONG byRefLong = 11;
    SHORT byRefShort = -4;
    double byRefDouble = 3.5;
    UniqueBstr byRefText(SysAllocString(OLESTR("77")));
    BSTR byRefTextPointer = byRefText.Get();
    SCODE byRefError = 5;
    VARIANT innerShort = Make(VT_I2);
    innerShort.iVal = 19;
    VARIANT innerEmpty = Make(VT_EMPTY);
    VARIANT innerNull = Make(VT_NULL);
    VARIANT innerByRef = Make(VT_I4 | VT_BYREF);
    innerByRef.plVal = &byRefLong;
    VARIANT innerVariantByRef = Make(VT_VARIANT | VT_BYREF);
    innerVariantByRef.pvarVal = &innerShort;

    const ToI4Case cases[] = {
        {"empty", [](VARIANT& v) { v.vt = VT_EMPTY; }, S_OK, 0},
        {"null", [](VARIANT& v) { v.vt = VT_NULL; }, DISP_E_TYPEMISMATCH, 0},
        {"missing argument", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = DISP_E_PARAMNOTFOUND; },
         DISP_E_TYPEMISMATCH, 0},
        {"error 0", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = 0; }, DISP_E_TYPEMISMATCH, 0},
        {"I1 -5", [](VARIANT& v) { v.vt = VT_I1, v.cVal = -5; }, S_OK, -5},
        {"I2 -300", [](VARIANT& v) { v.vt = VT_I2, v.iVal = -300; }, S_OK, -300},
        {"I4 7", [](VARIANT& v) { v.vt = VT_I4, v.lVal = 7; }, S_OK, 7},
        {"INT -9", [](VARIANT& v) { v.vt = VT_INT, v.intVal = -9; }, S_OK, -9},
        {"I8 largest", [](VARIANT& v) { v.vt = VT_I8, v.llVal = 2147483647LL; }, S_OK, 2147483647},
        {"I8 above", [](VARIANT& v) { v.vt = VT_I8, v.llVal = 2147483648LL; }, DISP_E_OVERFLOW, 0},
        {"I8 smallest", [](VARIANT& v) { v.vt = VT_I8, v.llVal = -2147483648LL; }, S_OK, INT32_MIN},
        {"I8 below", [](VARIANT& v) { v.vt = VT_I8, v.llVal = -2147483649LL; }, DISP_E_OVERFLOW, 0},
        {"UI1 200", [](VARIANT& v) { v.vt = VT_UI1, v.bVal = 200; }, S_OK, 200},
        {"UI2 65535", [](VARIANT& v) { v.vt = VT_UI2, v.uiVal = 65535; }, S_OK, 65535},
        {"UI4 largest", [](VARIANT& v) { v.vt = VT_UI4, v.ulVal = 0x7FFFFFFFu; }, S_OK, 2147483647},
        {"UI4 bit pattern", [](VARIANT& v) { v.vt = VT_UI4, v.ulVal = 0x80000000u; }, S_OK, INT32_MIN},
        {"UINT bit pattern", [](VARIANT& v) { v.vt = VT_UINT, v.uintVal = 0x80000000u; }, S_OK, INT32_MIN},
        {"UI8 largest", [](VARIANT& v) { v.vt = VT_UI8, v.ullVal = 0x7FFFFFFFull; }, S_OK, 2147483647},
        {"UI8 huge", [](VARIANT& v) { v.vt = VT_UI8, v.ullVal = ~0ull; }, DISP_E_OVERFLOW, 0},
        {"BOOL true", [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE; }, S_OK, -1},
        {"BOOL false", [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_FALSE; }, S_OK, 0},
        {"R8 2.5", Real(2.5), S_OK, 2},
        {"R8 3.5", Real(3.5), S_OK, 4},
        {"R8 -2.5", Real(-2.5), S_OK, -2},
        {"R8 -3.5", Real(-3.5), S_OK, -4},
        {"R8 0.5", Real(0.5), S_OK, 0},
        {"R8 1.5", Real(1.5), S_OK, 2},
        {"R8 2.4999999", Real(2.4999999), S_OK, 2},
        {"R8 2.5000001", Real(2.5000001), S_OK, 3},
        {"R8 -0.4", Real(-0.4), S_OK, 0},
        {"R8 2147483647.4", Real(2147483647.4), S_OK, 2147483647},
        {"R8 2147483647.5", Real(2147483647.5), DISP_E_OVERFLOW, 0},
        {"R8 -2147483648.5", Real(-2147483648.5), S_OK, INT32_MIN},
        {"R8 -2147483648.6", Real(-2147483648.6), DISP_E_OVERFLOW, 0},
        {"R8 infinity", Real(INFINITY), DISP_E_OVERFLOW, 0},
        {"R8 1e300", Real(1e300), DISP_E_OVERFLOW, 0},
        {"R4 2.5", [](VARIANT& v) { v.vt = VT_R4, v.fltVal = 2.5f; }, S_OK, 2},
        {"R4 -1.5", [](VARIANT& v) { v.vt = VT_R4, v.fltVal = -1.5f; }, S_OK, -2},
        {"R4 2^31", [](VARIANT& v) { v.vt = VT_R4, v.fltVal = 2147483648.0f; }, DISP_E_OVERFLOW, 0},
        {"DATE 2.5", [](VARIANT& v) { v.vt = VT_DATE, v.date = 2.5; }, S_OK, 2},
        {"CY 2.5", [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 25000; }, S_OK, 2},
        {"CY 3.5", [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 35000; }, S_OK, 4},
        {"text 42", Text(OLESTR("42")), S_OK, 42},
        {"text blanks around", Text(OLESTR(" \t42 \r\n")), S_OK, 42},
        {"text plus", Text(OLESTR("+5")), S_OK, 5},
        {"text minus", Text(OLESTR("-7")), S_OK, -7},
        {"text minus and blank", Text(OLESTR("- 7")), S_OK, -7},
        {"text trailing minus", Text(OLESTR("5-")), S_OK, -5},
        {"text parentheses", Text(OLESTR("(5)")), S_OK, -5},
        {"text leading zeros", Text(OLESTR("007")), S_OK, 7},
        {"text exponent", Text(OLESTR("1e3")), S_OK, 1000},
        {"text signed exponent", Text(OLESTR("1e+2")), S_OK, 100},
        {"text hexadecimal", Text(OLESTR("&H10")), S_OK, 16},
        {"text hexadecimal lower case", Text(OLESTR("&h1f")), S_OK, 31},
        {"text hexadecimal bit pattern", Text(OLESTR("&HFFFFFFFF")), S_OK, -1},
        {"text hexadecimal too long", Text(OLESTR("&H100000000")), DISP_E_OVERFLOW, 0},
        {"text octal", Text(OLESTR("&O17")), S_OK, 15},
        {"text largest", Text(OLESTR("2147483647")), S_OK, 2147483647},
        {"text above", Text(OLESTR("2147483648")), DISP_E_OVERFLOW, 0},
        {"text smallest", Text(OLESTR("-2147483648")), S_OK, INT32_MIN},
        {"text below", Text(OLESTR("-2147483649")), DISP_E_OVERFLOW, 0},
        {"text eleven digits", Text(OLESTR("99999999999")), DISP_E_OVERFLOW, 0},
        {"text large exponent", Text(OLESTR("1e10")), DISP_E_OVERFLOW, 0},
        {"text letters", Text(OLESTR("abc")), DISP_E_TYPEMISMATCH, 0},
        {"text empty", Text(OLESTR("")), DISP_E_TYPEMISMATCH, 0},
        {"text blank", Text(OLESTR(" ")), DISP_E_TYPEMISMATCH, 0},
        {"text sign only", Text(OLESTR("-")), DISP_E_TYPEMISMATCH, 0},
        {"text digits then letters", Text(OLESTR("12abc")), DISP_E_TYPEMISMATCH, 0},
        {"text two numbers", Text(OLESTR("1 2")), DISP_E_TYPEMISMATCH, 0},
        {"text two signs", Text(OLESTR("--5")), DISP_E_TYPEMISMATCH, 0},
        {"text C hexadecimal", Text(OLESTR("0x10")), DISP_E_TYPEMISMATCH, 0},
        {"text hexadecimal without digits", Text(OLESTR("&H")), DISP_E_TYPEMISMATCH, 0},
        {"text hexadecimal bad digit", Text(OLESTR("&HG")), DISP_E_TYPEMISMATCH, 0},
        {"text exponent without digits", Text(OLESTR("1e")), DISP_E_TYPEMISMATCH, 0},
        {"text unclosed parenthesis", Text(OLESTR("(5")), DISP_E_TYPEMISMATCH, 0},
        {"null text", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = nullptr; }, DISP_E_TYPEMISMATCH, 0},
        {"I4 by reference", [&](VARIANT& v) { v.vt = VT_I4 | VT_BYREF, v.plVal = &byRefLong; }, S_OK, 11},
        {"I2 by reference", [&](VARIANT& v) { v.vt = VT_I2 | VT_BYREF, v.piVal = &byRefShort; }, S_OK, -4},
        {"R8 by reference", [&](VARIANT& v) { v.vt = VT_R8 | VT_BYREF, v.pdblVal = &byRefDouble; }, S_OK, 4},
        {"text by reference", [&](VARIANT& v) { v.vt = VT_BSTR | VT_BYREF, v.pbstrVal = &byRefTextPointer; },
         S_OK, 77},
        {"error by reference", [&](VARIANT& v) { v.vt = VT_ERROR | VT_BYREF, v.pscode = &byRefError; },
         DISP_E_TYPEMISMATCH, 0},
        {"variant by reference", [&](VARIANT& v) { v.vt = VT_VARIANT | VT_BYREF, v.pvarVal = &innerShort; },
         S_OK, 19},
        {"empty variant by reference",
         [&](VARIANT& v) { v.vt = VT_VARIANT | VT_BYREF, v.pvarVal = &innerEmpty; }, S_OK, 0},
        {"null variant by reference",
         [&](VARIANT& v) { v.vt = VT_VARIANT | VT_BYREF, v.pvarVal = &innerNull; }, DISP_E_TYPEMISMATCH, 0},
        {"variant by reference holding a reference",
         [&](VARIANT& v) { v.vt = VT_VARIANT | VT_BYREF, v.pvarVal = &innerByRef; }, S_OK, 11},
        {"variant by reference to a variant by reference",
         [&](VARIANT& v) { v.vt = VT_VARIANT | VT_BYREF, v.pvarVal = &innerVariantByRef; }, E_INVALIDARG, 0},
        {"variant not by reference", [](VARIANT& v) { v.vt = VT_VARIANT; }, DISP_E_TYPEMISMATCH, 0},
        {"null dispatch", [](VARIANT& v) { v.vt = VT_DISPATCH, v.pdispVal = nullptr; }, DISP_E_BADVARTYPE, 0},
        {"null unknown", [](VARIANT& v) { v.vt = VT_UNKNOWN, v.punkVal = nullptr; }, DISP_E_TYPEMISMATCH, 0},
        {"bad type", [](VARIANT& v) { v.vt = 0x7F; }, DISP_E_BADVARTYPE, 0},
    };
    for (const ToI4Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT source = Make(VT_EMPTY);
        c.make(source);
        VARIANT result = Make(VT_I2);
        result.iVal = 123;
        EXPECT_HR(c.expected, VariantChangeType(&result, &source, 0, VT_I4));
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(result.vt, VT_I4);
            EXPECT_EQ(result.lVal, c.value);
        } else {
            EXPECT_EQ(result.vt, VT_I2) << "a failed conversion leaves the destination alone";
            EXPECT_EQ(result.iVal, 123);
        }
        if ((source.vt & VT_TYPEMASK) == VT_BSTR && !(source.vt & VT_BYREF)) {
            VariantClear(&source);
        }
    }
}

TEST(VariantChangeType, AnObjectConvertsThroughItsDefaultMemberReadAsAProperty) {
    struct Case {
        const char* name;
        // What the object answers when its member is called; valueType is the type of the value it
        // is set up with.
        HRESULT invokeResult;
        VARTYPE valueType;
        HRESULT expected;
        LONG value;
    } cases[] = {
        {"number", S_OK, VT_I4, S_OK, 7},
        {"text", S_OK, VT_BSTR, S_OK, 8},
        {"real", S_OK, VT_R8, S_OK, 2},
        {"null", S_OK, VT_NULL, DISP_E_TYPEMISMATCH, 0},
        {"no default member", DISP_E_MEMBERNOTFOUND, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"default member fails", E_FAIL, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"default member raises", DISP_E_EXCEPTION, VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so the number of calls and the references checked below count
        // this row alone.
        CountedObject object;
        object.dispatch = true;
        object.invokeResult = c.invokeResult;
        object.value.vt = c.valueType;
        // The union member written must be the one that valueType names. VT_NULL has no value, so
        // that row needs no branch.
        if (c.valueType == VT_I4) {
            object.value.lVal = 7;
        } else if (c.valueType == VT_BSTR) {
            object.value.bstrVal = SysAllocString(OLESTR("8"));
        } else if (c.valueType == VT_R8) {
            object.value.dblVal = 2.5;
        }
        VARIANT source = Make(VT_DISPATCH);
        source.pdispVal = &object;
        VARIANT result = Make(VT_EMPTY);
        EXPECT_HR(c.expected, VariantChangeType(&result, &source, 0, VT_I4));
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(result.lVal, c.value);
        }
        // These checks pin down the request itself: one call, to the default member, as a property
        // read without arguments, with a place for the result. They hold for failing rows too,
        // since the member is asked before the outcome is known.
        EXPECT_EQ(object.invokes, 1);
        EXPECT_EQ(object.invokedMember, DISPID_VALUE);
        EXPECT_EQ(object.invokeFlags, DISPATCH_PROPERTYGET);
        EXPECT_EQ(object.invokeArguments, 0u);
        EXPECT_TRUE(object.invokeHadResult);
        // VariantChangeType has no locale parameter, so the user's default is what the member gets
        // to see.
        EXPECT_EQ(object.invokeLocale, static_cast<LCID>(LOCALE_USER_DEFAULT));
        EXPECT_EQ(object.references, 1) << "no reference kept";
    }
}

TEST(VariantChangeType, ObjectsWithoutTheirValueAndUnknownsDoNotConvert) {
    // The object could deliver 7 if asked, so the failures below come from the flag and from the
    // source type, not from a missing value.
    CountedObject object;
    object.dispatch = true;
    object.value.vt = VT_I4;
    object.value.lVal = 7;

    VARIANT source = Make(VT_DISPATCH);
    source.pdispVal = &object;
    VARIANT result = Make(VT_EMPTY);
    // VARIANT_NOVALUEPROP forbids reading the default member. Without that there is no number to
    // convert, and no call may be made.
    EXPECT_HR(DISP_E_TYPEMISMATCH, VariantChangeType(&result, &source, VARIANT_NOVALUEPROP, VT_I4));
    EXPECT_EQ(object.invokes, 0);

    source = Make(VT_UNKNOWN);
    source.punkVal = object.unknown();
    EXPECT_HR(DISP_E_TYPEMISMATCH, VariantChangeType(&result, &source, 0, VT_I4));
    EXPECT_EQ(object.invokes, 0) << "an unknown is not asked for its dispatch interface";
    EXPECT_EQ(object.references, 1);

    // The pointer is followed to the object, whose default member is then read as if it were held
    // directly. The count stays at 1 because neither the reference nor the conversion keeps the
    // object.
    IDispatch* held = &object;
    source = Make(VT_DISPATCH | VT_BYREF);
    source.ppdispVal = &held;
    EXPECT_HR(S_OK, VariantChangeType(&result, &source, 0, VT_I4));
    EXPECT_EQ(result.lVal, 7);
    EXPECT_EQ(object.references, 1);
}

TEST(VariantChangeType, TargetsAndDestinations) {
    VARIANT number = Make(VT_I4);
    number.lVal = 1;
    // The target type is checked as well: a tag that is no valid type gives DISP_E_BADVARTYPE, and
    // a valid type by reference gives DISP_E_TYPEMISMATCH, since a conversion produces values.
    // VT_EMPTY and VT_NULL are accepted, and the number is dropped.
    struct Case {
        VARTYPE target;
        HRESULT expected;
    } cases[] = {{0x7F, DISP_E_BADVARTYPE},
                 {15, DISP_E_BADVARTYPE},
                 {VT_I4 | VT_BYREF, DISP_E_TYPEMISMATCH},
                 {VT_EMPTY, S_OK},
                 {VT_NULL, S_OK}};
    for (const Case& c : cases) {
        VARIANT result = Make(VT_I2);
        EXPECT_HR(c.expected, VariantChangeType(&result, &number, 0, c.target))
            << "target 0x" << std::hex << c.target;
        // After a success the destination carries the target type, after a failure still the VT_I2
        // it started with.
        EXPECT_EQ(result.vt, SUCCEEDED(c.expected) ? c.target : VARTYPE(VT_I2));
    }

    // Source and target are both fine here. The old content alone makes the call fail, because it
    // has to be cleared before the result is stored.
    VARIANT badDestination = Make(0x7F);
    EXPECT_HR(DISP_E_BADVARTYPE, VariantChangeType(&badDestination, &number, 0, VT_I4));
    EXPECT_EQ(badDestination.vt, 0x7F);

    // The VARIANT holds the only pointer to the old text, so the conversion has to free it.
    // Afterwards a plain number is left and no clearing is needed.
    VARIANT textDestination = Make(VT_BSTR);
    textDestination.bstrVal = SysAllocString(OLESTR("old"));
    VARIANT shortNumber = Make(VT_I2);
    shortNumber.iVal = 3;
    EXPECT_HR(S_OK, VariantChangeType(&textDestination, &shortNumber, 0, VT_I4)) << "the old text is freed";
    EXPECT_EQ(textDestination.vt, VT_I4);
    EXPECT_EQ(textDestination.lVal, 3);

    // When the source already has the target type, the conversion comes down to a copy.
    VARIANT same = Make(VT_I2);
    same.iVal = 3;
    VARIANT copy = Make(VT_EMPTY);
    EXPECT_HR(S_OK, VariantChangeType(&copy, &same, 0, VT_I2));
    EXPECT_EQ(copy.vt, VT_I2);
    EXPECT_EQ(copy.iVal, 3);
}

// Source and destination are the same VARIANT, so the result must be complete before the old
// content is cleared. Clearing first would free "15" before it was read and would lose "x" when
// its conversion fails.
TEST(VariantChangeType, ConvertsInPlace) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(OLESTR("15"));
    EXPECT_HR(S_OK, VariantChangeType(&v, &v, 0, VT_I4));
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 15);

    v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(OLESTR("x"));
    EXPECT_HR(DISP_E_TYPEMISMATCH, VariantChangeType(&v, &v, 0, VT_I4));
    EXPECT_EQ(v.vt, VT_BSTR) << "the text is still there";
    EXPECT_EQ(Units(v.bstrVal), Units(OLESTR("x")));
    // The failed conversion left the text with this VARIANT, so it still has to be freed; after
    // the success above only a number was left.
    VariantClear(&v);
}

} // namespace
