// Keys built from raw bytes, read back as raw bytes and as encoded public
// keys: the published X25519 and Ed25519 keys through a key manager that
// keeps the toolkit's curve key record, MAC keys through the legacy key
// method, CMAC keys from data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gen_mock_support.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using genmock::Ctx;
using genmock::Pkey;
using genmock::rec;
using qtest::take_last_reason;
using qtest::unhex;
using Bytes = std::vector<unsigned char>;


std::string vectors(const char *file) { return std::string(QUORIX_VECTORS_DIR) + "/" + file; }

using RawKey = genmock::Fixture;

// The property query pins the fetch to the genprov provider, so no other provider's key manager
// can answer for the type. The returned Pkey owns the key, and a failed construction gives an
// empty one that tests false, which the refusal tests rely on.
Pkey from_private(const char *type, const Bytes &priv) {
  return Pkey(EVP_PKEY_new_raw_private_key_ex(nullptr, type, "provider=genprov", priv.data(), priv.size()));
}
Pkey from_public(const char *type, const Bytes &pub) {
  return Pkey(EVP_PKEY_new_raw_public_key_ex(nullptr, type, "provider=genprov", pub.data(), pub.size()));
}

// Calls the getter twice: with a null buffer to learn the size, then with a buffer of that size.
// The second call may report a smaller length, so the result is cut to it. A failure in either
// call gives an empty vector, which is how the tests see that a key lacks the part asked for.
Bytes raw(const EVP_PKEY *key, int (*get)(const EVP_PKEY *, unsigned char *, size_t *)) {
  size_t len = 0;
  if (get(key, nullptr, &len) != 1) return {};
  Bytes out(len);
  if (get(key, out.data(), &len) != 1) return {};
  out.resize(len);
  return out;
}
Bytes raw_public(const EVP_PKEY *key) { return raw(key, EVP_PKEY_get_raw_public_key); }
Bytes raw_private(const EVP_PKEY *key) { return raw(key, EVP_PKEY_get_raw_private_key); }

// A private key gives its own public key back; a public key itself.
void expect_pair(const char *type, const Bytes &priv, const Bytes &pub) {
  Pkey key = from_private(type, priv);
  // A failed ASSERT leaves only this helper, so the loop that called it goes on to its next pair.
  ASSERT_TRUE(key);
  EXPECT_EQ(raw_private(key.get()), priv);
  EXPECT_EQ(raw_public(key.get()), pub);
  Pkey pub_only = from_public(type, pub);
  ASSERT_TRUE(pub_only);
  EXPECT_EQ(raw_public(pub_only.get()), pub);
  // The key was built from public bytes alone, so the private getter has to fail, which raw()
  // turns into an empty vector.
  EXPECT_TRUE(raw_private(pub_only.get()).empty());
}

TEST_F(RawKey, X25519KeysOfRfc7748) {
  const auto cases = qtest::read_kat(vectors("curve25519/x25519_dh.txt"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where());
    expect_pair("X25519", unhex(c["AlicePrivate"]), unhex(c["AlicePublic"]));
    expect_pair("X25519", unhex(c["BobPrivate"]), unhex(c["BobPublic"]));
  }
}

TEST_F(RawKey, Ed25519KeysOfRfc8032) {
  for (const auto &c : qtest::read_kat(vectors("curve25519/ed25519.txt"))) {
    SCOPED_TRACE(c.where());
    expect_pair("ED25519", unhex(c["Secret"]), unhex(c["Public"]));
  }
}

TEST_F(RawKey, Ed25519ExamplesOfRfc8410) {
  for (const auto &c : qtest::read_kat(vectors("ecx_key/rfc8410.txt"))) {
    SCOPED_TRACE(c.where());
    const Bytes key = unhex(c["Key"]), pub = unhex(c["Public"]);
    // The record's Op says which half Key holds. Either way the public bytes must come out equal
    // to Public, computed from the private key or simply handed back.
    Pkey made = c["Op"] == "private" ? from_private("ED25519", key) : from_public("ED25519", key);
    ASSERT_TRUE(made);
    EXPECT_EQ(raw_public(made.get()), pub);
  }
}

TEST_F(RawKey, LengthsAndShortBuffers) {
  const Bytes priv(32, 0x42);
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), priv.size()));
  ASSERT_TRUE(key) << "the type's short name finds the key manager";
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(key.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 32u);
  unsigned char small[31];
  // On entry len is the room in the buffer, here 31, one byte less than the key's 32. The call
  // must fail and still overwrite len with 32, so that a caller can allocate and try again.
  len = sizeof small;
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(key.get(), small, &len), 0);
  EXPECT_EQ(len, 32u) << "the length the key needs";
  // A length the key manager refuses, and a type nobody knows.
  EXPECT_FALSE(from_private("X25519", Bytes(31, 1)));
  EXPECT_EQ(take_last_reason(), EVP_R_KEY_SETUP_FAILED);
  EXPECT_FALSE(from_private("NO-SUCH-KEY", priv));
}

