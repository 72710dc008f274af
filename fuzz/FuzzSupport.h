// Helpers shared by the fuzz targets: a scratch folder of the process for the files a target reads,
// and the check that turns a broken promise into a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fuzz {

// A broken promise of the code under test is a finding like a crash: libFuzzer keeps the input that
// led here.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds) {
        Fail(what);
    }
}

// A folder of this process's own, removed when the process ends normally. It is made in TMPDIR when
// that is set (scripts/fuzz.sh sets it, and removes it, since a process that crashes leaves its folder
// behind), otherwise in memory (/dev/shm) where the machine has that, so that the file each input is
// written to costs no disk writes.
inline const std::string& ScratchFolder() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* const folder = [] {
        std::error_code error;
        const char* tmpdir = std::getenv("TMPDIR");
        std::filesystem::path base = tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                                     : std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto* made = new std::string((base / "dorvnet-fuzz-XXXXXX").string());
        if (::mkdtemp(made->data()) == nullptr) {
            Fail("cannot make a scratch folder");
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// Writes `bytes` as the whole file `path`.
inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Fail("cannot write a scratch file");
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        Fail("cannot write a scratch file");
    }
    std::fclose(file);
}

// Reads the input as a sequence of small values, for targets that interpret it as operations.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_position >= m_size; }

    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }

    // A count that is mostly small, sometimes negative or large.
    int32_t Count() {
        uint8_t kind = Byte();
        if (kind < 0xF0) {
            return kind % 40;
        }
        int32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = static_cast<int32_t>(static_cast<uint32_t>(value) << 8 | Byte());
        }
        return value;
    }

    // A text of up to `limit` bytes: its length byte, then its bytes.
    std::string_view Text(size_t limit = 64) {
        size_t length = Byte() % (limit + 1);
        if (length > m_size - m_position) {
            length = m_size - m_position;
        }
        std::string_view text(reinterpret_cast<const char*>(m_data + m_position), length);
        m_position += length;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace fuzz
