#include "StatusTextCommand.h"

#include <cstdio>

#include "CommandSupport.h"

namespace dorvnet {

int StatusText(const ComponentModule& module, CommandLine& line) {
    LONG code = line.Integer(line.Positional("CODE"), "CODE");
    line.Finish();
    auto service = OpenService<ITarqBankPaymentService>(module, OLESTR("Bank Payment Service"));
    BSTR text = nullptr;
    Check(service->GetStatusText(code, &text), "ITarqBankPaymentService::GetStatusText");
    UniqueBstr owned(text);
    if (owned.Get())
        std::printf("%s\n", ToUtf8(owned.Get()).c_str());
    return 0;
}

} // namespace dorvnet
