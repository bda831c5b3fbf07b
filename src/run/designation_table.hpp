// The designations a catalogue run has met, for its rule that the first
// record of a designation is the one written: a table of 16 bytes a
// designation, whatever the catalogue's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

// One designation met: its key and the first record r that had it.
struct DesignationEntry {
    std::uint64_t key = 0;
    std::uint64_t r = 0;
};

// Frees what std::malloc and std::realloc gave.
struct FreeMemory {
    void operator()(DesignationEntry* entries) const noexcept { std::free(entries); }
};

// The designations met so far: a part sorted by key and the latest few
// unsorted, merged into the sorted part when they are kDesignationBatch.
// The sorted part is grown by std::realloc, which on the systems' large
// blocks moves pages rather than copying them, so that its resident
// memory stays near 16 bytes an entry at every moment.
struct DesignationTable {
    std::unique_ptr<DesignationEntry[], FreeMemory> sorted;
    std::size_t size = 0;      // entries of the sorted part
    std::size_t capacity = 0;  // room of the sorted part, in entries
    std::vector<DesignationEntry> recent;
};

inline constexpr std::size_t kDesignationBatch = 512;

/*
 * DesignationKey: the key of a designation in the table.
 *
 * Returns: FNV-1a 64 of the designation with ASCII letters in lower case,
 *          so that designations that differ only in ASCII case (which a
 *          file system that ignores case makes one file) have one key.
 * Notes:   two other designations share a key with odds of 2^-64 a pair:
 *          for a catalogue of N designations about N^2 / 2^65 for any
 *          pair at all (3e-8 for a million).
 */
std::uint64_t DesignationKey(std::string_view designation);

/*
 * ClaimDesignation: meet the designation of record r.
 *
 * Given and returned:
 *          table        the designations met; the designation added when
 *                       it is new
 * Given:   designation  the record's designation
 *          r            the record's number, above every r given before
 * Returns: 0 when the designation is new (record r now holds it);
 *          otherwise the r of the first record that had it.
 * Notes:   throws std::bad_alloc when no memory is left for the table.
 */
[[nodiscard]] std::uint64_t ClaimDesignation(DesignationTable& table, std::string_view designation, std::uint64_t r);
