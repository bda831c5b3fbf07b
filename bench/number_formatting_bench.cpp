// Cost of turning numbers into text: the general form, and one element line
// of the clone file (three values under the long mask).  The counters give
// values per second; their inverse is the cost of one value.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "clonefile/number_formatting.hpp"

namespace {

// Values of the kinds a clone file holds: epochs, magnitudes, angles in
// degrees, eccentricities, small extra parameters.
constexpr std::array<Real, 16> kValues = {
    -2459000.5L,         15.3L,          0.0123456789012345L, 123.456789012345678L,
    -359.999L,           2.7654321098765L, 1.5e-8L,           -3.25e-12L,
    0.98765432109876543L, 45.0L,          271.828182845904523L, 1e-300L,
    6.02214076e23L,      -0.5L,          0.333333333333333333L, 88.1234567890123L,
};

void BM_NumberText(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumberText(kValues[i]));
        i = (i + 1) % kValues.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText);

void BM_MaskFormatLongMaskThreeValues(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const Real a = kValues[i];
        const Real b = kValues[(i + 5) % kValues.size()];
        const Real c = kValues[(i + 11) % kValues.size()];
        benchmark::DoNotOptimize(MaskFormat(kLongMask, {a, b, c}));
        i = (i + 1) % kValues.size();
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_MaskFormatLongMaskThreeValues);

void BM_DecimalDigits(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const Real x = kValues[i];
        benchmark::DoNotOptimize(DecimalDigits(x < 0 ? -x : x));
        i = (i + 1) % kValues.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecimalDigits);

}  // namespace

BENCHMARK_MAIN();
