// COM initialisation, class objects registered by class identifier, CoCreateInstance, OleRun, task
// memory and type libraries.
#include "PlatformTestHelpers.h"

#include <cstring>
#include <thread>

namespace {

using platformtest::CountedObject;

// Identifiers of the test's own; nothing on any machine registers them.
const CLSID kTestClass = {0x5b1d3c7e, 0x2f4a, 0x4e8b, {0x9c, 0x61, 0x0d, 0x7e, 0x33, 0xa2, 0x45, 0x10}};
// Differs from the class identifier only in its last byte.
const GUID kTestLibrary = {0x5b1d3c7e, 0x2f4a, 0x4e8b, {0x9c, 0x61, 0x0d, 0x7e, 0x33, 0xa2, 0x45, 0x11}};

// A class object that lives on the test's stack and records what COM does with it. Release only
// counts and does not delete, so a test can still read the fields after the last reference is
// gone. Whatever registers it has to revoke it, or end the apartment, before it leaves scope.
class CountedFactory : public IClassFactory {
public:
    // Starts at 1 for the test's own reference, so anything above that is held by someone else.
    LONG references = 1;
    // The one object that every successful creation hands out, so the tests can compare pointers
    // and check its count.
    CountedObject product;
    // A failure code set here makes CreateInstance fail without touching the product.
    HRESULT createResult = S_OK;
    int creates = 0;
    // Starts as a non-null marker, so a null recorded by CreateInstance can be told from a call
    // that did not happen.
    IUnknown* outer = reinterpret_cast<IUnknown*>(1);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppvObject = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer without locking. That is enough here because the tests have one
    // thread at a time use the factory, with the others waiting in join.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        ++creates;
        outer = pUnkOuter;
        if (FAILED(createResult)) {
            *ppvObject = nullptr;
            return createResult;
        }
        // An interface the product does not offer makes this call fail, and that result becomes
        // the result of the creation.
        return product.QueryInterface(riid, ppvObject);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// The test's thread in a single-threaded apartment, as the host's user-interface thread is.
class Apartment : public testing::Test {
protected:
    // S_OK is required, not mere success: S_FALSE would mean that an earlier test left this thread
    // initialised.
    void SetUp() override { ASSERT_HR(S_OK, CoInitialize(nullptr)); }
    void TearDown() override { CoUninitialize(); }
};

TEST(CoInitialize, CountsInitialisationsOfOneModelPerThread) {
    HRESULT results[4] = {};
    // A new thread has no COM state, whatever other tests did on the main one. Results are stored
    // and checked after the join.
    std::thread thread([&] {
        results[0] = CoInitialize(nullptr);
        results[1] = CoInitialize(nullptr);
        results[2] = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Two calls balance the two successful initialisations. The refused change of model does
        // not count, so the thread is then free to choose the other model.
        CoUninitialize();
        CoUninitialize();
        results[3] = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    });
    thread.join();
    EXPECT_HR(S_OK, results[0]);
    EXPECT_HR(S_FALSE, results[1]);
    EXPECT_HR(RPC_E_CHANGED_MODE, results[2]);
    EXPECT_HR(S_OK, results[3]) << "a thread left uninitialised may choose again";
}

TEST(CoCreateInstance, AThreadWithoutCOMIsRefused) {
    HRESULT created = S_OK, classObject = S_OK;
    // The outputs start as invalid non-null markers, so the null checks below show that a refused
    // call clears them.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    IUnknown* factory = reinterpret_cast<IUnknown*>(1);
    std::thread thread([&] {
        created = CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object));
        classObject = CoGetClassObject(kTestClass, CLSCTX_ALL, nullptr, IID_IClassFactory,
                                       reinterpret_cast<void**>(&factory));
    });
    thread.join();
    EXPECT_HR(CO_E_NOTINITIALIZED, created);
    EXPECT_EQ(object, nullptr);
    EXPECT_HR(CO_E_NOTINITIALIZED, classObject);
    EXPECT_EQ(factory, nullptr);
}

TEST_F(Apartment, AnUnregisteredClassIsNotRegistered) {
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_HR(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                                    reinterpret_cast<void**>(&object)));
    EXPECT_EQ(object, nullptr);
    // Without an output pointer there is nowhere to put a result, and that is reported ahead of
    // the missing registration.
    EXPECT_HR(E_POINTER, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr));
    EXPECT_HR(E_INVALIDARG, CoRevokeClassObject(0x7654321));
}

