// Cipher set-up through the PBE table: keys encrypted by another toolkit,
// our own PBES1 and PBES2 encryptions, and the PBES2 parameters refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the cipher the algorithm identifier sets up over `in`; empty on failure.
Bytes pbe_run(const X509_ALGOR *alg, const std::string &pass, const Bytes &in, int enc,
              KRVN_LIB_CTX *libctx = nullptr) {
  // The steps below are joined with &&, so none runs after one has failed, and the context is
  // freed before the result is looked at. Set-up, update and final failures all look the same to
  // the caller: an empty result.
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  // The 32 spare bytes leave room for the padding block that encryption may add. The real length
  // is n + f, and the buffer is cut to it at the end.
  Bytes out(in.size() + 32);
  int n = 0, f = 0;
  const bool ok = EVP_PBE_CipherInit_ex(alg->algorithm, pass.data(), static_cast<int>(pass.size()),
                                        alg->parameter, ctx, enc, libctx, nullptr) == 1 &&
                  EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
                  EVP_CipherFinal_ex(ctx, out.data() + n, &f) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return {};
  out.resize(static_cast<size_t>(n + f));
  return out;
}

TEST(PbeCipher, CerttoolKeysDecryptToTheirPrivateKeyInfo) {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/pbe/certtool_pkcs8.txt")) {
    SCOPED_TRACE(c.where());
    const Bytes der = qtest::unhex(c["Encrypted"]);
    // The decoder moves this pointer past what it read, so it gets a copy and not the vector's own
    // address.
    const unsigned char *p = der.data();
    X509_SIG *sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(sig, nullptr);
    // The digest field of this structure holds the encrypted key bytes. They are copied out so
    // that they can go through the common helper.
    const Bytes enc(sig->digest->data, sig->digest->data + sig->digest->length);
    const Bytes got = pbe_run(sig->algor, c["Password"], enc, 0);
    EXPECT_EQ(qtest::hex(got.data(), got.size()), c["Plain"]);
    X509_SIG_free(sig);
    // Errors left by one case must not reach the next.
    ERR_clear_error();
  }
}

// The message has 17 bytes, one more than an AES block, so it covers a full block and a padded
// one: 32 bytes under AES, 24 under DES.
const Bytes kMessage = {'a', ' ', 'k', 'e', 'y', ' ', 't', 'o', ' ', 'h', 'i', 'd', 'e', ' ', '!', '!', '!'};

// Takes over the identifier and frees it, so callers can pass a builder's result directly. Salt,
// IV and cost are read from the same identifier in both directions, so the test need not know
// them.
void expect_round_trip(X509_ALGOR *alg, KRVN_LIB_CTX *libctx = nullptr) {
  ASSERT_NE(alg, nullptr);
  const Bytes ct = pbe_run(alg, "passphrase", kMessage, 1, libctx);
  ASSERT_FALSE(ct.empty());
  EXPECT_NE(ct, kMessage);
  EXPECT_EQ(pbe_run(alg, "passphrase", ct, 0, libctx), kMessage);
  X509_ALGOR_free(alg);
}

TEST(PbeCipher, OwnPbes2EncryptionsRoundTrip) {
  unsigned char salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  expect_round_trip(PKCS5_pbe2_set(EVP_get_cipherbyname("AES-256-CBC"), 1000, nullptr, 0));
  expect_round_trip(PKCS5_pbe2_set_iv(EVP_get_cipherbyname("DES-EDE3-CBC"), 10, salt, 8, nullptr, 801));
  expect_round_trip(PKCS5_pbe2_set_scrypt(EVP_get_cipherbyname("AES-128-CBC"), nullptr, 0, nullptr, 1024, 8, 1));
}

