// POLY1305, SIPHASH, BLAKE2BMAC and BLAKE2SMAC through their dispatch
// tables: published vectors, restarts without a key, and the limits.
#include <gtest/gtest.h>

#include "tests/blake2/blake2_runner.h"
#include "mac_support.h"
#include "tests/poly1305/poly1305_support.h"
#include "tests/siphash/siphash_support.h"

namespace {

using namespace mactest;
using qtest::unhex;

// Tests four MACs that take their key directly, with no digest or cipher to choose. Small helpers
// build a context, pass size, key and options as parameters, and return the tag as hex, which is
// compared with vector files or with the core implementations of the same algorithms. The limit
// tests walk one context through refused and accepted calls in sequence, so their order matters.
// They also rely on a refused call leaving the context usable.
Bytes seq(size_t n, unsigned start = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(start + i);
  return b;
}

// The context record as the implementation lays it out.
struct Poly1305View {
  // Field order and types must match the provider's own context, because the test casts the opaque
  // context pointer to this struct to reach the chosen block routine.
  void *provctx;
  int updated;
  POLY1305 poly1305;
};

// POLY1305 with the routine set that a capability word selects.
class ProvPoly1305 : public ::testing::TestWithParam<qtest::RoutineSet> {
 protected:
  void SetUp() override {
    // The capability word is global, so it is saved here and put back in TearDown. It has to be
    // replaced before the test body keys a context, since the routines are checked right after
    // init.
    saved_ = KRVN_G(KORVANE_ppccap);
    KRVN_G(KORVANE_ppccap) = GetParam().caps;
  }
  void TearDown() override { KRVN_G(KORVANE_ppccap) = saved_; }

 private:
  uint32_t saved_ = 0;
};

TEST_P(ProvPoly1305, Rfc8439Tags) {
  for (const qtest::KatCase &c : qtest::rfc8439_cases()) {
    Mac m("POLY1305");
    ASSERT_EQ(m.init(unhex(c["Key"])), 1) << c.where();
    // Without this check both parameter sets could run the same routine and the tags would still
    // match.
    EXPECT_EQ(static_cast<Poly1305View *>(m.get())->poly1305.func.blocks, GetParam().blocks);
    m.update(unhex(c["Msg"]));
    EXPECT_EQ(m.finish(16), c["Tag"]) << c.where();
  }
}

INSTANTIATE_TEST_SUITE_P(RoutineSets, ProvPoly1305, ::testing::Values(qtest::kIntegerSet, qtest::kFpuSet));

TEST(ProvPoly1305Rules, KeyLengthRestartAndSize) {
  Mac m("POLY1305");
  ERR_clear_error();
  EXPECT_EQ(m.init(seq(31)), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  Bytes key = seq(32);
  KRVN_PARAM p[] = {octets(KRVN_MAC_PARAM_KEY, key), end()};
  // The key arrives as a parameter here, so the init without a key that follows must accept it as
  // fresh.
  ASSERT_EQ(m.set(p), 1);
  EXPECT_EQ(m.init(nullptr), 1) << "nothing absorbed since the key";
  // A Poly1305 key may authenticate only one message, so absorbing any data rules out a restart
  // under it.
  m.update(seq(5));
  EXPECT_EQ(m.init(nullptr), 0) << "cannot restart without a fresh key";
  ASSERT_EQ(m.init(key), 1);
  unsigned char out[16];
  size_t outl = 0;
  // The refused final must not use the key up, because the 16-byte final after it has to succeed.
  EXPECT_EQ(m.final(out, &outl, 15), 0) << "a short buffer is refused";
  EXPECT_EQ(m.final(out, &outl, 16), 1);
  EXPECT_EQ(outl, 16u);
  EXPECT_EQ(m.init(nullptr), 0) << "a final also used the key up";

  size_t size = 0;
  KRVN_PARAM get[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size), end()};
  // This entry takes only the parameter array; no context is involved.
  ASSERT_EQ(fn<KRVN_FUNC_mac_get_params_fn>(m.table(), KRVN_FUNC_MAC_GET_PARAMS)(get), 1);
  EXPECT_EQ(size, 16u);
}

std::string siphash(const Bytes &key, size_t size, const Bytes &msg, unsigned c = 0, unsigned d = 0) {
  Mac m("SIPHASH");
  unsigned cr = c, dr = d;
  std::vector<KRVN_PARAM> p = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size)};
  // Zero means the parameter is left out, so the implementation's default round count applies.
  if (c != 0) p.push_back(KRVN_PARAM_construct_uint(KRVN_MAC_PARAM_C_ROUNDS, &cr));
  if (d != 0) p.push_back(KRVN_PARAM_construct_uint(KRVN_MAC_PARAM_D_ROUNDS, &dr));
  // The key goes in as a parameter too, which is why init below gets a null key.
  p.push_back(octets(KRVN_MAC_PARAM_KEY, key));
  p.push_back(end());
  if (m.init(nullptr, p.data()) != 1) return "init failed";
  m.update(msg);
  return m.finish(size);
}

