// A stand-in's class registered for a class identifier, the way the host registers the services it
// lets the component create.
//
// The registration calls CoRegisterClassObject for the identifier when it begins (on every target)
// and revokes the class when it ends. Its class object makes a `Stub` per CreateInstance, built as
// Stub(log, settings) from the registration's call log and settings, and plans on it every failure
// planned on the registration so far. Settings that have a `creationFailure` status make the class
// refuse to make objects, with that status, while it is a failure. Needs COM initialised on the
// thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hoststub/StubObject.h"

namespace hoststub {

template <class Stub, class Settings> class StubClassRegistration {
public:
    // A null log gives the registration a log of its own.
    StubClassRegistration(REFCLSID clsid, std::shared_ptr<CallLog> log)
        : log_(log ? std::move(log) : std::make_shared<CallLog>()), settings_(std::make_shared<Settings>()),
          factory_(new Factory(log_, settings_)) {
        factory_->AddRef();
        status_ = CoRegisterClassObject(clsid, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~StubClassRegistration() {
        if (SUCCEEDED(status_))
            CoRevokeClassObject(cookie_);
        factory_->Release();
    }
    StubClassRegistration(const StubClassRegistration&) = delete;
    StubClassRegistration& operator=(const StubClassRegistration&) = delete;

    // CoRegisterClassObject's status.
    HRESULT Status() const { return status_; }
    const std::shared_ptr<CallLog>& Log() const { return log_; }
    void Fail(const std::string& operation, Failure failure = {}, int fromCall = 1, int count = 0) {
        factory_->plans_.push_back({operation, std::move(failure), fromCall, count});
    }

protected:
    // Read by every object the class makes when it answers a call.
    Settings& SharedSettings() { return *settings_; }
    // How many objects the class has made.
    LONG ObjectsMade() const { return factory_->made_; }

private:
    class Factory : public IClassFactory {
    public:
        Factory(std::shared_ptr<CallLog> log, std::shared_ptr<Settings> settings)
            : log_(std::move(log)), settings_(std::move(settings)) {
            ++LiveStubCounter();
        }
        virtual ~Factory() { --LiveStubCounter(); }

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
                return E_NOINTERFACE;
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
        ULONG STDMETHODCALLTYPE Release() override {
            LONG left = --refs_;
            if (left == 0)
                delete this;
            return static_cast<ULONG>(left);
        }

        HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            if (outer)
                return CLASS_E_NOAGGREGATION;
            if constexpr (requires(const Settings& settings) { settings.creationFailure; }) {
                if (FAILED(settings_->creationFailure))
                    return settings_->creationFailure;
            }
            auto* object = new Stub(log_, settings_);
            for (const PlannedFailure& plan : plans_)
                object->State().Fail(plan.operation, plan.failure, plan.fromCall, plan.count);
            object->AddRef();
            HRESULT status = object->QueryInterface(iid, out);
            object->Release();
            if (SUCCEEDED(status))
                ++made_;
            return status;
        }
        HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

        struct PlannedFailure {
            std::string operation;
            Failure failure;
            int fromCall;
            int count;
        };
        std::vector<PlannedFailure> plans_;
        LONG made_ = 0;

    private:
        LONG refs_ = 0;
        std::shared_ptr<CallLog> log_;
        std::shared_ptr<Settings> settings_;
    };

    std::shared_ptr<CallLog> log_;
    std::shared_ptr<Settings> settings_;
    Factory* factory_;
    DWORD cookie_ = 0;
    HRESULT status_ = E_FAIL;
};

} // namespace hoststub
