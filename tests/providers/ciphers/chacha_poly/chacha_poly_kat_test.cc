// ChaCha20-Poly1305 through the envelope against RFC 8439's examples and
// messages without payload: by the cipher's name and its other spelling,
// the built-in record (which initialisation swaps for the provider's) by
// getter and by name, and an application-built copy of the record run on
// the legacy path; both directions, whole and in pieces, with the vector
// unit on and off.
#include <gtest/gtest.h>

#include "chacha_poly_support.h"
#include "providers/implementations/ciphers/cipher_chacha20_poly1305.h"

namespace {

using namespace cptest;

const size_t kPieces[] = {0, 1, 17, 49, 3075};

struct Source {
  const char *what;
  const EVP_CIPHER *cipher;
  bool legacy;
};

std::vector<qtest::KatCase> all_vectors() {
  std::vector<qtest::KatCase> v = ctest::vectors("providers_chacha_poly/rfc8439_aead.txt");
  for (auto &c : ctest::vectors("providers_chacha_poly/empty_payload.txt")) v.push_back(c);
  return v;
}

class ChaChaPolyKat : public Settings {};

TEST_P(ChaChaPolyKat, EveryWayInBothDirectionsWholeAndInPieces) {
  Fetched by_name = fetched(), by_other = fetched("chacha20-poly1305");
  Record rec = record();
  ASSERT_NE(by_name, nullptr);
  ASSERT_NE(by_other, nullptr);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(EVP_get_cipherbyname("ChaCha20-Poly1305"), EVP_chacha20_poly1305());
  ASSERT_EQ(EVP_get_cipherbyname("chacha20-poly1305"), EVP_chacha20_poly1305());
  const Source sources[] = {{"fetch ChaCha20-Poly1305", by_name.get(), false},
                            {"fetch chacha20-poly1305", by_other.get(), false},
                            {"EVP_chacha20_poly1305", EVP_chacha20_poly1305(), false},
                            {"by name", EVP_get_cipherbyname("chacha20-poly1305"), false},
                            {"record copy", rec.get(), true}};
  for (const qtest::KatCase &c : all_vectors()) {
    const Bytes key = unhex(c["Key"]), nonce = unhex(c["Nonce"]), aad = unhex(c["AAD"]);
    const Bytes pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]), tag = unhex(c["Tag"]);
    for (const Source &s : sources) {
      for (size_t piece : kPieces) {
        const std::string where = c.where() + " " + s.what + " in pieces of " + std::to_string(piece);
        Ctx enc = started(s.cipher, key, nonce, 1);
        ASSERT_EQ(enc->cipher->prov == nullptr, s.legacy) << where;
        const Result sealed = run(enc.get(), aad, pt, piece);
        ASSERT_TRUE(sealed.ok) << where << ": " << sealed.failed;
        EXPECT_EQ(hex(sealed.text), hex(ct)) << where;
        EXPECT_EQ(hex(sealed.tag), hex(tag)) << where;

        const Result opened = run(started(s.cipher, key, nonce, 0).get(), aad, ct, piece, tag);
        ASSERT_TRUE(opened.ok) << where << ": " << opened.failed;
        EXPECT_EQ(hex(opened.text), hex(pt)) << where;
      }
      // Any changed tag bit, or no expected tag at all, fails the final.
      for (size_t bit : {size_t{0}, size_t{77}, size_t{127}}) {
        Bytes bad = tag;
        bad[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        const Result r = run(started(s.cipher, key, nonce, 0).get(), aad, ct, 17, bad);
        EXPECT_FALSE(r.ok) << c.where() << " " << s.what << " tag bit " << bit;
        EXPECT_EQ(r.failed, "final") << c.where() << " " << s.what;
      }
      const Result untagged = run(started(s.cipher, key, nonce, 0).get(), aad, ct, 0);
      EXPECT_EQ(untagged.failed, "final") << c.where() << " " << s.what << ": no expected tag";
    }
  }
}

// A key alone and then the nonce alone, and the message again after a
// final with the same key and nonce (the next message starts at counter 0
// again): the same ciphertext and tag.
TEST_P(ChaChaPolyKat, KeyAndNonceApartAndAgainAfterFinal) {
  const qtest::KatCase c = ctest::vectors("providers_chacha_poly/rfc8439_aead.txt")[0];
  const Bytes key = unhex(c["Key"]), nonce = unhex(c["Nonce"]), aad = unhex(c["AAD"]), pt = unhex(c["Plaintext"]);
  Fetched cipher = fetched();
  Record rec = record();
  for (const EVP_CIPHER *ci : {static_cast<const EVP_CIPHER *>(cipher.get()), static_cast<const EVP_CIPHER *>(rec.get())}) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), ci, nullptr, key.data(), nullptr, 1), 1);
    ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce.data(), -1), 1);
    const Result first = run(ctx.get(), aad, pt, 49);
    const Result again = run(ctx.get(), aad, pt, 0);
    ASSERT_TRUE(first.ok && again.ok);
    EXPECT_EQ(hex(first.text), c["Ciphertext"]);
    EXPECT_EQ(hex(first.tag), c["Tag"]);
    EXPECT_EQ(hex(again.text), c["Ciphertext"]);
    EXPECT_EQ(hex(again.tag), c["Tag"]);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ChaChaPolyKat, ::testing::ValuesIn(settings()), setting_name);

}  // namespace
