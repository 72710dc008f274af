// What dorvnet's commands share: the component's texts in UTF-8, a failed call of the component
// or the host machinery as a HostError, and the bank and its services opened through the module.
#pragma once

#include <TarqDORVNet.h>

#include <string>
#include <utility>

#include "ComponentModule.h"
#include "hostobjects/HostObject.h"
#include "support/ComPtr.h"

namespace dorvnet {

// Wide text as UTF-8 (pairs of surrogates joined); empty for none.
std::string ToUtf8(const OLECHAR* text);

// Throws a HostError naming `what` and the status when `hr` failed.
void Check(HRESULT hr, const char* what);

// UTF-8 text (as the command line and the batch file give it) as wide text.
hostobjects::OleString FromUtf8(const std::string& text);

// "--account SORTCODE:ACCOUNTNO" as its two parts; a UsageError for any other form.
std::pair<std::string, std::string> ParseAccount(const std::string& text);

// A new bank of the module.
ComPtr<ITarqBank> OpenBank(const ComponentModule& module);

// The bank's service with the given name, through the collection's name lookup.
template <class Service> ComPtr<Service> OpenService(const ComponentModule& module, const OLECHAR* name) {
    ComPtr<ITarqBank> bank = OpenBank(module);
    ComPtr<ITarqBankServices> services;
    Check(bank->get_Services(services.Put()), "ITarqBank::get_Services");
    VARIANT key;
    VariantInit(&key);
    V_VT(&key) = VT_BSTR;
    V_BSTR(&key) = SysAllocString(name);
    ComPtr<ITarqBankService> service;
    HRESULT hr = services->get_Item(&key, service.Put());
    VariantClear(&key);
    Check(hr, "ITarqBankServices::get_Item");
    ComPtr<Service> typed;
    Check(service->QueryInterface(__uuidof(Service), typed.PutVoid()), "QueryInterface for the service");
    return typed;
}

} // namespace dorvnet
