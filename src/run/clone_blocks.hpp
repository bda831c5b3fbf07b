// The clone loop spread over threads (--threads N): a fixed set of
// workers computes and formats blocks of consecutive records, and the
// loop's one writer takes the blocks in index order, so that every file
// gets the same bytes, written at the same records, as one thread gives.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "run/arguments.hpp"
#include "run/clone_step.hpp"
#include "run/prepare.hpp"
#include "run/tables.hpp"
#include "stats/gaussian_source.hpp"

// The records one block holds.  A small block keeps a record of a
// catalogue (1000 clones, say) spread over several workers.
inline constexpr std::int64_t kRecordsPerBlock = 256;

// The blocks each worker may have formed ahead of the writer.
inline constexpr std::size_t kBlocksPerWorker = 4;

// One block of records [first, end), formed by a worker: each file's
// bytes, and where each record's bytes end in them.
struct RecordBlock {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::string krn;                          // the clone file's records
    std::vector<std::size_t> krnEnds;         // record first + i ends at krnEnds[i]
    std::array<std::string, 5> rows;          // each table's rows, in TableList's order
    std::array<std::vector<std::size_t>, 5> rowEnds;
    // The clone the KEP table refused (-1: none): the block ends with its
    // clone file record, its rows are not formed.
    std::int64_t refused = -1;
    std::string refusedFailure;  // TablesHold's failure
    std::string refusal;         // and its reason alone (Tables::refusal)
    std::int64_t ready = -1;     // the block number it holds, once formed
};

// What a worker needs of the loop's tables, taken on the loop's thread
// before the workers start: which are open (by name), and what their
// rows share.
struct TablesShape {
    bool open = false;                 // any table is written
    std::array<std::string, 5> names;  // in TableList's order; empty: not open
    std::string idPrefix;
    bool withCompanion = true;
    bool sigmaWeights = false;
    bool lovColumns = false;
    bool widenColumns = false;
    std::string widenText;
    SigmaWeights weights;
};

// The shape of tables, open or not.
TablesShape ShapeOf(Tables& tables);

// What every worker computes from: the record and its files, as the
// clone loop has them.
struct BlockInputs {
    const PreparedOrbit* prepared = nullptr;
    const Sampling* sampling = nullptr;
    ElementForms forms = ElementForms::kWithKeplerian;
    Real sigmaScale = 0.0L;
    bool krn = false;                 // the clone file is written
    std::string cloneName;            // the name its records carry
    TablesShape tables;               // the loop's tables
    std::uint16_t controlWord = 0;    // the x87 control word of the loop's thread
};

// The workers of one clone loop and the blocks between them and the
// writer.  Made by StartBlockWorkers, ended by StopBlockWorkers.
struct BlockWorkers {
    BlockInputs inputs;
    std::int64_t blocks = 0;        // blocks of the loop: records 0 to count
    // The blocks taken in order, each with its generator: apart from the
    // slots' mutex, so that passing over a block's draws keeps neither
    // the writer nor a worker done with its block waiting.
    std::mutex sequence;
    std::int64_t claimed = 0;       // the next block a worker takes
    Generator next{};               // the generator at block claimed's first clone
    // The slots.
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t released = 0;      // the blocks the writer is done with
    std::atomic<bool> cancelled = false;
    std::vector<RecordBlock> slots; // block b in slots[b % size]
    std::vector<std::jthread> threads;
};

/*
 * StartBlockWorkers: threads workers started on the blocks of a loop.
 *
 * Given:   inputs     the record and its files
 *          generator  seeded (SeedGenerator), at clone 0
 *          threads    2 or more
 * Returned: workers   running; each block's generator is taken, in
 *                     block order, from one sequence that passes over
 *                     the earlier blocks' draws (SkipCloneDraws), so a
 *                     clock seeding draws what one thread draws.
 */
void StartBlockWorkers(BlockWorkers& workers, const BlockInputs& inputs, const Generator& generator, int threads);

/*
 * FormRecordBlocks: every record of a loop, 0 to count, formed on the
 * calling thread into blocks of kRecordsPerBlock, as the workers form
 * them.
 *
 * Given:   inputs     the record and its files
 *          generator  seeded, at clone 0
 * Returned: blocks    the blocks in order; after a block whose clone the
 *                     KEP table refused, none
 * Notes:   for catalogue mode's records of few clones, formed whole on a
 *          worker of the records and written by CloneLoop (sink.formed).
 */
void FormRecordBlocks(const BlockInputs& inputs, const Generator& generator, std::vector<RecordBlock>& blocks);

/*
 * NextBlock: the writer's next block, in block order, once formed.
 *
 * Returns: the block (its slot stays the writer's until ReleaseBlock),
 *          or nullptr after the last.
 */
RecordBlock* NextBlock(BlockWorkers& workers);

// Gives the writer's current block back to the workers.
void ReleaseBlock(BlockWorkers& workers);

// Ends the workers (those formed ahead are dropped) and waits for them.
void StopBlockWorkers(BlockWorkers& workers);
