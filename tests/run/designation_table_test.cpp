// The designations a catalogue run has met: the first record of each,
// case aside, across many merges of the table.
#include <cctype>
#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "run/designation_table.hpp"

namespace {

TEST(DesignationTable, EachDesignationKeepsItsFirstRecordCaseAside) {
    // 20000 records over 7000 designations in a scrambled order, some in
    // upper case: the table against a map of the lower-case names.
    DesignationTable table;
    std::map<std::string, std::uint64_t> first;
    std::uint64_t state = 12345;
    for (std::uint64_t r = 1; r <= 20000; ++r) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        std::string name = "obj" + std::to_string((state >> 33) % 7000);
        std::string lower = name;
        if ((state >> 20) % 3 == 0) {
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const auto [at, added] = first.emplace(lower, r);
        EXPECT_EQ(ClaimDesignation(table, name, r), added ? 0u : at->second) << name << " at " << r;
    }
    EXPECT_EQ(table.size + table.recent.size(), first.size());
    // Case beyond ASCII is kept: these are two designations.
    DesignationTable other;
    EXPECT_EQ(ClaimDesignation(other, "\xc3\xa9ros", 1), 0u);
    EXPECT_EQ(ClaimDesignation(other, "\xc3\x89ros", 2), 0u);
    EXPECT_EQ(ClaimDesignation(other, "\xc3\xa9ROS", 3), 1u);
}

}  // namespace
