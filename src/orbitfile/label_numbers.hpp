// The numbers of a label line (" EQU   2.5  0.125 ..."): blank-separated
// fields from column 5 on.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/real.hpp"

/*
 * NextField: the next blank-separated field of a text.
 *
 * Given:   text   the text
 *          at     where to go on from (0-based)
 * Returned:
 *          at     just past the field
 *          field  the field's bytes
 * Returns: false when only blanks are left.
 */
bool NextField(std::string_view text, std::size_t& at, std::string_view& field);

// The numbers' part of a label line: column 5 on.
std::string_view NumbersOf(std::string_view line);

// The text of number k (1-based) of a label line; empty when it has fewer.
std::string_view FieldText(std::string_view line, std::size_t k);

// The value of number k (1-based) of a label line (NumericValue); 0 when
// it has fewer.
Real NumberOf(std::string_view line, std::size_t k);
