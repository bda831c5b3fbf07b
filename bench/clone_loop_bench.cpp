// Cost of one clone as the run makes it, split three ways:
//
//   BM_CloneWithWrites      the run's clone step (offsets, distance code,
//                           conversion), the record's texts formed and
//                           written to a real file by WriteRecordTexts, and the status line's check
//                           as on a terminal (the steady clock read every
//                           256 clones; the console stand-in draws nothing);
//   BM_CloneInBlocks        the same clone as a run from the command line
//                           makes it: the record's bytes gathered in blocks
//                           of whole records, one write per 64 KiB block;
//   BM_CloneWithoutWrites   the same step and the record's texts formed by
//                           FormRecordTexts, but not written;
//   BM_RecordWritesOnly     only the system writes of one record: the
//                           texts of one clone, prepared beforehand,
//                           written by WriteRecordTexts;
//   BM_ProgressTick         the status line's check alone, as the loop makes
//                           it after each clone on a terminal.
//
// One iteration is one clone, so the time per iteration is the cost of a
// clone.  The budget: a clone's computation and formatting (the second
// case) costs at most a quarter of its record's writes (the third case),
// for n = 6 and n = 9.
//
// The clone file grows as in a run; every kReopenEvery clones it is
// reopened (and so truncated) with the clock paused, to bound the disk the
// benchmark takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "common/real.hpp"
#include "run/clone_step.hpp"
#include "run/progress.hpp"
#include "stats/cholesky.hpp"
#include "stats/uniform_source.hpp"
#include "system/clock.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

#include "support/scratch_directory.hpp"

namespace {

// The clone count of the run the status line reports on.
constexpr std::int64_t kLongRunClones = 1000001;

// Clones written before the file is reopened and truncated.
constexpr std::int64_t kReopenEvery = 1 << 16;

// The typed name with ".KRN" appended; its first three characters make
// the name prefix of every designation.
const std::string kCloneFileName = "clone.KRN";

// Everything one clone needs: the nominal orbit, the Cholesky factor of a
// positive definite covariance, the normal matrix (the identity) and the
// deviate and offset vectors, as the run holds them.
struct CloneSetup {
    NominalOrbit orbit;
    ParamMatrix factor;
    ParamMatrix normal;
    ParamVector z;
    ParamVector d;
    RecordCommon common;  // formed once, as the loop forms it
    RecordTexts texts;    // each clone's texts, in the one buffer
    Generator generator{};
    bool factored = false;
};

/*
 * MakeCloneSetup: the run's data for parameter count n.
 *
 * Notes: the nominal orbit is (433) Eros; the covariance is C = A * A^T
 * with A lower triangular, standard deviations of the size a real fit
 * gives and correlations of 0.4 in the strict lower triangle, so C is
 * positive definite and CholDec factors it.
 */
CloneSetup MakeCloneSetup(std::int32_t n) {
    CloneSetup s;
    s.orbit.a = 1.4580835432521406L;
    s.orbit.h = 0.186731548622843L;
    s.orbit.k = -0.121477866041295L;
    s.orbit.p = -0.078216343748682L;
    s.orbit.q = 0.053535288884293L;
    s.orbit.lambda = 356.226834917799L;
    s.orbit.H = 10.853L;
    s.orbit.epoch = 2453788.096517922L;
    s.orbit.n = n;

    // 1. The scale of each parameter: a, h, k, p, q, lambda, then three
    //    extra parameters.
    const Real scale[10] = {0, 1e-10L, 1e-8L, 1e-8L, 1e-8L, 1e-8L, 1e-6L, 1e-9L, 1e-11L, 1e-12L};
    ParamMatrix A = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        A(i, i) = scale[i];
        for (std::int32_t j = 1; j < i; ++j) {
            A(i, j) = 0.4L * scale[i];
        }
    }
    // 2. C = A * A^T.
    ParamMatrix C = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= n; ++j) {
            for (std::int32_t m = 1; m <= n; ++m) {
                C(i, j) = A(i, m) * A(j, m) + C(i, j);
            }
        }
    }
    // 3. The factor, the identity as normal matrix, zero vectors.
    s.factor = MakeParamMatrix(n);
    s.factored = CholDec(n, C, s.factor) == 0;
    s.normal = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        s.normal(i, i) = 1.0L;
    }
    s.z = MakeParamVector(n);
    s.d = MakeParamVector(n);
    s.common = RecordCommonOf(kCloneFileName, s.orbit.H, n);
    return s;
}

// Clone k through the run's own clone step.
CloneValues ComputeClone(std::int64_t k, CloneSetup& s) {
    return CloneStep(s.generator, k, s.orbit, s.factor, s.normal, ElementForms::kWithKeplerian, s.z, s.d);
}

// The texts of clone k, formed as the loop forms them, in s.texts.
const RecordTexts& BuildRecordTexts(std::int64_t k, CloneSetup& s, const CloneValues& v) {
    FormRecordTexts(s.texts, s.common, k, v.elements, v.code, s.d);
    return s.texts;
}

// A temporary directory holding the clone file for one benchmark run.
struct CloneFileDirectory {
    std::string directory;
    std::string path;
    TextFile clone;  // the clone file, open for writing
};

// Truncates the clone file by opening it anew.
bool ReopenCloneFile(CloneFileDirectory& f) {
    CloseFile(f.clone);
    OpenResult opened = OpenForWriting(f.path);
    f.clone = std::move(opened.file);
    return opened.error == 0;
}

