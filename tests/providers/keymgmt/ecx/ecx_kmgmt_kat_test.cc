// The curve key managers through the public key API: the RFC key pairs in
// and out byte for byte, keys written by an independent tool, keys moved
// between library contexts and legacy keys handed to the manager.
#include <gtest/gtest.h>

#include "include/internal/evp_pkey.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/x509.h"
#include "tests/providers/keymgmt/ecx/ecx_kmgmt_support.h"
#include "tests/support/default_context.h"

namespace {

using ecxkm::Bytes;
using ecxkm::Ctx;
using ecxkm::Key;
using ecxkm::Manager;
using ecxkm::Params;
using ecxkm::Pkey;

// The key pair, imported as the private key alone, gives the RFC's public
// key; imported as the pair, it exports both halves as they went in; and
// the public key alone exports alone.
TEST(EcxKeymgmtKat, RfcKeyPairsImportAndExportByteForByte) {
  for (const qtest::KatCase &c : qtest::read_kat(ecxkm::vectors("/ecx_keymgmt/keypairs.txt"))) {
    SCOPED_TRACE(c.where());
    const Manager &m = ecxkm::manager(c["Type"]);
    const Bytes priv = qtest::unhex(c["Priv"]), pub = qtest::unhex(c["Pub"]);

    Pkey from_priv = ecxkm::from_data(nullptr, m, {}, priv, KRVN_KEYMGMT_SELECT_KEYPAIR);
    ASSERT_NE(from_priv, nullptr);
    KRVN_PARAM *out = nullptr;
    ASSERT_EQ(EVP_PKEY_todata(from_priv.get(), KRVN_KEYMGMT_SELECT_KEYPAIR, &out), 1);
    Params owned(out);
    EXPECT_EQ(ecxkm::octets(out, "pub"), pub);
    EXPECT_EQ(ecxkm::octets(out, "priv"), priv);

    Pkey pair = ecxkm::from_data(nullptr, m, pub, priv, KRVN_KEYMGMT_SELECT_KEYPAIR);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(pair.get(), from_priv.get()), 1);
    Ctx check(EVP_PKEY_CTX_new_from_pkey(nullptr, pair.get(), nullptr));
    EXPECT_EQ(EVP_PKEY_check(check.get()), 1);
    EXPECT_EQ(EVP_PKEY_pairwise_check(check.get()), 1);

    Pkey pub_only = ecxkm::from_data(nullptr, m, pub, {}, KRVN_KEYMGMT_SELECT_PUBLIC_KEY);
    ASSERT_NE(pub_only, nullptr);
    ASSERT_EQ(EVP_PKEY_todata(pub_only.get(), KRVN_KEYMGMT_SELECT_KEYPAIR, &out), 1);
    Params owned_pub(out);
    EXPECT_EQ(ecxkm::names_of(out), std::vector<std::string>{"pub"});
    EXPECT_EQ(ecxkm::octets(out, "pub"), pub);
    EXPECT_EQ(EVP_PKEY_eq(pub_only.get(), pair.get()), 1);
  }
}

// A public key beside a private key that is not its own is refused.
TEST(EcxKeymgmtKat, MismatchedPairIsRefused) {
  const auto cases = qtest::read_kat(ecxkm::vectors("/ecx_keymgmt/keypairs.txt"));
  for (size_t i = 0; i + 1 < cases.size(); i += 2) {
    SCOPED_TRACE(cases[i].where());
    const Manager &m = ecxkm::manager(cases[i]["Type"]);
    EXPECT_EQ(ecxkm::from_data(nullptr, m, qtest::unhex(cases[i + 1]["Pub"]), qtest::unhex(cases[i]["Priv"]),
                               KRVN_KEYMGMT_SELECT_KEYPAIR),
              nullptr);
    ERR_clear_error();
  }
}

class EcxKeymgmtTyped : public ::testing::TestWithParam<Manager> {};

