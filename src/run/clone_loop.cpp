// The one clone loop: each clone computed, its record written to the clone
// file and its rows to the tables, by the write path the mode chose.
#include "run/clone_loop.hpp"

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/x87_control.hpp"
#include "run/clone_blocks.hpp"
#include "run/clone_step.hpp"
#include "run/tables.hpp"
#include "stats/keyed_source.hpp"
#include "stats/sigma_points.hpp"
#include "stats/uniform_source.hpp"
#include "system/console.hpp"
#include "system/processors.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// The dialog's clone loop asks whether its terminal is gone once in this
// many records (some 30 ms of writing).
constexpr std::int64_t kTerminalCheckRecords = 1024;

// True when a writer's block has reached a block's size.
bool AnyBlockFull(const std::vector<BlockWriter*>& writers) {
    for (const BlockWriter* writer : writers) {
        if (writer->block.size() >= kBlockBytes) {
            return true;
        }
    }
    return false;
}

// The blocks of every file a kBlocks loop writes, and the sizes at which
// all of them last held the same whole records, wholeRecords of them.
struct Rounds {
    std::vector<BlockWriter*> writers;
    std::vector<std::uint64_t> wholeSizes;
    std::int64_t wholeRecords = 0;
};

// The loop's end after a write of the clone file that failed with error
// (none for 0).
void CloneFileFailed(LoopEnd& end, const CloneSink& sink, int error) {
    if (error != 0) {
        end.fault = LoopFault::kCloneFile;
        end.failure = CannotText("write", sink.cloneName, ErrorText(error));
    }
}

// Writes every block; when all are written, records records are whole in
// every file.  A write that fails is end's, naming its file.
void WriteRound(Rounds& rounds, const BlockWriter& cloneWriter, LoopEnd& end, std::int64_t records) {
    for (std::size_t i = 0; i < rounds.writers.size(); ++i) {
        if (const int error = BlockFlush(*rounds.writers[i]); error != 0) {
            end.fault = rounds.writers[i] == &cloneWriter ? LoopFault::kCloneFile : LoopFault::kTable;
            end.failure = CannotText("write", end.files[i], ErrorText(error));
            return;
        }
    }
    for (std::size_t i = 0; i < rounds.writers.size(); ++i) {
        rounds.wholeSizes[i] = rounds.writers[i]->file->written;
    }
    rounds.wholeRecords = records;
}

// A step of the tables that failed (kTable, or kRefused) is end's.
void TableFailed(LoopEnd& end, LoopFault fault, Result<>& step) {
    if (!step.failure.empty()) {
        end.fault = fault;
        end.failure = std::move(step.failure);
    }
}

// The status after clone k: the clones' status line, or catalogue mode's.
void ShowLoopProgress(CloneSink& sink, std::int64_t k) {
    if (sink.progress != nullptr) {
        ProgressTick(*sink.progress, k + 1);
    }
    if (sink.records != nullptr) {
        ++sink.records->clones;
        if ((k & (kProgressCheckEvery - 1)) == 0) {
            RecordProgressUpdate(*sink.records, false);
        }
    }
}

/*
 * TakeBlock: the records of one formed block, written as the one-thread
 * loop writes them.
 *
 * Given:   block   formed by a worker
 * Given and returned:
 *          writer, rounds, end  as the one-thread loop keeps them
 *          k       the loop's counter, left as the one-thread loop leaves
 *                  it: one past the last record taken, the record of a
 *                  fault included
 * Returns: false when the loop ends inside the block (a stop, a fault).
 * Notes:   each record is appended to every file's block as the
 *          one-thread loop appends it, the stop asked before each, so the
 *          files are written at the same records and a stop or a fault
 *          leaves them as one thread leaves them.
 */
bool TakeBlock(CloneSink& sink, const RecordBlock& block, BlockWriter& writer, Rounds& rounds, LoopEnd& end,
               std::int64_t& k) {
    std::array<TableFile*, 5> tables{};
    if (sink.tables != nullptr) {
        tables = TableList(*sink.tables);
    }
    std::size_t krnFrom = 0;
    std::array<std::size_t, 5> rowFrom{};
    for (k = block.first; k < block.end; ++k) {
        end.stop = StopRequested();
        if (end.stop != StopCause::kNone) {
            return false;
        }
        const auto i = static_cast<std::size_t>(k - block.first);
        if (sink.cloneFile != nullptr) {
            const std::string_view record = std::string_view(block.krn).substr(krnFrom, block.krnEnds[i] - krnFrom);
            krnFrom = block.krnEnds[i];
            CloneFileFailed(end, sink, BlockAppend(writer, record));
        }
        if (end.fault == LoopFault::kNone && sink.tables != nullptr) {
            if (k == block.refused) {
                end.fault = LoopFault::kRefused;
                end.failure = block.refusedFailure;
                sink.tables->refusal = block.refusal;
            } else {
                for (std::size_t t = 0; t < tables.size(); ++t) {
                    if (tables[t]->writer.file == nullptr) {
                        continue;
                    }
                    const std::size_t to = block.rowEnds[t][i];
                    const std::string_view rows = std::string_view(block.rows[t]).substr(rowFrom[t], to - rowFrom[t]);
                    rowFrom[t] = to;
                    if (const int error = BlockAppend(tables[t]->writer, rows); error != 0) {
                        end.fault = LoopFault::kTable;
                        end.failure = CannotText("write", tables[t]->name, ErrorText(error));
                    }
                }
            }
        }
        if (end.fault == LoopFault::kNone && AnyBlockFull(rounds.writers)) {
            WriteRound(rounds, writer, end, k + 1);
        }
        ShowLoopProgress(sink, k);
        if (end.fault != LoopFault::kNone) {
            ++k;
            return false;
        }
    }
    return true;
}

