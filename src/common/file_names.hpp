// The names that Windows keeps for devices, refused as file names on
// every system so that a run gives the same files everywhere.
#pragma once

#include <string_view>

/*
 * IsReservedName: whether a file name is one Windows gives to a device.
 *
 * Given:   name  one part of a path (no folder separator), as bytes
 * Returns: true when the part before the name's first "." (all of it
 *          when there is none), with its trailing blanks left out, is
 *          CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, COM or LPT
 *          with a superscript 1, 2 or 3 (UTF-8), CONIN$ or CONOUT$, in
 *          any case of its ASCII letters.
 * Notes:   Windows opens such a name, whatever its extension ("CON.txt",
 *          "nul.tar.gz"), as the device; the test does not depend on the
 *          system it runs on.
 */
bool IsReservedName(std::string_view name);
