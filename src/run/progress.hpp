// Progress of the clone loop on the terminal.
//
// A long run shows one status line, "Writing clones: K of N (P%)", on the
// row where the closing message will stand: first once the loop has run
// for kProgressDelayMs, then at most once every kProgressPeriodMs, and
// blanked when the loop ends, so the screen ends as it would without it.
// Without a terminal nothing is shown and the clock is never read.
//
// The loop pays one test of a flag and of the clone number per clone; the
// clock is read every kProgressCheckEvery clones only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::int64_t kProgressDelayMs = 1000;   // loop time before the first status
constexpr std::int64_t kProgressPeriodMs = 250;   // least time between two updates
constexpr std::int64_t kProgressCheckEvery = 256; // clones between clock readings

// The status of one loop.
struct Progress {
    bool active = false;     // a terminal can show the status
    bool onStandardError = false;  // ... standard error's, not the console's
    bool shown = false;      // a status stands on the row now
    std::int64_t total = 0;  // clones the loop writes (count + 1)
    std::int64_t dueMs = 0;  // steady-clock time from which an update is due
};

/*
 * ProgressText: the status line for done clones of total, cut to width.
 *
 * Given done and total with 0 <= done <= total, total >= 1, and the cells
 * the row leaves for the status.
 * Returned: "Writing clones: " done " of " total " (" percent "%)", the
 * percent being floor(100 * done / total), cut to its first width bytes.
 * Notes: printable ASCII only, so every byte is one cell.  A total below 1
 * shows 0%.
 */
std::string ProgressText(std::int64_t done, std::int64_t total, std::size_t width);

/*
 * ProgressBegun: the status of a loop of total clones started at startMs,
 * for a console that can show it.
 *
 * Returned: active, nothing shown, the first update due at startMs +
 * kProgressDelayMs.
 */
Progress ProgressBegun(std::int64_t total, std::int64_t startMs);

/*
 * ProgressDue: whether an update is due at nowMs; if so, the next one is
 * set kProgressPeriodMs after nowMs.
 *
 * Notes: a pure step on the status's times: no clock, no console.  An
 * update drawn late moves the next one later, never earlier, so no
 * second holds more than 1000 / kProgressPeriodMs updates.
 */
[[nodiscard]] bool ProgressDue(Progress& progress, std::int64_t nowMs);

/*
 * ProgressStart: the status of the loop about to run over total clones.
 *
 * Returned: ProgressBegun at the steady clock's reading when the console
 * can show a status; inactive (and the clock unread) otherwise.
 */
Progress ProgressStart(std::int64_t total);

/*
 * ProgressStartOnStandardError: as ProgressStart, for a run without the
 * dialog: the status is shown on standard error when that is a terminal.
 */
Progress ProgressStartOnStandardError(std::int64_t total);

/*
 * ProgressUpdate: draw the status for done clones if an update is due.
 *
 * Notes: reads the steady clock; the text is cut to the row as the
 * terminal is now.  Called through ProgressTick.
 */
void ProgressUpdate(Progress& progress, std::int64_t done);

// After each clone, with the number of clones written so far: every
// kProgressCheckEvery clones, an update if one is due.
inline void ProgressTick(Progress& progress, std::int64_t done) {
    if (progress.active && done % kProgressCheckEvery == 0) {
        ProgressUpdate(progress, done);
    }
}

// When the loop is over, however it ended: a status on the row is blanked,
// and nothing more is shown.
void ProgressEnd(Progress& progress);

/*
 * RecordProgress: catalogue mode's status on standard error: "Records: D
 * of T, C clones/s, M min S s left" (the total and the time left once the
 * shard's records are counted), drawn as a loop's status is, first after
 * kProgressDelayMs, then at most once every kProgressPeriodMs.
 */
struct RecordProgress {
    Progress progress;         // active when standard error can show it
    std::int64_t startMs = 0;  // steady-clock time the records began
    std::uint64_t done = 0;    // records of the shard written or failed
    std::uint64_t total = 0;   // records of the shard, when counted (0: not)
    std::int64_t clones = 0;   // clone records written
};

// Draws the status when an update is due (force: at once), cut to the row.
void RecordProgressUpdate(RecordProgress& status, bool force);

// Blanks the status, when one is shown.
void RecordProgressClear(RecordProgress& status);