// PBES1 needs the legacy provider's PBKDF1; the key is the first bytes of
// the digest output and the IV the bytes that end at offset 16.
TEST(PbeCipher, Pbes1CutsKeyAndIvFromOneDigestOutput) {
  // A context of its own lets the test decide which providers are present, without changing what
  // other tests see.
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *deflt = KRVN_PROVIDER_load(libctx, "default");
  ASSERT_NE(deflt, nullptr);
  unsigned char salt[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  X509_ALGOR *alg = PKCS5_pbe_set(170, 3, salt, 8);  // PBE-SHA1-DES
  ASSERT_NE(alg, nullptr);
  // The same call is made before and after the legacy provider is loaded, so the missing provider
  // is what explains this failure.
  EXPECT_TRUE(pbe_run(alg, "passphrase", kMessage, 1, libctx).empty());
  ERR_clear_error();
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(libctx, "legacy");
  ASSERT_NE(legacy, nullptr);
  const Bytes ct = pbe_run(alg, "passphrase", kMessage, 1, libctx);
  ASSERT_FALSE(ct.empty());

  // PBKDF1 with SHA-1, three rounds, by hand.
  unsigned char t[20];
  unsigned int tl = 0;
  // The first round hashes the password followed by the salt, 10 + 8 = 18 bytes.
  std::string first = std::string("passphrase") + std::string(reinterpret_cast<char *>(salt), 8);
  ASSERT_EQ(EVP_Digest(first.data(), first.size(), t, &tl, EVP_sha1(), nullptr), 1);
  // Two more rounds over the 20-byte digest bring the total to three, the count given to
  // PKCS5_pbe_set.
  for (int i = 1; i < 3; ++i) ASSERT_EQ(EVP_Digest(t, 20, t, &tl, EVP_sha1(), nullptr), 1);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes pt(ct.size() + 8);
  int n = 0, f = 0;
  EVP_CIPHER *des = EVP_CIPHER_fetch(libctx, "DES-CBC", nullptr);
  // Bytes 0 to 7 are the DES key and bytes 8 to 15 the IV; the last 4 of the 20 digest bytes are
  // unused.
  ASSERT_EQ(EVP_DecryptInit_ex(ctx, des, nullptr, t, t + 8), 1);
  // The context still uses the cipher after this, through a reference of its own.
  EVP_CIPHER_free(des);
  ASSERT_EQ(EVP_DecryptUpdate(ctx, pt.data(), &n, ct.data(), static_cast<int>(ct.size())), 1);
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx, pt.data() + n, &f), 1);
  pt.resize(static_cast<size_t>(n + f));
  EXPECT_EQ(pt, kMessage);
  EVP_CIPHER_CTX_free(ctx);
  X509_ALGOR_free(alg);
  expect_round_trip(PKCS5_pbe_set(10, 0, nullptr, 0), libctx);  // PBE-MD5-DES
  // Both providers were loaded into this library context, so they are unloaded before it is freed.
  KRVN_PROVIDER_unload(legacy);
  KRVN_PROVIDER_unload(deflt);
  KRVN_LIB_CTX_free(libctx);
}

// A PBES2 identifier for AES-256-CBC whose key derivation is `keyfunc`.
X509_ALGOR *pbes2_with_keyfunc(X509_ALGOR *keyfunc) {
  // The identifier is built complete and then has its key derivation replaced, so its cipher part
  // stays valid.
  X509_ALGOR *alg = PKCS5_pbe2_set(EVP_get_cipherbyname("AES-256-CBC"), 1, nullptr, 0);
  PBE2PARAM *p = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), alg->parameter));
  // The structure owns its key derivation, so the old one is freed before the new one takes its
  // place. From here the caller must not free `keyfunc`, because it goes with the structure below.
  X509_ALGOR_free(p->keyfunc);
  p->keyfunc = keyfunc;
  // The structure is a decoded copy. Without packing it again the identifier would keep its old
  // key derivation.
  EXPECT_NE(ASN1_TYPE_pack_sequence(PBE2PARAM_it(), p, &alg->parameter), nullptr);
  PBE2PARAM_free(p);
  return alg;
}

