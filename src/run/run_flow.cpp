// One run: the dialog (or the command line's three arguments), the orbit
// file, the covariance listing and factorization, the clone loop and the
// closing message.
#include "run/run_flow.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "clonefile/number_formatting.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "common/result.hpp"
#include "common/escaped_text.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "run/clone_step.hpp"
#include "run/manifest.hpp"
#include "run/messages.hpp"
#include "run/progress.hpp"
#include "run/room_check.hpp"
#include "run/tables.hpp"
#include "stats/cholesky.hpp"
#include "stats/keyed_source.hpp"
#include "stats/sigma_points.hpp"
#include "stats/uniform_source.hpp"
#include "system/clock.hpp"
#include "system/console.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

// The dialog's clone loop asks whether its terminal is gone once in this
// many records (some 30 ms of writing).
constexpr std::int64_t kTerminalCheckRecords = 1024;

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

// The orbit and its matrices, read, listed and factored: what both ways of
// running do before the clone file.
struct FactoredOrbit {
    NominalOrbit orbit;
    ParamMatrix covariance;
    ParamMatrix normal;
    ParamMatrix factor;
};

// How a clone loop ended.
struct LoopEnd {
    int error = 0;                      // error number of the failed write, or 0
    bool opened = false;                // the files were opened: error is a write's
    int cutError = 0;                   // after a failed write: that of the cut, or 0
    StopCause stop = StopCause::kNone;  // a stop asked from outside
    std::int64_t records = 0;           // the whole records the file holds
    ClockReading reading;               // the reading that seeded a clock seeding
    std::string failed;                 // a table whose write failed; empty: the clone file
    std::string refusal;                // the KEP table refused a clone: why (failed names it)
    // Without the dialog: the files written, each holding the first
    // `records` records once the loop has ended; cutFailed the one whose
    // cut after a failed write failed (cutError), which is not whole and
    // is removed; committed false when a file could not be given its name.
    std::vector<std::string> files;
    std::string cutFailed;
    bool committed = true;
};

// True when a writer's block has reached a block's size.
bool AnyBlockFull(const std::vector<BlockWriter*>& writers) {
    for (const BlockWriter* writer : writers) {
        if (writer->block.size() >= kBlockBytes) {
            return true;
        }
    }
    return false;
}

// Seeds the random sources as the seeding says: a chosen number keys the
// keyed generator, on the stream of the orbit's designation; for a clock,
// the reading used is kept for the line that tells how to repeat the run.
void Seed(Generator& generator, const Seeding& seeding, const NominalOrbit& orbit, LoopEnd& end) {
    if (seeding.kind == SeedKind::kNumber) {
        generator.keyed = true;
        SeedKeyedSource(generator.keyedState, seeding.number, DesignationHash(orbit.designation));
        return;
    }
    end.reading = seeding.kind == SeedKind::kWallClock ? ReadWallClock() : seeding.reading;
    SeedUniformSource(generator.uniform, ClockSeconds(end.reading));
}