TEST_P(EcxKeymgmtTyped, SizesAnsweredFromTheTable) {
  const Manager &m = GetParam();
  Pkey pk(EVP_PKEY_Q_keygen(nullptr, nullptr, m.name));
  ASSERT_NE(pk, nullptr);
  int bits = 0, sec = 0, max = 0;
  EXPECT_EQ(EVP_PKEY_get_int_param(pk.get(), "bits", &bits), 1);
  EXPECT_EQ(EVP_PKEY_get_int_param(pk.get(), "security-bits", &sec), 1);
  EXPECT_EQ(EVP_PKEY_get_int_param(pk.get(), "max-size", &max), 1);
  EXPECT_EQ(bits, m.bits);
  EXPECT_EQ(sec, m.security_bits);
  EXPECT_EQ(max, m.max_size);
  char digest[8] = "x";
  EXPECT_EQ(EVP_PKEY_get_utf8_string_param(pk.get(), "mandatory-digest", digest, sizeof digest, nullptr),
            m.montgomery ? 0 : 1);
  if (!m.montgomery) {
    EXPECT_STREQ(digest, "");
  }
  unsigned char enc[64];
  size_t enc_len = 0;
  EXPECT_EQ(EVP_PKEY_get_octet_string_param(pk.get(), "encoded-pub-key", enc, sizeof enc, &enc_len),
            m.montgomery ? 1 : 0);
  ERR_clear_error();
}

// A key generated, exported from one library context and imported in
// another, is the same key there.
TEST_P(EcxKeymgmtTyped, RoundTripBetweenLibraryContexts) {
  const Manager &m = GetParam();
  qtest::DefaultContext ctx_a, ctx_b;
  ASSERT_NE(ctx_a.prov, nullptr);
  ASSERT_NE(ctx_b.prov, nullptr);
  KRVN_LIB_CTX *a = ctx_a.ctx, *b = ctx_b.ctx;
  {
    Pkey in_a(EVP_PKEY_Q_keygen(a, nullptr, m.name));
    ASSERT_NE(in_a, nullptr);
    KRVN_PARAM *out = nullptr;
    ASSERT_EQ(EVP_PKEY_todata(in_a.get(), KRVN_KEYMGMT_SELECT_KEYPAIR, &out), 1);
    Params owned(out);
    Ctx ctx(EVP_PKEY_CTX_new_from_name(b, m.name, nullptr));
    EVP_PKEY *in_b = nullptr;
    ASSERT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_fromdata(ctx.get(), &in_b, KRVN_KEYMGMT_SELECT_KEYPAIR, out), 1);
    Pkey owned_b(in_b);
    EXPECT_EQ(EVP_PKEY_eq(in_a.get(), in_b), 1);
    Ctx check(EVP_PKEY_CTX_new_from_pkey(b, in_b, nullptr));
    EXPECT_EQ(EVP_PKEY_pairwise_check(check.get()), 1);
  }
}

