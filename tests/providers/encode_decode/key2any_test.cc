// The providers' key encoders end to end: certtool's RSA and EC keys come
// out of the key encoding context byte for byte as certtool wrote them (as
// PKCS#8, public-key info and the keys' own structures, DER and PEM), the
// PKCS#8 encryption round-trips, and the encoders' refusals; on the host,
// certtool reads back the keys generated and written here.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/key2any.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace {

using qtest::hex;
using qtest::Pkey;
using qtest::unhex;
using Bytes = std::vector<unsigned char>;

std::vector<qtest::KatCase> vectors(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + file);
}

// The key as the named key manager holds it, made from a legacy key
// through its exported parameters.
Pkey provider_key(const char *name, EVP_PKEY *legacy) {
  Pkey owner(legacy);
  KRVN_PARAM *params = nullptr;
  if (EVP_PKEY_todata(legacy, KRVN_KEYMGMT_SELECT_ALL, &params) != 1) return nullptr;
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, name, nullptr));
  EVP_PKEY *pkey = nullptr;
  const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                  EVP_PKEY_fromdata(ctx.get(), &pkey, KRVN_KEYMGMT_SELECT_ALL, params) == 1;
  KRVN_PARAM_free(params);
  return Pkey(ok ? pkey : nullptr);
}

// The key inside an unencrypted PrivateKeyInfo.
Bytes pkcs8_inner(const Bytes &p8der) {
  const unsigned char *p = p8der.data();
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(p8der.size()));
  const unsigned char *pk = nullptr;
  int pklen = 0;
  Bytes out;
  if (p8 != nullptr && PKCS8_pkey_get0(nullptr, &pk, &pklen, nullptr, p8) == 1) out.assign(pk, pk + pklen);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

Pkey rsa_key(const Bytes &rsader) {
  const unsigned char *p = rsader.data();
  RSA *rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(rsader.size()));
  EVP_PKEY *legacy = EVP_PKEY_new();
  if (rsa == nullptr || legacy == nullptr || EVP_PKEY_set1_RSA(legacy, rsa) != 1) {
    RSA_free(rsa);
    EVP_PKEY_free(legacy);
    return nullptr;
  }
  RSA_free(rsa);
  return provider_key("RSA", legacy);
}

Pkey ec_key(const Bytes &ecder) {
  const unsigned char *p = ecder.data();
  EC_KEY *ec = d2i_ECPrivateKey(nullptr, &p, static_cast<long>(ecder.size()));
  EVP_PKEY *legacy = EVP_PKEY_new();
  if (ec == nullptr || legacy == nullptr || EVP_PKEY_set1_EC_KEY(legacy, ec) != 1) {
    EC_KEY_free(ec);
    EVP_PKEY_free(legacy);
    return nullptr;
  }
  EC_KEY_free(ec);
  return provider_key("EC", legacy);
}

struct Request {
  int selection;
  const char *type;       // "DER" or "PEM"
  const char *structure;
  const char *cipher = nullptr;
  const char *passphrase = nullptr;
};

struct Output {
  bool ok = false;
  std::string bytes;
};

Output encode(EVP_PKEY *pkey, const Request &r) {
  Output out;
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new_for_pkey(pkey, r.selection, r.type, r.structure, nullptr);
  if (ctx == nullptr) return out;
  if (r.cipher != nullptr && KRVN_ENCODER_CTX_set_cipher(ctx, r.cipher, nullptr) != 1) {
    KRVN_ENCODER_CTX_free(ctx);
    return out;
  }
  if (r.passphrase != nullptr &&
      KRVN_ENCODER_CTX_set_passphrase(ctx, reinterpret_cast<const unsigned char *>(r.passphrase),
                                      std::string(r.passphrase).size()) != 1) {
    KRVN_ENCODER_CTX_free(ctx);
    return out;
  }
  unsigned char *data = nullptr;
  size_t len = 0;
  if (KRVN_ENCODER_to_data(ctx, &data, &len) == 1) {
    out.ok = true;
    out.bytes.assign(reinterpret_cast<char *>(data), len);
  }
  CRYPTO_free(data, __FILE__, __LINE__);
  KRVN_ENCODER_CTX_free(ctx);
  return out;
}

std::string hex_of(const Output &o) {
  return hex(reinterpret_cast<const unsigned char *>(o.bytes.data()), o.bytes.size());
}
Bytes bytes_of(const Output &o) { return Bytes(o.bytes.begin(), o.bytes.end()); }

