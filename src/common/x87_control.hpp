// The x87 unit's control word, read and set: Real arithmetic rounds to a
// 64-bit significand, to nearest, only while its precision and rounding
// fields say so.  The C library's start-up sets them for the main thread;
// a thread the system starts may begin with 53-bit precision (Windows
// does), so a thread that does Real arithmetic first takes the main
// thread's word.
#pragma once

#include <cstdint>

// The calling thread's control word.
inline std::uint16_t X87ControlWord() {
    std::uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

// Sets the calling thread's control word to word.
inline void SetX87ControlWord(std::uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}
