// The vector-permute path: its twin (the same routines without the vector
// unit) and, where this opener has the unit, the AltiVec code itself must
// agree with FIPS 197 and with the portable path at any alignment.
#include <gtest/gtest.h>

#include <cstring>

#include "aes_support.h"
#include "runtime/library_base.h"
#include "include/internal/aes_vperm.h"
#include "include/internal/cpuid.h"
#include "runtime/per_opener.h"
#include "tests/support/machine_cpu.h"

namespace {

using namespace aestest;

// Puts the key set-up, block and CBC functions of an implementation behind one table, so that the
// same test bodies run over each one available. The function paths() does the base and processor
// set-up before it asks whether the vector entries may be used, and it lists the twin first, so
// the list is never empty. Where the portable functions serve as reference, each side expands its
// own schedules from the same key and only data and IVs are compared.
struct VpermPath {
  const char *name;
  int (*set_enc)(const unsigned char *, int, AES_KEY *);
  int (*set_dec)(const unsigned char *, int, AES_KEY *);
  void (*enc)(const unsigned char *, unsigned char *, const AES_KEY *);
  void (*dec)(const unsigned char *, unsigned char *, const AES_KEY *);
  void (*cbc)(const unsigned char *, unsigned char *, size_t, const AES_KEY *, unsigned char *, int);
};

// The twin always; the vpaes entries only when the opener may use them.
std::vector<VpermPath> paths() {
  krvn::data::implicit_base();
  krvn_cpuid_setup();
  std::vector<VpermPath> p = {{"twin", krvn_vperm_twin_set_encrypt_key, krvn_vperm_twin_set_decrypt_key,
                               krvn_vperm_twin_encrypt, krvn_vperm_twin_decrypt, krvn_vperm_twin_cbc_encrypt}};
  if (krvn_aes_vperm_usable())
    p.push_back({"vector", vpaes_set_encrypt_key, vpaes_set_decrypt_key, vpaes_encrypt, vpaes_decrypt,
                 vpaes_cbc_encrypt});
  return p;
}

TEST(AesVperm, VectorUnitIsUsedWhereTheMachineHasIt) {
  krvn::data::implicit_base();
  krvn_cpuid_setup();
  // Equality catches both mistakes: using a unit that is absent, and ignoring one that is present.
  // In the second case paths() would return the twin alone and the other tests would still pass.
  EXPECT_EQ(krvn_aes_vperm_usable(), qtest::machine_has_altivec());
}

TEST(AesVperm, Fips197Examples) {
  auto cases = qtest::read_kat(vectors("aes/fips197_appendix_c.txt"));
  for (const VpermPath &p : paths()) {
    for (auto &c : cases) {
      Bytes key = unhex(c["Key"]), pt = unhex(c["Plaintext"]);
      const int bits = static_cast<int>(key.size() * 8);
      AES_KEY ek, dk;
      EXPECT_EQ(p.set_enc(key.data(), bits, &ek), 0);
      EXPECT_EQ(p.set_dec(key.data(), bits, &dk), 0);
      EXPECT_EQ(ek.rounds, bits / 32 + 6);
      unsigned char out[16], back[16];
      p.enc(pt.data(), out, &ek);
      EXPECT_EQ(hex(out, 16), c["Ciphertext"]) << p.name;
      p.dec(out, back, &dk);
      EXPECT_EQ(hex(back, 16), c["Plaintext"]) << p.name;
    }
  }
}

// CBC over every length up to 1000 at odd offsets, and single blocks in
// place, against the portable functions.
TEST(AesVperm, AgreesWithThePortablePath) {
  const Bytes data = pattern(1000 + 32, 99);
  for (const VpermPath &p : paths()) {
    for (int bits : {128, 192, 256}) {
      const Bytes key = pattern(32, static_cast<uint32_t>(bits));
      AES_KEY pe, pd, ve, vd;
      AES_set_encrypt_key(key.data(), bits, &pe);
      AES_set_decrypt_key(key.data(), bits, &pd);
      p.set_enc(key.data(), bits, &ve);
      p.set_dec(key.data(), bits, &vd);
      // 128-bit keys go through each length. The longer keys take 0, 7, 14 and so on, for which
      // in_at is 0 while out_at still moves through 0 to 4.
      for (size_t len = 0; len <= 1000; len += (bits == 128 ? 1 : 7)) {
        const size_t in_at = len % 7, out_at = len % 5;
        // The portable call gets only the whole blocks, the path under test the full length. For
        // len 37, whole is 32, both offsets are 2, and the last 5 output bytes must keep their
        // 0xEE fill.
        const size_t whole = len & ~size_t{15};
        Bytes iv = pattern(16, static_cast<uint32_t>(len)), iv2 = iv;
        Bytes want(len + 16), got(len + 32, 0xEE);
        AES_cbc_encrypt(data.data() + in_at, want.data(), whole, &pe, iv.data(), AES_ENCRYPT);
        p.cbc(data.data() + in_at, got.data() + out_at, len, &ve, iv2.data(), AES_ENCRYPT);
        ASSERT_EQ(0, std::memcmp(want.data(), got.data() + out_at, whole)) << p.name << " " << bits << " " << len;
        // Below 16 bytes no block is processed; CbcIgnoresShortInputAndTails checks what happens
        // to the IV then.
        if (len >= 16) {
          ASSERT_EQ(iv, iv2) << p.name << " " << len;
        }
        // Nothing is written past the whole blocks.
        for (size_t i = whole; i < len; ++i) ASSERT_EQ(got[out_at + i], 0xEE);

        Bytes back(len + 32);
        Bytes div = pattern(16, static_cast<uint32_t>(len)), div2 = div;
        AES_cbc_encrypt(want.data(), back.data(), whole, &pd, div.data(), AES_DECRYPT);
        // The ciphertext shifts by at most 3 bytes, so the ranges can overlap and memcpy would not
        // do. It is then decrypted in place at offset 3.
        std::memmove(got.data() + 3, got.data() + out_at, whole);
        p.cbc(got.data() + 3, got.data() + 3, whole, &vd, div2.data(), AES_DECRYPT);
        ASSERT_EQ(0, std::memcmp(got.data() + 3, back.data(), whole)) << p.name << " " << len;
        // Checking the reference against the original text as well rules out two paths agreeing on
        // a wrong result.
        ASSERT_EQ(0, std::memcmp(back.data(), data.data() + in_at, whole));
        if (len >= 16) {
          ASSERT_EQ(div, div2);
        }
      }
      for (size_t at = 0; at < 16; ++at) {
        unsigned char buf[48], want[16];
        std::memcpy(buf + at, data.data() + at, 16);
        AES_encrypt(buf + at, want, &pe);
        p.enc(buf + at, buf + at, &ve);
        EXPECT_EQ(0, std::memcmp(buf + at, want, 16)) << p.name << " " << at;
        // As at grows, the output start moves down from 32, where it fills buf to its last byte.
        // From at 9 on the ranges overlap, input 9 to 24 against output 23 to 38, so the input
        // must be loaded before output overwrites it.
        p.dec(buf + at, buf + 32 - at, &vd);
        EXPECT_EQ(0, std::memcmp(buf + 32 - at, data.data() + at, 16)) << p.name << " " << at;
      }
    }
  }
}

TEST(AesVperm, CbcIgnoresShortInputAndTails) {
  const Bytes key = pattern(16, 5), data = pattern(48, 6);
  for (const VpermPath &p : paths()) {
    AES_KEY k;
    p.set_enc(key.data(), 128, &k);
    Bytes iv = pattern(16, 7), iv0 = iv, out(48, 0xAA);
    p.cbc(data.data(), out.data(), 15, &k, iv.data(), AES_ENCRYPT);
    EXPECT_EQ(iv, iv0);
    EXPECT_EQ(out, Bytes(48, 0xAA));
    // 40 bytes hold two whole blocks: the IV becomes the second ciphertext block, bytes 16 to 31,
    // and the 8-byte tail produces no output.
    p.cbc(data.data(), out.data(), 40, &k, iv.data(), AES_ENCRYPT);
    EXPECT_EQ(0, std::memcmp(iv.data(), out.data() + 16, 16));
    EXPECT_EQ(Bytes(out.begin() + 32, out.end()), Bytes(16, 0xAA));
  }
}

}  // namespace