// Writes the epoch line and the records of clones 0 to count into the open
// clone file (when formats.krn): each piece in its own write (the
// dialog), or in blocks of whole records; and each clone's rows to the
// open tables (when there are any).  Monte Carlo clones are drawn, sigma
// points (count 2n) computed.  Stops before the first record after a stop
// is asked, and after the first failed write, which leaves the clone file
// cut back to its last whole record (to the epoch line when no record is
// whole).  In blocks, the clone file and the tables are written together
// whenever one block fills, so that after a failed write every file is
// cut back to the same record; the blocks are written at every end.
[[nodiscard]] LoopEnd WriteClones(TextFile& cloneFile, const OutputFormats& formats, const std::string& cloneFileName,
                    std::int32_t count, const FactoredOrbit& read, const Seeding& seeding,
                    const Sampling& sampling, bool inBlocks, Tables* tables, Progress& progress) {
    const bool withCloneFile = formats.krn;
    const ElementForms forms = ElementFormsFor(formats);
    const NominalOrbit& orbit = read.orbit;
    const std::int32_t n = orbit.n;
    const bool sigma = sampling.method == Method::kSigma;
    const Real sigmaScale = sigma ? SigmaPointWeights(n, sampling.sigma).scale : 0.0L;
    ParamVector z = MakeParamVector(n);
    ParamVector d = MakeParamVector(n);
    Generator generator{};
    LoopEnd end;
    BlockWriter writer{&cloneFile, {}};
    // In blocks: every file's writer, its name, and the sizes at which all
    // of them last held the same whole records, wholeRecords of them.
    std::vector<BlockWriter*> writers;
    if (inBlocks && withCloneFile) {
        writers.push_back(&writer);
        end.files.push_back(cloneFileName);
    }
    if (inBlocks && tables != nullptr) {
        for (TableFile* table : OpenTableFiles(*tables)) {
            writers.push_back(&table->writer);
            end.files.push_back(table->name);
        }
    }
    for (BlockWriter* each : writers) {
        each->ownerFlushes = true;
    }
    std::vector<std::uint64_t> wholeSizes(writers.size(), 0);
    std::int64_t wholeRecords = 0;
    // Writes every block; when all are written, records records are whole
    // in every file.
    const auto writeRound = [&](std::int64_t records) {
        for (std::size_t i = 0; i < writers.size(); ++i) {
            if (const int error = BlockFlush(*writers[i]); error != 0) {
                end.failed = writers[i] == &writer ? std::string() : end.files[i];
                return error;
            }
        }
        for (std::size_t i = 0; i < writers.size(); ++i) {
            wholeSizes[i] = writers[i]->file->written;
        }
        wholeRecords = records;
        return 0;
    };
    // The epoch line (and the tables' headers) go in a write of their own,
    // so that a file cut back after a failed write keeps them.
    if (withCloneFile) {
        end.error = inBlocks ? BlockAppend(writer, EpochLineText(orbit.epoch))
                             : WriteEpochLine(cloneFile, orbit.epoch);
    }
    if (end.error == 0 && inBlocks) {
        end.error = writeRound(0);
    }
    // The dialog's file is whole up to here: the epoch line, or nothing.
    std::uint64_t wholeBytes = cloneFile.written;
    // The counter is 64 bits wide so that a count of 2^31 - 1 ends the loop.
    std::int64_t k = 0;
    for (; end.error == 0 && k <= count; ++k) {
        end.stop = StopRequested();
        // The dialog's terminal may go without a hang-up signal reaching
        // the run (only its writes would fail): asked now and then, it
        // stops the loop as a hang-up does.
        if (end.stop == StopCause::kNone && !inBlocks && k % kTerminalCheckRecords == 0 &&
            ConsoleHungUp()) {
            end.stop = StopCause::kHangUp;
        }
        if (end.stop != StopCause::kNone) {
            break;
        }
        // The sources are seeded when the first draw needs them: clone 0
        // draws nothing, and sigma points draw nothing at all.
        if (k == 1 && !sigma) {
            Seed(generator, seeding, orbit, end);
        }
        // 1. Offsets, distance code and elements.
        const CloneValues clone =
            sigma ? SigmaStep(k, orbit, read.factor, sigmaScale, read.normal, forms, d)
                  : CloneStep(generator, k, orbit, read.factor, read.normal, forms, z, d);
        // 2. The clone's four lines.
        if (withCloneFile && inBlocks) {
            end.error = BlockAppendRecord(
                writer, CloneRecordTexts(cloneFileName, orbit.H, n, k, clone.elements, clone.code, d));
        } else if (withCloneFile) {
            end.error = WriteCloneRecord(cloneFile, cloneFileName, orbit.H, n, k, clone.elements,
                                         clone.code, d);
            if (end.error == 0) {
                wholeBytes = cloneFile.written;
            }
        }
        // 3. Its rows of the tables.
        if (end.error == 0 && tables != nullptr) {
            end.error = AppendTableRows(*tables, k, orbit, clone, d, end.failed);
            if (end.error == kNotAnEllipse) {
                end.refusal = tables->refusal;
            }
        }
        if (end.error == 0 && AnyBlockFull(writers)) {
            end.error = writeRound(k + 1);
        }
        ProgressTick(progress, k + 1);
    }
    end.records = k;
    if (end.error == 0 && inBlocks) {
        end.error = writeRound(k);
    }
    if (end.error == 0 && !inBlocks && tables != nullptr) {
        end.error = FlushTables(*tables, end.failed);
    }
    // Every record is in the dialog's file: a terminal lost from here on
    // (a hang-up, a request to end) ends the run as a success that could
    // not be shown.
    if (!inBlocks && end.error == 0 && end.stop == StopCause::kNone) {
        ConsoleSetGoneStatus(kExitCloneFileWritten);
    }
    // A failed write may have left part of a record: the files go back
    // to their whole records, in blocks every file to the same record.
    if (end.error != 0 && inBlocks) {
        end.records = wholeRecords;
        for (std::size_t i = 0; i < writers.size(); ++i) {
            const int cutError = CutFile(*writers[i]->file, wholeSizes[i]);
            if (cutError != 0 && end.cutError == 0) {
                end.cutError = cutError;
                end.cutFailed = end.files[i];
            }
        }
    } else if (end.error != 0 && end.failed.empty()) {
        // The loop counted the record whose write failed.
        end.records = k > 0 ? k - 1 : 0;
        end.cutError = CutFile(cloneFile, wholeBytes);
    }
    // A hang-up leaves the terminal as it is: the status is not blanked.
    if (end.stop != StopCause::kHangUp) {
        ProgressEnd(progress);
    }
    return end;
}

