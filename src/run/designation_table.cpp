// The designations a catalogue run has met.
#include "run/designation_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

bool KeyBelow(const DesignationEntry& a, const DesignationEntry& b) {
    return a.key < b.key;
}

// The recent entries merged into the sorted part, from the back, so that
// nothing but the sorted part's own room is needed.  The sorted part
// grows by an eighth at a time, not by doubling, so that its room stays
// near its size.
void MergeRecent(DesignationTable& table) {
    std::sort(table.recent.begin(), table.recent.end(), KeyBelow);
    const std::size_t old = table.size;
    const std::size_t added = table.recent.size();
    if (table.capacity < old + added) {
        const std::size_t capacity = old + std::max(added, old / 8);
        void* grown = std::realloc(table.sorted.get(), capacity * sizeof(DesignationEntry));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        static_cast<void>(table.sorted.release());
        table.sorted.reset(static_cast<DesignationEntry*>(grown));
        table.capacity = capacity;
    }
    DesignationEntry* sorted = table.sorted.get();
    std::size_t i = old;    // entries of the old sorted part not yet placed
    std::size_t j = added;  // recent entries not yet placed
    for (std::size_t at = old + added; j > 0; --at) {
        if (i > 0 && table.recent[j - 1].key < sorted[i - 1].key) {
            sorted[at - 1] = sorted[--i];
        } else {
            sorted[at - 1] = table.recent[--j];
        }
    }
    table.size = old + added;
    table.recent.clear();
}

}  // namespace

std::uint64_t DesignationKey(std::string_view designation) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : designation) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        hash ^= static_cast<unsigned char>(lower);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t ClaimDesignation(DesignationTable& table, std::string_view designation, std::uint64_t r) {
    const DesignationEntry entry{DesignationKey(designation), r};
    const DesignationEntry* begin = table.sorted.get();
    const DesignationEntry* end = begin + table.size;
    const DesignationEntry* found = std::lower_bound(begin, end, entry, KeyBelow);
    if (found != end && found->key == entry.key) {
        return found->r;
    }
    for (const DesignationEntry& recent : table.recent) {
        if (recent.key == entry.key) {
            return recent.r;
        }
    }
    if (table.recent.capacity() < kDesignationBatch) {
        table.recent.reserve(kDesignationBatch);
    }
    table.recent.push_back(entry);
    if (table.recent.size() == kDesignationBatch) {
        MergeRecent(table);
    }
    return 0;
}
