// Our SHA family against Nettle's, over many lengths and contents.
#include <gtest/gtest.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <vector>

#include "include/internal/sha.h"

namespace {

// Lengths 0 to 260 go up one at a time, so each padding position in the first 64-byte and 128-byte
// blocks occurs. After that the step is 37, and 667 is the last length that still fits in the 700
// bytes.
TEST(ShaAgainstNettle, ManyLengths) {
  std::vector<unsigned char> m(700);
  uint32_t x = 12345;
  // The fixed seed gives the same message on each run. Bits 16 to 23 are taken because the low
  // bits of a generator modulo a power of two repeat after very few steps.
  for (auto &b : m) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
  for (size_t n = 0; n <= m.size(); n += (n < 260 ? 1 : 37)) {
    unsigned char ours[64], theirs[64];
    SHA_CTX s1;
    SHA1_Init(&s1);
    SHA1_Update(&s1, m.data(), n);
    SHA1_Final(ours, &s1);
    sha1_ctx n1;
    sha1_init(&n1);
    sha1_update(&n1, n, m.data());
    sha1_digest(&n1, 20, theirs);
    EXPECT_EQ(0, memcmp(ours, theirs, 20)) << "SHA-1 " << n;

    SHA256_CTX s2;
    SHA256_Init(&s2);
    SHA256_Update(&s2, m.data(), n);
    SHA256_Final(ours, &s2);
    sha256_ctx n2;
    sha256_init(&n2);
    sha256_update(&n2, n, m.data());
    sha256_digest(&n2, 32, theirs);
    EXPECT_EQ(0, memcmp(ours, theirs, 32)) << "SHA-256 " << n;

    SHA512_CTX s5;
    SHA384_Init(&s5);
    SHA384_Update(&s5, m.data(), n);
    SHA384_Final(ours, &s5);
    sha384_ctx n3;
    sha384_init(&n3);
    sha384_update(&n3, n, m.data());
    sha384_digest(&n3, 48, theirs);
    EXPECT_EQ(0, memcmp(ours, theirs, 48)) << "SHA-384 " << n;

    // SHA-384 and SHA-512 share the record type, so s5 is set up afresh here after the SHA-384
    // final.
    SHA512_Init(&s5);
    SHA512_Update(&s5, m.data(), n);
    SHA512_Final(ours, &s5);
    sha512_ctx n5;
    sha512_init(&n5);
    sha512_update(&n5, n, m.data());
    sha512_digest(&n5, 64, theirs);
    EXPECT_EQ(0, memcmp(ours, theirs, 64)) << "SHA-512 " << n;
  }
}

}  // namespace