/*
 * WriteCloneFile: steps 8 to 10 of a run.
 *
 * Given:   name           NAME as given (the tables' names and ObjIDs)
 *          cloneFileName  NAME.KRN
 *          count          the clones to write after the nominal orbit
 *          read           the orbit and its factored matrices
 *          seeding        how the sources are seeded at the first draw
 *          sampling       Monte Carlo clones or sigma points
 *          scripted       a run without the dialog: blocks of records,
 *                         and the progress on standard error
 *          formats        the files to write: the clone file (krn), the
 *                         tables (cart, com, kep, and with them phys and
 *                         the companion)
 *          manifest       the run's manifest, open since the run began
 *                         (nullptr: none): an earlier one at its name is
 *                         removed just before the files take their names
 * Returns: how the clone loop ended; a file that cannot be opened is its
 *          error (failed names a table).  The files are closed at every
 *          end; a KEP table that refused a clone is removed.
 * Notes:   the dialog writes its clone file under its own name.  Without
 *          the dialog every file is written under a temporary name
 *          (OutputFile) and named at the end, whole: complete, or cut
 *          back to the records every file holds after a stop or a failed
 *          write; a file that could not be cut back is removed.
 */
[[nodiscard]] LoopEnd WriteCloneFile(const std::string& name, const std::string& cloneFileName, std::int32_t count,
                       const FactoredOrbit& read, const Seeding& seeding, const Sampling& sampling,
                       bool scripted, const OutputFormats& formats, OutputFile* manifest) {
    LoopEnd end;
    OpenResult dialogFile;
    OutputFile cloneOutput;
    if (formats.krn && scripted) {
        end.error = OpenOutput(cloneFileName, cloneOutput);
    } else if (formats.krn) {
        dialogFile = OpenForWriting(cloneFileName);
        end.error = dialogFile.error;
    }
    TextFile& cloneFile = scripted ? cloneOutput.file : dialogFile.file;
    Tables tables;
    tables.sigmaWeights = sampling.method == Method::kSigma;
    if (tables.sigmaWeights) {
        tables.weights = SigmaPointWeights(read.orbit.n, sampling.sigma);
    }
    const bool withTables = formats.cart || formats.com || formats.kep || tables.sigmaWeights;
    if (end.error == 0 && withTables) {
        end.error = OpenTables(tables, name, formats, read.orbit, end.failed);
    }
    if (end.error == 0) {
        const std::int64_t records = static_cast<std::int64_t>(count) + 1;
        Progress progress =
            scripted ? ProgressStartOnStandardError(records) : ProgressStart(records);
        end = WriteClones(cloneFile, formats, cloneFileName, count, read, seeding, sampling,
                          scripted, withTables ? &tables : nullptr, progress);
        end.opened = true;
    }
    if (scripted && end.opened) {
        // A file that could not be cut back to whole records goes, as does
        // a KEP table that refused a clone; every other takes its name.
        if (!end.refusal.empty()) {
            DiscardOutput(tables.kep.output);
            tables.kep.writer.file = nullptr;
            std::erase(end.files, tables.kep.name);
        }
        if (end.cutFailed == cloneFileName) {
            DiscardOutput(cloneOutput);
        }
        for (TableFile* table : OpenTableFiles(tables)) {
            if (table->name == end.cutFailed) {
                DiscardOutput(table->output);
                table->writer.file = nullptr;
            }
        }
        // No manifest may vouch for the files once they change.
        std::string failed;
        int error = 0;
        if (manifest != nullptr) {
            // Held until now; given back, since a file held without
            // sharing cannot be removed on every system.
            CloseFile(manifest->held);
            if (FileExists(manifest->path)) {
                error = RemoveFile(manifest->path);
                failed = manifest->path;
            }
        }
        if (error != 0) {
            DiscardOutput(cloneOutput);
            CloseTables(tables);
        }
        if (error == 0 && cloneOutput.file.mode == FileMode::kWriting) {
            error = CommitOutput(cloneOutput);
            failed = cloneFileName;
        }
        std::string tableFailed;
        if (const int tableError = CommitTables(tables, tableFailed); tableError != 0 && error == 0) {
            error = tableError;
            failed = tableFailed;
        }
        if (error != 0 && end.error == 0) {
            end.error = error;
            end.failed = failed == cloneFileName ? std::string() : failed;
            end.committed = false;
        }
    }
    CloseFile(dialogFile.file);
    DiscardOutput(cloneOutput);
    CloseTables(tables);
    if (!end.refusal.empty() && OutputNameRefused(tables.kep.name) == 0) {
        (void)RemoveFile(tables.kep.name);  // a failure here goes untold
    }
    return end;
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

// How ReadAndFactor ended.
enum class ReadEnd { kFactored, kNotRead, kNotFactored };

/*
 * ReadAndFactor: steps 5 to 7 of a run.
 *
 * Given:   orbitFileName  the orbit file's name
 *          record         the designation of the record to read; empty:
 *                         the file's first
 *          factorBy       Cholesky, or the eigendecomposition
 *          scratch        false: COVAR.DAT and NORMAL.DAT are not written
 *          nameFields     true (a run from the command line): the header
 *                         fields are checked (HeaderFieldRefusal), and a
 *                         covariance that Cholesky refuses is given the
 *                         hint of --factor eigen when that would sample it
 * Returned:
 *          read     the orbit, both matrices and the factor
 *          failure  the lines to show when the run cannot go on: the
 *                   reader's message or the header field that refuses the
 *                   record, the factorization's two (and the hint), or the
 *                   refusal of the eigendecomposition
 *          note     a line to show on success: the eigenvalues that the
 *                   eigendecomposition set to 0; else empty
 * Returns: kFactored, or how the run ends: the orbit file not read, or its
 *          covariance not factored.
 * Notes:   the echo of the orbit file and the covariance listing go to the
 *          console (standard output without one) as they come.  The
 *          dialog (nameFields false) reads a field that holds no number as
 *          0, as it always has.
 */
[[nodiscard]] ReadEnd ReadAndFactor(const std::string& orbitFileName, const std::string& record, Factor factorBy,
                      bool scratch, bool nameFields, FactoredOrbit& read,
                      std::vector<std::string>& failure, std::string& note) {
    // 5. The orbit file and its echo; one that cannot be read, and a
    //    scratch file that cannot be written, ends the run with its reason
    //    (after the echo, when there is one) instead of loading zeros.
    //    From the command line, so does a header field that would read as
    //    0 and give clones of an orbit the file does not hold.
    Result<OrbitRead> orbitRead = record.empty()
                                      ? ReadOrbitFile(orbitFileName, scratch)
                                      : ReadNamedOrbitRecord(orbitFileName, record, scratch);
    if (nameFields) {
        orbitRead = RefusingFaultyFields(orbitFileName, std::move(orbitRead));
    }
    ShowEcho(orbitRead.value.echo);
    if (!orbitRead.failure.empty()) {
        failure = {orbitRead.failure};
        return ReadEnd::kNotRead;
    }
    read.orbit = orbitRead.value.orbit;
    read.covariance = std::move(orbitRead.value.covariance);
    read.normal = std::move(orbitRead.value.normal);
    read.factor = MakeParamMatrix(read.orbit.n);

    // 6. Covariance listing.
    ListCovariance(read.covariance);

    // 7. Factorization.
    ReadEnd end = ReadEnd::kFactored;
    if (factorBy == Factor::kEigen) {
        const Result<std::string> factored = FactorByEigen(read.orbit.n, read.covariance, read.factor);
        if (!factored.failure.empty()) {
            failure = {"orbclone: " + factored.failure};
            end = ReadEnd::kNotFactored;
        } else if (!factored.value.empty()) {
            note = "orbclone: " + factored.value;
        }
    } else {
        if (CholDec(read.orbit.n, read.covariance, read.factor) != 0) {
            failure = {"CholDec Failes!", "Something wrong in the input file! Program terminated."};
            end = ReadEnd::kNotFactored;
            // CholDec leaves a covariance it refuses as it was.
            if (const std::string hint = nameFields ? EigenFactorHint(read.orbit.n, read.covariance) : "";
                !hint.empty()) {
                failure.push_back("orbclone: " + hint);
            }
        }
    }
    return end;
}

// A clone file that could not be written: the reason, and once begun, the
// whole records it was cut back to (of count + 1).
std::string CutShortText(const std::string& cloneFileName, std::int32_t count, const LoopEnd& end) {
    std::string text = CannotText("write", cloneFileName, ErrorText(end.error));
    if (!end.opened) {
        return text;
    }
    if (end.cutError != 0) {
        return text + "; its last record may be cut short (" + ErrorText(end.cutError) + ")";
    }
    return text + "; it holds the first " + std::to_string(end.records) + " of its " +
           std::to_string(static_cast<std::int64_t>(count) + 1) + " records";
}

// Names in a list: "A", "A and B", "A, B and C".
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            list += i + 1 == names.size() ? " and " : ", ";
        }
        list += names[i];
    }
    return list;
}

