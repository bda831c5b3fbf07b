// What both orbit-file readers know of the file: the labels, the lines of
// the fixed layout, the bounds of the parameter count and the epoch's zero
// point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/real.hpp"

// The labels that open the lines of the orbit (" EQU", " MJD", ...), and
// the line that ends the header.
inline constexpr std::string_view kEquLabel = "EQU";
inline constexpr std::string_view kMjdLabel = "MJD";
inline constexpr std::string_view kMagLabel = "MAG";
inline constexpr std::string_view kLspLabel = "LSP";
inline constexpr std::string_view kCovLabel = "COV";
inline constexpr std::string_view kNorLabel = "NOR";
inline constexpr std::string_view kNgrLabel = "NGR";
// The Keplerian files' element line and their block of correlations.
inline constexpr std::string_view kKepLabel = "KEP";
inline constexpr std::string_view kCorLabel = "COR";
inline constexpr std::string_view kHeaderEnd = "END_OF_HEADER";

// The fixed layout (1-based line numbers): the element line, and the two
// matrix blocks of seven lines each, whatever the parameter count; the
// layout ends with line 28.
inline constexpr std::size_t kElementLine = 7;
inline constexpr std::size_t kCovarianceFirst = 15;
inline constexpr std::size_t kNormalFirst = 22;
inline constexpr std::size_t kBlockLines = 7;
inline constexpr std::size_t kFixedLines = 28;

// Which number of the LSP line is the dimension (1-based); the list of
// fitted dynamical parameters follows it.
inline constexpr std::size_t kDimensionNumber = 3;

// The parameter count lies between these bounds; the clone file has room
// for three extra parameters.
inline constexpr std::int32_t kMinimumParameters = 6;
inline constexpr std::int32_t kMaximumParameters = 9;

// Julian Date of Modified Julian Date 0.
inline constexpr Real kMjdZero = 2400000.5L;
