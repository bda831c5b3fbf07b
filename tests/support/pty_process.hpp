// Runs a program with a pseudo-terminal as its controlling terminal, as a
// user at a terminal would: the test types at the master side, reads what
// the program shows, and inspects the terminal's mode on the slave side.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

struct PtyOptions {
    std::string directory;     // working directory of the child
    std::string stdinBytes;    // written to a pipe that is the child's standard input
    std::string stdoutPath;    // file that receives the child's standard output
    long fileSizeLimit = -1;   // RLIMIT_FSIZE in bytes, or -1
    long memoryLimit = -1;     // RLIMIT_AS in bytes, or -1
    unsigned short columns = 80;
    unsigned short rows = 24;
    bool stdinOnPty = false;   // standard input is the terminal (else the pipe)
    bool stderrOnPty = false;  // standard error goes to the terminal (else it is inherited)
    std::string stderrPath = {};  // without stderrOnPty: file that receives standard error
    // The locale whose character set the program takes for the terminal's
    // (LC_CTYPE; LC_ALL removed), chosen rather than inherited.
    std::string characterSet = "C";
    // Run the program as a shell runs a foreground job: in a process group
    // of its own, the terminal's foreground group, below a session leader
    // that waits for it and ends as it ends.  Only then does a stop signal
    // stop it (the system ignores one sent to a group without a parent in
    // the session).
    bool asJob = false;
    // With asJob: the session leader survives a hang-up and does not pass
    // it on (as a shell that leaves its jobs alone), so the program finds
    // its terminal gone only by asking it.
    bool leaderKeepsHangUp = false;
};

struct PtyProcess {
    pid_t pid = -1;        // the child: the program, or with asJob its session leader
    pid_t job = -1;        // with asJob: the program itself, for its signals
    int master = -1;       // the test's side: typing and reading the screen
    int slave = -1;        // kept open by the test to read the terminal's mode
    int stdinRead = -1;    // the child's standard input, kept to see it unread
    int stdinWrite = -1;
    termios before{};      // the terminal's mode before the child started
    std::string shown;     // everything the child has shown so far
};

// Starts program in a new session with a fresh pty as its controlling
// terminal; standard input and output go where the options say (the pipe
// and /dev/null by default).  False when the set-up fails.
bool StartOnPty(const std::string& program, const PtyOptions& options, PtyProcess& p);

// The same for a command with arguments: argv[0] is the program.
bool StartCommandOnPty(const std::vector<std::string>& argv, const PtyOptions& options, PtyProcess& p);

// Reads what the terminal shows for up to ms milliseconds.
void DrainPty(PtyProcess& p, int ms);

// Waits (at most ms milliseconds) until text has been shown count times
// in all.
bool WaitShown(PtyProcess& p, const std::string& text, int count = 1, int ms = 10000);

// Types bytes at the terminal, reading the screen meanwhile.
bool TypeKeys(PtyProcess& p, const std::string& bytes);

// Waits up to ms milliseconds for the child to end, reading the screen
// meanwhile; true with its wait status when it ended.
bool WaitEnd(PtyProcess& p, int* status, int ms = 10000);

// Waits (at most ms milliseconds) until the file at path holds at least
// bytes, reading the screen meanwhile; true when it does.
bool WaitFileSize(PtyProcess& p, const std::string& path, long bytes, int ms = 20000);

// The temporary under which a run from the command line writes the file
// name in folder dir (".NAME.XXXXXX.tmp", six letters or digits), or
// empty text when there is none.
std::string TemporaryOf(const std::string& dir, const std::string& name);

// WaitFileSize for the temporary of the file name in folder dir.
bool WaitTemporarySize(PtyProcess& p, const std::string& dir, const std::string& name, long bytes,
                       int ms = 20000);

// Hangs the terminal up, closing its master side, and waits (at most ms
// milliseconds) for the child to end; true with its wait status when it
// ended.
bool HangUpAndWaitEnd(PtyProcess& p, int* status, int ms = 10000);

// Waits (at most ms milliseconds) until the program has put the terminal
// in raw mode (no line editing, no CR to LF translation): keys typed
// before that would be taken as lines.
bool WaitRawMode(PtyProcess& p, int ms = 10000);

// The terminal's mode now, read on the slave side.
termios CurrentMode(const PtyProcess& p);

// Waits (at most 10 s) until the process is stopped (stopped true) or
// runs again (false), as the system's process table shows it.
bool WaitStopped(pid_t pid, bool stopped);

// True when two modes agree in every flag, control character and speed.
bool SameMode(const termios& a, const termios& b);

// Kills the child if it still runs and closes every descriptor.
void StopPty(PtyProcess& p);

// Milliseconds on the monotonic clock, and a pause.
long long NowMs();
void SleepMs(int ms);
