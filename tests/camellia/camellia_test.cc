// Camellia: the RFC 3713 examples, the key set-up's answers and the
// whole-message wrappers' direction rules.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/camellia.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;

TEST(Camellia, Rfc3713Examples) {
  for (auto &c : vectors("camellia/rfc3713_appendix_a.txt")) {
    const Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
    // The bit length follows from the key text: 16 bytes give 128, 24 give 192 and 32 give 256.
    const int bits = static_cast<int>(key.size() * 8);
    CAMELLIA_KEY k;
    ASSERT_EQ(Camellia_set_key(key.data(), bits, &k), 0);
    // A grand round is six Feistel rounds, so 3 stands for the 18 rounds of a 128-bit key and 4
    // for the 24 rounds of the longer ones.
    EXPECT_EQ(k.grand_rounds, bits == 128 ? 3 : 4);
    unsigned char out[16], back[16];
    Camellia_encrypt(pt.data(), out, &k);
    EXPECT_EQ(hex(out, 16), c["Ciphertext"]) << bits;
    Camellia_decrypt(out, back, &k);
    EXPECT_EQ(hex(back, 16), c["Plaintext"]) << bits;
    // The bit-length entry points of the core give the same.
    Camellia_EncryptBlock(bits, pt.data(), k.rd_key, out);
    EXPECT_EQ(hex(out, 16), c["Ciphertext"]);
    Camellia_DecryptBlock(bits, out, k.rd_key, back);
    EXPECT_EQ(hex(back, 16), c["Plaintext"]);
    // In place.
    std::memcpy(out, pt.data(), 16);
    // Source and destination are the same buffer, which fails if output is stored before the whole
    // input block has been read.
    Camellia_encrypt(out, out, &k);
    EXPECT_EQ(hex(out, 16), c["Ciphertext"]);
  }
}

// Camellia fills the missing last 64 bits of a 192-bit key with the complement of bits 128 to 191.
// Appending those bytes by hand must therefore give the same subkeys through the 256-bit path.
TEST(Camellia, A192BitKeyIsThe256BitKeyWithTheComplementedTail) {
  const Bytes k192 = pattern(24, 7);
  Bytes k256 = k192;
  // The complement is computed as an int, so 0x0F becomes 0xFFFFFFF0 and the cast keeps 0xF0.
  for (int i = 16; i < 24; ++i) k256.push_back(static_cast<unsigned char>(~k192[i]));
  CAMELLIA_KEY a, b;
  ASSERT_EQ(Camellia_set_key(k192.data(), 192, &a), 0);
  ASSERT_EQ(Camellia_set_key(k256.data(), 256, &b), 0);
  EXPECT_EQ(0, std::memcmp(a.rd_key, b.rd_key, sizeof a.rd_key));
}

// A null pointer is reported before a bad length: the last case has both faults and expects -1,
// not -2. Length 129 shows that a near miss is refused rather than rounded to 128.
TEST(Camellia, SetKeyRefusesBadArgumentsAndLeavesTheRecord) {
  const Bytes key = pattern(64, 3);
  struct Case {
    const unsigned char *key;
    int bits;
    bool null_record;
    int result;
  } cases[] = {{key.data(), 64, false, -2}, {key.data(), 512, false, -2}, {key.data(), 0, false, -2},
               {key.data(), 129, false, -2}, {nullptr, 128, false, -1}, {key.data(), 128, true, -1},
               {nullptr, 64, false, -1}};
  for (const Case &c : cases) {
    CAMELLIA_KEY k;
    // A known fill makes a write by a refused call visible, since the loop below expects each byte
    // to be 0x5A still.
    std::memset(&k, 0x5A, sizeof k);
    EXPECT_EQ(Camellia_set_key(c.key, c.bits, c.null_record ? nullptr : &k), c.result) << c.bits;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&k);
    for (size_t i = 0; i < sizeof k; ++i) ASSERT_EQ(p[i], 0x5A);
  }
}

TEST(Camellia, WrapperDirections) {
  const Bytes key = pattern(16, 11), pt = pattern(48, 12), iv = pattern(16, 13);
  CAMELLIA_KEY k;
  Camellia_set_key(key.data(), 128, &k);
  unsigned char enc[16], dec0[16], dec2[16];
  Camellia_ecb_encrypt(pt.data(), enc, &k, CAMELLIA_ENCRYPT);
  Camellia_ecb_encrypt(enc, dec0, &k, 0);
  // ECB takes 2 as decrypt, whereas the CBC wrapper below takes the same 2 as encrypt. Callers
  // passing something other than 0 or 1 depend on this difference.
  Camellia_ecb_encrypt(enc, dec2, &k, 2);
  EXPECT_EQ(hex(dec0, 16), hex(pt.data(), 16));
  EXPECT_EQ(hex(dec2, 16), hex(pt.data(), 16));

  // CBC with enc 2 encrypts: the first block is E(P1 xor IV).
  Bytes ivc = iv, cbc(48);
  Camellia_cbc_encrypt(pt.data(), cbc.data(), 48, &k, ivc.data(), 2);
  unsigned char x[16];
  for (int i = 0; i < 16; ++i) x[i] = pt[i] ^ iv[i];
  Camellia_encrypt(x, x, &k);
  EXPECT_EQ(hex(cbc.data(), 16), hex(x, 16));
  // The call leaves the last ciphertext block, bytes 32 to 47, in the IV buffer so that a later
  // call can chain on. That is why encryption and decryption each start from their own copy of iv.
  EXPECT_EQ(hex(ivc), hex(cbc.data() + 32, 16));
  Bytes ivd = iv, back(48);
  Camellia_cbc_encrypt(cbc.data(), back.data(), 48, &k, ivd.data(), 0);
  EXPECT_EQ(hex(back), hex(pt));
}

