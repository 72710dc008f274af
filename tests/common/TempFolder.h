// A folder of the system's temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        std::ostringstream name;
        name << "dorvnet-test-" << std::hex << random() << random();
        m_path = std::filesystem::temp_directory_path() / name.str();
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as the Windows API takes it, with `relative` (backslash-separated) after it.
    std::string Api(const std::string& relative = "") const {
        return relative.empty() ? m_path.string() : m_path.string() + "\\" + relative;
    }
    // The file's path for the test's own reading and writing.
    std::filesystem::path File(const std::string& relative) const { return m_path / relative; }

    void Write(const std::string& relative, const std::string& content) const {
        std::ofstream out(File(relative), std::ios::binary);
        out << content;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(File(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

// Shows line endings when a file's content is printed on failure.
inline std::string Visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n\n";
        else if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}