TEST(ProvSipHash, ReferenceVectors) {
  const Bytes key = seq(16);
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/siphash/siphash24.txt")) {
    // Each message is the bytes 0, 1, 2 and so on up to Len, and the key is 0 to 15, so the file
    // needs to store only lengths and tags.
    const Bytes msg = seq(std::stoul(c["Len"]));
    EXPECT_EQ(siphash(key, 8, msg), c["Out8"]) << c.where();
    EXPECT_EQ(siphash(key, 16, msg), c["Out16"]) << c.where();
  }
}

TEST(ProvSipHash, RoundsRestartAndLimits) {
  const Bytes key = seq(16), msg = seq(40);
  Mac m("SIPHASH");
  // Both defaults are readable before a key is set.
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_C_ROUNDS), 2u);
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_D_ROUNDS), 4u);
  // SipHash-1-3 is the core's with one compression and three
  // finalisation rounds.
  EXPECT_EQ(siphash(key, 8, msg, 1, 3), qtest::siphash(key.data(), 8, {msg}, 1, 3));
  // Guards against the round parameters being accepted but ignored.
  EXPECT_NE(siphash(key, 8, msg, 1, 3), siphash(key, 8, msg));

  ASSERT_EQ(m.init(key), 1);
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_SIZE), 16u);
  m.update(msg);
  const std::string first = m.finish(16);
  ASSERT_EQ(m.init(nullptr), 1);
  m.update(msg);
  EXPECT_EQ(m.finish(16), first) << "an init without a key restarts with the same key";

  EXPECT_EQ(m.init(seq(15)), 0);
  // 12 lies between the two sizes used elsewhere in these tests, 8 and 16, and must still be
  // refused.
  size_t bad = 12;
  KRVN_PARAM sz[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &bad), end()};
  EXPECT_EQ(m.set(sz), 0);
  size_t eight = 8;
  KRVN_PARAM sz8[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &eight), end()};
  ASSERT_EQ(m.init(key, sz8), 1);
  unsigned char out[8];
  size_t outl = 0;
  EXPECT_EQ(m.final(out, &outl, 7), 0);
  EXPECT_EQ(m.final(out, &outl, 8), 1);
}

// RFC 7693 appendix E: the grand hash over unkeyed digests (the core) and
// keyed digests (the MAC) of the generated messages.
Bytes selftest_seq(size_t len, uint32_t seed) {
  Bytes out(len);
  // A Fibonacci-style generator modulo 2^32 that keeps the top byte of each sum. With seed 1 the
  // sums are 0xDEAD4BAE, 0xDEAD4BAF and 0xBD5A975D, so the output starts DE DE BD. Unsigned
  // wraparound is part of the sequence.
  uint32_t a = 0xDEAD4BAD * seed, b = 1;
  for (size_t i = 0; i < len; ++i) {
    const uint32_t t = a + b;
    a = b;
    b = t;
    out[i] = static_cast<unsigned char>(t >> 24);
  }
  return out;
}

std::string blake2_mac(const char *name, const Bytes &key, size_t size, const Bytes &msg, const Bytes *custom = nullptr,
                       const Bytes *salt = nullptr) {
  Mac m(name);
  // The size is given together with the key because BLAKE2 mixes the output length into its
  // initial state; a shorter tag is not a prefix of a longer one.
  std::vector<KRVN_PARAM> p = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size)};
  if (custom != nullptr) p.push_back(octets(KRVN_MAC_PARAM_CUSTOM, *custom));
  if (salt != nullptr) p.push_back(octets(KRVN_MAC_PARAM_SALT, *salt));
  p.push_back(end());
  if (m.init(key, p.data()) != 1) return "init failed";
  m.update(msg);
  return m.finish(size);
}

TEST(ProvBlake2Mac, Rfc7693SelfTest) {
  struct Variant {
    const char *mac;
    qtest::StreamDigest (*core)(const blake2test::Config &);
    std::vector<size_t> md_lens, in_lens;
  };
  const Variant variants[] = {{"BLAKE2BMAC", blake2test::b2b, {20, 32, 48, 64}, {0, 3, 128, 129, 255, 1024}},
                              {"BLAKE2SMAC", blake2test::b2s, {16, 20, 28, 32}, {0, 3, 64, 65, 255, 1024}}};
  std::map<std::string, std::string> want;
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/blake2/rfc7693.txt"))
    if (c.has("SelfTest")) want[c["Alg"]] = c["MD"];
  for (const Variant &v : variants) {
    Bytes all;
    for (size_t outlen : v.md_lens)
      for (size_t inlen : v.in_lens) {
        // The length doubles as the seed, for messages here and for keys below.
        const Bytes in = selftest_seq(inlen, static_cast<uint32_t>(inlen));
        // The order is part of the expected value: unkeyed digest first, then the keyed one, for
        // each input length within each output length. BLAKE2b adds (20 + 32 + 48 + 64) * 6 * 2 =
        // 1968 bytes in total.
        for (const Bytes &part : {unhex(v.core({outlen, {}, {}, {}})({{in.data(), in.size()}})),
                                  unhex(blake2_mac(v.mac, selftest_seq(outlen, static_cast<uint32_t>(outlen)), outlen,
                                                   in))})
          all.insert(all.end(), part.begin(), part.end());
      }
    const std::string grand = v.core({32, {}, {}, {}})({{all.data(), all.size()}});
    // Only the BLAKE2b row ends with a 64-byte output, so that length selects the expected entry.
    EXPECT_EQ(grand, want[v.md_lens.back() == 64 ? "BLAKE2b" : "BLAKE2s"]) << v.mac;
  }
}

