// The clone loop's status frames as a real terminal gets them, through the
// real program on a pseudo-terminal: on the row where the closing message
// will stand, never wider than the row as it is now, and blanked before
// the closing message.  When the status shows and how often is
// tests/run/progress_test.cpp's.
//
// Each run is long enough to go on until the test ends it, whatever the
// machine's speed, once the frames it needs have come: the dialog's clone
// file may then grow no more, so its next write fails and the run closes
// as after a full disk; a run from the command line is stopped by Ctrl+C.
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pty_directory_test.hpp"
#include "support/pty_process.hpp"
#include "support/run_process.hpp"

namespace {

const std::string kFixedClockExe = ORBCLONE_FIXED_CLOCK_EXE;
const std::string kOrbits = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits";

// Ten million clones, some 2 GB: far more than any machine writes before
// the test ends the run.  The size limit guards the disk should a run
// never be ended.
constexpr std::int64_t kLongCount = 10000000;
constexpr long kFileSizeLimit = 256L << 20;
// A run from the command line writes in blocks, several times faster than
// the dialog: it can pass 256 MiB before its first frames have come, so
// its guard is larger.
constexpr long kScriptedFileSizeLimit = 1L << 30;
// How long the screen is watched for what a run shows; only a run that
// went wrong takes that long.
constexpr int kWaitMs = 60000;

// One status frame as the POSIX terminal gets it: CR, printable ASCII,
// ESC [ K.  The blanking is a frame with no text.
const std::regex kFrame("\r([ -~]*)\x1b\\[K");
const std::regex kWholeText("Writing clones: ([0-9]+) of ([0-9]+) \\(([0-9]+)%\\)");

struct Frame {
    std::size_t at;    // offset in what the terminal got
    std::string text;
};

std::vector<Frame> Frames(const std::string& shown) {
    std::vector<Frame> frames;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), kFrame); it != std::sregex_iterator(); ++it) {
        frames.push_back({static_cast<std::size_t>(it->position(0)), (*it)[1].str()});
    }
    return frames;
}

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

void SetColumns(const PtyProcess& p, unsigned short columns) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ioctl(p.master, TIOCSWINSZ, &size);
}

struct ProgressTest : PtyDirectoryTest {
    // A fresh directory under the test's holding the orbit file of (433)
    // Eros; empty when the fixtures are missing.
    std::string RunDirectory(const std::string& name) {
        const std::string source = kOrbits + "/433.eq0";
        if (!std::filesystem::exists(source)) {
            return {};
        }
        const std::string path = dir + "/" + name;
        std::filesystem::create_directory(path);
        std::filesystem::copy_file(source, path + "/433.eq0");
        return path;
    }

    // Starts the fixed-clock program on the pty and answers the questions,
    // kLongCount clones; the clone loop starts after the count.
    void StartLongRun(const std::string& in, unsigned short columns) {
        PtyOptions options;
        options.directory = in;
        options.columns = columns;
        options.fileSizeLimit = kFileSizeLimit;
        ASSERT_TRUE(StartOnPty(kFixedClockExe, options, pty));
        ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
        ASSERT_TRUE(TypeKeys(pty, "433.eq0\r"));
        ASSERT_TRUE(WaitShown(pty, "Output KRN Filename, without extension ? "));
        ASSERT_TRUE(TypeKeys(pty, "out\r"));
        ASSERT_TRUE(WaitShown(pty, "Number of Clones ? "));
        ASSERT_TRUE(TypeKeys(pty, std::to_string(kLongCount) + "\r"));
    }

    // Reads the screen until text shows, at most kWaitMs.
    bool WaitShownLong(const std::string& text) {
        return WaitShown(pty, text, 1, kWaitMs);
    }

    // Reads the screen until count frames have come from offset from on,
    // at most kWaitMs.
    bool WaitFrames(std::size_t from, std::size_t count) {
        const long long end = NowMs() + kWaitMs;
        while (Frames(pty.shown.substr(from)).size() < count) {
            if (NowMs() > end) {
                return false;
            }
            DrainPty(pty, 10);
        }
        return true;
    }

    // Reads the screen until nothing has come for 50 ms: frames are 250 ms
    // apart at least, so the last one has come whole.
    void DrainUntilQuiet() {
        for (std::size_t before = 0; before != pty.shown.size();) {
            before = pty.shown.size();
            DrainPty(pty, 50);
        }
    }

