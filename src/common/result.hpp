// The one shape of a failure the user must read: a value, or the message
// that says why there is none.
#pragma once

#include <string>
#include <variant>

/*
 * Result: what a step yields that can fail for a reason the user is told.
 *
 * value    what the step yields; on failure, as much of it as the step's
 *          own notes say (the orbit file's echo, for one)
 * failure  empty on success; otherwise the whole message to show, for
 *          example "Cannot read orbit.eq0: no MJD line"
 *
 * Result<> is a step that yields nothing but its success.
 */
template <typename T = std::monostate>
struct [[nodiscard]] Result {
    T value{};
    std::string failure;
};
