// The services collection and its enumerator as the host uses them: the two services it fills
// itself with, every kind of key of Item, Count, the enumerator's sequences, its own operations
// (Add, Remove, RemoveAll, GetItem, status), the interfaces it answers, and the array under it.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "component/BankServices.h"
#include "component/CArray.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"

namespace {

using componenttest::ExpectInvalidArgument;
using componenttest::Hr;
using componenttest::TakeThreadError;

// The names serve two purposes here, as keys of Item and as the way to tell which service was
// handed out.
const char kPayment[] = "Bank Payment Service";
const char kStatement[] = "Bank Reconciliation Service";

// The name of a service, or "(none)" for a null one.
std::string NameOf(ITarqBankService* service) {
    // Null becomes a text, so a comparison of names fails with a readable message and does not
    // crash the test.
    if (!service)
        return "(none)";
    BSTR name = nullptr;
    EXPECT_HR(S_OK, service->get_Name(&name));
    // Copied before the string is freed, because the caller owns what get_Name returns.
    std::string narrow = hoststub::Narrow(name);
    SysFreeString(name);
    return narrow;
}

// The service an enumerator handed out in a VARIANT (VT_DISPATCH), by name; "(empty)" for VT_EMPTY.
std::string NameIn(const VARIANT& element) {
    // Empty is an expected answer, as it marks the elements Next could not fill, and is told apart
    // from a wrong type.
    if (V_VT(&element) == VT_EMPTY)
        return "(empty)";
    EXPECT_EQ(VT_DISPATCH, V_VT(&element));
    if (V_VT(&element) != VT_DISPATCH || !V_DISPATCH(&element))
        return "(not a service)";
    // Each service answers its own kind's host interface, which starts with ITarqBankService.
    for (const IID* kind : {&IID_ITarqBankPaymentService, &IID_ITarqBankStatementService}) {
        // The variant holds an IDispatch pointer. The service is asked for each kind's interface
        // in turn and the first one it answers is used; the other kind's request fails and is
        // passed over.
        ITarqBankService* service = nullptr;
        if (SUCCEEDED(V_DISPATCH(&element)->QueryInterface(*kind, reinterpret_cast<void**>(&service)))) {
            std::string name = NameOf(service);
            // Gives back only the reference taken here; the variant keeps its own, which the
            // caller clears.
            service->Release();
            return name;
        }
    }
    return "(not a service)";
}

// A collection made without a bank, which fills itself with its two services. A fresh one
// therefore gives a lock count of 3, and the tests measure their effects from there.
class Collection : public ::testing::Test {
protected:
    void SetUp() override {
        componenttest::ClearThreadError();
        ASSERT_EQ(0, ModuleState::Get().LockCount());
        ASSERT_HR(S_OK, ComObject<CBankServices>::CreateInstance(nullptr, IID_IBankServices,
                                                                 reinterpret_cast<void**>(&services_)));
        ASSERT_NE(nullptr, services_);
    }
    void TearDown() override {
        if (services_) {
            // A test that ended the collection itself sets the pointer to null; in the others a
            // forgotten reference shows up as a number other than zero.
            EXPECT_EQ(0u, services_->Release());
        }
        componenttest::ClearThreadError();
        EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object is still alive";
    }

    // Add, Remove, RemoveAll, GetItem and the status are called on the class, not through the
    // interface. The cast is valid because the fixture created exactly this class.
    CBankServices* Object() { return static_cast<CBankServices*>(services_); }

    // get_Item's result and the name of the service it gave.
    std::string ItemName(VARIANT* key, HRESULT expected) {
        // The pointer starts with its own address, so a call that succeeds without writing would
        // not pass for one that gave null. After a failure it is not looked at.
        ITarqBankService* service = reinterpret_cast<ITarqBankService*>(&service);
        HRESULT hr = services_->get_Item(key, &service);
        EXPECT_HR(expected, hr);
        if (FAILED(hr))
            return "(failed)";
        std::string name = NameOf(service);
        // Releases what get_Item handed out, so a caller can ask for many keys without changing
        // the counts.
        service->Release();
        return name;
    }

