// The command line: the dialog, a scripted run, or a message.
//
// `orbclone` alone runs the dialog; `orbclone [OPTIONS] ORBIT_FILE NAME
// COUNT` runs without questions, and `orbclone --method sigma [OPTIONS]
// ORBIT_FILE NAME` writes the sigma points.  --clock and --seed choose the
// seeding in either mode; --method, --sigma and --factor only apply to a
// run from the command line; `orbclone --check ORBIT_FILE CLONE_FILE`
// checks a clone file; --help and --version only print.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "stats/sigma_points.hpp"
#include "system/clock.hpp"

// How the random sources are seeded before the first draw.
enum class SeedKind {
    kWallClock,   // the wall clock as read then (the default)
    kClockGiven,  // the given reading, as if the wall clock showed it
    kNumber,      // a chosen number: the keyed generator, keyed by it
};

// The largest seed --seed takes: 2^64 - 1.
inline constexpr std::uint64_t kLargestSeed = 18446744073709551615u;

struct Seeding {
    SeedKind kind = SeedKind::kWallClock;
    ClockReading reading;      // for kClockGiven
    std::uint64_t number = 0;  // for kNumber
};

// How the clones are drawn.
enum class Method {
    kMonteCarlo,  // COUNT random clones (the default)
    kSigma,       // the 2n sigma points of the unscented transform
    kLov,         // COUNT points along the linear line of variations
};

// How the covariance is factored.
enum class Factor {
    kCholesky,  // the Cholesky factorization (the default)
    kEigen,     // the symmetric eigendecomposition, tiny negative eigenvalues set to 0
};

struct Sampling {
    Method method = Method::kMonteCarlo;
    SigmaParameters sigma;  // for kSigma
    Factor factor = Factor::kCholesky;
    Real lovSigma = 5.0L;   // for kLov: the line's half length in sigma (--lov-sigma)
    bool widened = false;   // for kMonteCarlo: drawn from K^2 C with weights (--widen)
    Real widen = 1.0L;      // K
};

// The largest --widen: K^n stays a plain number for every n.
inline constexpr Real kLargestWiden = 100.0L;

// The files a run with the three arguments writes (--format LIST).
struct OutputFormats {
    bool given = false;  // --format was given: the manifest NAME.json too
    bool krn = true;     // the clone file NAME.KRN
    bool cart = false;   // NAME.cart.csv, Cartesian states
    bool com = false;    // NAME.com.csv, cometary elements
    bool kep = false;    // NAME.kep.csv, Keplerian elements (ellipses only)
    // With any of cart, com and kep: NAME.phys.csv (H) and NAME.clones.csv.
};

// What the command line asks for.
enum class Action {
    kDialog,      // the three questions
    kScripted,    // a run from the three arguments
    kCheck,       // check a clone file against its orbit file
    kHelp,        // print the help and end
    kVersion,     // print the version and end
    kUsageError,  // print the usage line and end with kExitUsage
};

struct Arguments {
    Action action = Action::kDialog;
    Seeding seeding;
    Sampling sampling;          // kScripted: the sampler and the factorization
    std::string orbitFileName;  // kScripted: ORBIT_FILE as given
    std::string name;           // kScripted: NAME, without ".KRN"; kCheck: CLONE_FILE
    std::int32_t count = 0;     // kScripted: COUNT, 0 to 2^31 - 1 (0 for kSigma, whose
                                //   count, 2n, is known once the orbit is read)
    std::string record;         // kScripted: --record's designation, or empty
    std::string block;          // kScripted, kCheck: --block's CAR, COM or KEP, the
                                //   block of an mpc_orb.json sampled; empty for the default
    bool scratch = true;        // kScripted: COVAR.DAT and NORMAL.DAT written (no --no-scratch)
    OutputFormats formats;      // kScripted: the files to write
    int threads = 0;            // kScripted: --threads N; 0 when not given (the
                                //   processors the run may use)
    std::string error;          // kUsageError: what is wrong, one line
};

// The largest COUNT: clones 0 to 2^31 - 1.
inline constexpr std::int64_t kLargestCount = 2147483647;

/*
 * DigitsValue: the value of a text of decimal digits.
 *
 * Given:    text     the text
 *           largest  the largest value taken
 * Returned: value    its value, when the text is taken
 * Returns:  false when the text is empty, holds anything but the digits 0
 *           to 9, or exceeds largest (no sign, blank or exponent is taken).
 */
[[nodiscard]] bool DigitsValue(std::string_view text, std::uint64_t largest, std::uint64_t& value);

// One option of a command line as given: its name ("--seed") and its
// value (empty for an option that takes none).
struct GivenOption {
    std::string_view name;
    std::string_view value;
};

// A command line split into its options and its plain arguments.
struct ScannedLine {
    std::vector<GivenOption> options;  // in the order given, each name once
    std::vector<std::string> plain;    // in the order given
    std::string unknown;               // the first argument that is no known option
    std::string error;                 // the fault, one line; empty when none
};

/*
 * ScanCommandLine: the options and plain arguments of a command line.
 *
 * Given:   args    the arguments after the program's name
 *          valued  the names of the options that take a value
 *          flags   the names of the options that take none
 * Returns: the options and plain arguments; on the first fault, error
 *          says what is wrong: "unknown option ARG" (with unknown set),
 *          "OPTION needs a value", "OPTION takes no value", "OPTION given
 *          twice".  The views of options point into args.
 * Notes:
 *  1. Options may stand before, between or after the plain arguments,
 *     as "--seed VALUE" or "--seed=VALUE"; after "--" every argument is
 *     plain.  A lone "-", and a "-" followed by a digit (a negative
 *     number, refused later as a number), are plain arguments.
 *  2. --help and --version are not scanned here: they answer whatever
 *     else stands on the line, before any scan.
 */
