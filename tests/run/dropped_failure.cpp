// A failure of src/run dropped at a call does not build: compiled with
// -fsyntax-only -Werror=unused-result, once with DROPPED undefined, where
// every result is used and the file must compile, and once for each
// DROPPED case, where one call drops its result and the compiler must
// refuse it.
#include <string>
#include <vector>

#include "run/catalogue.hpp"
#include "run/check.hpp"
#include "run/clone_loop.hpp"
#include "run/designation_table.hpp"
#include "run/manifest.hpp"
#include "run/prepare.hpp"
#include "run/room_check.hpp"
#include "run/run_flow.hpp"
#include "run/tables.hpp"

// Uses every result; the case named by DROPPED drops one instead.
int UseAll(const Arguments& arguments, Tables& tables, CloneSink& sink, const PreparedOrbit& prepared,
           Generator& generator, OutputFile& output, ManifestFacts& facts, DesignationTable& designations) {
    int failures = 0;
    const std::vector<std::string> args;
#if defined(DROPPED_RUN_FLOW)
    RunFlow();
#else
    failures += RunFlow();
#endif
#if defined(DROPPED_RUN_SCRIPTED)
    RunScripted(arguments);
#else
    failures += RunScripted(arguments);
#endif
#if defined(DROPPED_RUN_CATALOGUE)
    RunCatalogueCommand(args);
#else
    failures += RunCatalogueCommand(args);
#endif
#if defined(DROPPED_RUN_CHECK)
    RunCheck(arguments);
#else
    failures += RunCheck(arguments);
#endif
#if defined(DROPPED_PREPARE_ORBIT)
    PrepareOrbit("orbit.eq0", {}, {}, {});
#else
    failures += PrepareOrbit("orbit.eq0", {}, {}, {}).failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_CLONE_LOOP)
    CloneLoop(sink, prepared, {}, ElementForms::kWithKeplerian, generator);
#else
    failures += CloneLoop(sink, prepared, {}, ElementForms::kWithKeplerian, generator).failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_OPEN_TABLES)
    OpenTables(tables, "clones", {}, {});
#else
    failures += OpenTables(tables, "clones", {}, {}).failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_FLUSH_TABLES)
    FlushTables(tables);
#else
    failures += FlushTables(tables).failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_COMMIT_TABLES)
    CommitTables(tables);
#else
    failures += CommitTables(tables).failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_WRITE_MANIFEST)
    WriteManifest(output, facts);
#else
    failures += WriteManifest(output, facts).failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_CLAIM_DESIGNATION)
    ClaimDesignation(designations, "433", 1);
#else
    failures += ClaimDesignation(designations, "433", 1) != 0 ? 1 : 0;
#endif
    return failures;
}
