// The command-line host's arguments: a command, then options and positional arguments in any order.
#pragma once

#include <windows.h>

#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvnet {

// A mistake in how dorvnet was called; reported with the usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    CommandLine(int argc, char** argv);

    const std::string& Command() const { return command_; }

    // Declares the command's options: those taking a value and plain flags. Every other argument
    // beginning with "-" is refused, but for a negative number; "--" ends the options, so that
    // every argument after it is positional. "--name=value" and "--name value" are both accepted.
    void Accept(const std::set<std::string>& valueOptions, const std::set<std::string>& flags = {});

    // The option's value, or empty when it was not given.
    std::string Option(const std::string& name) const;
    bool Has(const std::string& name) const { return options_.count(name) != 0; }
    bool Flag(const std::string& name) const { return options_.count(name) != 0; }

    // The next positional argument; a missing one is a usage error naming `what`.
    std::string Positional(const char* what);
    // The next positional argument, or empty.
    std::string OptionalPositional();
    // Refuses positional arguments left over.
    void Finish() const;

    static LONG Integer(const std::string& text, const char* what);
    static std::chrono::year_month_day Date(const std::string& text, const char* what);

private:
    std::string command_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string> options_;
    std::vector<std::string> positional_;
    size_t nextPositional_ = 0;
    bool accepted_ = false;
};

} // namespace dorvnet
