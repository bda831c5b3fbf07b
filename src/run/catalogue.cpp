// Catalogue mode: the shard begun (the seed, OUTDIR, the manifest under
// its working name, the tables), its records cloned (catalogue_records),
// and the shard ended: the tables named, the manifest written last.
#include "run/catalogue.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/escaped_text.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "run/arguments.hpp"
#include "run/catalogue_manifest.hpp"
#include "run/catalogue_run.hpp"
#include "run/clone_loop.hpp"
#include "run/manifest.hpp"
#include "run/messages.hpp"
#include "run/progress.hpp"
#include "run/tables.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"
#include "system/random_source.hpp"

namespace {

// Removes a file if it is there; true unless it stays.
[[nodiscard]] bool RemoveStale(const std::string& path) {
    const int error = RemoveFile(path);
    return error == 0 || !FileExists(path);
}

// The names of a shard's manifest: final, after a stop, and while written.
struct ShardNames {
    std::string manifest;
    std::string interrupted;
    std::string part;
};

ShardNames ShardNamesOf(const CatalogueArguments& arguments) {
    const std::string shardName = arguments.outDir + "/manifest-" + std::to_string(arguments.shard) + "-of-" +
                                  std::to_string(arguments.shards);
    return {shardName + ".json", shardName + ".interrupted.json", shardName + ".json.part"};
}

/*
 * BeginShard: the seed (given, or drawn and printed so the run can be
 * repeated), OUTDIR, and the manifest begun under its working name: a
 * manifest of an earlier run of this shard goes first, so that none
 * stands while the shard is incomplete.
 *
 * Returns: true, or false after naming the failure on standard error.
 */
[[nodiscard]] bool BeginShard(CatalogueRun& run, const ShardNames& names) {
    const CatalogueArguments& arguments = *run.arguments;
    run.seed = arguments.seed;
    if (!arguments.seedGiven && arguments.sampling.method == Method::kMonteCarlo) {
        if (SystemRandomSeed(run.seed) != 0) {
            StandardErrorMessage("Cannot draw a seed from the system's random source; give --seed N\n");
            return false;
        }
        StandardOutputWrite("Seed " + std::to_string(run.seed) + " drawn; repeat with --seed " +
                            std::to_string(run.seed) + "\n");
    }
    if (const int error = MakeDirectories(arguments.outDir); error != 0) {
        StandardErrorMessage(CannotText("create", arguments.outDir, ErrorText(error)) + "\n");
        return false;
    }
    for (const std::string& stale : {names.manifest, names.interrupted}) {
        if (const int refused = OutputNameRefused(stale); refused != 0) {
            StandardErrorMessage(CannotText("write", stale, ErrorText(refused)) + "\n");
            return false;
        }
        if (!RemoveStale(stale)) {
            StandardErrorMessage(CannotText("remove", stale, ErrorText(RemoveFile(stale))) + "\n");
            return false;
        }
    }
    OpenResult manifest = OpenForWritingNoFollow(names.part);
    if (manifest.error != 0) {
        StandardErrorMessage(CannotText("write", names.part, ErrorText(manifest.error)) + "\n");
        return false;
    }
    run.manifest = std::move(manifest.file);
    return true;
}

/*
 * OpenShardTables: the shard's tables: every record's rows in one file per
 * format, and with them the physical table (ObjID, H).  No companion is
 * among them: its columns depend on each record's parameters (the line of
 * variations and a widened cloud write one for each record).  The headers
 * are written at once, so a record's rows start on disk.
 *
 * Returned: head.tables  the tables opened, named as in OUTDIR
 * Returns:  true, or false after removing the manifest begun and naming
 *           the failure.
 */
[[nodiscard]] bool OpenShardTables(CatalogueRun& run, CatalogueManifestHead& head, const ShardNames& names) {
    const CatalogueArguments& arguments = *run.arguments;
    const std::string tableName =
        arguments.outDir + "/catalogue-" + std::to_string(arguments.shard) + "-of-" + std::to_string(arguments.shards);
    run.tables.withCompanion = false;
    Result<> opened = OpenTables(run.tables, tableName, arguments.formats, NominalOrbit{});
    if (opened.failure.empty()) {
        opened = FlushTables(run.tables);
    }
    if (!opened.failure.empty()) {
        CloseTables(run.tables);
        CloseFile(run.manifest);
        static_cast<void>(RemoveFile(names.part));  // the table's failure is the one told
        StandardErrorMessage(opened.failure + "\n");
        return false;
    }
    for (TableFile* table : TableList(run.tables)) {
        if (table->writer.file != nullptr) {
            const std::string file = table->name.substr(arguments.outDir.size() + 1);
            head.tables.push_back({file, TableFormatOf(file), {}});
        }
    }
    return true;
}

// True when standard input is among the sources: they can be read once only.
bool ReadsStandardInput(const CatalogueArguments& arguments) {
    return std::any_of(arguments.sources.begin(), arguments.sources.end(),
                       [](const std::string& source) { return source == "@-"; });
}

// The tables hold the rows of the records written and no other: they take
// their names, but one that could not be cut back goes (and is not among
// the files the manifest hashes either).
void CommitShardTables(CatalogueRun& run, CatalogueManifestHead& head) {
    const std::string& outDir = run.arguments->outDir;
    std::vector<std::string> kept;
    for (TableFile* table : OpenTableFiles(run.tables)) {
        if (table->name == run.tableCutFailed) {
            DiscardOutput(table->output);
            table->writer.file = nullptr;
            std::erase_if(head.tables,
                          [&](const ManifestFile& file) { return outDir + "/" + file.path == table->name; });
            StandardErrorMessage(table->name + " could not be cut back to whole rows and is removed\n");
        } else {
            kept.push_back(table->name);
        }
    }
    if (const Result<> committed = CommitTables(run.tables); !committed.failure.empty()) {
        run.tablesFailed = true;
        StandardErrorMessage(committed.failure + "\n");
    } else if (run.tablesFailed && !kept.empty()) {
        std::string list;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            list += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + kept[i];
        }
        StandardErrorMessage(list + (kept.size() == 1 ? " holds" : " hold") + " the rows of the " +
                             RecordCount(run.written) + " written, cut back to whole rows\n");
    }
    CloseTables(run.tables);
}

