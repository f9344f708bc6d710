// The provider HMAC through its dispatch table: the RFC 4231 values, key
// handling, restarts, duplicates, sizes, and the checks of its TLS mode.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "mac_support.h"

namespace {

using namespace mactest;
using qtest::unhex;

// Runs HMAC through the provider's dispatch table and compares it with fixed vectors and with the
// one-call HMAC function. The hmac helper does a whole computation on a fresh context, and its hex
// result also serves as the reference for the restart and duplicate test. The digest travels as an
// init parameter, so a context has no sizes to report until that has happened.
std::vector<KRVN_PARAM> digest_params(const char *digest) {
  return {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, const_cast<char *>(digest), 0), end()};
}

std::string hmac(const char *digest, const Bytes &key, const Bytes &msg) {
  Mac m("HMAC");
  auto p = digest_params(digest);
  // The text can never equal a hex tag, so a refused init shows up in the caller's comparison.
  if (m.init(key, p.data()) != 1) return "init failed";
  m.update(msg);
  return m.finish(64);
}

TEST(ProvHmac, Rfc4231Sha256) {
  struct Case {
    Bytes key, data;
    const char *mac;
  };
  const std::string what = "what do ya want for nothing?";
  const std::string big = "Test Using Larger Than Block-Size Key - Hash Key First";
  // The 131-byte key is longer than SHA-256's 64-byte block, so HMAC must hash it before padding;
  // the other two keys are padded as they are.
  const Case cases[] = {
      {Bytes(20, 0x0b), {'H', 'i', ' ', 'T', 'h', 'e', 'r', 'e'},
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {{'J', 'e', 'f', 'e'}, Bytes(what.begin(), what.end()),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Bytes(131, 0xaa), Bytes(big.begin(), big.end()),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case &c : cases) EXPECT_EQ(hmac("SHA256", c.key, c.data), c.mac);
}

TEST(ProvHmac, AgreesWithTheClassicHmacOnKeyLengthsAroundTheBlock) {
  const Bytes msg(77, 0x31);
  for (const char *digest : {"SHA1", "SHA2-256", "SHA2-512"}) {
    const EVP_MD *md = EVP_get_digestbyname(digest);
    ASSERT_NE(md, nullptr);
    const size_t block = static_cast<size_t>(EVP_MD_get_block_size(md));
    // Keys up to the block size are zero-padded and longer ones are hashed first. For SHA2-256 the
    // lengths 63, 64 and 65 sit on both sides of that switch.
    for (size_t keylen : {size_t{0}, size_t{1}, block - 1, block, block + 1, size_t{300}}) {
      const Bytes key(keylen, 0x5a);
      unsigned char want[64];
      unsigned int wantl = 0;
      ASSERT_NE(HMAC(md, key.data(), static_cast<int>(keylen), msg.data(), msg.size(), want, &wantl), nullptr);
      EXPECT_EQ(hmac(digest, key, msg), qtest::hex(want, wantl)) << digest << " key " << keylen;
    }
  }
}

TEST(ProvHmac, RestartDuplicateSizesAndBuffers) {
  Mac m("HMAC");
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_SIZE), 0u) << "no digest yet";
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_BLOCK_SIZE), 0u);
  auto p = digest_params("SHA256");
  int one = 1;
  // Inserted at the front because the array already ends with its terminator, and an entry after
  // that would not be read.
  p.insert(p.begin(), KRVN_PARAM_construct_int(KRVN_MAC_PARAM_DIGEST_ONESHOT, &one));
  const Bytes key(100, 0x77), msg(200, 0x12);
  ASSERT_EQ(m.init(key, p.data()), 1);
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_SIZE), 32u);
  EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_BLOCK_SIZE), 64u);
  m.update(msg.data(), 50);
  // The copy takes ownership of the duplicated context, which already holds the first 50 bytes;
  // both then absorb the same remaining 150.
  Mac copy(m.table(), m.dup());
  m.update(msg.data() + 50, 150);
  copy.update(msg.data() + 50, 150);
  const std::string first = m.finish(32);
  EXPECT_EQ(first, hmac("SHA256", key, msg));
  EXPECT_EQ(copy.finish(32), first);
  ASSERT_EQ(m.init(nullptr), 1);
  m.update(msg);
  unsigned char out[32];
  size_t outl = 0;
  // The full-size final below must still yield the right tag, so a refusal for size has to happen
  // before the running state is consumed.
  EXPECT_EQ(m.final(out, &outl, 31), 0) << "a buffer shorter than the MAC is refused";
  EXPECT_EQ(m.finish(32), first) << "an init without a key restarts with the same key";
}

TEST(ProvHmac, TlsModeChecks) {
  Mac keyed("HMAC");
  auto p = digest_params("SHA256");
  ASSERT_EQ(keyed.init(Bytes(32, 1), p.data()), 1);
  size_t total = 100;
  KRVN_PARAM tls[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_TLS_DATA_SIZE, &total), end()};
  const Bytes body(total, 0);
  {
    Mac m(keyed.table(), keyed.dup());
    ASSERT_EQ(m.set(tls), 1);
    // The first update in TLS mode is the record header and the second is the record body, so the
    // 12-byte attempt must leave the context still waiting for its header.
    EXPECT_EQ(m.update(body.data(), 12), 0) << "the header is 13 bytes";
    ASSERT_EQ(m.update(body.data(), 13), 1);
    EXPECT_EQ(m.final(Bytes(32).data(), &total, 32), 0) << "no record MAC yet";
    // The body buffer holds only total = 100 bytes, so the length check must come before any of
    // the data is read.
    EXPECT_EQ(m.update(body.data(), 101), 0) << "longer than the record";
    EXPECT_EQ(m.update(body.data(), 60), 1);
    // Only success is checked here, not the tag's value.
    EXPECT_NE(m.finish(32), "final failed");
  }
}

}  // namespace
