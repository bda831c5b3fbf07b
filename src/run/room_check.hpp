// Refusing a clone file that cannot fit before a byte of it is written.
#pragma once

#include <cstdint>
#include <string>

#include "common/real.hpp"
#include "common/result.hpp"

/*
 * CloneFileFits: whether the clone file of this run can fit where it goes.
 *
 * Given:   cloneFileName  the clone file's name, ".KRN" included
 *          orbit          the nominal orbit (epoch, H and n)
 *          count          the clone count N
 * Returns: the failure "Cannot write NAME: needs at least X, Y free" when
 *          the smallest size the file can have is more than the room for
 *          it (free space plus an existing file at the name); success
 *          otherwise, and when the room cannot be had (the writes then
 *          report their own failure).
 */
Result<> CloneFileFits(const std::string& cloneFileName, const NominalOrbit& orbit,
                       std::int32_t count);

/*
 * ReadableSize: a byte count for people.
 *
 * Returns "N bytes" below 1024, otherwise the count in KiB, MiB, GiB, TiB
 * or PiB with one decimal, rounded to nearest (a tie cannot occur), in
 * the largest unit that keeps it at 1.0 or more ("1.5 KiB", "412.3 GiB").
 */
std::string ReadableSize(std::uint64_t bytes);
