// IDEA: the published example, the two schedules and the mode members'
// special rules (one block function, the position check).
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/idea.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

// The cipher call takes no length and no direction: it reads one 8-byte block, so `in` must hold
// at least 8 bytes, and the schedule passed decides between encryption and decryption.
void ecb(const Bytes &in, unsigned char *out, const IDEA_KEY_SCHEDULE &ks) { IDEA_ecb_encrypt(in.data(), out, &ks); }

TEST(Idea, OptionsText) { EXPECT_STREQ(IDEA_options(), "idea(int)"); }

TEST(Idea, PublishedExample) {
  for (auto &c : vectors("idea/idea_published.txt")) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    IDEA_KEY_SCHEDULE ek, dk;
    IDEA_set_encrypt_key(key.data(), &ek);
    // The decryption schedule is derived from the finished encryption schedule, not from the key,
    // so this call has to come second.
    IDEA_set_decrypt_key(&ek, &dk);
    unsigned char out[8], back[8];
    ecb(pt, out, ek);
    EXPECT_EQ(hex(out, 8), c["Ciphertext"]);
    IDEA_ecb_encrypt(out, back, &dk);
    EXPECT_EQ(hex(back, 8), c["Plaintext"]);
  }
}

TEST(Idea, ZeroKeyGivesZeroSchedules) {
  const unsigned char zero[16] = {};
  IDEA_KEY_SCHEDULE ek, dk;
  // Filling both schedules with a non-zero pattern first means a zero found later was written by
  // the setup calls.
  std::memset(&ek, 0x77, sizeof ek);
  std::memset(&dk, 0x77, sizeof dk);
  IDEA_set_encrypt_key(zero, &ek);
  IDEA_set_decrypt_key(&ek, &dk);
  for (int i = 0; i < 54; ++i) EXPECT_EQ((&ek.data[0][0])[i], 0u) << i;
  // Eight rounds of six subkeys and a final step of four make 52. Zero maps to itself in both
  // inversions: -0 is 0, and 0 stands for 65536, which is its own inverse modulo 65537.
  for (int i = 0; i < 52; ++i) EXPECT_EQ((&dk.data[0][0])[i], 0u) << i;
}

TEST(Idea, EncryptionScheduleIsTheKeyRotatedBy25Bits) {
  const Bytes key = pattern(16, 5);
  IDEA_KEY_SCHEDULE ek;
  IDEA_set_encrypt_key(key.data(), &ek);
  const uint32_t *k = &ek.data[0][0];
  // Subkey i is 16 bits of the key starting at bit 25 * (i / 8) + 16 * (i % 8).
  for (int i = 0; i < 54; ++i) {
    // For i = 9 this gives 25 + 16 = 41; for i = 15 it gives 25 + 112 = 137, which wraps to bit 9.
    const int start = (25 * (i / 8) + 16 * (i % 8)) % 128;
    uint32_t v = 0;
    for (int b = 0; b < 16; ++b) {
      // A subkey can run over the end of the key: i = 14 starts at bit 121, so its last nine bits
      // come from bit 0 onwards.
      const int bit = (start + b) % 128;
      v = (v << 1) | ((key[bit / 8] >> (7 - bit % 8)) & 1);
    }
    EXPECT_EQ(k[i], v) << i;
  }
}

TEST(Idea, DecryptionScheduleLayout) {
  const Bytes key = pattern(16, 9);
  IDEA_KEY_SCHEDULE ek, dk;
  IDEA_set_encrypt_key(key.data(), &ek);
  IDEA_set_decrypt_key(&ek, &dk);
  // Negation modulo 65536; the mask turns the 0x10000 obtained for x = 0 back into 0.
  auto neg = [](uint32_t x) { return (0x10000 - x) & 0xFFFF; };
  EXPECT_EQ(dk.data[0][1], neg(ek.data[8][1]));
  EXPECT_EQ(dk.data[0][2], neg(ek.data[8][2]));
  EXPECT_EQ(dk.data[8][1], neg(ek.data[0][1]));
  EXPECT_EQ(dk.data[8][2], neg(ek.data[0][2]));
  // The inner rows exchange the two additive subkeys because IDEA swaps the middle words between
  // rounds; the outer rows 0 and 8, checked above, keep their order. Row 1, for example, takes its
  // negated words from row 7 and its word 4 from row 6.
  for (int r = 1; r < 8; ++r) {
    EXPECT_EQ(dk.data[r][1], neg(ek.data[8 - r][2])) << r;
    EXPECT_EQ(dk.data[r][2], neg(ek.data[8 - r][1])) << r;
    EXPECT_EQ(dk.data[r][4], ek.data[7 - r][4]) << r;
  }
  // The multiplicative ones are inverses modulo 65537 (0 standing for 65536).
  for (int r = 0; r < 9; ++r) {
    for (int j : {0, 3}) {
      // The product needs 64 bits: 65536 * 65536 is 2^32, which leaves 1 modulo 65537.
      const uint64_t a = ek.data[8 - r][j] ? ek.data[8 - r][j] : 65536;
      const uint64_t b = dk.data[r][j] ? dk.data[r][j] : 65536;
      EXPECT_EQ(a * b % 65537, 1u) << r << " " << j;
    }
  }
}

