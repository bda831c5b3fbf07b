// The program's messages through the real executable: a name from the
// user or from a file is shown as it is only where it cannot drive the
// terminal, and each message says what really happened.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run_test.hpp"
#include "support/run_process.hpp"

namespace {

class MessagesTest : public ProgramRunTest {};

// A 433.eq0 whose name line (the designation) is name.
std::string RenamedOrbit(const std::string& name) {
    const std::string bytes = ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0");
    const std::size_t at = bytes.find("\n433\n");
    return bytes.substr(0, at + 1) + name + bytes.substr(at + 4);
}

// The bytes of a text that a terminal would act on, or that are no
// character: controls other than the line end, DEL, and here (every name
// of the cases being ASCII otherwise) any byte from 0x80.
std::string RawBytes(const std::string& text) {
    std::string raw;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte >= 0x7f) {
            raw += c;
        }
    }
    return raw;
}

TEST_F(MessagesTest, ControlBytesOfNamesAreShownEscapedInEveryMode) {
    // ESC [ 31 m turns a terminal's text red, CR moves back over the line;
    // 0xff starts no UTF-8 character.
    const std::string hostile = "\x1b[31m\r\xff";
    const std::string shown = "\\x1b[31m\\x0d\\xff";
    Copy("orbits/433.eq0", "433.eq0");
    WriteFileBytes(Path("named.eq0"), RenamedOrbit("a\x1b[31mb") + RenamedOrbit("c\xff:d"));
    struct Case {
        std::vector<std::string> args;
        std::string named;  // what stands in the message for the hostile name
    };
    const std::vector<Case> cases = {
        {{"--seed", "1", "no" + hostile + ".eq0", "out", "2"}, "Cannot read no" + shown + ".eq0: "},
        {{"--seed", "1", "433.eq0", "missing/" + hostile, "2"}, "Cannot write missing/" + shown + ".KRN: "},
        {{"--check", "433.eq0", "no" + hostile + ".KRN"}, "Cannot read no" + shown + ".KRN: "},
        {{"--catalogue", "--seed", "1", "no" + hostile + ".eq0", "out", "2"}, "no" + shown + ".eq0: record 1: "},
        {{"--catalogue", "--seed", "1", "@list" + hostile, "out", "2"}, "Cannot read list" + shown + ": "},
        {{"--catalogue", "--seed", "1", "named.eq0", "out", "2"}, "named.eq0: record 1 (a\\x1b[31mb): "},
        {{"--catalogue", "--seed", "1", "named.eq0", "out", "2"}, "named.eq0: record 2 (c\\xff:d): "},
        {{"--bogus" + hostile}, "orbclone: unknown option --bogus" + shown + "; usage: "},
        {{"--catalogue", "--bogus" + hostile}, "unknown option in catalogue mode: --bogus" + shown + "; usage: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = Run(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(RawBytes(run.err), "");
        EXPECT_EQ(RawBytes(run.out), "");
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
    // A clone file written under such a name keeps it; the line that
    // names it shows it escaped.
    const Outcome written = Run({"--seed", "1", "433.eq0", "out" + hostile, "2"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_NE(written.out.find("File out" + shown + ".KRN written to "), std::string::npos) << written.out;
    EXPECT_EQ(RawBytes(written.out), "");
    EXPECT_TRUE(std::filesystem::exists(Path("out" + hostile + ".KRN")));
    // An OUTDIR of that name: the catalogue's closing line and the status
    // of the catalogue show it escaped.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--catalogue", "--seed", "1", "433.eq0", "dir" + hostile, "2"},
          std::vector<std::string>{"--catalogue-status", "dir" + hostile}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("dir" + shown), std::string::npos) << run.out;
        EXPECT_EQ(RawBytes(run.out), "");
        EXPECT_EQ(RawBytes(run.err), "");
    }
}

// OUTDIR a link into a folder the run may not look into: the run says
// "Permission denied", as the system does, not that OUTDIR is missing.
// Root is refused nothing by a folder's mode, so the run goes as the user
// nobody (65534) then.
TEST_F(MessagesTest, APermissionFaultIsNamedAsOne) {
    namespace fs = std::filesystem;
    fs::create_directories(Path("secret/dir"));
    fs::create_directories(Path("w"));
    fs::create_symlink("../secret/dir", Path("w/out"));
    Copy("orbits/433.eq0", "433.eq0");
    fs::permissions(Path(""), fs::perms(0755));
    fs::permissions(Path("433.eq0"), fs::perms(0644));
    fs::permissions(Path("w"), fs::perms(0777));
    fs::permissions(Path("secret"), fs::perms(0));
    const bool root = geteuid() == 0;
    if (root && access(ORBCLONE_EXE, X_OK) == 0) {
        // The program must be reachable by nobody as well.
        for (fs::path up = fs::path(ORBCLONE_EXE).parent_path(); !up.empty() && up != up.root_path();
             up = up.parent_path()) {
            if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none) {
                fs::permissions(Path("secret"), fs::perms(0700));
                GTEST_SKIP() << "the user nobody cannot reach the program in " << up;
            }
        }
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if ((root && (setgid(65534) != 0 || setuid(65534) != 0)) || chdir(Path("w").c_str()) != 0) {
            _exit(99);
        }
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || dup2(err, 2) < 0) {
            _exit(99);
        }
        execl(ORBCLONE_EXE, ORBCLONE_EXE, "--catalogue", "--seed", "1", "../433.eq0", "out", "1",
              static_cast<char*>(nullptr));
        _exit(98);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(Path("secret"), fs::perms(0700));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(Path("w/err.txt")), "Cannot create out: " + std::string(std::strerror(EACCES)) + "\n");
}

}  // namespace
