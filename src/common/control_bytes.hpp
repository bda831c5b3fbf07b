// The control bytes that text files and the console give a meaning to.
#pragma once

constexpr unsigned char kBackspace = 8;        // BS: Backspace, Ctrl+H
constexpr unsigned char kLineFeed = 10;        // LF
constexpr unsigned char kCarriageReturn = 13;  // CR: Enter, Ctrl+M
constexpr unsigned char kEndOfText = 26;       // Ctrl+Z: end of a text file
constexpr unsigned char kEscape = 27;          // Esc, start of key sequences
constexpr unsigned char kDelete = 127;         // DEL: Backspace on most terminals

// The line end of every file the program writes.
constexpr char kFileLineEnd[] = "\r\n";
