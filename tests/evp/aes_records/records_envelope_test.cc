// The AES records run by cipher contexts on the legacy path: an
// application-built copy of each record (origin 2) keeps the record's own
// functions, so initialisation, update and final reach them through the
// envelope's own buffering, controls and copy.
#include <gtest/gtest.h>

#include <memory>

#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "records_support.h"

namespace {

using namespace aesrec;

Record copy_of(const EVP_CIPHER *builtin) {
  Record r(EVP_CIPHER_meth_dup(builtin));
  EXPECT_NE(r, nullptr);
  EXPECT_EQ(r->origin, EVP_ORIG_METH);
  return r;
}

// One pass through a context, the input in pieces of at most piece bytes,
// padding off; the empty string stands for a failed step.
std::string through(EVP_CIPHER_CTX *ctx, const Bytes &in, size_t piece) {
  Bytes out(in.size() + 32);
  int total = 0;
  for (size_t off = 0; off < in.size(); off += piece) {
    int n = 0;
    const int len = static_cast<int>(std::min(piece, in.size() - off));
    if (EVP_CipherUpdate(ctx, out.data() + total, &n, in.data() + off, len) != 1) return "";
    total += n;
  }
  int n = 0;
  if (EVP_CipherFinal_ex(ctx, out.data() + total, &n) != 1) return "";
  return hex(out.data(), static_cast<size_t>(total + n));
}

using RecordsInContexts = OnAesPath;

TEST_P(RecordsInContexts, Sp80038aThroughTheLegacyPathInPieces) {
  for (const qtest::KatCase &c : ctest::vectors("modes/sp800_38a.txt")) {
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    Record rec = copy_of(classic_record(c["Mode"], key.size()));
    for (int enc : {1, 0}) {
      for (size_t piece : {pt.size(), size_t{1}, size_t{15}, size_t{16}, size_t{17}}) {
        Ctx ctx(EVP_CIPHER_CTX_new());
        ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), rec.get(), nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc),
                  1)
            << c.where();
        ASSERT_EQ(ctx->cipher, rec.get()) << "the legacy path runs the record itself";
        ASSERT_NE(ctx->cipher_data, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        EXPECT_EQ(through(ctx.get(), enc ? pt : ct, piece), hex(enc ? ct : pt))
            << c.where() << (enc ? " encrypt" : " decrypt") << " in pieces of " << piece;
      }
    }
  }
}

// The block modes with padding on, as the envelope adds and strips it.
TEST_P(RecordsInContexts, PaddedCbcRoundTrips) {
  Record rec = copy_of(EVP_aes_256_cbc());
  const Bytes key = ctest::pattern(32, 11), iv = ctest::pattern(16, 12);
  for (size_t len : {size_t{0}, size_t{1}, size_t{16}, size_t{31}, size_t{100}}) {
    const Bytes pt = ctest::pattern(len, 13);
    Ctx enc(EVP_CIPHER_CTX_new()), dec(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CipherInit_ex(enc.get(), rec.get(), nullptr, key.data(), iv.data(), 1), 1);
    const Bytes ct = unhex(through(enc.get(), pt, 7));
    EXPECT_EQ(ct.size(), (len / 16 + 1) * 16);
    ASSERT_EQ(EVP_CipherInit_ex(dec.get(), rec.get(), nullptr, key.data(), iv.data(), 0), 1);
    EXPECT_EQ(through(dec.get(), ct, 5), hex(pt)) << len;
  }
}

// XTS: control 0 at initialisation, the IV as the tweak, the duplicated-key
// refusal as a caller sees it, and a context copy that carries on alone.
TEST_P(RecordsInContexts, XtsThroughContexts) {
  Record rec = copy_of(EVP_aes_128_xts());
  for (const qtest::KatCase &c : ctest::vectors("modes/xts.txt")) {
    Bytes key = unhex(c["Key1"]), key2 = unhex(c["Key2"]);
    key.insert(key.end(), key2.begin(), key2.end());
    const Bytes iv = unhex(c["IV"]), pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    Ctx dec(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CipherInit_ex(dec.get(), rec.get(), nullptr, key.data(), iv.data(), 0), 1) << c.where();
    EXPECT_EQ(through(dec.get(), ct, ct.size()), hex(pt)) << c.where();
    Ctx enc(EVP_CIPHER_CTX_new());
    if (key2 == Bytes(key.begin(), key.begin() + 16)) {
      EXPECT_EQ(EVP_CipherInit_ex(enc.get(), rec.get(), nullptr, key.data(), iv.data(), 1), 0) << c.where();
      EXPECT_EQ(qtest::take_last_reason(), EVP_R_XTS_DUPLICATED_KEYS);
      continue;
    }
    ASSERT_EQ(EVP_CipherInit_ex(enc.get(), rec.get(), nullptr, key.data(), iv.data(), 1), 1) << c.where();
    EXPECT_EQ(through(enc.get(), pt, pt.size()), hex(ct)) << c.where();
  }

  const Bytes key = ctest::pattern(32, 14), iv = ctest::pattern(16, 15), pt = ctest::pattern(40, 16);
  Ctx src(EVP_CIPHER_CTX_new()), dst(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CipherInit_ex(src.get(), rec.get(), nullptr, key.data(), iv.data(), 1), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_copy(dst.get(), src.get()), 1);
  const std::string expected = through(src.get(), pt, pt.size());
  ASSERT_FALSE(expected.empty());
  src.reset();
  EXPECT_EQ(through(dst.get(), pt, pt.size()), expected) << "the copy's keys are its own";
}

// Key wrap needs the context's permission; then one update wraps or unwraps
// the whole key and the final adds nothing.
TEST_P(RecordsInContexts, KeyWrapThroughContexts) {
  for (const qtest::KatCase &c : ctest::vectors("modes/keywrap.txt")) {
    const Bytes kek = unhex(c["KEK"]), key = unhex(c["Key"]), wrapped = unhex(c["Wrapped"]);
    const bool padded = c["Padded"] == "1";
    Record rec = copy_of(wrap_record(kek.size(), padded));
    Ctx refused(EVP_CIPHER_CTX_new());
    EXPECT_EQ(EVP_CipherInit_ex(refused.get(), rec.get(), nullptr, kek.data(), nullptr, 1), 0);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_WRAP_MODE_NOT_ALLOWED);
    for (int enc : {1, 0}) {
      Ctx ctx(EVP_CIPHER_CTX_new());
      EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
      ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), rec.get(), nullptr, kek.data(), nullptr, enc), 1) << c.where();
      const Bytes &in = enc ? key : wrapped;
      Bytes out(in.size() + 16);
      int n = -1, fin = -1;
      ASSERT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())), 1) << c.where();
      EXPECT_EQ(hex(out.data(), static_cast<size_t>(n)), hex(enc ? wrapped : key)) << c.where();
      EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), out.data() + n, &fin), 1);
      EXPECT_EQ(fin, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RecordsInContexts, ::testing::ValuesIn(aes_paths()));

}  // namespace