    // Returns an enumerator with one reference, owned by the caller, or null if the collection
    // gave none.
    IEnumVARIANT* NewEnum() {
        IUnknown* unknown = nullptr;
        EXPECT_HR(S_OK, services_->get__NewEnum(&unknown));
        IEnumVARIANT* enumerator = nullptr;
        if (unknown) {
            EXPECT_HR(S_OK, unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator)));
            // The interface comes as IUnknown and is asked for IEnumVARIANT; both are one pointer
            // with two references, and the next line drops the first.
            EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(enumerator));
            unknown->Release();
        }
        return enumerator;
    }

    IBankServices* services_ = nullptr;
};

// Builds keys that own nothing and so need no VariantClear. Types other than VT_I2 store the
// number in the four-byte member; for VT_EMPTY and VT_NULL the type alone carries the meaning, and
// for VT_ERROR the same bytes are read as the error code.
VARIANT IntegerKey(VARTYPE type, LONG value) {
    VARIANT key;
    VariantInit(&key);
    V_VT(&key) = type;
    if (type == VT_I2)
        V_I2(&key) = static_cast<SHORT>(value);
    else
        V_I4(&key) = value;
    return key;
}

// Numbers from a script may arrive as doubles, so Item must take 1.0 for position 1.
VARIANT DoubleKey(double value) {
    VARIANT key;
    VariantInit(&key);
    V_VT(&key) = VT_R8;
    V_R8(&key) = value;
    return key;
}

TEST_F(Collection, HoldsThePaymentThenTheStatementService) {
    LONG count = 0;
    ASSERT_HR(S_OK, services_->get_Count(&count));
    EXPECT_EQ(2, count);
    // The count includes the services because each one holds the module itself.
    EXPECT_EQ(3, ModuleState::Get().LockCount()) << "the collection and its two services";
    ExpectInvalidArgument(services_->get_Count(nullptr));
}

