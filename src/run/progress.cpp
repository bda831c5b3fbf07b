// Progress of the clone loop: the text, the timing, the drawing.
#include "run/progress.hpp"

#include "system/console.hpp"
#include "system/platform.hpp"

std::string ProgressText(std::int64_t done, std::int64_t total, std::size_t width) {
    // 1. The whole percent, rounded down: 100% only when all are written.
    //    done * 100 stays far inside 64 bits for any clone count.
    const std::int64_t percent = total > 0 ? done * 100 / total : 0;
    // 2. The line, ASCII digits and letters only.
    std::string text = "Writing clones: " + std::to_string(done) + " of " + std::to_string(total) +
                       " (" + std::to_string(percent) + "%)";
    // 3. Cut to the row.
    if (text.size() > width) {
        text.resize(width);
    }
    return text;
}

Progress ProgressBegun(std::int64_t total, std::int64_t startMs) {
    Progress progress;
    progress.active = true;
    progress.total = total;
    progress.dueMs = startMs + kProgressDelayMs;
    return progress;
}

bool ProgressDue(Progress& progress, std::int64_t nowMs) {
    if (nowMs < progress.dueMs) {
        return false;
    }
    progress.dueMs = nowMs + kProgressPeriodMs;
    return true;
}

Progress ProgressStart(std::int64_t total) {
    // Without a terminal (or one that does not tell its width) the loop
    // runs with an inactive status and never reads the clock.
    if (ConsoleStatusWidth() == 0) {
        return Progress{};
    }
    return ProgressBegun(total, MonotonicMilliseconds());
}

Progress ProgressStartOnStandardError(std::int64_t total) {
    if (StandardErrorStatusWidth() == 0) {
        return Progress{};
    }
    Progress progress = ProgressBegun(total, MonotonicMilliseconds());
    progress.onStandardError = true;
    return progress;
}

void ProgressUpdate(Progress& progress, std::int64_t done) {
    // 1. Nothing until an update is due.
    if (!ProgressDue(progress, MonotonicMilliseconds())) {
        return;
    }
    // 2. The text for the row as wide as it is now; a row with no room
    //    (or a width no longer told) keeps what it shows.
    const std::size_t width =
        progress.onStandardError ? StandardErrorStatusWidth() : ConsoleStatusWidth();
    const std::string text = ProgressText(done, progress.total, width);
    if (text.empty()) {
        return;
    }
    // 3. Drawn over the status before.
    if (progress.onStandardError) {
        StandardErrorShowStatus(text);
    } else {
        ConsoleShowStatus(text);
    }
    progress.shown = true;
}

void ProgressEnd(Progress& progress) {
    if (progress.shown && progress.onStandardError) {
        StandardErrorClearStatus();
    } else if (progress.shown) {
        ConsoleClearStatus();
    }
    progress.shown = false;
    progress.active = false;
}

void RecordProgressUpdate(RecordProgress& status, bool force) {
    if (!status.progress.active) {
        return;
    }
    const std::int64_t now = MonotonicMilliseconds();
    if (!force && !ProgressDue(status.progress, now)) {
        return;
    }
    const std::uint64_t done = status.done;
    const std::uint64_t total = status.total;
    const std::int64_t elapsed = now - status.startMs;
    std::string text = "Records: " + std::to_string(done);
    if (total > 0) {
        text += " of " + std::to_string(total);
    }
    if (elapsed > 0) {
        text += ", " + std::to_string(status.clones * 1000 / elapsed) + " clones/s";
        if (total > done && done > 0) {
            const auto left = static_cast<std::int64_t>(
                static_cast<double>(elapsed) / static_cast<double>(done) * static_cast<double>(total - done) / 1000.0);
            text += ", " + std::to_string(left / 60) + " min " + std::to_string(left % 60) + " s left";
        }
    }
    const std::size_t width = StandardErrorStatusWidth();
    if (width == 0) {
        return;
    }
    StandardErrorShowStatus(text.substr(0, width));
    status.progress.shown = true;
}

void RecordProgressClear(RecordProgress& status) {
    if (status.progress.shown) {
        StandardErrorClearStatus();
        status.progress.shown = false;
    }
}