// Creates a fresh directory under the system's temporary directory and
// opens the clone file in it.
bool OpenCloneFile(CloneFileDirectory& f) {
    const std::filesystem::path directory = MakeScratchDirectory("bench");
    if (directory.empty()) {
        return false;
    }
    f.directory = directory.string();
    f.path = (directory / kCloneFileName).string();
    return ReopenCloneFile(f);
}

void RemoveCloneFile(CloneFileDirectory& f) {
    CloseFile(f.clone);
    std::error_code ignored;
    std::filesystem::remove_all(f.directory, ignored);
}

// Every kReopenEvery clones the clone file is truncated, outside the
// timing, so that it never grows large; a failed reopen marks an error.
void KeepCloneFileShort(benchmark::State& state, CloneFileDirectory& f, std::int64_t k,
                        int& error) {
    if (k % kReopenEvery == 0) {
        state.PauseTiming();
        if (!ReopenCloneFile(f)) {
            error = 1;
        }
        state.ResumeTiming();
    }
}

// Removes the clone file and reports the clones done, or the failure.
void FinishWithCloneFile(benchmark::State& state, CloneFileDirectory& f, int error) {
    RemoveCloneFile(f);
    if (error != 0) {
        state.SkipWithError("a write to the clone file failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// Prepares the setup for n once per benchmark run, the generator seeded
// from a fixed reading as a run seeds it from the clock.
bool PrepareRun(benchmark::State& state, CloneSetup& s) {
    s = MakeCloneSetup(static_cast<std::int32_t>(state.range(0)));
    if (!s.factored) {
        state.SkipWithError("CholDec failed on the benchmark covariance");
        return false;
    }
    SeedUniformSource(s.generator.uniform, ClockSeconds({12, 34, 56, 789}));
    return true;
}

// PrepareRun, and the clone file opened in a fresh directory.
bool PrepareRunWithFile(benchmark::State& state, CloneSetup& s, CloneFileDirectory& file) {
    if (!PrepareRun(state, s)) {
        return false;
    }
    if (!OpenCloneFile(file)) {
        state.SkipWithError("cannot create the clone file");
        return false;
    }
    return true;
}

void BM_CloneWithWrites(benchmark::State& state) {
    CloneSetup s;
    CloneFileDirectory file;
    if (!PrepareRunWithFile(state, s, file)) {
        return;
    }
    int error = WriteEpochLine(file.clone, s.orbit.epoch);
    // The status of a run on a terminal: active, its updates due from 1 s.
    Progress progress = ProgressBegun(kLongRunClones, MonotonicMilliseconds());
    std::int64_t k = 1;
    for (auto _ : state) {
        const CloneValues v = ComputeClone(k, s);
        error |= WriteRecordTexts(file.clone, BuildRecordTexts(k, s, v));
        ProgressTick(progress, k + 1);
        KeepCloneFileShort(state, file, ++k, error);
    }
    FinishWithCloneFile(state, file, error);
}
BENCHMARK(BM_CloneWithWrites)->Arg(6)->Arg(9);

void BM_CloneInBlocks(benchmark::State& state) {
    CloneSetup s;
    CloneFileDirectory file;
    if (!PrepareRunWithFile(state, s, file)) {
        return;
    }
    BlockWriter writer{&file.clone, {}};
    int error = BlockAppend(writer, EpochLineText(s.orbit.epoch));
    Progress progress = ProgressBegun(kLongRunClones, MonotonicMilliseconds());
    std::int64_t k = 1;
    for (auto _ : state) {
        const CloneValues v = ComputeClone(k, s);
        error |= BlockAppendRecord(writer, BuildRecordTexts(k, s, v));
        ProgressTick(progress, k + 1);
        KeepCloneFileShort(state, file, ++k, error);
    }
    error |= BlockFlush(writer);
    FinishWithCloneFile(state, file, error);
}
BENCHMARK(BM_CloneInBlocks)->Arg(6)->Arg(9);

void BM_CloneWithoutWrites(benchmark::State& state) {
    CloneSetup s;
    if (!PrepareRun(state, s)) {
        return;
    }
    std::int64_t k = 1;
    for (auto _ : state) {
        const CloneValues v = ComputeClone(k, s);
        const RecordTexts& r = BuildRecordTexts(k, s, v);
        benchmark::DoNotOptimize(r.bytes.data());
        benchmark::ClobberMemory();
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CloneWithoutWrites)->Arg(6)->Arg(9);

void BM_RecordWritesOnly(benchmark::State& state) {
    CloneSetup s;
    if (!PrepareRun(state, s)) {
        return;
    }
    // The texts of one clone, computed once; every iteration writes them.
    // Its index has five digits, as in the middle of a long run.
    constexpr std::int64_t kTextClone = 10000;
    const RecordTexts r = BuildRecordTexts(kTextClone, s, ComputeClone(kTextClone, s));  // a copy
    CloneFileDirectory file;
    if (!OpenCloneFile(file)) {
        state.SkipWithError("cannot create the clone file");
        return;
    }
    int error = WriteEpochLine(file.clone, s.orbit.epoch);
    std::int64_t k = 1;
    for (auto _ : state) {
        error |= WriteRecordTexts(file.clone, r);
        KeepCloneFileShort(state, file, ++k, error);
    }
    FinishWithCloneFile(state, file, error);
}
BENCHMARK(BM_RecordWritesOnly)->Arg(6)->Arg(9);

void BM_ProgressTick(benchmark::State& state) {
    Progress progress = ProgressBegun(kLongRunClones, MonotonicMilliseconds());
    std::int64_t k = 1;
    for (auto _ : state) {
        ProgressTick(progress, k);
        benchmark::DoNotOptimize(progress);
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressTick);

}  // namespace

BENCHMARK_MAIN();