// Runs one table of keys through get_Item. Numbers are positions from 0, so 0 and 1 are found and
// 2 and -1 are not; text is a name, so "1" fails although the number 1 works.
TEST_F(Collection, ItemTakesPositionsNumbersAndNamesButNotPositionsAsText) {
    BSTR payment = SysAllocString(OLESTR("Bank Payment Service"));
    BSTR statement = SysAllocString(OLESTR("Bank Reconciliation Service"));
    BSTR lowerCase = SysAllocString(OLESTR("bank reconciliation service"));
    BSTR one = SysAllocString(OLESTR("1"));
    // The 25 characters are the 20 of the name, the zero and the 4 of "junk". The length is given
    // because SysAllocString would stop at the zero, and the test needs a string that goes on
    // behind it.
    BSTR trailing = SysAllocStringLen(OLESTR("Bank Payment Service\0junk"), 25);
    BSTR empty = SysAllocString(OLESTR(""));
    // The key here is only a label for messages; the variant beside it is what Item receives.
    struct Case {
        const char* key;
        VARIANT value;
        std::string expected; // the service's name, or "(failed)" for 0x800AFFFC
    };
    // The last three entries are an empty key, an omitted argument and a null; each is refused,
    // none is taken for position 0.
    std::vector<Case> cases = {
        {"integer 0", IntegerKey(VT_I4, 0), kPayment},
        {"integer 1", IntegerKey(VT_I4, 1), kStatement},
        {"integer 2", IntegerKey(VT_I4, 2), "(failed)"},
        {"integer -1", IntegerKey(VT_I4, -1), "(failed)"},
        {"short 1", IntegerKey(VT_I2, 1), kStatement},
        {"double 1.0", DoubleKey(1.0), kStatement},
        {"double 0.0", DoubleKey(0.0), kPayment},
        {"double 2.0", DoubleKey(2.0), "(failed)"},
        {"empty", IntegerKey(VT_EMPTY, 0), "(failed)"},
        {"missing argument", IntegerKey(VT_ERROR, DISP_E_PARAMNOTFOUND), "(failed)"},
        {"null", IntegerKey(VT_NULL, 0), "(failed)"},
    };
    // Wraps a string without copying it, so the string stays owned by the test and the variant
    // must not be cleared.
    auto text = [](BSTR value) {
        VARIANT key;
        VariantInit(&key);
        V_VT(&key) = VT_BSTR;
        V_BSTR(&key) = value;
        return key;
    };
    cases.push_back({"text: payment service's name", text(payment), kPayment});
    cases.push_back({"text: statement service's name", text(statement), kStatement});
    cases.push_back({"text: the name in lower case", text(lowerCase), "(failed)"});
    cases.push_back({"text: \"1\"", text(one), "(failed)"});
    cases.push_back({"text: the name, a zero and more", text(trailing), kPayment});
    cases.push_back({"text: empty", text(empty), "(failed)"});
    cases.push_back({"text: null", text(nullptr), "(failed)"});
    VARIANT byReference;
    VariantInit(&byReference);
    V_VT(&byReference) = VT_BSTR | VT_BYREF;
    // Holds the address of the local variable, which therefore has to outlive the loop. push_back
    // copies the variant, so it can be changed to a null reference for the next case.
    V_BSTRREF(&byReference) = &statement;
    cases.push_back({"text by reference", byReference, kStatement});
    V_BSTRREF(&byReference) = nullptr;
    cases.push_back({"text by a null reference", byReference, "(failed)"});
    // A script engine passes a variable as a variant by reference: the variable's value is the key.
    VARIANT variableName = text(statement), variablePosition = IntegerKey(VT_I4, 0), variable;
    VariantInit(&variable);
    V_VT(&variable) = VT_VARIANT | VT_BYREF;
    // A key of two levels: the reference leads to a variant, whose own type then decides between a
    // name and a position.
    V_VARIANTREF(&variable) = &variableName;
    cases.push_back({"a variable holding a name", variable, kStatement});
    V_VARIANTREF(&variable) = &variablePosition;
    cases.push_back({"a variable holding a position", variable, kPayment});
    V_VARIANTREF(&variable) = nullptr;
    cases.push_back({"a variable by a null reference", variable, "(failed)"});

    for (Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A plain copy of the bytes taken before the call; for a key by reference it holds the
        // pointer, not what the pointer leads to.
        VARIANT before = c.value;
        HRESULT expectedResult = c.expected == "(failed)" ? Hr(0x800AFFFC) : S_OK;
        EXPECT_EQ(c.expected, ItemName(&c.value, expectedResult));
        if (FAILED(expectedResult)) {
            // Taken after each refusal, so the next failing key has to publish its own error and
            // cannot pass on this one.
            componenttest::ThreadError published = TakeThreadError();
            EXPECT_TRUE(published.present);
            EXPECT_EQ("Invalid argument", published.description);
        }
        EXPECT_EQ(before.vt, c.value.vt) << "the key is not changed";
        // The type could stay the same while the value was converted in place, so the whole
        // variant is compared.
        EXPECT_EQ(0, std::memcmp(&before, &c.value, sizeof(VARIANT))) << "the key is not changed";
    }
    EXPECT_EQ("(failed)", ItemName(nullptr, Hr(0x800AFFFC))) << "no key at all";
    TakeThreadError();
    // Several keys refer to these strings, so they are freed here once, after the last use, and
    // not through the variants.
    for (BSTR owned : {payment, statement, lowerCase, one, trailing, empty})
        SysFreeString(owned);

    VARIANT zero = IntegerKey(VT_I4, 0);
    // The key is valid, so the failure can only come from the missing out parameter.
    ExpectInvalidArgument(services_->get_Item(&zero, nullptr));
}

TEST_F(Collection, ItemGivesTheServiceWithANewReference) {
    VARIANT zero = IntegerKey(VT_I4, 0);
    ITarqBankService* first = nullptr;
    ITarqBankService* second = nullptr;
    ASSERT_HR(S_OK, services_->get_Item(&zero, &first));
    // The class's own GetItem must give the same object as get_Item, not a new service or a copy.
    ASSERT_HR(S_OK, Object()->GetItem(0, &second));
    EXPECT_EQ(first, second);
    // The collection's reference and the two handed out.
    EXPECT_EQ(2u, second->Release());
    // The one that remains belongs to the collection and is released with it in TearDown.
    EXPECT_EQ(1u, first->Release());
}

