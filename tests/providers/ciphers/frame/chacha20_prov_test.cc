// ChaCha20 through the envelope: the RFC 8439 vectors by each name the
// cipher goes by, whole and in pieces, with the vector unit on and off; the
// block counter's carry into the first nonce word; the fixed lengths; the
// provider context's own bookkeeping; and the built-in record run by an
// application-built duplicate on the legacy path.
#include <gtest/gtest.h>

#include <cstring>

#include "chacha20_support.h"
#include "include/internal/byte_order.h"
#include "include/internal/chacha_stream.h"
#include "include/internal/evp_cipher.h"
#include "include/korvane/evperr.h"
#include "providers/implementations/ciphers/cipher_chacha20.h"

namespace {

using namespace pctest;
using namespace chachatest;

const size_t kPieces[] = {0, 1, 17, 49, 63, 64, 65, 3075};

class ChaCha20 : public ::testing::TestWithParam<Caps> {
 protected:
  void SetUp() override { caps_ = std::make_unique<CapsScope>(GetParam().word); }
  void TearDown() override { caps_.reset(); }

 private:
  std::unique_ptr<CapsScope> caps_;
};

// The ways a caller reaches the cipher: fetched by its name and by the
// record's long name, or the built-in record (which initialisation swaps
// for the provider's) by getter and by name.
struct Source {
  const char *what;
  const EVP_CIPHER *cipher;
};

TEST_P(ChaCha20, Rfc8439ByEveryNameWholeAndInPieces) {
  Fetched by_name(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr));
  Fetched by_long_name(EVP_CIPHER_fetch(nullptr, "chacha20", nullptr));
  ASSERT_NE(by_name, nullptr);
  ASSERT_NE(by_long_name, nullptr);
  ASSERT_EQ(EVP_get_cipherbyname("chacha20"), EVP_chacha20());
  ASSERT_EQ(EVP_get_cipherbyname("ChaCha20"), EVP_chacha20());
  const Source sources[] = {{"fetch ChaCha20", by_name.get()},
                            {"fetch chacha20", by_long_name.get()},
                            {"EVP_chacha20", EVP_chacha20()},
                            {"by name chacha20", EVP_get_cipherbyname("chacha20")}};
  for (const qtest::KatCase &c : ctest::vectors("providers_ciphers/chacha20_rfc8439.txt")) {
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    for (const Source &s : sources) {
      for (int enc : {1, 0}) {
        for (size_t piece : kPieces) {
          Ctx ctx = started(s.cipher, key, iv, enc);
          ASSERT_NE(ctx->cipher->prov, nullptr) << s.what << ": the provider's cipher runs";
          EXPECT_EQ(through(ctx.get(), enc ? pt : ct, piece), hex(enc ? ct : pt))
              << c.where() << " " << s.what << (enc ? " encrypt" : " decrypt") << " in pieces of " << piece;
        }
      }
    }
  }
}

// Pieces that start and end anywhere in a block, several blocks long, give
// the output of one call.
TEST_P(ChaCha20, PiecesCarryThePartialBlock) {
  Fetched cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr));
  const Bytes key = ctest::pattern(32, 1), iv = ctest::pattern(16, 2), msg = ctest::pattern(2 * 3075 + 100, 3);
  const std::string whole = through(started(cipher.get(), key, iv, 1).get(), msg, 0);
  ASSERT_EQ(whole.size(), 2 * msg.size());
  for (size_t piece : kPieces)
    EXPECT_EQ(through(started(cipher.get(), key, iv, 1).get(), msg, piece), whole) << piece;
  // Uneven cuts: a partial block finished by a call that then runs whole
  // blocks and leaves another partial one.
  Ctx ctx = started(cipher.get(), key, iv, 1);
  Bytes out(msg.size());
  size_t off = 0;
  for (size_t i = 0; off < msg.size(); ++i) {
    const size_t n = std::min(kPieces[1 + i % 7] + i, msg.size() - off);
    int outl = 0;
    ASSERT_EQ(EVP_CipherUpdate(ctx.get(), out.data() + off, &outl, msg.data() + off, static_cast<int>(n)), 1);
    off += n;
  }
  EXPECT_EQ(hex(out), whole);
}

// The stream from IV bytes (counter, n0, n1, n2) as another context of the
// same key starting at a given counter and first nonce word.
Bytes stream_from(const EVP_CIPHER *cipher, const Bytes &key, uint32_t counter, uint32_t n0, const Bytes &iv,
                  size_t len) {
  Bytes at = iv;
  krvn::store_le32(at.data(), counter);
  krvn::store_le32(at.data() + 4, n0);
  return unhex(through(started(cipher, key, at, 1).get(), Bytes(len, 0), 0));
}

