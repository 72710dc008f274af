// What the command-line host sets up around the component, and how it answers the component's
// windows. Two implementations: over the linux stand-in (a scripted user, a chosen data folder and
// clock), and over the real Windows user interface.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dorvnet {

// The answers to the export's windows: the batch identification dialog's fields (absent: accept
// what the dialog proposes), its date, and the file chooser's path. A dialog shown again with the
// next free serial number (another export took the one offered) is confirmed as it is, unless a
// serial number was given: the user who chose one does not take another unasked, and cancels.
struct ExportAnswers {
    std::optional<std::string> serial;
    std::optional<std::string> serviceUserNumber;
    std::optional<std::string> narrative;
    std::optional<std::chrono::year_month_day> processingDate;
    bool cancelDialog = false;
    bool cancelChooser = false;
    // The payment file to write, with its extension (made a full path before the chooser is
    // answered).
    std::string savePath;
    // The chooser's question whether an existing file is to be replaced: Yes, or No (and the
    // chooser then cancelled).
    bool replaceExisting = true;
    // The export's question whether a payment file whose bank details fail the modulus check is to
    // be written all the same: Yes, or No (the default, as the question's own).
    bool writeDespiteModulusFailures = false;
    // On Windows, how many milliseconds the user waits between looks at the windows.
    unsigned lookIntervalMs = 50;
    // How many milliseconds the user looks at the batch dialog before confirming it.
    unsigned confirmAfterMs = 0;
};

// `path` made absolute against the working folder, as the platform resolves it.
std::string FullPath(const std::string& path);

struct ShownMessage {
    std::string caption;
    std::string text;
};

// The machine-wide data folder the settings file lives under (created with the folder the host's
// installation would make for it). Not every platform lets a host choose it: then false, and
// `error` says why.
bool SetDataFolder(const std::string& folder, std::string* error);

// Makes the platform clock give this local date and time. Only the linux stand-in can: else false.
bool SetToday(std::chrono::year_month_day day, int hour, int minute, int second);

// Arranges for the answers to be given when the windows appear.
void PrepareExportAnswers(const ExportAnswers& answers);

// Arranges for the import's message boxes to be answered (they have an OK button only).
void PrepareImportAnswers();

// The message boxes shown since the answers were prepared, in order.
std::vector<ShownMessage> MessagesShown();

// The registry that registration writes: on the linux stand-in a tree kept in `file`; a real
// platform has only its own registry (false).
bool UseRegistryFile(const std::string& file, std::string* error);

// Gives the platform back its defaults.
void ResetHostSetup();

} // namespace dorvnet
