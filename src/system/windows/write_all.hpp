// Within the Windows backend: whole texts to the C runtime's descriptors.
#pragma once

#include <string_view>

// Writes all of bytes to descriptor fd (1 standard output, 2 standard
// error), in pieces of at most 1 GiB; stops at the first failure.
// Returned: true when every byte was written; false with errno set (the C
// runtime's number) at a failure.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);
