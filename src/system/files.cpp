// Text files: the rules shared by every platform.
//
// An open file owns its system handle and closes it when it goes.  Only
// regular files are read, through a 128-byte buffer per file; writing is
// unbuffered, one system write per text.  The system calls themselves
// (open, lock, read, write, close, directory search) are the backend's
// (platform.hpp).
#include "system/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "common/control_bytes.hpp"
#include "system/platform.hpp"
#include "system/random_source.hpp"

namespace {

/*
 * PathRefused: the checks common to both opens and to the attribute query.
 *
 * Given the path; returns EINVAL when it is empty, holds "*" or "?", or
 * holds a NUL byte (which the system would take as the end of the path,
 * so a different file would be used); 0 otherwise.
 */
int PathRefused(std::string_view path) {
    if (path.empty()) {
        return EINVAL;
    }
    if (path.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos) {
        return EINVAL;
    }
    return 0;
}

/*
 * Refill: read the next 128 bytes of the file into the read buffer.
 *
 * Returns 0 with count > 0 when bytes came, 0 with count == 0 at the end
 * of the file, or the error number of a failed read.
 */
int Refill(TextFile& f) {
    f.count = 0;
    f.position = 0;
    return SystemRead(f.handle, f.buffer, kReadBufferSize, f.count);
}

/*
 * NextByte: the byte at the read position, refilling the buffer first
 * when it is used up.
 *
 * Returns 0 to 255, or -1 at the end of the file or on a read failure
 * (then *error holds the error number, else 0).
 */
int NextByte(TextFile& f, int* error) {
    *error = 0;
    if (f.position >= f.count) {
        *error = Refill(f);
        if (f.count == 0) {
            return -1;
        }
    }
    return f.buffer[f.position];
}

/*
 * Open: the steps the opens share around the backend's open.
 *
 * Given the path as the caller passed it, the mode, and for writing
 * whether a symbolic link at the path is followed; returns as
 * OpenForReading, OpenForWriting and OpenForWritingNoFollow do.
 */
OpenResult Open(std::string_view path, FileMode mode, bool followLinks) {
    OpenResult result;
    // 1. Path checks.
    if (const int refused = PathRefused(path); refused != 0) {
        result.error = refused;
        return result;
    }
    // 2. The system's open: shared for reading, without sharing for writing.
    TextFile& f = result.file;
    const std::string name(path);
    result.error = mode == FileMode::kReading ? SystemOpenForReading(name, f.handle)
                                              : SystemOpenForWriting(name, followLinks, f.handle);
    if (result.error != 0) {
        return result;
    }
    f.mode = mode;
    // 3. A file opened for reading has its first 128 bytes read at once.
    if (mode == FileMode::kReading) {
        result.error = Refill(f);
        if (result.error != 0) {
            CloseFile(f);
        }
    }
    return result;
}

}  // namespace

TextFile::TextFile(TextFile&& other) noexcept {
    *this = std::move(other);
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
    if (this != &other) {
        CloseFile(*this);
        mode = std::exchange(other.mode, FileMode::kClosed);
        handle = other.handle;
        std::copy(std::begin(other.buffer), std::end(other.buffer), std::begin(buffer));
        count = std::exchange(other.count, 0);
        position = std::exchange(other.position, 0);
        written = std::exchange(other.written, 0);
    }
    return *this;
}

TextFile::~TextFile() {
    CloseFile(*this);
}

OpenResult OpenForReading(std::string_view path) {
    return Open(path, FileMode::kReading, true);
}

OpenResult OpenForWriting(std::string_view path) {
    return Open(path, FileMode::kWriting, true);
}

OpenResult OpenForWritingNoFollow(std::string_view path) {
    return Open(path, FileMode::kWriting, false);
}

OpenResult OpenForWritingNoFollowWhenFree(std::string_view path, std::int64_t waitMs) {
    constexpr int kRetryMs = 10;
    const std::int64_t giveUp = MonotonicMilliseconds() + waitMs;
    OpenResult opened = OpenForWritingNoFollow(path);
    while (opened.error == kErrorInUse && MonotonicMilliseconds() < giveUp &&
           StopRequested() == StopCause::kNone) {
        PauseMilliseconds(kRetryMs);
        opened = OpenForWritingNoFollow(path);
    }
    return opened;
}

