// A host object's class registered for a class identifier, the way the host registers the services
// it lets the component create.
//
// The registration calls CoRegisterClassObject for the identifier when it begins (on every target)
// and revokes the class when it ends. Its class object makes an `Object` per CreateInstance, built
// as Object(hook, settings) from the registration's settings and a hook that the registration's own
// hook makes for it (none when the registration has none). Settings that have a `creationFailure`
// status make the class refuse to make objects, with that status, while it is a failure. Needs COM
// initialised on the thread.
#pragma once

#include <memory>
#include <utility>

#include "hostobjects/HostObject.h"

namespace hostobjects {

template <class Object, class Settings> class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, std::unique_ptr<CallHook> hook)
        : settings_(std::make_shared<Settings>()), factory_(new Factory(std::move(hook), settings_)) {
        factory_->AddRef();
        status_ = CoRegisterClassObject(clsid, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~ClassRegistration() {
        if (SUCCEEDED(status_))
            CoRevokeClassObject(cookie_);
        factory_->Release();
    }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    // CoRegisterClassObject's status.
    HRESULT Status() const { return status_; }
    // The registration's hook, which makes the hooks of the objects the class makes; null for none.
    // It lives as long as the class object does.
    CallHook* Hook() const { return factory_->hook_.get(); }

protected:
    // Read by every object the class makes when it answers a call.
    Settings& SharedSettings() { return *settings_; }
    // How many objects the class has made.
    LONG ObjectsMade() const { return factory_->made_; }

private:
    class Factory : public IClassFactory {
    public:
        Factory(std::unique_ptr<CallHook> hook, std::shared_ptr<Settings> settings)
            : hook_(std::move(hook)), settings_(std::move(settings)) {}
        virtual ~Factory() = default;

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
            auto* object = new Object(hook_ ? hook_->ForMadeObject() : nullptr, settings_);
            object->AddRef();
            HRESULT status = object->QueryInterface(iid, out);
            object->Release();
            if (SUCCEEDED(status))
                ++made_;
            return status;
        }
        HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

        std::unique_ptr<CallHook> hook_;
        LONG made_ = 0;

    private:
        LONG refs_ = 0;
        std::shared_ptr<Settings> settings_;
    };

    std::shared_ptr<Settings> settings_;
    Factory* factory_;
    DWORD cookie_ = 0;
    HRESULT status_ = E_FAIL;
};

} // namespace hostobjects
