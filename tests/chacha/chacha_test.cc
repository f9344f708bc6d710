// The ChaCha20 core: RFC 8439, and every routine (integer, the four-block
// twin, the AltiVec code where this opener may use it, and the dispatch)
// agreeing at any length, alignment and across the counter wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/library_base.h"
#include "include/internal/byte_order.h"
#include "include/internal/chacha.h"
#include "include/internal/cpuid.h"
#include "runtime/per_opener.h"
#include "tests/support/cipher_support.h"
#include "tests/support/machine_cpu.h"

namespace {

using namespace ctest;

using Routine = void (*)(unsigned char *, const unsigned char *, uint32_t, const uint32_t *, const uint32_t *);

// The name only labels failures, so that a mismatch shows which routine produced it.
struct Path {
  const char *name;
  Routine fn;
};

std::vector<Path> paths() {
  // The set-up runs before the capability word is read below, because that word decides whether
  // the vector routine joins the list.
  krvn::data::implicit_base();
  krvn_cpuid_setup();
  std::vector<Path> p = {{"int", ChaCha20_ctr32_int}, {"twin", krvn_chacha_quad_twin}, {"dispatch", ChaCha20_ctr32}};
  // Without the AltiVec bit the vector routine must stay off the list, as its instructions cannot
  // run on such a processor.
  if (KRVN_G(KORVANE_ppccap) & KRVN_PPC_ALTIVEC) p.push_back({"vector", ChaCha20_ctr32_vmx});
  return p;
}

// Reads little-endian words, so bytes 01 02 03 04 become 0x04030201. The caller must supply at
// least 4 * n bytes; nothing here checks it.
void words(const Bytes &b, uint32_t *w, size_t n) {
  for (size_t i = 0; i < n; ++i) w[i] = krvn::load_le32(b.data() + 4 * i);
}

TEST(ChaCha, VectorUnitIsChosenWhereTheMachineHasIt) {
  krvn::data::implicit_base();
  krvn_cpuid_setup();
  EXPECT_EQ((KRVN_G(KORVANE_ppccap) & KRVN_PPC_ALTIVEC) != 0, qtest::machine_has_altivec());
}

TEST(ChaCha, Rfc8439Examples) {
  for (auto &c : vectors("chacha/rfc8439.txt")) {
    uint32_t key[8], ctr[4];
    words(unhex(c["Key"]), key, 8);
    // Word 0 is the block counter, parsed as decimal, and words 1 to 3 hold the 12-byte nonce.
    ctr[0] = static_cast<uint32_t>(std::stoul(c["Counter"]));
    words(unhex(c["Nonce"]), ctr + 1, 3);
    const Bytes pt = unhex(c["Plaintext"]);
    for (const Path &p : paths()) {
      Bytes out(pt.size());
      p.fn(out.data(), pt.data(), static_cast<uint32_t>(pt.size()), key, ctr);
      EXPECT_EQ(hex(out), c["Ciphertext"]) << p.name;
    }
  }
}

// Every length from 0 to 1000 at three alignments of input and output,
// against the integer routine; and in place.
TEST(ChaCha, RoutinesAgreeAtEveryLengthAndAlignment) {
  const Bytes kb = pattern(32, 5), data = pattern(1000 + 8, 6);
  uint32_t key[8];
  words(kb, key, 8);
  const uint32_t ctr[4] = {7, 0x01020304, 0x05060708, 0x090A0B0C};
  Bytes want(1000);
  // One 1000-byte answer serves every length, because a shorter message under the same key and
  // counter encrypts to a prefix of it.
  ChaCha20_ctr32_int(want.data(), data.data(), 1000, key, ctr);
  for (const Path &p : paths()) {
    for (size_t len = 0; len <= 1000; ++len) {
      for (size_t off : {0, 1, 3}) {
        // The 8 spare bytes leave room for the offset and for guard bytes of 0xEE on the far side
        // of the output.
        Bytes in(len + 8), out(len + 8, 0xEE);
        std::memcpy(in.data() + off, data.data(), len);
        // Input offsets 0, 1 and 3 pair with output offsets 3, 2 and 0, so the two buffers are
        // never aligned alike.
        p.fn(out.data() + (3 - off), in.data() + off, static_cast<uint32_t>(len), key, ctr);
        ASSERT_EQ(0, std::memcmp(out.data() + (3 - off), want.data(), len)) << p.name << " " << len << " " << off;
        // Nothing outside the output is written.
        for (size_t i = 0; i < 3 - off; ++i) ASSERT_EQ(out[i], 0xEE);
        for (size_t i = 3 - off + len; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << p.name << " " << len;
      }
      Bytes inplace(data.begin(), data.begin() + static_cast<long>(len));
      p.fn(inplace.data(), inplace.data(), static_cast<uint32_t>(len), key, ctr);
      // Length 0 skips memcmp, since an empty vector's data pointer may be null.
      ASSERT_TRUE(len == 0 || std::memcmp(inplace.data(), want.data(), len) == 0) << p.name << " in place " << len;
    }
  }
}

// Keystream for counter c at block i: one block from the integer routine.
Bytes block_at(const uint32_t *key, uint32_t counter, const uint32_t *nonce) {
  const uint32_t ctr[4] = {counter, nonce[0], nonce[1], nonce[2]};
  Bytes zeros(64, 0), out(64);
  // Encrypting zeros yields the bare keystream.
  ChaCha20_ctr32_int(out.data(), zeros.data(), 64, key, ctr);
  return out;
}

TEST(ChaCha, CounterWrapsWithoutTouchingTheNonce) {
  const Bytes kb = pattern(32, 9);
  uint32_t key[8];
  words(kb, key, 8);
  const uint32_t nonce[3] = {0xA, 0xB, 0xC};
  // The first start wraps at block 1 and the second at block 3. The third covers 16 blocks and
  // ends exactly on 0xFFFFFFFF, the last value before a wrap.
  for (uint32_t start : {0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFFFF0u}) {
    const uint32_t ctr[4] = {start, nonce[0], nonce[1], nonce[2]};
    const uint32_t len = 1000;
    Bytes want;
    for (uint32_t b = 0; b * 64 < len; ++b) {
      // start + b is unsigned and wraps modulo 2^32, so the expected blocks carry nothing into the
      // nonce words.
      const Bytes blk = block_at(key, start + b, nonce);
      want.insert(want.end(), blk.begin(), blk.end());
    }
    // Sixteen whole blocks make 1024 bytes, cut here to the 1000 requested.
    want.resize(len);
    for (const Path &p : paths()) {
      Bytes zeros(len, 0), out(len);
      uint32_t copy[4];
      std::memcpy(copy, ctr, sizeof copy);
      p.fn(out.data(), zeros.data(), len, key, copy);
      EXPECT_EQ(hex(out), hex(want)) << p.name << " " << start;
      // The routines must leave the caller's counter words as they were, so advancing between
      // calls is the caller's job.
      EXPECT_EQ(0, std::memcmp(copy, ctr, sizeof copy));
    }
  }
  // The 128-byte case: counter 0xFFFFFFFF, then counter 0.
  const uint32_t ctr[4] = {0xFFFFFFFFu, nonce[0], nonce[1], nonce[2]};
  Bytes zeros(128, 0), out(128);
  ChaCha20_ctr32(out.data(), zeros.data(), 128, key, ctr);
  EXPECT_EQ(hex(out.data(), 64), hex(block_at(key, 0xFFFFFFFFu, nonce)));
  EXPECT_EQ(hex(out.data() + 64, 64), hex(block_at(key, 0, nonce)));
}

TEST(ChaCha, ShortRequestIsAPrefixAndLengthZeroWritesNothing) {
  const Bytes kb = pattern(32, 12), pt = pattern(128, 13);
  uint32_t key[8];
  words(kb, key, 8);
  const uint32_t ctr[4] = {3, 4, 5, 6};
  for (const Path &p : paths()) {
    Bytes a(128), b(100);
    p.fn(a.data(), pt.data(), 128, key, ctr);
    p.fn(b.data(), pt.data(), 100, key, ctr);
    // 100 bytes end 36 bytes into the second block, so this covers a partial last block.
    EXPECT_EQ(hex(b), hex(a.data(), 100)) << p.name;
    Bytes untouched(16, 0x42);
    p.fn(untouched.data(), pt.data(), 0, key, ctr);
    EXPECT_EQ(hex(untouched), hex(Bytes(16, 0x42))) << p.name;
  }
  EXPECT_EQ(ctr[0], 3u);
}

}  // namespace