// The PEM block of the bytes, in lines of 64 characters.
std::string pem(const std::string &label, const Bytes &der) {
  static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (size_t i = 0; i < der.size(); i += 3) {
    const uint32_t n = (der[i] << 16) | (i + 1 < der.size() ? der[i + 1] << 8 : 0) |
                       (i + 2 < der.size() ? der[i + 2] : 0);
    b64 += kB64[(n >> 18) & 63];
    b64 += kB64[(n >> 12) & 63];
    b64 += i + 1 < der.size() ? kB64[(n >> 6) & 63] : '=';
    b64 += i + 2 < der.size() ? kB64[n & 63] : '=';
  }
  std::string out = "-----BEGIN " + label + "-----\n";
  for (size_t i = 0; i < b64.size(); i += 64) out += b64.substr(i, 64) + "\n";
  return out + "-----END " + label + "-----\n";
}

std::string pem_label(const Output &o) {
  const auto nl = o.bytes.find('\n');
  return nl == std::string::npos ? std::string() : o.bytes.substr(0, nl);
}

class Key2Any : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }

  static const qtest::KatCase &spki_case(const std::string &name) {
    static const auto cases = vectors("x509_pubkey/certtool_spki.txt");
    for (const auto &c : cases)
      if (c["Name"] == name) return c;
    throw qtest::KatError("no case " + name);
  }
};

TEST_F(Key2Any, CerttoolRsaKeyReencodesIdentically) {
  const auto &c = spki_case("rsa");
  const Bytes p8 = unhex(c["Pkcs8"]);
  const Bytes spki = unhex(c["Spki"]);
  const Bytes inner = pkcs8_inner(p8);
  Pkey key = rsa_key(inner);
  ASSERT_TRUE(key);
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo"})), c["Pkcs8"]);
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"})), c["Spki"]);
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "type-specific"})), hex(inner.data(), inner.size()));
  EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo"}).bytes, pem("PRIVATE KEY", p8));
  EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "PEM", "SubjectPublicKeyInfo"}).bytes, pem("PUBLIC KEY", spki));
  EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "type-specific"}).bytes, pem("RSA PRIVATE KEY", inner));
  for (const char *structure : {"rsa", "pkcs1"})
    EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", structure})), hex(inner.data(), inner.size()))
        << structure;
}

// The PKCS #1 keys certtool wrote, private and public.
TEST_F(Key2Any, CerttoolPkcs1KeysReencodeIdentically) {
  for (const auto &c : vectors("rsa_enc/certtool_keys.txt")) {
    Pkey key = rsa_key(unhex(c["Private"]));
    ASSERT_TRUE(key) << c.where();
    EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "type-specific"})), c["Private"]) << c.where();
    EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "type-specific"})), c["Public"]) << c.where();
    EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "PEM", "pkcs1"}).bytes,
              pem("RSA PUBLIC KEY", unhex(c["Public"])))
        << c.where();
  }
}

TEST_F(Key2Any, CerttoolEcKeyReencodesIdentically) {
  const auto &c = spki_case("p256");
  const Bytes inner = pkcs8_inner(unhex(c["Pkcs8"]));
  Pkey key = ec_key(inner);
  ASSERT_TRUE(key);
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"})), c["Spki"]);
  EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "PEM", "SubjectPublicKeyInfo"}).bytes,
            pem("PUBLIC KEY", unhex(c["Spki"])));
}

// RFC 8410: the private key as an OCTET STRING inside PKCS#8, the raw
// public key in the public-key info, no parameters.
TEST_F(Key2Any, CerttoolEdwardsKeysReencodeIdentically) {
  for (const char *name : {"ed25519", "ed448"}) {
    const auto &c = spki_case(name);
    const Bytes inner = pkcs8_inner(unhex(c["Pkcs8"]));
    ASSERT_GT(inner.size(), 2u);
    const std::string type = std::string(name) == "ed25519" ? "ED25519" : "ED448";
    EVP_PKEY *raw = EVP_PKEY_new_raw_private_key_ex(nullptr, type.c_str(), nullptr, inner.data() + 2, inner.size() - 2);
    ASSERT_NE(raw, nullptr) << name;
    Pkey key = provider_key(type.c_str(), raw);
    ASSERT_TRUE(key) << name;
    EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo"})), c["Pkcs8"]) << name;
    EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"})), c["Spki"])
        << name;
    EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "PEM", "SubjectPublicKeyInfo"}).bytes,
              pem("PUBLIC KEY", unhex(c["Spki"])))
        << name;
  }
}

