// Cost of one clone as the run makes it, split three ways:
//
//   BM_CloneWithWrites      offsets, distance code, conversion, the
//                           record written to a real file by WriteCloneRecord,
//                           and the status line's check as on a terminal
//                           (the steady clock read every 256 clones; the
//                           console stand-in draws nothing);
//   BM_CloneWithoutWrites   the same computation, and the same texts built
//                           as WriteCloneRecord builds them, but not written;
//   BM_RecordWritesOnly     only the system writes of one record: the same
//                           twelve WriteText/WriteLineEnd calls with texts of
//                           the same lengths, prepared beforehand;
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

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "clonefile/clone_file.hpp"
#include "clonefile/number_formatting.hpp"
#include "common/real.hpp"
#include "driver/files.hpp"
#include "driver/platform.hpp"
#include "driver/progress.hpp"
#include "elements/equinoctial.hpp"
#include "stats/cholesky.hpp"
#include "stats/clone_offset.hpp"

namespace {

// The clone file's number in the open-file table, as in the run.
constexpr int kCloneFile = 1;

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
    std::int32_t errorFlag = 0;
    CholDec(n, C, s.factor, errorFlag);
    s.factored = errorFlag == 0;
    s.normal = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        s.normal(i, i) = 1.0L;
    }
    s.z = MakeParamVector(n);
    s.d = MakeParamVector(n);
    return s;
}

// The computed part of clone k: offsets, distance code, Keplerian set.
struct CloneValues {
    KeplerianSet elements;
    std::int32_t code = 0;
};

// Clone k exactly as the run's clone loop computes it.
CloneValues ComputeClone(std::int64_t k, CloneSetup& s) {
    const std::int32_t n = s.orbit.n;
    CloneValues v;
    // 1. Offsets, squared distance under the normal matrix, distance code.
    CloneOffset(k, n, s.factor, s.z, s.d);
    const Real t = QuadraticForm(n, s.normal, s.d);
    DistanceCode(n, t, v.code);
    // 2. The perturbed elements in Keplerian form.
    const NominalOrbit& o = s.orbit;
    v.elements = EquinoctialToKeplerian(o.a + s.d(1), o.h + s.d(2), o.k + s.d(3),
                                        o.p + s.d(4), o.q + s.d(5), o.lambda + s.d(6));
    return v;
}

// The texts of one record, piece by piece, in the order of its writes.
struct RecordTexts {
    std::string hText;        // NumberText of H
    std::string designation;  // prefix, index, six blanks, code
    std::string firstLine;    // e, i, omega under the long mask
    std::string secondLine;   // node, a, M under the long mask
    std::string extraLine;    // the extra-parameter line
};

// The texts WriteCloneRecord writes for clone k, built the same way.
RecordTexts BuildRecordTexts(std::int64_t k, const CloneSetup& s, const CloneValues& v) {
    RecordTexts r;
    const KeplerianSet& el = v.elements;
    r.hText = NumberText(s.orbit.H);
    r.designation = kCloneFileName.substr(0, 3);
    r.designation += IndexText(static_cast<Real>(k));
    r.designation += "      ";
    r.designation += CodeText(static_cast<Real>(v.code));
    r.firstLine = MaskFormat(kLongMask, {el.e, el.i, el.omega});
    r.secondLine = MaskFormat(kLongMask, {el.node, el.a, el.M});
    switch (s.orbit.n) {
        case 7:
            r.extraLine = NumberText(0.0L) + NumberText(s.d(7)) + NumberText(0.0L) + NumberText(0.0L);
            break;
        case 8:
            r.extraLine = NumberText(s.d(7)) + NumberText(s.d(8)) + NumberText(0.0L) + NumberText(0.0L);
            break;
        case 9:
            r.extraLine = NumberText(s.d(7)) + NumberText(s.d(8)) + NumberText(s.d(9)) + NumberText(0.0L);
            break;
        default:
            r.extraLine = "0  0  0  0.111262";
            break;
    }
    return r;
}

// A temporary directory holding the clone file for one benchmark run.
struct CloneFileDirectory {
    std::string directory;
    std::string path;
};

bool OpenCloneFile(CloneFileDirectory& f) {
    std::string pattern = "/tmp/orbclone-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    f.directory = pattern;
    f.path = f.directory + "/" + kCloneFileName;
    return OpenForWriting(f.path, kCloneFile) == 0;
}

