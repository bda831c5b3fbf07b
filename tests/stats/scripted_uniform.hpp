// A uniform-source stand-in, linked in place of the real one: UniformSource
// returns the values queued here, in order, whatever the state passed, so that tests choose the exact points the Gaussian source sees.
#pragma once

#include <cstdint>
#include <deque>

#include "common/real.hpp"

// Values UniformSource returns next, front first.
extern std::deque<Real> scriptedUniform;

// Calls made since the last ResetScriptedUniform.
extern int scriptedUniformCalls;

// Calls made with the queue empty; they return 0.75 and 0.5 in turn, a
// point the polar method accepts, so that a faulty caller cannot hang.
extern int scriptedUniformOverruns;

void ResetScriptedUniform();