/*
 * EndManifest: the manifest's end (each table's digest of its bytes as
 * they stand), then its name: complete, or interrupted.
 *
 * Returned: finalPath  the name it was to take
 * Returns:  0, or the error number that kept it from its name (named on
 *           standard error; the working file is removed).
 */
[[nodiscard]] int EndManifest(CatalogueRun& run, CatalogueManifestHead& head, const ShardNames& names,
                              bool complete, std::string& finalPath) {
    if (std::string failed; run.manifestError == 0) {
        run.manifestError = HashManifestFiles(run.arguments->outDir, head.tables, failed);
        if (run.manifestError != 0) {
            StandardErrorMessage(CannotText("read", failed, ErrorText(run.manifestError)) + "\n");
        }
    }
    ShardManifestWrite(run, CatalogueManifestEndText(!run.firstEntry, head.tables, run.written, run.failed, complete));
    CloseFile(run.manifest);
    finalPath = complete ? names.manifest : names.interrupted;
    int manifestError = run.manifestError;
    if (manifestError == 0) {
        manifestError = ReplaceFile(names.part, finalPath);
    }
    if (manifestError != 0) {
        static_cast<void>(RemoveFile(names.part));  // the manifest's failure is the one told
        StandardErrorMessage(CannotText("write", finalPath, ErrorText(manifestError)) + "\n");
    }
    return manifestError;
}

// The records not reached, when the run ended early without a stop
// (counted now, when standard input is not among the sources); else empty.
std::string NotReachedText(CatalogueRun& run, int listStatus) {
    if (run.stop != StopCause::kNone || (listStatus == 0 && !run.tablesFailed)) {
        return std::string();
    }
    const std::uint64_t lastMet = run.record;
    if (run.total == 0 && !ReadsStandardInput(*run.arguments)) {
        const bool tablesFailed = std::exchange(run.tablesFailed, false);
        static_cast<void>(CloneSources(run, true));
        run.tablesFailed = tablesFailed;
    }
    const std::uint64_t reached = run.written + run.failed;
    if (run.total > reached) {
        return RecordCount(run.total - reached) + " of the shard not reached";
    }
    if (run.total == 0) {
        return lastMet == 0 ? std::string("the shard's records not reached")
                            : "the shard's records after record " + std::to_string(lastMet) + " not reached";
    }
    return std::string();
}

/*
 * EndStatus: how the shard ended, told, and its exit status: after a stop
 * the records written and where they are listed; else the records
 * written, with the seed that repeats them, and on standard error the
 * failures, the unreadable sources of other shards and the records not
 * reached.  A failed write of standard output, which carries the seed
 * drawn, is said with where the seed stays.
 */
