// The Windows build as the Wine tests run it: its programs, started under
// Wine through tools/wine-run with the build's own Wine prefix.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The folder of the Windows build under test (ORBCLONE_WINDOWS_BUILD).
std::string WindowsBuildDir();

// The full path of a program of the Windows build: NAME.exe.
std::string WindowsProgram(const std::string& name);

// The command that runs program (a .exe) with its arguments under Wine.
std::vector<std::string> UnderWine(const std::string& program, const std::vector<std::string>& arguments = {});

// Success when Wine and the program are there; otherwise a failure that
// says what is missing and how to get it.
::testing::AssertionResult WindowsProgramReady(const std::string& program);

// A POSIX path as Wine shows it to a program: on drive Z:, with
// backslashes.
std::string WindowsPathOf(const std::string& path);

// The "key=value" lines of a probe's report; a key given more than once
// keeps its last value.
std::map<std::string, std::string> ReadReport(const std::string& path);