// How far the files of a run without the dialog go: "F holds the first k
// of its N records", or "A and B hold the first k of their N records";
// the file whose cut failed is not among them (it was removed).
std::string FilesHoldText(std::int32_t count, const LoopEnd& end) {
    std::vector<std::string> kept;
    for (const std::string& file : end.files) {
        if (file != end.cutFailed) {
            kept.push_back(file);
        }
    }
    const std::string tail = std::to_string(end.records) + " of " + (kept.size() == 1 ? "its " : "their ") +
                             std::to_string(static_cast<std::int64_t>(count) + 1) + " records";
    return NameList(kept) + (kept.size() == 1 ? " holds the first " : " hold the first ") + tail;
}

// A run without the dialog whose write failed: the file and the reason,
// then, once the files were begun, how far each goes (the one whose write
// failed as "it" when it is the only one).
std::string ScriptedFailureText(const std::string& cloneFileName, std::int32_t count, const LoopEnd& end) {
    const std::string failed = end.failed.empty() ? cloneFileName : end.failed;
    std::string text = CannotText("write", failed, end.refusal.empty() ? ErrorText(end.error) : end.refusal);
    if (!end.opened || !end.committed) {
        return text;
    }
    if (end.cutError != 0) {
        text += "; " + end.cutFailed + " could not be cut back to whole records (" + ErrorText(end.cutError) +
                ") and is removed";
        if (end.files.size() == 1) {
            return text;
        }
    }
    if (end.files.empty()) {
        return text;
    }
    if (end.files.size() == 1 && end.cutError == 0 && end.files.front() == failed) {
        return text + "; it holds the first " + std::to_string(end.records) + " of its " +
               std::to_string(static_cast<std::int64_t>(count) + 1) + " records";
    }
    return text + "; " + FilesHoldText(count, end);
}

