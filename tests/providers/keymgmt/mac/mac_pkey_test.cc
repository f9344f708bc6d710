// MAC and KDF keys through the envelope's key API: made from raw bytes,
// as CMAC keys with their cipher, generated, moved between library
// contexts and copied; and the MAC secret left nowhere in freed memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/default_context.h"
#include "tests/support/pkey_owners.h"

namespace {

using Bytes = std::vector<unsigned char>;

using Pkey = qtest::Pkey;
using qtest::PkeyCtx;

// The secret is 32 bytes long. Tests cut it to the length they need: the first 5 bytes for a short
// HMAC key, the first 16 for SIPHASH and several CMAC keys, and the whole for the rest.
const Bytes kSecret = {0x6b, 0x65, 0x79, 0x2d, 0x6f, 0x66, 0x2d, 0x74, 0x68, 0x65, 0x2d,
                       0x74, 0x65, 0x73, 0x74, 0x73, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11,
                       0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b};

// The first call passes no buffer and learns the length, the second fills the bytes. A failure
// gives an empty vector, and so does an empty secret, so a test that must tell them apart has to
// ask for the length itself.
Bytes raw_private(const EVP_PKEY *pk) {
  size_t len = 0;
  if (EVP_PKEY_get_raw_private_key(pk, nullptr, &len) != 1) return {};
  Bytes out(len);
  if (EVP_PKEY_get_raw_private_key(pk, out.data(), &len) != 1) return {};
  out.resize(len);
  return out;
}

std::string cipher_of(const EVP_PKEY *pk) {
  char name[64] = {0};
  size_t len = 0;
  // Failure gives an empty string, which cannot be taken for any cipher name the tests expect.
  if (EVP_PKEY_get_utf8_string_param(pk, KRVN_MAC_PARAM_CIPHER, name, sizeof name, &len) != 1) return "";
  return name;
}

// Passes the constructor's result on unchecked: if no key can be made, as with a null cipher, the
// returned Pkey is empty.
Pkey cmac_key(const Bytes &secret, const EVP_CIPHER *cipher) {
  return Pkey(EVP_PKEY_new_CMAC_key(nullptr, secret.data(), secret.size(), cipher));
}

// A key of `type` made in `libctx` from the array.
Pkey from_data(KRVN_LIB_CTX *libctx, const char *type, KRVN_PARAM *params) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(libctx, type, nullptr));
  // Any failed step gives an empty Pkey without reporting it, so callers must test the result
  // before they use it.
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY *pk = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &pk, KRVN_KEYMGMT_SELECT_ALL, params) != 1) return nullptr;
  return Pkey(pk);
}

TEST(MacPkey, RawPrivateKeyComesBackForEachMacType) {
  for (const char *type : {"HMAC", "SIPHASH", "POLY1305"}) {
    SCOPED_TRACE(type);
    Pkey pk(EVP_PKEY_new_raw_private_key_ex(nullptr, type, nullptr, kSecret.data(), kSecret.size()));
    ASSERT_TRUE(pk);
    EXPECT_TRUE(EVP_PKEY_is_a(pk.get(), type));
    EXPECT_EQ(raw_private(pk.get()), kSecret);
    // The type name sits in the middle of the text, as in "Korvane HMAC via EVP_PKEY
    // implementation".
    EXPECT_EQ(std::string(EVP_PKEY_get0_description(pk.get())),
              std::string("Korvane ") + type + " via EVP_PKEY implementation");
  }
  // By legacy type too, and with an empty secret.
  Pkey hmac(EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr, kSecret.data(), 5));
  ASSERT_TRUE(hmac);
  EXPECT_TRUE(EVP_PKEY_is_a(hmac.get(), "HMAC"));
  EXPECT_EQ(raw_private(hmac.get()), Bytes(kSecret.begin(), kSecret.begin() + 5));
  // The pointer is valid and the length is 0, which must give a key with an empty secret and not a
  // failure.
  Pkey empty(EVP_PKEY_new_raw_private_key_ex(nullptr, "HMAC", nullptr, kSecret.data(), 0));
  ASSERT_TRUE(empty);
  // Starting at 99 proves that the call itself wrote the 0. raw_private() would not do here, as it
  // returns an empty vector on failure too.
  size_t len = 99;
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(empty.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 0u);
  // A MAC key has no public part.
  EXPECT_FALSE(Pkey(EVP_PKEY_new_raw_public_key_ex(nullptr, "HMAC", nullptr, kSecret.data(), kSecret.size())));
  ERR_clear_error();
}

