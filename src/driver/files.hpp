// Text files by file number: the open-file table and its operations.
//
// Every operation that can fail returns 0 on success or an error number on
// failure; no caller shows anything unless it chooses to, and ErrorText
// gives the words.  Besides the system's own numbers:
//   EINVAL  empty path, "*" or "?" in the path, or a NUL byte in it
//   EBUSY   the file number is already in the table
//   EBADF   the number is not in the table, or is open in the other mode
//   EISDIR  a directory opened for reading
//   ENODATA end of the file (or a Ctrl+Z) before any byte of a line
//
// Opening a file holds it without sharing: a second open of a file that is
// held, from this process or another, fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Opens an existing file for reading under file number n (exclusive lock).
int OpenForReading(std::string_view path, int n);

// Creates or truncates a file for writing under file number n (exclusive
// lock taken before truncating).
int OpenForWriting(std::string_view path, int n);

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

// The process's current directory, as the system reports it.
std::string CurrentDirectory();

// Attributes of a path: 0 when it exists (file or directory), else an
// error number.
// A path holding "*" or "?" fails.
int PathAttributes(std::string_view path);

// True when PathAttributes succeeds.
bool FileExists(std::string_view path);

// The words for an error number returned by the operations above, as the
// system says them.
std::string ErrorText(int error);
