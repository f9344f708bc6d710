// The ARIA and Camellia records cut long inputs into the pieces their mode
// routines take, and the cut never shows: the classic-mode functions with
// a tiny piece size agree with one uncut run in every mode, in both
// directions, with the number field carried across; and ARIA-128-CBC over
// 2^30 + 16 bytes, which the real piece size cuts, agrees with updates
// that stay below it, by record and by provider cipher.
#include <gtest/gtest.h>

#include "crypto/evp/legacy_block_modes.h"
#include "tests/evp/aes_records/records_support.h"
#include "include/internal/aria.h"
#include "include/internal/block_fn_adapter.h"

namespace {

using namespace aesrec;

constexpr block128_f kAria = krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>;

// The ARIA record's state (its schedule first) with pieces of 48 bytes
// (5 for 1-bit CFB).
struct TinyPieces {
  static const void *schedule(const EVP_CIPHER_CTX *ctx) { return ctx->cipher_data; }
  static block128_f block(const EVP_CIPHER_CTX *) { return kAria; }
  static void cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    (ctx->encrypt ? CRYPTO_cbc128_encrypt : CRYPTO_cbc128_decrypt)(in, out, len, schedule(ctx), ctx->iv, kAria);
  }
  static constexpr size_t kChunk = 48;
  static constexpr size_t kCfb1Chunk = 5;
};
using Tiny = krvn::evp::ClassicModes<TinyPieces>;

TEST(AriaCamelliaRecords, PiecesNeverShowInTheOutput) {
  const struct {
    const EVP_CIPHER *(*record)(void);
    krvn_cipher_legacy_do_cipher_fn tiny;
  } cases[] = {{EVP_aria_128_cbc, Tiny::cbc},   {EVP_aria_128_ofb, Tiny::ofb},   {EVP_aria_128_cfb128, Tiny::cfb128},
               {EVP_aria_128_cfb8, Tiny::cfb8}, {EVP_aria_128_cfb1, Tiny::cfb1}, {EVP_aria_128_ecb, Tiny::ecb},
               {EVP_aria_128_ctr, Tiny::ctr}};
  const Bytes key = ctest::pattern(16, 51), iv = ctest::pattern(16, 52), in = ctest::pattern(208, 53);
  for (const auto &c : cases) {
    for (int enc : {1, 0}) {
      SCOPED_TRACE(std::string(EVP_CIPHER_get0_name(c.record())) + (enc ? " encrypt" : " decrypt"));
      LegacyCtx whole(c.record(), enc), cut(c.record(), enc);
      ASSERT_EQ(whole.init(key, iv), 1);
      ASSERT_EQ(cut.init(key, iv), 1);
      // Two calls, so that the second starts mid-block where a mode allows.
      const size_t first = whole.get()->cipher->block_size == 1 ? 7 : 16;
      Bytes a(in.size()), b(in.size());
      ASSERT_EQ(whole.cipher(a.data(), in.data(), first), 1);
      ASSERT_EQ(whole.cipher(a.data() + first, in.data() + first, in.size() - first), 1);
      ASSERT_EQ(c.tiny(cut.get(), b.data(), in.data(), first), 1);
      ASSERT_EQ(c.tiny(cut.get(), b.data() + first, in.data() + first, in.size() - first), 1);
      EXPECT_EQ(hex(a), hex(b));
      EXPECT_EQ(whole.get()->num, cut.get()->num);
      EXPECT_EQ(hex(whole.get()->iv, 16), hex(cut.get()->iv, 16));
    }
  }
}

// In place, to keep the memory within two such buffers. Three passes over
// a gibibyte take minutes in the instrumented build, so this runs on
// request (--gtest_also_run_disabled_tests), best on an optimised one; the
// tiny-piece test above covers the same cutting on every run.
TEST(AriaCamelliaRecords, DISABLED_CbcOverAGibibyteAndABlock) {
  const size_t len = (size_t{1} << 30) + 16, below = size_t{1} << 29;
  const Bytes key = ctest::pattern(16, 54), iv = ctest::pattern(16, 55);
  Bytes one = ctest::pattern(len, 56), pieces = ctest::pattern(len, 56);
  LegacyCtx rec(EVP_aria_128_cbc(), 1), ref(EVP_aria_128_cbc(), 1);
  ASSERT_EQ(rec.init(key, iv), 1);
  ASSERT_EQ(ref.init(key, iv), 1);
  ASSERT_EQ(rec.cipher(one.data(), one.data(), len), 1);
  for (size_t off = 0; off < len; off += below)
    ASSERT_EQ(ref.cipher(pieces.data() + off, pieces.data() + off, std::min(below, len - off)), 1);
  EXPECT_TRUE(one == pieces) << "the record";

  // The provider cipher cuts at the same size; its one update must agree.
  EVP_CIPHER *prov = EVP_CIPHER_fetch(nullptr, "ARIA-128-CBC", nullptr);
  ASSERT_NE(prov, nullptr);
  Ctx ctx(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), prov, nullptr, key.data(), iv.data()), 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  one = ctest::pattern(len, 56);
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), one.data(), &n, one.data(), static_cast<int>(len)), 1);
  EXPECT_EQ(static_cast<size_t>(n), len);
  EXPECT_TRUE(one == pieces) << "the provider cipher";
  EVP_CIPHER_free(prov);
}

}  // namespace
