// A scripted dialog on the console, for the console tests.
//
//   console_probe OUT LINES [ignore-hup | status]
//
// Opens the console, writes "P>", every control byte (0 to 31 and 127),
// the byte 0xE9 and "<", then a line end.  With status, on the next row:
// appends "width W" with the status width to OUT; if W > 0 draws the
// status "status one", then "two", then blanks it; appends the width
// again; writes "T", appends the width once more, and ends the line.
// Then LINES times: writes "L>"
// and reads a line, appending the line's bytes hex-encoded and a newline
// to the file OUT (each line is in the file as soon as it is read).
// Finally writes "Key", waits for a key, appends "waited" to OUT, restores
// the console and ends with status 0.  With ignore-hup, SIGHUP is ignored
// before the console is opened, as under nohup.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "system/console.hpp"
#include "hex_text.hpp"

namespace {

void Append(int fd, const std::string& text) {
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        _exit(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const int lines = std::atoi(argv[2]);
    if (argc > 3 && std::strcmp(argv[3], "ignore-hup") == 0) {
        std::signal(SIGHUP, SIG_IGN);
    }
    const bool status = argc > 3 && std::strcmp(argv[3], "status") == 0;
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) {
        return 2;
    }
    ConsoleOpen();
    std::string controls = "P>";
    for (int c = 0; c < 32; ++c) {
        controls.push_back(static_cast<char>(c));
    }
    controls += "\x7f\xe9<";
    ConsoleWrite(controls);
    ConsoleLineEnd();
    if (status) {
        const std::size_t width = ConsoleStatusWidth();
        Append(out, "width " + std::to_string(width) + "\n");
        if (width > 0) {
            ConsoleShowStatus("status one");
            ConsoleShowStatus("two");
            ConsoleClearStatus();
        }
        Append(out, "width " + std::to_string(ConsoleStatusWidth()) + "\n");
        ConsoleWrite("T");
        Append(out, "width " + std::to_string(ConsoleStatusWidth()) + "\n");
        ConsoleLineEnd();
    }
    for (int i = 0; i < lines; ++i) {
        ConsoleWrite("L>");
        Append(out, Hex(ConsoleReadLine()) + "\n");
    }
    ConsoleWrite("Key");
    ConsoleWaitKey();
    Append(out, "waited\n");
    ConsoleRestore();
    return 0;
}
