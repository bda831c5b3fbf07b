// The command line: parsing, the usage and help texts, clock readings.
#include "run/arguments.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_names.hpp"
#include "common/result.hpp"
#include "stats/line_of_variations.hpp"
#include "system/clock.hpp"
#include "system/files.hpp"

namespace {

// The names are compared whole and spelled with their dashes, as they are typed and as the
// messages show them. A new option needs its name here, a place in kValued or kFlags of
// ParseArguments, and a branch in TakeOptions or ParseSamplingOption.
constexpr std::string_view kClockOption = "--clock";
constexpr std::string_view kSeedOption = "--seed";
constexpr std::string_view kRecordOption = "--record";
constexpr std::string_view kNoScratchOption = "--no-scratch";  // takes no value
constexpr std::string_view kMethodOption = "--method";
constexpr std::string_view kSigmaOption = "--sigma";
constexpr std::string_view kFactorOption = "--factor";
constexpr std::string_view kLovSigmaOption = "--lov-sigma";
constexpr std::string_view kWidenOption = "--widen";
constexpr std::string_view kFormatOption = "--format";
constexpr std::string_view kCheckOption = "--check";
constexpr std::string_view kThreadsOption = "--threads";
constexpr std::string_view kBlockOption = "--block";

// HH:MM:SS.mmm with every part in range, or false.
[[nodiscard]] bool ParseClockReading(std::string_view text, ClockReading& reading) {
    // The length is tested first, so the fixed positions read here and below exist. Hours need
    // both digits: "9:05:00.000" has 11 characters and is refused.
    if (text.size() != 12 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return false;
    }
    std::uint64_t hour = 0;
    std::uint64_t minute = 0;
    std::uint64_t second = 0;
    std::uint64_t millisecond = 0;
    // DigitsValue takes digits alone, so a sign or a blank inside a part is refused too. The
    // reading is assigned after all four parts have passed, and a refused text leaves it as it
    // was.
    if (!DigitsValue(text.substr(0, 2), 23, hour) || !DigitsValue(text.substr(3, 2), 59, minute) ||
        !DigitsValue(text.substr(6, 2), 59, second) ||
        !DigitsValue(text.substr(9, 3), 999, millisecond)) {
        return false;
    }
    reading = {static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
               static_cast<int>(millisecond)};
    return true;
}

// A decimal number such as "2", "-0.5" or "1e-3" filling the whole text,
// read to the nearest Real; false for anything else, infinities and
// not-a-numbers included.
[[nodiscard]] bool DecimalValue(std::string_view text, Real& value) {
    // An empty text is what stands between the commas of "1,,0".
    if (text.empty() || text[0] == '+') {
        return false;
    }
    const char* end = text.data() + text.size();
    // from_chars does not depend on the locale and stops at the first character it cannot use, so
    // "1.5x" is caught by stop falling short of the end. It does read "inf" and "nan", which
    // isfinite then refuses. The value may have been set even when the answer is false.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && stop == end && std::isfinite(value);
}

// ALPHA,BETA,KAPPA: three decimal numbers, ALPHA above 0.
[[nodiscard]] bool ParseSigmaParameters(std::string_view text, SigmaParameters& parameters) {
    const std::size_t first = text.find(',');
    // A missing first comma is passed on as npos, so one test below covers both. In "1,0,2" the
    // commas are at 1 and 3, and beta is the one character from 2. A third comma stays in kappa's
    // text, where DecimalValue refuses it.
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    // The parts are stored as they are read: when beta is refused, alpha has already been changed,
    // so the parameters are of use after true alone.
    return DecimalValue(text.substr(0, first), parameters.alpha) &&
           DecimalValue(text.substr(first + 1, second - first - 1), parameters.beta) &&
           DecimalValue(text.substr(second + 1), parameters.kappa) && parameters.alpha > 0.0L;
}

// The other fields keep their defaults, so a caller must look at the action before anything else.
Arguments OnlyAction(Action action) {
    Arguments arguments;
    arguments.action = action;
    return arguments;
}

Arguments UsageError(std::string text) {
    Arguments arguments = OnlyAction(Action::kUsageError);
    arguments.error = std::move(text);
    return arguments;
}

// Two digits of a part of a reading.
std::string TwoDigits(int value) {
    // Holds for 0 to 99, with a leading zero: 7 gives "07".
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

}  // namespace

// Plain decimal digits up to largest, which must be at least 9 so that the subtraction below
// cannot wrap. Leading zeros are accepted ("007" is 7), signs and blanks are not. After false,
// value may hold the digits read so far and must not be used.
bool DigitsValue(std::string_view text, std::uint64_t largest, std::uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the value cannot overflow even when largest is the
        // greatest 64-bit number. With largest 23 and value 2, the digit 3 gives (23 - 3) / 10 = 2
        // and passes, while 4 gives 19 / 10 = 1 and is refused.
        if (value > (largest - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

// Splits the arguments into options and plain ones without judging any option's value. The first
// fault ends the scan with its text in error, and what was gathered until then is incomplete; an
// empty error means the whole line was read.
ScannedLine ScanCommandLine(const std::vector<std::string>& args, std::span<const std::string_view> valued,
                            std::span<const std::string_view> flags) {
    ScannedLine line;
    const auto among = [](std::span<const std::string_view> names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" and anything such as "-5" count as plain, so a negative COUNT meets the
        // message about COUNT instead of being called an unknown option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
            line.plain.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            // The first "--" is dropped; a later one is plain, since the test above then catches
            // it.
            optionsEnded = true;
            continue;
        }
        // The option's name and its value, given after "=" or as the next
        // argument.
        const std::size_t equals = arg.find('=');
        // Without "=" the position is npos and the whole argument is the name.
        const std::string_view option = arg.substr(0, equals);
        std::string_view value;
        if (among(flags, option)) {
            // Even "--no-scratch=" with nothing after it is refused.
            if (equals != std::string_view::npos) {
                line.error = std::string(option) + " takes no value";
                return line;
            }
        } else if (!among(valued, option)) {
            // The argument as typed, with any "=value", so a caller can tell this fault from the
            // others and show the text.
            line.unknown = arg;
            line.error = "unknown option " + line.unknown;
            return line;
        } else if (equals != std::string_view::npos) {
            // Cut at the first "=", so the value may hold more of them. "--seed=" gives an empty
            // value and does not take the next argument.
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like: in "--seed --clock" the
            // seed's text is "--clock". Moving i on keeps it from being read again as an argument
            // of its own.
            value = args[++i];
        } else {
            line.error = std::string(option) + " needs a value";
            return line;
        }
        // Refused even when both values are the same, and for flags too. As a result a name stands
        // at most once in options, which the count made for --check relies on.
        if (Gives(line, option)) {
            line.error = std::string(option) + " given twice";
            return line;
        }
        // A flag is stored with an empty value. The order of the command line is kept, and
        // TakeOptions reports the first bad value in that order.
        line.options.push_back({option, value});
    }
    return line;
}

bool Gives(const ScannedLine& line, std::string_view option) {
    return std::any_of(line.options.begin(), line.options.end(),
                       [option](const GivenOption& given) { return given.name == option; });
}

Result<OutputFormats> ParseFormats(std::string_view list) {
    Result<OutputFormats> parsed;
    OutputFormats& formats = parsed.value;
    formats.given = true;
    // The clone file is the default when no list is given; a list must name krn to have it, so
    // "cart" alone writes no clone file.
    formats.krn = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // For the last item comma is npos, which substr takes as the rest of the text.
        const std::string_view item = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        bool* chosen = item == "krn" ? &formats.krn : item == "cart" ? &formats.cart
                     : item == "com" ? &formats.com : item == "kep" ? &formats.kep : nullptr;
        // An empty item ends here too, so an empty list, "krn," and "krn,,cart" are refused, with
        // the whole list in the message.
        if (chosen == nullptr) {
            parsed.failure = "--format takes a comma list of krn, cart, com and kep, not " + std::string(list);
            return parsed;
        }
        // A flag already set means the name came before, which needs all four to be false at the
        // start of the loop.
        if (*chosen) {
            parsed.failure = "--format names " + std::string(item) + " twice";
            return parsed;
        }
        *chosen = true;
        if (comma == std::string_view::npos) {
            return parsed;
        }
        start = comma + 1;
    }
}

Result<std::uint64_t> ParseSeed(std::string_view value) {
    Result<std::uint64_t> seed;
    // Zero is within DigitsValue's range and needs its own test. The value is not cleared on a
    // failure, so the failure must be looked at first.
    if (!DigitsValue(value, kLargestSeed, seed.value) || seed.value == 0) {
        seed.failure =
            "--seed needs a whole number from 1 to " + std::to_string(kLargestSeed) + ", not " + std::string(value);
    }
    return seed;
}

Result<int> ParseThreads(std::string_view value) {
    Result<int> threads;
    std::uint64_t digits = 0;
    // The digits go to a variable of their own, and the result's value is set after both tests
    // have passed.
    if (!DigitsValue(value, static_cast<std::uint64_t>(kLargestThreads), digits) || digits == 0) {
        threads.failure = "--threads needs a whole number from 1 to " + std::to_string(kLargestThreads) + ", not " +
                          std::string(value);
        return threads;
    }
    threads.value = static_cast<int>(digits);
    return threads;
}

Result<std::string> ParseBlock(std::string_view value) {
    // Compared exactly, so lower case is refused.
    if (value != "CAR" && value != "COM" && value != "KEP") {
        return {{}, "--block needs CAR, COM or KEP, not " + std::string(value)};
    }
    return {std::string(value), {}};
}

// Changes the one part of sampling the option sets and leaves the rest, so options can be applied
// in turn to the same value. After a failure that part may already hold the refused number.
// Whether the options suit each other is not asked here.
Result<> ParseSamplingOption(std::string_view option, std::string_view value, Sampling& sampling) {
    if (option == kMethodOption) {
        if (value != "mc" && value != "sigma" && value != "lov") {
            return {{}, "--method needs mc, sigma or lov, not " + std::string(value)};
        }
        sampling.method = value == "sigma" ? Method::kSigma : value == "lov" ? Method::kLov : Method::kMonteCarlo;
    } else if (option == kLovSigmaOption) {
        // The limit is kLovLargestSigma but the message and the help text say 8 in words, so a
        // change of the constant must reach all three.
        if (!DecimalValue(value, sampling.lovSigma) || !(sampling.lovSigma > 0.0L) ||
            sampling.lovSigma > kLovLargestSigma) {
            return {{}, "--lov-sigma needs a decimal number above 0 and at most 8, not " + std::string(value)};
        }
    } else if (option == kWidenOption) {
        // The lower end is included: K = 1 is accepted. The 100 of the message is kLargestWiden,
        // repeated in the help text.
        if (!DecimalValue(value, sampling.widen) || !(sampling.widen >= 1.0L) || sampling.widen > kLargestWiden) {
            return {{}, "--widen needs a decimal number from 1 to 100, not " + std::string(value)};
        }
        // Tells that the option was given, whatever its number, so --widen 1 also counts as
        // widened.
        sampling.widened = true;
    } else if (option == kFactorOption) {
        if (value != "cholesky" && value != "eigen") {
            return {{}, "--factor needs cholesky or eigen, not " + std::string(value)};
        }
        sampling.factor = value == "eigen" ? Factor::kEigen : Factor::kCholesky;
    } else if (!ParseSigmaParameters(value, sampling.sigma)) {
        return {{}, "--sigma needs ALPHA,BETA,KAPPA, three decimal numbers with ALPHA above 0, not " +
                std::string(value)};
    }
    return {};
}

namespace {

// The options of a run from the command line taken into arguments; the
// failure is the usage error's text.
[[nodiscard]] Result<> TakeOptions(const ScannedLine& line, Arguments& arguments) {
    // Stops at the first value that is refused; the arguments are then half filled, and
    // ParseArguments drops them for a usage error.
    for (const auto& [option, value] : line.options) {
        if (option == kNoScratchOption) {
            arguments.scratch = false;
        } else if (option == kCheckOption) {
            // ParseArguments deals with --check itself. Without this branch the flag would fall
            // through to ParseSamplingOption and its empty value would be refused as a bad
            // --sigma.
            continue;
        } else if (option == kFormatOption) {
            Result<OutputFormats> formats = ParseFormats(value);
            if (!formats.failure.empty()) {
                return {{}, std::move(formats.failure)};
            }
            arguments.formats = formats.value;
        } else if (option == kThreadsOption) {
            Result<int> threads = ParseThreads(value);
            if (!threads.failure.empty()) {
                return {{}, std::move(threads.failure)};
            }
            arguments.threads = threads.value;
        } else if (option == kBlockOption) {
            Result<std::string> block = ParseBlock(value);
            if (!block.failure.empty()) {
                return {{}, std::move(block.failure)};
            }
            arguments.block = std::move(block.value);
        } else if (option == kRecordOption) {
            // An empty designation is how the readers are asked for the file's first record, so
            // accepting "--record=" would quietly clone another record than the one meant.
            if (value.empty()) {
                return {{}, "--record needs a designation"};
            }
            arguments.record = value;
        } else if (option == kClockOption) {
            if (!ParseClockReading(value, arguments.seeding.reading)) {
                return {{}, "--clock needs HH:MM:SS.mmm, not " + std::string(value)};
            }
            // When --clock and --seed are both given, kind ends as the later one; OptionsAgree
            // refuses the pair afterwards.
            arguments.seeding.kind = SeedKind::kClockGiven;
        } else if (option == kSeedOption) {
            Result<std::uint64_t> seed = ParseSeed(value);
            if (!seed.failure.empty()) {
                return {{}, std::move(seed.failure)};
            }
            arguments.seeding.number = seed.value;
            arguments.seeding.kind = SeedKind::kNumber;
        } else if (Result<> sampling = ParseSamplingOption(option, value, arguments.sampling);
                   !sampling.failure.empty()) {
            // The failure is already worded as a usage error and passes through unchanged.
            return sampling;
        }
    }
    return {};
}

// Options that exclude each other: --clock and --seed, --sigma without
// --method sigma, a seeding for the sigma points.
[[nodiscard]] Result<> OptionsAgree(const ScannedLine& line, const Arguments& arguments) {
    // Judged after all options are taken, so their order does not matter: "--sigma 1,0,0 --method
    // sigma" is as good as the reverse.
    const bool sigma = arguments.sampling.method == Method::kSigma;
    // Asks the scanned line, since the seeding's kind can remember one of the two at most.
    if (Gives(line, kClockOption) && Gives(line, kSeedOption)) {
        return {{}, "--clock and --seed exclude each other"};
    }
    if (Gives(line, kSigmaOption) && !sigma) {
        return {{}, "--sigma needs --method sigma"};
    }
    const bool lov = arguments.sampling.method == Method::kLov;
    if (Gives(line, kLovSigmaOption) && !lov) {
        return {{}, "--lov-sigma needs --method lov"};
    }
    // Holds for the default method as well, so --widen alone needs no --method mc beside it.
    if (Gives(line, kWidenOption) && arguments.sampling.method != Method::kMonteCarlo) {
        return {{}, "--widen needs --method mc: it widens the Monte Carlo cloud"};
    }
    // A kind other than the wall clock means that one of the two seeding options was given. The
    // pair has been refused above, so the kind names the right one in the message.
    if ((sigma || lov) && arguments.seeding.kind != SeedKind::kWallClock) {
        return {{}, std::string(sigma ? "--method sigma" : "--method lov") +
                        " draws nothing at random, so it takes no " +
                        std::string(arguments.seeding.kind == SeedKind::kNumber ? kSeedOption : kClockOption)};
    }
    return {};
}

// The dialog takes none of the options of a run's files or its sampling.
[[nodiscard]] Result<> DialogOptions(const ScannedLine& line) {
    // Of the options that take a value, --clock and --seed are the ones left for the dialog; a
    // line with --check has returned before this is called.
    for (const std::string_view option : {kRecordOption, kNoScratchOption, kThreadsOption, kBlockOption}) {
        if (Gives(line, option)) {
            return {{}, std::string(option) + " needs ORBIT_FILE NAME COUNT"};
        }
    }
    if (Gives(line, kFormatOption)) {
        return {{}, "--format needs ORBIT_FILE NAME COUNT"};
    }
    // These name ORBIT_FILE and NAME without COUNT, because a run with --method sigma takes no
    // COUNT.
    for (const std::string_view option :
         {kMethodOption, kSigmaOption, kFactorOption, kLovSigmaOption, kWidenOption}) {
        if (Gives(line, option)) {
            return {{}, std::string(option) + " needs ORBIT_FILE and NAME: the dialog takes no " + std::string(option)};
        }
    }
    return {};
}

// The plain arguments of a run: ORBIT_FILE NAME COUNT, or ORBIT_FILE NAME
// for the sigma points (count 0); the value is COUNT.
[[nodiscard]] Result<std::uint64_t> PlainArguments(const std::vector<std::string>& plain, bool sigma) {
    std::uint64_t count = 0;
    if (sigma) {
        // Three arguments are the likely slip of someone used to the Monte Carlo form, so they get
        // a message that shows the COUNT to drop.
        if (plain.size() == 3) {
            return {0, "--method sigma takes no COUNT, it writes the 2n sigma points: " + plain[2]};
        }
        if (plain.size() != 2) {
            return {0, "expected ORBIT_FILE NAME, got " + std::to_string(plain.size()) +
                           (plain.size() == 1 ? " argument" : " arguments")};
        }
        return {0, {}};
    }
    if (plain.size() != 3) {
        return {0, "expected ORBIT_FILE NAME COUNT, got " + std::to_string(plain.size()) +
                       (plain.size() == 1 ? " argument" : " arguments")};
    }
    // The limit keeps the later conversion to 32 bits exact. Zero is accepted and asks for the
    // nominal orbit without clones; "-5" arrives here as a plain argument and is refused.
    if (!DigitsValue(plain[2], kLargestCount, count)) {
        return {0, "COUNT must be a whole number from 0 to " + std::to_string(kLargestCount) +
                       " in decimal digits, not " + plain[2]};
    }
    return {count, {}};
}

// Whether NAME can name the run's files.
[[nodiscard]] Result<> NameFits(const std::string& name, const OutputFormats& formats) {
    // NAME.KRN must be a file of its own in the folder NAME names: a NAME
    // whose last part is empty, "." or ".." would give a hidden ".KRN",
    // "..KRN" or "...KRN" that every such NAME shares.
    const std::size_t lastSeparator = name.find_last_of(FolderSeparators());
    // A view into name, not a copy. With "/" as a separator "out/run1" gives "run1", and "out/"
    // gives an empty part, refused next.
    const std::string_view lastPart =
        lastSeparator == std::string::npos ? std::string_view(name) : std::string_view(name).substr(lastSeparator + 1);
    if (lastPart.empty() || lastPart == "." || lastPart == "..") {
        return {{}, "NAME must end in a file name, not \"" + name + "\""};
    }
    // A device name of Windows, with any extension, would send the clone
    // file there (and writes a file no Windows program can open here).
    if (IsReservedName(lastPart)) {
        return {{}, "NAME must not end in a device name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to "
                    "LPT9, CONIN$, CONOUT$, with any extension): " + name};
    }
    // The ObjIDs of the tables are NAME's last part and the clone's index,
    // written without quotes: nothing in it may end a field or a row.
    if ((formats.cart || formats.com || formats.kep) && lastPart.find_first_of(",\"\r\n") != std::string_view::npos) {
        // Asked for the tables alone: with krn as the one format a comma in NAME is accepted,
        // since no ObjID is written.
        return {{}, "with --format cart, com or kep, NAME must not end in a part holding a comma, "
                    "a quote or a line break: " + name};
    }
    return {};
}

}  // namespace

// Looks at the raw arguments before any scan, so help is shown even on a line with faults. The
// first of the two wins, and one standing where a value belongs counts too: "--record --help"
// shows the help. After "--" both are ordinary text.
std::optional<Action> HelpOrVersionAsked(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help") {
            return Action::kHelp;
        }
        if (arg == "--version") {
            return Action::kVersion;
        }
    }
    return std::nullopt;
}

