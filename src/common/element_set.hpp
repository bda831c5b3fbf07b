// The element sets an orbit fit can be in, and the names files and
// messages give them.
#pragma once

#include <cstdint>
#include <string_view>

// The six elements of a fit, in the order and units of its set:
//   kEquinoctial  a, h, k, p, q, lambda (au, degrees)
//   kKeplerian    a, e, i, node, omega, M (au, degrees)
//   kCometary     q, e, i, node, omega, tp (au, degrees, tp a Julian Date)
//   kCartesian    x, y, z, vx, vy, vz (au, au / day)
// Every set but the Cartesian one is heliocentric ecliptic J2000 as the
// files give it; the Cartesian one in the frame its file names.
enum class ElementSet : std::uint8_t { kEquinoctial, kKeplerian, kCometary, kCartesian };

// "EQU", "KEP", "COM" or "CAR": the labels the files use.
constexpr std::string_view ElementSetLabel(ElementSet set) {
    switch (set) {
        case ElementSet::kEquinoctial: return "EQU";
        case ElementSet::kKeplerian: return "KEP";
        case ElementSet::kCometary: return "COM";
        case ElementSet::kCartesian: return "CAR";
    }
    return "EQU";
}
