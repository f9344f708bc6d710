// The MSBLOB, PVK and blob encoders and the MSBLOB and PVK decoders, end
// to end through the key encoding and decoding contexts, against blobs
// written from the layout alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/pem.h"
#include "include/korvane/provider.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/support/legacy_provider.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qtest::Pkey;

constexpr int kPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
constexpr int kPair = KRVN_KEYMGMT_SELECT_KEYPAIR;

qtest::KatCase key_case(const std::string &name) {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/key_blob/certtool_blobs.txt"))
    if (c["Name"] == name) return c;
  throw qtest::KatError("no key " + name);
}

// The key as a provider holds it, read through the decoders.
Pkey der_key(const std::string &name) {
  const Bytes der = qtest::unhex(key_case(name)["Der"]);
  const unsigned char *p = der.data();
  return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// The encoders' output, or empty when they wrote nothing.
Bytes encode(const EVP_PKEY *pk, int selection, const char *type, int level = -1, const char *pass = nullptr) {
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new_for_pkey(pk, selection, type, nullptr, nullptr);
  Bytes out;
  if (ctx == nullptr) return out;
  if (level >= 0) {
    KRVN_PARAM params[] = {KRVN_PARAM_construct_int("encrypt-level", &level), KRVN_PARAM_construct_end()};
    EXPECT_EQ(KRVN_ENCODER_CTX_set_params(ctx, params), 1);
  }
  if (pass != nullptr) {
    EXPECT_EQ(KRVN_ENCODER_CTX_set_passphrase(ctx, reinterpret_cast<const unsigned char *>(pass), strlen(pass)), 1);
  }
  unsigned char *data = nullptr;
  size_t len = 0;
  if (KRVN_ENCODER_to_data(ctx, &data, &len) == 1) out.assign(data, data + len);
  KRVN_clear_free(data, len);
  KRVN_ENCODER_CTX_free(ctx);
  return out;
}

Pkey decode(const Bytes &in, const char *type, const char *keytype, int selection, const char *pass = nullptr) {
  EVP_PKEY *pk = nullptr;
  KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new_for_pkey(&pk, type, nullptr, keytype, selection, nullptr, nullptr);
  if (ctx == nullptr) return nullptr;
  if (pass != nullptr) {
    EXPECT_EQ(KRVN_DECODER_CTX_set_passphrase(ctx, reinterpret_cast<const unsigned char *>(pass), strlen(pass)), 1);
  }
  const unsigned char *p = in.data();
  size_t n = in.size();
  KRVN_DECODER_from_data(ctx, &p, &n);
  KRVN_DECODER_CTX_free(ctx);
  return Pkey(pk);
}

class MsblobPvk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qtest::keep_legacy_loaded()); }
  void TearDown() override { ERR_clear_error(); }
};

// Written by the MSBLOB encoders, the blobs are the layout's; read by the
// decoders, they are the key, whichever half the selection asks for.
TEST_F(MsblobPvk, MsblobBothWays) {
  for (const char *name : {"rsa2048", "dsa1024"}) {
    SCOPED_TRACE(name);
    const qtest::KatCase c = key_case(name);
    Pkey key = der_key(name);
    ASSERT_NE(key, nullptr);
    const Bytes pub = qtest::unhex(c["Public"]), priv = qtest::unhex(c["Private"]);
    EXPECT_EQ(encode(key.get(), kPublic, "MSBLOB"), pub);
    EXPECT_EQ(encode(key.get(), kPair, "MSBLOB"), priv);
    struct Case {
      const Bytes &blob;
      int selection;
      bool decodes;
    } cases[] = {{pub, 0, true}, {pub, kPublic, true}, {pub, KRVN_KEYMGMT_SELECT_PRIVATE_KEY, false},
                 {priv, 0, true}, {priv, kPair, true}};
    for (const Case &k : cases) {
      SCOPED_TRACE(k.selection);
      Pkey back = decode(k.blob, "MSBLOB", c["Type"].c_str(), k.selection);
      ASSERT_EQ(back != nullptr, k.decodes);
      if (back) {
        EXPECT_EQ(EVP_PKEY_eq(back.get(), key.get()), 1);
      }
    }
    // The other algorithm's decoder takes nothing from it.
    EXPECT_EQ(decode(priv, "MSBLOB", std::strcmp(name, "rsa2048") == 0 ? "DSA" : "RSA", 0), nullptr);
  }
}