// A legacy key object's key, handed over as operations hand it, is the
// same key in the manager, and the manager's export gives its bytes back.
TEST_P(EcxKeymgmtTyped, LegacyKeyExportsToTheManager) {
  const Manager &m = GetParam();
  for (const qtest::KatCase &c : qtest::read_kat(ecxkm::vectors("/ecx_keymgmt/keypairs.txt"))) {
    if (c["Type"] != m.name) continue;
    SCOPED_TRACE(c.where());
    const Bytes priv = qtest::unhex(c["Priv"]);
    const int nid = m.type == ECX_KEY_TYPE_X25519 ? EVP_PKEY_X25519
                    : m.type == ECX_KEY_TYPE_X448 ? EVP_PKEY_X448
                    : m.type == ECX_KEY_TYPE_ED25519 ? EVP_PKEY_ED25519
                                                      : EVP_PKEY_ED448;
    ECX_KEY *legacy = krvn_ecx_key_op(nullptr, priv.data(), static_cast<int>(priv.size()), nid, KEY_OP_PRIVATE,
                                      nullptr, nullptr);
    ASSERT_NE(legacy, nullptr);
    Pkey pk(EVP_PKEY_new());
    ASSERT_EQ(krvn_ecx_assign(pk.get(), nid, legacy), 1);

    EVP_KEYMGMT *keymgmt = nullptr;
    auto *keydata = static_cast<ECX_KEY *>(evp_pkey_export_to_provider(pk.get(), nullptr, &keymgmt, nullptr));
    ASSERT_NE(keydata, nullptr);
    EXPECT_EQ(EVP_KEYMGMT_is_a(keymgmt, m.name), 1);
    EXPECT_EQ(keydata->type, m.type);
    EXPECT_EQ(Bytes(keydata->privkey, keydata->privkey + m.keylen), priv);
    EXPECT_EQ(Bytes(keydata->pubkey, keydata->pubkey + m.keylen), qtest::unhex(c["Pub"]));

    KRVN_PARAM *out = nullptr;
    ASSERT_EQ(EVP_PKEY_todata(pk.get(), KRVN_KEYMGMT_SELECT_KEYPAIR, &out), 1);
    Params owned(out);
    Pkey provided = ecxkm::from_data(nullptr, m, ecxkm::octets(out, "pub"), ecxkm::octets(out, "priv"),
                                     KRVN_KEYMGMT_SELECT_KEYPAIR);
    ASSERT_NE(provided, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(provided.get(), pk.get()), 1);
  }
}

// Generation through the provider gives a key that passes every check and
// whose public half is the private half's own.
TEST_P(EcxKeymgmtTyped, GeneratedKeyPassesTheChecks) {
  const Manager &m = GetParam();
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, m.name, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY *raw = nullptr;
  ASSERT_EQ(EVP_PKEY_generate(ctx.get(), &raw), 1);
  Pkey pk(raw);
  Ctx check(EVP_PKEY_CTX_new_from_pkey(nullptr, pk.get(), nullptr));
  EXPECT_EQ(EVP_PKEY_check(check.get()), 1);
  EXPECT_EQ(EVP_PKEY_public_check(check.get()), 1);
  EXPECT_EQ(EVP_PKEY_private_check(check.get()), 1);
  EXPECT_EQ(EVP_PKEY_pairwise_check(check.get()), 1);
  Pkey dup(EVP_PKEY_dup(pk.get()));
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(dup.get(), pk.get()), 1);
}

INSTANTIATE_TEST_SUITE_P(Managers, EcxKeymgmtTyped, ::testing::ValuesIn(ecxkm::kManagers), ecxkm::manager_name);

// Keys written by GnuTLS's certtool: decoded by the toolkit's PKCS#8
// routines, taken over by "load", they pass every check and carry the
// public key certtool printed.
TEST(EcxKeymgmtKat, CerttoolKeysPassEveryCheck) {
  for (const qtest::KatCase &c : qtest::read_kat(ecxkm::vectors("/ecx_keymgmt/certtool_keys.txt"))) {
    SCOPED_TRACE(c.where());
    const Manager &m = ecxkm::manager(c["Type"]);
    const Bytes der = qtest::unhex(c["Der"]);
    const unsigned char *p = der.data();
    PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(p8, nullptr);
    ECX_KEY *decoded = krvn_ecx_key_from_pkcs8(p8, nullptr, nullptr);
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_NE(decoded, nullptr);

    auto *load = ecxkm::op<KRVN_FUNC_keymgmt_load_fn>(m, KRVN_FUNC_KEYMGMT_LOAD);
    Key key(static_cast<ECX_KEY *>(load(&decoded, sizeof decoded)));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(decoded, nullptr);
    auto *validate = ecxkm::op<KRVN_FUNC_keymgmt_validate_fn>(m, KRVN_FUNC_KEYMGMT_VALIDATE);
    EXPECT_EQ(validate(key.get(), KRVN_KEYMGMT_SELECT_ALL, KRVN_KEYMGMT_VALIDATE_FULL_CHECK), 1);
    EXPECT_EQ(Bytes(key->pubkey, key->pubkey + m.keylen), qtest::unhex(c["Pub"]));
  }
}

}  // namespace
