// The lifecycle common to the component's classes, on a small class made for the purpose: the
// creation function and its construction step, destruction exactly once, the module lock count.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include "common/ComTestHelpers.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"
#include "hostcall/ErrorConvention.h"

namespace {

using componenttest::Hex;
using componenttest::Hr;

// What the probe was told to do and what happened to it.
struct ProbeScript {
    // Makes the constructor raise E_OUTOFMEMORY before it counts itself.
    bool constructorFails = false;
    // Returned by FinalConstruct. Any value tried here other than S_OK makes creation fail,
    // S_FALSE included.
    HRESULT constructionStatus = S_OK;
    bool referencesItselfWhileConstructing = false;
    bool referencesItselfWhileDying = false;

    // Counted at the end of the constructor, so a constructor that raises leaves it at 0.
    int constructed = 0;
    int constructionSteps = 0;
    int finalReleases = 0;
    int destroyed = 0;
    // Both lock counts start at -1, which marks a step that was not reached.
    LONG lockCountInFinalRelease = -1;
    LONG lockCountInDestructor = -1;
};
// Create builds the probe itself, so a test cannot hand it arguments; instructions and results go
// through this global. It also outlives the object, which lets a test read what the destructor
// recorded. The counters are shared by all probes made since the last reset.
ProbeScript probe;

// The constructor and destructor are protected, so a probe is made and destroyed through
// ComObject<CProbe>. The interface table answers for IUnknown and ISupportErrorInfo and nothing
// else, which the test with IDispatch relies on.
class CProbe : public ObjectRoot<CProbe>, public SupportErrorInfoImpl<IBank> {
public:
    using Interfaces =
        InterfaceList<InterfaceEntry<IUnknown, ISupportErrorInfo>, InterfaceEntry<ISupportErrorInfo>>;

    // The object is handed out with count zero, so the Release here would bring the count back to
    // zero and destroy the object in the middle of its construction if creation did not guard
    // against it.
    HRESULT FinalConstruct() noexcept {
        ++probe.constructionSteps;
        if (probe.referencesItselfWhileConstructing) {
            AddRef();
            Release();
        }
        return probe.constructionStatus;
    }
    // Runs when the last reference has gone, before the destructor. Two AddRefs followed by two
    // Releases bring the count down to its earlier value once more, which must not start a second
    // destruction.
    void FinalRelease() noexcept {
        ++probe.finalReleases;
        probe.lockCountInFinalRelease = ModuleState::Get().LockCount();
        if (probe.referencesItselfWhileDying) {
            AddRef();
            AddRef();
            Release();
            Release();
        }
    }

protected:
    // When RaiseStatus throws, C++ does not run this class's destructor, so neither constructed
    // nor destroyed changes.
    CProbe() {
        if (probe.constructorFails)
            RaiseStatus(E_OUTOFMEMORY);
        ++probe.constructed;
    }
    ~CProbe() {
        ++probe.destroyed;
        // Recorded for comparison with the count seen in FinalRelease: 1 there and 0 here place
        // the unlocking between the two steps.
        probe.lockCountInDestructor = ModuleState::Get().LockCount();
    }
};

class ObjectLifecycle : public ::testing::Test {
protected:
    // Resets the global probe and checks the baseline. The tests compare absolute lock counts, so
    // an object left over from elsewhere would falsify them.
    void SetUp() override {
        probe = ProbeScript{};
        ASSERT_EQ(0, ModuleState::Get().LockCount());
    }
    void TearDown() override { EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object is still alive"; }
};

// Create does not give a reference: the first AddRef returns 1. The caller must take one, since
// the object is destroyed by a Release that reaches zero.
TEST_F(ObjectLifecycle, CreationGivesAnObjectWithCountZeroHoldingTheModule) {
    ComObject<CProbe>* made = nullptr;
    ASSERT_HR(S_OK, ComObject<CProbe>::Create(nullptr, &made));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1, probe.constructed);
    EXPECT_EQ(1, probe.constructionSteps);
    EXPECT_EQ(1, ModuleState::Get().LockCount());

