// The uniform source's recurrence computed apart from its code, for the
// tests that check the terms a seeding leaves in the shuffle table.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::int64_t kRecurrenceModulus = 2147483647;  // 2^31 - 1

// The recurrence term after (prev, cur), from the two remainders taken
// separately.
inline std::int64_t NextTerm(std::int64_t prev, std::int64_t cur) {
    constexpr std::int64_t M = kRecurrenceModulus;
    return ((271828183 * cur) % M + (314159269 * prev) % M) % M;
}

// The count terms that follow (prev, cur).
inline std::vector<std::int64_t> Terms(std::int64_t prev, std::int64_t cur, int count) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < count; ++i) {
        const std::int64_t next = NextTerm(prev, cur);
        out.push_back(next);
        prev = cur;
        cur = next;
    }
    return out;
}