// A DSA key of the DSA key manager from its hexadecimal values.
Pkey dsa_key(const qtest::KatCase &c) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  std::vector<BIGNUM *> bns;
  for (const auto &[name, field] : {std::pair{"p", "P"}, {"q", "Q"}, {"g", "G"}, {"pub", "Pub"}, {"priv", "Priv"}}) {
    BIGNUM *bn = nullptr;
    BN_hex2bn(&bn, c[field].c_str());
    bns.push_back(bn);
    KRVN_PARAM_BLD_push_BN(bld, name, bn);
  }
  KRVN_PARAM *params = KRVN_PARAM_BLD_to_param(bld);
  qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
  EVP_PKEY *pkey = nullptr;
  const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                  EVP_PKEY_fromdata(ctx.get(), &pkey, KRVN_KEYMGMT_SELECT_ALL, params) == 1;
  KRVN_PARAM_free(params);
  KRVN_PARAM_BLD_free(bld);
  for (BIGNUM *bn : bns) BN_free(bn);
  return Pkey(ok ? pkey : nullptr);
}

// The DSA parameters go into the AlgorithmIdentifier only while the key
// asks to save them.
TEST_F(Key2Any, CerttoolDsaKeyReencodesIdentically) {
  const auto cases = vectors("key2any/dsa.txt");
  ASSERT_EQ(cases.size(), 1u);
  const auto &c = cases[0];
  Pkey key = dsa_key(c);
  ASSERT_TRUE(key);
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo"})), c["Pkcs8"]);
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"})), c["Spki"]);
  const Output params = encode(key.get(), {KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, "PEM", "type-specific"});
  EXPECT_EQ(pem_label(params), "-----BEGIN DSA PARAMETERS-----");
  ASSERT_EQ(EVP_PKEY_save_parameters(key.get(), 0), 1);
  const Output bare = encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"});
  ASSERT_TRUE(bare.ok);
  // The AlgorithmIdentifier is dsaEncryption alone.
  EXPECT_NE(hex_of(bare).find("300906072a8648ce380401"), std::string::npos);
  EXPECT_LT(bare.bytes.size(), unhex(c["Spki"]).size());
}

// DH keys carry their group in PKCS#8 and the public-key info; their own
// structure holds only the parameters.
TEST_F(Key2Any, DhKeysOfANamedGroup) {
  struct Case {
    const char *type, *oid, *label;
  } const cases[] = {{"DH", "06092a864886f70d010301", "-----BEGIN DH PARAMETERS-----"},
                     {"DHX", "06072a8648ce3e0201", "-----BEGIN X9.42 DH PARAMETERS-----"}};
  for (const auto &c : cases) {
    qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, c.type, nullptr));
    char group[] = "ffdhe2048";
    const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", group, 0), KRVN_PARAM_construct_end()};
    EVP_PKEY *raw = nullptr;
    ASSERT_TRUE(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_params(ctx.get(), params) == 1 &&
                EVP_PKEY_generate(ctx.get(), &raw) == 1)
        << c.type;
    Pkey key(raw);
    const Output p8 = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo"});
    const Output spki = encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"});
    EXPECT_NE(hex_of(p8).find(c.oid), std::string::npos) << c.type;
    EXPECT_NE(hex_of(spki).find(c.oid), std::string::npos) << c.type;
    EXPECT_EQ(pem_label(encode(key.get(), {KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, "PEM", "type-specific"})), c.label);
    EXPECT_FALSE(encode(key.get(), {KRVN_KEYMGMT_SELECT_PRIVATE_KEY, "DER", "type-specific"}).ok) << c.type;
  }
}

// PKCS#8 leaves the curve to the AlgorithmIdentifier; the key's own
// structure keeps it.
TEST_F(Key2Any, EcKeysOnEachCurve) {
  for (const auto &c : vectors("key2any/ec_pkcs8.txt")) {
    const Bytes inner = unhex(c["Inner"]);
    Pkey key = ec_key(inner);
    ASSERT_TRUE(key) << c.where();
    EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo"})), c["Pkcs8"]) << c.where();
    EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo"}).bytes,
              pem("PRIVATE KEY", unhex(c["Pkcs8"])))
        << c.where();
    for (const char *structure : {"type-specific", "ec", "X9.62"})
      EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", structure})), c["Inner"])
          << c.where() << " " << structure;
    EXPECT_EQ(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "type-specific"}).bytes, pem("EC PRIVATE KEY", inner))
        << c.where();
  }
}