[[nodiscard]] int EndStatus(CatalogueRun& run, const std::string& finalPath, std::string notReached,
                            bool failedEnd) {
    const CatalogueArguments& arguments = *run.arguments;
    const bool sigma = arguments.sampling.method != Method::kMonteCarlo;  // nothing drawn
    const std::string seedText = std::to_string(run.seed);
    int status = kExitCloneFileWritten;
    if (run.stop != StopCause::kNone) {
        if (run.total > run.written + run.failed) {
            notReached = ", " + RecordCount(run.total - run.written - run.failed) + " of the shard left to write";
        }
        StandardErrorMessage("Interrupted: " + RecordCount(run.written) + " written to " + arguments.outDir +
                             ", listed in " + finalPath + notReached + "\n");
        status = run.stop == StopCause::kInterrupt   ? kExitInterrupted
                 : run.stop == StopCause::kTerminate ? kExitTerminated
                                                     : kExitNoCloneFile;
    } else {
        StandardOutputWrite(RecordCount(run.written) + " written to " + EscapedText(arguments.outDir) + " (shard " +
                            std::to_string(arguments.shard) + " of " + std::to_string(arguments.shards) +
                            (sigma ? (arguments.sampling.method == Method::kLov
                                          ? "); points of the line of variations draw nothing at random\n"
                                          : "); sigma points draw nothing at random\n")
                                   : "); repeat with --seed " + seedText + "\n"));
        std::string last;
        if (run.failed > 0) {
            last = std::to_string(run.failed) + " of " + RecordCount(run.written + run.failed) + " failed";
        }
        if (run.unreadable > 0) {
            last += (last.empty() ? "" : "; ") +
                    (run.unreadable == 1 ? std::string("1 source of another shard's record")
                                         : std::to_string(run.unreadable) + " sources of other shards' records") +
                    " could not be read";
        }
        if (!notReached.empty()) {
            last += (last.empty() ? "" : "; ") + notReached;
        }
        if (!last.empty()) {
            StandardErrorMessage(last + "\n");
        }
        if (run.failed > 0 || run.unreadable > 0 || failedEnd) {
            status = kExitNoCloneFile;
        }
    }
    if (const int outputError = StandardOutputFailure(); outputError != 0) {
        const bool drawn = !arguments.seedGiven && !sigma;
        StandardErrorMessage(CannotText("write", "standard output", ErrorText(outputError)) +
                             (drawn ? "; the seed drawn, " + seedText + ", is in " + finalPath : std::string()) + "\n");
        if (status == kExitCloneFileWritten) {
            status = kExitNoCloneFile;
        }
    }
    return status;
}

[[nodiscard]] int RunCatalogue(const CatalogueArguments& arguments) {
    CatalogueRun run;
    run.arguments = &arguments;
    run.threads = LoopThreads(arguments.threads);

    // 1. The seed, OUTDIR, the manifest begun, the shard's tables.
    const ShardNames names = ShardNamesOf(arguments);
    if (!BeginShard(run, names)) {
        return kExitNoCloneFile;
    }
    const bool sigma = arguments.sampling.method == Method::kSigma;
    CatalogueManifestHead head{.seed = run.seed, .shard = arguments.shard, .shards = arguments.shards,
                               .sigma = sigma, .lovSigma = {}, .widen = {}, .count = arguments.count,
                               .krn = arguments.formats.krn, .tables = {}};
    if (arguments.sampling.method == Method::kLov) {
        AppendShortest(head.lovSigma, arguments.sampling.lovSigma);
    }
    if (arguments.sampling.widened) {
        AppendShortest(head.widen, arguments.sampling.widen);
    }
    run.tables.lovColumns = arguments.sampling.method == Method::kLov;
    run.tables.widenColumns = arguments.sampling.widened;
    AppendShortest(run.tables.widenText, arguments.sampling.widen);
    run.recordCompanion = CompanionAlways(run.tables);
    run.withTables = arguments.formats.cart || arguments.formats.com || arguments.formats.kep;
    if (run.withTables && !OpenShardTables(run, head, names)) {
        return kExitNoCloneFile;
    }
    ShardManifestWrite(run, CatalogueManifestHeadText(head));

    // 2. On a terminal, the records of the shard are counted first for the
    //    time left (standard input can be read only once); a list that
    //    cannot be read is told when the records are read.
    StopWatchStart(true);
    run.status.startMs = MonotonicMilliseconds();
    if (StandardErrorStatusWidth() > 0) {
        run.status.progress = ProgressBegun(0, run.status.startMs);
        if (!ReadsStandardInput(arguments)) {
            static_cast<void>(CloneSources(run, true));
        }
    }

    // 3. The records, each read, prepared and cloned (catalogue_records).
    const int listStatus = CloneSources(run, false);
    StopWatchEnd();
    ClearShardProgress(run);

    // 4. The tables named, the manifest's end and its name; how it ended.
    if (run.withTables) {
        CommitShardTables(run, head);
    }
    const bool complete = run.stop == StopCause::kNone && listStatus == 0 && !run.tablesFailed;
    std::string finalPath;
    const int manifestError = EndManifest(run, head, names, complete, finalPath);
    std::string notReached = NotReachedText(run, listStatus);
    return EndStatus(run, finalPath, std::move(notReached),
                     listStatus != 0 || manifestError != 0 || run.tablesFailed);
}

}  // namespace

int RunCatalogueCommand(const std::vector<std::string>& args) {
    StandardStreamsForScripts();
    if (const std::optional<Action> asked = HelpOrVersionAsked(args)) {
        StandardOutputWrite(*asked == Action::kHelp ? HelpText() : VersionText());
        return 0;
    }
    const Result<CatalogueArguments> arguments = ParseCatalogueArguments(args);
    if (!arguments.failure.empty()) {
        StandardErrorMessage("orbclone: " + arguments.failure + "; " + CatalogueUsageText() + "\n");
        return kExitUsage;
    }
    return RunCatalogue(arguments.value);
}

