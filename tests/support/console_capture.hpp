// A console stand-in for unit tests: what the code under test writes to
// the console is collected as text, with "\n" for each line end, and typed
// lines come from a queue.
#pragma once

#include <deque>
#include <string>

// Everything written since the last ClearConsoleCapture.
extern std::string consoleCapture;

// Lines that ConsoleReadLine returns, in order; empty text when exhausted.
extern std::deque<std::string> consoleInput;

// Number of ConsoleWaitKey calls since the last ClearConsoleCapture.
extern int consoleKeyWaits;

void ClearConsoleCapture();
