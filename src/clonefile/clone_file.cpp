// The clone file: the negated epoch, then one four-line record per clone.
//
// Every piece goes to the file in its own unbuffered write, in the order
// and the grouping laid out below; every line ends with CR LF.

#include "clonefile/clone_file.hpp"

#include <string>

#include "clonefile/number_formatting.hpp"
#include "driver/files.hpp"

/*
 * WriteEpochLine: the clone file's first line.
 *
 * Given:   fileNumber  the open clone file
 *          epoch       epoch, Julian Date
 * Returns: 0, or the error number of the first write that failed.
 *
 * Notes: the epoch is written negated by the general number rule, so a
 * positive epoch reads "-2459000.5 " (sign, digits, one blank).
 */
int WriteEpochLine(int fileNumber, Real epoch) {
    // 1. The negated epoch.
    if (const int err = WriteText(fileNumber, NumberText(-epoch)); err != 0) {
        return err;
    }
    // 2. CR LF.
    return WriteLineEnd(fileNumber);
}

namespace {

// The extra-parameter line: four general-form numbers, or a fixed literal
// for the six-parameter orbit.  The single extra offset of a seven-
// parameter orbit stands in the second place.
std::string ExtraParameterText(std::int32_t n, const ParamVector& d) {
    switch (n) {
        case 7:
            return NumberText(0.0L) + NumberText(d(7)) + NumberText(0.0L) + NumberText(0.0L);
        case 8:
            return NumberText(d(7)) + NumberText(d(8)) + NumberText(0.0L) + NumberText(0.0L);
        case 9:
            return NumberText(d(7)) + NumberText(d(8)) + NumberText(d(9)) + NumberText(0.0L);
        default:
            return "0  0  0  0.111262";
    }
}

}  // namespace

/*
 * WriteCloneRecord: the four lines of clone k.
 *
 * Given:   fileNumber     the open clone file
 *          cloneFileName  the typed name with ".KRN" appended
 *          H              magnitude value
 *          n              parameter count (6 to 9)
 *          k              clone index, 0 or more
 *          elements       the clone's Keplerian set, degrees
 *          code           its distance code
 *          d              its offsets; d(7) to d(n) are written
 * Returns: 0, or the error number of the first write that failed; the
 *          record's later writes are then not attempted.
 *
 * Notes:
 * 1) The designation line goes out in four writes: "0  0  ", H, "0  ",
 *    then name prefix, index, six blanks and code as one text.
 * 2) The name prefix is the first three characters of cloneFileName, so a
 *    typed name shorter than three characters borrows from ".KRN".
 * 3) The index has no fixed width: from clone 10 on the separator and the
 *    code move right.
 */
int WriteCloneRecord(int fileNumber, std::string_view cloneFileName, Real H, std::int32_t n,
                     std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                     const ParamVector& d) {
    int err = 0;

    // 1. Designation line: fields 1 to 3 one by one, then the clone
    //    designation (prefix and index), the separator and the code as
    //    one text.
    std::string designation(cloneFileName.substr(0, 3));
    designation += IndexText(static_cast<Real>(k));
    designation += "      ";
    designation += CodeText(static_cast<Real>(code));
    if (err == 0) err = WriteText(fileNumber, "0  0  ");
    if (err == 0) err = WriteText(fileNumber, NumberText(H));
    if (err == 0) err = WriteText(fileNumber, "0  ");
    if (err == 0) err = WriteText(fileNumber, designation);
    if (err == 0) err = WriteLineEnd(fileNumber);

    // 2. First element line: e, i, omega under the long mask.
    if (err == 0) {
        err = WriteText(fileNumber,
                        MaskFormat(kLongMask, {elements.e, elements.i, elements.omega}));
    }
    if (err == 0) err = WriteLineEnd(fileNumber);

    // 3. Second element line: node, a, M, then the literal "0  0".
    if (err == 0) {
        err = WriteText(fileNumber,
                        MaskFormat(kLongMask, {elements.node, elements.a, elements.M}));
    }
    if (err == 0) err = WriteText(fileNumber, "0  0");
    if (err == 0) err = WriteLineEnd(fileNumber);

    // 4. Extra-parameter line, by the parameter count.
    if (err == 0) err = WriteText(fileNumber, ExtraParameterText(n, d));
    if (err == 0) err = WriteLineEnd(fileNumber);

    return err;
}