TEST_F(MsblobPvk, PvkEveryLevelReadsBack) {
  for (const char *name : {"rsa2048", "dsa1024"}) {
    Pkey key = der_key(name);
    for (const int level : {0, 1, 2}) {
      SCOPED_TRACE(std::string(name) + " level " + std::to_string(level));
      const Bytes file = encode(key.get(), kPair, "PVK", level, "secret");
      ASSERT_FALSE(file.empty());
      EXPECT_EQ(file[12], level != 0 ? 1 : 0);
      // A clear file needs no passphrase source.
      Pkey back = decode(file, "PVK", key_case(name)["Type"].c_str(), 0, level == 0 ? nullptr : "secret");
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(EVP_PKEY_eq(back.get(), key.get()), 1);
    }
  }
}

TEST_F(MsblobPvk, PvkLevelsDifferOnlyFromBlobOffsetEight) {
  Pkey key = der_key("dsa1024");
  Bytes files[2];
  for (const int level : {1, 2}) {
    qtest::FixedRand fixed;
    files[level - 1] = encode(key.get(), kPair, "PVK", level, "secret");
  }
  ASSERT_EQ(files[0].size(), files[1].size());
  const size_t split = 24 + 16 + 8;
  EXPECT_EQ(Bytes(files[0].begin(), files[0].begin() + split), Bytes(files[1].begin(), files[1].begin() + split));
  EXPECT_NE(Bytes(files[0].begin() + split, files[0].end()), Bytes(files[1].begin() + split, files[1].end()));
}

// A wrong passphrase ends the decoding with its reason on the queue.
TEST_F(MsblobPvk, PvkWrongPassphrase) {
  Pkey key = der_key("rsa2048");
  const Bytes file = encode(key.get(), kPair, "PVK", 2, "secret");
  ERR_clear_error();
  EXPECT_EQ(decode(file, "PVK", "RSA", 0, "wrong"), nullptr);
  const uint32_t e = ERR_peek_last_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_PEM);
  EXPECT_EQ(ERR_GET_REASON(e), PEM_R_BAD_DECRYPT);
}

TEST_F(MsblobPvk, RefusedInputs) {
  // A salt of 10241 bytes: no key and nothing of the decoder's own.
  Bytes h(24 + 64, 0);
  const unsigned char head[] = {0x1e, 0xf1, 0xb5, 0xb0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x01, 0x28, 0, 0, 8, 0, 0, 0};
  std::copy(head, head + sizeof head, h.begin());
  EXPECT_EQ(decode(h, "PVK", "RSA", 0, "secret"), nullptr);
  // A blob announcing a body above 102400 bytes.
  const Bytes huge = {7, 2, 0, 0, 0, 0xa4, 0, 0, 'R', 'S', 'A', '2', 0, 0, 0x10, 0};
  EXPECT_EQ(decode(huge, "MSBLOB", "RSA", 0), nullptr);
  ERR_clear_error();
}

TEST_F(MsblobPvk, KeysTheLayoutCannotHold) {
  Pkey q256 = der_key("dsa2048");
  ASSERT_NE(q256, nullptr);
  EXPECT_TRUE(encode(q256.get(), kPair, "MSBLOB").empty());
  EXPECT_TRUE(encode(q256.get(), kPair, "PVK", 0).empty());
  bool refused = false;
  while (const uint32_t e = ERR_get_error())
    refused = refused || (ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_UNSUPPORTED_KEY_COMPONENTS);
  EXPECT_TRUE(refused);
  // A PVK file holds a private key only.
  Pkey rsa = der_key("rsa2048");
  EXPECT_TRUE(encode(rsa.get(), kPublic, "PVK", 0).empty());
  ERR_clear_error();
}

// The blob encoder writes the public point whatever the selection.
TEST_F(MsblobPvk, EcBlobIsThePublicPoint) {
  Pkey ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_NE(ec, nullptr);
  unsigned char point[65];
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_get_octet_string_param(ec.get(), "encoded-pub-key", point, sizeof point, &len), 1);
  for (const int selection : {kPublic, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS})
    EXPECT_EQ(encode(ec.get(), selection, "blob"), Bytes(point, point + len));
}

}  // namespace
