// One shard's manifest read back for --catalogue-status: its name, its
// fields checked as the program writes them, its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

// A manifest's file, by its name.
struct ManifestName {
    std::string name;
    std::uint64_t shard = 0;   // K
    std::uint64_t shards = 0;  // M
    bool interrupted = false;
};

// The name of a shard's manifest, manifest-K-of-M.json or
// manifest-K-of-M.interrupted.json with 1 <= K <= M, or nothing.
std::optional<ManifestName> ShardManifestName(const std::string& name);

// A record as a manifest lists it.
struct ShardEntry {
    std::uint64_t r = 0;
    std::size_t manifest = 0;  // its index in the manifests read
    bool failed = false;
};

// What the status needs of one manifest.
struct ShardManifest {
    ManifestName file;
    bool complete = false;  // its name and its "complete" say so
    nlohmann::json agreed;  // the fields every shard must share
    std::uint64_t written = 0;
    std::uint64_t failed = 0;
    std::uint64_t filesMissing = 0;  // records written whose clone file is gone
    std::uint64_t tablesAmiss = 0;   // tables (records' companions too) gone, or not of the digest the manifest gives
};

/*
 * ReadManifest: one manifest checked as the program writes it.
 *
 * Given:   outDir, file  the folder, the manifest's name and what it says
 *          index       its index among the manifests read
 * Returned:
 *          manifest    its shard, completeness and agreed fields
 *          entries     its records appended
 *          failures    a line for each record that failed, for each
 *                      written record whose clone file is not in outDir,
 *                      and for each table of "files" that is gone or not
 *                      of its digest
 * Returns: success, or as failure why the file is not a manifest of this
 *          program.
 */
[[nodiscard]] Result<> ReadManifest(const std::string& outDir, const ManifestName& file, std::size_t index, ShardManifest& manifest,
                         std::vector<ShardEntry>& entries, std::string& failures);

// The agreed field in which two manifests differ first, or nothing.
std::optional<std::string> Disagreement(const nlohmann::json& one, const nlohmann::json& other);