// A counter of FF FF FF FF: its block, then block 0 with the first nonce
// word one higher, in one call (cut at the wrap inside) or in pieces.
TEST_P(ChaCha20, CounterWrapCarriesIntoTheFirstNonceWord) {
  Fetched cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr));
  const Bytes key = ctest::pattern(32, 4);
  for (uint32_t n0 : {0x04030201u, 0xffffffffu}) {
    Bytes iv = ctest::pattern(16, 5);
    krvn::store_le32(iv.data(), 0xffffffffu);
    krvn::store_le32(iv.data() + 4, n0);
    const size_t len = 4 * 64 + 10;
    const Bytes last = stream_from(cipher.get(), key, 0xffffffffu, n0, iv, 64);
    const Bytes next = stream_from(cipher.get(), key, 0, n0 + 1, iv, len - 64);
    Bytes expected = last;
    expected.insert(expected.end(), next.begin(), next.end());
    ASSERT_NE(hex(last.data(), 64), hex(next.data(), 64));
    for (size_t piece : kPieces)
      EXPECT_EQ(through(started(cipher.get(), key, iv, 1).get(), Bytes(len, 0), piece), hex(expected))
          << std::hex << n0 << std::dec << " in pieces of " << piece;
  }
}

// The provider context itself: the counter words after the wrap, a new key
// alone keeps the counter and drops the pending keystream, the same key and
// IV again restart the stream, a duplicate goes on where its source is.
TEST_P(ChaCha20, ContextKeepsItsPlace) {
  const Bytes key = ctest::pattern(32, 6), msg(3 * 64, 0);
  Bytes iv = ctest::pattern(16, 7);
  krvn::store_le32(iv.data(), 0xffffffffu);
  const uint32_t n0 = krvn::load_le32(iv.data() + 4);
  Cipher ci("ChaCha20");
  auto *ctx = static_cast<PROV_CHACHA20_CTX *>(ci.get());
  ASSERT_EQ(ci.init(true, key, iv), 1);
  const Bytes whole = ci.run(msg, 0);

  ASSERT_EQ(ci.init(true, key, iv), 1);
  Bytes out(200);
  size_t outl = 0;
  ASSERT_EQ(ci.update(out.data(), &outl, out.size(), msg.data(), 64), 1);
  EXPECT_EQ(ctx->stream.counter[0], 0u);
  EXPECT_EQ(ctx->stream.counter[1], n0 + 1);
  EXPECT_EQ(ctx->stream.partial_len, 0u);
  ASSERT_EQ(ci.update(out.data(), &outl, out.size(), msg.data(), 10), 1);
  EXPECT_EQ(ctx->stream.partial_len, 10u);
  EXPECT_EQ(ctx->stream.counter[0], 0u);

  // Mid-block: the duplicate's next bytes are the source's.
  Cipher copy(ci.dispatch(), ci.dup());
  ASSERT_NE(copy.get(), nullptr);
  Bytes a(54), b(54);
  ASSERT_EQ(copy.update(a.data(), &outl, a.size(), msg.data(), 54), 1);
  EXPECT_EQ(hex(a), hex(whole.data() + 74, 54));

  // The key again without an IV: block 1 of the stream from its start.
  ASSERT_EQ(ci.init(true, &key, nullptr), 1);
  ASSERT_EQ(ci.update(b.data(), &outl, b.size(), msg.data(), 54), 1);
  EXPECT_EQ(hex(b), hex(whole.data() + 64, 54));

  ASSERT_EQ(ci.init(false, key, iv), 1);
  EXPECT_EQ(hex(ci.run(msg, 17)), hex(whole));
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaCha20, ::testing::ValuesIn(capability_settings()), caps_name);