// Parameters alone go to the EC structure; a public key alone has no EC
// structure of its own.
TEST_F(Key2Any, EcTypeSpecificBranches) {
  const auto &c = spki_case("p256");
  Pkey key = ec_key(pkcs8_inner(unhex(c["Pkcs8"])));
  ASSERT_TRUE(key);
  const Output params = encode(key.get(), {KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, "PEM", "type-specific"});
  EXPECT_TRUE(params.ok);
  EXPECT_EQ(pem_label(params), "-----BEGIN EC PARAMETERS-----");
  EXPECT_EQ(hex_of(encode(key.get(), {KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, "DER", "type-specific"})), "06082a8648ce3d030107");
  EXPECT_FALSE(encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "type-specific"}).ok);
}

struct SelectionCase {
  int mask, selection, expected;
};

TEST(Key2AnySelection, MostPrivateComponentDecides) {
  using krvn::prov::key2any::does_selection;
  const SelectionCase cases[] = {
      {0x02, 0, 1},    {0x01, 0, 1},    {0x84, 0, 1},    // no selection: any instance
      {0x02, 0x03, 0}, {0x01, 0x03, 1}, {0x03, 0x03, 1},  // key pair needs the private bit
      {0x85, 0x02, 0}, {0x85, 0x86, 0}, {0x85, 0x04, 1},  // EC without public form
      {0x84, 0x01, 0}, {0x84, 0x80, 1}, {0x84, 0x84, 1},  // parameters only
      {0x87, 0x100, 0},                                   // no known bit
  };
  for (const auto &c : cases)
    EXPECT_EQ(does_selection(c.mask, c.selection), c.expected) << c.mask << " " << c.selection;
}

template <class F>
F *entry_of(const KRVN_DISPATCH *table, int id) {
  for (; table->function_id != 0; ++table)
    if (table->function_id == id) return krvn::dispatch_fn<F>(table);
  return nullptr;
}

TEST(Key2AnyDispatch, ObjectAbstractionIsRefused) {
  ERR_clear_error();
  auto *encode_fn = entry_of<KRVN_FUNC_encoder_encode_fn>(krvn_rsa_to_PrivateKeyInfo_der_encoder_functions,
                                                         KRVN_FUNC_ENCODER_ENCODE);
  ASSERT_NE(encode_fn, nullptr);
  const KRVN_PARAM abstract[] = {{nullptr, 0, nullptr, 0, 0}};
  EXPECT_EQ(encode_fn(nullptr, nullptr, nullptr, abstract, KRVN_KEYMGMT_SELECT_KEYPAIR, nullptr, nullptr), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_PROV, 0, ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(errs[0].func, "rsa_to_PrivateKeyInfo_der_encode");
}

// Each provider's 115 rows carry the bare name of their key type, as the
// decoder rows do; the base rows are the default's, naming their own
// provider.
TEST(Key2AnyTables, RowsCarryBareKeyTypeNames) {
  const std::set<std::string> names = {"RSA", "RSA-PSS", "DH",      "DHX",   "DSA", "EC",
                                       "SM2", "X25519",  "X448",    "ED25519", "ED448"};
  const KRVN_ALGORITHM *d = krvn_default_encoder_algs, *b = krvn_base_encoder_algs;
  size_t rows = 0;
  for (; d->algorithm_names != nullptr; ++d, ++b, ++rows) {
    ASSERT_NE(b->algorithm_names, nullptr);
    const std::string dp = d->property_definition, bp = b->property_definition;
    SCOPED_TRACE(std::string(d->algorithm_names) + " " + dp);
    EXPECT_EQ(names.count(d->algorithm_names), 1u);
    EXPECT_STREQ(d->algorithm_names, b->algorithm_names);
    EXPECT_EQ(d->implementation, b->implementation);
    EXPECT_EQ(bp, "provider=base" + dp.substr(std::string("provider=default").size()));
  }
  EXPECT_EQ(b->algorithm_names, nullptr);
  EXPECT_EQ(rows, 115u);
}

// An RSA instance refuses an RSA-PSS key and the other way round, before
// anything is written.
TEST(Key2AnyDispatch, RsaInstancesKeepTheirKeyType) {
  ERR_clear_error();
  RSA *rsa = RSA_new();
  ASSERT_NE(rsa, nullptr);
  void *ctx = krvn::prov::key2any::newctx(nullptr);
  ASSERT_NE(ctx, nullptr);
  struct Case {
    const KRVN_DISPATCH *table;
    int flags;
  } const cases[] = {{krvn_rsa_to_PrivateKeyInfo_der_encoder_functions, RSA_FLAG_TYPE_RSASSAPSS},
                     {krvn_rsapss_to_SubjectPublicKeyInfo_der_encoder_functions, RSA_FLAG_TYPE_RSA}};
  for (const auto &c : cases) {
    RSA_clear_flags(rsa, RSA_FLAG_TYPE_MASK);
    RSA_set_flags(rsa, c.flags);
    auto *encode_fn = entry_of<KRVN_FUNC_encoder_encode_fn>(c.table, KRVN_FUNC_ENCODER_ENCODE);
    EXPECT_EQ(encode_fn(ctx, nullptr, rsa, nullptr, KRVN_KEYMGMT_SELECT_KEYPAIR, nullptr, nullptr), 0);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_PROV, 0, ERR_R_PASSED_INVALID_ARGUMENT));
    EXPECT_EQ(errs[0].func, "key2any_encode");
  }
  krvn::prov::key2any::freectx(ctx);
  RSA_free(rsa);
}

