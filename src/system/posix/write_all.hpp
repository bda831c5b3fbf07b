// Within the POSIX backend: whole texts to a descriptor.
#pragma once

#include <string_view>

/*
 * WriteAll: write all of bytes to descriptor fd.
 *
 * Short writes go on from where they stopped, interrupted ones are made
 * again, and a descriptor that would block (one left non-blocking by
 * another program sharing it) is waited on until it takes more.
 * Returned: true when every byte was written; false at the first failure,
 * with the rest not written.
 */
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);
