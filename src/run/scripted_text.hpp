// The texts of argument mode: how far its files go, the line that tells
// how to repeat a run, the manifest's facts of a run.
#pragma once

#include <cstdint>
#include <string>

#include "run/arguments.hpp"
#include "run/clone_loop.hpp"
#include "run/manifest.hpp"
#include "run/prepare.hpp"
#include "system/platform.hpp"

// The status of a run without the dialog that a stop ended: 130 after
// Ctrl+C, 143 after a request to end, 1 after a hang-up.
[[nodiscard]] int StoppedStatus(StopCause stop);

// How far the files of a run without the dialog go: "F holds the first k
// of its N records", or "A and B hold the first k of their N records";
// the file whose cut failed is not among them (it was removed).
std::string FilesHoldText(std::int32_t count, const LoopEnd& end);

// A run without the dialog whose write failed: end.failure (the file and
// the reason), then, once the files were begun, how far each goes (the
// one whose write failed as "it" when it is the only one).
std::string ScriptedFailureText(std::int32_t count, const LoopEnd& end);

// The line after a written run: the clones written, and the option that
// draws them again (the clock reading that seeded them, end.reading, when
// the wall clock did).
std::string RepeatLine(std::int32_t count, const Seeding& seeding, const Sampling& sampling, const LoopEnd& end);

// The manifest's facts of a written run of count clones after the nominal
// orbit, the digests of the files left to WriteManifest.
/*
 * MethodText: the manifest's "method" member for the samplers that carry
 * weights: the line of variations (the linear LOV, its scaling, lambda1,
 * lambda2 and their ratio, the sigma range and spacing, whether the line
 * represents the region) and a widened cloud (K and the weights' formula);
 * empty for plain Monte Carlo clones and sigma points, whose manifests
 * stay as they were.
 */
std::string MethodText(const Sampling& sampling, const PreparedOrbit& prepared);

ManifestFacts FactsOfRun(const Arguments& arguments, std::int32_t count, const NominalOrbit& orbit,
                         const LoopEnd& end, const std::string& orbitSha256);
