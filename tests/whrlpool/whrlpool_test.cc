/*
 * Checks the Whirlpool hash against stored vectors and against itself: a message must give one
 * digest however it is cut into bytes or bits. For the bit path, to_bits unpacks a message,
 * digest_in_bit_pieces cuts it, feed packs each piece as the call wants it, and finish returns the
 * hex digest. Other tests read or set the context's own fields (bitoff, data, H, bitlen), so they
 * depend on its layout. A context needs WHIRLPOOL_Init again after finish, because a final call
 * with output wipes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/whrlpool/wp_local.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Bits = std::vector<bool>;

std::string finish(WHIRLPOOL_CTX *c) {
  unsigned char md[WHIRLPOOL_DIGEST_LENGTH];
  EXPECT_EQ(WHIRLPOOL_Final(md, c), 1);
  return qtest::hex(md, sizeof md);
}

Bits to_bits(const Bytes &m) {
  Bits b;
  for (unsigned char c : m)
    for (int i = 7; i >= 0; --i) b.push_back((c >> i) & 1);
  return b;
}

// Feeds bits [at, at + n) of b as the call expects them: right-aligned in
// ceil(n / 8) bytes, so a partial first byte holds them in its low bits.
void feed(WHIRLPOOL_CTX *c, const Bits &b, size_t at, size_t n) {
  Bytes packed((n + 7) / 8, 0);
  // Unused high bits of the first byte: 3 bits take one byte with pad 5, and 12 bits take two with
  // pad 4.
  size_t pad = packed.size() * 8 - n;
  for (size_t i = 0; i < n; ++i)
    if (b[at + i]) packed[(pad + i) / 8] |= static_cast<unsigned char>(0x80 >> ((pad + i) % 8));
  WHIRLPOOL_BitUpdate(c, packed.data(), n);
}

// Takes the sizes in turn, starting over when they run out, and shortens the last piece to what is
// left. sizes must not be empty or all zero, or the loop cannot advance. An empty message goes
// straight to finish.
std::string digest_in_bit_pieces(const Bits &b, const std::vector<size_t> &sizes) {
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  size_t at = 0;
  for (size_t i = 0; at < b.size(); ++i) {
    size_t n = std::min(sizes[i % sizes.size()], b.size() - at);
    feed(&c, b, at, n);
    at += n;
  }
  return finish(&c);
}

Bytes pattern(size_t n) {
  Bytes m(n);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i * 37 + 11);
  return m;
}

TEST(Whirlpool, IsoVectorsWholeByteByByteAndOneShot) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/whrlpool/iso10118_3.txt");
  ASSERT_GE(cases.size(), 9u);
  for (auto &k : cases) {
    Bytes msg = qtest::unhex(k["Msg"]);
    size_t repeat = k.has("Repeat") ? std::stoul(k["Repeat"]) : 1;
    Bytes whole;
    for (size_t i = 0; i < repeat; ++i) whole.insert(whole.end(), msg.begin(), msg.end());

    WHIRLPOOL_CTX c;
    WHIRLPOOL_Init(&c);
    EXPECT_EQ(WHIRLPOOL_Update(&c, whole.data(), whole.size()), 1);
    EXPECT_EQ(finish(&c), k["MD"]) << k["Msg"];

    WHIRLPOOL_Init(&c);
    // Steps run 1, 6, 31, 25, 126 and so on, from 1 to 131, so pieces meet the 64-byte block edge
    // at changing offsets. at moves by the old step before step changes.
    for (size_t at = 0, step = 1; at < whole.size(); at += step, step = step * 5 % 131 + 1)
      WHIRLPOOL_Update(&c, whole.data() + at, std::min(step, whole.size() - at));
    EXPECT_EQ(finish(&c), k["MD"]) << k["Msg"] << " in pieces";

    unsigned char md[WHIRLPOOL_DIGEST_LENGTH];
    EXPECT_EQ(WHIRLPOOL(whole.data(), whole.size(), md), md);
    EXPECT_EQ(qtest::hex(md, sizeof md), k["MD"]);
    unsigned char *shared = WHIRLPOOL(whole.data(), whole.size(), nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(qtest::hex(shared, WHIRLPOOL_DIGEST_LENGTH), k["MD"]);

    if (whole.size() < 100) {  // and through the bit path, three to seven bits at a time
      EXPECT_EQ(digest_in_bit_pieces(to_bits(whole), {3, 5, 7}), k["MD"]) << k["Msg"];
      EXPECT_EQ(digest_in_bit_pieces(to_bits(whole), {1}), k["MD"]) << k["Msg"];
    }
  }
}

TEST(Whirlpool, BitStringsAgreeHoweverTheyAreCut) {
  // Lengths around the padding boundary (256 bits) and the block (512).
  for (size_t n : {1u, 7u, 9u, 12u, 255u, 256u, 257u, 263u, 505u, 511u, 512u, 513u, 1031u}) {
    Bits b = to_bits(pattern((n + 7) / 8));
    // Whole bytes give up to 7 bits too many: 257 bits come from 33 bytes, or 264 bits, and the
    // last 7 are cut.
    b.resize(n);
    std::string once = digest_in_bit_pieces(b, {n});
    EXPECT_EQ(digest_in_bit_pieces(b, {3, 5, 7}), once) << n;
    EXPECT_EQ(digest_in_bit_pieces(b, {1}), once) << n;
    EXPECT_EQ(digest_in_bit_pieces(b, {13, 8, 64, 2}), once) << n;
    EXPECT_EQ(digest_in_bit_pieces(b, {8, 500}), once) << n;
  }
}

TEST(Whirlpool, OddBitCountReadsTheLowBitsOfTheFirstByte) {
  const unsigned char two[2] = {0xA5, 0x3C};
  WHIRLPOOL_CTX a, b;
  WHIRLPOOL_Init(&a);
  WHIRLPOOL_BitUpdate(&a, two, 12);
  EXPECT_EQ(a.bitoff, 12u);
  EXPECT_EQ(a.data.c[0], 0x53);  // low nibble of 0xA5, then 0x3C
  EXPECT_EQ(a.data.c[1], 0xC0);
  WHIRLPOOL_Init(&b);
  // The same 12 bits as above, split 4 and 8.
  const unsigned char low = 0x05;
  WHIRLPOOL_BitUpdate(&b, &low, 4);
  WHIRLPOOL_BitUpdate(&b, two + 1, 8);
  EXPECT_EQ(finish(&a), finish(&b));
}

TEST(Whirlpool, EightThenFiveHundredFourBitsCompressOneBlock) {
  Bytes m = pattern(64);
  WHIRLPOOL_CTX a, one, ref;
  WHIRLPOOL_Init(&a);
  WHIRLPOOL_BitUpdate(&a, m.data(), 8);
  WHIRLPOOL_BitUpdate(&a, m.data() + 1, 504);
  EXPECT_EQ(a.bitoff, 0u);
  WHIRLPOOL_Init(&ref);
  whirlpool_blocks(&ref, m.data(), 1);
  // The chaining state is compared before finish, which wipes it.
  EXPECT_EQ(std::memcmp(a.H.c, ref.H.c, sizeof a.H.c), 0);
  WHIRLPOOL_Init(&one);
  WHIRLPOOL_BitUpdate(&one, m.data(), 512);
  EXPECT_EQ(finish(&a), finish(&one));
}

TEST(Whirlpool, BlocksReadMisalignedInputLikeAligned) {
  Bytes buf(3 * 64 + 1);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<unsigned char>(i ^ 0x5A);
  WHIRLPOOL_CTX a, b;
  WHIRLPOOL_Init(&a);
  WHIRLPOOL_Init(&b);
  // The copy holds the same 192 bytes that start one byte into buf, so alignment is the one
  // difference between the two calls.
  alignas(8) unsigned char aligned[3 * 64];
  std::memcpy(aligned, buf.data() + 1, sizeof aligned);
  whirlpool_blocks(&a, aligned, 3);
  whirlpool_blocks(&b, buf.data() + 1, 3);
  EXPECT_EQ(std::memcmp(a.H.c, b.H.c, sizeof a.H.c), 0);
}

TEST(Whirlpool, BitCountCarriesAcrossWords) {
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  // Set by hand, since reaching this count honestly would take 512 MiB of input.
  c.bitlen[0] = 0xFFFFFFF8u;  // 2^32 - 8 bits so far
  const unsigned char byte = 0;
  WHIRLPOOL_BitUpdate(&c, &byte, 8);
  EXPECT_EQ(c.bitlen[0], 0u);
  EXPECT_EQ(c.bitlen[1], 1u);

  WHIRLPOOL_Init(&c);
  // Seven full words stand for 2^224 - 1 bits, so one more bit must carry through them all into
  // the eighth.
  for (int i = 0; i < 7; ++i) c.bitlen[i] = 0xFFFFFFFFu;
  WHIRLPOOL_BitUpdate(&c, &byte, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.bitlen[i], 0u) << i;
  EXPECT_EQ(c.bitlen[7], 1u);
}

TEST(Whirlpool, FinalWithoutOutputKeepsTheRecordAndWithOutputWipesIt) {
  WHIRLPOOL_CTX c;
  WHIRLPOOL_Init(&c);
  WHIRLPOOL_Update(&c, "abc", 3);
  EXPECT_EQ(WHIRLPOOL_Final(nullptr, &c), 0);
  // Three bytes make 24 bits, still counted after the refused call.
  EXPECT_EQ(c.bitlen[0], 24u);

  WHIRLPOOL_Init(&c);
  WHIRLPOOL_Update(&c, "abc", 3);
  unsigned char md[WHIRLPOOL_DIGEST_LENGTH];
  EXPECT_EQ(WHIRLPOOL_Final(md, &c), 1);
  WHIRLPOOL_CTX zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&c, &zero, sizeof c), 0);
}

TEST(Whirlpool, ZeroBitsAndZeroBytesChangeNothing) {
  WHIRLPOOL_CTX a, b;
  WHIRLPOOL_Init(&a);
  WHIRLPOOL_Init(&b);
  WHIRLPOOL_Update(&a, "ab", 2);
  WHIRLPOOL_Update(&b, "ab", 2);
  WHIRLPOOL_BitUpdate(&a, nullptr, 0);
  WHIRLPOOL_Update(&a, nullptr, 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
