// The clone loop asks the heap for nothing per clone: what a record
// shares is formed once a run and each record's texts go into one buffer,
// so a run of four times the clones makes the same allocations.  Every
// allocation of the test process is counted by the operator new below.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "run/clone_loop.hpp"
#include "support/scratch_test.hpp"
#include "system/files.hpp"

namespace {

std::atomic<std::int64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class CloneLoopHeap : public ScratchDirectoryTest {};

// A record of n parameters ready for the loop: a plain ellipse, a
// diagonal factor, the identity as normal matrix.
PreparedOrbit Prepared(std::int32_t n, std::int32_t count) {
    PreparedOrbit prepared;
    NominalOrbit& o = prepared.orbit;
    o.a = 2.5L, o.h = 0.1L, o.k = 0.05L, o.p = 0.02L, o.q = 0.03L, o.lambda = 100.0L;
    o.H = 15.3L, o.epoch = 2459000.5L, o.n = n;
    prepared.factor = MakeParamMatrix(n);
    prepared.normal = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        prepared.factor(i, i) = 1e-7L;
        prepared.normal(i, i) = 1.0L;
    }
    prepared.count = count;
    return prepared;
}

// The allocations of one loop of count clones to ab.KRN by path.
std::int64_t AllocationsOfLoop(WritePath path, std::int32_t n, std::int32_t count) {
    OpenResult opened = OpenForWriting("ab.KRN");
    EXPECT_EQ(opened.error, 0);
    CloneSink sink;
    sink.path = path;
    sink.cloneFile = &opened.file;
    sink.cloneName = "ab.KRN";
    const PreparedOrbit prepared = Prepared(n, count);
    Generator generator{};
    ClockReading reading;
    SeedGenerator(generator, {SeedKind::kNumber, {}, 7}, "433", true, reading);
    const std::int64_t before = allocations.load();
    const LoopEnd end = CloneLoop(sink, prepared, Sampling{}, ElementForms::kWithKeplerian, generator);
    const std::int64_t made = allocations.load() - before;
    EXPECT_EQ(end.fault, LoopFault::kNone) << end.failure;
    EXPECT_EQ(end.records, count + 1);
    CloseFile(opened.file);
    return made;
}

TEST_F(CloneLoopHeap, FourTimesTheClonesMakeTheSameAllocations) {
    // Each count fills many blocks, so that the block has grown to its
    // full size in both runs.
    struct Case {
        WritePath path;
        std::int32_t n;
    };
    for (const Case c : {Case{WritePath::kBlocks, 6}, Case{WritePath::kBlocks, 9}, Case{WritePath::kPieces, 7}}) {
        const std::int64_t fewer = AllocationsOfLoop(c.path, c.n, 2000);
        const std::int64_t more = AllocationsOfLoop(c.path, c.n, 8000);
        EXPECT_EQ(more, fewer) << "n = " << c.n << (c.path == WritePath::kBlocks ? ", blocks" : ", pieces");
    }
}

}  // namespace
