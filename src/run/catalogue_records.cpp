// Catalogue mode's records: the sources read as one stream of records,
// each record of this shard read, prepared and cloned (the pipeline every
// mode walks) into OUTDIR/DESIGNATION.KRN and the shard's tables.
#include "run/catalogue_run.hpp"

#include "run/catalogue.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/file_names.hpp"
#include "common/real.hpp"
#include "common/x87_control.hpp"
#include "common/escaped_text.hpp"
#include "orbitfile/labelled_orbit_file.hpp"
#include "orbitfile/layout_detection.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/record_stream.hpp"
#include "orbitfile/unknown_format.hpp"
#include "run/arguments.hpp"
#include "run/block_choice.hpp"
#include "run/catalogue_manifest.hpp"
#include "run/clone_blocks.hpp"
#include "run/clone_loop.hpp"
#include "run/clone_step.hpp"
#include "run/designation_table.hpp"
#include "run/json_text.hpp"
#include "run/messages.hpp"
#include "run/prepare.hpp"
#include "run/progress.hpp"
#include "run/room_check.hpp"
#include "run/tables.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

// ---------------------------------------------------------------------
// Designations as file names

/*
 * DesignationFits: whether a designation can name a clone file as it
 * stands; the failure says why not.
 *
 * Notes: the same rules on every platform, so a catalogue gives the same
 * files everywhere: not empty, no leading ".", no trailing "." (Windows
 * drops it), no control byte, none of / \ : * ? " < > | (folder
 * separators on one system or another, or refused by Windows), not a
 * device name with or without an extension (IsReservedName), at most
 * 200 bytes.
 */
[[nodiscard]] Result<> DesignationFits(std::string_view designation) {
    if (designation.empty()) {
        return {{}, "the record has no designation (no name line)"};
    }
    if (designation.front() == '.') {
        return {{}, "its designation " + std::string(designation) + " starts with \".\""};
    }
    if (designation.back() == '.') {
        return {{}, "its designation " + std::string(designation) + " ends with \".\""};
    }
    if (designation.size() > 200) {
        return {{}, "its designation is longer than 200 bytes"};
    }
    for (const char c : designation) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return {{}, "its designation holds a control byte"};
        }
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
            return {{}, "its designation " + std::string(designation) + " holds \"" + std::string(1, c) +
                            "\", which a file name cannot"};
        }
    }
    if (IsReservedName(designation)) {
        return {{}, "its designation " + std::string(designation) + " is a device name"};
    }
    return {};
}

// ---------------------------------------------------------------------
// The run

// How one record ended.
struct RecordEnd {
    bool written = false;
    std::string reason;  // why it failed, when not written
    StopCause stop = StopCause::kNone;
    std::string companionSha256;  // the record's companion's digest, when written
};

}  // namespace

// "1 record", "2 records".
std::string RecordCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

namespace {

bool Mine(const CatalogueRun& run, std::uint64_t r) {
    return (r - 1) % run.arguments->shards == run.arguments->shard - 1;
}

}  // namespace

void ShardManifestWrite(CatalogueRun& run, std::string_view text) {
    if (run.manifestError == 0) {
        run.manifestError = WriteText(run.manifest, text);
    }
}

namespace {

// The status line: records done of the shard, clones per second, time left.
void ShowProgress(CatalogueRun& run, bool force) {
    run.status.done = run.written + run.failed;
    run.status.total = run.total;
    RecordProgressUpdate(run.status, force);
}

}  // namespace

void ClearShardProgress(CatalogueRun& run) {
    RecordProgressClear(run.status);
}

