// A well-formed orbit file in the fixed layout, and the scratch text its
// blocks give: shared by the orbit file tests of every platform.
#pragma once

#include <string>
#include <vector>

// A well-formed orbit file of 28 lines, n = 6.  The columns around every
// header field hold digits or signs, so a field cut one column too wide
// or too narrow changes its value.
inline std::vector<std::string> WellFormedLines() {
    return {
        "format  = 'OEF2.0'       ! file format",
        "rectype = 'ML'           ! record type (1L/ML)",
        "refsys  = ECLM J2000     ! default reference system",
        "! no END_OF_HEADER line: read by the fixed layout alone",
        "TEST1",
        "! Equinoctial elements: a, e*sin(LP), e*cos(LP), tan(i/2)*sin(LN), tan(i/2)*cos(LN), mean long.",
        // cols 1-7 | 8-29 a | 30-31 | 32-49 h | 50-51 | 52-69 k | 70-72 |
        // 73-90 p | 91-93 | 94-111 q | 112 | 113-129 lambda | after
        " EQU 9-1.4597513976025835E+00770.2858596840220607" "55-0.187526292392717"
        "123-0.001113623441851456-0.0019698233459758" "34.94126299960620" "999 TRAILER",
        // cols 9-24 epoch, col 25 a digit
        " MJD  9-57291.95816608205 TDT",
        // cols 7-12 H, col 13 a digit
        " MAG 922.9615 0.150",
        "! Non-grav parameters: model used, actual number in use, dimension",
        // col 16 n, its neighbours digits
        " LSP   0  0   968",
        "! RMS    7.65469E-05   2.84554E-05",
        "! EIG   2.03827E-08   2.27783E-08",
        "! WEA   0.82858   0.30801",
        // Covariance: entry (i, j) is 10 i + j, read row by row.
        " COV  11 12 13",
        "COV999   14,15   16",
        " COV   22  23 \t24",
        " COV   25 ,26 33",
        " COV   34 35 36  ",
        " COV   44 45 46",
        " COV   55 56 66",
        // Normal matrix: entry (i, j) is -(100 i + j) / 8, exact.
        " NOR  -12.625 -12.75 -12.875",
        " NOR  -13 -13.125 -13.25",
        " NOR  -25.25 -25.375 -25.5",
        " NOR  -25.625 -25.75 -37.875",
        " NOR  -38 -38.125 -38.25",
        " NOR  -50.5 -50.625 -50.75",
        " NOR  -63.125 -63.25 -75.75",
    };
}

// The scratch text of seven block lines: each from column 7, with CR LF.
inline std::string ScratchOf(const std::vector<std::string>& lines, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < first + 7; ++i) {
        const std::string& line = i < lines.size() ? lines[i] : std::string();
        text += (line.size() > 6 ? line.substr(6) : std::string()) + "\r\n";
    }
    return text;
}