// Keys whose subkeys include 0 and 1 exercise the special cases of the
// multiplication and the inversion.
TEST(Idea, RoundTripForAwkwardKeys) {
  // The third key makes the first eight subkeys all 1, and the fourth makes them alternate between
  // 0 and 1.
  Bytes keys[] = {Bytes(16, 0), Bytes(16, 0xFF), unhex("00010001000100010001000100010001"),
                  unhex("00000001000000010000000100000001"), pattern(16, 77), pattern(16, 78)};
  const Bytes blocks[] = {Bytes(8, 0), Bytes(8, 0xFF), unhex("0000000100000001"), pattern(8, 3)};
  for (const Bytes &key : keys) {
    IDEA_KEY_SCHEDULE ek, dk;
    IDEA_set_encrypt_key(key.data(), &ek);
    IDEA_set_decrypt_key(&ek, &dk);
    for (const Bytes &b : blocks) {
      unsigned char out[8], back[8];
      ecb(b, out, ek);
      IDEA_ecb_encrypt(out, back, &dk);
      EXPECT_EQ(hex(back, 8), hex(b)) << hex(key);
    }
  }
}

TEST(Idea, CbcUsesTheScheduleForTheDirection) {
  const Bytes key = pattern(16, 41), pt = pattern(40, 42), iv = pattern(8, 43);
  IDEA_KEY_SCHEDULE ek, dk;
  IDEA_set_encrypt_key(key.data(), &ek);
  IDEA_set_decrypt_key(&ek, &dk);
  // The call updates the chaining value in place, so each direction gets its own copy. Both must
  // end as the last ciphertext block.
  Bytes ive = iv, ivd = iv, ct(40), back(40);
  IDEA_cbc_encrypt(pt.data(), ct.data(), 40, &ek, ive.data(), IDEA_ENCRYPT);
  IDEA_cbc_encrypt(ct.data(), back.data(), 40, &dk, ivd.data(), IDEA_DECRYPT);
  EXPECT_EQ(hex(back), hex(pt));
  EXPECT_EQ(hex(ive), hex(ivd));
}

TEST(Idea, NegativePositionIsRefused) {
  const Bytes key = pattern(16, 51), pt = pattern(10, 52);
  IDEA_KEY_SCHEDULE ek;
  IDEA_set_encrypt_key(key.data(), &ek);
  for (bool ofb : {false, true}) {
    // The 0xAA fill makes a single written output byte visible.
    Bytes iv = pattern(8, 53), out(10, 0xAA);
    const Bytes iv0 = iv;
    int32_t num = -3;
    if (ofb)
      IDEA_ofb64_encrypt(pt.data(), out.data(), 10, &ek, iv.data(), &num);
    else
      IDEA_cfb64_encrypt(pt.data(), out.data(), 10, &ek, iv.data(), &num, 1);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(hex(iv), hex(iv0));
    EXPECT_EQ(hex(out), hex(Bytes(10, 0xAA)));
  }
}

TEST(Idea, CfbAndOfbRoundTrip) {
  const Bytes key = pattern(16, 61), pt = pattern(29, 62), iv = pattern(8, 63);
  IDEA_KEY_SCHEDULE ek;
  IDEA_set_encrypt_key(key.data(), &ek);
  Bytes a = iv, b = iv, ct(29), back(29);
  int32_t na = 0, nb = 0;
  IDEA_cfb64_encrypt(pt.data(), ct.data(), 29, &ek, a.data(), &na, 1);
  // CFB decryption runs the block cipher forwards too, so it takes the encryption schedule and
  // only the last argument changes.
  IDEA_cfb64_encrypt(ct.data(), back.data(), 29, &ek, b.data(), &nb, 0);
  EXPECT_EQ(hex(back), hex(pt));
  // 29 bytes use three whole blocks and five bytes of the fourth, and the position is left at 5.
  EXPECT_EQ(na, 29 % 8);
  Bytes c = iv, d = iv;
  int32_t nc = 0, nd = 0;
  IDEA_ofb64_encrypt(pt.data(), ct.data(), 29, &ek, c.data(), &nc);
  IDEA_ofb64_encrypt(ct.data(), back.data(), 29, &ek, d.data(), &nd);
  EXPECT_EQ(hex(back), hex(pt));
}

}  // namespace
