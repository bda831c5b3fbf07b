// The dynamical parameters 7 to n of an orbit file: which were fitted
// (the LSP line) and their nominal values (the NGR line), read alike for
// both layouts.
#pragma once

#include <span>
#include <string>

#include "common/real.hpp"

/*
 * ReadDynamicalParameters: what the file says of parameters 7 to n.
 *
 * Given:   lines  the record's lines
 * Given and returned:
 *          orbit  n as read; extraNumber and extraNominal of 7 to n set
 * Notes:   the numbers after the dimension on the first LSP line list the
 *          dynamical parameters that were fitted, parameter 7 first (the
 *          list "2" of a seven-parameter fit: parameter 7 is the second
 *          dynamical parameter); the first NGR line holds the vector of
 *          dynamical parameters, so its number j is the nominal value of
 *          the parameter listed as j.  A file without the list or without
 *          the NGR line leaves 0.
 */
void ReadDynamicalParameters(std::span<const std::string> lines, NominalOrbit& orbit);
