// Argument mode: the command line's three arguments walk the pipeline
// every mode walks (read the orbit file, prepare the record, seed, the
// clone loop, the closing message and the manifest), its files written in
// blocks under temporary names and named when whole.
#include "run/run_flow.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/result.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "run/block_choice.hpp"
#include "run/clone_loop.hpp"
#include "run/manifest.hpp"
#include "run/messages.hpp"
#include "run/prepare.hpp"
#include "run/run_output.hpp"
#include "run/scripted_text.hpp"
#include "run/tables.hpp"
#include "stats/sigma_points.hpp"
#include "system/console.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

// A failure of a run without the dialog: one line on standard error,
// the names it quotes shown with their control bytes as \xHH.
void ErrorLine(const std::string& text) {
    StandardErrorMessage(text + "\n");
}

// The end of a run without the dialog that a stop asked for before the
// clone file was begun.  Standard error may be the terminal that hung up:
// then the line is lost, the status still tells.
[[nodiscard]] int StoppedBeforeWriting(StopCause stop) {
    ErrorLine("Interrupted: no clone file written");
    return StoppedStatus(stop);
}

/*
 * ReadAndPrepare: the first two steps: the orbit file read (with --record
 * the named record), its echo and the covariance listing shown, the record
 * prepared (PrepareOrbit, with the checks of the command line).
 *
 * Returns: the prepared record; on failure its status, the failure told
 *          on standard error: 2 for a sigma spread not above 0 (with the
 *          usage line), 1 for any other; a stop asked meanwhile (while the
 *          run waited for a scratch file another run held, say) ends the
 *          run as a stop.
 */
[[nodiscard]] Result<PreparedOrbit> ReadAndPrepare(const Arguments& arguments, int& status) {
    Result<OrbitRead> read = ChooseBlock(
        arguments.orbitFileName,
        arguments.record.empty() ? ReadOrbitFile(arguments.orbitFileName, arguments.scratch)
                                 : ReadNamedOrbitRecord(arguments.orbitFileName, arguments.record, arguments.scratch),
        arguments.block);
    // A file of no known format has no lines worth echoing: its refusal
    // says what it looks like.
    if (read.value.unknownFormat.empty()) {
        ShowEcho(read.value.echo);
    }
    const PrepareRules rules{.sampling = arguments.sampling, .count = arguments.count, .commandLine = true};
    const RoomPlan room{.kind = RoomKind::kRunFiles, .name = arguments.name, .formats = arguments.formats,
                        .designation = {}, .tables = nullptr};
    Result<PreparedOrbit> prepared = PrepareOrbit(arguments.orbitFileName, std::move(read), rules, room);
    const PreparedOrbit& value = prepared.value;
    if (value.refused != PrepareStep::kRead && value.refused != PrepareStep::kFields) {
        ListCovariance(value.covariance);
    }
    if (!value.note.empty()) {
        ErrorLine("orbclone: " + value.note);
    }
    if (!value.warning.empty()) {
        ErrorLine("orbclone: " + value.warning);
    }
    if (prepared.failure.empty()) {
        return prepared;
    }
    status = kExitNoCloneFile;
    if (const StopCause stop = StopRequested(); stop != StopCause::kNone) {
        status = StoppedBeforeWriting(stop);
        return prepared;
    }
    switch (value.refused) {
        case PrepareStep::kCholesky:
            ErrorLine("CholDec Failes!");
            ErrorLine("Something wrong in the input file! Program terminated.");
            if (!value.hint.empty()) {
                ErrorLine("orbclone: " + value.hint);
            }
            break;
        case PrepareStep::kEigen:
        case PrepareStep::kLov:
        case PrepareStep::kSigmaTexts: ErrorLine("orbclone: " + prepared.failure); break;
        case PrepareStep::kSigmaSpread:
            ErrorLine("orbclone: " + prepared.failure + "; " + UsageText());
            status = kExitUsage;
            break;
        case PrepareStep::kNone:
        case PrepareStep::kRead:
        case PrepareStep::kFields:
        case PrepareStep::kOrbit:
        case PrepareStep::kEllipse:
        case PrepareStep::kRoom: ErrorLine(prepared.failure); break;
    }
    return prepared;
}