// Names the written clone file: "File ", the name the file system stores
// it under, " written to ", the folder that holds it, a line end.  From
// the command line the two are shown escaped (EscapedText); the dialog
// shows them as the console shows any text.
void ShowWrittenFile(const std::string& cloneFileName, bool escaped = false) {
    const auto shown = [escaped](const std::string& text) { return escaped ? EscapedText(text) : text; };
    ConsoleWrite("File ");
    ConsoleWrite(shown(StoredName(cloneFileName)));
    ConsoleWrite(" written to ");
    ConsoleWrite(shown(DirectoryOf(cloneFileName)));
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

    // 5 to 7. The orbit file, its listing and its factorization.
    FactoredOrbit read;
    std::string note;
    if (std::vector<std::string> failure;
        ReadAndFactor(orbitFileName, "", Factor::kCholesky, true, false, read, failure, note) != ReadEnd::kFactored) {
        for (const std::string& line : failure) {
            ConsoleWrite(line);
            ConsoleLineEnd();
        }
        return kExitNoCloneFile;
    }

    // A clone file that cannot fit is refused before it is opened, so an
    // existing file of that name is left as it was.
    if (const Result<> fits = CloneFileFits(cloneFileName, read.orbit, count); !fits.failure.empty()) {
        ConsoleWrite(fits.failure);
        ConsoleLineEnd();
        CloseWithKeyWait();
        return kExitNoCloneFile;
    }

    // 8 to 10. The clone file, written record by record, then closed.  A
    //    hang-up, or a request to end, stops the loop and ends the run
    //    without a word; the break key stays swallowed.
    StopWatchStart(false);
    const LoopEnd end = WriteCloneFile(cloneFileName, cloneFileName, count, read, seeding, Sampling{}, false,
                                       OutputFormats{}, nullptr);
    StopWatchEnd();
    if (end.stop != StopCause::kNone) {
        return kExitNoCloneFile;
    }

    // 11. Closing message.  A file that could not be written completely is
    //     named with the reason and never reported as written; a written
    //     one by its stored name and the directory that holds it.
    if (end.error != 0) {
        ConsoleWrite(CutShortText(cloneFileName, count, end));
        ConsoleLineEnd();
        CloseWithKeyWait();
        return kExitNoCloneFile;
    }
    // The clone file is complete (WriteClones has made a console lost
    // from here on end the run with status 0).
    ShowWrittenFile(cloneFileName);
    CloseWithKeyWait();
    return kExitCloneFileWritten;
}

