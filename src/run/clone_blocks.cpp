// The workers of a clone loop spread over threads: each takes the next
// block of records, computes its clones (SampledStep) and forms
// their texts as the one-thread loop forms them, into a slot the writer
// takes in block order.
#include "run/clone_blocks.hpp"

#include <algorithm>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "common/x87_control.hpp"
#include "run/clone_step.hpp"

namespace {

// A worker's own tables: the loop's open tables as blocks that are never
// written (their writers point at a file never opened and leave writing
// to their owner), so that AppendTableRows forms exactly the loop's rows.
struct WorkerTables {
    TextFile unopened;
    Tables tables;
};

void MakeWorkerTables(WorkerTables& own, const TablesShape& shape, const NominalOrbit& orbit) {
    Tables& tables = own.tables;
    TablesForOrbit(tables, shape.idPrefix, orbit);
    tables.withCompanion = shape.withCompanion;
    tables.sigmaWeights = shape.sigmaWeights;
    tables.lovColumns = shape.lovColumns;
    tables.widenColumns = shape.widenColumns;
    tables.widenText = shape.widenText;
    tables.weights = shape.weights;
    const auto to = TableList(tables);
    for (std::size_t i = 0; i < to.size(); ++i) {
        to[i]->name = shape.names[i];
        to[i]->writer.file = shape.names[i].empty() ? nullptr : &own.unopened;
        to[i]->writer.ownerFlushes = true;
    }
}

// What a former of blocks keeps from one block to the next: its vectors,
// its record texts and its own tables.  Made in place and never moved
// (the tables' writers point at own.unopened).
struct BlockScratch {
    ParamVector z;
    ParamVector d;
    RecordCommon common;
    RecordTexts texts;
    ParamVector line;
    WorkerTables own;
};

void MakeBlockScratch(BlockScratch& scratch, const BlockInputs& in) {
    const NominalOrbit& orbit = in.prepared->orbit;
    scratch.z = MakeParamVector(orbit.n);
    scratch.d = MakeParamVector(orbit.n);
    // A fit that names its extra parameters writes them by place.
    scratch.common = RecordCommonOf(in.cloneName, orbit.H, CloneFileParameterCount(orbit));
    scratch.line = MakeParamVector(10);
    if (in.tables.open) {
        MakeWorkerTables(scratch.own, in.tables, orbit);
    }
}

// Forms the records of block into its slot, from g at its first clone.
void FormBlock(const BlockInputs& in, RecordBlock& block, Generator& g, BlockScratch& scratch) {
    const PreparedOrbit& prepared = *in.prepared;
    const NominalOrbit& orbit = prepared.orbit;
    WorkerTables* own = in.tables.open ? &scratch.own : nullptr;
    const RecordCommon& common = scratch.common;
    RecordTexts& texts = scratch.texts;
    ParamVector& z = scratch.z;
    ParamVector& d = scratch.d;
    ParamVector& line = scratch.line;
    BlockWriter krn{nullptr, {}};
    krn.ownerFlushes = true;
    krn.block.swap(block.krn);
    krn.block.clear();
    block.krnEnds.clear();
    block.refused = -1;
    std::array<TableFile*, 5> tables{};
    if (own != nullptr) {
        tables = TableList(own->tables);
        for (std::size_t i = 0; i < tables.size(); ++i) {
            tables[i]->writer.block.swap(block.rows[i]);
            tables[i]->writer.block.clear();
            block.rowEnds[i].clear();
        }
    }
    for (std::int64_t k = block.first; k < block.end; ++k) {
        const CloneValues clone = SampledStep(g, k, prepared, *in.sampling, in.sigmaScale, in.forms, z, d);
        if (in.krn) {
            // A writer that leaves writing to its owner never fails.
            FormRecordTexts(texts, common, k, clone.elements, clone.code, CloneFileOffsets(orbit, d, line));
            (void)BlockAppendRecord(krn, texts);
            block.krnEnds.push_back(krn.block.size());
        }
        if (own == nullptr) {
            continue;
        }
        if (Result<> held = TablesHold(own->tables, k, clone); !held.failure.empty()) {
            block.refused = k;
            block.refusedFailure = std::move(held.failure);
            block.refusal = own->tables.refusal;
            break;
        }
        // Its blocks are never written: no failure.
        (void)AppendTableRows(own->tables, k, orbit, clone, d);
        for (std::size_t i = 0; i < tables.size(); ++i) {
            block.rowEnds[i].push_back(tables[i]->writer.block.size());
        }
    }
    krn.block.swap(block.krn);
    if (own != nullptr) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            tables[i]->writer.block.swap(block.rows[i]);
        }
    }
}