// Works on the raw arguments, unlike Gives, which needs a scanned line. It matches whole
// arguments, so a name joined to its value by "=" is not found, while a value that happens to
// equal the name is.
bool OptionGiven(const std::vector<std::string>& args, std::string_view option) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == option) {
            return true;
        }
    }
    return false;
}

// The steps run from the widest question to the narrowest, and the first fault becomes the one
// usage error. Nothing here opens a file: an orbit file that does not exist still parses.
Arguments ParseArguments(const std::vector<std::string>& args) {
    // 1. --help and --version answer whatever else stands there.
    if (const std::optional<Action> asked = HelpOrVersionAsked(args)) {
        return OnlyAction(*asked);
    }

    // 2. Options and plain arguments, in any order up to "--".
    static constexpr std::string_view kValued[] = {kClockOption,   kSeedOption,    kRecordOption,
                                                   kMethodOption,  kSigmaOption,   kFactorOption,
                                                   kFormatOption,  kThreadsOption, kBlockOption,
                                                   kLovSigmaOption, kWidenOption};
    static constexpr std::string_view kFlags[] = {kNoScratchOption, kCheckOption};
    // From here on each name in options is known and stands there once, and the options that need
    // a value have one, though it may be empty.
    const ScannedLine line = ScanCommandLine(args, kValued, kFlags);
    if (!line.error.empty()) {
        return UsageError(line.error);
    }
    Arguments arguments;
    const std::vector<std::string>& plain = line.plain;
    // Comes before the --check branch, which needs the block and record taken, so a bad value is
    // reported ahead of an option that does not belong.
    if (Result<> taken = TakeOptions(line, arguments); !taken.failure.empty()) {
        return UsageError(std::move(taken.failure));
    }

    // --check: the two files and nothing else but the block and the
    // record checked.
    if (Gives(line, kCheckOption)) {
        // The allowed number is built from the options that may be there; a greater total means
        // another one is present. "--check --block COM --seed 5" has 3 options against 2 allowed.
        const std::size_t allowed = 1u + (Gives(line, kBlockOption) ? 1u : 0u) + (Gives(line, kRecordOption) ? 1u : 0u);
        if (line.options.size() > allowed) {
            return UsageError("--check takes no other option but --block and --record");
        }
        if (plain.size() != 2) {
            return UsageError("expected ORBIT_FILE CLONE_FILE after --check, got " + std::to_string(plain.size()) +
                              (plain.size() == 1 ? " argument" : " arguments"));
        }
        arguments.action = Action::kCheck;
        arguments.orbitFileName = plain[0];
        // For a check, name holds the clone file's whole name as typed, so NameFits is not asked
        // and nothing is to be appended to it.
        arguments.name = plain[1];
        return arguments;
    }
    // Placed after the return for --check, which has a stricter rule of its own.
    if (Result<> agree = OptionsAgree(line, arguments); !agree.failure.empty()) {
        return UsageError(std::move(agree.failure));
    }

    // 3. No plain argument: the dialog, which takes no sampling options;
    //    three, or two for the sigma points: a scripted run.
    if (plain.empty()) {
        if (Result<> dialog = DialogOptions(line); !dialog.failure.empty()) {
            return UsageError(std::move(dialog.failure));
        }
        // The action stays at its default, and a --clock or --seed that was given goes along in
        // seeding.
        return arguments;
    }
    // The method decides how many plain arguments are right, so it must have been taken from the
    // options by now.
    Result<std::uint64_t> count = PlainArguments(plain, arguments.sampling.method == Method::kSigma);
    if (!count.failure.empty()) {
        return UsageError(std::move(count.failure));
    }
    if (Result<> fits = NameFits(plain[1], arguments.formats); !fits.failure.empty()) {
        return UsageError(std::move(fits.failure));
    }
    arguments.action = Action::kScripted;
    arguments.orbitFileName = plain[0];
    arguments.name = plain[1];
    // Exact, since PlainArguments lets through nothing above kLargestCount; for the sigma points
    // it is 0.
    arguments.count = static_cast<std::int32_t>(count.value);
    return arguments;
}

