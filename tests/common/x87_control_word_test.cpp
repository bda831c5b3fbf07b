// The x87 unit as the program starts: Real arithmetic rounds to a 64-bit
// significand, to nearest with ties to even, only while the precision and
// rounding fields of the main thread's control word say so.  The C
// library's start-up sets them (on Linux and in the mingw build alike);
// nothing in the program changes them.  A thread started by the system
// may begin with 53-bit precision (Windows starts threads so), which is
// why each worker of --threads first takes the main thread's word.
#include <gtest/gtest.h>

#include <thread>

#include "common/real.hpp"
#include "common/x87_control.hpp"

namespace {

// Control word fields: precision control (bits 8-9) and rounding control
// (bits 10-11).
constexpr unsigned kPrecisionField = 0x0300;
constexpr unsigned kPrecision64Bits = 0x0300;
constexpr unsigned kRoundingField = 0x0c00;
constexpr unsigned kRoundToNearest = 0x0000;

unsigned ControlWord() {
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

// Read while the process starts, before main and before GoogleTest runs.
const unsigned startUpControlWord = ControlWord();

TEST(X87ControlWord, MainThreadStartsWith64BitPrecisionRoundingToNearest) {
    EXPECT_EQ(startUpControlWord & kPrecisionField, kPrecision64Bits)
        << "control word 0x" << std::hex << startUpControlWord;
    EXPECT_EQ(startUpControlWord & kRoundingField, kRoundToNearest)
        << "control word 0x" << std::hex << startUpControlWord;
    EXPECT_EQ(ControlWord(), startUpControlWord);
}

TEST(X87ControlWord, SumsAreRoundedToA64BitSignificandTiesToEven) {
    // The operands pass through volatile, so that the unit adds them at
    // run time under its control word rather than the compiler at build
    // time.  The significand of 1 ends at 2^-63.
    volatile Real one = 1.0L;
    volatile Real lastBit = 0x1p-63L;
    volatile Real halfLastBit = 0x1p-64L;
    volatile Real threeQuartersLastBit = 0x3p-65L;
    // 1 + 2^-63 is exact with 64 bits (53 bits would give 1).
    EXPECT_EQ(one + lastBit, 0x1.0000000000000002p0L);
    EXPECT_NE(one + lastBit, one);
    // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63: the even one, 1.
    EXPECT_EQ(one + halfLastBit, one);
    // (1 + 2^-63) + 2^-64 lies halfway between 1 + 2^-63 (odd) and
    // 1 + 2^-62 (even): 1 + 2^-62.
    volatile Real oddSum = one + lastBit;
    EXPECT_EQ(oddSum + halfLastBit, 0x1.0000000000000004p0L);
    // 1 + 3 * 2^-65 is nearer to 1 + 2^-63 than to 1: rounded up, not cut.
    EXPECT_EQ(one + threeQuartersLastBit, 0x1.0000000000000002p0L);
}

// A thread that takes the main thread's word with SetX87ControlWord adds
// as the main thread adds, whatever word the system started it with.
TEST(X87ControlWord, AThreadGivenTheMainThreadsWordRoundsAsItDoes) {
    const std::uint16_t mainWord = X87ControlWord();
    EXPECT_EQ(mainWord, startUpControlWord);
    std::uint16_t threadWord = 0;
    Real sum = 0.0L;
    std::thread([&] {
        SetX87ControlWord(mainWord);
        threadWord = X87ControlWord();
        volatile Real one = 1.0L;
        volatile Real lastBit = 0x1p-63L;
        sum = one + lastBit;
    }).join();
    EXPECT_EQ(threadWord, mainWord);
    EXPECT_EQ(sum, 0x1.0000000000000002p0L);
}

}  // namespace
