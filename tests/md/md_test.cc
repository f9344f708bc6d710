/*
 * Checks MD2, MD4, MD5, RIPEMD-160 and SM3 against stored vectors and, at the block borders,
 * against themselves under different feeding patterns. The streaming runners come from
 * mdtest::digests(), looked up by the algorithm name in the vector file. The remaining tests look
 * at what the digests alone do not show: which buffer a one-shot call returns, how those buffers
 * are kept apart between openers, and what the contexts contain after a transform, a copy or a
 * final call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/md5/md5_local.h"
#include "runtime/per_opener.h"
#include "md_digests.h"

namespace {

using qtest::Bytes;

Bytes message(qtest::KatCase &k) {
  std::string text = k["Text"];
  // Long messages are stored as a short text and a count; without a count the text is used once.
  size_t repeat = k.has("Repeat") ? std::stoul(k["Repeat"]) : 1;
  Bytes m;
  for (size_t i = 0; i < repeat; ++i) m.insert(m.end(), text.begin(), text.end());
  return m;
}

void check_file(const char *file) {
  auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR "/md/") + file);
  // Without this check a file that yields no cases would pass, as the loop would have nothing to
  // compare.
  ASSERT_FALSE(cases.empty()) << file;
  for (auto &k : cases) {
    const auto &d = mdtest::digests().at(k["Alg"]);
    Bytes m = message(k);
    for (auto &[how, md] : qtest::feed_patterns(d.run, m))
      EXPECT_EQ(md, k["MD"]) << k["Alg"] << " of " << k["Text"].substr(0, 20) << " x" << k.get("Repeat").value_or("1") << ", " << how;
  }
}

TEST(MdDigests, RfcTestSuitesInEveryFeedingPattern) { check_file("rfc_test_suites.txt"); }
TEST(MdDigests, RipemdAndSm3ExamplesInEveryFeedingPattern) { check_file("ripemd160_sm3.txt"); }

// Lengths around the padding and block borders of each digest.
TEST(MdDigests, BlockAndPaddingBordersAgreeAcrossFeedingPatterns) {
  for (auto &[name, d] : mdtest::digests()) {
    // With 64-byte blocks, 55 bytes plus one padding byte and the 8-byte length fill a block
    // exactly, while 56 need a second one; 119 and 120 repeat this a block later. The values
    // around 16 and 32 are the borders of MD2's 16-byte blocks.
    for (size_t n : {0, 1, 15, 16, 17, 31, 32, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
      Bytes m = qtest::pseudo_random(n, static_cast<uint32_t>(n));
      auto r = qtest::feed_patterns(d.run, m);
      // The first pattern serves as the reference, so this shows agreement between patterns, not
      // correct values.
      for (auto &[how, md] : r) EXPECT_EQ(md, r[0].second) << name << " " << n << " " << how;
    }
  }
}

// The one-shot forms with and without an output, and their static buffers.
struct OneShot {
  const char *alg;
  unsigned char *(*fn)(const unsigned char *, size_t, unsigned char *);
  size_t len;
};

TEST(MdDigests, OneShotsWriteTheCallersBufferOrTheirOwn) {
  const OneShot forms[] = {{"MD2", MD2, 16}, {"MD4", MD4, 16}, {"MD5", MD5, 16}, {"RIPEMD160", RIPEMD160, 20}};
  const unsigned char abc[] = {'a', 'b', 'c'};
  const unsigned char xyz[] = {'x', 'y', 'z'};
  unsigned char *statics[4];
  for (size_t i = 0; i < 4; ++i) {
    const OneShot &f = forms[i];
    const auto &d = mdtest::digests().at(f.alg);
    unsigned char out[20] = {};
    EXPECT_EQ(f.fn(abc, 3, out), out);
    EXPECT_EQ(qtest::hex(out, f.len), d.run({{abc, 3}})) << f.alg;
    unsigned char *s = f.fn(abc, 3, nullptr);
    ASSERT_NE(s, nullptr);
    // Read before the next call, which reuses the buffer and changes what `s` points to.
    EXPECT_EQ(qtest::hex(s, f.len), d.run({{abc, 3}})) << f.alg;
    EXPECT_EQ(f.fn(xyz, 3, nullptr), s) << f.alg << ": one static buffer";
    EXPECT_EQ(qtest::hex(s, f.len), d.run({{xyz, 3}})) << f.alg << ": overwritten";
    statics[i] = s;
  }
  // Each digest has its own buffer.
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(statics[i], statics[j]);
}

// Each opener of the library has its own static buffers.
TEST(MdDigests, OneShotStaticBuffersArePerOpener) {
  // The implicit opener's data must exist before the copies are made.
  uintptr_t ready = krvn::data::implicit_base();
  ASSERT_NE(ready, 0u);
  uintptr_t a = krvn::data::new_copy(), b = krvn::data::new_copy();
  const unsigned char abc[] = {'a', 'b', 'c'};
  const unsigned char xyz[] = {'x', 'y', 'z'};
  for (auto fn : {MD2, MD4, MD5, RIPEMD160}) {
    unsigned char *pa, *pb;
    std::string ha;
    {
      // Calls inside this block use copy `a` as their data; the scope ends before `b` is selected.
      krvn::data::Scope s(a);
      pa = fn(abc, 3, nullptr);
      // Kept as text, so the later comparison is with the bytes as they were before the other
      // opener's call.
      ha = qtest::hex(pa, 16);
    }
    {
      krvn::data::Scope s(b);
      pb = fn(xyz, 3, nullptr);
    }
    EXPECT_NE(pa, pb);
    EXPECT_EQ(qtest::hex(pa, 16), ha) << "the other opener's call left it alone";
  }
  // `pa` and `pb` point into these copies, so they are freed only after the last read.
  krvn::data::free_copy(a);
  krvn::data::free_copy(b);
}

// A single-block step moves only the state words: a following Final pads
// as for an empty message, after the block.
TEST(MdDigests, TransformMovesOnlyTheStateWords) {
  Bytes block = qtest::pseudo_random(64, 7);
  MD5_CTX a, b;
  MD5_Init(&a);
  MD5_Init(&b);
  MD5_Transform(&a, block.data());
  EXPECT_EQ(a.Nl, 0u);
  EXPECT_EQ(a.Nh, 0u);
  EXPECT_EQ(a.num, 0u);
  EXPECT_NE(0, memcmp(a.h, b.h, sizeof a.h));
  // The block function called directly must leave the same context, counters and buffer included,
  // as the transform.
  md5_block_data_order(&b, block.data(), 1);
  EXPECT_EQ(0, memcmp(&a, &b, sizeof a));

  MD4_CTX c4;
  MD4_Init(&c4);
  uint32_t before[4];
  memcpy(before, c4.h, sizeof before);
  MD4_Transform(&c4, block.data());
  EXPECT_EQ(c4.Nl, 0u);
  EXPECT_NE(0, memcmp(before, c4.h, sizeof before));

  RIPEMD160_CTX r;
  RIPEMD160_Init(&r);
  RIPEMD160_Transform(&r, block.data());
  EXPECT_EQ(r.Nl + r.num, 0u);
  SM3_CTX s;
  krvn_sm3_init(&s);
  krvn_sm3_transform(&s, block.data());
  EXPECT_EQ(s.Nl + s.num, 0u);
}

TEST(MdDigests, CopiedContextContinuesIndependently) {
  Bytes m = qtest::pseudo_random(300, 3);
  RIPEMD160_CTX a;
  RIPEMD160_Init(&a);
  RIPEMD160_Update(&a, m.data(), 100);
  // After 100 bytes the context holds one processed block and 36 buffered bytes, and plain
  // assignment must carry both over. The copy then ends at 150 bytes, the original at 300.
  RIPEMD160_CTX b = a;
  RIPEMD160_Update(&a, m.data() + 100, 200);
  RIPEMD160_Update(&b, m.data() + 100, 50);
  unsigned char da[20], db[20];
  RIPEMD160_Final(da, &a);
  RIPEMD160_Final(db, &b);
  const auto &d = mdtest::digests().at("RIPEMD160");
  EXPECT_EQ(qtest::hex(da, 20), d.run({{m.data(), 300}}));
  EXPECT_EQ(qtest::hex(db, 20), d.run({{m.data(), 150}}));
}

TEST(Md2, PaddingAndBuffering) {
  MD2_CTX c;
  MD2_Init(&c);
  Bytes m = qtest::pseudo_random(16, 9);
  MD2_Update(&c, m.data(), 15);
  EXPECT_EQ(c.num, 15u);
  MD2_Update(&c, m.data() + 15, 1);
  // The sixteenth byte completes the block, which is processed at once and not held back until the
  // final call.
  EXPECT_EQ(c.num, 0u);
  // A 16-byte message gets a whole block of sixteen 16s; 15 bytes one 1.
  MD2_CTX p16, p15;
  MD2_Init(&p16);
  MD2_Update(&p16, m.data(), 16);
  Bytes pad16(16, 16);
  MD2_Update(&p16, pad16.data(), 16);
  MD2_Init(&p15);
  MD2_Update(&p15, m.data(), 15);
  const unsigned char one = 1;
  MD2_Update(&p15, &one, 1);
  // Padding is plain input followed by the checksum block: compare with
  // the running state after the padded input plus the checksum block.
  auto finish_by_hand = [](MD2_CTX *x) {
    unsigned char ck[16];
    // MD2_Update changes the checksum while it consumes its input, so the checksum is copied out
    // before being fed in.
    memcpy(ck, x->cksm, 16);
    MD2_Update(x, ck, 16);
    // The MD2 digest is the first 16 bytes of the state.
    return qtest::hex(x->state, 16);
  };
  const auto &d = mdtest::digests().at("MD2");
  EXPECT_EQ(finish_by_hand(&p16), d.run({{m.data(), 16}}));
  EXPECT_EQ(finish_by_hand(&p15), d.run({{m.data(), 15}}));
  // Final leaves nothing behind.
  unsigned char md[16];
  MD2_Final(md, &c);
  MD2_CTX zero;
  memset(&zero, 0, sizeof zero);
  EXPECT_EQ(0, memcmp(&c, &zero, sizeof c));
  EXPECT_STREQ(MD2_options(), "md2(char)");
}

TEST(MdDigests, FinalWipesTheBlockBufferButKeepsTheState) {
  MD5_CTX c;
  MD5_Init(&c);
  Bytes m = qtest::pseudo_random(30, 1);
  MD5_Update(&c, m.data(), m.size());
  unsigned char md[16];
  MD5_Final(md, &c);
  // Thirty bytes were waiting in the buffer, so an all-zero buffer shows that the final call
  // cleared them.
  Bytes zero(64, 0);
  EXPECT_EQ(0, memcmp(c.data, zero.data(), 64));
  EXPECT_EQ(c.num, 0u);
  unsigned char words[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) words[4 * i + j] = static_cast<unsigned char>(c.h[i] >> (8 * j));
  EXPECT_EQ(0, memcmp(words, md, 16));
}

}  // namespace
