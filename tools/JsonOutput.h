// The JSON documents that dorvnet's commands print with --json: built as values of the JSON library
// and written by it, so that every document is valid JSON whatever its texts hold.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace dorvnet {

// Members keep the order in which a command sets them, so that a document reads in the order the
// command's help gives.
using JsonDocument = nlohmann::ordered_json;

// The document on one line, ended by a line feed. Every text in it must be UTF-8 (text read from a
// file goes through the code page's conversion first): a text that is not throws
// nlohmann::json::type_error instead of writing an invalid document.
std::string JsonLine(const JsonDocument& document);

// JsonLine to `out`.
void PrintJson(std::FILE* out, const JsonDocument& document);

// One JSON object written to `out` member by member, for a document too long to hold at once: each
// key and value is written by the library, and one member may be an array whose elements come one
// at a time. The bytes are those JsonLine gives for the whole document.
class JsonObjectWriter {
public:
    explicit JsonObjectWriter(std::FILE* out) : out_(out) {}
    JsonObjectWriter(const JsonObjectWriter&) = delete;
    JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

    void Member(const std::string& key, const JsonDocument& value);
    void BeginArray(const std::string& key);
    void Element(const JsonDocument& value);
    void EndArray();
    // Closes the object and ends the line.
    void End();

private:
    void Write(const std::string& text);
    void Key(const std::string& key);

    std::FILE* out_;
    bool firstMember_ = true;
    bool firstElement_ = true;
};

} // namespace dorvnet
