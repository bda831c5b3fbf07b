// One run of the program: the dialog, or a run from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orbitfile/orbit_read.hpp"
#include "run/arguments.hpp"

/*
 * RunFlow: conduct the dialog, read the orbit file, list and factor the
 * covariance, write the clone file and name it.
 *
 * Given:   seeding  how the random sources are seeded at the first draw
 * Returns: the exit status: 0 when the clone file was written in full; 1
 *          at every end that leaves no complete clone file: three names
 *          not found, an orbit file that cannot be read or is refused, a
 *          scratch file or the clone file that cannot be written, a
 *          covariance that cannot be factored (each end shows its own
 *          message), a file of the services (an orbit in another element
 *          set than the equinoctial one: DialogFormatLine, right after the
 *          answers, nothing else shown or written), and a hang-up or a request to end (SIGTERM) during
 *          the clone loop, or a terminal found gone there (the loop stops
 *          before its next record; nothing more is shown, no key wait).
 *          A failed write leaves the clone file cut back to its last
 *          whole record, and the message says how many it holds.
 */
[[nodiscard]] int RunFlow(const Seeding& seeding = {});

/*
 * DialogFormatLine: the dialog's last line for a file of the services.
 *
 * Given:   orbitFileName  the orbit file's name as typed
 *          read           what reading it gave (its format and element set)
 *          cloneName      the clone file's name as typed, without .KRN
 *          count          the clone count as read
 * Returns: "FILE (FORMAT, its orbit in SET elements): the dialog
 *          clones equinoctial orbit files alone; clone it with: orbclone
 *          FILE NAME COUNT", a name in double quotes when it holds a blank
 *          or a byte a shell would take for its own.
 */
[[nodiscard]] std::string DialogFormatLine(std::string_view orbitFileName, const OrbitRead& read,
                                           std::string_view cloneName, std::int32_t count);

/*
 * RunScripted: the same run from the command line's three arguments,
 * without questions, raw mode or key wait.
 *
 * Given:   arguments  a kScripted result of ParseArguments
 * Returns: the exit status: 0 when the clone file was written in full;
 *          kExitInterrupted when Ctrl+C stopped the run, kExitTerminated
 *          when a request to end (SIGTERM) did, 1 when a hang-up did (the
 *          clone file, if begun, holds the records written before,
 *          flushed, and standard error says how many); 1 at every other
 *          end.
 * Notes:   the echo, the listing, the closing message and the line that
 *          tells how to repeat the run go to standard output; every
 *          failure to standard error; the status line, when standard error
 *          is a terminal, to standard error.  The clone file is written in
 *          blocks of whole records.
 */
[[nodiscard]] int RunScripted(const Arguments& arguments);
