#include "RegistrationCommands.h"

#include <TarqDORVNet.h>
#include <winreg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "HostSetup.h"

namespace dorvnet {

namespace {

std::string GuidText(const GUID& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                  guid.Data4[7]);
    return text;
}

// Every key under `path` of HKEY_CLASSES_ROOT, with its values, as "key" and "key\name=value".
void ListKey(const std::string& path, std::vector<std::string>& lines) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    lines.push_back(path);
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        BYTE data[1024];
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        data[dataLength] = 0;
        std::string value = type == REG_SZ ? std::string(reinterpret_cast<char*>(data)) : "<binary>";
        lines.push_back(path + "\\" + std::string(name, nameLength) + "=" + value.c_str());
    }
    std::vector<std::string> subkeys;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.emplace_back(name, nameLength);
    }
    RegCloseKey(key);
    for (const std::string& subkey : subkeys)
        ListKey(path + "\\" + subkey, lines);
}

} // namespace

void ChooseRegistry(CommandLine& line, bool writes) {
    std::string error;
    if (line.Has("--registry")) {
        const std::string file = line.Option("--registry");
        if (!UseRegistryFile(file, &error) || (writes && !CanWriteFile(file, &error)))
            throw InputError("--registry " + file, 0, 0, error);
    } else if (UseRegistryFile("dorvnet.reg", nullptr) && writes && !CanWriteFile("dorvnet.reg", &error)) {
        throw InputError("dorvnet.reg", 0, 0, error);
    }
}

int Register(const ComponentModule& module, CommandLine& line) {
    line.Finish();
    HRESULT hr = module.Register();
    if (FAILED(hr))
        throw HostError("DllRegisterServer failed with " + Hex(hr));
    std::printf("registered %s\n", module.Path().c_str());
    return 0;
}

int Unregister(const ComponentModule& module, CommandLine& line) {
    line.Finish();
    HRESULT hr = module.Unregister();
    if (FAILED(hr))
        throw HostError("DllUnregisterServer failed with " + Hex(hr));
    std::printf("unregistered %s\n", module.Path().c_str());
    return 0;
}

int Registry(const ComponentModule&, CommandLine& line) {
    line.Finish();
    std::vector<std::string> lines;
    for (const char* word : {"Bank", "BankServices", "BankPaymentService", "BankStatementService"}) {
        ListKey(std::string("TarqDORVNet.") + word, lines);
        ListKey(std::string("TarqDORVNet.") + word + ".1", lines);
    }
    for (const GUID* clsid :
         {&CLSID_Bank, &CLSID_BankServices, &CLSID_BankPaymentService, &CLSID_BankStatementService})
        ListKey("CLSID\\" + GuidText(*clsid), lines);
    std::sort(lines.begin(), lines.end());
    for (const std::string& text : lines)
        std::printf("%s\n", text.c_str());
    return 0;
}

} // namespace dorvnet
