// Text files by file number: the open-file table and its operations.
//
// Every operation that can fail returns 0 on success or an error number on
// failure; no caller shows anything unless it chooses to, and ErrorText
// gives the words.  Besides the system's own numbers:
//   EINVAL  empty path, "*" or "?" in the path, or a NUL byte in it
//   EBUSY   the file number is already in the table
//   EBADF   the number is not in the table, or is open in the other mode
//   ENODATA end of the file (or a Ctrl+Z) before any byte of a line
//   and the three below, the same on every platform.
//
// A file open for reading is held shared: any number of opens for reading,
// from this process or others, hold it at once, and no open for writing.
// A file open for writing is held without sharing: no other open of it
// succeeds while it is held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file is held by another open that excludes this one: "in use by
// another run".
constexpr int kErrorInUse = -1;

// Opened for reading, the path (after following links) names something
// that is not a regular file: a directory, a FIFO, a device, a socket.
constexpr int kErrorNotRegularFile = -2;

// Opened for writing without following links, the path is a symbolic link.
constexpr int kErrorSymbolicLink = -3;

/*
 * OpenForReading: open an existing regular file for reading under file
 * number n, held shared.
 *
 * Returns 0, or kErrorNotRegularFile (nothing is read from it, and the
 * open never waits: a FIFO without a writer is refused at once),
 * kErrorInUse (a writer holds the file), EINVAL, EBUSY or the system's
 * number.  A regular file has its first 128 bytes read at once.
 */
int OpenForReading(std::string_view path, int n);

// Creates or truncates a file for writing under file number n, following
// a symbolic link at the path as any open does (exclusive lock taken
// before truncating; kErrorInUse when another open holds the file).
int OpenForWriting(std::string_view path, int n);

// As OpenForWriting, but a path that is a symbolic link, dangling or not,
// is refused with kErrorSymbolicLink: nothing is created, opened or cut,
// neither the link nor its target.
int OpenForWritingNoFollow(std::string_view path, int n);

// True when the path itself is a symbolic link (dangling or not); false
// for anything else, a missing path and a refused path included.
bool IsSymbolicLink(std::string_view path);

// Writes text to file n in one system write; nothing is buffered.
int WriteText(int n, std::string_view text);

// Writes CR LF to file n.
int WriteLineEnd(int n);

// Reads the next line of file n into line (empty text on failure).
// A CR, a CR LF or a lone LF ends a line; a Ctrl+Z (26) acts as the end of
// the file and is never consumed.
int ReadLine(int n, std::string& line);

// Byte-level access to a file open for reading, through its read buffer:
// the next byte (0 to 255) without consuming it, or -1 at the end of the
// file or when n is not open for reading.
int PeekByte(int n);

// Consumes the byte that PeekByte returned (nothing at the end of the file).
void SkipByte(int n);

// True when n names a file open for reading.
bool IsOpenForReading(int n);

// Releases file n; a number that is not open is ignored.
void CloseFile(int n);

// Releases every open file.
void CloseAllFiles();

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

// Attributes of a path: 0 when it exists (file or directory), else an
// error number.
// A path holding "*" or "?" fails.
int PathAttributes(std::string_view path);

// True when PathAttributes succeeds.
bool FileExists(std::string_view path);

// The words for an error number returned by the operations above: the
// system's own for its numbers; "in use by another run", "not a regular
// file" and "it is a symbolic link" for the three of this file.
std::string ErrorText(int error);