TEST_F(Apartment, ARegisteredClassObjectMakesTheInstances) {
    CountedFactory factory;
    DWORD cookie = 0;
    ASSERT_HR(S_OK,
              CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(factory.references, 2) << "the table holds the class object";

    // Each of these contexts includes the in-process server bit the class was registered with, so
    // each finds the same class object.
    for (DWORD context : {DWORD(CLSCTX_ALL), DWORD(CLSCTX_INPROC_SERVER), DWORD(CLSCTX_SERVER)}) {
        IUnknown* object = nullptr;
        ASSERT_HR(S_OK, CoCreateInstance(kTestClass, nullptr, context, IID_IUnknown,
                                         reinterpret_cast<void**>(&object)))
            << "context " << context;
        EXPECT_EQ(object, factory.product.unknown());
        EXPECT_EQ(factory.outer, nullptr);
        // Gives back the creation's reference, so the product's count is 1 again after the three
        // rounds.
        object->Release();
    }
    EXPECT_EQ(factory.creates, 3);
    EXPECT_EQ(factory.references, 2) << "no reference kept by the creations";
    EXPECT_EQ(factory.product.references, 1);

    // The local-server context shares no bit with the registration, so the lookup fails before the
    // factory is asked.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_HR(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                                    reinterpret_cast<void**>(&object)))
        << "registered for the process only";
    EXPECT_EQ(object, nullptr);

    // The class is found and the factory is called this time; it is the product that turns the
    // interface down.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    EXPECT_HR(E_NOINTERFACE, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IDispatch,
                                              reinterpret_cast<void**>(&dispatch)));
    EXPECT_EQ(dispatch, nullptr);

    // Asks for IUnknown, as COM requires when an outer object is given. The factory only records
    // the outer pointer and returns its usual product.
    CountedObject outer;
    ASSERT_HR(S_OK, CoCreateInstance(kTestClass, outer.unknown(), CLSCTX_ALL, IID_IUnknown,
                                     reinterpret_cast<void**>(&object)));
    EXPECT_EQ(factory.outer, outer.unknown()) << "the outer object reaches the class object";
    object->Release();

    // The factory's own error has to reach the caller unchanged, with the output cleared.
    factory.createResult = CLASS_E_NOAGGREGATION;
    object = reinterpret_cast<IUnknown*>(1);
    EXPECT_HR(CLASS_E_NOAGGREGATION, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                                      reinterpret_cast<void**>(&object)));
    EXPECT_EQ(object, nullptr);

    IClassFactory* classObject = nullptr;
    ASSERT_HR(S_OK, CoGetClassObject(kTestClass, CLSCTX_ALL, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&classObject)));
    EXPECT_EQ(classObject, &factory);
    // The three are the test's own reference, the table's and the one just handed out.
    EXPECT_EQ(factory.references, 3);
    classObject->Release();

    // The factory is a local variable, so the table has to drop its pointer before the test
    // returns. A cookie works once: the second revocation is refused.
    ASSERT_HR(S_OK, CoRevokeClassObject(cookie));
    EXPECT_EQ(factory.references, 1) << "revoking releases the class object";
    EXPECT_HR(E_INVALIDARG, CoRevokeClassObject(cookie));
    EXPECT_HR(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                                    reinterpret_cast<void**>(&object)));
}

TEST_F(Apartment, ARegistrationBelongsToItsApartment) {
    CountedFactory factory;
    DWORD cookie = 0;
    ASSERT_HR(S_OK,
              CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    // Starts as S_OK, so if the thread could not initialise COM the test fails instead of passing
    // unnoticed.
    HRESULT otherResult = S_OK;
    std::thread other([&] {
        // This thread enters a single-threaded apartment of its own, where the main thread's
        // registration is not visible.
        if (SUCCEEDED(CoInitialize(nullptr))) {
            IUnknown* object = nullptr;
            otherResult = CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                           reinterpret_cast<void**>(&object));
            if (object != nullptr) {
                object->Release();
            }
            CoUninitialize();
        }
    });
    other.join();
    EXPECT_HR(REGDB_E_CLASSNOTREG, otherResult);
    EXPECT_EQ(factory.creates, 0);
    EXPECT_HR(S_OK, CoRevokeClassObject(cookie));
}

