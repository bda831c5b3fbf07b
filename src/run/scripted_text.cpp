// The texts of argument mode.
#include "run/scripted_text.hpp"

#include <utility>
#include <vector>

#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "run/tables.hpp"
#include "system/files.hpp"

namespace {

// Names in a list: "A", "A and B", "A, B and C".
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The separator is put before a name, so the test looks for the last index: with three
            // names i = 1 gives ", " and i = 2 gives " and ". An empty list yields an empty
            // string.
            list += i + 1 == names.size() ? " and " : ", ";
        }
        list += names[i];
    }
    return list;
}

// An argument as a POSIX shell reads it back: as it is when it holds only
// characters no shell treats specially, else in single quotes.
std::string ShellWord(const std::string& word) {
    // An empty word is not plain: it must come out as '' or the shell would drop it and the
    // arguments after it would shift by one place.
    const bool plain = !word.empty() && word.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.,/:+=@%-") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoting is closed, a backslashed
            // quote is added and the quoting is opened again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The --format list as a command line gives it, krn, cart, com, kep in
// order.
std::string FormatList(const OutputFormats& formats) {
    std::string list;
    for (const auto& [chosen, word] : {std::pair{formats.krn, "krn"}, std::pair{formats.cart, "cart"},
                                      std::pair{formats.com, "com"}, std::pair{formats.kep, "kep"}}) {
        if (chosen) {
            if (!list.empty()) {
                list += ',';
            }
            list += word;
        }
    }
    return list;
}

}  // namespace

// An interrupt and a request to end have statuses of their own; a hang-up shares the status of a
// run that leaves no complete clone file.
int StoppedStatus(StopCause stop) {
    switch (stop) {
        case StopCause::kInterrupt: return kExitInterrupted;
        case StopCause::kTerminate: return kExitTerminated;
        case StopCause::kHangUp:
        case StopCause::kNone: break;
    }
    return kExitNoCloneFile;
}

// Builds the sentence on what the files still hold, its verb and pronoun following the number of
// names kept. With count 100 and 40 records in two files it ends "hold the first 40 of their 101
// records".
std::string FilesHoldText(std::int32_t count, const LoopEnd& end) {
    std::vector<std::string> kept;
    for (const std::string& file : end.files) {
        // CommitRunFiles discards a file that could not be cut back but leaves its name in
        // end.files, so it has to be filtered out here.
        if (file != end.cutFailed) {
            kept.push_back(file);
        }
    }
    // The nominal orbit is one record more than the clones; the sum is taken in 64 bits because
    // the largest 32-bit count plus 1 would overflow.
    const std::string tail = std::to_string(end.records) + " of " + (kept.size() == 1 ? "its " : "their ") +
                             std::to_string(static_cast<std::int64_t>(count) + 1) + " records";
    return NameList(kept) + (kept.size() == 1 ? " holds the first " : " hold the first ") + tail;
}

// Starts from the loop's own failure text and adds what became of the files, from the most special
// case to the general one. Each early return ends the message where nothing true is left to add.
std::string ScriptedFailureText(std::int32_t count, const LoopEnd& end) {
    std::string text = end.failure;
    // When the files were never all opened, or could not be given their names, a count of records
    // held would describe files that may not exist, so the failure stands alone.
    if (!end.opened || !end.committed) {
        return text;
    }
    if (!end.cutReason.empty()) {
        text += "; " + end.cutFailed + " could not be cut back to whole records (" + end.cutReason +
                ") and is removed";
        // The only file is the one just reported as removed, so no other is left to describe.
        if (end.files.size() == 1) {
            return text;
        }
    }
    // This happens when the KEP table was the only file and refused a clone: CommitRunFiles erased
    // its name.
    if (end.files.empty()) {
        return text;
    }
    // One file left after the loop's own failure: the file it names (a
    // KEP table that refused a clone is no longer among them).
    if (end.files.size() == 1 && end.cutReason.empty() && end.fault != LoopFault::kRefused) {
        return text + "; it holds the first " + std::to_string(end.records) + " of its " +
               std::to_string(static_cast<std::int64_t>(count) + 1) + " records";
    }
    return text + "; " + FilesHoldText(count, end);
}

// Gives one member of the manifest's JSON object, with its indent, trailing comma and line end, so
// it can be set in front of a further member. Sigma points and plain Monte Carlo give an empty
// string.
std::string MethodText(const Sampling& sampling, const PreparedOrbit& prepared) {
    const auto shortest = [](Real x) {
        std::string text;
        AppendShortest(text, x);
        return text;
    };
    if (sampling.method == Method::kLov) {
        const LovLine& line = prepared.lov;
        // The region counts as represented only when preparing the record left no warning;
        // whatever sets prepared.warning for this method therefore also changes the manifest.
        return "  \"method\": {\"name\": \"lov\", \"form\": \"linear line of variations: x(sigma) = mu + sigma "
               "sqrt(lambda1) S v1, (lambda1, v1) the largest eigenpair of S^-1 C S^-1\", \"scaling\": \"" +
               LovScalingText(prepared.orbit.set) + " (Milani et al. 2005, A&A 431, 729); extra parameters by 1\", " +
               "\"lambda1\": " + shortest(line.lambda1) + ", \"lambda2\": " + shortest(line.lambda2) +
               ", \"eigenvalue_ratio\": " + shortest(line.lambda1 / line.lambda2) +
               ", \"sigma_max\": " + shortest(sampling.lovSigma) +
               ", \"spacing\": \"equal probability between neighbours, Phi^-1 of Phi(-sigma_max) + (j - 1/2) "
               "(Phi(sigma_max) - Phi(-sigma_max)) / count\", \"weights\": \"1/count, the nominal 0\", "
               "\"represents_region\": " + (prepared.warning.empty() ? "true" : "false") + "},\n";
    }
    if (sampling.method == Method::kMonteCarlo && sampling.widened) {
        return "  \"method\": {\"name\": \"widened Monte Carlo\", \"widen\": " + shortest(sampling.widen) +
               ", \"drawn_from\": \"N(mu, K^2 C)\", \"weights\": \"w = K^n exp(-d2 (1 - 1/K^2) / 2) in "
               "the companion, d2 in C's metric; the nominal 0\"},\n";
    }
    return "";
}