// The files of a run as the loop left them named, or removed: one that
// could not be cut back to whole records goes, as does a KEP table that
// refused a clone; the manifest of an earlier run goes before any other
// takes its name, so that no manifest vouches for files this run has
// rewritten.  A failure to do so is end's.
void CommitRunFiles(LoopEnd& end, const std::string& cloneFileName, OutputFile& cloneOutput, Tables& tables,
                    OutputFile* manifest) {
    if (end.fault == LoopFault::kRefused) {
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
    LoopFault fault = LoopFault::kNone;
    std::string failure;
    if (manifest != nullptr) {
        // Held until now; given back, since a file held without sharing
        // cannot be removed on every system.
        CloseFile(manifest->held);
        if (FileExists(manifest->path)) {
            if (const int error = RemoveFile(manifest->path); error != 0) {
                fault = LoopFault::kManifest;
                failure = CannotText("write", manifest->path, ErrorText(error));
            }
        }
    }
    if (fault != LoopFault::kNone) {
        DiscardOutput(cloneOutput);
        CloseTables(tables);
    }
    if (fault == LoopFault::kNone && cloneOutput.file.mode == FileMode::kWriting) {
        if (const int error = CommitOutput(cloneOutput); error != 0) {
            fault = LoopFault::kCloneFile;
            failure = CannotText("write", cloneFileName, ErrorText(error));
        }
    }
    if (Result<> committed = CommitTables(tables); !committed.failure.empty() && fault == LoopFault::kNone) {
        fault = LoopFault::kTable;
        failure = std::move(committed.failure);
    }
    if (fault != LoopFault::kNone && end.fault == LoopFault::kNone) {
        end.fault = fault;
        end.failure = std::move(failure);
        end.committed = false;
    }
}

/*
 * WriteRunFiles: the sink of argument mode: NAME.KRN (with krn) and the
 * tables of --format opened under temporary names, the generator seeded,
 * the clone loop writing every file's block together whenever one fills,
 * the files named (CommitRunFiles).
 *
 * Given:   manifest  the run's manifest, open since the run began
 *                    (nullptr: none)
 *          generator seeded (SeedGenerator), and the reading it took
 *          reading
 * Returns: how the loop ended; a file that cannot be opened is its error
 *          (failed names a table).  The files are closed at every end; a
 *          KEP table that refused a clone is removed.  After a stop or a
 *          failed write every file holds the records they all hold.
 */
[[nodiscard]] LoopEnd WriteRunFiles(const Arguments& arguments, const PreparedOrbit& prepared,
                                    OutputFile* manifest, Generator& generator, const ClockReading& reading) {
    const std::string cloneFileName = arguments.name + ".KRN";
    const OutputFormats& formats = arguments.formats;
    const Sampling& sampling = arguments.sampling;
    LoopEnd end;
    OutputFile cloneOutput;
    if (formats.krn) {
        if (const int error = OpenOutput(cloneFileName, cloneOutput); error != 0) {
            end.fault = LoopFault::kCloneFile;
            end.failure = CannotText("write", cloneFileName, ErrorText(error));
        }
    }
    Tables tables;
    tables.sigmaWeights = sampling.method == Method::kSigma;
    if (tables.sigmaWeights) {
        tables.weights = SigmaPointWeights(prepared.orbit.n, sampling.sigma);
    }
    tables.lovColumns = sampling.method == Method::kLov;
    tables.widenColumns = sampling.widened;
    AppendShortest(tables.widenText, sampling.widen);
    const bool withTables = formats.cart || formats.com || formats.kep || CompanionAlways(tables);
    if (end.fault == LoopFault::kNone && withTables) {
        if (Result<> opened = OpenTables(tables, arguments.name, formats, prepared.orbit); !opened.failure.empty()) {
            end.fault = LoopFault::kTable;
            end.failure = std::move(opened.failure);
        }
    }
    if (end.fault == LoopFault::kNone) {
        Progress progress = ProgressStartOnStandardError(static_cast<std::int64_t>(prepared.count) + 1);
        CloneSink sink;
        sink.path = WritePath::kBlocks;
        sink.cloneFile = formats.krn ? &cloneOutput.file : nullptr;
        sink.cloneName = cloneFileName;
        sink.tables = withTables ? &tables : nullptr;
        sink.progress = &progress;
        sink.threads = LoopThreads(arguments.threads);
        end = CloneLoop(sink, prepared, sampling, ElementFormsFor(formats), generator);
        end.opened = true;
        end.reading = reading;
        CommitRunFiles(end, cloneFileName, cloneOutput, tables, manifest);
    }
    DiscardOutput(cloneOutput);
    CloseTables(tables);
    // The other files took this run's records: a KEP table of an earlier
    // run must not stand beside them.
    if (end.fault == LoopFault::kRefused && OutputNameRefused(tables.kep.name) == 0) {
        if (const int error = RemoveFile(tables.kep.name); error != 0 && FileExists(tables.kep.name)) {
            end.failure += "; " + CannotText("remove", tables.kep.name + " of an earlier run", ErrorText(error));
        }
    }
    return end;
}

/*
 * FinishRun: the last step: how the loop ended told (a failed write names
 * the file; a stop tells how far the files go), and for a whole run, with
 * --format, the manifest written last, then the files named and the line
 * that repeats the run.
 */
[[nodiscard]] int FinishRun(const Arguments& arguments, const PreparedOrbit& prepared, const LoopEnd& end,
                            OutputFile& manifest, const std::string& orbitSha256) {
    const std::string cloneFileName = arguments.name + ".KRN";
    const std::string manifestName = arguments.name + ".json";
    const std::int32_t count = prepared.count;
    if (end.fault != LoopFault::kNone) {
        ErrorLine(ScriptedFailureText(count, end));
        return kExitNoCloneFile;
    }
    if (end.stop != StopCause::kNone) {
        ErrorLine("Interrupted: " + FilesHoldText(count, end));
        return StoppedStatus(end.stop);
    }
    // The manifest is written only when every file is complete, and never
    // left in part.
    if (!arguments.formats.given) {
        ShowWrittenFile(cloneFileName, true);
    } else {
        ManifestFacts facts = FactsOfRun(arguments, count, prepared.orbit, end, orbitSha256);
        facts.origin = prepared.origin;
        facts.method = MethodText(arguments.sampling, prepared);
        if (const Result<> written = WriteManifest(manifest, facts); !written.failure.empty()) {
            ErrorLine(written.failure);
            return kExitNoCloneFile;
        }
        for (const ManifestFile& file : facts.files) {
            ShowWrittenFile(file.path, true);
        }
        ShowWrittenFile(manifestName, true);
    }
    ConsoleWrite(RepeatLine(count, arguments.seeding, arguments.sampling, end));
    ConsoleLineEnd();
    return kExitCloneFileWritten;
}

// The output of the run that has the orbit file's own path (NAME.json
// for the JSON orbit file NAME.json, say), compared as paths spelt
// lexically the same; empty when none has.
std::string OutputNamedAsOrbit(const Arguments& arguments) {
    const std::filesystem::path orbit = std::filesystem::path(arguments.orbitFileName).lexically_normal();
    for (const char* extension : {".KRN", ".json", ".cart.csv", ".com.csv", ".kep.csv", ".phys.csv", ".clones.csv"}) {
        const std::string output = arguments.name + extension;
        if (std::filesystem::path(output).lexically_normal() == orbit) {
            return output;
        }
    }
    return std::string();
}

// RunScripted once the stop watch is on.
[[nodiscard]] int RunScriptedWatched(const Arguments& arguments) {
    // An output that would overwrite the orbit file it is made from.
    if (const std::string clash = OutputNamedAsOrbit(arguments); !clash.empty()) {
        ErrorLine("orbclone: " + clash + " is the orbit file itself: the run would overwrite it; choose another "
                  "NAME; " + UsageText());
        return kExitUsage;
    }
    // 1 and 2. The orbit file read and its record prepared: one that
    //    cannot be, ends the run at once.
    int status = 0;
    const Result<PreparedOrbit> prepared = ReadAndPrepare(arguments, status);
    if (!prepared.failure.empty()) {
        return status;
    }
    const PreparedOrbit& orbit = prepared.value;
    // With --format, the digest of the orbit file as it was read.
    const OutputFormats& formats = arguments.formats;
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
    // A nominal orbit that is no ellipse was refused with its fields (or,
    // for a fit in another element set, by PrepareOrbit); a clone that the
    // KEP table cannot hold, when the loop meets it.
    // 3. The generator seeded.  The clones of a fit in another element set
    //    than the equinoctial one are looked at first: one that is no
    //    orbit, or no ellipse for the clone file, refuses the run before
    //    any file is opened.
    Generator generator{};
    ClockReading reading;
    SeedGenerator(generator, arguments.seeding, orbit.orbit.designation,
                  arguments.sampling.method == Method::kMonteCarlo && orbit.count > 0, reading);
    if (const std::string refusal = ClonesRefusal(orbit, arguments.sampling, generator, formats.krn);
        !refusal.empty()) {
        ErrorLine(arguments.orbitFileName + ": " + refusal + "; no file written");
        return kExitNoCloneFile;
    }
    // 4. The clone loop, into the files held from here on: the manifest of
    //    an earlier run goes before the files take their names; until then
    //    the earlier run's files stand whole under their names.
    OutputFile manifest;
    const std::string manifestName = arguments.name + ".json";
    if (formats.given) {
        if (const int error = OpenOutput(manifestName, manifest); error != 0) {
            ErrorLine(CannotText("write", manifestName, ErrorText(error)));
            return kExitNoCloneFile;
        }
    }
    const LoopEnd end = WriteRunFiles(arguments, orbit, formats.given ? &manifest : nullptr, generator, reading);
    // 5. The end told, the manifest last.
    return FinishRun(arguments, orbit, end, manifest, orbitSha256);
}

}  // namespace

int RunScripted(const Arguments& arguments) {
    StopWatchStart(true);
    const int status = RunScriptedWatched(arguments);
    StopWatchEnd();
    return status;
}
