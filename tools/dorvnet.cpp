// dorvnet: a small command-line host for the DORV Net bank component.
//
// It loads the component module, takes the bank from DllGetClassObject and runs the component's jobs
// on files, answering the dialogs from its options. Exit status: 0 on success; for export the
// service's status value; for import 0 only when every line of the file was read, else 1; 64 for a fault of dorvnet's own arguments (usage, and the files and
// folders it is given, found before the component is called); 70 when the component or the host
// machinery fails.
//
// Each command is a file of its own (ExportCommand.cpp, ImportCommand.cpp, CheckCommand.cpp,
// ModulusCommand.cpp, ...); this one holds the usage and hands each command line to its command.
#include <dorvnet_version.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "BatchCsv.h"
#include "CalendarCommand.h"
#include "CheckCommand.h"
#include "CommandLine.h"
#include "ComponentModule.h"
#include "ExportCommand.h"
#include "ImportCommand.h"
#include "ModulusCommand.h"
#include "RegistrationCommands.h"
#include "ServicesCommand.h"
#include "StatusTextCommand.h"

namespace dorvnet {

namespace {

// Returned by main for a UsageError or an InputError, and by Run when no command is given at all.
constexpr int kExitUsage = 64;
// Returned by main for the other exceptions it catches, so a script can tell a failure of the
// component from a mistake in the arguments.
constexpr int kExitFailure = 70;

const char* const kUsage =
    "usage: dorvnet <command> [options]\n"
    "commands:\n"
    "  services                         the bank's name and version, the release's version, its\n"
    "                                   services and their status\n"
    "  status-text CODE                 the text of a payment status code\n"
    "  calendar FROM [TO]               banking days from FROM to TO (dates YYYY-MM-DD)\n"
    "  export BATCH.csv -o FILE         writes the batch as a Standard 18 payment file\n"
    "      [--account SORTCODE:ACCOUNTNO] [--serial TEXT] [--sun DIGITS] [--narrative TEXT]\n"
    "      [--date YYYY-MM-DD] [--data-dir DIR] [--payment-dir DIR] [--file-name NAME]\n"
    "      [--extension EXT] [--cancel dialog|chooser] [--no-replace] [--today YYYY-MM-DD[THH:MM:SS]]\n"
    "      [--confirm-after MS]         (the user looks at the dialog MS milliseconds first)\n"
    "      [--modulus-failures reject|write]  bank details that fail the modulus check: no file\n"
    "                                   (the default), or the file all the same\n"
    "  register [--registry FILE]       registers the component (linux: in the registry file)\n"
    "  unregister [--registry FILE]     removes the registration again\n"
    "  registry [--registry FILE]       the component's keys and values, one per line, sorted\n"
    "  import STATEMENT.csv --account SORTCODE:ACCOUNTNO [--json]\n"
    "                                   posts the account's statement lines, printing each\n"
    "  check FILE [--json] [--strict]   checks a Standard 18 payment file before it is uploaded\n"
    "                                   (exit 0: no errors, 1: errors; --strict counts warnings),\n"
    "      [--modulus-tables DIR]       its bank details by the modulus rules too (a warning)\n"
    "  modulus SORTCODE ACCOUNTNO [--json] [--modulus-tables DIR]\n"
    "                                   checks the account number against the sort code by the\n"
    "                                   published modulus rules: valid, invalid (METHOD) or not\n"
    "                                   checkable (exit 0, 1, 0); DIR holds newer tables\n"
    "  --version                        the release's version\n"
    "common options:\n"
    "  --module PATH                    the component module (default: next to dorvnet)\n";

int Run(int argc, char** argv) {
    CommandLine line(argc, argv);
    std::string command = line.Command();
    if (command.empty() || command == "help" || command == "--help") {
        std::fputs(kUsage, stdout);
        return command.empty() ? kExitUsage : 0;
    }
    if (command == "--version") {
        line.Accept({});
        line.Finish();
        std::printf("dorvnet %s\n", DORVNET_VERSION_TEXT);
        return 0;
    }
    if (command == "calendar") {
        line.Accept({});
        return Calendar(line);
    }
    if (command == "check") {
        line.Accept({"--modulus-tables"}, {"--json", "--strict"});
        return CheckPaymentFile(line);
    }
    if (command == "modulus") {
        line.Accept({"--modulus-tables"}, {"--json"});
        return Modulus(line);
    }

    using Handler = std::function<int(const ComponentModule&, CommandLine&)>;
    struct Command {
        Handler handler;
        std::set<std::string> options;
        std::set<std::string> flags;
    };
    const std::map<std::string, Command> commands = {
        {"services", {Services, {}, {}}},
        {"status-text", {StatusText, {}, {}}},
        {"export",
         {Export,
          {"-o", "--account", "--serial", "--sun", "--narrative", "--date", "--data-dir", "--payment-dir",
           "--file-name", "--extension", "--cancel", "--today", "--confirm-after", "--modulus-failures"},
          {"--no-replace"}}},
        {"import", {Import, {"--account"}, {"--json"}}},
        {"register", {Register, {"--registry"}, {}}},
        {"unregister", {Unregister, {"--registry"}, {}}},
        {"registry", {Registry, {"--registry"}, {}}},
    };
    auto handler = commands.find(command);
    if (handler == commands.end())
        throw UsageError("unknown command \"" + command + "\"");
    std::set<std::string> options = handler->second.options;
    options.insert("--module");
    line.Accept(options, handler->second.flags);
    std::string modulePath = line.Option("--module");
    if (modulePath.empty())
        modulePath = DefaultModulePath(argv[0]);
    if (command == "register" || command == "unregister" || command == "registry")
        ChooseRegistry(line, command != "registry");
    CoInitialize(nullptr);
    int status = 0;
    {
        ComponentModule module(modulePath);
        status = handler->second.handler(module, line);
    }
    CoUninitialize();
    return status;
}

} // namespace

} // namespace dorvnet

// The two specific handlers must stand before the one for std::exception, which would otherwise
// take errors derived from it and exit with 70. The usage text follows only a UsageError; for an
// InputError the message about the file is enough.
int main(int argc, char** argv) {
    try {
        return dorvnet::Run(argc, argv);
    } catch (const dorvnet::UsageError& e) {
        std::fprintf(stderr, "dorvnet: %s\n%s", e.what(), dorvnet::kUsage);
        return dorvnet::kExitUsage;
    } catch (const dorvnet::InputError& e) {
        std::fprintf(stderr, "dorvnet: %s\n", e.what());
        return dorvnet::kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvnet: %s\n", e.what());
        return dorvnet::kExitFailure;
    }
}