namespace {

// A failure of a run without the dialog: one line on standard error,
// the names it quotes shown with their control bytes as \xHH.
void ErrorLine(const std::string& text) {
    StandardErrorMessage(text + "\n");
}

// The status of a run without the dialog that a stop ended: 130 after
// Ctrl+C, 143 after a request to end, 1 after a hang-up.
[[nodiscard]] int StoppedStatus(StopCause stop) {
    switch (stop) {
        case StopCause::kInterrupt: return kExitInterrupted;
        case StopCause::kTerminate: return kExitTerminated;
        case StopCause::kHangUp:
        case StopCause::kNone: break;
    }
    return kExitNoCloneFile;
}

// The end of a run without the dialog that a stop asked for before the
// clone file was begun.  Standard error may be the terminal that hung up:
// then the line is lost, the status still tells.
[[nodiscard]] int StoppedBeforeWriting(StopCause stop) {
    ErrorLine("Interrupted: no clone file written");
    return StoppedStatus(stop);
}

// The line after a written clone file: the clones written, and the option
// that draws them again.
std::string RepeatLine(std::int32_t count, const Seeding& seeding, const Sampling& sampling,
                       const LoopEnd& end) {
    if (sampling.method == Method::kSigma) {
        // The clone file holds the nominal orbit too: count + 1 records.
        return "the nominal orbit and its " + std::to_string(count) +
               " sigma points written; they draw nothing at random";
    }
    std::string line = std::to_string(count) + " clones written; ";
    if (seeding.kind == SeedKind::kNumber) {
        return line + "repeat with --seed " + std::to_string(seeding.number);
    }
    if (seeding.kind == SeedKind::kClockGiven) {
        return line + "repeat with --clock " + ClockReadingText(seeding.reading);
    }
    // The whole file is written, so with clones the clock seeded them.
    if (count > 0) {
        return line + "repeat with --clock " + ClockReadingText(end.reading);
    }
    // No clone drew, so no clock was read: any seeding writes the same.
    return line + "the nominal orbit needs no seed";
}

// An argument as a POSIX shell reads it back: as it is when it holds only
// characters no shell treats specially, else in single quotes.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.,/:+=@%-") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The --format list as a command line gives it, krn, cart, com, kep in
// order.
std::string FormatList(const OutputFormats& formats) {
    std::string list;
    for (const auto& [chosen, word] : {std::pair{formats.krn, "krn"}, std::pair{formats.cart, "cart"},
                                      std::pair{formats.com, "com"}, std::pair{formats.kep, "kep"}}) {
        if (chosen) {
            if (!list.empty()) {
                list += ',';
            }
            list += word;
        }
    }
    return list;
}

// The manifest's facts of a written run of count clones after the nominal
// orbit, the digests of the files left to WriteManifest.
ManifestFacts FactsOfRun(const Arguments& arguments, std::int32_t count, const FactoredOrbit& read,
                         const LoopEnd& end, const std::string& orbitSha256) {
    ManifestFacts facts;
    facts.orbitFile = arguments.orbitFileName;
    facts.orbitSha256 = orbitSha256;
    facts.orbit = read.orbit;
    facts.count = count;
    const Seeding& seeding = arguments.seeding;
    const Sampling& sampling = arguments.sampling;
    const bool sigma = sampling.method == Method::kSigma;
    std::string options;
    if (sigma) {
        facts.seeding = "none";
    } else if (seeding.kind == SeedKind::kNumber) {
        facts.seeding = "seed";
        facts.seedValue = std::to_string(seeding.number);
        options = " --seed " + facts.seedValue;
    } else if (seeding.kind == SeedKind::kClockGiven || count > 0) {
        facts.seeding = "clock";
        facts.seedValue =
            ClockReadingText(seeding.kind == SeedKind::kClockGiven ? seeding.reading : end.reading);
        options = " --clock " + facts.seedValue;
    } else {
        facts.seeding = "none";
    }
    if (!arguments.record.empty()) {
        options += " --record " + ShellWord(arguments.record);
    }
    if (sampling.factor == Factor::kEigen) {
        options += " --factor eigen";
    }
    facts.repeatLine = RepeatLine(count, seeding, sampling, end);
    // The sigma points' spread is given as it was typed, which the run does
    // not keep: their command line is not repeated here.
    if (!sigma) {
        facts.repeatCommand = "orbclone" + options + " --format " + FormatList(arguments.formats) + " " +
                              ShellWord(arguments.orbitFileName) + " " + ShellWord(arguments.name) + " " +
                              std::to_string(count);
    }
    const std::string& name = arguments.name;
    const OutputFormats& formats = arguments.formats;
    if (formats.krn) {
        facts.files.push_back({name + ".KRN", "krn", {}});
    }
    if (formats.cart) {
        facts.files.push_back({name + ".cart.csv", "cart", {}});
    }
    if (formats.com) {
        facts.files.push_back({name + ".com.csv", "com", {}});
    }
    if (formats.kep) {
        facts.files.push_back({name + ".kep.csv", "kep", {}});
    }
    const bool orbitTables = formats.cart || formats.com || formats.kep;
    if (orbitTables) {
        facts.files.push_back({name + ".phys.csv", "phys", {}});
    }
    if (orbitTables || sigma) {
        facts.files.push_back({name + ".clones.csv", "clones", {}});
    }
    return facts;
}

// RunScripted once the stop watch is on.
[[nodiscard]] int RunScriptedWatched(const Arguments& arguments) {
    const std::string cloneFileName = arguments.name + ".KRN";
    const OutputFormats& formats = arguments.formats;
    const std::string manifestName = arguments.name + ".json";

    // 1. The orbit file, its listing and its factorization: an orbit file
    //    that cannot be read ends the run at once.
    FactoredOrbit read;
    const Factor factorBy = arguments.sampling.factor;
    std::string note;
    std::vector<std::string> failure;
    if (ReadAndFactor(arguments.orbitFileName, arguments.record, factorBy, arguments.scratch, true, read,
                      failure, note) != ReadEnd::kFactored) {
        // A stop asked while the run waited for a scratch file that
        // another run held ends the run as a stop.
        if (const StopCause stop = StopRequested(); stop != StopCause::kNone) {
            return StoppedBeforeWriting(stop);
        }
        for (const std::string& line : failure) {
            ErrorLine(line);
        }
        return kExitNoCloneFile;
    }
    if (!note.empty()) {
        ErrorLine(note);
    }
    // With --format, the digest of the orbit file as it was read.
    std::string orbitSha256;
    if (formats.given) {
        if (const int error = Sha256OfFile(arguments.orbitFileName, orbitSha256); error != 0) {
            ErrorLine(CannotText("read", arguments.orbitFileName, ErrorText(error)));
            return kExitNoCloneFile;
        }
    }
    if (const StopCause stop = StopRequested(); stop != StopCause::kNone) {
        return StoppedBeforeWriting(stop);
    }

    // 2. The sigma points are 2n clones, for a spread n + lambda above 0.
    std::int32_t count = arguments.count;
    const Sampling& sampling = arguments.sampling;
    if (sampling.method == Method::kSigma) {
        if (!SigmaSpreadValid(read.orbit.n, sampling.sigma)) {
            StandardErrorMessage("orbclone: --sigma gives n + lambda = ALPHA^2 (n + KAPPA) not above 0 for n = " +
                                 std::to_string(read.orbit.n) + "; " + UsageText() + "\n");
            return kExitUsage;
        }
        // Points closer together than the texts can tell apart are refused.
        if (const std::string refusal = SigmaTextRefusal(read.orbit, read.covariance, read.factor, sampling.sigma);
            !refusal.empty()) {
            ErrorLine("orbclone: " + refusal);
            return kExitNoCloneFile;
        }
        count = 2 * read.orbit.n;
    }

    // 3. The clone file in blocks, flushed before it is closed; a run
    //    whose clone file or tables cannot fit is refused before any is
    //    opened.  The manifest of an earlier run goes before the files
    //    take their names, so that no manifest vouches for files this run
    //    has rewritten; until then the earlier run's files stand whole
    //    under their names.
    if (const Result<> fits =
            RunFilesFit(arguments.name, formats, read.orbit, count, sampling.method == Method::kSigma);
        !fits.failure.empty()) {
        ErrorLine(fits.failure);
        return kExitNoCloneFile;
    }
    // A nominal orbit that the KEP table cannot hold is refused before a
    // file is touched; a clone, when the loop meets it.
    if (std::string refusal;
        formats.kep && !KepHolds(EquinoctialToKeplerian(read.orbit.a, read.orbit.h, read.orbit.k, read.orbit.p,
                                                        read.orbit.q, read.orbit.lambda),
                                 0, refusal)) {
        ErrorLine(CannotText("write", arguments.name + ".kep.csv", refusal));
        return kExitNoCloneFile;
    }
    OutputFile manifest;
    if (formats.given) {
        if (const int error = OpenOutput(manifestName, manifest); error != 0) {
            ErrorLine(CannotText("write", manifestName, ErrorText(error)));
            return kExitNoCloneFile;
        }
    }
    const LoopEnd end = WriteCloneFile(arguments.name, cloneFileName, count, read, arguments.seeding, sampling,
                                       true, formats, formats.given ? &manifest : nullptr);

    // 4. How it ended: a failed write names the file; a stop (Ctrl+C, a
    //    request to end, a hang-up) tells how far the file goes; a written
    //    file is named as in the dialog, with the line that repeats the run.
    if (end.error != 0) {
        ErrorLine(ScriptedFailureText(cloneFileName, count, end));
        return kExitNoCloneFile;
    }
    if (end.stop != StopCause::kNone) {
        ErrorLine("Interrupted: " + FilesHoldText(count, end));
        return StoppedStatus(end.stop);
    }

    // 5. With --format, the manifest last: written only when every file
    //    is complete, and never left in part.
    if (!formats.given) {
        ShowWrittenFile(cloneFileName, true);
    } else {
        ManifestFacts facts = FactsOfRun(arguments, count, read, end, orbitSha256);
        std::string failed;
        if (const int error = WriteManifest(manifest, facts, failed); error != 0) {
            ErrorLine(CannotText(failed == manifestName ? "write" : "read", failed, ErrorText(error)));
            return kExitNoCloneFile;
        }
        for (const ManifestFile& file : facts.files) {
            ShowWrittenFile(file.path, true);
        }
        ShowWrittenFile(manifestName, true);
    }
    ConsoleWrite(RepeatLine(count, arguments.seeding, sampling, end));
    ConsoleLineEnd();
    return kExitCloneFileWritten;
}

}  // namespace

int RunScripted(const Arguments& arguments) {
    StopWatchStart(true);
    const int status = RunScriptedWatched(arguments);
    StopWatchEnd();
    return status;
}
