// Link-time stand-in for the terminal console.
#include "support/console_capture.hpp"

#include "system/console.hpp"

std::string consoleCapture;
std::deque<std::string> consoleInput;
int consoleKeyWaits = 0;

void ClearConsoleCapture() {
    consoleCapture.clear();
    consoleInput.clear();
    consoleKeyWaits = 0;
}

void ConsoleOpen() {}
void ConsoleRestore() {}

void ConsoleWrite(std::string_view text) { consoleCapture.append(text); }

void ConsoleLineEnd() { consoleCapture.push_back('\n'); }

std::string ConsoleReadLine() {
    std::string line;
    if (!consoleInput.empty()) {
        line = consoleInput.front();
        consoleInput.pop_front();
    }
    consoleCapture.append(line);
    consoleCapture.push_back('\n');
    return line;
}

void ConsoleWaitKey() { ++consoleKeyWaits; }
void ConsoleSetGoneStatus(int) {}

// No terminal here, so no status line.
std::size_t ConsoleStatusWidth() { return 0; }
void ConsoleShowStatus(std::string_view) {}
void ConsoleClearStatus() {}