TEST(ProvBlake2Mac, SaltAndPersonalReachTheParameterBlock) {
  // Salt and custom start at different values, so swapping the two fields would change the tag.
  const Bytes key = seq(20), msg = seq(300), salt = seq(16, 7), custom = seq(16, 9);
  const std::string got = blake2_mac("BLAKE2BMAC", key, 40, msg, &custom, &salt);
  EXPECT_EQ(got, blake2test::b2b({40, key, salt, custom})({{msg.data(), msg.size()}}));
  // BLAKE2s has 8-byte salt and personalisation fields, half the size of BLAKE2b's.
  const Bytes s8 = seq(8, 3), c8 = seq(8, 5);
  EXPECT_EQ(blake2_mac("BLAKE2SMAC", key, 24, msg, &c8, &s8),
            blake2test::b2s({24, key, s8, c8})({{msg.data(), msg.size()}}));
}

TEST(ProvBlake2Mac, Limits) {
  struct Case {
    const char *mac;
    size_t max_key, max_out, max_extra, block;
  };
  for (const Case &c : {Case{"BLAKE2BMAC", 64, 64, 16, 128}, Case{"BLAKE2SMAC", 32, 32, 8, 64}}) {
    Mac m(c.mac);
    EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_SIZE), c.max_out);
    EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_BLOCK_SIZE), c.block);
    ERR_clear_error();
    // A null key with none set earlier is reported as a missing key, unlike the zero-length key
    // below, which is a length error.
    EXPECT_EQ(m.init(nullptr), 0);
    EXPECT_EQ(last_reason(), PROV_R_NO_KEY_SET) << c.mac;
    for (size_t size : {size_t{0}, c.max_out + 1}) {
      KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size), end()};
      EXPECT_EQ(m.set(p), 0);
      EXPECT_EQ(last_reason(), PROV_R_NOT_XOF_OR_INVALID_LENGTH) << c.mac << " size " << size;
    }
    // One buffer serves both bad lengths, so length 0 comes with a non-null pointer and counts as
    // a key of the wrong length.
    const Bytes keys = seq(c.max_key + 1);
    for (size_t keylen : {size_t{0}, c.max_key + 1}) {
      EXPECT_EQ(m.init(keys.data(), keylen), 0);
      EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH) << c.mac << " key " << keylen;
    }
    const Bytes long_extra = seq(c.max_extra + 1), extra = seq(c.max_extra);
    for (auto [name, reason] : {std::pair{KRVN_MAC_PARAM_CUSTOM, PROV_R_INVALID_CUSTOM_LENGTH},
                                std::pair{KRVN_MAC_PARAM_SALT, PROV_R_INVALID_SALT_LENGTH}}) {
      KRVN_PARAM bad[] = {octets(name, long_extra), end()};
      EXPECT_EQ(m.set(bad), 0);
      EXPECT_EQ(last_reason(), reason) << c.mac << " " << name;
      // A value that fills the field exactly is accepted, on the same context that has just
      // refused one byte more.
      KRVN_PARAM good[] = {octets(name, extra), end()};
      EXPECT_EQ(m.set(good), 1);
    }
    ASSERT_EQ(m.init(seq(c.max_key)), 1);
    unsigned char out[64];
    size_t outl = 0;
    EXPECT_EQ(m.final(out, &outl, c.max_out - 1), 0) << "a short buffer is refused";
    EXPECT_EQ(m.final(out, &outl, c.max_out), 1);
    EXPECT_EQ(outl, c.max_out);
  }
}

// A duplicate carries the key and the running state.
TEST(ProvKeyedMacs, DuplicateFinishesLikeItsSource) {
  for (const char *name : {"POLY1305", "SIPHASH", "BLAKE2BMAC", "BLAKE2SMAC"}) {
    Mac m(name);
    // POLY1305 insists on 32 bytes; 16 is within the limits of the other three.
    ASSERT_EQ(m.init(seq(std::string(name) == "POLY1305" ? 32 : 16)), 1) << name;
    // 50 bytes end inside a block for all four algorithms, so the duplicate must carry the
    // buffered partial block as well as the chaining state.
    m.update(seq(50));
    Mac copy(m.table(), m.dup());
    ASSERT_NE(copy.get(), nullptr);
    m.update(seq(7));
    copy.update(seq(7));
    // 64 is only the room offered; the hex is cut to the length each MAC reports.
    EXPECT_EQ(copy.finish(64), m.finish(64)) << name;
  }
}

}  // namespace