// The PBES2 record: its key derivation's salt and iteration count, and the
// plaintext under the passphrase.
struct Decrypted {
  std::string salt;
  long iterations = 0;
  Bytes plain;
};

Decrypted decrypt(const Bytes &der, const char *pass) {
  Decrypted d;
  const unsigned char *p = der.data();
  X509_SIG *sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
  if (sig == nullptr) return d;
  const X509_ALGOR *alg = nullptr;
  const ASN1_OCTET_STRING *enc = nullptr;
  X509_SIG_get0(sig, &alg, &enc);
  // PBES2-params: SEQUENCE { keyDerivationFunc SEQUENCE { OID, PBKDF2-params
  // SEQUENCE { salt OCTET STRING, iterationCount INTEGER, ... } }, ... }
  const ASN1_STRING *params = alg->parameter->value.sequence;
  const Bytes pb(ASN1_STRING_get0_data(params), ASN1_STRING_get0_data(params) + ASN1_STRING_length(params));
  size_t i = 2 + 2 + 2 + 9 + 2;  // into PBKDF2-params
  const size_t saltlen = pb[i + 1];
  d.salt = hex(&pb[i + 2], saltlen);
  i += 2 + saltlen;
  for (size_t k = 0; k < pb[i + 1]; ++k) d.iterations = (d.iterations << 8) | pb[i + 2 + k];
  EVP_CIPHER_CTX *cctx = EVP_CIPHER_CTX_new();
  int outl = 0, finl = 0;
  Bytes out(static_cast<size_t>(ASN1_STRING_length(enc)) + 32);
  if (EVP_PBE_CipherInit_ex(alg->algorithm, pass, static_cast<int>(std::string(pass).size()), alg->parameter, cctx,
                            0, nullptr, nullptr) == 1 &&
      EVP_CipherUpdate(cctx, out.data(), &outl, ASN1_STRING_get0_data(enc), ASN1_STRING_length(enc)) == 1 &&
      EVP_CipherFinal_ex(cctx, out.data() + outl, &finl) == 1) {
    out.resize(static_cast<size_t>(outl + finl));
    d.plain = out;
  }
  EVP_CIPHER_CTX_free(cctx);
  X509_SIG_free(sig);
  return d;
}

TEST_F(Key2Any, CipherTurnsPrivateKeyInfoIntoEncrypted) {
  const auto &c = spki_case("rsa");
  Pkey key = rsa_key(pkcs8_inner(unhex(c["Pkcs8"])));
  ASSERT_TRUE(key);
  const Output a = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo", "AES-256-CBC", "secret"});
  const Output b = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "EncryptedPrivateKeyInfo", "AES-256-CBC", "secret"});
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  const Decrypted da = decrypt(bytes_of(a), "secret");
  const Decrypted db = decrypt(bytes_of(b), "secret");
  EXPECT_EQ(hex(da.plain.data(), da.plain.size()), c["Pkcs8"]);
  EXPECT_EQ(hex(db.plain.data(), db.plain.size()), c["Pkcs8"]);
  EXPECT_EQ(da.iterations, 2048);
  EXPECT_EQ(da.salt.size(), 32u);
  EXPECT_NE(da.salt, db.salt);
  EXPECT_NE(a.bytes, b.bytes);
  const Output p = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo", "AES-128-CBC", "secret"});
  EXPECT_EQ(pem_label(p), "-----BEGIN ENCRYPTED PRIVATE KEY-----");
}

