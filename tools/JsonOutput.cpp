#include "JsonOutput.h"

namespace dorvnet {

std::string JsonLine(const JsonDocument& document) {
    // No indentation: one document, one line. Non-ASCII stays as its UTF-8 bytes.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict) + "\n";
}

void PrintJson(std::FILE* out, const JsonDocument& document) {
    const std::string line = JsonLine(document);
    std::fwrite(line.data(), 1, line.size(), out);
}

} // namespace dorvnet