TEST(PbeCipher, Pbes2RefusesParametersItCannotServe) {
  unsigned char salt[4] = {1, 2, 3, 4};
  // Built just to borrow its scrypt key derivation, which is put under AES-256-CBC below.
  X509_ALGOR *scrypt = PKCS5_pbe2_set_scrypt(EVP_get_cipherbyname("AES-128-CBC"), salt, 4, nullptr, 16, 1, 1);
  PBE2PARAM *sp = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), scrypt->parameter));
  struct Case {
    const char *what;
    X509_ALGOR *keyfunc;
    int reason;
  };
  // Each entry pairs a key derivation with the reason expected for it. The scrypt one is
  // duplicated because `sp` still owns the original, while the loop hands each entry over to an
  // identifier that frees it. The code below finds the scrypt entry by its index 3, so a new row
  // must not shift it.
  Case cases[] = {
      {"key length 16 for a 32-byte key", PKCS5_pbkdf2_set(1, salt, 4, 799, 16), EVP_R_UNSUPPORTED_KEYLENGTH},
      {"a PRF no digest serves", PKCS5_pbkdf2_set(1, salt, 4, 810, 0), EVP_R_UNSUPPORTED_PRF},
      {"a PRF outside the table", PKCS5_pbkdf2_set(1, salt, 4, 672, 0), EVP_R_UNSUPPORTED_PRF},
      {"scrypt parameters for a 16-byte key", X509_ALGOR_dup(sp->keyfunc), EVP_R_UNSUPPORTED_KEYLENGTH},
      {"no such key derivation", PKCS5_pbe_set(170, 1, salt, 4), EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION},
  };
  // The scrypt parameters name no key length unless the cipher is RC2; give
  // them one.
  SCRYPT_PARAMS *s = static_cast<SCRYPT_PARAMS *>(ASN1_TYPE_unpack_sequence(SCRYPT_PARAMS_it(), cases[3].keyfunc->parameter));
  // The field is optional and starts out null. The value 16 then clashes with the 32 bytes that
  // AES-256 needs.
  s->keyLength = ASN1_INTEGER_new();
  ASN1_INTEGER_set(s->keyLength, 16);
  ASN1_TYPE_pack_sequence(SCRYPT_PARAMS_it(), s, &cases[3].keyfunc->parameter);
  SCRYPT_PARAMS_free(s);
  // Building the cases may leave errors behind, and the loop must see just the reason of the
  // refusal.
  ERR_clear_error();
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.keyfunc, nullptr);
    X509_ALGOR *alg = pbes2_with_keyfunc(c.keyfunc);
    EXPECT_TRUE(pbe_run(alg, "pw", kMessage, 1).empty());
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
    X509_ALGOR_free(alg);
  }
  // Without a PRF field PBKDF2 runs HMAC-SHA1: the same key as PRF 163.
  X509_ALGOR *implicit = pbes2_with_keyfunc(PKCS5_pbkdf2_set(5, salt, 4, 0, 0));
  X509_ALGOR *named = pbes2_with_keyfunc(PKCS5_pbkdf2_set(5, salt, 4, 163, 0));
  // With a null output the encoder returns just the length, so this compares sizes and not
  // contents. An extra PRF field in one of them would make it longer.
  EXPECT_EQ(i2d_X509_ALGOR(implicit, nullptr), i2d_X509_ALGOR(named, nullptr));
  X509_ALGOR *sha256 = pbes2_with_keyfunc(PKCS5_pbkdf2_set(5, salt, 4, 799, 0));
  // Same IV in all three: the IV of `implicit` is copied into the others.
  PBE2PARAM *pi = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), implicit->parameter));
  for (X509_ALGOR *other : {named, sha256}) {
    PBE2PARAM *po = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), other->parameter));
    // Encryption results are compared below, and a different IV would change them even under the
    // same key. With one IV for all three, the key is the one thing left to differ.
    X509_ALGOR_free(po->encryption);
    po->encryption = X509_ALGOR_dup(pi->encryption);
    ASN1_TYPE_pack_sequence(PBE2PARAM_it(), po, &other->parameter);
    PBE2PARAM_free(po);
  }
  const Bytes a = pbe_run(implicit, "pw", kMessage, 1);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, pbe_run(named, "pw", kMessage, 1));
  // The differing PRF must give a different result, which shows that the comparison above can tell
  // keys apart.
  EXPECT_NE(a, pbe_run(sha256, "pw", kMessage, 1));
  PBE2PARAM_free(pi);
  // The identifiers from the loop are already freed, and their key derivations with them. `scrypt`
  // and its decoded copy `sp` are separate objects and both need a free.
  for (X509_ALGOR *x : {implicit, named, sha256, scrypt}) X509_ALGOR_free(x);
  PBE2PARAM_free(sp);
}

TEST(PbeCipher, ScryptKeyLongerThanItsBufferIsRefused) {
  unsigned char salt[4] = {1, 2, 3, 4};
  X509_ALGOR *alg = PKCS5_pbe2_set_scrypt(EVP_get_cipherbyname("AES-128-CBC"), salt, 4, nullptr, 16, 1, 1);
  PBE2PARAM *p = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), alg->parameter));
  // RC4 takes any key length, so a context can ask for more than the
  // largest key.
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(libctx, "legacy");
  ASSERT_NE(legacy, nullptr);
  EVP_CIPHER *rc4 = EVP_CIPHER_fetch(libctx, "RC4", nullptr);
  ASSERT_NE(rc4, nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  // Sets the cipher without a key, so that the key length can still be changed before a key is
  // derived.
  ASSERT_EQ(EVP_CipherInit_ex(ctx, rc4, nullptr, nullptr, nullptr, 1), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, 80), 1);
  ERR_clear_error();
  // Calls the derivation directly because the context must keep its RC4 cipher and its length of
  // 80. Going through the whole identifier would set up AES-128-CBC instead. The scrypt parameters
  // themselves are ordinary, so the length is what gets refused.
  EXPECT_EQ(PKCS5_v2_scrypt_keyivgen(ctx, "pw", 2, p->keyfunc->parameter, nullptr, nullptr, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  // The context and the cipher come from the legacy provider, so they are released before it is
  // unloaded.
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(rc4);
  KRVN_PROVIDER_unload(legacy);
  KRVN_LIB_CTX_free(libctx);
  PBE2PARAM_free(p);
  X509_ALGOR_free(alg);
}

}  // namespace
