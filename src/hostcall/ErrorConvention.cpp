#include "hostcall/ErrorConvention.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr HRESULT kFacilityMask = 0x1FFF0000;
constexpr HRESULT kFacilityControl = 0x000A0000;

// Statuses of facility 10 were already reported by an inner operation of the component;
// DISP_E_EXCEPTION is what a failed host call has already been turned into.
bool IsAlreadyReported(HRESULT status) {
    return status == DISP_E_EXCEPTION || (status & kFacilityMask) == kFacilityControl;
}

std::size_t DescriptionPosition(HRESULT status) {
    for (std::size_t position = 0; position < std::size(StatusDescriptions); ++position) {
        if (StatusDescriptions[position].status == status)
            return position;
    }
    return 0;
}

} // namespace

HRESULT ReportStatusError(HRESULT status) noexcept {
    if (IsAlreadyReported(status))
        return status;

    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Put())) || !created)
        return status;

    std::size_t position = DescriptionPosition(status);
    // The object carries a description only. A new error object is not always clean: under Wine,
    // once COM is in use, it can carry the interface identifier of an earlier one.
    created->SetGUID(GUID_NULL);
    created->SetDescription(const_cast<LPOLESTR>(StatusDescriptions[position].description));
    ComPtr<IErrorInfo> published;
    if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, published.PutVoid())) && published)
        SetErrorInfo(0, published.Get());

    return static_cast<HRESULT>(0x800A0000u | (0xFFFEu - static_cast<ULONG>(position)));
}

HRESULT ResultOfCaughtFailure() noexcept {
    try {
        throw;
    } catch (const HostCallFailure&) {
        // The host's own status and description stay inside the component.
        return DISP_E_EXCEPTION;
    } catch (const StatusFailure& failure) {
        return ReportStatusError(failure.status);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void RaiseMissingHostObject() {
    throw HostCallFailure(E_POINTER, nullptr);
}

void RaiseHostCallFailure(IUnknown* host, REFIID calledInterface, HRESULT status) {
    ComPtr<IErrorInfo> errorInfo;
    ComPtr<ISupportErrorInfo> support;
    if (SUCCEEDED(host->QueryInterface(IID_ISupportErrorInfo, support.PutVoid())) && support &&
        support->InterfaceSupportsErrorInfo(calledInterface) == S_OK) {
        // Taking the object also clears it from the thread.
        if (GetErrorInfo(0, errorInfo.Put()) != S_OK)
            errorInfo.Reset();
    }
    throw HostCallFailure(status, std::move(errorInfo));
}