// A service does not depend on its collection. The lock count falls from 3 to 1: the collection
// and the payment service go, the statement service stays because the test holds it.
TEST_F(Collection, AServiceHeldByTheHostOutlivesTheCollection) {
    VARIANT one = IntegerKey(VT_I4, 1);
    ITarqBankService* statement = nullptr;
    ASSERT_HR(S_OK, services_->get_Item(&one, &statement));
    EXPECT_EQ(0u, services_->Release());
    // The collection is gone at this point, so TearDown must not touch it.
    services_ = nullptr;
    EXPECT_EQ(1, ModuleState::Get().LockCount()) << "the collection and the payment service are gone";
    EXPECT_EQ(kStatement, NameOf(statement));
    EXPECT_EQ(0u, statement->Release());
}

// Each sequence is a list of Next calls on one new enumerator, with the result, the count and the
// contents expected of each. S_FALSE means fewer than wanted, and the elements that could not be
// filled come back empty.
TEST_F(Collection, EnumeratorNextHandsOutEachServiceOnceAsDispatch) {
    struct Step {
        ULONG wanted;
        HRESULT result;
        ULONG fetched;
        // Has one entry for each wanted element, including those left empty, because the loop
        // reads it by the same index.
        std::vector<std::string> names; // every wanted element
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    // Asking for 5 gives 2 services and 3 empty elements. Asking for none is an error that reports
    // 0 fetched and does not move the position: the next call still gives the payment service.
    const Sequence sequences[] = {
        {"one at a time",
         {{1, S_OK, 1, {kPayment}}, {1, S_OK, 1, {kStatement}}, {1, S_FALSE, 0, {"(empty)"}}}},
        {"more than there are", {{5, S_FALSE, 2, {kPayment, kStatement, "(empty)", "(empty)", "(empty)"}}}},
        {"both at once", {{2, S_OK, 2, {kPayment, kStatement}}, {2, S_FALSE, 0, {"(empty)", "(empty)"}}}},
        {"none wanted", {{0, E_POINTER, 0, {}}, {1, S_OK, 1, {kPayment}}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        IEnumVARIANT* enumerator = NewEnum();
        ASSERT_NE(nullptr, enumerator);
        for (const Step& step : sequence.steps) {
            // One element more than asked for acts as a guard behind the part Next may write, and
            // keeps the array non-empty when 0 are wanted.
            std::vector<VARIANT> elements(step.wanted + 1);
            for (VARIANT& element : elements) {
                // A known wrong content, so an element that Next skipped is seen as an integer and
                // not mistaken for empty.
                V_VT(&element) = VT_I4; // what Next must overwrite
                V_I4(&element) = 77;
            }
            // Must be overwritten in each case, even with 0 when the call fails.
            ULONG fetched = 99;
            EXPECT_HR(step.result, enumerator->Next(step.wanted, elements.data(), &fetched)) << step.wanted;
            EXPECT_EQ(step.fetched, fetched);
            for (ULONG i = 0; i < step.wanted; ++i) {
                EXPECT_EQ(step.names[i], NameIn(elements[i])) << i;
                // Releases the reference Next put in the element; for an empty one it does
                // nothing.
                VariantClear(&elements[i]);
            }
            // The guard still holds its integer, so Next wrote no further than it was asked to.
            EXPECT_EQ(VT_I4, V_VT(&elements[step.wanted])) << "nothing past the wanted elements";
        }
        EXPECT_EQ(0u, enumerator->Release());
    }
    // Back at the level of the untouched collection: the enumerators are gone and no service or
    // collection was left behind.
    EXPECT_EQ(3, ModuleState::Get().LockCount()) << "every service handed out was released";
}

TEST_F(Collection, EnumeratorNextWithoutAFetchedCount) {
    IEnumVARIANT* enumerator = NewEnum();
    VARIANT elements[2];
    // The fetched count may be left out even for more than one element; the result alone then
    // tells that both were filled.
    EXPECT_HR(S_OK, enumerator->Next(2, elements, nullptr));
    EXPECT_EQ(kPayment, NameIn(elements[0]));
    EXPECT_EQ(kStatement, NameIn(elements[1]));
    VariantClear(&elements[0]);
    VariantClear(&elements[1]);
    // The count is allowed to be null but the array is not.
    EXPECT_HR(E_POINTER, enumerator->Next(1, nullptr, nullptr)) << "no array to fill";
    EXPECT_EQ(0u, enumerator->Release());
}

// Runs a list of steps and then looks at what comes next, since the position itself cannot be
// read. A failed Skip must leave it alone, and a clone must start where the original stands and
// move independently afterwards.
TEST_F(Collection, EnumeratorSkipResetAndCloneMoveThePosition) {
    // Each sequence ends by asking the enumerator (or its clone) for one more element.
    struct Sequence {
        const char* name;
        std::vector<std::string> steps; // "skip N", "next", "reset", "clone"
        // Parallel to the steps: entry i is the result expected of step i.
        std::vector<HRESULT> results;
        std::string next;     // what Next(1) gives last
        std::string original; // what the original gives next, when a clone was made
    };
    // Skip succeeds only if an element is left to stand on. From the start, skip 1 reaches the
    // statement service, but skip 2 would land behind the last one, so it gives S_FALSE and the
    // payment service is still next. The same holds for skip 1 after one Next.
    const Sequence sequences[] = {
        {"skip 1", {"skip 1"}, {S_OK}, kStatement, ""},
        {"skip 2 from the start stays", {"skip 2"}, {S_FALSE}, kPayment, ""},
        {"skip 0", {"skip 0"}, {S_OK}, kPayment, ""},
        {"skip past the last", {"next", "skip 1"}, {S_OK, S_FALSE}, kStatement, ""},
        {"skip a huge count", {"skip 4294967295"}, {S_FALSE}, kPayment, ""},
        {"reset after both", {"next", "next", "reset"}, {S_OK, S_OK, S_OK}, kPayment, ""},
        {"clone after one", {"next", "clone"}, {S_OK, S_OK}, kStatement, kStatement},
        {"clone at the end", {"next", "next", "clone"}, {S_OK, S_OK, S_OK}, "(empty)", "(empty)"},
        {"clone, then reset the clone", {"next", "clone", "reset"}, {S_OK, S_OK, S_OK}, kPayment, kStatement},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        IEnumVARIANT* enumerator = NewEnum();
        ASSERT_NE(nullptr, enumerator);
        IEnumVARIANT* current = enumerator;
        IEnumVARIANT* clone = nullptr;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const std::string& step = sequence.steps[i];
            // Replaced by the step's own result; no sequence expects E_FAIL, so it cannot match by
            // chance.
            HRESULT hr = E_FAIL;
            if (step == "next") {
                VARIANT element;
                hr = current->Next(1, &element, nullptr);
                // The service is not needed here, but the reference that came with it has to be
                // given back.
                VariantClear(&element);
            } else if (step == "reset") {
                hr = current->Reset();
            } else if (step == "clone") {
                hr = current->Clone(&clone);
                ASSERT_NE(nullptr, clone);
                // Later steps and the final Next work on the clone, while the original stays where
                // it was when cloned. In the last sequence the reset clone gives the payment
                // service and the original still the statement service.
                current = clone;
            } else {
                // The number starts after the five characters of "skip ". 4294967295 is the
                // largest count a ULONG can carry, and it must be refused like any other that
                // leads past the end.
                hr = current->Skip(static_cast<ULONG>(std::stoul(step.substr(5))));
            }
            EXPECT_HR(sequence.results[i], hr) << step;
        }
        VARIANT element;
        ULONG fetched = 0;
        // The result is not tested because the element says it: a service's name, or empty at the
        // end.
        current->Next(1, &element, &fetched);
        EXPECT_EQ(sequence.next, NameIn(element));
        VariantClear(&element);
        if (clone) {
            // The original keeps its own position.
            VARIANT original;
            enumerator->Next(1, &original, nullptr);
            EXPECT_EQ(sequence.original, NameIn(original));
            VariantClear(&original);
            // A clone has a reference count of its own and does not need the original to be
            // released.
            EXPECT_EQ(0u, clone->Release());
        }
        // Released after the clone, whose position and life must not have affected it.
        EXPECT_EQ(0u, enumerator->Release());
    }
}

TEST_F(Collection, EnumeratorCountsItsReferencesAndKeepsTheCollectionAlive) {
    IEnumVARIANT* enumerator = NewEnum();
    ASSERT_NE(nullptr, enumerator);
    // NewEnum gave the first reference, so this is the second. QueryInterface makes it three, and
    // the release below brings it back to two.
    EXPECT_EQ(2u, enumerator->AddRef());
    IUnknown* unknown = nullptr;
    ASSERT_HR(S_OK, enumerator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(static_cast<void*>(enumerator), static_cast<void*>(unknown));
    EXPECT_EQ(2u, unknown->Release());

    void* other = &other;
    // The enumerator is not the collection: it answers IEnumVARIANT and IUnknown, but not
    // IDispatch.
    EXPECT_HR(E_NOINTERFACE, enumerator->QueryInterface(IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_HR(E_POINTER, enumerator->QueryInterface(IID_IEnumVARIANT, nullptr));
    // Fails before a clone is made, so no further reference to the collection can be left behind.
    EXPECT_HR(E_POINTER, enumerator->Clone(nullptr));

    // The host lets the collection go; the enumerator still walks its list.
    EXPECT_EQ(1u, services_->Release());
    services_ = nullptr;
    // The same 3 as with the collection alone, so the enumerator holds the collection without
    // counting on the module itself.
    EXPECT_EQ(3, ModuleState::Get().LockCount());
    VARIANT elements[2];
    ULONG fetched = 0;
    // Works after the test's last reference is gone, because the enumerator's own reference keeps
    // the list in place.
    EXPECT_HR(S_OK, enumerator->Next(2, elements, &fetched));
    EXPECT_EQ(kPayment, NameIn(elements[0]));
    EXPECT_EQ(kStatement, NameIn(elements[1]));
    VariantClear(&elements[0]);
    VariantClear(&elements[1]);

    EXPECT_EQ(1u, enumerator->Release());
    EXPECT_EQ(0u, enumerator->Release()) << "released as often as it was referenced";
    // The chain ends here: the enumerator releases the collection, and the collection its two
    // services.
    EXPECT_EQ(0, ModuleState::Get().LockCount()) << "the last enumerator let the collection go";
}

TEST_F(Collection, NewEnumWithoutAnOutParameterIsAnInvalidArgument) {
    ExpectInvalidArgument(services_->get__NewEnum(nullptr));
}

TEST_F(Collection, RemoveMovesTheLaterServicesDown) {
    // The payment service had no other holder, so it is destroyed and the lock count falls from 3
    // to 2.
    ASSERT_HR(S_OK, Object()->Remove(0));
    LONG count = 0;
    ASSERT_HR(S_OK, services_->get_Count(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(2, ModuleState::Get().LockCount()) << "the removed service was released";
    VARIANT zero = IntegerKey(VT_I4, 0);
    // The statement service, at position 1 before, now answers to 0, and position 1 is no longer
    // valid. A caller removing several by position has to allow for this shift.
    EXPECT_EQ(kStatement, ItemName(&zero, S_OK));
    VARIANT one = IntegerKey(VT_I4, 1);
    EXPECT_EQ("(failed)", ItemName(&one, Hr(0x800AFFFC)));
    TakeThreadError();

    // With one service left, position 1 is the first outside the list; after the removal of that
    // last one even 0 is refused.
    ExpectInvalidArgument(Object()->Remove(1));
    ExpectInvalidArgument(Object()->Remove(-1));
    ASSERT_HR(S_OK, Object()->Remove(0));
    ExpectInvalidArgument(Object()->Remove(0));
    // Only the empty collection itself still holds the module.
    EXPECT_EQ(1, ModuleState::Get().LockCount());
}

TEST_F(Collection, AddTakesAReferenceAndRemoveAllReleasesEveryService) {
    VARIANT zero = IntegerKey(VT_I4, 0);
    ITarqBankService* payment = nullptr;
    ASSERT_HR(S_OK, services_->get_Item(&zero, &payment));
    // The list accepts a service it already holds and gives it a second entry, so names in it need
    // not be unique.
    ASSERT_HR(S_OK, Object()->Add(payment));
    // Only AddRef and Release return the count, so it is read by adding a reference and dropping
    // it again: 2 for the collection, 1 for the test and this one.
    EXPECT_EQ(4u, payment->AddRef()) << "the collection holds it twice, the test once";
    payment->Release();
    LONG count = 0;
    ASSERT_HR(S_OK, services_->get_Count(&count));
    EXPECT_EQ(3, count);
    VARIANT two = IntegerKey(VT_I4, 2);
    // Add appends, so the first two positions keep their meaning.
    EXPECT_EQ(kPayment, ItemName(&two, S_OK));
    ExpectInvalidArgument(Object()->Add(nullptr));

    // Past the first growth step of the list.
    for (int i = 0; i < 10; ++i)
        ASSERT_HR(S_OK, Object()->Add(payment));
    ASSERT_HR(S_OK, services_->get_Count(&count));
    // Three before and ten more; the references must survive the moves to larger storage, which
    // the release counts below confirm.
    EXPECT_EQ(13, count);

    // The payment service stands in the list twelve times and each entry has its own reference, so
    // twelve are given back here.
    ASSERT_HR(S_OK, Object()->RemoveAll());
    ASSERT_HR(S_OK, services_->get_Count(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(2, ModuleState::Get().LockCount())
        << "the statement service went; the test holds the payment one";
    // Zero proves that not one of the collection's twelve references remained.
    EXPECT_EQ(0u, payment->Release());
    // An emptied collection does not fill itself again, so even position 0 is refused.
    EXPECT_EQ("(failed)", ItemName(&zero, Hr(0x800AFFFC)));
    TakeThreadError();
}

TEST_F(Collection, GetItemAndStatusAreTheCollectionsOwn) {
    ITarqBankService* service = nullptr;
    // Takes a bare position where get_Item takes a variant; the range and the new reference for
    // the caller are the same.
    ASSERT_HR(S_OK, Object()->GetItem(1, &service));
    EXPECT_EQ(kStatement, NameOf(service));
    service->Release();
    ExpectInvalidArgument(Object()->GetItem(2, &service));
    ExpectInvalidArgument(Object()->GetItem(-1, &service));
    // Position 0 exists, so only the missing out parameter can cause this failure.
    ExpectInvalidArgument(Object()->GetItem(0, nullptr));

    LONG status = 99;
    ASSERT_HR(S_OK, Object()->get_Status(&status));
    EXPECT_EQ(0, status);
    // The status is stored without a range, like that of a service, and belongs to the collection
    // alone.
    EXPECT_HR(S_OK, Object()->put_Status(-4));
    ASSERT_HR(S_OK, Object()->get_Status(&status));
    EXPECT_EQ(-4, status);
    ExpectInvalidArgument(Object()->get_Status(nullptr));
}

TEST_F(Collection, AnswersItsInterfacesWithOnePointer) {
    // The host's and the component's interface share one address with IUnknown and IDispatch.
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IBankServices, &IID_ITarqBankServices}) {
        void* out = nullptr;
        ASSERT_HR(S_OK, services_->QueryInterface(*iid, &out));
        EXPECT_EQ(static_cast<void*>(services_), out);
        static_cast<IUnknown*>(out)->Release();
    }
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, services_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IBankServices));
    // Only the component's interface promises error information, although the collection also
    // answers the host's interface.
    for (const IID* iid : {&IID_ITarqBankServices, &IID_IBank, &IID_IEnumVARIANT, &IID_IDispatch})
        EXPECT_HR(S_FALSE, support->InterfaceSupportsErrorInfo(*iid));
    support->Release();
    // An enumerator comes only from get__NewEnum: asking the collection itself for IEnumVARIANT is
    // refused, as are the interfaces of the other classes.
    for (const IID* iid : {&IID_IEnumVARIANT, &IID_IBank, &IID_ITarqBankService, &IID_IClassFactory}) {
        void* out = &out;
        EXPECT_HR(E_NOINTERFACE, services_->QueryInterface(*iid, &out));
        EXPECT_EQ(nullptr, out);
    }
}

// The array under the list: growth by steps of 8, removal, emptying, positions outside it.
TEST(ServiceArray, GrowsByStepsOfEightAndEmptiesToNoStorage) {
    CArray<int*, int*> array;
    // Only the addresses matter: each element is told by where it points, so the array needs 20
    // distinct integers but no values.
    int values[20] = {};
    struct Case {
        LONG count;
        LONG capacity;
    };
    // Capacity is the size rounded up to a multiple of 8: 8 elements still fit in 8, the ninth
    // makes it 16 and the seventeenth 24.
    const Case growth[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}};
    LONG added = 0;
    for (const Case& c : growth) {
        while (added < c.count) {
            // Add returns the position of the new element, which is the number of elements there
            // were before.
            EXPECT_EQ(added, array.Add(&values[added]));
            ++added;
        }
        EXPECT_EQ(c.count, array.GetSize());
        EXPECT_EQ(c.capacity, array.GetCapacity()) << c.count;
    }
    // Of 17 elements 16 stay and each moves down by one, so position 0 holds the second value and
    // position 15 the seventeenth.
    array.RemoveAt(0);
    EXPECT_EQ(16, array.GetSize());
    EXPECT_EQ(&values[1], array.GetAt(0));
    EXPECT_EQ(&values[16], array.GetAt(15));
    // Removing the last one moves nothing; position 14 keeps the value it had.
    array.RemoveAt(15);
    EXPECT_EQ(&values[15], array.GetAt(14));
    EXPECT_EQ(24, array.GetCapacity()) << "removing keeps the storage";
    array.RemoveAll();
    EXPECT_EQ(0, array.GetSize());
    // Emptying gives the storage back, unlike removing single elements, and the next Add starts
    // again with position 0 and room for 8.
    EXPECT_EQ(0, array.GetCapacity());
    EXPECT_EQ(0, array.Add(&values[0]));
    EXPECT_EQ(8, array.GetCapacity());
}

TEST(ServiceArray, PositionsOutsideTheElementsAreInvalidArguments) {
    CArray<int*, int*> array;
    int value = 0;
    array.Add(&value);
    // The array holds 1 element in storage for 8. Position 1 is therefore inside the storage but
    // outside the elements, 8 is just outside the storage, and the last two are the ends of LONG's
    // range.
    const LONG positions[] = {-1, 1, 8, 0x7FFFFFFF, static_cast<LONG>(0x80000000u)};
    for (LONG position : positions) {
        // The array reports a bad position by throwing, not by a status. A call that returns is
        // recorded as a failure without ending the test, so the remaining positions are still
        // tried.
        try {
            array.GetAt(position);
            ADD_FAILURE() << position << " was accepted";
        } catch (const StatusFailure& failure) {
            EXPECT_HR(E_INVALIDARG, failure.status) << position;
        }
        // Tested apart from GetAt, because a wrong position let through here would move elements
        // and not merely read one.
        try {
            array.RemoveAt(position);
            ADD_FAILURE() << position << " was accepted";
        } catch (const StatusFailure& failure) {
            EXPECT_HR(E_INVALIDARG, failure.status) << position;
        }
    }
    // The ten refused calls left the one element in place.
    EXPECT_EQ(1, array.GetSize());
}

} // namespace