TEST(MacPkey, CmacKeyCarriesItsCipher) {
  const Bytes secret(kSecret.begin(), kSecret.begin() + 16);
  Pkey k128 = cmac_key(secret, EVP_aes_128_cbc());
  // Sixteen bytes are accepted together with a 256-bit cipher, so making the key does not compare
  // the secret's length with the cipher. Both keys share the secret, which leaves the cipher as
  // the only reason for the inequality below.
  Pkey k256 = cmac_key(secret, EVP_aes_256_cbc());
  ASSERT_TRUE(k128);
  ASSERT_TRUE(k256);
  EXPECT_TRUE(EVP_PKEY_is_a(k128.get(), "CMAC"));
  EXPECT_EQ(cipher_of(k128.get()), "AES-128-CBC");
  EXPECT_EQ(cipher_of(k256.get()), "AES-256-CBC");
  EXPECT_EQ(raw_private(k128.get()), secret);
  // The temporary key lives until the end of this statement, long enough for the comparison.
  EXPECT_EQ(EVP_PKEY_eq(k128.get(), cmac_key(secret, EVP_aes_128_cbc()).get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(k128.get(), k256.get()), 0);
  // A cipher the providers do not know makes no key.
  EXPECT_FALSE(cmac_key(secret, nullptr));
  ERR_clear_error();
}

TEST(MacPkey, GeneratedKeysTakeTheSecretSetOnTheContext) {
  // The classic constructor generates through the key manager.
  Pkey hmac(EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, kSecret.data(), static_cast<int>(kSecret.size())));
  ASSERT_TRUE(hmac);
  EXPECT_EQ(raw_private(hmac.get()), kSecret);

  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SIPHASH", nullptr));
  ASSERT_TRUE(ctx);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY *pk = nullptr;
  // A failure may be 0 or negative, so the test accepts either and then checks that pk was left
  // null.
  EXPECT_LE(EVP_PKEY_keygen(ctx.get(), &pk), 0) << "a key without a secret";
  EXPECT_EQ(pk, nullptr);
  ERR_clear_error();
  // The same context goes on after the failed generation: setting the secret is enough, with no
  // second EVP_PKEY_keygen_init.
  ASSERT_EQ(EVP_PKEY_CTX_set_mac_key(ctx.get(), kSecret.data(), 16), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &pk), 1);
  Pkey sip(pk);
  EXPECT_EQ(raw_private(sip.get()), Bytes(kSecret.begin(), kSecret.begin() + 16));
}

TEST(MacPkey, KeysEqualOnlyWithTheSameSecret) {
  Pkey a(EVP_PKEY_new_raw_private_key_ex(nullptr, "HMAC", nullptr, kSecret.data(), kSecret.size()));
  Pkey same(EVP_PKEY_new_raw_private_key_ex(nullptr, "HMAC", nullptr, kSecret.data(), kSecret.size()));
  // A prefix of the full secret, one byte short, so equality must take the length into account.
  Pkey shorter(EVP_PKEY_new_raw_private_key_ex(nullptr, "HMAC", nullptr, kSecret.data(), kSecret.size() - 1));
  Bytes flipped = kSecret;
  // One bit differs, and only in the last byte, 0x1b becoming 0x1a, so a comparison that stopped
  // early would call the keys equal.
  flipped.back() ^= 1;
  Pkey other(EVP_PKEY_new_raw_private_key_ex(nullptr, "HMAC", nullptr, flipped.data(), flipped.size()));
  ASSERT_TRUE(a && same && shorter && other);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), same.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), shorter.get()), 0);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), other.get()), 0);
  Pkey copy(EVP_PKEY_dup(a.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), copy.get()), 1);
  EXPECT_EQ(raw_private(copy.get()), kSecret);
  ERR_clear_error();
}