[[nodiscard]] ScannedLine ScanCommandLine(const std::vector<std::string>& args, std::span<const std::string_view> valued,
                            std::span<const std::string_view> flags);

// True when the scanned line gives the option.
[[nodiscard]] bool Gives(const ScannedLine& line, std::string_view option);

/*
 * ParseFormats: the comma list of --format.
 *
 * Given:   list  krn, cart, com and kep, each at most once, in any order
 * Returns: the formats: given, and the chosen files; or the failure, the
 *          one-line reason
 */
[[nodiscard]] Result<OutputFormats> ParseFormats(std::string_view list);

/*
 * ParseSeed: the value of --seed, 1 to kLargestSeed in decimal digits.
 *
 * Returns: the number, or the failure, the one-line reason
 */
[[nodiscard]] Result<std::uint64_t> ParseSeed(std::string_view value);

// The most threads --threads takes.
inline constexpr int kLargestThreads = 1024;

/*
 * ParseThreads: the value of --threads, 1 to kLargestThreads in decimal
 * digits.
 *
 * Returns: the number, or the failure, the one-line reason
 */
[[nodiscard]] Result<int> ParseThreads(std::string_view value);

/*
 * ParseBlock: the value of --block, CAR, COM or KEP.
 *
 * Returns: the label, or the failure, the one-line reason
 */
[[nodiscard]] Result<std::string> ParseBlock(std::string_view value);

/*
 * ParseSamplingOption: the value of --method, --sigma, --factor,
 * --lov-sigma or --widen.
 *
 * Given:    option  "--method", "--sigma", "--factor", "--lov-sigma" or
 *                   "--widen"
 *           value   its value
 * Returned: sampling  with the option's part set
 * Returns:  the failure, what is wrong in one line, for a value out of
 *           form (see ParseArguments, note 5).
 */
[[nodiscard]] Result<> ParseSamplingOption(std::string_view option, std::string_view value, Sampling& sampling);

/*
 * ParseArguments: what a command line asks for.
 *
 * Given:   args  the arguments after the program's name
 * Returns: the action and its values.  --help and --version win over
 *          everything else; then any fault gives kUsageError with its
 *          text: an unknown option, an option without its value, a value
 *          out of form or range, an option given twice, --clock with
 *          --seed, a count of other than 0 or 3 arguments (2 for --method
 *          sigma, which takes no COUNT and no seeding; --sigma only with
 *          it; --method, --sigma and --factor never with the dialog), or
 *          a NAME whose last part (after the last folder separator) is
 *          empty, "." or ".." (or, with --format cart, com or kep, holds a
 *          comma, a quote or a line break); --format never with the
 *          dialog.
 * Notes:
 *  1. Options may stand before, between or after the three arguments, as
 *     "--clock VALUE" or "--clock=VALUE"; after "--" every argument is a
 *     plain one, so a NAME may start with "-".  A lone "-" is a plain
 *     argument, and so is a "-" followed by a digit (a negative COUNT is
 *     refused as a count, not as an option).
 *  2. COUNT is decimal digits only, at most 2147483647; "10,000", "1e4",
 *     "+5" and "abc" are refused.
 *  3. --clock takes HH:MM:SS.mmm, two digits, two, two and three, within
 *     a day; --seed N takes decimal digits, 1 to kLargestSeed.
 *  4. --check takes no value and no other option, and two arguments,
 *     ORBIT_FILE and CLONE_FILE (kCheck, the clone file in name).
 *  5. --method takes mc or sigma, --factor cholesky or eigen, --sigma
 *     three decimal numbers ALPHA,BETA,KAPPA (as "1e-3,2,0"), ALPHA
 *     above 0.  Whether n + lambda = ALPHA^2 (n + KAPPA) is positive
 *     depends on n and is asked once the orbit is read.
 *  5. --format takes a comma list of krn, cart, com and kep (each at most
 *     once, in any order); the clone file is written only when krn is
 *     in the list.
 *  6. --threads takes decimal digits, 1 to kLargestThreads, and never
 *     the dialog, which runs on one thread.
 */
[[nodiscard]] Arguments ParseArguments(const std::vector<std::string>& args);

/*
 * HelpOrVersionAsked: the --help or --version that answers whatever else
 * stands on a command line, in every form of it.
 *
 * Given:   args  the arguments after the program's name
 * Returns: Action::kHelp or Action::kVersion for the first of the two
 *          before a "--"; nothing when neither stands there.
 */
[[nodiscard]] std::optional<Action> HelpOrVersionAsked(const std::vector<std::string>& args);

// True when option stands among args before a "--" (after one it is a
// plain argument): how main tells the forms of the command line apart.
[[nodiscard]] bool OptionGiven(const std::vector<std::string>& args, std::string_view option);

// The usage line (without a line end).
std::string UsageText();

// The program's version number ("1.0").
std::string VersionNumber();

// The text of --help and of --version, each ending in a line end.
std::string HelpText();
std::string VersionText();

// The reading as HH:MM:SS.mmm.
std::string ClockReadingText(const ClockReading& reading);