// One line without a line break at its end; HelpText puts it first and adds the break itself.
std::string UsageText() {
    return "usage: orbclone [--clock HH:MM:SS.mmm | --seed N] [--record DESIGNATION] [--block CAR|COM|KEP] "
           "[--no-scratch] [--factor cholesky|eigen] [--format LIST] [--threads N] "
           "[[--widen K] ORBIT_FILE NAME COUNT | --method lov [--lov-sigma SMAX] ORBIT_FILE NAME COUNT | "
           "--method sigma [--sigma ALPHA,BETA,KAPPA] ORBIT_FILE NAME] | "
           "orbclone --check [--block CAR|COM|KEP] [--record DESIGNATION] ORBIT_FILE CLONE_FILE";
}

// The largest seed is taken from its constant. The other limits and the defaults are written out
// in the text, so a change to them in the parsers must be made here by hand.
std::string HelpText() {
    return UsageText() +
           "\n"
           "\n"
           "Draws COUNT Monte Carlo clones of the orbit in ORBIT_FILE from its covariance\n"
           "and writes the nominal orbit and the clones to NAME.KRN.  Without ORBIT_FILE,\n"
           "NAME and COUNT the three are asked for in a dialog.\n"
           "\n"
           "  --clock HH:MM:SS.mmm  seed as if the wall clock read this time of day; a run\n"
           "                        repeats the run that drew its first clone at that reading\n"
           "  --seed N              draw from the keyed generator with the key N, 1 to\n"
           "                        " +
           std::to_string(kLargestSeed) +
           "; each orbit's stream is set by N and\n"
           "                        its designation\n"
           "  --record DESIGNATION  clone the record of ORBIT_FILE whose name line is\n"
           "                        DESIGNATION (by default the file's first record)\n"
           "  --block CAR|COM|KEP   the block of an mpc_orb.json to sample (by default COM,\n"
           "                        or a block that agrees with the others when COM does not)\n"
           "  --no-scratch          write neither COVAR.DAT nor NORMAL.DAT (the matrices\n"
           "                        are read in memory as from them)\n"
           "  --method mc|sigma|lov mc: COUNT random clones (the default); sigma: instead of\n"
           "                        COUNT, the 2n sigma points of the unscented transform,\n"
           "                        mean +- sqrt(n + lambda) times each column of the factor;\n"
           "                        lov: COUNT points along the linear line of variations,\n"
           "                        the principal axis of the scaled covariance, spaced by\n"
           "                        equal probability, each of weight 1/COUNT\n"
           "  --lov-sigma SMAX      the line's half length in sigma, above 0 to 8 (default 5)\n"
           "  --widen K             Monte Carlo clones drawn from K^2 times the covariance,\n"
           "                        K from 1 to 100, each with its importance weight in\n"
           "                        NAME.clones.csv\n"
           "  --sigma A,B,K         the sigma points' alpha, beta and kappa (default 1,0,0);\n"
           "                        lambda = A^2 (n + K) - n\n"
           "  --factor cholesky|eigen\n"
           "                        factor the covariance by Cholesky (the default) or by\n"
           "                        its eigendecomposition, which sets eigenvalues that are\n"
           "                        negative by rounding only (down to -n eps lambda_max)\n"
           "                        to 0 and refuses a covariance with any lower one\n"
           "  --format LIST         the files to write, a comma list of krn (NAME.KRN, the\n"
           "                        default), cart (NAME.cart.csv, Cartesian states), com\n"
           "                        (NAME.com.csv, cometary elements) and kep (NAME.kep.csv,\n"
           "                        Keplerian elements, ellipses only); cart, com and kep\n"
           "                        add NAME.phys.csv (H) and NAME.clones.csv, and any\n"
           "                        --format the manifest NAME.json, written last\n"
           "  --threads N           compute and format the clones on N threads (by default\n"
           "                        as many as the processors the run may use); the files\n"
           "                        are the same bytes for every N\n"
           "  --check               check CLONE_FILE (or NAME.cart.csv, NAME.com.csv) against\n"
           "                        ORBIT_FILE: the clones' mean, variances, whitened\n"
           "                        covariance and chi-square law (or, for sigma points and\n"
           "                        widened clouds, the weighted mean and covariance; for\n"
           "                        the line of variations, its points on the line), and\n"
           "                        every distance code; a table, status 0 when all hold\n"
           "  --help                show this help and end\n"
           "  --version             show the version and end\n"
           "\n"
           "orbclone --catalogue [--seed N] [--shard K/M] [--format LIST] [--threads N]\n"
           "                     [--widen K | --method lov [--lov-sigma SMAX]]\n"
           "                     SOURCE... OUTDIR COUNT\n"
           "clones every record of the orbit files (and of the files each @LIST names, @-\n"
           "for standard input) into OUTDIR/DESIGNATION.KRN, records r with\n"
           "(r - 1) mod M = K - 1 only, and writes OUTDIR/manifest-K-of-M.json last;\n"
           "with --widen or --method lov each record's weights go to\n"
           "OUTDIR/DESIGNATION.clones.csv beside its clone file.\n"
           "\n"
           "orbclone --catalogue-status OUTDIR\n"
           "reads every manifest of OUTDIR and lists failed, repeated and missing records\n"
           "and missing or interrupted shards; status 0 only when the catalogue is whole.\n"
           "\n"
           "Without --clock or --seed the wall clock seeds the run; a run with the three\n"
           "arguments ends with the option that repeats it.  Exit status: 0 when the clone\n"
           "file was written, 1 for any other end, 2 for a command line that cannot be\n"
           "used, 130 when Ctrl+C and 143 when SIGTERM ended a run with the three\n"
           "arguments.  See orbclone(1).\n";
}

std::string VersionNumber() {
    return "1.0";
}

// Ends with a line break, unlike VersionNumber, which gives the bare number for use inside other
// text.
std::string VersionText() {
    return "orbclone " + VersionNumber() + "\n";
}

// The inverse of ParseClockReading: for parts in range it gives the same 12 characters, so the
// text can be handed back to --clock.
std::string ClockReadingText(const ClockReading& reading) {
    // The milliseconds are written as the hundreds and then two digits, which keeps the zeros: 45
    // gives "0" and "45", and 7 gives "0" and "07".
    return TwoDigits(reading.hour) + ":" + TwoDigits(reading.minute) + ":" +
           TwoDigits(reading.second) + "." + std::to_string(reading.millisecond / 100) +
           TwoDigits(reading.millisecond % 100);
}
