// What the dialog and argument mode show of a run on the console (standard
// output without one): the orbit file's echo, the covariance listing, the
// written file's name.
#pragma once

#include <string>
#include <vector>

#include "common/real.hpp"

// Shows the echo of the orbit file: each line followed by a line end, then
// an empty line; nothing when there is no echo.
void ShowEcho(const std::vector<std::string>& echo);

// Lists the covariance, one row per line, then an empty line.
void ListCovariance(const ParamMatrix& covariance);

// Names a written file: "File ", the name the file system stores it under,
// " written to ", the folder that holds it, a line end.  From the command
// line (escaped) the two are shown escaped (EscapedText); the dialog shows
// them as the console shows any text.
void ShowWrittenFile(const std::string& fileName, bool escaped = false);
