// The sizes the numeric core is given: a parameter count that disagrees
// with the matrices and vectors stops the program at the check, in the
// builds that keep asserts (the test build, the sanitizer and fuzz
// builds), before any entry outside them is touched.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/cholesky.hpp"
#include "stats/clone_offset.hpp"

namespace {

TEST(SizeChecksDeathTest, CountsThatDisagreeWithTheSizesStop) {
#ifdef NDEBUG
    GTEST_SKIP() << "built with NDEBUG (a Release build): the asserts are compiled out";
#else
    struct Case {
        std::string what;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"matrix index past n", [] {
             ParamMatrix m = MakeParamMatrix(6);
             m(7, 1) = 1.0L;
         }},
        {"vector index past n", [] {
             const ParamVector v = MakeParamVector(6);
             static_cast<void>(v(7));
         }},
        {"CholDec, C smaller than n", [] {
             ParamMatrix C = MakeParamMatrix(6);
             ParamMatrix L = MakeParamMatrix(7);
             static_cast<void>(CholDec(7, C, L));
         }},
        {"CholDec, L smaller than n", [] {
             ParamMatrix C = MakeParamMatrix(7);
             ParamMatrix L = MakeParamMatrix(6);
             static_cast<void>(CholDec(7, C, L));
         }},
        {"CloneOffset, factor of another size", [] {
             Generator g{};
             const ParamMatrix L = MakeParamMatrix(6);
             ParamVector z = MakeParamVector(7);
             ParamVector d = MakeParamVector(7);
             CloneOffset(g, 0, 7, L, z, d);
         }},
        {"CloneOffset, offsets of another size", [] {
             Generator g{};
             const ParamMatrix L = MakeParamMatrix(7);
             ParamVector z = MakeParamVector(7);
             ParamVector d = MakeParamVector(6);
             CloneOffset(g, 0, 7, L, z, d);
         }},
        {"QuadraticForm, vector of another size", [] {
             const ParamMatrix N = MakeParamMatrix(7);
             const ParamVector x = MakeParamVector(6);
             static_cast<void>(QuadraticForm(7, N, x));
         }},
        {"DistanceCode, no parameters", [] { static_cast<void>(DistanceCode(0, 1.0L)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.call(), "Assertion");
    }
#endif
}

}  // namespace