TEST_F(Apartment, RegistrationNeedsAnObjectAndACookie) {
    CountedFactory factory;
    DWORD cookie = 0;
    EXPECT_HR(E_INVALIDARG,
              CoRegisterClassObject(kTestClass, nullptr, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    EXPECT_HR(E_INVALIDARG,
              CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, nullptr));
    // The refused registrations must not have kept a reference.
    EXPECT_EQ(factory.references, 1);
}

TEST(CoUninitialize, TheLastUninitialisationRevokesTheApartmentsClassObjects) {
    CountedFactory factory;
    // Starts as S_OK because a failed ASSERT inside the lambda ends only the thread's function.
    // The checks after the join then fail as well.
    HRESULT afterwards = S_OK;
    LONG referencesAfterUninitialise = 0;
    std::thread thread([&] {
        DWORD cookie = 0;
        ASSERT_HR(S_OK, CoInitialize(nullptr));
        ASSERT_HR(S_OK, CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                              &cookie));
        CoUninitialize();
        // Read before COM is initialised again, so the drop back to 1 is the work of
        // CoUninitialize alone.
        referencesAfterUninitialise = factory.references;
        // COM has to be running for the lookup to get as far as the class table; otherwise the
        // answer would be CO_E_NOTINITIALIZED, whatever the table held.
        ASSERT_HR(S_OK, CoInitialize(nullptr));
        IUnknown* classObject = nullptr;
        afterwards = CoGetClassObject(kTestClass, CLSCTX_ALL, nullptr, IID_IUnknown,
                                      reinterpret_cast<void**>(&classObject));
        CoUninitialize();
    });
    thread.join();
    EXPECT_EQ(referencesAfterUninitialise, 1);
    EXPECT_HR(REGDB_E_CLASSNOTREG, afterwards);
}

TEST(CoInitializeEx, TheMultithreadedApartmentServesThreadsWithoutCOMWhileItExists) {
    CountedFactory factory;
    HRESULT fromOtherThread = E_UNEXPECTED;
    LONG referencesAfterUninitialise = 0;
    std::thread owner([&] {
        DWORD cookie = 0;
        ASSERT_HR(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ASSERT_HR(S_OK, CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                              &cookie));
        // This thread does not initialise COM itself. It is served by the multithreaded apartment
        // that the owner keeps alive.
        std::thread other([&] {
            IUnknown* object = nullptr;
            fromOtherThread = CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                               reinterpret_cast<void**>(&object));
            if (object != nullptr) {
                object->Release();
            }
        });
        // The join has to come before CoUninitialize: once the owner leaves, the apartment is gone
        // and so is the registration.
        other.join();
        CoUninitialize();
        referencesAfterUninitialise = factory.references;
    });
    owner.join();
    EXPECT_HR(S_OK, fromOtherThread);
    EXPECT_EQ(factory.creates, 1);
    EXPECT_EQ(referencesAfterUninitialise, 1) << "the apartment's end revokes what was registered in it";
}

TEST(OleRun, RunsARunnableObjectAndLeavesOthersAsTheyAre) {
    CountedObject runnable;
    // The flag makes the object offer itself as runnable. OleRun then runs it once and releases
    // the interface it asked for, which leaves the count at 1.
    runnable.runnable = true;
    EXPECT_HR(S_OK, OleRun(runnable.unknown()));
    EXPECT_EQ(runnable.runs, 1);
    EXPECT_EQ(runnable.runContext, nullptr) << "no bind context";
    EXPECT_EQ(runnable.references, 1);
    runnable.runResult = E_FAIL;
    EXPECT_HR(E_FAIL, OleRun(runnable.unknown())) << "the object's own result";

    CountedObject plain;
    EXPECT_HR(S_OK, OleRun(plain.unknown()));
    // One query finds that the object cannot be run. That is a success for OleRun, not an error.
    EXPECT_EQ(plain.queries, 1);
    EXPECT_EQ(plain.references, 1);
}

TEST(TypeLibraries, NoneIsRegisteredAndAMissingFileCannotBeLoaded) {
    // Both calls start from a non-null marker, so the checks show that a failed load clears the
    // output.
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    EXPECT_HR(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(kTestLibrary, 1, 0, 0, &library));
    EXPECT_EQ(library, nullptr);
    library = reinterpret_cast<ITypeLib*>(1);
    EXPECT_HR(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(OLESTR("no-such-folder/no-such-library.tlb"), &library));
    EXPECT_EQ(library, nullptr);
}

TEST(CoTaskMem, AllocatesReallocatesAndFrees) {
    // A request for no bytes still gives a real block, which has to be freed like any other.
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
    auto* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    // The fourth byte is the terminator, so the text can be compared as a string after the move.
    std::memcpy(block, "abc", 4);
    // Reallocation may move the block, so the old pointer is replaced at once and must not be used
    // again.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

} // namespace
