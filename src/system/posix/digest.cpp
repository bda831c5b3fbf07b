// SHA-256 through OpenSSL's libcrypto (its EVP interface).
#include <cerrno>
#include <string>
#include <string_view>

#include <openssl/evp.h>

#include "system/platform.hpp"

namespace {

// What a failure inside libcrypto reads as: the library says no more.
constexpr int kLibraryFailure = EIO;

// One digest in progress, freed at every end.
struct DigestContext {
    // Null when the allocation fails; SystemSha256OfFile checks for that before use, and
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    DigestContext() = default;
    // A copy would hold the same pointer and free it a second time.
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

}  // namespace

int SystemSha256OfBytes(std::string_view bytes, Sha256Digest& digest) {
    unsigned int size = 0;
    // The size check ensures that the library filled the whole digest, no less.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        return kLibraryFailure;
    }
    return 0;
}

int SystemSha256OfFile(const std::string& path, Sha256Digest& digest) {
    SystemHandle handle = 0;
    if (const int error = SystemOpenForReading(path, handle); error != 0) {
        return error;
    }
    DigestContext digesting;
    int error = 0;
    // A failure here skips the loop and the final step but still reaches SystemClose.
    if (digesting.context == nullptr || EVP_DigestInit_ex(digesting.context, EVP_sha256(), nullptr) != 1) {
        error = kLibraryFailure;
    }
    static constexpr std::size_t kChunk = 1 << 16;
    unsigned char buffer[kChunk];
    while (error == 0) {
        std::size_t got = 0;
        // No error with got at 0 is the end of the file, so an empty file gets the digest of zero
        // bytes.
        error = SystemRead(handle, buffer, kChunk, got);
        if (error != 0 || got == 0) {
            break;
        }
        if (EVP_DigestUpdate(digesting.context, buffer, got) != 1) {
            error = kLibraryFailure;
        }
    }
    unsigned int size = 0;
    // After a failed read or update, digest keeps what the caller had in it.
    if (error == 0 && (EVP_DigestFinal_ex(digesting.context, digest.data(), &size) != 1 || size != digest.size())) {
        error = kLibraryFailure;
    }
    SystemClose(handle);
    return error;
}