    EXPECT_EQ(1u, made->AddRef());
    EXPECT_EQ(2u, made->AddRef());
    EXPECT_EQ(1u, made->Release());
    EXPECT_EQ(0, probe.destroyed);
    EXPECT_EQ(0u, made->Release());
    EXPECT_EQ(1, probe.destroyed);
    EXPECT_EQ(1, probe.finalReleases);
    // The module is let go after the final-release step and before the fields are released.
    EXPECT_EQ(1, probe.lockCountInFinalRelease);
    EXPECT_EQ(0, probe.lockCountInDestructor);
}

TEST_F(ObjectLifecycle, ReferencesTakenWhileDyingDoNotDestroyTwice) {
    probe.referencesItselfWhileDying = true;
    ComObject<CProbe>* made = nullptr;
    ASSERT_HR(S_OK, ComObject<CProbe>::Create(nullptr, &made));
    made->AddRef();
    EXPECT_EQ(0u, made->Release());
    // A second pass through zero that was taken for a new end would show up here as 2.
    EXPECT_EQ(1, probe.finalReleases);
    EXPECT_EQ(1, probe.destroyed);
}

TEST_F(ObjectLifecycle, ConstructionStepMayReferenceTheObject) {
    probe.referencesItselfWhileConstructing = true;
    ComObject<CProbe>* made = nullptr;
    ASSERT_HR(S_OK, ComObject<CProbe>::Create(nullptr, &made));
    EXPECT_EQ(0, probe.destroyed);
    // A result of 1 means the count was back at zero after construction, just as for an object
    // that did not reference itself.
    EXPECT_EQ(1u, made->AddRef()) << "the construction step's references were not dropped";
    made->Release();
    EXPECT_EQ(1, probe.destroyed);
}

// FinalRelease and the destructor run even though FinalConstruct failed, so both must cope with a
// half-made object. The status comes back untranslated: E_FAIL stays E_FAIL.
TEST_F(ObjectLifecycle, FailingConstructionStepDestroysTheHalfMadeObject) {
    for (HRESULT status : {E_FAIL, Hr(0x800AFFFD), Hr(0x80020009), S_FALSE}) {
        SCOPED_TRACE(Hex(status));
        probe = ProbeScript{};
        probe.constructionStatus = status;
        ComObject<CProbe>* made = reinterpret_cast<ComObject<CProbe>*>(&probe); // must be overwritten
        EXPECT_HR(status, ComObject<CProbe>::Create(nullptr, &made));
        EXPECT_EQ(nullptr, made);
        EXPECT_EQ(1, probe.constructionSteps);
        EXPECT_EQ(1, probe.finalReleases);
        EXPECT_EQ(1, probe.destroyed);
        EXPECT_EQ(0, ModuleState::Get().LockCount());
    }
}

// Fails one step earlier than the test above: there is no object yet, so neither FinalConstruct
// nor FinalRelease runs. Create reports the plain E_OUTOFMEMORY, not the 0x800AFFFD that
// OperationEdge makes of the same raise.
TEST_F(ObjectLifecycle, ObjectThatCannotBeConstructedIsOutOfMemory) {
    probe.constructorFails = true;
    ComObject<CProbe>* made = reinterpret_cast<ComObject<CProbe>*>(&probe);
    EXPECT_HR(E_OUTOFMEMORY, ComObject<CProbe>::Create(nullptr, &made));
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ(0, probe.constructionSteps);
    EXPECT_EQ(0, probe.finalReleases);
    EXPECT_EQ(0, ModuleState::Get().LockCount());
}

TEST_F(ObjectLifecycle, CreateInstanceDestroysAnObjectThatLacksTheInterface) {
    void* out = &probe;
    EXPECT_HR(E_NOINTERFACE, ComObject<CProbe>::CreateInstance(nullptr, IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    // The object was fully made before the interface was asked for, and had to be destroyed again.
    EXPECT_EQ(1, probe.destroyed);

    EXPECT_HR(E_POINTER, ComObject<CProbe>::CreateInstance(nullptr, IID_IUnknown, nullptr));
    EXPECT_HR(E_POINTER, ComObject<CProbe>::Create(nullptr, nullptr));
    // Still the one object from the first call: a null out parameter is refused before anything is
    // constructed.
    EXPECT_EQ(1, probe.constructed);
}

// Unlike Create, CreateInstance returns a counted pointer, so a single Release ends the object.
TEST_F(ObjectLifecycle, CreateInstanceGivesTheFirstReference) {
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, ComObject<CProbe>::CreateInstance(nullptr, IID_ISupportErrorInfo,
                                                      reinterpret_cast<void**>(&support)));
    // IID_IBank is the interface named in the probe's SupportErrorInfoImpl base.
    EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IBank));
    EXPECT_EQ(0u, support->Release());
    EXPECT_EQ(1, probe.destroyed);
}

} // namespace
