/*
 * Tests SipHash for 8-byte and 16-byte outputs with one fixed key and messages of counting bytes.
 * Digest comparisons use a shared helper that sets the size, sets the key, feeds the pieces and
 * finishes. Tests of the record itself make those calls directly, to vary their order, to provoke
 * refusals and to go on after a final. The output size belongs to the state, so the final must be
 * asked for exactly that size.
 */
#include <cstring>

#include "siphash_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Byte i of the message is i, so the vector file needs to give only a length.
Bytes counting(size_t n) {
  Bytes m(n);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i);
  return m;
}

// The sizes are used in turn and start over: 20 bytes with {3, 5, 9} become 3, 5, 9 and 3. The
// list must not be empty or all zeros, or the loop could not advance. An empty message gives no
// pieces.
std::vector<Bytes> in_pieces(const Bytes &m, std::initializer_list<size_t> sizes) {
  std::vector<Bytes> out;
  std::vector<size_t> s(sizes);
  for (size_t at = 0, i = 0; at < m.size(); ++i) {
    size_t n = std::min(s[i % s.size()], m.size() - at);
    out.emplace_back(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + n));
    at += n;
  }
  return out;
}

TEST(SipHash, ReferenceVectorsForBothOutputSizesAndAnyCut) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/siphash/siphash24.txt");
  ASSERT_EQ(cases.size(), 64u);
  for (auto &k : cases) {
    Bytes m = counting(std::stoul(k["Len"]));
    for (auto [size, want] : {std::pair<size_t, std::string>{8, k["Out8"]}, {16, k["Out16"]}}) {
      EXPECT_EQ(qtest::siphash(kKey, size, {m}), want) << m.size();
      EXPECT_EQ(qtest::siphash(kKey, size, in_pieces(m, {1})), want) << m.size();
      EXPECT_EQ(qtest::siphash(kKey, size, in_pieces(m, {3, 5, 9})), want) << m.size();
      // Passing the named round counts must give the same result as the zeros used above, which
      // select the defaults.
      EXPECT_EQ(qtest::siphash(kKey, size, {m}, SIPHASH_C_ROUNDS, SIPHASH_D_ROUNDS), want) << "rounds given";
    }
  }
}

TEST(SipHash, OutputSizeMayBeChosenBeforeOrAfterTheKey) {
  Bytes m = counting(20);
  for (size_t size : {size_t{8}, size_t{16}}) {
    // Both records start zeroed, so the byte comparison below sees only what the two call orders
    // wrote.
    SIPHASH before{}, after{};
    ASSERT_EQ(krvn_siphash_set_hash_size(&before, size), 1);
    krvn_siphash_init(&before, kKey, 0, 0);
    krvn_siphash_init(&after, kKey, 0, 0);
    ASSERT_EQ(krvn_siphash_set_hash_size(&after, size), 1);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << size;
    EXPECT_EQ(krvn_siphash_hash_size(&after), size);
  }
  // The size survives a new key.
  SIPHASH st{};
  krvn_siphash_set_hash_size(&st, 8);
  krvn_siphash_init(&st, kKey, 0, 0);
  krvn_siphash_init(&st, kKey, 0, 0);
  EXPECT_EQ(krvn_siphash_hash_size(&st), 8u);
}

TEST(SipHash, RefusesWhatItCannotDo) {
  SIPHASH st{};
  EXPECT_EQ(krvn_siphash_hash_size(&st), 0u);
  unsigned char out[16] = {};
  EXPECT_EQ(krvn_siphash_final(&st, out, 16), 0) << "no key";

  krvn_siphash_init(&st, kKey, 0, 0);
  SIPHASH copy = st;
  EXPECT_EQ(krvn_siphash_set_hash_size(&st, 12), 0);
  EXPECT_EQ(std::memcmp(&st, &copy, sizeof st), 0);
  // A size of 0 is accepted and selects the default of 16, whereas 12 is refused and leaves the
  // record unchanged.
  EXPECT_EQ(krvn_siphash_set_hash_size(&st, 0), 1);
  EXPECT_EQ(krvn_siphash_hash_size(&st), 16u);

  unsigned char untouched[16];
  std::memset(untouched, 0x5C, sizeof untouched);
  std::memcpy(out, untouched, sizeof out);
  // An output length that differs from the state's size is refused even if it is smaller, and
  // nothing is written to out.
  EXPECT_EQ(krvn_siphash_final(&st, out, 8), 0) << "size 16 state, 8-byte output";
  EXPECT_EQ(krvn_siphash_final(&st, out, 0), 0);
  EXPECT_EQ(std::memcmp(out, untouched, sizeof out), 0);
  EXPECT_GE(krvn_siphash_ctx_size(), sizeof(SIPHASH));
}

TEST(SipHash, RoundCountsDefaultToTwoAndFour) {
  Bytes m = counting(33);
  EXPECT_EQ(qtest::siphash(kKey, 8, {m}, 0, 0), qtest::siphash(kKey, 8, {m}, 2, 4));
  SIPHASH st{};
  krvn_siphash_init(&st, kKey, 1, 3);
  EXPECT_EQ(st.crounds, 1);
  EXPECT_EQ(st.drounds, 3);
  // Different round counts must change the result, which shows that they reach the computation and
  // not just the record.
  EXPECT_NE(qtest::siphash(kKey, 8, {m}, 1, 3), qtest::siphash(kKey, 8, {m}, 2, 4));
}

TEST(SipHash, FinalLeavesTheStateToContinue) {
  Bytes m = counting(45);
  for (size_t size : {size_t{8}, size_t{16}}) {
    SIPHASH st{};
    krvn_siphash_set_hash_size(&st, size);
    krvn_siphash_init(&st, kKey, 0, 0);
    // 13 bytes are one full 8-byte word and 5 waiting bytes. A final has to leave both the state
    // and those 5 bytes intact, or the second final and the later update would go wrong.
    krvn_siphash_update(&st, m.data(), 13);
    unsigned char a[16], b[16];
    ASSERT_EQ(krvn_siphash_final(&st, a, size), 1);
    ASSERT_EQ(krvn_siphash_final(&st, b, size), 1);
    EXPECT_EQ(qtest::hex(a, size), qtest::hex(b, size));
    EXPECT_EQ(qtest::hex(a, size), qtest::siphash(kKey, size, {Bytes(m.begin(), m.begin() + 13)}));
    krvn_siphash_update(&st, m.data() + 13, m.size() - 13);
    ASSERT_EQ(krvn_siphash_final(&st, a, size), 1);
    EXPECT_EQ(qtest::hex(a, size), qtest::siphash(kKey, size, {m}));
  }
}

}  // namespace
