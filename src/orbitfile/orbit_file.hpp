// The orbit file: header fields by fixed columns, matrix blocks through
// the scratch files COVAR.DAT and NORMAL.DAT.
#pragma once

#include <string>
#include <string_view>

#include "common/real.hpp"

/*
 * ReadOrbitFile: read the nominal orbit and both matrices.
 *
 * Given:   path        the orbit file's name
 * Returned:
 *          orbit       the nominal orbit, n included
 *          covariance  symmetric covariance matrix of size n
 *          normal      symmetric normal matrix of size n
 *          failure     empty on success; otherwise the message to show
 *                      (for example "Cannot write COVAR.DAT: Permission
 *                      denied", "Cannot read orbit.eq0: not a regular file")
 * Returns: true on success.  An orbit file that cannot be opened for
 *          reading (missing, no permission, held by a writer, or not a
 *          regular file: a directory, a FIFO, a device) is a failure before
 *          anything is echoed or written, and so is a scratch file that
 *          cannot be written or read back.
 * Notes:   echoes lines 7 to 11 of the file to the console.
 */
bool ReadOrbitFile(std::string_view path, NominalOrbit& orbit, ParamMatrix& covariance,
                   ParamMatrix& normal, std::string& failure);
