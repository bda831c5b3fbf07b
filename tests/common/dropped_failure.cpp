// A failure dropped at a call does not build: compiled with
// -fsyntax-only -Werror=unused-result, once with DROPPED undefined, where
// every result is used and the file must compile, and once for each
// DROPPED case, where one call drops its result and the compiler must
// refuse it.
#include <cstdint>
#include <string>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file_reader.hpp"
#include "common/real.hpp"
#include "common/result.hpp"
#include "stats/cholesky.hpp"
#include "stats/eigen_factor.hpp"
#include "system/disk_space.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"
#include "system/random_source.hpp"

// A step of the layers above, declared without an attribute of its own:
// Result itself says it must be used.
Result<> AnyStep();
OpenResult AnyOpen();

// Uses every result; the case named by DROPPED drops one instead.
int UseAll(TextFile& file, BlockWriter& writer, const RecordTexts& texts, ParamMatrix& C, ParamMatrix& L) {
    int failures = 0;
    std::uint64_t value = 0;
#if defined(DROPPED_RESULT_TYPE)
    AnyStep();
#else
    failures += AnyStep().failure.empty() ? 0 : 1;
#endif
#if defined(DROPPED_OPEN_RESULT_TYPE)
    AnyOpen();
#else
    failures += AnyOpen().error;
#endif
#if defined(DROPPED_OPEN_FOR_READING)
    OpenForReading("orbit.eq0");
#else
    failures += OpenForReading("orbit.eq0").error;
#endif
#if defined(DROPPED_WRITE_TEXT)
    WriteText(file, "text");
#else
    failures += WriteText(file, "text");
#endif
#if defined(DROPPED_SYSTEM_WRITE)
    SystemWrite(file.handle, "x", 1);
#else
    failures += SystemWrite(file.handle, "x", 1);
#endif
#if defined(DROPPED_ROOM_FOR_FILE)
    RoomForFile("clones.KRN", value);
#else
    failures += RoomForFile("clones.KRN", value);
#endif
#if defined(DROPPED_RANDOM_SEED)
    SystemRandomSeed(value);
#else
    failures += SystemRandomSeed(value);
#endif
#if defined(DROPPED_CHOLDEC)
    CholDec(6, C, L);
#else
    failures += CholDec(6, C, L);
#endif
#if defined(DROPPED_EIGEN_FACTOR)
    EigenFactor(6, C, L);
#else
    failures += EigenFactor(6, C, L).factored ? 0 : 1;
#endif
#if defined(DROPPED_BLOCK_APPEND_RECORD)
    BlockAppendRecord(writer, texts);
#else
    failures += BlockAppendRecord(writer, texts);
#endif
#if defined(DROPPED_OPEN_CLONE_FILE)
    OpenCloneFile("clones.KRN");
#else
    failures += OpenCloneFile("clones.KRN").failure.empty() ? 0 : 1;
#endif
    return failures;
}
