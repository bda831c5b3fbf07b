// The one form of the message that a file could not be used.
#pragma once

#include <string>
#include <string_view>

// "Cannot VERB NAME: reason", for example "Cannot read orbit.eq0: not a
// regular file" or "Cannot write COVAR.DAT: Permission denied".
inline std::string CannotText(std::string_view verb, std::string_view name,
                              std::string_view reason) {
    std::string text = "Cannot ";
    text.append(verb).append(" ").append(name).append(": ").append(reason);
    return text;
}
