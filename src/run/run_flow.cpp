// One run: the dialog, the orbit file, the covariance listing and
// factorization, the clone loop and the closing message.
#include "run/run_flow.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "clonefile/clone_file.hpp"
#include "clonefile/number_formatting.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_file.hpp"
#include "run/clone_step.hpp"
#include "run/progress.hpp"
#include "run/room_check.hpp"
#include "stats/cholesky.hpp"
#include "system/clock.hpp"
#include "system/console.hpp"
#include "system/files.hpp"

namespace {

// Asks for the orbit file's name up to three times; true with the name
// when an existing path was given.
bool AskOrbitFileName(std::string& name) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ConsoleWrite("Elements and covariances Filename ? ");
        name = ConsoleReadLine();
        if (FileExists(name)) {
            return true;
        }
        ConsoleLineEnd();
        ConsoleWrite("File not found! ");
        ConsoleLineEnd();
        ConsoleLineEnd();
    }
    return false;
}

// Lists the covariance on the console, one row per line, then an empty line.
void ListCovariance(const ParamMatrix& covariance) {
    for (std::int32_t i = 1; i <= covariance.n; ++i) {
        for (std::int32_t j = 1; j <= covariance.n; ++j) {
            ConsoleWrite(MaskFormat(kShortMask, {covariance(i, j)}));
        }
        ConsoleLineEnd();
    }
    ConsoleLineEnd();
}

// Writes the epoch line and the records of clones 0 to count into the open
// clone file.  Returns 0, or the error number of the first failed write;
// nothing more is written after a failure.
int WriteClones(TextFile& cloneFile, const std::string& cloneFileName, std::int32_t count,
                const NominalOrbit& orbit, const ParamMatrix& factor, const ParamMatrix& normal) {
    const std::int32_t n = orbit.n;
    ParamVector z = MakeParamVector(n);
    ParamVector d = MakeParamVector(n);
    Generator generator{};
    int error = WriteEpochLine(cloneFile, orbit.epoch);
    // A long loop shows its progress on the terminal, blanked at the end.
    Progress progress = ProgressStart(static_cast<std::int64_t>(count) + 1);
    // The counter is 64 bits wide so that a count of 2^31 - 1 ends the loop.
    for (std::int64_t k = 0; error == 0 && k <= count; ++k) {
        // The clock seeds the random sources when the first draw needs
        // them: clone 0 draws nothing.
        if (k == 1 && generator.uniform.seeded == 0) {
            SeedUniformSource(generator.uniform, ClockSeconds());
        }
        // 1. Offsets, distance code and Keplerian elements.
        const CloneValues clone = CloneStep(generator, k, orbit, factor, normal, z, d);
        // 2. The clone's four lines.
        error = WriteCloneRecord(cloneFile, cloneFileName, orbit.H, n, k, clone.elements,
                                 clone.code, d);
        ProgressTick(progress, k + 1);
    }
    ProgressEnd(progress);
    return error;
}

// Shows the echo of the orbit file: each line followed by a line end, then
// an empty line; nothing when there is no echo.
void ShowEcho(const std::vector<std::string>& echo) {
    if (echo.empty()) {
        return;
    }
    for (const std::string& line : echo) {
        ConsoleWrite(line);
        ConsoleLineEnd();
    }
    ConsoleLineEnd();
}

// Ends the run with the closing message, the key wait and a line end, so
// that whatever follows the run starts on a line of its own.
void CloseWithKeyWait() {
    ConsoleWrite(" Press a key to terminate...");
    ConsoleWaitKey();
    ConsoleLineEnd();
}

}  // namespace

int RunFlow() {
    // 2. Orbit file name: three attempts, then the run ends without a
    //    clone file.
    std::string orbitFileName;
    if (!AskOrbitFileName(orbitFileName)) {
        return kExitNoCloneFile;
    }

    // 3. Clone file name: the answer as typed, with ".KRN" appended.
    ConsoleWrite("Output KRN Filename, without extension ? ");
    const std::string cloneFileName = ConsoleReadLine() + ".KRN";

    // 4. Clone count.
    ConsoleWrite("Number of Clones ? ");
    const std::int32_t count = CountValue(ConsoleReadLine());
    ConsoleLineEnd();

    // 5. The orbit file and its echo; one that cannot be read, and a
    //    scratch file that cannot be written, ends the run with its reason
    //    (after the echo, when there is one) instead of loading zeros.
    NominalOrbit orbit;
    ParamMatrix covariance;
    ParamMatrix normal;
    std::vector<std::string> echo;
    std::string failure;
    const bool orbitRead = ReadOrbitFile(orbitFileName, orbit, covariance, normal, echo, failure);
    ShowEcho(echo);
    if (!orbitRead) {
        ConsoleWrite(failure);
        ConsoleLineEnd();
        return kExitNoCloneFile;
    }
    ParamMatrix factor = MakeParamMatrix(orbit.n);

    // 6. Covariance listing.
    ListCovariance(covariance);

    // 7. Factorization.
    std::int32_t errorFlag = 0;
    CholDec(orbit.n, covariance, factor, errorFlag);
    if (errorFlag != 0) {
        ConsoleWrite("CholDec Failes!");
        ConsoleLineEnd();
        ConsoleWrite("Something wrong in the input file! Program terminated.");
        ConsoleLineEnd();
        return kExitNoCloneFile;
    }

    // A clone file that cannot fit is refused before it is opened, so an
    // existing file of that name is left as it was.
    if (std::string tooLarge; !CloneFileFits(cloneFileName, orbit, count, tooLarge)) {
        ConsoleWrite(tooLarge);
        ConsoleLineEnd();
        CloseWithKeyWait();
        return kExitNoCloneFile;
    }

    // 8 to 10. The clone file, written record by record, then closed.
    OpenResult cloneFile = OpenForWriting(cloneFileName);
    int error = cloneFile.error;
    if (error == 0) {
        error = WriteClones(cloneFile.file, cloneFileName, count, orbit, factor, normal);
    }
    CloseFile(cloneFile.file);

    // 11. Closing message.  A file that could not be written completely is
    //     named with the reason and never reported as written; a written
    //     one by its stored name and the directory that holds it.
    if (error != 0) {
        ConsoleWrite(CannotText("write", cloneFileName, ErrorText(error)));
        ConsoleLineEnd();
        CloseWithKeyWait();
        return kExitNoCloneFile;
    }
    // The clone file is complete: a console lost from here on ends the
    // run as a success that could not be shown.
    ConsoleSetGoneStatus(kExitCloneFileWritten);
    ConsoleWrite("File ");
    ConsoleWrite(StoredName(cloneFileName));
    ConsoleWrite(" written to ");
    ConsoleWrite(DirectoryOf(cloneFileName));
    ConsoleLineEnd();
    CloseWithKeyWait();
    return kExitCloneFileWritten;
}
