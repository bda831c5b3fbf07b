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
 *                      (for example "Cannot write COVAR.DAT: Permission denied")
 * Returns: true on success.  An orbit file that cannot be opened reads as
 *          empty lines and is not a failure; a scratch file that cannot be
 *          written or read back is.
 * Notes:   echoes lines 7 to 11 of the file to the console.
 */
bool ReadOrbitFile(std::string_view path, NominalOrbit& orbit, ParamMatrix& covariance,
                   ParamMatrix& normal, std::string& failure);