// One worker: blocks taken in order until none is left or the loop ends.
void Work(BlockWorkers& workers) {
    const BlockInputs& in = workers.inputs;
    SetX87ControlWord(in.controlWord);
    const NominalOrbit& orbit = in.prepared->orbit;
    const std::int64_t records = static_cast<std::int64_t>(in.prepared->count) + 1;
    const bool draws = in.sampling->method == Method::kMonteCarlo;
    BlockScratch scratch;
    MakeBlockScratch(scratch, in);
    const std::size_t slotCount = workers.slots.size();
    while (true) {
        std::unique_lock order(workers.sequence);
        if (workers.cancelled || workers.claimed >= workers.blocks) {
            return;
        }
        const std::int64_t b = workers.claimed++;
        const std::int64_t first = b * kRecordsPerBlock;
        const std::int64_t end = std::min(first + kRecordsPerBlock, records);
        Generator g = workers.next;
        if (draws) {
            SkipCloneDraws(workers.next, first, end, orbit.n);
        }
        order.unlock();
        // The slot is free once the writer is done with the block before
        // it in the same slot.
        std::unique_lock lock(workers.mutex);
        workers.changed.wait(lock, [&] {
            return workers.cancelled || b < workers.released + static_cast<std::int64_t>(slotCount);
        });
        if (workers.cancelled) {
            return;
        }
        RecordBlock& block = workers.slots[static_cast<std::size_t>(b) % slotCount];
        lock.unlock();
        block.first = first;
        block.end = end;
        FormBlock(in, block, g, scratch);
        lock.lock();
        block.ready = b;
        workers.changed.notify_all();
    }
}

}  // namespace

TablesShape ShapeOf(Tables& tables) {
    TablesShape shape;
    const auto every = TableList(tables);
    for (std::size_t i = 0; i < every.size(); ++i) {
        if (every[i]->writer.file != nullptr) {
            shape.names[i] = every[i]->name;
            shape.open = true;
        }
    }
    shape.idPrefix = tables.idPrefix;
    shape.withCompanion = tables.withCompanion;
    shape.sigmaWeights = tables.sigmaWeights;
    shape.lovColumns = tables.lovColumns;
    shape.widenColumns = tables.widenColumns;
    shape.widenText = tables.widenText;
    shape.weights = tables.weights;
    return shape;
}

void FormRecordBlocks(const BlockInputs& in, const Generator& generator, std::vector<RecordBlock>& blocks) {
    const std::int64_t records = static_cast<std::int64_t>(in.prepared->count) + 1;
    BlockScratch scratch;
    MakeBlockScratch(scratch, in);
    Generator g = generator;
    blocks.clear();
    for (std::int64_t first = 0; first < records; first += kRecordsPerBlock) {
        RecordBlock& block = blocks.emplace_back();
        block.first = first;
        block.end = std::min(first + kRecordsPerBlock, records);
        FormBlock(in, block, g, scratch);
        if (block.refused >= 0) {
            break;
        }
    }
}

void StartBlockWorkers(BlockWorkers& workers, const BlockInputs& inputs, const Generator& generator, int threads) {
    workers.inputs = inputs;
    const std::int64_t records = static_cast<std::int64_t>(inputs.prepared->count) + 1;
    workers.blocks = (records + kRecordsPerBlock - 1) / kRecordsPerBlock;
    workers.next = generator;
    workers.slots.assign(static_cast<std::size_t>(threads) * kBlocksPerWorker, RecordBlock{});
    workers.threads.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        workers.threads.emplace_back([&workers] { Work(workers); });
    }
}

RecordBlock* NextBlock(BlockWorkers& workers) {
    std::unique_lock lock(workers.mutex);
    const std::int64_t b = workers.released;
    if (b >= workers.blocks) {
        return nullptr;
    }
    RecordBlock& block = workers.slots[static_cast<std::size_t>(b) % workers.slots.size()];
    workers.changed.wait(lock, [&] { return block.ready == b; });
    return &block;
}

void ReleaseBlock(BlockWorkers& workers) {
    const std::lock_guard lock(workers.mutex);
    workers.slots[static_cast<std::size_t>(workers.released) % workers.slots.size()].ready = -1;
    ++workers.released;
    workers.changed.notify_all();
}

void StopBlockWorkers(BlockWorkers& workers) {
    {
        const std::lock_guard lock(workers.mutex);
        workers.cancelled = true;
        workers.changed.notify_all();
    }
    workers.threads.clear();  // each jthread joins as it goes
}