namespace {

// The most bytes of the final name that a temporary's name carries.
constexpr std::size_t kTemporaryNameBytes = 200;

// How many names a temporary is tried under before the creation fails.
constexpr int kTemporaryTries = 64;

/*
 * TemporaryName: the name of a temporary beside path, from a random
 * number: "DIR/.NAME.XXXXXX.tmp" (see OutputFile).
 */
std::string TemporaryName(std::string_view path, std::uint64_t random) {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::size_t cut = path.find_last_of(FolderSeparators());
    const std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
    std::string_view name = path.substr(start);
    if (name.size() > kTemporaryNameBytes) {
        // Cut before a UTF-8 character, never inside one.
        std::size_t size = kTemporaryNameBytes;
        while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) {
            --size;
        }
        name = name.substr(0, size);
    }
    std::string temporary(path.substr(0, start));
    temporary += '.';
    temporary += name;
    temporary += '.';
    for (int i = 0; i < 6; ++i) {
        temporary += kLetters[random % 36];
        random /= 36;
    }
    return temporary + ".tmp";
}

// The next random number for a temporary's name: the system's random
// source once, then a SplitMix64 sequence from it (the clock when the
// source gives nothing; an exclusive creation settles any clash).
std::uint64_t NextTemporaryRandom() {
    static std::uint64_t state = 0;
    static bool seeded = false;
    if (!seeded) {
        if (SystemRandomSeed(state) != 0) {
            state = static_cast<std::uint64_t>(MonotonicMilliseconds());
        }
        seeded = true;
    }
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The refusal of a final name that is a link or not a regular file; 0
// for a regular file or a missing one.
int FinalNameRefused(const std::string& path) {
    PathKind kind = PathKind::kAbsent;
    if (const int error = SystemPathKind(path, kind); error != 0) {
        return error;
    }
    switch (kind) {
        case PathKind::kSymbolicLink: return kErrorSymbolicLink;
        case PathKind::kOther: return kErrorNotRegularFile;
        case PathKind::kAbsent:
        case PathKind::kRegularFile: break;
    }
    return 0;
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept {
    *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        DiscardOutput(*this);
        path = std::exchange(other.path, {});
        temporary = std::exchange(other.temporary, {});
        file = std::move(other.file);
        held = std::move(other.held);
    }
    return *this;
}

OutputFile::~OutputFile() {
    DiscardOutput(*this);
}

int OpenOutput(std::string_view path, OutputFile& output) {
    DiscardOutput(output);
    output.path = std::string(path);
    // 1. The final name: a regular file, or nothing, and not a link.
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    if (const int refused = FinalNameRefused(output.path); refused != 0) {
        return refused;
    }
    // 2. A file already there is held until the commit: a run that holds
    //    it is told here, before anything is written.
    if (FileExists(path)) {
        SystemHandle held = 0;
        const int error = SystemOpenToHold(output.path, held);
        if (error != 0 && error != ENOENT) {
            return error;
        }
        if (error == 0) {
            output.held.mode = FileMode::kReading;
            output.held.handle = held;
        }
    }
    // 3. The temporary, created anew under a fresh name.
    int error = EEXIST;
    for (int attempt = 0; attempt < kTemporaryTries && error == EEXIST; ++attempt) {
        const std::string temporary = TemporaryName(path, NextTemporaryRandom());
        SystemHandle handle = 0;
        error = SystemCreateNew(temporary, handle);
        if (error == 0) {
            output.temporary = temporary;
            output.file.mode = FileMode::kWriting;
            output.file.handle = handle;
        }
    }
    if (error != 0) {
        CloseFile(output.held);
    }
    return error;
}

int CommitOutput(OutputFile& output) {
    if (output.file.mode != FileMode::kWriting || output.temporary.empty()) {
        return EBADF;
    }
    // Both handles go first: a file open without sharing cannot be renamed
    // over, nor renamed, on every system.
    CloseFile(output.file);
    CloseFile(output.held);
    const int error = ReplaceFile(output.temporary, output.path);
    if (error != 0) {
        // The rename's error is the one to report; a temporary that cannot
        // be removed either stays, known by its pattern.
        (void)RemoveFile(output.temporary);
    }
    output.temporary.clear();
    return error;
}

void DiscardOutput(OutputFile& output) {
    CloseFile(output.file);
    CloseFile(output.held);
    if (!output.temporary.empty()) {
        (void)RemoveFile(output.temporary);  // nobody to tell: a discard cannot fail
        output.temporary.clear();
    }
}

int OutputNameRefused(std::string_view path) {
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    return FinalNameRefused(std::string(path));
}

int ReplaceFile(std::string_view from, std::string_view to) {
    if (PathRefused(from) != 0 || PathRefused(to) != 0) {
        return EINVAL;
    }
    const std::string target(to);
    if (const int refused = FinalNameRefused(target); refused != 0) {
        return refused;
    }
    return SystemRenameFile(std::string(from), target);
}

bool IsSymbolicLink(std::string_view path) {
    if (PathRefused(path) != 0) {
        return false;
    }
    return SystemIsSymbolicLink(std::string(path));
}

int WriteText(TextFile& file, std::string_view text) {
    // 1. Only a file open for writing takes text.
    if (file.mode != FileMode::kWriting) {
        return EBADF;
    }
    // 2. The whole text in one system write; only a write that succeeded
    //    counts in what the file holds for certain.
    const int error = SystemWrite(file.handle, text.data(), text.size());
    if (error == 0) {
        file.written += text.size();
    }
    return error;
}

int WriteLineEnd(TextFile& file) {
    return WriteText(file, kFileLineEnd);
}

int CutFile(TextFile& file, std::uint64_t size) {
    if (file.mode != FileMode::kWriting) {
        return EBADF;
    }
    if (size > file.written) {
        return EINVAL;
    }
    const int error = SystemCutFile(file.handle, size);
    if (error == 0) {
        file.written = size;
    }
    return error;
}

namespace {

/*
 * ReadLineUpTo: the reading ReadLine and ReadLinePart share.
 *
 * Given the file, the most bytes taken and whether a Ctrl+Z acts as the
 * end of the file (left in place); sets line and whole and returns as
 * ReadLinePart does.
 */
int ReadLineUpTo(TextFile& file, std::string& line, std::size_t limit, bool endOfTextStops, bool& whole) {
    line.clear();
    whole = true;
    // 1. Only a file open for reading gives lines.
    if (file.mode != FileMode::kReading) {
        return EBADF;
    }
    // 2. Collect bytes up to a line end, the end of the file, a Ctrl+Z
    //    when it stops, or the limit.
    int error = 0;
    for (;;) {
        const int c = NextByte(file, &error);
        if (c < 0 || (endOfTextStops && c == kEndOfText)) {
            // The end of the file, a Ctrl+Z (left in place) or a failed
            // read: a line with bytes succeeds, an empty one fails.
            if (!line.empty()) {
                return 0;
            }
            return error != 0 ? error : ENODATA;
        }
        if (c != kLineFeed && c != kCarriageReturn && line.size() >= limit) {
            // Full, and the line goes on: the rest stays for the next call.
            whole = false;
            return 0;
        }
        ++file.position;
        if (c == kLineFeed) {
            // A lone LF ends a line.
            return 0;
        }
        if (c == kCarriageReturn) {
            // A CR ends a line; an LF right after it belongs to that end.
            if (NextByte(file, &error) == kLineFeed) {
                ++file.position;
            }
            return 0;
        }
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace

int ReadLine(TextFile& file, std::string& line) {
    bool whole = true;
    return ReadLineUpTo(file, line, std::numeric_limits<std::size_t>::max(), true, whole);
}

int ReadLinePart(TextFile& file, std::string& line, std::size_t limit, bool& whole) {
    return ReadLineUpTo(file, line, limit, false, whole);
}

int WaitForBytes(TextFile& file) {
    if (file.mode != FileMode::kReading || file.position < file.count) {
        return 0;
    }
    for (;;) {
        if (StopRequested() != StopCause::kNone) {
            return EINTR;
        }
        if (SystemWaitReadable(file.handle, 100) != ETIMEDOUT) {
            return 0;
        }
    }
}

int ReadBytes(TextFile& file, char* buffer, std::size_t want, std::size_t& got) {
    got = 0;
    if (file.mode != FileMode::kReading) {
        return EBADF;
    }
    // 1. The bytes the read buffer still holds.
    if (file.position < file.count) {
        got = std::min(want, file.count - file.position);
        std::memcpy(buffer, file.buffer + file.position, got);
        file.position += got;
        return 0;
    }
    // 2. Straight from the file.
    return SystemRead(file.handle, reinterpret_cast<unsigned char*>(buffer), want, got);
}

void CloseFile(TextFile& file) {
    if (file.mode == FileMode::kClosed) {
        return;
    }
    SystemClose(file.handle);
    file.mode = FileMode::kClosed;
    file.count = 0;
    file.position = 0;
    file.written = 0;
}

std::string StoredName(std::string_view path) {
    // A NUL byte would cut the path short: no file is named by it.
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    return SystemStoredName(path);
}

std::string CurrentDirectory() {
    return SystemCurrentDirectory();
}

std::string DirectoryOf(std::string_view path) {
    // A NUL byte would cut the path short: no file is named by it.
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    return SystemDirectoryOf(path);
}

int PathAttributes(std::string_view path) {
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    return SystemPathAttributes(std::string(path));
}

int FolderNames(std::string_view folder, std::vector<std::string>& names) {
    names.clear();
    if (const int refused = PathRefused(folder); refused != 0) {
        return refused;
    }
    const int error = SystemFolderNames(std::string(folder), names);
    std::sort(names.begin(), names.end());
    return error;
}

bool FileExists(std::string_view path) {
    return PathAttributes(path) == 0;
}

int RemoveFile(std::string_view path) {
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    return SystemRemoveFile(std::string(path));
}

namespace {

// The digest in lowercase hexadecimal, two digits a byte.
std::string HexOf(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace

int Sha256OfBytes(std::string_view bytes, std::string& hex) {
    Sha256Digest digest{};
    const int error = SystemSha256OfBytes(bytes, digest);
    hex = error == 0 ? HexOf(digest) : std::string();
    return error;
}

int Sha256OfFile(std::string_view path, std::string& hex) {
    hex.clear();
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    Sha256Digest digest{};
    const int error = SystemSha256OfFile(std::string(path), digest);
    if (error == 0) {
        hex = HexOf(digest);
    }
    return error;
}

std::string ErrorText(int error) {
    // The failures every platform names alike, then the system's own.
    switch (error) {
        case kErrorInUse: return "in use by another run";
        case kErrorNotRegularFile: return "not a regular file";
        case kErrorSymbolicLink: return "it is a symbolic link";
        default: return SystemErrorText(error);
    }
}

int MakeDirectories(std::string_view path) {
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    // Each folder from the top down: a part that exists is passed over, the
    // first that cannot be made ends the walk.  The last part is the path.
    const std::string_view separators = FolderSeparators();
    std::size_t end = 0;
    while (end < path.size()) {
        end = path.find_first_of(separators, end + 1);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        // A folder above that cannot be made (a drive, a folder not to be
        // read) is passed over: the path's own error says more.
        const int error = SystemMakeDirectory(std::string(path.substr(0, end)));
        if (error != 0 && error != EEXIST && end == path.size()) {
            return error;
        }
    }
    // The path must now be a directory; one that cannot be looked at (a
    // link into a folder not to be read) gives the system's reason.
    const std::string whole(path);
    if (const int error = SystemPathAttributes(whole); error != 0) {
        return error;
    }
    return SystemStoredName(whole).empty() ? 0 : ENOTDIR;
}


int RenameFile(std::string_view from, std::string_view to) {
    if (PathRefused(from) != 0 || PathRefused(to) != 0) {
        return EINVAL;
    }
    return SystemRenameFile(std::string(from), std::string(to));
}

OpenResult OpenStandardInput() {
    OpenResult result;
    SystemHandle handle = 0;
    result.error = SystemDuplicateStandardInput(handle);
    if (result.error == 0) {
        result.file.mode = FileMode::kReading;
        result.file.handle = handle;
    }
    return result;
}
