// The file-failure seam of testcontrols/file_faults.h.
#include <testcontrols/file_faults.h>

namespace {

struct Fault {
    std::int64_t at;
    DWORD error;
};

struct Seam {
    bool watching = false;
    std::vector<Fault> faults;
    bool refused = false;
    std::vector<standin::FileCall> calls;
};

thread_local Seam seam;

} // namespace

namespace standin {

void FailFileCallAt(std::int64_t n, DWORD error) {
    seam.watching = true;
    seam.faults.clear();
    if (n > 0)
        seam.faults.push_back({n, error});
    seam.refused = false;
    seam.calls.clear();
}

void AlsoFailFileCallAt(std::int64_t n, DWORD error) {
    if (n > 0)
        seam.faults.push_back({n, error});
}

void StopFileFaults() {
    seam.watching = false;
}

const std::vector<FileCall>& FileCallsMade() {
    return seam.calls;
}

bool FileCallRefused() {
    return seam.refused;
}

} // namespace standin

namespace standin_files {

DWORD FileFault(const char* function, const std::string& path, DWORD bytes) {
    if (!seam.watching)
        return ERROR_SUCCESS;
    seam.calls.push_back({function, path, bytes});
    const std::int64_t number = static_cast<std::int64_t>(seam.calls.size());
    for (const Fault& fault : seam.faults) {
        if (fault.at == number) {
            seam.refused = true;
            return fault.error;
        }
    }
    return ERROR_SUCCESS;
}

} // namespace standin_files
