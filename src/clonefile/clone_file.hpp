// The clone file: the negated epoch, then one four-line record per clone.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/real.hpp"

// Writes the epoch line: NumberText of -epoch, CR LF.
// Returns 0, or the error number of the first write that failed.
int WriteEpochLine(int fileNumber, Real epoch);

/*
 * WriteCloneRecord: the four lines of clone k.
 *
 * Given:   fileNumber     the open clone file
 *          cloneFileName  the typed name with ".KRN" appended
 *          H              magnitude value
 *          n              parameter count (6 to 9)
 *          k              clone index, 0 or more
 *          elements       the clone's Keplerian set
 *          code           its distance code
 *          d              its offsets; d(7) to d(n) are written
 * Returns: 0, or the error number of the first write that failed (the
 *          record's later writes are then not attempted).
 */
int WriteCloneRecord(int fileNumber, std::string_view cloneFileName, Real H, std::int32_t n,
                     std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                     const ParamVector& d);