TEST_F(Key2Any, EncryptionRefusals) {
  const auto &c = spki_case("p256");
  Pkey key = ec_key(pkcs8_inner(unhex(c["Pkcs8"])));
  ASSERT_TRUE(key);
  // Without a cipher the encrypted form is not written, and says nothing.
  EXPECT_FALSE(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "EncryptedPrivateKeyInfo"}).ok);
  for (const auto &e : qtest::drain_errors()) EXPECT_NE(ERR_GET_LIB(e.code), ERR_LIB_PROV) << e.func;
  // A cipher without a passphrase source.
  EXPECT_FALSE(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo", "AES-256-CBC"}).ok);
  bool unable = false;
  for (const auto &e : qtest::drain_errors())
    unable = unable || (ERR_GET_LIB(e.code) == ERR_LIB_PROV && ERR_GET_REASON(e.code) == PROV_R_UNABLE_TO_GET_PASSPHRASE &&
                        e.func == "p8info_to_encp8");
  EXPECT_TRUE(unable);
  // A cipher that cannot be fetched.
  EXPECT_FALSE(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo", "NO-SUCH-CIPHER", "secret"}).ok);
}

// A later null cipher name switches back to plain output.
TEST_F(Key2Any, NullCipherNameClearsEncryption) {
  const auto &c = spki_case("rsa");
  Pkey key = rsa_key(pkcs8_inner(unhex(c["Pkcs8"])));
  ASSERT_TRUE(key);
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new_for_pkey(key.get(), KRVN_KEYMGMT_SELECT_KEYPAIR, "DER", "PrivateKeyInfo", nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(KRVN_ENCODER_CTX_set_cipher(ctx, "AES-256-CBC", nullptr), 1);
  EXPECT_EQ(KRVN_ENCODER_CTX_set_cipher(ctx, nullptr, nullptr), 1);
  unsigned char *data = nullptr;
  size_t len = 0;
  ASSERT_EQ(KRVN_ENCODER_to_data(ctx, &data, &len), 1);
  EXPECT_EQ(hex(data, len), c["Pkcs8"]);
  CRYPTO_free(data, __FILE__, __LINE__);
  KRVN_ENCODER_CTX_free(ctx);
}

#ifdef QUORIX_CERTTOOL
// What certtool prints, given the file after `args` (read with the
// passphrase); empty when it refuses the file.
std::string certtool(const std::string &args, const std::string &file, const char *passphrase) {
  char path[] = "/tmp/key2any_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  FILE *f = fdopen(fd, "w");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  const std::string cmd = std::string(QUORIX_CERTTOOL) + " " + args + " " + path +
                          (passphrase != nullptr ? std::string(" --password ") + passphrase : "") + " 2>/dev/null";
  FILE *peer = popen(cmd.c_str(), "r");
  std::string out;
  if (peer != nullptr) {
    for (int ch; (ch = std::fgetc(peer)) != EOF;) out += static_cast<char>(ch);
    if (pclose(peer) != 0) out.clear();
  }
  unlink(path);
  return out;
}

// What certtool prints of a key file, read with the passphrase; empty when
// it refuses the file.
std::string certtool_reads(const std::string &file, const char *passphrase) {
  const std::string out = certtool("-k --infile", file, passphrase);
  // What it says of the encryption comes before the key.
  const auto key = out.find("Public Key Info:");
  return key == std::string::npos ? std::string() : out.substr(key);
}

// certtool takes our PKCS#8, plain and encrypted, as the key it wrote.
TEST_F(Key2Any, CerttoolReadsOurPkcs8) {
  for (const char *name : {"rsa", "p256"}) {
    const auto &c = spki_case(name);
    const Bytes inner = pkcs8_inner(unhex(c["Pkcs8"]));
    Pkey key = std::string(name) == "rsa" ? rsa_key(inner) : ec_key(inner);
    ASSERT_TRUE(key) << name;
    const std::string plain =
        certtool_reads(encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo"}).bytes, nullptr);
    ASSERT_FALSE(plain.empty()) << name;
    for (const char *cipher : {"AES-256-CBC", "AES-128-CBC", "DES-EDE3-CBC"}) {
      const Output enc = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo", cipher, "secret"});
      ASSERT_TRUE(enc.ok) << name << " " << cipher;
      EXPECT_TRUE(certtool_reads(enc.bytes, "secret") == plain) << name << " " << cipher;
    }
  }
}

// Keys generated here, as PKCS#8 (plain and encrypted) and public-key info:
// certtool names each key's algorithm, finds in the private key the public
// key of the public-key info, and writes that back as the bytes written
// here. A restricted RSA-PSS key is the exception to the last: its hash
// identifiers carry the NULL parameter (RFC 4055's sha256Identifier), which
// certtool leaves out when it writes the key again.
TEST_F(Key2Any, CerttoolReadsKeysMadeHere) {
  struct Case {
    const char *type;
    const char *group;  // a curve, or for RSA-PSS a restriction to SHA-256
    const char *algorithm;
  } const cases[] = {
      {"RSA", nullptr, "RSA"},           {"RSA-PSS", nullptr, "RSA-PSS"},    {"RSA-PSS", "SHA256", "RSA-PSS"},
      {"EC", "P-256", "EC/ECDSA"},       {"EC", "P-384", "EC/ECDSA"},        {"ED25519", nullptr, "EdDSA (Ed25519)"},
      {"X25519", nullptr, "ECDH (X25519)"}, {"ED448", nullptr, "EdDSA (Ed448)"},
  };
  for (const Case &c : cases) {
    const std::string type = c.type;
    SCOPED_TRACE(type + (c.group != nullptr ? std::string(" ") + c.group : ""));
    qtest::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, c.type, nullptr));
    ASSERT_TRUE(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1);
    if (type == "EC") {
      ASSERT_EQ(EVP_PKEY_CTX_set_group_name(ctx.get(), c.group), 1);
    } else if (c.group != nullptr) {
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_keygen_md_name(ctx.get(), c.group, nullptr), 1);
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen(ctx.get(), 32), 1);
    }
    if (type.rfind("RSA", 0) == 0) {
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048), 1);
    }
    EVP_PKEY *raw = nullptr;
    ASSERT_EQ(EVP_PKEY_generate(ctx.get(), &raw), 1);
    Pkey key(raw);
    const std::string algorithm = std::string("Public Key Algorithm: ") + c.algorithm + "\n";
    const bool rewritten = type == "RSA-PSS" && c.group != nullptr;

    const Output spki = encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "PEM", "SubjectPublicKeyInfo"});
    const Output der = encode(key.get(), {KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo"});
    ASSERT_TRUE(spki.ok && der.ok);
    const std::string info = certtool("--pubkey-info --infile", spki.bytes, nullptr);
    EXPECT_NE(info.find(algorithm), std::string::npos) << info;
    EXPECT_EQ(info.find(spki.bytes) != std::string::npos, !rewritten) << info;
    EXPECT_EQ(certtool("--pubkey-info --inder --infile", der.bytes, nullptr), info);

    const Output p8 = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo"});
    const Output epki = encode(key.get(), {KRVN_KEYMGMT_SELECT_KEYPAIR, "PEM", "PrivateKeyInfo", "AES-256-CBC", "secret"});
    ASSERT_TRUE(p8.ok && epki.ok);
    EXPECT_NE(certtool("--key-info --infile", p8.bytes, nullptr).find(algorithm), std::string::npos);
    // certtool's key info shows an encrypted RSA-PSS key's encryption only,
    // even for a file of its own; the public key below proves it decrypted.
    EXPECT_NE(certtool("--key-info --infile", epki.bytes, "secret").find("Schema: PBES2-AES256-CBC"), std::string::npos);
    EXPECT_EQ(certtool("--pubkey-info --load-privkey", p8.bytes, nullptr), info);
    EXPECT_EQ(certtool("--pubkey-info --load-privkey", epki.bytes, "secret"), info);
    // The wrong passphrase is refused, not read as some other key.
    EXPECT_EQ(certtool("--pubkey-info --load-privkey", epki.bytes, "wrong"), "");
  }
}
#endif

}  // namespace