// The method is tested before the seeding, since a line of variations or sigma points run draws
// nothing whatever seed was given. A numbered seed or given clock is repeated even for a count of
// 0.
std::string RepeatLine(std::int32_t count, const Seeding& seeding, const Sampling& sampling,
                       const LoopEnd& end) {
    if (sampling.method == Method::kLov) {
        return "the nominal orbit and " + std::to_string(count) +
               " points of the line of variations written; they draw nothing at random";
    }
    if (sampling.method == Method::kSigma) {
        // The clone file holds the nominal orbit too: count + 1 records.
        return "the nominal orbit and its " + std::to_string(count) +
               " sigma points written; they draw nothing at random";
    }
    std::string line = std::to_string(count) + " clones written; ";
    if (seeding.kind == SeedKind::kNumber) {
        return line + "repeat with --seed " + std::to_string(seeding.number);
    }
    if (seeding.kind == SeedKind::kClockGiven) {
        return line + "repeat with --clock " + ClockReadingText(seeding.reading);
    }
    // With clones, the clock read before the loop seeded them.
    if (count > 0) {
        return line + "repeat with --clock " + ClockReadingText(end.reading);
    }
    // No clone drew, so no clock was read: any seeding writes the same.
    return line + "the nominal orbit needs no seed";
}

// Gathers the manifest's facts once the loop has ended whole; FinishRun fills in origin and method
// afterwards. The seeding branches follow the same order as RepeatLine, and the two must stay in
// step because both results land in the same facts.
ManifestFacts FactsOfRun(const Arguments& arguments, std::int32_t count, const NominalOrbit& orbit,
                         const LoopEnd& end, const std::string& orbitSha256) {
    ManifestFacts facts;
    facts.orbitFile = arguments.orbitFileName;
    facts.orbitSha256 = orbitSha256;
    facts.orbit = orbit;
    facts.count = count;
    const Seeding& seeding = arguments.seeding;
    const Sampling& sampling = arguments.sampling;
    const bool sigma = sampling.method == Method::kSigma;
    // Every piece appended here begins with its own space, so the pieces can be joined directly
    // after "orbclone" in any combination, none included.
    std::string options;
    if (sampling.method == Method::kLov) {
        facts.seeding = "none";
        options = " --method lov --lov-sigma ";
        AppendShortest(options, sampling.lovSigma);
    } else if (sigma) {
        facts.seeding = "none";
    } else if (seeding.kind == SeedKind::kNumber) {
        facts.seeding = "seed";
        facts.seedValue = std::to_string(seeding.number);
        options = " --seed " + facts.seedValue;
    } else if (seeding.kind == SeedKind::kClockGiven || count > 0) {
        // Without a given clock the reading is the one the loop's end carries, which counts only
        // if clones were drawn; a count of 0 then falls through to "none".
        facts.seeding = "clock";
        facts.seedValue =
            ClockReadingText(seeding.kind == SeedKind::kClockGiven ? seeding.reading : end.reading);
        options = " --clock " + facts.seedValue;
    } else {
        facts.seeding = "none";
    }
    if (!arguments.record.empty()) {
        options += " --record " + ShellWord(arguments.record);
    }
    if (sampling.factor == Factor::kEigen) {
        options += " --factor eigen";
    }
    if (sampling.widened) {
        options += " --widen ";
        AppendShortest(options, sampling.widen);
    }
    facts.repeatLine = RepeatLine(count, seeding, sampling, end);
    // The sigma points' spread is given as it was typed, which the run does
    // not keep: their command line is not repeated here.
    if (!sigma) {
        // Seed 7, formats krn and cart, orbit file "a b.json", name out and count 100 give:
        // orbclone --seed 7 --format krn,cart 'a b.json' out 100.
        facts.repeatCommand = "orbclone" + options + " --format " + FormatList(arguments.formats) + " " +
                              ShellWord(arguments.orbitFileName) + " " + ShellWord(arguments.name) + " " +
                              std::to_string(count);
    }
    const std::string& name = arguments.name;
    const OutputFormats& formats = arguments.formats;
    // The names are built from the same extensions that OutputNamedAsOrbit checks against the
    // orbit file; a new kind of output has to be added in both places. FinishRun shows the files
    // in this order.
    if (formats.krn) {
        facts.files.push_back({name + ".KRN", "krn", {}});
    }
    if (formats.cart) {
        facts.files.push_back({name + ".cart.csv", "cart", {}});
    }
    if (formats.com) {
        facts.files.push_back({name + ".com.csv", "com", {}});
    }
    if (formats.kep) {
        facts.files.push_back({name + ".kep.csv", "kep", {}});
    }
    const bool orbitTables = formats.cart || formats.com || formats.kep;
    if (orbitTables) {
        facts.files.push_back({name + ".phys.csv", "phys", {}});
    }
    // Unlike the phys table, this one does not need an orbit table: a widened run with krn alone
    // lists NAME.KRN and NAME.clones.csv.
    if (orbitTables || sigma || sampling.method == Method::kLov || sampling.widened) {
        facts.files.push_back({name + ".clones.csv", "clones", {}});
    }
    return facts;
}
