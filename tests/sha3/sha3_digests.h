// The sponge's digests and extendable-output functions as streaming runners.
#ifndef QUORIX_TESTS_SHA3_SHA3_DIGESTS_H
#define QUORIX_TESTS_SHA3_SHA3_DIGESTS_H

#include <map>
#include <string>

#include "include/internal/sha3.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace sha3test {

// The xof flag decides which setup function is used, and pad and bits are passed on to it
// unchanged.
struct Kind {
  unsigned char pad;
  size_t bits;
  bool xof;
};

inline const std::map<std::string, Kind> &kinds() {
  static const std::map<std::string, Kind> k = {
      {"SHA3-224", {0x06, 224, false}}, {"SHA3-256", {0x06, 256, false}}, {"SHA3-384", {0x06, 384, false}},
      {"SHA3-512", {0x06, 512, false}}, {"SHAKE128", {0x1f, 128, true}},  {"SHAKE256", {0x1f, 256, true}},
  };
  return k;
}

// Extendable-output kinds use the KMAC setup because it takes the output size as an argument of
// its own, apart from the bits that fix the rate. The fixed-size digests derive both from bits.
inline void setup(KECCAK1600_CTX *c, const Kind &k) {
  if (k.xof)
    EXPECT_EQ(krvn_keccak_kmac_init(c, k.pad, k.bits, 0), 1);
  else
    EXPECT_EQ(krvn_sha3_init(c, k.pad, k.bits), 1);
}

// outlen 0 means the digest's own size.
inline qtest::StreamDigest runner(const Kind &k, size_t outlen = 0) {
  // The kind is captured by value, so the runner doesn't depend on the caller's object. Each call
  // sets up a new context.
  return [k, outlen](const qtest::Pieces &pieces) {
    KECCAK1600_CTX c;
    setup(&c, k);
    for (auto &[p, n] : pieces) EXPECT_EQ(krvn_sha3_update(&c, p, n), 1);
    size_t len = outlen != 0 ? outlen : c.md_size;
    qtest::Bytes out(len);
    EXPECT_EQ(krvn_sha3_final(&c, out.data(), len), 1);
    return qtest::hex(out.data(), len);
  };
}

}  // namespace sha3test

#endif
