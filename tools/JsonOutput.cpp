#include "JsonOutput.h"

namespace dorvnet {

namespace {

// No indentation: one document, one line. Non-ASCII stays as its UTF-8 bytes.
std::string Dumped(const JsonDocument& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

} // namespace

std::string JsonLine(const JsonDocument& document) {
    return Dumped(document) + "\n";
}

void PrintJson(std::FILE* out, const JsonDocument& document) {
    const std::string line = JsonLine(document);
    std::fwrite(line.data(), 1, line.size(), out);
}

void JsonObjectWriter::Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out_);
}

void JsonObjectWriter::Key(const std::string& key) {
    Write((firstMember_ ? "{" : ",") + Dumped(JsonDocument(key)) + ":");
    firstMember_ = false;
}

void JsonObjectWriter::Member(const std::string& key, const JsonDocument& value) {
    Key(key);
    Write(Dumped(value));
}

void JsonObjectWriter::BeginArray(const std::string& key) {
    Key(key);
    Write("[");
    firstElement_ = true;
}

void JsonObjectWriter::Element(const JsonDocument& value) {
    Write((firstElement_ ? "" : ",") + Dumped(value));
    firstElement_ = false;
}

void JsonObjectWriter::EndArray() {
    Write("]");
}

void JsonObjectWriter::End() {
    Write(firstMember_ ? "{}\n" : "}\n");
    firstMember_ = true;
}

} // namespace dorvnet
