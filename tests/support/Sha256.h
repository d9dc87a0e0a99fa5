#pragma once
// SHA-256 (FIPS 180-4), small and self-contained, for the golden-file tests.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vm::test {

// The digest of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const void* data, std::size_t size);
inline std::string Sha256Hex(const std::string& bytes)
{
    return Sha256Hex(bytes.data(), bytes.size());
}

} // namespace vm::test