// Truncates the clone file by opening it anew.
bool ReopenCloneFile(const CloneFileDirectory& f) {
    CloseFile(kCloneFile);
    return OpenForWriting(f.path, kCloneFile) == 0;
}

void RemoveCloneFile(const CloneFileDirectory& f) {
    CloseFile(kCloneFile);
    unlink(f.path.c_str());
    rmdir(f.directory.c_str());
}

// Every kReopenEvery clones the clone file is truncated, outside the
// timing, so that it never grows large; a failed reopen marks an error.
void KeepCloneFileShort(benchmark::State& state, const CloneFileDirectory& f, std::int64_t k,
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
void FinishWithCloneFile(benchmark::State& state, const CloneFileDirectory& f, int error) {
    RemoveCloneFile(f);
    if (error != 0) {
        state.SkipWithError("a write to the clone file failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// Prepares the run-wide state once per benchmark run: the angle
// constants and the setup for n.  The random sources seed themselves from
// the fixed clock on their first draw.
bool PrepareRun(benchmark::State& state, CloneSetup& s) {
    ComputeAngleConstants();
    s = MakeCloneSetup(static_cast<std::int32_t>(state.range(0)));
    if (!s.factored) {
        state.SkipWithError("CholDec failed on the benchmark covariance");
        return false;
    }
    return true;
}

void BM_CloneWithWrites(benchmark::State& state) {
    CloneSetup s;
    if (!PrepareRun(state, s)) {
        return;
    }
    CloneFileDirectory file;
    if (!OpenCloneFile(file)) {
        state.SkipWithError("cannot create the clone file");
        return;
    }
    WriteEpochLine(kCloneFile, s.orbit.epoch);
    // The status of a run on a terminal: active, its updates due from 1 s.
    Progress progress = ProgressBegun(kLongRunClones, MonotonicMilliseconds());
    std::int64_t k = 1;
    int error = 0;
    for (auto _ : state) {
        const CloneValues v = ComputeClone(k, s);
        error |= WriteCloneRecord(kCloneFile, kCloneFileName, s.orbit.H, s.orbit.n, k,
                                  v.elements, v.code, s.d);
        ProgressTick(progress, k + 1);
        KeepCloneFileShort(state, file, ++k, error);
    }
    FinishWithCloneFile(state, file, error);
}
BENCHMARK(BM_CloneWithWrites)->Arg(6)->Arg(9);

void BM_CloneWithoutWrites(benchmark::State& state) {
    CloneSetup s;
    if (!PrepareRun(state, s)) {
        return;
    }
    std::int64_t k = 1;
    for (auto _ : state) {
        const CloneValues v = ComputeClone(k, s);
        RecordTexts r = BuildRecordTexts(k, s, v);
        benchmark::DoNotOptimize(r.hText.data());
        benchmark::DoNotOptimize(r.designation.data());
        benchmark::DoNotOptimize(r.firstLine.data());
        benchmark::DoNotOptimize(r.secondLine.data());
        benchmark::DoNotOptimize(r.extraLine.data());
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
    const RecordTexts r = BuildRecordTexts(kTextClone, s, ComputeClone(kTextClone, s));
    CloneFileDirectory file;
    if (!OpenCloneFile(file)) {
        state.SkipWithError("cannot create the clone file");
        return;
    }
    WriteEpochLine(kCloneFile, s.orbit.epoch);
    std::int64_t k = 1;
    int error = 0;
    for (auto _ : state) {
        // Designation line: three fields, the designation, the line end.
        error |= WriteText(kCloneFile, "0  0  ");
        error |= WriteText(kCloneFile, r.hText);
        error |= WriteText(kCloneFile, "0  ");
        error |= WriteText(kCloneFile, r.designation);
        error |= WriteLineEnd(kCloneFile);
        // First element line.
        error |= WriteText(kCloneFile, r.firstLine);
        error |= WriteLineEnd(kCloneFile);
        // Second element line and its literal.
        error |= WriteText(kCloneFile, r.secondLine);
        error |= WriteText(kCloneFile, "0  0");
        error |= WriteLineEnd(kCloneFile);
        // Extra-parameter line.
        error |= WriteText(kCloneFile, r.extraLine);
        error |= WriteLineEnd(kCloneFile);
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