namespace {

// A record that failed: named on standard error with its source and in
// the manifest.
void RecordFailed(CatalogueRun& run, std::string_view source, std::uint64_t r, std::string_view designation,
                  std::string_view reason) {
    ++run.failed;
    ClearShardProgress(run);
    StandardErrorMessage(std::string(source) + ": record " + std::to_string(r) +
                       (designation.empty() ? std::string() : " (" + std::string(designation) + ")") + ": " +
                       std::string(reason) + "\n");
    ShardManifestWrite(run, std::string(run.firstEntry ? "\n" : ",\n") + "    {\"r\": " + std::to_string(r) + ", " +
                           JsonMember("source", source) + ", " + JsonMember("designation", designation) + ", " +
                           JsonMember("failed", reason) + "}");
    run.firstEntry = false;
}

// A record written: its entry in the manifest, with its n and epoch.
void RecordWritten(CatalogueRun& run, std::string_view source, std::uint64_t r, std::string_view designation,
                   const PreparedOrbit& prepared, std::string_view file, const std::string& companionSha256) {
    ++run.written;
    const ManifestFile companion{std::string(designation) + ".clones.csv", "clones", companionSha256};
    ShardManifestWrite(run, CatalogueWrittenText(run.firstEntry, source, r, designation, prepared.orbit,
                                                 prepared.count, file, prepared.origin,
                                                 run.recordCompanion ? &companion : nullptr));
    run.firstEntry = false;
}

// Where each open table of the run ends now: its bytes written and those
// waiting in its block.
std::uint64_t TableEnd(const TableFile& table) {
    return table.output.file.written + table.writer.block.size();
}

// The sizes of every table (TableList's order) when a record starts.
using TableSizes = std::array<std::uint64_t, 5>;

TableSizes TableEnds(Tables& tables) {
    TableSizes sizes{};
    const auto every = TableList(tables);
    for (std::size_t i = 0; i < every.size(); ++i) {
        sizes[i] = TableEnd(*every[i]);
    }
    return sizes;
}

// Takes each open table back to the sizes a record started from, so that
// the rows of a record that failed or was stopped do not stay: the rows
// in its block go unwritten, those written are cut off.  A table that
// cannot be cut is not whole: it is named in run.tableCutFailed and the
// run ends.
void CutTablesBack(CatalogueRun& run, const TableSizes& sizes) {
    const auto every = TableList(run.tables);
    for (std::size_t i = 0; i < every.size(); ++i) {
        if (every[i]->writer.file == nullptr) {
            continue;
        }
        every[i]->writer.block.clear();
        every[i]->writer.textsInBlock = 0;
        // A write that failed part way left bytes that written does not
        // count: the cut is made whatever written says.
        if (CutFile(every[i]->output.file, sizes[i]) != 0) {
            run.tablesFailed = true;
            run.tableCutFailed = every[i]->name;
        }
    }
}

// OUTDIR/DESIGNATION.clones.csv: a record's companion, beside its clone
// file, where --check looks for it.
std::string RecordCompanionPath(const CatalogueRun& run, const std::string& designation) {
    return run.arguments->outDir + "/" + designation + ".clones.csv";
}

/*
 * WriteRecordClones: the sink of catalogue mode for one prepared record:
 * OUTDIR/DESIGNATION.KRN, the generator keyed on the designation's
 * stream, the clone loop into the clone file and the shard's tables.
 *
 * Given:   formed  the record's clones formed by a worker of the records,
 *                  or nullptr: computed by the loop (on run.threads)
 * Returns how it ended.  The clone file is written under a temporary
 * name and named when whole; its rows are in the tables' files before
 * it is named, so that the tables hold exactly the records written.  A
 * record that failed or was stopped leaves no file of its own (what was
 * at its name stays as it was) and no row.
 */
[[nodiscard]] RecordEnd WriteRecordClones(CatalogueRun& run, const std::string& path, const std::string& designation,
                                          const PreparedOrbit& prepared, const std::vector<RecordBlock>* formed) {
    RecordEnd end;
    const bool krn = run.arguments->formats.krn;
    const Sampling& sampling = run.arguments->sampling;
    Generator generator{};
    ClockReading unused;
    const Seeding seeding{.kind = SeedKind::kNumber, .reading = {}, .number = run.seed};
    SeedGenerator(generator, seeding, designation, sampling.method == Method::kMonteCarlo && prepared.count > 0,
                  unused);
    // A clone of a fit in another element set that its files cannot hold
    // fails the record before anything of it is written.
    if (end.reason = ClonesRefusal(prepared, sampling, generator, krn); !end.reason.empty()) {
        return end;
    }
    OutputFile output;
    if (krn) {
        if (const int error = OpenOutput(path, output); error != 0) {
            end.reason = CannotText("write", path, ErrorText(error));
            return end;
        }
    }
    // The tables' rows of this record: ObjID DESIGNATION_k, the record's epoch.
    const TableSizes tableSizes = TableEnds(run.tables);
    if (run.withTables || run.recordCompanion) {
        TablesForOrbit(run.tables, designation + "_", prepared.orbit);
    }
    TableFile& companion = run.tables.companion;
    if (run.recordCompanion) {
        if (Result<> opened = OpenCompanion(run.tables, RecordCompanionPath(run, designation), prepared.orbit);
            !opened.failure.empty()) {
            DiscardOutput(companion.output);
            companion.writer.file = nullptr;
            DiscardOutput(output);
            end.reason = std::move(opened.failure);
            return end;
        }
    }
    CloneSink sink;
    sink.path = WritePath::kBlocks;
    sink.cloneFile = krn ? &output.file : nullptr;
    sink.cloneName = path;
    sink.tables = run.withTables || run.recordCompanion ? &run.tables : nullptr;
    sink.cutBack = false;
    sink.threads = run.threads;
    sink.formed = formed;
    // The records done stay as they are while the record's clones are
    // written; the loop counts the clones.
    run.status.done = run.written + run.failed;
    run.status.total = run.total;
    sink.records = &run.status;
    const LoopEnd loop = CloneLoop(sink, prepared, sampling, ElementFormsFor(run.arguments->formats), generator);
    end.stop = loop.stop;
    LoopFault fault = loop.fault;
    end.reason = loop.failure;
    // The record's companion is named before its clone file, and goes
    // again if the clone file cannot take its name.
    bool companionNamed = false;
    if (companion.writer.file != nullptr && fault == LoopFault::kNone && end.stop == StopCause::kNone) {
        int error = BlockFlush(companion.writer);
        if (error == 0) {
            error = CommitOutput(companion.output);
        }
        companion.writer.file = nullptr;
        companionNamed = error == 0;
        if (error != 0) {
            fault = LoopFault::kCloneFile;
            end.reason = CannotText("write", companion.name, ErrorText(error));
        } else if (error = Sha256OfFile(companion.name, end.companionSha256); error != 0) {
            fault = LoopFault::kCloneFile;
            end.reason = CannotText("read", companion.name, ErrorText(error));
        }
    }
    if (krn && fault == LoopFault::kNone && end.stop == StopCause::kNone) {
        if (const int error = CommitOutput(output); error != 0) {
            fault = LoopFault::kCloneFile;
            end.reason = CannotText("write", path, ErrorText(error));
        }
    }
    if (fault == LoopFault::kNone && end.stop == StopCause::kNone) {
        end.written = true;
        return end;
    }
    DiscardOutput(output);
    if (companionNamed) {
        static_cast<void>(RemoveFile(companion.name));  // the clone file's failure is the one told
    } else if (companion.writer.file != nullptr) {
        DiscardOutput(companion.output);
        companion.writer.file = nullptr;
    }
    // A clone the KEP table cannot hold fails its record only; a table
    // that cannot be written ends the run.
    // The record's entry gives the refusal's reason alone, its table
    // being the shard's.
    if (fault == LoopFault::kRefused) {
        end.reason = run.tables.refusal;
    } else if (fault == LoopFault::kTable) {
        run.tablesFailed = true;
    }
    if (run.withTables) {
        CutTablesBack(run, tableSizes);
    }
    return end;
}

// Whether a record can be read, by its lines, its designation and its
// size; the failure says why not, the same for every shard, which sees
// every record.  A record without an EQU line (a broken one, which the stream
// ends at the next name line) holds no orbit.
[[nodiscard]] Result<> RecordFits(const CatalogueRun& run, const std::vector<std::string>& lines,
                                    const std::string& designation, bool tooLong, bool json) {
    if (!json &&
        std::none_of(lines.begin(), lines.end(), [](const std::string& line) { return IsElementLine(line); })) {
        // A file without a header that is of no known layout is no orbit
        // file at all: say what it looks like.
        if (DetectLayout(lines) == OrbitLayout::kFixed &&
            std::none_of(lines.begin(), lines.end(), [](const std::string& line) { return IsHeaderEnd(line); })) {
            return {{}, LooksLike(lines) + ", not an orbit file; " + std::string(kFormatsRead)};
        }
        return {{}, "the record has no EQU line"};
    }
    if (Result<> fits = DesignationFits(designation); !fits.failure.empty()) {
        return fits;
    }
    if (run.withTables && designation.find_first_of(",\"") != std::string::npos) {
        return {{}, "its designation holds a comma or a quote, which the tables' ObjID cannot"};
    }
    if (tooLong) {
        return {{}, "the record is longer than a record may be"};
    }
    return {};
}

/*
 * PrepareRecord: a record read and prepared as every mode prepares its
 * records.
 *
 * Given:   checkRoom  true: the room for its files checked too (one
 *                     thread); false (a worker of the records): left to
 *                     WriteJob, when the files before it are written
 */
[[nodiscard]] Result<PreparedOrbit> PrepareRecord(const CatalogueRun& run, const RecordJob& job, bool checkRoom) {
    const PrepareRules rules{.sampling = run.arguments->sampling, .count = run.arguments->count, .commandLine = true};
    const RoomPlan room{.kind = checkRoom ? RoomKind::kRecordFiles : RoomKind::kNothing, .name = job.path,
                        .formats = run.arguments->formats, .designation = job.designation, .tables = &run.tables};
    return PrepareOrbit(job.source,
                        ChooseBlock(job.source, ReadOrbitRecord(job.source, job.lines, false), run.arguments->block),
                        rules, room);
}

/*
 * WriteJob: a record's turn: its failure told, or its files written and
 * its entry made, in record order.
 *
 * Given:   job        decided (failed), or prepared by PrepareRecord
 *          roomDone   whether PrepareRecord checked the room
 */
void WriteJob(CatalogueRun& run, RecordJob& job, bool roomDone) {
    if (!job.failed.empty()) {
        RecordFailed(run, job.source, job.r, job.designation, job.failed);
        return;
    }
    const Result<PreparedOrbit>& prepared = job.prepared;
    if (!prepared.value.note.empty()) {
        ClearShardProgress(run);
        StandardErrorMessage(job.source + ": record " + std::to_string(job.r) + " (" + job.designation + "): " +
                             prepared.value.note + "\n");
    }
    if (!prepared.value.warning.empty()) {
        ClearShardProgress(run);
        StandardErrorMessage(job.source + ": record " + std::to_string(job.r) + " (" + job.designation + "): " +
                             prepared.value.warning + "\n");
    }
    if (!prepared.failure.empty()) {
        const std::string& hint = prepared.value.hint;
        RecordFailed(run, job.source, job.r, job.designation,
                     prepared.failure + (hint.empty() ? std::string() : "; " + hint));
        return;
    }
    if (!roomDone) {
        if (Result<> fits = RecordFilesFit(job.path, job.designation, run.arguments->formats.krn, run.tables,
                                           prepared.value.orbit, prepared.value.count);
            !fits.failure.empty()) {
            RecordFailed(run, job.source, job.r, job.designation, fits.failure);
            return;
        }
    }
    const RecordEnd end =
        WriteRecordClones(run, job.path, job.designation, prepared.value, job.formed ? &job.blocks : nullptr);
    if (end.stop != StopCause::kNone) {
        run.stop = end.stop;
        return;
    }
    if (!end.written) {
        RecordFailed(run, job.source, job.r, job.designation, end.reason);
        return;
    }
    RecordWritten(run, job.source, job.r, job.designation, prepared.value,
                  run.arguments->formats.krn ? job.designation + ".KRN" : "", end.companionSha256);
    ShowProgress(run, false);
}

// ---------------------------------------------------------------------
// The records on threads

// A worker's part of a record: read and prepared and, when it has few
// clones, formed whole, as the clone loop would form it.
void FormJob(const CatalogueRun& run, const TablesShape& shape, RecordJob& job) {
    job.prepared = PrepareRecord(run, job, false);
    const PreparedOrbit& prepared = job.prepared.value;
    if (!job.prepared.failure.empty() || static_cast<std::int64_t>(prepared.count) + 1 > kFormedRecordClones) {
        return;
    }
    const Sampling& sampling = run.arguments->sampling;
    const bool sigma = sampling.method == Method::kSigma;
    Generator generator{};
    ClockReading unused;
    const Seeding seeding{.kind = SeedKind::kNumber, .reading = {}, .number = run.seed};
    SeedGenerator(generator, seeding, job.designation, sampling.method == Method::kMonteCarlo && prepared.count > 0,
                  unused);
    BlockInputs inputs{.prepared = &prepared, .sampling = &sampling,
                       .forms = ElementFormsFor(run.arguments->formats),
                       .sigmaScale = sigma ? SigmaPointWeights(prepared.orbit.n, sampling.sigma).scale : 0.0L,
                       .krn = run.arguments->formats.krn, .cloneName = job.path, .tables = shape,
                       .controlWord = 0};
    inputs.tables.idPrefix = job.designation + "_";
    if (run.recordCompanion) {
        // The record's own companion, opened when its turn comes.
        inputs.tables.names[4] = RecordCompanionPath(run, job.designation);
        inputs.tables.open = true;
    }
    FormRecordBlocks(inputs, generator, job.blocks);
    job.formed = true;
}

// Marks every job no worker has taken as done, unworked: the run ends
// before their turn.
void CancelJobs(RecordQueue& queue) {
    const std::lock_guard lock(queue.mutex);
    queue.cancelled = true;
    for (RecordJob* job : queue.waiting) {
        job->done = true;
    }
    queue.waiting.clear();
    queue.changed.notify_all();
}

// The first job no thread has taken, formed on this thread; the lock
// held on entry and on return.
void FormWaitingJob(const CatalogueRun& run, RecordQueue& queue, std::unique_lock<std::mutex>& lock) {
    RecordJob* const job = queue.waiting.front();
    queue.waiting.pop_front();
    lock.unlock();
    FormJob(run, queue.tables, *job);
    lock.lock();
    job->done = true;
    queue.changed.notify_all();
}

// One worker of the records: jobs taken in record order until the run
// has no more.
void WorkOnRecords(const CatalogueRun& run, RecordQueue& queue, std::uint16_t controlWord) {
    SetX87ControlWord(controlWord);
    std::unique_lock lock(queue.mutex);
    while (true) {
        queue.changed.wait(lock, [&] { return queue.quit || !queue.waiting.empty(); });
        if (queue.waiting.empty()) {
            return;
        }
        FormWaitingJob(run, queue, lock);
    }
}

// The first record on its way, once it is formed: written in its turn,
// or dropped when the run has ended.  While it is not formed the run's
// thread forms the jobs no worker has taken, the first one first: it is
// one of the run's threads, and would otherwise wait on a core of its
// own between its writes.
void WriteFirstJob(CatalogueRun& run) {
    RecordQueue& queue = *run.queue;
    std::unique_ptr<RecordJob> job;
    {
        std::unique_lock lock(queue.mutex);
        while (!queue.order.front()->done) {
            if (queue.waiting.empty()) {
                queue.changed.wait(lock);
            } else {
                FormWaitingJob(run, queue, lock);
            }
        }
        job = std::move(queue.order.front());
        queue.order.pop_front();
    }
    if (run.stop == StopCause::kNone && !run.tablesFailed && !queue.cancelled) {
        WriteJob(run, *job, false);
    }
    if (run.stop != StopCause::kNone || run.tablesFailed) {
        CancelJobs(queue);
    }
}

// Every record on its way written in order (or dropped after a stop or
// a table that failed), before the run says anything of its own.
void DrainJobs(CatalogueRun& run) {
    if (run.queue == nullptr) {
        return;
    }
    if (run.stop != StopCause::kNone || run.tablesFailed) {
        CancelJobs(*run.queue);
    }
    while (!run.queue->order.empty()) {
        WriteFirstJob(run);
    }
}

// A record handed on to the workers; the run's thread writes the first
// ones while as many as the workers may hold are on their way.
void SubmitJob(CatalogueRun& run, std::unique_ptr<RecordJob> job) {
    RecordQueue& queue = *run.queue;
    {
        const std::lock_guard lock(queue.mutex);
        if (job->failed.empty()) {
            queue.waiting.push_back(job.get());
        } else {
            job->done = true;
        }
        queue.order.push_back(std::move(job));
        queue.changed.notify_all();
    }
    const std::size_t most = static_cast<std::size_t>(run.threads) * kJobsPerWorker;
    while (queue.order.size() >= most) {
        WriteFirstJob(run);
    }
}

/*
 * CloneRecord: one record of this shard, checked, read, factored and
 * cloned: at once on one thread, or handed on to the workers of the
 * records and written in its turn.
 *
 * Given:   refusal  RecordFits' failure for the record, or empty
 *          earlier  the first record of the run with its designation (up
 *                   to ASCII case), whichever shard took it; 0 for none
 */
void CloneRecord(CatalogueRun& run, const std::string& source, std::uint64_t r,
                 const std::vector<std::string>& lines, const std::string& designation,
                 const std::string& refusal, std::uint64_t earlier) {
    auto job = std::make_unique<RecordJob>();
    job->source = source;
    job->r = r;
    job->designation = designation;
    job->path = run.arguments->outDir + "/" + designation + ".KRN";
    // Two records of one designation would write one file, as would two
    // that differ in case on a file system that ignores case.
    if (!refusal.empty()) {
        job->failed = refusal;
    } else if (earlier != 0) {
        job->failed = "record " + std::to_string(earlier) +
                      " of this run has the same designation, or one that differs from it only in "
                      "case; nothing overwritten";
    }
    if (run.queue == nullptr) {
        if (job->failed.empty()) {
            job->lines = lines;
            job->prepared = PrepareRecord(run, *job, true);
        }
        WriteJob(run, *job, true);
        return;
    }
    if (job->failed.empty()) {
        job->lines = lines;
    }
    SubmitJob(run, std::move(job));
}

// The records of one orbit file; counting only, when count is set.
// A source that gives no record (a file that cannot be read, a list line
// that names none) counts as one record r.  Every shard names it and
// fails: it is the catalogue's fault, not a record's, and a shard that
// passed over it would end as if the catalogue were whole.
void SourceFailed(CatalogueRun& run, const std::string& source, std::string_view reason, bool countOnly) {
    DrainJobs(run);
    const std::uint64_t r = ++run.record;
    const bool mine = Mine(run, r);
    if (countOnly) {
        run.total += mine ? 1U : 0U;
        return;
    }
    if (mine) {
        RecordFailed(run, source, r, "", reason);
        return;
    }
    ++run.unreadable;
    ClearShardProgress(run);
    StandardErrorMessage(source + ": record " + std::to_string(r) + ": " + std::string(reason) + "\n");
    const std::uint64_t owner = (r - 1) % run.arguments->shards + 1;
    ShardManifestWrite(run, std::string(run.firstEntry ? "\n" : ",\n") + "    {\"r\": " + std::to_string(r) + ", " +
                           JsonMember("source", source) + ", \"designation\": \"\", " + JsonMember("failed", reason) +
                           ", \"shard\": " + std::to_string(owner) + "}");
    run.firstEntry = false;
}

// Whether a file's first lines open a JSON object: the first byte that is
// not white space is "{" (as the readers tell a JSON orbit file).
bool OpensJsonText(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::size_t first = line.find_first_not_of(" \t\r\n\f\v");
        if (first != std::string::npos) {
            return line[first] == '{';
        }
    }
    return false;
}

