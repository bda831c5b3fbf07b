// Text files: the open file, its opens and its operations.
//
// Every operation that can fail returns 0 on success or an error number on
// failure; no caller shows anything unless it chooses to, and ErrorText
// gives the words.  Besides the system's own numbers:
//   EINVAL  empty path, "*" or "?" in the path, or a NUL byte in it
//   EBADF   the file is not open, or is open in the other mode
//   ENODATA end of the file (or a Ctrl+Z) before any byte of a line
//   and the three below, the same on every platform.
//
// A file open for reading is held shared: any number of opens for reading,
// from this process or others, hold it at once, and no open for writing.
// A file open for writing is held without sharing: no other open of it
// succeeds while it is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file is held by another open that excludes this one: "in use by
// another run".
constexpr int kErrorInUse = -1;

// The path names something that is not a regular file: a directory, a
// FIFO, a device, a socket.  Refused at once by every open, for reading
// or writing, without waiting for the other end of a FIFO.
constexpr int kErrorNotRegularFile = -2;

// Opened for writing without following links, the path is a symbolic link.
constexpr int kErrorSymbolicLink = -3;

// The system's handle of an open file (a descriptor, or a HANDLE).
using SystemHandle = std::intptr_t;

// Bytes of a file's read buffer: a file open for reading is read 128 bytes
// at a time.
constexpr std::size_t kReadBufferSize = 128;

// What an open file is open for; kClosed for one never opened, closed, or
// moved from.
enum class FileMode { kClosed, kReading, kWriting };

/*
 * TextFile: one open file, owned alone.
 *
 * The file is closed (and its lock given back) when the TextFile is
 * destroyed, closed by CloseFile, or assigned another file; moving it hands
 * the file on and leaves the source closed.  The members are the
 * operations' own: callers use the functions below.
 */
struct TextFile {
    FileMode mode = FileMode::kClosed;
    SystemHandle handle = 0;                  // the system's handle, when open
    unsigned char buffer[kReadBufferSize]{};  // read buffer
    std::size_t count = 0;                    // bytes the buffer holds
    std::size_t position = 0;                 // next unread byte in the buffer
    std::uint64_t written = 0;                // bytes of the writes that succeeded

    TextFile() = default;
    TextFile(TextFile&& other) noexcept;
    TextFile& operator=(TextFile&& other) noexcept;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();
};

// An open's outcome: the file, open when error is 0, closed otherwise.
struct [[nodiscard]] OpenResult {
    TextFile file;
    int error = 0;
};

/*
 * OpenForReading: open an existing regular file for reading, held shared.
 *
 * Returns the open file with error 0, or a closed one with
 * kErrorNotRegularFile (nothing is read from it, and the open never waits:
 * a FIFO without a writer is refused at once), kErrorInUse (a writer holds
 * the file), EINVAL or the system's number.  A regular file has its first
 * 128 bytes read at once.
 */
[[nodiscard]] OpenResult OpenForReading(std::string_view path);

// Creates or truncates a file for writing, following a symbolic link at
// the path as any open does (exclusive lock taken before truncating;
// kErrorInUse when another open holds the file; kErrorNotRegularFile,
// at once, for anything but a regular file or a missing one).
[[nodiscard]] OpenResult OpenForWriting(std::string_view path);

// As OpenForWriting, but a path that is a symbolic link, dangling or not,
// is refused with kErrorSymbolicLink: nothing is created, opened or cut,
// neither the link nor its target.
[[nodiscard]] OpenResult OpenForWritingNoFollow(std::string_view path);

/*
 * OpenForWritingNoFollowWhenFree: OpenForWritingNoFollow, waiting for a
 * file that another open holds.
 *
 * Given:   path    as OpenForWritingNoFollow
 *          waitMs  how long to wait for the file, in milliseconds
 * Returns: as OpenForWritingNoFollow; while it gives kErrorInUse the open
 *          is tried again every 10 ms, and kErrorInUse is returned only
 *          once waitMs have passed, or at once when a stop is asked
 *          (StopRequested: Ctrl+C, a request to end, a hang-up).
 * Notes:   meant for files that other runs hold only for a moment, as the
 *          scratch files of runs in one folder.
 */
[[nodiscard]] OpenResult OpenForWritingNoFollowWhenFree(std::string_view path, std::int64_t waitMs);

