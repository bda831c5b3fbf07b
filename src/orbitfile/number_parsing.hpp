// Text to number: field cutting, the value of a text, and free-format
// reading of numbers from a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/real.hpp"

// Bytes from 1-based position start on, at most length of them; empty when
// start is beyond the end.  length 2147483647 means to the end.
std::string Substring(std::string_view text, std::int32_t start, std::int32_t length);

// The value of a text (decimal or radix form); text that is no number is 0.
Real NumericValue(std::string_view text);

// Reads the next number of file n into value.  Returns true on success;
// on failure value is 0.
bool ReadNextNumber(int n, Real& value);

// The clone count of a typed answer: LowWordOfNearest of its value (the
// value rounded to nearest, ties to even; the low 32 bits of its 64-bit
// two's complement; 0 outside the signed 64-bit range, for NaN and for
// infinity).
std::int32_t CountValue(std::string_view text);