// The records of a kBlocks loop from sink.threads workers (or, with
// sink.formed, from its blocks), taken in order by TakeBlock; returns the
// loop's counter at its end.
std::int64_t ThreadedRecords(CloneSink& sink, const BlockInputs& inputs, const Generator& generator,
                             BlockWriter& writer, Rounds& rounds, LoopEnd& end) {
    std::int64_t k = 0;
    if (sink.formed != nullptr) {
        for (const RecordBlock& block : *sink.formed) {
            if (!TakeBlock(sink, block, writer, rounds, end, k)) {
                break;
            }
        }
        return k;
    }
    BlockWorkers workers;
    StartBlockWorkers(workers, inputs, generator, sink.threads);
    while (const RecordBlock* const block = NextBlock(workers)) {
        const bool whole = TakeBlock(sink, *block, writer, rounds, end, k);
        ReleaseBlock(workers);
        if (!whole) {
            break;
        }
    }
    StopBlockWorkers(workers);
    return k;
}

}  // namespace

int LoopThreads(int given) {
    return given > 0 ? given : std::min(UsableProcessors(), kLargestThreads);
}

void SeedGenerator(Generator& generator, const Seeding& seeding, const std::string& designation, bool draws,
                   ClockReading& reading) {
    if (!draws) {
        return;
    }
    if (seeding.kind == SeedKind::kNumber) {
        generator.keyed = true;
        SeedKeyedSource(generator.keyedState, seeding.number, DesignationHash(designation));
        return;
    }
    reading = seeding.kind == SeedKind::kWallClock ? ReadWallClock() : seeding.reading;
    SeedUniformSource(generator.uniform, ClockSeconds(reading));
}