/*
 * OutputFile: a file written under a temporary name beside its final
 * name, and given the final name only once it is whole, so that a final
 * name on disk always holds a whole file, even after the process was
 * killed part way.
 *
 * The temporary is ".NAME.XXXXXX.tmp" in the final file's folder: NAME
 * the final file's name (its first 200 bytes, for a long one), XXXXXX six
 * random letters and digits.  It is created anew, exclusively, never
 * through a symbolic link.  A file already at the final name is held
 * without sharing from the open to the commit, so that a second run on
 * the same name is told the file is in use; two runs on a name that no
 * file holds yet each write a whole file, and the last to commit wins.
 * An OutputFile destroyed before its commit removes its temporary.
 */
struct OutputFile {
    std::string path;       // the final name
    std::string temporary;  // the temporary's name while it exists
    TextFile file;          // the temporary, open for writing
    TextFile held;          // an earlier file at path, held till the commit

    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

/*
 * OpenOutput: begin an output file.
 *
 * Given:   path    the final name
 * Returned:
 *          output  its temporary open for writing (output.file), when 0
 * Returns: 0; kErrorSymbolicLink or kErrorNotRegularFile when the final
 *          name is a symbolic link or anything but a regular file (refused
 *          at once, nothing created); kErrorInUse when another open holds
 *          the file at the final name; EINVAL for a refused path; or the
 *          system's number of the temporary's creation.
 */
[[nodiscard]] int OpenOutput(std::string_view path, OutputFile& output);

/*
 * CommitOutput: close the temporary and give it the final name.
 *
 * Returns: 0; or kErrorSymbolicLink or kErrorNotRegularFile when the
 *          final name has become a link or another kind of file, or the
 *          rename's error number: the temporary is then removed and the
 *          final name left as it was.  EBADF for an output not open.
 */
[[nodiscard]] int CommitOutput(OutputFile& output);

// Closes an output that is not to be committed and removes its
// temporary; the final name is left as it was.
void DiscardOutput(OutputFile& output);

// 0 when path may name an output: a regular file or nothing;
// kErrorSymbolicLink for a symbolic link, kErrorNotRegularFile for
// anything else, EINVAL for a refused path.
[[nodiscard]] int OutputNameRefused(std::string_view path);

/*
 * ReplaceFile: rename from over to, in one step, refusing a to that is a
 * symbolic link (kErrorSymbolicLink) or anything but a regular file
 * (kErrorNotRegularFile); a missing to is created.  0, or the error
 * number; from stays where it was on failure.
 */
[[nodiscard]] int ReplaceFile(std::string_view from, std::string_view to);

// True when the path itself is a symbolic link (dangling or not); false
// for anything else, a missing path and a refused path included.
bool IsSymbolicLink(std::string_view path);

// Writes text to a file open for writing in one system write; nothing is
// buffered.
[[nodiscard]] int WriteText(TextFile& file, std::string_view text);

// Writes CR LF to a file open for writing.
[[nodiscard]] int WriteLineEnd(TextFile& file);

/*
 * CutFile: cut a file open for writing back to its first size bytes.
 *
 * Given:   file  open for writing; size at most file.written
 * Returns: 0, or EBADF, EINVAL or the system's error number (the file is
 *          then as it was).
 * Notes:   meant for a file whose last write failed part way, or whose
 *          last rows are to go: what the system took of it goes, back to
 *          a point the writer knows to be whole.  A write after the cut
 *          continues the file at size.
 */
[[nodiscard]] int CutFile(TextFile& file, std::uint64_t size);

/*
 * ReadBytes: the next bytes of a file open for reading, in bulk.
 *
 * Given:   file    open for reading
 *          buffer  room for want bytes
 * Returned:
 *          got     the bytes placed in buffer: those left in the file's
 *                  read buffer first, else one system read of up to want;
 *                  0 at the end of the file
 * Returns: 0, EBADF, or the system's error number of a failed read.
 * Notes:   for readers of large files that split the bytes themselves;
 *          it may be mixed with ReadLine, which goes on where it stops.
 */
[[nodiscard]] int ReadBytes(TextFile& file, char* buffer, std::size_t want, std::size_t& got);

// Reads the next line of a file open for reading into line (empty text on
// failure).  A CR, a CR LF or a lone LF ends a line; a Ctrl+Z (26) acts as
// the end of the file and is never consumed.
[[nodiscard]] int ReadLine(TextFile& file, std::string& line);

/*
 * ReadLinePart: the next line of a file open for reading, or its next
 * part, read to the file's real end.
 *
 * Given:   file   open for reading
 *          limit  the most bytes taken (at least 1)
 * Returned:
 *          line   the line's bytes, at most limit of them (empty on failure)
 *          whole  true when the line ended here (its line end taken, or the
 *                 file's end reached); false when limit bytes were taken
 *                 and the line goes on: the next call gives its next part
 * Returns: 0, ENODATA at the end of the file before any byte, EBADF, or
 *          the system's error number of a failed read (after the bytes
 *          read before it, which a later call then fails on).
 * Notes:   line ends as ReadLine's; a Ctrl+Z (26) is a byte as any other,
 *          for readers of lists and of files of many records, which must
 *          not end early.  Memory is bounded by limit whatever the file.
 */
[[nodiscard]] int ReadLinePart(TextFile& file, std::string& line, std::size_t limit, bool& whole);

/*
 * WaitForBytes: wait until a file open for reading has bytes to give (or
 * its end), or a stop is asked (StopRequested).
 *
 * Returns: 0 when the next read will not wait for a writer, EINTR when a
 *          stop was asked first.
 * Notes:   for readers of a pipe or a terminal (a list on standard input),
 *          so that Ctrl+C and SIGTERM end a run that waits for its next
 *          line; the file is looked at every 100 ms.  On Windows it
 *          returns at once.
 */
[[nodiscard]] int WaitForBytes(TextFile& file);

// Releases the file now rather than when it is destroyed; a closed file is
// left as it is.
void CloseFile(TextFile& file);

// The name under which the directory stores the file at path, without any
// directory part; empty when there is no such file (directories are passed
// over).
std::string StoredName(std::string_view path);

// The bytes that end a folder part of a path on this system: "/" on
// POSIX; "/", "\\" and the ":" after a drive letter on Windows.
std::string_view FolderSeparators();

// The process's current directory, as the system reports it.
std::string CurrentDirectory();

// The full path of the directory that holds the file at path: the path's
// directory part resolved against the current directory, lexically
// (absolute, no "." or ".." parts; symbolic links in it not followed); the
// current directory for a path without one.  Empty when the current
// directory cannot be had, or for a path holding a NUL byte.
std::string DirectoryOf(std::string_view path);

// The names of a folder's entries (files, folders and the rest), "." and
// ".." left out, sorted by their bytes: 0, or the error number of the
// folder's reading (EINVAL for a refused path).
[[nodiscard]] int FolderNames(std::string_view folder, std::vector<std::string>& names);

// Attributes of a path: 0 when it exists (file or directory), else an
// error number.
// A path holding "*" or "?" fails.
[[nodiscard]] int PathAttributes(std::string_view path);

// True when PathAttributes succeeds.
bool FileExists(std::string_view path);

// Standard input as a file open for reading (a handle of its own, closed
// with the TextFile; standard input itself stays open).
[[nodiscard]] OpenResult OpenStandardInput();

/*
 * MakeDirectories: the directory at path, with every missing folder above
 * it, as mkdir -p makes them.
 *
 * Returns 0 when path is a directory afterwards (made or already there);
 * otherwise the error number of the first folder that could not be made
 * (ENOTDIR when path, or a folder on the way, exists as something else),
 * or EINVAL for a refused path.
 */
[[nodiscard]] int MakeDirectories(std::string_view path);

// Removes the file at path: 0, or the error number (EINVAL for a refused
// path).
[[nodiscard]] int RemoveFile(std::string_view path);

// Renames from to to, replacing a file at to, in one step: 0, or the error
// number (EINVAL for a refused path).
[[nodiscard]] int RenameFile(std::string_view from, std::string_view to);

/*
 * Sha256OfBytes, Sha256OfFile: the SHA-256 digest of bytes, or of a
 * regular file's bytes, as 64 lowercase hexadecimal digits.
 *
 * Given:   the bytes, or the path of a file to read whole
 * Returned:
 *          hex  the digest; empty on failure
 * Returns: 0, or an error number: the path's (EINVAL as for the opens),
 *          the open's or a read's (a file held by a writer is
 *          kErrorInUse), or the cryptography library's.
 * Notes:   the digest is the system's library's work (OpenSSL's libcrypto
 *          on POSIX, the CNG API on Windows), never this program's.
 */
[[nodiscard]] int Sha256OfBytes(std::string_view bytes, std::string& hex);
[[nodiscard]] int Sha256OfFile(std::string_view path, std::string& hex);

// The words for an error number returned by the operations above: the
// system's own for its numbers; "in use by another run", "not a regular
// file" and "it is a symbolic link" for the three of this file.
std::string ErrorText(int error);