TEST(ChaCha20Lengths, OnlyTheirOwnValuesAreTaken) {
  Cipher ci("ChaCha20");
  const Bytes key = ctest::pattern(32, 8), iv = ctest::pattern(16, 9);
  ASSERT_EQ(ci.init(true, key, iv), 1);
  struct Case {
    const char *name;
    size_t value;
    int result, reason;
  } cases[] = {
      {KRVN_CIPHER_PARAM_KEYLEN, 32, 1, 0},
      {KRVN_CIPHER_PARAM_IVLEN, 16, 1, 0},
      {KRVN_CIPHER_PARAM_KEYLEN, 16, 0, PROV_R_INVALID_KEY_LENGTH},
      {KRVN_CIPHER_PARAM_IVLEN, 12, 0, PROV_R_INVALID_IV_LENGTH},
  };
  for (const Case &c : cases) {
    ERR_clear_error();
    EXPECT_EQ(ci.set_size(c.name, c.value), c.result) << c.name << " " << c.value;
    EXPECT_EQ(last_reason(), c.reason) << c.name << " " << c.value;
  }
  // A value that is no size at all.
  ERR_clear_error();
  char text[] = "32";
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_utf8_string(KRVN_CIPHER_PARAM_KEYLEN, text, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.set_params(bad), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_GET_PARAMETER);
  // Nothing changed: the lengths read as before and the stream is intact.
  EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_KEYLEN), 32u);
  EXPECT_EQ(ci.get_uint(KRVN_CIPHER_PARAM_IVLEN), 16u);

  // The same through the envelope, and keys or IVs of other lengths.
  Fetched cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr));
  Ctx ctx = started(cipher.get(), key, iv, 1);
  for (const Case &c : cases) {
    size_t v = c.value;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(c.name, &v), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx.get(), p), c.result) << c.name << " " << c.value;
  }
  ERR_clear_error();
  EXPECT_EQ(ci.init(true, ctest::pattern(16, 1), iv), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(ci.init(true, key, ctest::pattern(12, 1)), 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_IV_LENGTH);
}

TEST(ChaCha20Lengths, FixedAnswers) {
  Fetched cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr));
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(EVP_CIPHER_get_key_length(cipher.get()), 32);
  EXPECT_EQ(EVP_CIPHER_get_iv_length(cipher.get()), 16);
  EXPECT_EQ(EVP_CIPHER_get_block_size(cipher.get()), 1);
  EXPECT_EQ(EVP_CIPHER_get_mode(cipher.get()), 0);
  EXPECT_EQ(EVP_CIPHER_get_flags(cipher.get()) & (EVP_CIPH_CUSTOM_IV | EVP_CIPH_FLAG_AEAD_CIPHER),
            static_cast<unsigned long>(EVP_CIPH_CUSTOM_IV));
  const EVP_CIPHER *rec = EVP_chacha20();
  EXPECT_EQ(EVP_CIPHER_get_nid(rec), 1019);
  EXPECT_EQ(rec->flags, 0x30u);
  EXPECT_EQ(rec->key_len, 32);
  EXPECT_EQ(rec->iv_len, 16);
  EXPECT_EQ(rec->block_size, 1);
  EXPECT_EQ(rec->ctx_size, static_cast<int>(sizeof(KRVN_CHACHA_STREAM)));
  // No key: nothing to run.
  Cipher ci("ChaCha20");
  unsigned char out[4], in[4] = {};
  size_t outl = 0;
  ERR_clear_error();
  EXPECT_EQ(ci.update(out, &outl, sizeof(out), in, sizeof(in)), 0);
  EXPECT_EQ(last_reason(), PROV_R_NO_KEY_SET);
}

// The record's own functions, reached through a copy the application builds.
class ChaCha20Record : public ChaCha20 {};

TEST_P(ChaCha20Record, RunsOnTheLegacyPathThroughADuplicate) {
  Record rec(EVP_CIPHER_meth_dup(EVP_chacha20()));
  ASSERT_NE(rec, nullptr);
  for (const qtest::KatCase &c : ctest::vectors("providers_ciphers/chacha20_rfc8439.txt")) {
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    for (int enc : {1, 0}) {
      for (size_t piece : kPieces) {
        Ctx ctx = started(rec.get(), key, iv, enc);
        ASSERT_EQ(ctx->cipher, rec.get()) << "the legacy path runs the record itself";
        EXPECT_EQ(through(ctx.get(), enc ? pt : ct, piece), hex(enc ? ct : pt))
            << c.where() << (enc ? " encrypt" : " decrypt") << " in pieces of " << piece;
      }
    }
  }
  // Its counter carries too, and gives the provider's stream.
  Fetched cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr));
  const Bytes key = ctest::pattern(32, 10);
  Bytes iv = ctest::pattern(16, 11);
  krvn::store_le32(iv.data(), 0xffffffffu);
  const uint32_t n0 = krvn::load_le32(iv.data() + 4);
  const Bytes msg = ctest::pattern(300, 12);
  Ctx ctx = started(rec.get(), key, iv, 1);
  Bytes out(64);
  int outl = 0;
  ASSERT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &outl, msg.data(), 64), 1);
  const auto *st = static_cast<const KRVN_CHACHA_STREAM *>(ctx->cipher_data);
  EXPECT_EQ(st->counter[0], 0u);
  EXPECT_EQ(st->counter[1], n0 + 1);
  const std::string rest = through(ctx.get(), Bytes(msg.begin() + 64, msg.end()), 30);
  EXPECT_EQ(hex(out) + rest, through(started(cipher.get(), key, iv, 1).get(), msg, 0));
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaCha20Record, ::testing::ValuesIn(capability_settings()), caps_name);

}  // namespace
