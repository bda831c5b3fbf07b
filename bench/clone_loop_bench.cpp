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
//                           it after each clone on a terminal;
//   BM_ArithmeticFloor      the floor of a clone: only the x87 work it cannot
//                           do without, written here for the purpose, all of
//                           it at the clone's n: its n deviates by the polar
//                           method from the same uniform source, the
//                           triangular product with the factor, the squared
//                           distance under the normal matrix (n * n
//                           products and n more, as its distance code
//                           needs), the conversion to Keplerian elements,
//                           six 17-digit texts and, for n > 6, the n - 6
//                           15-digit texts of the extra line, each made the
//                           shortest way (one product by a power of ten,
//                           one rounding, the digits by pairs).
//
// One iteration is one clone, so the time per iteration is the cost of a
// clone.  The budgets, for n = 6 and n = 9: a clone in blocks (the second
// case) costs at most 1.25 times the floor; through the dialog (the first
// case) at most 1.25 times its record's writes alone.
//
// The clone file grows as in a run; every kReopenEvery clones it is
// reopened (and so truncated) with the clock paused, to bound the disk the
// benchmark takes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "common/real.hpp"
#include "elements/equinoctial.hpp"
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

// The powers of ten 10^-40 .. 10^40 for the floor's texts: the values of
// a clone file lie well inside them.
constexpr int kFloorPowers = 40;
std::array<Real, 2 * kFloorPowers + 1> FloorPowers() {
    std::array<Real, 2 * kFloorPowers + 1> powers{};
    for (int p = -kFloorPowers; p <= kFloorPowers; ++p) {
        powers[static_cast<std::size_t>(p + kFloorPowers)] = std::pow(10.0L, static_cast<Real>(p));
    }
    return powers;
}

// "00" .. "99", for the digits by pairs.
std::array<char, 200> DigitPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

/*
 * FloorText: a text of x in `digits` significant digits (15 or 17), the
 * least work that gives one.
 *
 * Returns: the count written to out: the sign, d.ddd..., "E", the
 *          exponent's sign and two digits, a blank.  x finite, not 0,
 *          within 10^-39 .. 10^39.
 */
std::size_t FloorText(Real x, int digits, const std::array<Real, 2 * kFloorPowers + 1>& powers,
                      const std::array<char, 200>& pairs, char* out) {
    out[0] = x < 0 ? '-' : ' ';
    const Real a = std::fabs(x);
    // The decimal exponent from the binary one, then one product.
    std::uint16_t top = 0;
    std::memcpy(&top, reinterpret_cast<const char*>(&a) + 8, sizeof top);
    int E = ((static_cast<int>(top & 0x7FFF) - 16383) * 19728) >> 16;
    const Real limit = powers[static_cast<std::size_t>(digits + kFloorPowers)];
    Real v = a * powers[static_cast<std::size_t>(digits - 1 - E + kFloorPowers)];
    if (v >= limit) {
        v = v / 10;
        ++E;
    }
    std::uint64_t whole = static_cast<std::uint64_t>(std::llrint(v));
    // A rounding up to 10^digits carries into the exponent.
    if (static_cast<Real>(whole) >= limit) {
        whole /= 10;
        ++E;
    }
    // The digits: the last ones by pairs, then the first.
    char body[17];
    for (int i = digits - 2; i > 0; i -= 2) {
        std::memcpy(body + i, pairs.data() + 2 * (whole % 100), 2);
        whole /= 100;
    }
    body[0] = static_cast<char>('0' + whole);
    const std::size_t rest = static_cast<std::size_t>(digits - 1);
    out[1] = body[0];
    out[2] = '.';
    std::memcpy(out + 3, body + 1, rest);
    out[3 + rest] = 'E';
    out[4 + rest] = E < 0 ? '-' : '+';
    std::memcpy(out + 5 + rest, pairs.data() + 2 * (E < 0 ? -E : E), 2);
    out[7 + rest] = ' ';
    return 8 + rest;
}

void BM_ArithmeticFloor(benchmark::State& state) {
    CloneSetup s;
    if (!PrepareRun(state, s)) {
        return;
    }
    const std::int32_t n = s.orbit.n;
    const auto powers = FloorPowers();
    const auto pairs = DigitPairs();
    Real z[10] = {};
    Real d[10] = {};
    // The normal matrix, in a plain array of its own.
    Real normal[10][10] = {};
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            normal[i][j] = s.normal(i + 1, j + 1);
        }
    }
    char text[6 * 24 + 4 * 22];
    for (auto _ : state) {
        // 1. n deviates by the polar method, two from each accepted point.
        for (std::int32_t i = 0; i < n; i += 2) {
            Real v1 = 0.0L;
            Real v2 = 0.0L;
            Real r2 = 0.0L;
            while (r2 <= 0.0L || r2 >= 1.0L) {
                v1 = 2.0L * UniformSource(s.generator.uniform) - 1.0L;
                v2 = 2.0L * UniformSource(s.generator.uniform) - 1.0L;
                r2 = v1 * v1 + v2 * v2;
            }
            const Real f = std::sqrt((-2.0L * std::log(r2)) / r2);
            z[i] = v2 * f;
            if (i + 1 < n) {
                z[i + 1] = v1 * f;
            }
        }
        // 2. The triangular product with the factor.
        for (std::int32_t i = 1; i <= n; ++i) {
            Real sum = 0.0L;
            for (std::int32_t j = 1; j <= i; ++j) {
                sum = z[j - 1] * s.factor(i, j) + sum;
            }
            d[i - 1] = sum;
        }
        // 3. The squared distance under the normal matrix: each row's sum,
        //    then its product with the offset.
        Real t = 0.0L;
        for (std::int32_t i = 0; i < n; ++i) {
            Real w = 0.0L;
            for (std::int32_t j = 0; j < n; ++j) {
                w = normal[i][j] * d[j] + w;
            }
            t = w * d[i] + t;
        }
        benchmark::DoNotOptimize(t);
        // 4. The conversion.
        const NominalOrbit& o = s.orbit;
        const KeplerianSet e = EquinoctialToKeplerian(o.a + d[0], o.h + d[1], o.k + d[2], o.p + d[3], o.q + d[4],
                                                      o.lambda + d[5]);
        // 5. Six 17-digit texts, and the extra line's 15-digit ones.
        std::size_t used = 0;
        for (const Real x : {e.e, e.i, e.omega, e.node, e.a, e.M}) {
            used += FloorText(x, 17, powers, pairs, text + used);
        }
        for (std::int32_t i = 6; i < n; ++i) {
            used += FloorText(d[i], 15, powers, pairs, text + used);
        }
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(used);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArithmeticFloor)->Arg(6)->Arg(9);

}  // namespace

BENCHMARK_MAIN();
