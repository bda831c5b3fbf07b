// The SHA-256 of bytes for tests, by the library directly (an independent
// computation of what the manifests say of their files).
#pragma once

#include <string>

#include <openssl/evp.h>

// The SHA-256 of bytes, lowercase hexadecimal.
inline std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}
