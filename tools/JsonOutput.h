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

} // namespace dorvnet