LoopEnd CloneLoop(CloneSink& sink, const PreparedOrbit& prepared, const Sampling& sampling, ElementForms forms,
                  Generator& generator) {
    const bool blocks = sink.path == WritePath::kBlocks;
    const NominalOrbit& orbit = prepared.orbit;
    const std::int32_t n = orbit.n;
    const std::int32_t count = prepared.count;
    const bool sigma = sampling.method == Method::kSigma;
    const Real sigmaScale = sigma ? SigmaPointWeights(n, sampling.sigma).scale : 0.0L;
    ParamVector z = MakeParamVector(n);
    ParamVector d = MakeParamVector(n);
    // What every record shares, formed once; each record's texts are
    // formed in the one buffer.  A fit that names its extra parameters
    // writes them by place (CloneFileOffsets).
    const RecordCommon common = RecordCommonOf(sink.cloneName, orbit.H, CloneFileParameterCount(orbit));
    RecordTexts texts;
    ParamVector line = MakeParamVector(10);
    LoopEnd end;
    TextFile* const cloneFile = sink.cloneFile;
    BlockWriter writer{cloneFile, {}};
    Rounds rounds;
    if (blocks && cloneFile != nullptr) {
        rounds.writers.push_back(&writer);
        end.files.push_back(sink.cloneName);
    }
    if (blocks && sink.tables != nullptr) {
        for (TableFile* table : OpenTableFiles(*sink.tables)) {
            rounds.writers.push_back(&table->writer);
            end.files.push_back(table->name);
        }
    }
    for (BlockWriter* each : rounds.writers) {
        each->ownerFlushes = true;
    }
    rounds.wholeSizes.assign(rounds.writers.size(), 0);

    // 1. The epoch line (and the tables' headers) in a write of their own.
    if (cloneFile != nullptr) {
        CloneFileFailed(end, sink,
                        blocks ? BlockAppend(writer, EpochLineText(orbit.epoch)) : WriteEpochLine(*cloneFile, orbit.epoch));
    }
    if (end.fault == LoopFault::kNone && blocks) {
        WriteRound(rounds, writer, end, 0);
    }
    // The dialog's file is whole up to here: the epoch line, or nothing.
    std::uint64_t wholeBytes = cloneFile != nullptr ? cloneFile->written : 0;

    // 2. The records.  The counter is 64 bits wide so that a count of
    //    2^31 - 1 ends the loop.
    std::int64_t k = 0;
    const bool threaded = blocks && (sink.threads > 1 || sink.formed != nullptr);
    if (threaded && end.fault == LoopFault::kNone) {
        const BlockInputs inputs{.prepared = &prepared, .sampling = &sampling, .forms = forms,
                                 .sigmaScale = sigmaScale, .krn = cloneFile != nullptr,
                                 .cloneName = sink.cloneName,
                                 .tables = sink.tables != nullptr ? ShapeOf(*sink.tables) : TablesShape{},
                                 .controlWord = X87ControlWord()};
        k = ThreadedRecords(sink, inputs, generator, writer, rounds, end);
    }
    for (; !threaded && end.fault == LoopFault::kNone && k <= count; ++k) {
        end.stop = StopRequested();
        // The dialog's terminal may go without a hang-up signal reaching
        // the run (only its writes would fail): asked now and then, it
        // stops the loop as a hang-up does.
        if (end.stop == StopCause::kNone && sink.terminalCheck && k % kTerminalCheckRecords == 0 &&
            ConsoleHungUp()) {
            end.stop = StopCause::kHangUp;
        }
        if (end.stop != StopCause::kNone) {
            break;
        }
        // Offsets, distance code and elements; then the clone's four lines
        // and its rows of the tables.
        const CloneValues clone = SampledStep(generator, k, prepared, sampling, sigmaScale, forms, z, d);
        if (cloneFile != nullptr) {
            FormRecordTexts(texts, common, k, clone.elements, clone.code, CloneFileOffsets(orbit, d, line));
        }
        if (cloneFile != nullptr && blocks) {
            CloneFileFailed(end, sink, BlockAppendRecord(writer, texts));
        } else if (cloneFile != nullptr) {
            CloneFileFailed(end, sink, WriteRecordTexts(*cloneFile, texts));
            if (end.fault == LoopFault::kNone) {
                wholeBytes = cloneFile->written;
            }
        }
        if (end.fault == LoopFault::kNone && sink.tables != nullptr) {
            Result<> held = TablesHold(*sink.tables, k, clone);
            TableFailed(end, LoopFault::kRefused, held);
            if (end.fault == LoopFault::kNone) {
                Result<> appended = AppendTableRows(*sink.tables, k, orbit, clone, d);
                TableFailed(end, LoopFault::kTable, appended);
            }
        }
        if (end.fault == LoopFault::kNone && AnyBlockFull(rounds.writers)) {
            WriteRound(rounds, writer, end, k + 1);
        }
        ShowLoopProgress(sink, k);
    }
    end.records = k;

    // 3. The blocks written at every end (but after a stop that leaves
    //    the record to its caller); the dialog's tables, if any, flushed.
    if (end.fault == LoopFault::kNone && blocks && (sink.cutBack || end.stop == StopCause::kNone)) {
        WriteRound(rounds, writer, end, k);
    }
    if (end.fault == LoopFault::kNone && !blocks && sink.tables != nullptr) {
        Result<> flushed = FlushTables(*sink.tables);
        TableFailed(end, LoopFault::kTable, flushed);
    }
    // Every record is in the dialog's file: a terminal lost from here on
    // (a hang-up, a request to end) ends the run as a success that could
    // not be shown.
    if (!blocks && end.fault == LoopFault::kNone && end.stop == StopCause::kNone) {
        ConsoleSetGoneStatus(kExitCloneFileWritten);
    }

    // 4. A failed write may have left part of a record: the files go back
    //    to their whole records, in blocks every file to the same record.
    if (end.fault != LoopFault::kNone && blocks && sink.cutBack) {
        end.records = rounds.wholeRecords;
        for (std::size_t i = 0; i < rounds.writers.size(); ++i) {
            const int cutError = CutFile(*rounds.writers[i]->file, rounds.wholeSizes[i]);
            if (cutError != 0 && end.cutReason.empty()) {
                end.cutReason = ErrorText(cutError);
                end.cutFailed = end.files[i];
            }
        }
    } else if (end.fault == LoopFault::kCloneFile && !blocks) {
        // The loop counted the record whose write failed.
        end.records = k > 0 ? k - 1 : 0;
        if (const int cutError = CutFile(*cloneFile, wholeBytes); cutError != 0) {
            end.cutReason = ErrorText(cutError);
        }
    }
    // A hang-up leaves the terminal as it is: the status is not blanked.
    if (sink.progress != nullptr && end.stop != StopCause::kHangUp) {
        ProgressEnd(*sink.progress);
    }
    return end;
}
