// The small password derivations of old container formats: the PKCS #12
// derivation on its classic inputs, PBKDF1 and the PVK derivation, and
// what each refuses.
#include <gtest/gtest.h>

#include <cstdint>

#include "include/korvane/proverr.h"
#include "include/korvane/provider.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Params;
using qtest::unhex;

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The legacy provider's derivations are fetched from it by property; the
// default provider stays loaded beside it for the digests (loading one
// provider by hand ends the default's automatic activation).
class LegacyKdf {
 public:
  explicit LegacyKdf(const char *name) {
    default_ = KRVN_PROVIDER_load(nullptr, "default");
    prov_ = KRVN_PROVIDER_load(nullptr, "legacy");
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, name, "provider=legacy");
    EXPECT_NE(kdf, nullptr) << name;
    ctx_ = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
  }
  ~LegacyKdf() {
    EVP_KDF_CTX_free(ctx_);
    KRVN_PROVIDER_unload(prov_);
    KRVN_PROVIDER_unload(default_);
  }
  LegacyKdf(const LegacyKdf &) = delete;
  LegacyKdf &operator=(const LegacyKdf &) = delete;
  std::string derive(size_t len, const KRVN_PARAM *p) {
    Bytes out(len, 0xee);
    if (EVP_KDF_derive(ctx_, out.data(), len, p) != 1) return "";
    return qtest::hex(out.data(), out.size());
  }
  EVP_KDF_CTX *get() const { return ctx_; }

 private:
  KRVN_PROVIDER *default_ = nullptr;
  KRVN_PROVIDER *prov_ = nullptr;
  EVP_KDF_CTX *ctx_ = nullptr;
};

std::string pkcs12(const Bytes &pass, const Bytes &salt, int id, uint64_t iter, size_t len) {
  kdftest::Kdf kdf("PKCS12KDF");
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, "SHA1").bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  p.integer("id", &id).uint64(KRVN_KDF_PARAM_ITER, &iter);
  return kdf.derive(len, p.get());
}

TEST(Pkcs12Kdf, ClassicInputs) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/pkcs12kdf.txt"))
    EXPECT_EQ(pkcs12(unhex(c["Password"]), unhex(c["Salt"]), std::stoi(c["Id"]), std::stoull(c["Iterations"]),
                     c["Key"].size() / 2),
              c["Key"])
        << c.where();
}

TEST(Pkcs12Kdf, EdgesOfItsInputs) {
  const Bytes pass = unhex("0073006d006500670000"), salt = unhex("0a58cf64530d823f"), empty;
  // No iterations behaves as one.
  EXPECT_EQ(pkcs12(pass, salt, 1, 0, 24), pkcs12(pass, salt, 1, 1, 24));
  // With password and salt empty, I is empty and the first piece is H(D).
  Bytes d(64, 3);
  EVP_MD *sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  Bytes hd(20);
  unsigned int len = 0;
  ASSERT_EQ(EVP_Digest(d.data(), d.size(), hd.data(), &len, sha1, nullptr), 1);
  EVP_MD_free(sha1);
  EXPECT_EQ(pkcs12(empty, empty, 3, 1, 20), qtest::hex(hd.data(), hd.size()));
  EXPECT_NE(pkcs12(empty, salt, 1, 1, 20), "");  // an empty password is I = S alone
  // Longer than one digest: the later pieces come from the stepped I.
  const std::string two = pkcs12(pass, salt, 1, 1, 40);
  EXPECT_EQ(two.substr(0, 48), pkcs12(pass, salt, 1, 1, 24));

  kdftest::Kdf none("PKCS12KDF");
  Params p;
  p.bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  ERR_clear_error();
  EXPECT_EQ(none.derive(8, p.get()), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_DIGEST_SIZE);
  kdftest::Kdf no_salt("PKCS12KDF");
  Params q;
  q.bytes(KRVN_KDF_PARAM_PASSWORD, pass);
  EXPECT_EQ(no_salt.derive(8, q.get()), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_SALT);
  KRVN_PARAM nothing[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(none.get(), nothing), -2);
}

TEST(Pbkdf1, HashesAndRehashesUpToOneDigest) {
  const Bytes pass = text("password"), salt = unhex("78578e5a5d63cb06");
  uint64_t iter = 1000;
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, "MD5").bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  p.uint64(KRVN_KDF_PARAM_ITER, &iter);
  const KRVN_PARAM *params = p.get();
  LegacyKdf kdf("PBKDF1");
  EXPECT_EQ(kdf.derive(16, params), "c11246e6b87e77a09ab0643de76e1ea7");
  EXPECT_EQ(kdf.derive(8, nullptr), "c11246e6b87e77a0");
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(17, nullptr), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_LENGTH_TOO_LARGE);
  EVP_KDF_CTX_reset(kdf.get());
  EXPECT_EQ(kdf.derive(8, nullptr), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_PASS);
}

TEST(PvkKdf, OneHashOfSaltAndPassword) {
  const Bytes pass = text("password"), salt = unhex("78578e5a5d63cb06");
  Params p;
  p.bytes(KRVN_KDF_PARAM_PASSWORD, pass).bytes(KRVN_KDF_PARAM_SALT, salt);
  const KRVN_PARAM *params = p.get();
  LegacyKdf kdf("PVKKDF");
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(16, params), "");
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_LENGTH_TOO_LARGE);
  EXPECT_EQ(kdf.derive(20, params), "9034be20a9946a3506f52c5c5d23665a36c28505");
  // Only the digest's length is written.
  EXPECT_EQ(kdf.derive(24, params), "9034be20a9946a3506f52c5c5d23665a36c28505eeeeeeee");
  KRVN_PARAM nothing[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), nothing), -2);
  EVP_KDF_CTX *copy = EVP_KDF_CTX_dup(kdf.get());
  ASSERT_NE(copy, nullptr);
  Bytes out(20);
  EXPECT_EQ(EVP_KDF_derive(copy, out.data(), out.size(), nullptr), 1);
  EXPECT_EQ(qtest::hex(out.data(), out.size()), "9034be20a9946a3506f52c5c5d23665a36c28505");
  EVP_KDF_CTX_free(copy);
}

}  // namespace
