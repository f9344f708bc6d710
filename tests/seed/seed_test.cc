// SEED: the RFC 4269 examples and the mode functions over the generic
// modes.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/modes.h"
#include "include/korvane/seed.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

// Decrypts the ciphertext just computed, not the one in the file, with the same key schedule
// serving both directions.
TEST(Seed, Rfc4269Examples) {
  for (auto &c : vectors("seed/rfc4269.txt")) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    SEED_KEY_SCHEDULE ks;
    SEED_set_key(key.data(), &ks);
    unsigned char out[16], back[16];
    SEED_encrypt(pt.data(), out, &ks);
    EXPECT_EQ(hex(out, 16), c["Ciphertext"]);
    SEED_decrypt(out, back, &ks);
    EXPECT_EQ(hex(back, 16), c["Plaintext"]);
  }
}

TEST(Seed, EcbRoundTripsAndWorksInPlace) {
  const Bytes key = pattern(16, 1), pt = pattern(16, 2);
  SEED_KEY_SCHEDULE ks;
  SEED_set_key(key.data(), &ks);
  unsigned char out[16], back[16], inplace[16];
  SEED_ecb_encrypt(pt.data(), out, &ks, 1);
  SEED_ecb_encrypt(out, back, &ks, 0);
  EXPECT_EQ(hex(back, 16), hex(pt));
  std::memcpy(inplace, pt.data(), 16);
  // Input and output are the same buffer, so a result stored before the whole block was read would
  // spoil the rest.
  SEED_ecb_encrypt(inplace, inplace, &ks, 1);
  EXPECT_EQ(hex(inplace, 16), hex(out, 16));
}

// Gives SEED_encrypt the signature the generic modes call. The untyped key must point to an
// expanded SEED_KEY_SCHEDULE, not to the raw key bytes.
void seed_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  SEED_encrypt(in, out, static_cast<const SEED_KEY_SCHEDULE *>(key));
}

// A 20-byte CBC message is padded with zeros to two whole blocks, exactly
// as the generic function does with the block function.
TEST(Seed, CbcOfAPartialBlockMatchesTheGenericMode) {
  const Bytes key = pattern(16, 3), pt = pattern(20, 4), iv = pattern(16, 5);
  SEED_KEY_SCHEDULE ks;
  SEED_set_key(key.data(), &ks);
  // Each call overwrites its IV with the next chaining value, so each gets its own copy, and the
  // two are compared afterwards. 20 bytes need 32 of output: 16, then 4 with 12 zeros.
  Bytes a = iv, b = iv, ours(32, 0), generic(32, 0);
  SEED_cbc_encrypt(pt.data(), ours.data(), 20, &ks, a.data(), 1);
  CRYPTO_cbc128_encrypt(pt.data(), generic.data(), 20, &ks, b.data(), seed_block);
  EXPECT_EQ(hex(ours), hex(generic));
  EXPECT_EQ(hex(a), hex(b));
  Bytes padded = pt;
  padded.resize(32, 0);
  Bytes c = iv, back(32);
  SEED_cbc_encrypt(ours.data(), back.data(), 32, &ks, c.data(), 0);
  EXPECT_EQ(hex(back), hex(padded));
}

TEST(Seed, CfbAndOfbRoundTripAcrossCalls) {
  const Bytes key = pattern(16, 6), pt = pattern(45, 7), iv = pattern(16, 8);
  SEED_KEY_SCHEDULE ks;
  SEED_set_key(key.data(), &ks);
  Bytes a = iv, b = iv, ct(45), back(45);
  int na = 0, nb = 0;
  SEED_cfb128_encrypt(pt.data(), ct.data(), 7, &ks, a.data(), &na, 1);
  // Resumes inside a block: the first call leaves na at 7, this one uses the 9 keystream bytes
  // left over, then 16 and 13 more, and ends with na at 13. Decrypting all 45 bytes at once must
  // reach the same position.
  SEED_cfb128_encrypt(pt.data() + 7, ct.data() + 7, 38, &ks, a.data(), &na, 1);
  SEED_cfb128_encrypt(ct.data(), back.data(), 45, &ks, b.data(), &nb, 0);
  EXPECT_EQ(hex(back), hex(pt));
  EXPECT_EQ(na, nb);
  // The CFB calls moved both the IVs and the positions; OFB has to start from fresh ones.
  a = iv;
  b = iv;
  na = nb = 0;
  SEED_ofb128_encrypt(pt.data(), ct.data(), 45, &ks, a.data(), &na);
  // OFB takes no direction flag, since XOR with the same keystream undoes itself.
  SEED_ofb128_encrypt(ct.data(), back.data(), 45, &ks, b.data(), &nb);
  EXPECT_EQ(hex(back), hex(pt));
}

// A negative position is answered by the generic modes: set to -1, nothing
// written, the chaining value left.
TEST(Seed, NegativePositionDoesNothing) {
  const Bytes key = pattern(16, 9), pt = pattern(8, 10);
  SEED_KEY_SCHEDULE ks;
  SEED_set_key(key.data(), &ks);
  for (bool ofb : {false, true}) {
    Bytes iv = pattern(16, 11), out(8, 0x55);
    const Bytes iv0 = iv;
    // Starts at -4 rather than -1, so that the -1 expected below proves the call set it. The 0x55
    // filler likewise reveals any write to the output.
    int num = -4;
    if (ofb)
      SEED_ofb128_encrypt(pt.data(), out.data(), 8, &ks, iv.data(), &num);
    else
      SEED_cfb128_encrypt(pt.data(), out.data(), 8, &ks, iv.data(), &num, 1);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(hex(iv), hex(iv0));
    EXPECT_EQ(hex(out), hex(Bytes(8, 0x55)));
  }
}

}  // namespace