// A key exported from one library context and imported into another is
// the same key.
TEST(MacPkey, KeysMoveBetweenLibraryContexts) {
  qtest::DefaultContext one, two;
  ASSERT_NE(one.prov, nullptr);
  ASSERT_NE(two.prov, nullptr);
  const Bytes secret(kSecret.begin(), kSecret.begin() + 16);
  // Serves both HMAC and POLY1305, which need just the secret; CMAC gets an array of its own with
  // the cipher added.
  KRVN_PARAM hmac_in[] = {KRVN_PARAM_construct_octet_string("priv", const_cast<unsigned char *>(secret.data()),
                                                            secret.size()),
                          KRVN_PARAM_construct_end()};
  KRVN_PARAM cmac_in[] = {
      KRVN_PARAM_construct_octet_string("priv", const_cast<unsigned char *>(secret.data()), secret.size()),
      KRVN_PARAM_construct_utf8_string("cipher", const_cast<char *>("AES-192-CBC"), 0), KRVN_PARAM_construct_end()};
  struct Case {
    const char *type;
    KRVN_PARAM *params;
  } cases[] = {{"HMAC", hmac_in}, {"POLY1305", hmac_in}, {"CMAC", cmac_in}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    Pkey src = from_data(one.ctx, c.type, c.params);
    ASSERT_TRUE(src);
    KRVN_PARAM *out = nullptr;
    // The library allocates the exported array and the test must free it.
    ASSERT_EQ(EVP_PKEY_todata(src.get(), KRVN_KEYMGMT_SELECT_ALL, &out), 1);
    Pkey dst = from_data(two.ctx, c.type, out);
    // The array is freed before dst is compared and read, so the new key must hold copies of its
    // values.
    KRVN_PARAM_free(out);
    ASSERT_TRUE(dst);
    EXPECT_EQ(EVP_PKEY_eq(src.get(), dst.get()), 1);
    EXPECT_EQ(raw_private(dst.get()), secret);
  }
  // The temporary key has to live until cipher_of() returns, which it does, as it lasts until the
  // end of the statement.
  EXPECT_EQ(cipher_of(from_data(two.ctx, "CMAC", cmac_in).get()), "AES-192-CBC");
}

TEST(KdfPkey, KeyContextsCreateForEachKdfName) {
  // The last three entries are the same KDF under its short name, its registered object name and
  // its dotted object identifier. Each spelling has to find a key type by itself.
  for (const char *name : {"TLS1-PRF", "HKDF", "SCRYPT", "id-scrypt", "1.3.6.1.4.1.11591.4.11"}) {
    SCOPED_TRACE(name);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, name, nullptr));
    EXPECT_TRUE(ctx);
  }
  EXPECT_FALSE(PkeyCtx(EVP_PKEY_CTX_new_from_name(nullptr, "NO-SUCH-KDF", nullptr)));
  ERR_clear_error();
}

// The secret is wiped wherever the key manager lets it go: a replaced or
// freed key secret, a generation's secret, the array an export hands out.
TEST(MacPkeyWipe, SecretLeavesNoCopyInFreedMemory) {
  qtest::FreshOpener opener;
  // The hook must be in place before the first key is made, so that the memory of that key is
  // already watched when it is freed.
  ASSERT_EQ(qtest::freed::install(), 1);
  // Tells the hook which bytes to look for; it has to be set before any key takes the secret.
  qtest::freed::secret = kSecret;
  {
    Pkey pk(EVP_PKEY_new_raw_private_key_ex(nullptr, "HMAC", nullptr, kSecret.data(), kSecret.size()));
    ASSERT_TRUE(pk);
    EXPECT_EQ(raw_private(pk.get()), kSecret);
    // Has the same length as the old secret but different bytes, so after the replacement the key
    // itself no longer holds the watched value.
    const Bytes other(kSecret.size(), 0x33);
    EXPECT_EQ(EVP_PKEY_set_octet_string_param(pk.get(), "priv", other.data(), other.size()), 1);
    // Checked while the key is still alive, so a leak counted here comes from the export or the
    // replacement and not from freeing the key.
    EXPECT_EQ(qtest::freed::leaks, 0) << "a replaced or exported secret";
  }
  {
    Pkey cmac = cmac_key(kSecret, EVP_aes_256_cbc());
    ASSERT_TRUE(cmac);
    Pkey gen(EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, kSecret.data(), static_cast<int>(kSecret.size())));
    ASSERT_TRUE(gen);
  }
  // Stands after the block because both keys are freed at its closing brace, and it is those frees
  // that are being checked.
  EXPECT_EQ(qtest::freed::leaks, 0) << "a freed or generated secret";
  // The watched secret is shared state outside this test, so it is cleared before other tests run.
  qtest::freed::secret.clear();
  ERR_clear_error();
}

}  // namespace
