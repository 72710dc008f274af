#include "ServicesCommand.h"

#include <dorvnet_version.h>

#include <cstdio>

#include "CommandSupport.h"

namespace dorvnet {

int Services(const ComponentModule& module, CommandLine& line) {
    line.Finish();
    ComPtr<ITarqBank> bank = OpenBank(module);
    UniqueBstr name;
    Check(bank->get_Name(name.Put()), "ITarqBank::get_Name");
    LONG version = 0;
    Check(bank->get_Version(&version), "ITarqBank::get_Version");
    std::printf("%s (version %ld)\n", ToUtf8(name.Get()).c_str(), static_cast<long>(version));
    // The bank's version above is the fixed one the host reads; this is the release's.
    std::printf("release %s\n", DORVNET_VERSION_TEXT);

    ComPtr<ITarqBankServices> services;
    Check(bank->get_Services(services.Put()), "ITarqBank::get_Services");
    LONG count = 0;
    Check(services->get_Count(&count), "ITarqBankServices::get_Count");
    for (LONG i = 0; i < count; ++i) {
        VARIANT key;
        VariantInit(&key);
        V_VT(&key) = VT_I4;
        V_I4(&key) = i;
        ComPtr<ITarqBankService> service;
        Check(services->get_Item(&key, service.Put()), "ITarqBankServices::get_Item");
        UniqueBstr serviceName;
        Check(service->get_Name(serviceName.Put()), "ITarqBankService::get_Name");
        LONG status = 0;
        Check(service->get_Status(&status), "ITarqBankService::get_Status");
        std::printf("%ld %s status=%ld\n", static_cast<long>(i), ToUtf8(serviceName.Get()).c_str(),
                    static_cast<long>(status));
    }
    return 0;
}

} // namespace dorvnet