// The stream forms continue across calls and decrypt what they encrypt.
TEST(Camellia, StreamModesRoundTripAcrossSplitCalls) {
  const Bytes key = pattern(32, 21), pt = pattern(77, 22), iv = pattern(16, 23);
  CAMELLIA_KEY k;
  Camellia_set_key(key.data(), 256, &k);
  using Fn = void (*)(const Bytes &, Bytes &, const CAMELLIA_KEY &, Bytes &, int &, int, size_t, size_t);
  // A common signature lets one loop drive all four modes. OFB and CTR leave the direction unnamed
  // because both directions XOR the same keystream.
  struct Mode {
    const char *name;
    Fn run;
  } modes[] = {
      {"cfb128",
       [](const Bytes &in, Bytes &out, const CAMELLIA_KEY &k, Bytes &iv, int &num, int enc, size_t off, size_t n) {
         Camellia_cfb128_encrypt(in.data() + off, out.data() + off, n, &k, iv.data(), &num, enc);
       }},
      {"cfb8",
       [](const Bytes &in, Bytes &out, const CAMELLIA_KEY &k, Bytes &iv, int &num, int enc, size_t off, size_t n) {
         Camellia_cfb8_encrypt(in.data() + off, out.data() + off, n, &k, iv.data(), &num, enc);
       }},
      {"ofb",
       [](const Bytes &in, Bytes &out, const CAMELLIA_KEY &k, Bytes &iv, int &num, int, size_t off, size_t n) {
         Camellia_ofb128_encrypt(in.data() + off, out.data() + off, n, &k, iv.data(), &num);
       }},
      {"ctr",
       [](const Bytes &in, Bytes &out, const CAMELLIA_KEY &k, Bytes &iv, int &num, int, size_t off, size_t n) {
         static_assert(sizeof(int) == sizeof(unsigned int));
         unsigned char ecount[16] = {};
         unsigned int u = static_cast<unsigned int>(num);
         // The keystream buffer must persist with num; keep it in iv's tail.
         std::memcpy(ecount, iv.data() + 16, 16);
         // For this mode iv is 32 bytes long: the counter block comes first, then the saved
         // keystream block. A call that resumes mid-block needs both, together with num.
         Camellia_ctr128_encrypt(in.data() + off, out.data() + off, n, &k, iv.data(), ecount, &u);
         std::memcpy(iv.data() + 16, ecount, 16);
         num = static_cast<int>(u);
       }},
  };
  for (const Mode &m : modes) {
    Bytes whole(77), split(77), back(77);
    Bytes iv1 = iv, iv2 = iv, iv3 = iv;
    // Growing to 32 bytes gives the CTR entry a zeroed place for its keystream; without it the
    // copies at offset 16 would run past the vector.
    iv1.resize(32);
    iv2.resize(32);
    iv3.resize(32);
    int n1 = 0, n2 = 0, n3 = 0;
    m.run(pt, whole, k, iv1, n1, 1, 0, 77);
    // The pieces of 5, 40 and 32 bytes end at offsets 5, 45 and 77, none a multiple of 16, so the
    // second and third calls must resume inside a block.
    m.run(pt, split, k, iv2, n2, 1, 0, 5);
    m.run(pt, split, k, iv2, n2, 1, 5, 40);
    m.run(pt, split, k, iv2, n2, 1, 45, 32);
    EXPECT_EQ(hex(whole), hex(split)) << m.name;
    EXPECT_EQ(n1, n2) << m.name;
    // Decryption starts from a fresh IV and position, because the encrypting calls have advanced
    // theirs.
    m.run(whole, back, k, iv3, n3, 0, 0, 77);
    EXPECT_EQ(hex(back), hex(pt)) << m.name;
  }
}

TEST(Camellia, Cfb1CountsBits) {
  const Bytes key = pattern(16, 31), pt = pattern(4, 32), iv = pattern(16, 33);
  CAMELLIA_KEY k;
  Camellia_set_key(key.data(), 128, &k);
  Bytes ivc = iv, enc(4, 0), ivd = iv, back(4, 0);
  int num = 0;
  // The length is in bits here, so 32 covers the four bytes.
  Camellia_cfb1_encrypt(pt.data(), enc.data(), 32, &k, ivc.data(), &num, 1);
  // CFB-8 and CFB-1 agree on the first bit of the first byte.
  Bytes iv8 = iv, enc8(1);
  int num8 = 0;
  Camellia_cfb8_encrypt(pt.data(), enc8.data(), 1, &k, iv8.data(), &num8, 1);
  // Both modes XOR the first plaintext bit with the top bit of the encrypted IV. After that CFB-1
  // shifts in one bit at a time and CFB-8 a whole byte, so only this bit can be compared.
  EXPECT_EQ(enc[0] & 0x80, enc8[0] & 0x80);
  num = 0;
  Camellia_cfb1_encrypt(enc.data(), back.data(), 32, &k, ivd.data(), &num, 0);
  EXPECT_EQ(hex(back), hex(pt));
}

}  // namespace