/*
 * JsonRecordDesignation: the designation of a JSON orbit file, one record
 * whole, as the reader gives it (SBDB's object.fullname, say), with each
 * byte a file name cannot hold (/ \ : * ? " < > |) made "_", so that
 * "C/2024 A1 (ATLAS)" names C_2024 A1 (ATLAS).KRN.
 *
 * Returned: failure  the reader's failure, for a file that cannot be read
 * Returns:  the designation (a file that names none: its own name without
 *           folders and extension, covar for covar.json); empty when it
 *           cannot be read.
 */
std::string JsonRecordDesignation(const std::string& source, const std::vector<std::string>& lines,
                                  std::string& failure) {
    Result<OrbitRead> read = ReadOrbitRecord(source, lines, false);
    failure = std::move(read.failure);
    std::string designation = failure.empty() ? read.value.orbit.designation : std::string();
    if (failure.empty() && designation.empty()) {
        // A file that names no object (Find_Orb's covar.json) is named by
        // its own name, without its folders and its last extension.
        const std::size_t cut = source.find_last_of(FolderSeparators());
        designation = cut == std::string::npos ? source : source.substr(cut + 1);
        if (const std::size_t dot = designation.rfind('.'); dot != std::string::npos && dot > 0) {
            designation.erase(dot);
        }
    }
    for (char& c : designation) {
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return designation;
}

// The records of one orbit file; counting only, when count is set.  A
// JSON orbit file (SBDB's, the MPC's, Find_Orb's) is one record, read
// whole.
void CloneFile(CatalogueRun& run, const std::string& source, bool countOnly) {
    Result<OrbitRecords> open = OpenOrbitRecords(source);
    OrbitRecords& records = open.value;
    if (const std::string& failure = open.failure; !failure.empty()) {
        SourceFailed(run, source, failure, countOnly);
        return;
    }
    std::vector<std::string> lines;
    bool tooLong = false;
    const std::uint64_t firstRecord = run.record + 1;
    while (run.stop == StopCause::kNone && !run.tablesFailed && NextOrbitRecord(records, lines, tooLong)) {
        const std::uint64_t r = ++run.record;
        const bool jsonFile = r == firstRecord && OpensJsonText(lines);
        if (countOnly) {
            run.total += Mine(run, r) ? 1U : 0U;
            if (jsonFile) {
                break;
            }
            continue;
        }
        // Every record's designation is met, the shard's or not, so that
        // each shard applies the whole run's rule of the first record.
        const bool json = jsonFile;
        std::string readFailure;
        if (json) {
            std::vector<std::string> more;
            bool moreTooLong = false;
            while (NextOrbitRecord(records, more, moreTooLong)) {
                lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
                tooLong = tooLong || moreTooLong;
            }
        }
        const std::string designation =
            json ? JsonRecordDesignation(source, lines, readFailure) : RecordLinesDesignation(lines);
        Result<> fits = RecordFits(run, lines, designation, tooLong, json);
        if (!readFailure.empty()) {
            fits.failure = std::move(readFailure);
        }
        const std::uint64_t earlier = fits.failure.empty() ? ClaimDesignation(run.designations, designation, r) : 0;
        if (!Mine(run, r)) {
            continue;
        }
        run.stop = StopRequested();
        if (run.stop != StopCause::kNone) {
            return;
        }
        CloneRecord(run, source, r, lines, designation, fits.failure, earlier);
    }
}

// The longest line of a list: the longest path the systems take (Linux's
// PATH_MAX, 4096 bytes with its NUL), so that a list that is no list (a
// device, a binary file) is never held whole.
constexpr std::size_t kLongestListLine = 4095;

/*
 * CloneList: the sources a @LIST names, one a line, read to the list's
 * real end (a Ctrl+Z is a byte as any other; a line of Ctrl+Z alone, an
 * end-of-text mark, is passed over as an empty line is).
 *
 * Returns: 0, or 1 after naming the list's fault: a failed read, or a
 *          line longer than kLongestListLine (the list is read no
 *          further).  A line holding a control byte names no file: it
 *          fails as a source that cannot be read.  fromInput: the list
 *          is standard input, which may keep the run waiting.
 */
[[nodiscard]] int CloneList(CatalogueRun& run, TextFile& file, const std::string& list, bool countOnly,
                            bool fromInput) {
    std::string line;
    bool whole = true;
    for (std::uint64_t number = 1; run.stop == StopCause::kNone && !run.tablesFailed; ++number) {
        run.stop = countOnly ? StopCause::kNone : StopRequested();
        if (run.stop != StopCause::kNone) {
            break;
        }
        // A list from a pipe or a terminal may keep the run waiting for
        // its next line: Ctrl+C and SIGTERM end the wait, and the records
        // read from the lines before are written first.
        if (!countOnly && fromInput) {
            DrainJobs(run);
        }
        if (!countOnly && WaitForBytes(file) == EINTR) {
            run.stop = StopRequested();
            break;
        }
        const int error = ReadLinePart(file, line, kLongestListLine, whole);
        if (error == ENODATA) {
            break;
        }
        std::string fault;
        if (error != 0) {
            fault = CannotText("read", list, ErrorText(error));
        } else if (!whole) {
            fault = CannotText("read", list, "line " + std::to_string(number) + " is longer than " +
                                                 std::to_string(kLongestListLine) +
                                                 " bytes, the longest path there is; the list is read no further");
        }
        if (!fault.empty()) {
            if (!countOnly) {
                DrainJobs(run);
                ClearShardProgress(run);
                StandardErrorMessage(fault + "\n");
            }
            return kExitNoCloneFile;
        }
        if (line.empty() || line.find_first_not_of('\x1a') == std::string::npos) {
            continue;
        }
        const bool control = std::any_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
        if (control) {
            SourceFailed(run, list, "line " + std::to_string(number) + " holds a control byte, which no file name may",
                         countOnly);
            continue;
        }
        CloneFile(run, line, countOnly);
    }
    return 0;
}

// Every source in order: orbit files, and the files a @LIST names.
// Returns 0, or the status of a list that cannot be read (1).
[[nodiscard]] int CloneSourcesInOrder(CatalogueRun& run, bool countOnly) {
    run.record = 0;
    for (const std::string& source : run.arguments->sources) {
        if (run.stop != StopCause::kNone || run.tablesFailed) {
            break;
        }
        if (!source.starts_with("@")) {
            CloneFile(run, source, countOnly);
            continue;
        }
        const std::string list = source.substr(1);
        OpenResult opened = list == "-" ? OpenStandardInput() : OpenForReading(list);
        if (opened.error != 0) {
            if (countOnly) {
                return kExitNoCloneFile;
            }
            DrainJobs(run);
            ClearShardProgress(run);
            StandardErrorMessage(CannotText("read", list == "-" ? "standard input" : list, ErrorText(opened.error)) +
                               "\n");
            return kExitNoCloneFile;
        }
        if (const int status =
                CloneList(run, opened.file, list == "-" ? "standard input" : list, countOnly, list == "-");
            status != 0) {
            return status;
        }
    }
    return 0;
}

}  // namespace

int CloneSources(CatalogueRun& run, bool countOnly) {
    if (countOnly || run.threads <= 1) {
        return CloneSourcesInOrder(run, countOnly);
    }
    // The workers of the records, for as long as the sources are read:
    // one fewer than the run's threads, the run's own thread forming
    // records between its writes (WriteFirstJob).
    RecordQueue queue;
    queue.tables = ShapeOf(run.tables);
    const std::uint16_t controlWord = X87ControlWord();
    for (int i = 1; i < run.threads; ++i) {
        queue.threads.emplace_back([&run, &queue, controlWord] { WorkOnRecords(run, queue, controlWord); });
    }
    run.queue = &queue;
    const int status = CloneSourcesInOrder(run, countOnly);
    DrainJobs(run);
    {
        const std::lock_guard lock(queue.mutex);
        queue.quit = true;
        queue.changed.notify_all();
    }
    queue.threads.clear();
    run.queue = nullptr;
    return status;
}