TEST_F(RawKey, EncodedPublicKeyOfAProviderKey) {
  const auto c = qtest::read_kat(vectors("curve25519/x25519_dh.txt")).at(0);
  Pkey key = from_private("X25519", unhex(c["AlicePrivate"]));
  ASSERT_TRUE(key);
  unsigned char *enc = nullptr;
  // The getter allocates the buffer and returns its length, 0 meaning failure. The caller frees it
  // with KRVN_free. The length is asserted first because the next line reads exactly 32 bytes.
  ASSERT_EQ(EVP_PKEY_get1_encoded_public_key(key.get(), &enc), 32u);
  EXPECT_EQ(Bytes(enc, enc + 32), unhex(c["AlicePublic"]));
  KRVN_free(enc);
  const Bytes bob = unhex(c["BobPublic"]);
  // The peer starts out with Alice's public key, so reading Bob's bytes afterwards shows that the
  // setter replaced the old value.
  Pkey peer = from_public("X25519", unhex(c["AlicePublic"]));
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(peer.get(), bob.data(), bob.size()), 1);
  EXPECT_EQ(raw_public(peer.get()), bob);
  EXPECT_EQ(EVP_PKEY_get1_encoded_public_key(nullptr, &enc), 0u);
  EXPECT_EQ(EVP_PKEY_set1_encoded_public_key(nullptr, bob.data(), bob.size()), 0);
}

TEST_F(RawKey, MacKeysTakeTheLegacyRoute) {
  const Bytes bytes = unhex("000102030405060708090a0b0c0d0e0f");
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_SIPHASH, nullptr, bytes.data(), bytes.size()));
  ASSERT_TRUE(key);
  // A null key manager marks the key as a legacy one: its bytes are held by the key object itself,
  // where the get0 accessor below can reach them.
  EXPECT_EQ(key->keymgmt, nullptr);
  size_t len = 0;
  const unsigned char *held = EVP_PKEY_get0_siphash(key.get(), &len);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Bytes(held, held + len), bytes);
  EXPECT_EQ(raw_private(key.get()), bytes);
  EXPECT_EQ(ERR_peek_error(), 0u) << "the refused provider route leaves no error";
  // The key method has no public-key setter.
  EXPECT_FALSE(Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_SIPHASH, nullptr, bytes.data(), bytes.size())));
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
}

TEST_F(RawKey, EncodedPublicKeyThroughTheKeyMethodsControls) {
  // The two values differ in length as well as content, so a setter that kept the old length of 4
  // would be caught when the 2-byte key is read back.
  const Bytes bytes = unhex("00112233"), other = unhex("4455");
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_SIPHASH, nullptr, bytes.data(), bytes.size()));
  ASSERT_TRUE(key);
  unsigned char *enc = nullptr;
  // For this key type the encoded public key is the MAC key itself, so the four bytes 00112233
  // come back unchanged.
  ASSERT_EQ(EVP_PKEY_get1_encoded_public_key(key.get(), &enc), 4u);
  EXPECT_EQ(Bytes(enc, enc + 4), bytes);
  KRVN_free(enc);
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(key.get(), other.data(), other.size()), 1);
  EXPECT_EQ(raw_private(key.get()), other);
  // A key without key method has no control to ask.
  Pkey blank(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_get1_encoded_public_key(blank.get(), &enc), 0u);
  EXPECT_EQ(EVP_PKEY_set1_encoded_public_key(blank.get(), other.data(), other.size()), 0);
}

TEST_F(RawKey, CmacKeysCarryTheCipherName) {
  const Bytes bytes(16, 0x2b);
  Pkey key(EVP_PKEY_new_CMAC_key(nullptr, bytes.data(), bytes.size(), EVP_aes_128_cbc()));
  ASSERT_TRUE(key);
  // The mock notes in the shared record what the key creation passed to it, so these checks look
  // at what reached the provider and not at the key object.
  EXPECT_EQ(rec.priv, bytes);
  EXPECT_EQ(rec.cipher, EVP_CIPHER_get0_name(EVP_aes_128_cbc()));
  EXPECT_TRUE(rec.engine.empty());
  EXPECT_FALSE(Pkey(EVP_PKEY_new_CMAC_key(nullptr, bytes.data(), bytes.size(), nullptr)));
  EXPECT_EQ(take_last_reason(), EVP_R_KEY_SETUP_FAILED);
  // The arguments are those of the first, successful call; the import switched to failing is the
  // only difference, so the refusal must come from there.
  rec.import_fails = true;
  EXPECT_FALSE(Pkey(EVP_PKEY_new_CMAC_key(nullptr, bytes.data(), bytes.size(), EVP_aes_128_cbc())));
  EXPECT_EQ(take_last_reason(), EVP_R_KEY_SETUP_FAILED);
}

}  // namespace