    // Ends the run: the clone file may grow no more, so the next write
    // fails, the loop ends, the closing message names the file with the
    // reason and the run waits for a key; the key ends it with status 1.
    void EndRun() {
        const rlimit none{};
        ASSERT_EQ(prlimit(pty.pid, RLIMIT_FSIZE, &none, nullptr), 0) << std::strerror(errno);
        ASSERT_TRUE(WaitShownLong(" Press a key to terminate...")) << pty.shown;
        int status = 0;
        ASSERT_TRUE(TypeKeys(pty, "x"));
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
};

TEST_F(ProgressTest, LongRunShowsTheStatusCutToTheRowAndBlanksIt) {
    const std::string onPty = RunDirectory("pty");
    ASSERT_FALSE(onPty.empty()) << "missing test data 433.eq0 in " << kOrbits;
    const std::string total = std::to_string(kLongCount + 1);

    // 1. On a terminal of 20 columns.
    ASSERT_NO_FATAL_FAILURE(StartLongRun(onPty, 20));
    ASSERT_TRUE(WaitShownLong("Writing clones: ")) << pty.shown;
    // 2. Once the first frame has come whole, the terminal widens to 80
    //    columns, and every frame from then on is drawn after it; two of
    //    them, then the run is ended.
    DrainUntilQuiet();
    const std::size_t widened = pty.shown.size();
    SetColumns(pty, 80);
    ASSERT_TRUE(WaitFrames(widened, 2)) << pty.shown;
    ASSERT_NO_FATAL_FAILURE(EndRun());
    const std::vector<Frame> frames = Frames(pty.shown);
    // 3. The first frame stands on the row after the listing's empty line,
    //    where the closing message will stand.
    EXPECT_TRUE(Contains(pty.shown, " \r\n\r\n\rWriting clones: ")) << pty.shown;
    // 4. On 20 columns: the text cut to 19 cells, so the row never wraps.
    //    On 80: the whole text, k a multiple of the check interval and
    //    rising, the percent rising or staying, never past 100.
    std::int64_t last = 0;
    std::int64_t lastPercent = 0;
    std::size_t narrow = 0;
    std::size_t wide = 0;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const std::string& text = frames[i].text;
        SCOPED_TRACE("frame " + std::to_string(i) + ": " + text);
        if (frames[i].at < widened) {
            ++narrow;
            EXPECT_EQ(text.size(), 19u);
            EXPECT_EQ(text.rfind("Writing clones: ", 0), 0u);
            continue;
        }
        ++wide;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, kWholeText));
        const std::int64_t k = std::stoll(m[1].str());
        const std::int64_t percent = std::stoll(m[3].str());
        EXPECT_EQ(m[2].str(), total);
        EXPECT_EQ(k % 256, 0);
        EXPECT_GT(k, last);
        EXPECT_LE(k, kLongCount + 1);
        EXPECT_GE(percent, lastPercent);
        EXPECT_LE(percent, 100);
        last = k;
        lastPercent = percent;
    }
    EXPECT_GE(narrow, 1u);
    EXPECT_GE(wide, 2u);
    // 5. Blanked right before the closing message.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().text, "");
    EXPECT_TRUE(Contains(pty.shown, "\r\x1b[KCannot write out.KRN: " + std::string(std::strerror(EFBIG))))
        << pty.shown;
}

TEST_F(ProgressTest, NarrowedTerminalBlanksTheWholeStatusBeforeTheNext) {
    // A status drawn on 80 columns is wrapped over several rows once the
    // terminal is 20 wide: the next frame goes up to its first row and
    // blanks everything below before it draws, so no piece stays.  The
    // same on the console of the dialog and on standard error of a run
    // from the command line.
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "standard error");
        StopPty(pty);
        pty = PtyProcess();
        const std::string onPty = RunDirectory(dialog ? "dialog" : "scripted");
        ASSERT_FALSE(onPty.empty()) << "missing test data 433.eq0 in " << kOrbits;
        if (dialog) {
            ASSERT_NO_FATAL_FAILURE(StartLongRun(onPty, 80));
        } else {
            PtyOptions options;
            options.directory = onPty;
            options.stderrOnPty = true;
            options.fileSizeLimit = kScriptedFileSizeLimit;
            // One thread: at its pace the guard leaves the run the seconds
            // the frames take (many threads would pass it sooner).
            ASSERT_TRUE(StartCommandOnPty(
                {kFixedClockExe, "--threads", "1", "433.eq0", "out", std::to_string(kLongCount)}, options, pty));
        }
        ASSERT_TRUE(WaitShownLong("%)\x1b[K")) << pty.shown;
        DrainUntilQuiet();
        const std::vector<Frame> wide = Frames(pty.shown);
        ASSERT_FALSE(wide.empty());
        const std::size_t cells = wide.back().text.size();
        ASSERT_GT(cells, 20u) << wide.back().text;
        const std::size_t narrowed = pty.shown.size();
        SetColumns(pty, 20);
        // The frame after the narrowing, then the end: the dialog's run
        // as above, the run from the command line by Ctrl+C.
        ASSERT_TRUE(WaitFrames(narrowed, 1)) << pty.shown;
        if (dialog) {
            ASSERT_NO_FATAL_FAILURE(EndRun());
        } else {
            ASSERT_TRUE(TypeKeys(pty, "\x03"));
            int status = 0;
            ASSERT_TRUE(WaitEnd(pty, &status));
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 130);
        }
        const std::string after = pty.shown.substr(narrowed);
        const std::string up = "\r\x1b[" + std::to_string((cells - 1) / 20) + "A\x1b[J";
        EXPECT_EQ(after.rfind(up + "Writing clones: ", 0), 0u) << after;
        // Later frames stay within the narrow row, as on a terminal that
        // was narrow from the start.
        for (const Frame& frame : Frames(after)) {
            EXPECT_LE(frame.text.size(), 19u) << frame.text;
        }
    }
}

}  // namespace
