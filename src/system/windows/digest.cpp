// SHA-256 through the CNG API (bcrypt.dll).
#include <windows.h>
#include <bcrypt.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "system/platform.hpp"

namespace {

// What a failure inside CNG reads as: the library says no more.
constexpr int kLibraryFailure = EIO;

// The SHA-256 provider and one hash in progress, both closed at every end.
struct HashObjects {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    HashObjects() = default;
    HashObjects(const HashObjects&) = delete;
    HashObjects& operator=(const HashObjects&) = delete;
    ~HashObjects() {
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

bool Succeeded(NTSTATUS status) { return status >= 0; }

// Opens the provider and a hash whose object CNG keeps itself.
bool Begin(HashObjects& objects) {
    return Succeeded(BCryptOpenAlgorithmProvider(&objects.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
           Succeeded(BCryptCreateHash(objects.algorithm, &objects.hash, nullptr, 0, nullptr, 0, 0));
}

// Adds bytes, in pieces CNG's ULONG sizes can carry.
bool Add(HashObjects& objects, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (!Succeeded(BCryptHashData(objects.hash, const_cast<PUCHAR>(data), piece, 0))) {
            return false;
        }
        data += piece;
        size -= piece;
    }
    return true;
}

bool Finish(HashObjects& objects, Sha256Digest& digest) {
    return Succeeded(BCryptFinishHash(objects.hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
}

}  // namespace

int SystemSha256OfBytes(std::string_view bytes, Sha256Digest& digest) {
    HashObjects objects;
    const bool done = Begin(objects) &&
                      Add(objects, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
                      Finish(objects, digest);
    return done ? 0 : kLibraryFailure;
}

int SystemSha256OfFile(const std::string& path, Sha256Digest& digest) {
    SystemHandle handle = 0;
    if (const int error = SystemOpenForReading(path, handle); error != 0) {
        return error;
    }
    HashObjects objects;
    int error = Begin(objects) ? 0 : kLibraryFailure;
    static constexpr std::size_t kChunk = 1 << 16;
    // On the heap: each digest its own buffer, and no 64 KiB on the stack.
    std::vector<unsigned char> buffer(kChunk);
    while (error == 0) {
        std::size_t got = 0;
        error = SystemRead(handle, buffer.data(), kChunk, got);
        if (error != 0 || got == 0) {
            break;
        }
        if (!Add(objects, buffer.data(), got)) {
            error = kLibraryFailure;
        }
    }
    if (error == 0 && !Finish(objects, digest)) {
        error = kLibraryFailure;
    }
    SystemClose(handle);
    return error;
}
