/*
 * Sorts the program's arguments into a command, options and positional arguments, and checks texts
 * that must be numbers or dates. The constructor only stores the words; Accept fills the option
 * map and the positional list, so it has to run before either is read. Positional and
 * OptionalPositional then take from that list through one shared cursor, and Finish refuses what
 * they left. Bad input ends in a UsageError.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>

namespace dorvnet {

CommandLine::CommandLine(int argc, char** argv) {
    if (argc > 1)
        command_ = argv[1];
    for (int i = 2; i < argc; ++i)
        arguments_.push_back(argv[i]);
}

void CommandLine::Accept(const std::set<std::string>& valueOptions, const std::set<std::string>& flags) {
    accepted_ = true;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments_.size(); ++i) {
        const std::string& argument = arguments_[i];
        // "--" ends the options, as with POSIX tools; "-" alone and a negative number such as a
        // status code are arguments, not options.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || argument.size() < 2 || argument[0] != '-' ||
            (argument[1] >= '0' && argument[1] <= '9')) {
            positional_.push_back(argument);
            continue;
        }
        // Only a double-dash option is split, at its first "=": "--a=b=c" gives the name "--a" and
        // the value "b=c", while "-a=b" stays whole as a name.
        std::string name = argument, value;
        bool inlineValue = false;
        if (size_t equals = argument.find('='); equals != std::string::npos && argument.rfind("--", 0) == 0) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        if (options_.count(name))
            throw UsageError("option " + name + " is given twice");
        if (valueOptions.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments_.size())
                    throw UsageError("option " + name + " needs a value");
                // The next argument is taken as it stands, even if it begins with "-", and the
                // increment keeps the loop from reading it again.
                value = arguments_[++i];
            }
            options_[name] = value;
        } else if (flags.count(name) && !inlineValue) {
            // A flag is stored with an empty text, so only Has or Flag can tell it from an absent
            // option; Option returns an empty text for both.
            options_[name] = "";
        } else {
            throw UsageError("unknown option " + name + " for " + command_);
        }
    }
}

std::string CommandLine::Option(const std::string& name) const {
    auto found = options_.find(name);
    return found == options_.end() ? std::string() : found->second;
}

std::string CommandLine::Positional(const char* what) {
    if (nextPositional_ >= positional_.size())
        throw UsageError(std::string(what) + " is missing");
    return positional_[nextPositional_++];
}

std::string CommandLine::OptionalPositional() {
    return nextPositional_ < positional_.size() ? positional_[nextPositional_++] : std::string();
}

void CommandLine::Finish() const {
    if (nextPositional_ < positional_.size())
        throw UsageError("unexpected argument \"" + positional_[nextPositional_] + "\"");
}

LONG CommandLine::Integer(const std::string& text, const char* what) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12x" leaves end on the "x". The
    // range test comes before the cast because LONG has 32 bits: 2147483648 fits long long but is
    // refused.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        throw UsageError(std::string(what) + " \"" + text + "\" is not a whole number");
    return static_cast<LONG>(value);
}

std::chrono::year_month_day CommandLine::Date(const std::string& text, const char* what) {
    auto digits = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return false;
        }
        return true;
    };
    if (text.size() != 10 || !digits(0, 4) || text[4] != '-' || !digits(5, 2) || text[7] != '-' ||
        !digits(8, 2))
        throw UsageError(std::string(what) + " \"" + text + "\" is not a date of the form YYYY-MM-DD");
    std::chrono::year_month_day day{std::chrono::year(std::stoi(text.substr(0, 4))),
                                    std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(5, 2)))),
                                    std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(8, 2))))};
    // The form alone does not make a date: 2023-02-29 passes the digit tests and fails ok(), and
    // the year 0099 is refused as below 100.
    if (!day.ok() || day.year() < std::chrono::year(100))
        throw UsageError(std::string(what) + " \"" + text + "\" is not a valid date");
    return day;
}

} // namespace dorvnet
