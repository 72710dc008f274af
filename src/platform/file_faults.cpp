// The file-failure seam of standin/file_faults.h.
#include <standin/file_faults.h>

namespace {

struct Seam {
    bool watching = false;
    std::int64_t failAt = 0;
    DWORD error = ERROR_SUCCESS;
    bool refused = false;
    std::vector<standin::FileCall> calls;
};

thread_local Seam seam;

} // namespace

namespace standin {

void FailFileCallAt(std::int64_t n, DWORD error) {
    seam.watching = true;
    seam.failAt = n;
    seam.error = error;
    seam.refused = false;
    seam.calls.clear();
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

DWORD FileFault(const char* function, const std::string& path) {
    if (!seam.watching)
        return ERROR_SUCCESS;
    seam.calls.push_back({function, path});
    if (seam.failAt <= 0 || static_cast<std::int64_t>(seam.calls.size()) != seam.failAt)
        return ERROR_SUCCESS;
    seam.refused = true;
    return seam.error;
}

} // namespace standin_files
