#include "CheckCommand.h"

#include <cstdio>
#include <exception>
#include <string>

#include "ModulusCommand.h"
#include "ModulusRecordCheck.h"
#include "PaymentFileCheck.h"

namespace dorvnet {

int CheckPaymentFile(CommandLine& line) {
    std::string file;
    DataRecordCheck modulusCheck;
    try {
        file = line.Positional("FILE");
        line.Finish();
        modulusCheck = ModulusRecordCheck(LoadModulusTables(line));
    } catch (const std::exception& error) {
        // With --json, standard output holds a document whatever goes wrong.
        if (line.Flag("--json"))
            PrintCheckError(stdout, file, error.what());
        throw;
    }
    return RunCheck(file, line.Flag("--json"), line.Flag("--strict"), stdout, modulusCheck);
}

} // namespace dorvnet
