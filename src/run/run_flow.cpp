// The dialog: the questions, then the pipeline every mode walks (read the
// orbit file, prepare the record, seed, the clone loop, the closing
// message), its clone file written piece by piece under its own name.
#include "run/run_flow.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/element_set.hpp"
#include "common/escaped_text.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/result.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_file.hpp"
#include "run/clone_loop.hpp"
#include "run/prepare.hpp"
#include "run/run_output.hpp"
#include "run/tables.hpp"
#include "system/console.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

// Asks for the orbit file's name up to three times; true with the name
// when an existing path was given.
[[nodiscard]] bool AskOrbitFileName(std::string& name) {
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

// Ends the run with the closing message, the key wait and a line end, so
// that whatever follows the run starts on a line of its own.
void CloseWithKeyWait() {
    ConsoleWrite(" Press a key to terminate...");
    ConsoleWaitKey();
    ConsoleLineEnd();
}

// A line of the dialog's own.
void ConsoleLine(const std::string& text) {
    ConsoleWrite(text);
    ConsoleLineEnd();
}

// A clone file that could not be written: the reason, and once begun, the
// whole records it was cut back to (of count + 1).
std::string CutShortText(std::int32_t count, const LoopEnd& end) {
    const std::string& text = end.failure;
    if (!end.opened) {
        return text;
    }
    if (!end.cutReason.empty()) {
        return text + "; its last record may be cut short (" + end.cutReason + ")";
    }
    return text + "; it holds the first " + std::to_string(end.records) + " of its " +
           std::to_string(static_cast<std::int64_t>(count) + 1) + " records";
}

/*
 * WriteDialogFile: the dialog's sink: NAME.KRN opened under its own name,
 * the generator seeded, the clone loop writing each piece of a record in
 * a write of its own, the file closed.
 *
 * Returns: how the loop ended; a file that cannot be opened is its error
 *          (opened false).  After a failed write the file is cut back to
 *          its last whole record.
 */
[[nodiscard]] LoopEnd WriteDialogFile(const std::string& cloneFileName, const PreparedOrbit& prepared,
                                      const Seeding& seeding) {
    OpenResult opened = OpenForWriting(cloneFileName);
    if (opened.error != 0) {
        LoopEnd end;
        end.fault = LoopFault::kCloneFile;
        end.failure = CannotText("write", cloneFileName, ErrorText(opened.error));
        return end;
    }
    Progress progress = ProgressStart(static_cast<std::int64_t>(prepared.count) + 1);
    Generator generator{};
    ClockReading reading;
    SeedGenerator(generator, seeding, prepared.orbit.designation, prepared.count > 0, reading);
    CloneSink sink;
    sink.path = WritePath::kPieces;
    sink.cloneFile = &opened.file;
    sink.cloneName = cloneFileName;
    sink.terminalCheck = true;
    sink.progress = &progress;
    LoopEnd end = CloneLoop(sink, prepared, Sampling{}, ElementFormsFor(OutputFormats{}), generator);
    end.opened = true;
    end.reading = reading;
    CloseFile(opened.file);
    return end;
}

// A word of a command line as a user types it back: in double quotes
// when it holds a blank or a byte a shell would take for its own.
std::string CommandWord(std::string_view word) {
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_./+-:,=@%") == std::string_view::npos;
    if (plain) {
        return std::string(word);
    }
    std::string quoted;
    quoted.reserve(word.size() + 2);
    quoted.push_back('"');
    quoted.append(word);
    quoted.push_back('"');
    return quoted;
}

}  // namespace

std::string DialogFormatLine(std::string_view orbitFileName, const OrbitRead& read, std::string_view cloneName,
                             std::int32_t count) {
    return EscapedText(orbitFileName) + " (" + read.origin.format + ", its orbit in " +
           std::string(ElementSetLabel(read.orbit.set)) +
           " elements): the dialog clones equinoctial orbit files alone; clone it with: orbclone " +
           EscapedText(CommandWord(orbitFileName)) + " " + EscapedText(CommandWord(cloneName)) + " " +
           std::to_string(count);
}

int RunFlow(const Seeding& seeding) {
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
    Result<OrbitRead> read = ReadOrbitFile(orbitFileName, true);
    //    A file of the services is cloned from the command line: the run
    //    ends naming its format and the command that clones it.
    if (read.failure.empty() && read.value.orbit.set != ElementSet::kEquinoctial) {
        ConsoleLine(DialogFormatLine(orbitFileName, read.value,
                                     std::string_view(cloneFileName).substr(0, cloneFileName.size() - 4), count));
        return kExitNoCloneFile;
    }
    ShowEcho(read.value.echo);

    // 6 and 7. The covariance listed and factored; a clone file that
    //    cannot fit is refused before it is opened, so an existing file of
    //    that name is left as it was.
    const PrepareRules rules{.sampling = Sampling{}, .count = count, .commandLine = false};
    const RoomPlan room{.kind = RoomKind::kCloneFile, .name = cloneFileName, .formats = {}, .designation = {},
                        .tables = nullptr};
    const Result<PreparedOrbit> prepared = PrepareOrbit(orbitFileName, std::move(read), rules, room);
    const PrepareStep refused = prepared.value.refused;
    if (refused == PrepareStep::kRead) {
        ConsoleLine(prepared.failure);
        return kExitNoCloneFile;
    }
    ListCovariance(prepared.value.covariance);
    if (refused == PrepareStep::kCholesky) {
        ConsoleLine("CholDec Failes!");
        ConsoleLine("Something wrong in the input file! Program terminated.");
        return kExitNoCloneFile;
    }
    if (!prepared.failure.empty()) {
        ConsoleLine(prepared.failure);
        CloseWithKeyWait();
        return kExitNoCloneFile;
    }

    // 8 to 10. The clone file, written record by record, then closed.  A
    //    hang-up, or a request to end, stops the loop and ends the run
    //    without a word; the break key stays swallowed.
    StopWatchStart(false);
    const LoopEnd end = WriteDialogFile(cloneFileName, prepared.value, seeding);
    StopWatchEnd();
    if (end.stop != StopCause::kNone) {
        return kExitNoCloneFile;
    }

    // 11. Closing message.  A file that could not be written completely is
    //     named with the reason and never reported as written; a written
    //     one by its stored name and the directory that holds it.
    if (end.fault != LoopFault::kNone) {
        ConsoleWrite(CutShortText(count, end));
        ConsoleLineEnd();
        CloseWithKeyWait();
        return kExitNoCloneFile;
    }
    // The clone file is complete (the loop has made a console lost from
    // here on end the run with status 0).
    ShowWrittenFile(cloneFileName);
    CloseWithKeyWait();
    return kExitCloneFileWritten;
}
