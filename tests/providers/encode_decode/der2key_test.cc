// The DER-to-key decoders of the default provider, end to end through a
// key decoding context: keys written by certtool and the RFCs' examples
// decode to the keys the legacy readers make of the same bytes, the rows
// send each key to its own key manager, and hostile bytes give nothing.
// Then the rows one by one, through their dispatch tables: selections,
// the error of a selection the row cannot serve, the checks, the data type
// of an SM2-curve key, export and the property query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/core_bio.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/decoder.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "tests/support/core_table.h"
#include "tests/support/provider_stream.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Lets unique_ptr release an EVP_PKEY through its own free call, so an ASSERT that returns early
// from a test still drops the key.
struct PkeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The folder comes from a macro set at build time; names are relative to it and may contain a
// subfolder, as in "dsa/certtool_dsa1024_p8.der".
std::string vectors(const std::string &name) { return std::string(QUORIX_VECTORS_DIR) + "/" + name; }

// A file that cannot be opened reads as zero bytes, so the one emptiness check covers both cases.
// It throws instead of returning an empty vector, which a test could mistake for input the decoder
// refused.
Bytes file_bytes(const std::string &name) {
  std::ifstream f(vectors(name), std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.empty()) throw qtest::KatError(name + ": missing or empty");
  return b;
}

// The key a DER decoding context makes of the bytes, or null; *ret is
// what the decoding answered.
Pkey decode(const Bytes &der, const char *structure, const char *keytype = nullptr, int selection = 0,
            int *ret = nullptr) {
  // The context keeps the address of pk and the decoding fills it in, so pk must outlive the
  // context. It starts null and is what the caller gets when nothing was decoded.
  EVP_PKEY *pk = nullptr;
  KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new_for_pkey(&pk, "DER", structure, keytype, selection, nullptr, nullptr);
  // Here *ret stays untouched. Callers that preset it to -1 and expect 0 therefore tell a decoding
  // that ran and failed from a context that could not be made.
  if (ctx == nullptr) return nullptr;
  const unsigned char *p = der.data();
  size_t n = der.size();
  const int r = KRVN_DECODER_from_data(ctx, &p, &n);
  if (ret != nullptr) *ret = r;
  KRVN_DECODER_CTX_free(ctx);
  // Refused input is expected in several tests; whatever it left in the error queue is dropped so
  // that it cannot show up in a later check.
  ERR_clear_error();
  return Pkey(pk);
}

// The legacy reading of a SubjectPublicKeyInfo, through the key methods.
Pkey legacy_spki(const Bytes &der) {
  // d2i functions advance the pointer they are given, so they get a copy and not the vector's own.
  const unsigned char *p = der.data();
  X509_PUBKEY *pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  // The key returned here holds its own reference, which is why the X509_PUBKEY can be freed
  // before the key is used.
  Pkey pk(pub != nullptr ? X509_PUBKEY_get(pub) : nullptr);
  X509_PUBKEY_free(pub);
  return pk;
}

// T has to be named by the caller, while the reader, setter and free function are deduced. The
// set1 setter takes a reference of its own, so the free at the end drops only the reader's,
// whether or not the key was attached.
template <class T, class D2i, class Set1, class Free>
Pkey legacy_key(const Bytes &der, D2i d2i, Set1 set1, Free free) {
  const unsigned char *p = der.data();
  T *key = d2i(nullptr, &p, static_cast<long>(der.size()));
  Pkey pk(EVP_PKEY_new());
  if (key == nullptr || pk == nullptr || set1(pk.get(), key) != 1) pk.reset();
  free(key);
  return pk;
}

// Makes numbers of different padding comparable: "00ab" becomes "ab", while "0000" and the empty
// string both become "0".
std::string strip_zeros(const std::string &h) {
  size_t i = h.find_first_not_of('0');
  return i == std::string::npos ? "0" : h.substr(i);
}

// The number in hexadecimal without leading zeros, or "<none>".
std::string bn_param_hex(const EVP_PKEY *pk, const char *name) {
  BIGNUM *bn = nullptr;
  // A null bn asks the call to allocate the number, which makes this function its owner until
  // BN_free below.
  if (EVP_PKEY_get_bn_param(pk, name, &bn) != 1) return "<none>";
  char *h = BN_bn2hex(bn);
  std::string s(h);
  KRVN_free(h);
  BN_free(bn);
  // The vectors' hex is compared as it stands, without a change of case, so this side has to be
  // lower case. The cast keeps tolower away from negative char values, for which it is undefined.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return strip_zeros(s);
}

// Starts each test with an empty error queue, whatever the test before it left there.
class DerToKey : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
};

// Every block decodes to a key of its type; a block naming another must
// give an equal key (a private key and its public half, an ECPrivateKey
// and its PrivateKeyInfo).
TEST_F(DerToKey, CerttoolAndRfc8410KeysDecodeToEqualKeys) {
  for (const char *file : {"der2key/certtool_keys.txt", "der2key/rfc8410.txt"}) {
    // The map is new for each vector file, so a block's Same can name only a block that stands
    // earlier in the same file.
    std::map<std::string, Pkey> keys;
    for (const qtest::KatCase &c : qtest::read_kat(vectors(file))) {
      SCOPED_TRACE(c.where() + " " + c["Name"]);
      Pkey pk = decode(qtest::unhex(c["Der"]), c["Structure"].c_str(), c["Type"].c_str());
      ASSERT_NE(pk, nullptr);
      EXPECT_TRUE(EVP_PKEY_is_a(pk.get(), c["Type"].c_str()));
      if (auto same = c.get("Same")) {
        // The name is checked first because operator[] below would otherwise insert a null key and
        // compare against that.
        ASSERT_TRUE(keys.count(*same)) << *same;
        EXPECT_EQ(EVP_PKEY_eq(pk.get(), keys[*same].get()), 1);
      }
      // The move empties pk, so storing the key has to be the last step of the iteration.
      keys[c["Name"]] = std::move(pk);
    }
  }
}

// With no key type asked for, the decoded key's own algorithm picks the
// row; both forms equal the legacy reading of the public key.
TEST_F(DerToKey, PrivateKeyInfoAndSpkiMatchTheLegacyReading) {
  for (const qtest::KatCase &c : qtest::read_kat(vectors("x509_pubkey/certtool_spki.txt"))) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const Bytes spki = qtest::unhex(c["Spki"]);
    Pkey legacy = legacy_spki(spki);
    ASSERT_NE(legacy, nullptr);
    // The null key type leaves the choice of row to the algorithm identifier inside the bytes; the
    // selection only says which half is wanted.
    Pkey priv = decode(qtest::unhex(c["Pkcs8"]), "PrivateKeyInfo", nullptr, KRVN_KEYMGMT_SELECT_KEYPAIR);
    Pkey pub = decode(spki, "SubjectPublicKeyInfo", nullptr, KRVN_KEYMGMT_SELECT_PUBLIC_KEY);
    ASSERT_NE(priv, nullptr);
    ASSERT_NE(pub, nullptr);
    // The vector gives the expected type as a number, whose short name must also be a name the key
    // manager answers to.
    const char *type = OBJ_nid2sn(std::stoi(c["Nid"]));
    EXPECT_TRUE(EVP_PKEY_is_a(priv.get(), type)) << type;
    EXPECT_TRUE(EVP_PKEY_is_a(pub.get(), type)) << type;
    // The legacy key was read from a public key only. The comparison still holds for the private
    // key because EVP_PKEY_eq looks at parameters and public values, not at private ones.
    EXPECT_EQ(EVP_PKEY_eq(priv.get(), legacy.get()), 1);
    EXPECT_EQ(EVP_PKEY_eq(pub.get(), legacy.get()), 1);
  }
}

TEST_F(DerToKey, EcPrivateKeyInfoHoldsCerttoolsNumbers) {
  for (const qtest::KatCase &c : qtest::read_kat(vectors("ec_keyio/certtool_pkcs8.txt"))) {
    SCOPED_TRACE(c.where() + " " + c["Curve"]);
    Pkey pk = decode(qtest::unhex(c["Pkcs8"]), "PrivateKeyInfo", "EC", KRVN_KEYMGMT_SELECT_KEYPAIR);
    ASSERT_NE(pk, nullptr);
    // Both sides lose their leading zeros, since a coordinate or private value may be padded to
    // the field size in one source and not in the other.
    EXPECT_EQ(bn_param_hex(pk.get(), "priv"), strip_zeros(c["Priv"]));
    EXPECT_EQ(bn_param_hex(pk.get(), "qx"), strip_zeros(c["X"]));
    EXPECT_EQ(bn_param_hex(pk.get(), "qy"), strip_zeros(c["Y"]));
  }
}

// RFC 8017 RSAPrivateKey and RSAPublicKey, two to five primes, through the
// type-specific and the "rsa" rows.
TEST_F(DerToKey, RsaTypeSpecificKeysMatchTheLegacyReading) {
  for (const char *file : {"rsa_enc/keys_der.txt", "rsa_enc/certtool_keys.txt"}) {
    for (const qtest::KatCase &c : qtest::read_kat(vectors(file))) {
      SCOPED_TRACE(c.where() + " " + c["Name"]);
      // The private DER is read twice, by the legacy reader and by the decoder, while the public
      // DER is checked against the decoded private key. Agreement thus runs from the legacy key
      // through priv to pub.
      const Bytes der = qtest::unhex(c["Private"]);
      Pkey legacy = legacy_key<RSA>(der, d2i_RSAPrivateKey, EVP_PKEY_set1_RSA, RSA_free);
      ASSERT_NE(legacy, nullptr);
      Pkey priv = decode(der, "type-specific", "RSA", KRVN_KEYMGMT_SELECT_KEYPAIR);
      Pkey pub = decode(qtest::unhex(c["Public"]), "rsa", "RSA", KRVN_KEYMGMT_SELECT_PUBLIC_KEY);
      ASSERT_NE(priv, nullptr);
      ASSERT_NE(pub, nullptr);
      EXPECT_EQ(EVP_PKEY_eq(priv.get(), legacy.get()), 1);
      EXPECT_EQ(EVP_PKEY_eq(pub.get(), priv.get()), 1);
      EXPECT_NE(bn_param_hex(priv.get(), "d"), "<none>");
    }
  }
}

TEST_F(DerToKey, DsaForms) {
  const Bytes priv1024 = file_bytes("dsa/certtool_dsa1024_priv.der");
  // The same private file goes through the type-specific structure and the legacy reader, and its
  // PrivateKeyInfo twin must then equal the legacy key too.
  Pkey ts = decode(priv1024, "type-specific", "DSA", KRVN_KEYMGMT_SELECT_KEYPAIR);
  Pkey pki = decode(file_bytes("dsa/certtool_dsa1024_p8.der"), "PrivateKeyInfo", "DSA", KRVN_KEYMGMT_SELECT_KEYPAIR);
  Pkey legacy = legacy_key<DSA>(priv1024, d2i_DSAPrivateKey, EVP_PKEY_set1_DSA, DSA_free);
  ASSERT_NE(ts, nullptr);
  ASSERT_NE(pki, nullptr);
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(ts.get(), legacy.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(pki.get(), legacy.get()), 1);

  Pkey key2048 = decode(file_bytes("dsa/certtool_dsa2048_priv.der"), "dsa", "DSA", KRVN_KEYMGMT_SELECT_KEYPAIR);
  Pkey params = decode(file_bytes("dsa/certtool_dsa2048_params.der"), "dsa", "DSA", KRVN_KEYMGMT_SELECT_ALL_PARAMETERS);
  ASSERT_NE(key2048, nullptr);
  ASSERT_NE(params, nullptr);
  // Only the parameters can be compared here, because the decoded parameter file has no public
  // value.
  EXPECT_EQ(EVP_PKEY_parameters_eq(params.get(), key2048.get()), 1);
}

// The same DER reaches the RSA or the RSA-PSS key manager by the key's
// own type, never the other.
TEST_F(DerToKey, RsaAndRsaPssKeysGoToTheirOwnKeyManagers) {
  std::map<std::string, qtest::KatCase> cases;
  // Indexed by name so that the three wanted blocks can be picked out; at() below throws if the
  // file does not have one of them.
  for (const qtest::KatCase &c : qtest::read_kat(vectors("x509_pubkey/certtool_spki.txt"))) cases[c["Name"]] = c;
  for (const char *name : {"rsa", "rsa-pss", "rsa-pss-sha256"}) {
    SCOPED_TRACE(name);
    const bool pss = std::string(name) != "rsa";
    for (const char *field : {"Pkcs8", "Spki"}) {
      const Bytes der = qtest::unhex(cases.at(name)[field]);
      const char *structure = std::string(field) == "Spki" ? "SubjectPublicKeyInfo" : "PrivateKeyInfo";
      // Preset to a value the decoding is not expected to answer, so the 0 checked below must have
      // been written by a decoding that ran.
      int ret = -1;
      EXPECT_NE(decode(der, structure, pss ? "RSA-PSS" : "RSA"), nullptr) << field;
      // The refusal is asked for with selection 0, the least restrictive request, so it is the key
      // type and not the selection that rules the key out.
      EXPECT_EQ(decode(der, structure, pss ? "RSA" : "RSA-PSS", 0, &ret), nullptr) << field;
      EXPECT_EQ(ret, 0);
    }
  }
}

// Cut short, stretched from inside, of another type or no DER at all: no
// key and a failed decoding, never a crash.
TEST_F(DerToKey, HostileBytesGiveNoKey) {
  std::map<std::string, Bytes> der;
  for (const qtest::KatCase &c : qtest::read_kat(vectors("der2key/certtool_keys.txt"))) der[c["Name"]] = qtest::unhex(c["Der"]);
  const Bytes p8 = der.at("p256 PrivateKeyInfo");
  Bytes stretched = p8;  // two zero bytes inside the outer SEQUENCE
  // This relies on an outer header of the form 30 81 LL, where index 2 is the length byte. Raising
  // it by two makes the SEQUENCE cover the two zero bytes appended next, so they count as content
  // and not as trailing data.
  stretched[2] = static_cast<unsigned char>(stretched[2] + 2);
  stretched.insert(stretched.end(), {0x00, 0x00});
  Bytes inner_cut = p8;  // the outer length still claims the lost byte
  inner_cut.pop_back();
  inner_cut.push_back(0x00);
  inner_cut[inner_cut.size() - 2] ^= 0x80;
  // A null structure and type, as in the last two rows, puts no limit on the candidates, so the
  // bytes have to be refused by whichever decoders are tried. The other rows name one form and
  // type and test that pairing alone.
  struct Case {
    const char *name;
    Bytes der;
    const char *structure;
    const char *type;
  } cases[] = {
      {"truncated", Bytes(p8.begin(), p8.end() - 1), "PrivateKeyInfo", "EC"},
      {"header only", Bytes(p8.begin(), p8.begin() + 2), "PrivateKeyInfo", "EC"},
      {"stretched", stretched, "PrivateKeyInfo", "EC"},
      {"ec key as rsa", p8, "PrivateKeyInfo", "RSA"},
      {"p256 as sm2", der.at("p256 ECPrivateKey"), "type-specific", "SM2"},
      {"x25519 as ed25519", der.at("x25519 PrivateKeyInfo"), "PrivateKeyInfo", "ED25519"},
      {"dh params as rsa", der.at("dh params"), "type-specific", "RSA"},
      {"not der", Bytes{'h', 'e', 'l', 'l', 'o'}, nullptr, nullptr},
      {"empty sequence", Bytes{0x30, 0x00}, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // As before, -1 would survive if no context could be made, and the check for 0 would then fail
    // instead of passing for the wrong reason.
    int ret = -1;
    EXPECT_EQ(decode(c.der, c.structure, c.type, 0, &ret), nullptr);
    EXPECT_EQ(ret, 0);
  }
}

// The base provider's rows are the default's, naming their own provider;
// only the SM2 rows are outside FIPS.
TEST(DerToKeyTables, BaseRowsMirrorTheDefaultRows) {
  // The two tables are walked in step, so the order of the rows is part of what is tested. A row
  // added to one table must be added at the same place in the other.
  const KRVN_ALGORITHM *d = krvn_default_decoder_algs, *b = krvn_base_decoder_algs;
  for (; d->algorithm_names != nullptr; ++d, ++b) {
    // Stops the test when the base table is the shorter one, before its end marker is read as a
    // row.
    ASSERT_NE(b->algorithm_names, nullptr);
    const std::string dp = d->property_definition, bp = b->property_definition;
    SCOPED_TRACE(std::string(d->algorithm_names) + " " + dp);
    EXPECT_STREQ(d->algorithm_names, b->algorithm_names);
    // The pointers themselves are compared: both providers must share one dispatch table, not hold
    // equal copies.
    EXPECT_EQ(d->implementation, b->implementation);
    const std::string fips = std::string(d->algorithm_names) == "SM2" ? "no" : "yes";
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(dp.rfind("provider=default,fips=" + fips + ",input=", 0), 0u);
    // Cutting the 16 characters of "provider=default" leaves ",fips=yes,input=..." and what
    // follows it, which must be the same text after "provider=base".
    EXPECT_EQ(bp, "provider=base" + dp.substr(std::string("provider=default").size()));
  }
  // The default table has ended here; a base table with extra rows would still show a name.
  EXPECT_EQ(b->algorithm_names, nullptr);
}

// Bytes after the object are not the key's: the key decodes and they are
// left to the caller, who sees them in what remains.
TEST_F(DerToKey, BytesAfterTheObjectAreLeftUnread) {
  // The block is picked by position, so the check on its structure guards against a reordered
  // file. The decoding below also needs it to be an EC key.
  const qtest::KatCase c = qtest::read_kat(vectors("der2key/certtool_keys.txt")).at(2);
  ASSERT_EQ(c["Structure"], "PrivateKeyInfo");
  Bytes der = qtest::unhex(c["Der"]);
  const size_t object_size = der.size();
  // The added bytes are themselves a broken SEQUENCE that claims three content bytes and has two.
  // A decoder that went on to read them as a second object would meet an error.
  der.insert(der.end(), {0x30, 0x03, 0x02, 0x01});
  EVP_PKEY *pk = nullptr;
  // The context is used directly because decode() above keeps the advanced pointer and the
  // remaining length to itself.
  KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new_for_pkey(&pk, "DER", "PrivateKeyInfo", "EC", 0, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  const unsigned char *p = der.data();
  size_t n = der.size();
  EXPECT_EQ(KRVN_DECODER_from_data(ctx, &p, &n), 1);
  // Four bytes were added, so four must remain, and the pointer must stand on the first of them.
  EXPECT_EQ(n, der.size() - object_size);
  EXPECT_EQ(p, der.data() + object_size);
  KRVN_DECODER_CTX_free(ctx);
  EXPECT_NE(pk, nullptr);
  EVP_PKEY_free(pk);
}

// With a null output pointer the i2d function allocates the buffer, which is freed here after
// copying. An error or zero length gives an empty vector, so callers check for emptiness.
template <class T, class I2d>
Bytes encoded(const T *v, I2d i2d) {
  unsigned char *out = nullptr;
  const int n = i2d(v, &out);
  Bytes b(out, out + (n > 0 ? n : 0));
  KRVN_free(out);
  return b;
}

// Keys no outside tool writes here, written by the legacy encoders: DH and
// DHX public keys and parameters, an SM2 public key.
TEST_F(DerToKey, DhDhxAndSm2KeysOfTheLegacyEncodersDecode) {
  DH *dh = DH_new_by_nid(OBJ_sn2nid("ffdhe2048"));
  ASSERT_NE(dh, nullptr);
  ASSERT_EQ(DH_generate_key(dh), 1);
  Pkey legacy(EVP_PKEY_new());
  // The set1 call takes its own reference, so dh can be freed once the table below has been
  // encoded while legacy stays usable.
  ASSERT_EQ(EVP_PKEY_set1_DH(legacy.get(), dh), 1);
  // One DH key supplies the four encodings: the DH and DHX forms of its public key and of its
  // parameters. The table holds finished bytes, not the key.
  struct Case {
    const char *type, *structure;
    Bytes der;
    int selection;
  } cases[] = {
      {"DH", "SubjectPublicKeyInfo", encoded(dh, krvn_i2d_DH_PUBKEY), KRVN_KEYMGMT_SELECT_PUBLIC_KEY},
      {"DHX", "SubjectPublicKeyInfo", encoded(dh, krvn_i2d_DHx_PUBKEY), KRVN_KEYMGMT_SELECT_PUBLIC_KEY},
      {"DH", "dh", encoded(dh, i2d_DHparams), KRVN_KEYMGMT_SELECT_ALL_PARAMETERS},
      {"DHX", "dhx", encoded(dh, i2d_DHxparams), KRVN_KEYMGMT_SELECT_ALL_PARAMETERS},
  };
  DH_free(dh);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.structure);
    ASSERT_FALSE(c.der.empty());
    Pkey pk = decode(c.der, c.structure, c.type, c.selection);
    ASSERT_NE(pk, nullptr);
    EXPECT_TRUE(EVP_PKEY_is_a(pk.get(), c.type));
    // Only this row can be compared with legacy, which is a key of type DH: the DHX key is of
    // another type, and the parameter rows have no public value.
    if (c.selection == KRVN_KEYMGMT_SELECT_PUBLIC_KEY && std::string(c.type) == "DH") {
      EXPECT_EQ(EVP_PKEY_eq(pk.get(), legacy.get()), 1);
    }
  }

  std::unique_ptr<EC_KEY, void (*)(EC_KEY *)> sm2(EC_KEY_new_by_curve_name(OBJ_sn2nid("SM2")), EC_KEY_free);
  ASSERT_NE(sm2, nullptr);
  ASSERT_EQ(EC_KEY_generate_key(sm2.get()), 1);
  // The key is generated afresh on each run, so the test checks the type it decodes to and not
  // fixed numbers.
  Pkey pk = decode(encoded(sm2.get(), i2d_EC_PUBKEY), "SubjectPublicKeyInfo", "SM2", KRVN_KEYMGMT_SELECT_PUBLIC_KEY);
  ASSERT_NE(pk, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(pk.get(), "SM2"));
}

// A DH or DHX PrivateKeyInfo as RFC 5958 lays it out: the algorithm's
// parameters and the private value as an INTEGER; the key type the
// algorithm names must be the row's.
Bytes dh_private_key_info(const DH *dh, int nid, const Bytes &params) {
  const BIGNUM *priv = nullptr;
  // A get0 call lends the number, which stays owned by dh and is not freed here.
  DH_get0_key_pair(dh, nullptr, &priv);
  ASN1_INTEGER *ai = BN_to_ASN1_INTEGER(priv, nullptr);
  Bytes key = encoded(ai, i2d_ASN1_INTEGER);
  ASN1_INTEGER_free(ai);
  ASN1_STRING *pstr = ASN1_STRING_new();
  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  // The key bytes need a library allocation of their own, because PKCS8_pkey_set0 takes over the
  // buffer and the structure later frees it. A pointer into the vector would be freed twice.
  auto *penc = static_cast<unsigned char *>(KRVN_malloc(key.size()));
  if (pstr == nullptr || p8 == nullptr || penc == nullptr ||
      ASN1_STRING_set(pstr, params.data(), static_cast<int>(params.size())) != 1) {
    // Nothing has been handed over yet at this point, so the three objects are still released one
    // by one.
    ASN1_STRING_free(pstr);
    PKCS8_PRIV_KEY_INFO_free(p8);
    KRVN_free(penc);
    return {};
  }
  std::copy(key.begin(), key.end(), penc);
  Bytes out;
  // V_ASN1_SEQUENCE says that the string already holds a complete encoded SEQUENCE, which is
  // written out as it is. On success p8 owns both pstr and penc, so freeing p8 below is enough.
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(nid), 0, V_ASN1_SEQUENCE, pstr, penc, static_cast<int>(key.size())) == 1)
    out = encoded(p8, i2d_PKCS8_PRIV_KEY_INFO);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

TEST_F(DerToKey, DhAndDhxPrivateKeyInfoDecodeByTheirOwnRows) {
  DH *dh = DH_new_by_nid(OBJ_sn2nid("ffdhe2048"));
  ASSERT_NE(dh, nullptr);
  ASSERT_EQ(DH_generate_key(dh), 1);
  Pkey legacy(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set1_DH(legacy.get(), dh), 1);
  // The two encodings hold the same private value and differ in algorithm identifier and parameter
  // layout, so the crossed decodings at the end can fail only over the type.
  const Bytes dh_p8 = dh_private_key_info(dh, 28, encoded(dh, i2d_DHparams));
  const Bytes dhx_p8 = dh_private_key_info(dh, 920, encoded(dh, i2d_DHxparams));
  DH_free(dh);
  ASSERT_FALSE(dh_p8.empty());
  ASSERT_FALSE(dhx_p8.empty());
  Pkey key = decode(dh_p8, "PrivateKeyInfo", "DH", KRVN_KEYMGMT_SELECT_KEYPAIR);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), legacy.get()), 1);
  // Equality covers the public value, so the private one is asked for by itself.
  EXPECT_NE(bn_param_hex(key.get(), "priv"), "<none>");
  Pkey xkey = decode(dhx_p8, "PrivateKeyInfo", "DHX", KRVN_KEYMGMT_SELECT_KEYPAIR);
  ASSERT_NE(xkey, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(xkey.get(), "DHX"));
  // Selection 0 asks for nothing in particular, which leaves the key type as the reason for the
  // refusal.
  EXPECT_EQ(decode(dh_p8, "PrivateKeyInfo", "DHX"), nullptr);
  EXPECT_EQ(decode(dhx_p8, "PrivateKeyInfo", "DH"), nullptr);
}

// ---- the rows through their dispatch tables ----

struct Seen {
  int calls = 0;
  std::string data_type;
  int type = -1;
  size_t reference_size = 0;
};

// Stands in for the decoder library as the receiver of a decoded object. It notes the size of the
// reference but does not take the key behind it, and answers 1 to accept. An absent type or
// reference leaves the earlier value in place, so a test that reads these fields again resets Seen
// first.
int record_object(const KRVN_PARAM params[], void *arg) {
  auto *seen = static_cast<Seen *>(arg);
  ++seen->calls;
  const char *dt = nullptr;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "data-type")) KRVN_PARAM_get_utf8_string_ptr(p, &dt);
  seen->data_type = dt != nullptr ? dt : "";
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "type")) KRVN_PARAM_get_int(p, &seen->type);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "reference")) seen->reference_size = p->data_size;
  return 1;
}

// Counts how often an export hands parameters over; the answer 1 lets the export succeed.
int count_export(const KRVN_PARAM *, void *arg) {
  ++*static_cast<int *>(arg);
  return 1;
}

class DerToKeyRow : public qtest::ProviderStream {
 protected:
  void SetUp() override {
    // The base set-up comes first and the queue is cleared after it, so errors raised while the
    // provider is prepared do not reach the test.
    qtest::ProviderStream::SetUp();
    ERR_clear_error();
  }

  // Looks an entry up by its function id and gives it the type F, which must be the one that
  // belongs to the id. An absent entry is recorded as a failure that shows the id.
  template <class F>
  static F *fn(const KRVN_DISPATCH *row, int id) {
    F *f = qtest::provider_fn<F>(row, id);
    EXPECT_NE(f, nullptr) << id;
    return f;
  }
  // The question is put to the row with the provider context alone; no decoder instance is needed.
  int does_selection(const KRVN_DISPATCH *row, int selection) {
    return fn<KRVN_FUNC_decoder_does_selection_fn>(row, KRVN_FUNC_DECODER_DOES_SELECTION)(pctx_, selection);
  }
  // One decode call of a fresh instance of the row over the bytes.
  int run(const KRVN_DISPATCH *row, const Bytes &der, int selection, Seen *seen) {
    void *ctx = fn<KRVN_FUNC_decoder_newctx_fn>(row, KRVN_FUNC_DECODER_NEWCTX)(pctx_);
    // The memory BIO reads the vector in place, so der must stay alive until the BIO is freed. The
    // wrapper made from it is freed first, since it refers to the BIO.
    BIO *mem = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
    KRVN_CORE_BIO *cin = krvn_core_bio_new_from_bio(mem);
    const int ret = fn<KRVN_FUNC_decoder_decode_fn>(row, KRVN_FUNC_DECODER_DECODE)(ctx, cin, selection, record_object,
                                                                                    seen, nullptr, nullptr);
    krvn_core_bio_free(cin);
    BIO_free(mem);
    fn<KRVN_FUNC_decoder_freectx_fn>(row, KRVN_FUNC_DECODER_FREECTX)(ctx);
    return ret;
  }

};

TEST_F(DerToKeyRow, DoesSelectionIsJudgedByTheFirstBitPresent) {
  // The private bit 1 is looked at first, then the public bit 2, then the parameter bits 0x84. So
  // a public key row refuses 3, where private comes first, but takes 0x86, where public does.
  // Selection 0 is accepted as no restriction, and 0x100 has none of these bits and is refused.
  struct Case {
    const KRVN_DISPATCH *row;
    int selection, want;
  } cases[] = {
      {krvn_der2key_rsa_spki_functions, 0, 1},      {krvn_der2key_rsa_spki_functions, 3, 0},
      {krvn_der2key_rsa_spki_functions, 0x86, 1},   {krvn_der2key_rsa_spki_functions, 0x84, 0},
      {krvn_der2key_rsa_pki_functions, 1, 1},       {krvn_der2key_rsa_pki_functions, 4, 0},
      {krvn_der2key_dh_ts_functions, 0x80, 1},      {krvn_der2key_dh_ts_functions, 2, 0},
      {krvn_der2key_dsa_ts_functions, 0x87, 1},     {krvn_der2key_ec_ts_functions, 2, 0},
      {krvn_der2key_rsa_ts_functions, 4, 0},        {krvn_der2key_x25519_spki_functions, 0x100, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(does_selection(c.row, c.selection), c.want) << std::hex << c.selection;
}

TEST_F(DerToKeyRow, ASelectionTheRowCannotServeIsAnError) {
  Seen seen;
  // The selection is judged before the bytes matter: the same row answers 1 below for a byte it
  // cannot read, but 0 here for parameters, which a PrivateKeyInfo row does not serve.
  EXPECT_EQ(run(krvn_der2key_rsa_pki_functions, Bytes{0x30, 0x00}, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, &seen), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
  EXPECT_EQ(seen.calls, 0);
  // Bytes that are not this row's are no error of its own.
  EXPECT_EQ(run(krvn_der2key_rsa_pki_functions, Bytes{'x'}, 0, &seen), 1);
  EXPECT_EQ(seen.calls, 0);
}

// Selection 0 tries private, public and parameter readers in turn; a
// non-zero selection only the first step it reaches.
TEST_F(DerToKeyRow, DsaTypeSpecificTriesItsReadersInOrder) {
  const Bytes params = file_bytes("dsa/certtool_dsa2048_params.der");
  const Bytes priv = file_bytes("dsa/certtool_dsa2048_priv.der");
  Seen seen;
  EXPECT_EQ(run(krvn_der2key_dsa_ts_functions, params, 0, &seen), 1);
  // The file holds parameters only, so the private and public readers have to pass over it before
  // the parameter reader takes it, and just one object is handed up.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.data_type, "DSA");
  EXPECT_EQ(seen.type, 2);
  // The reference is the key's address held in a pointer, not the key's own bytes, hence the size
  // of a pointer.
  EXPECT_EQ(seen.reference_size, sizeof(void *));
  seen = Seen{};
  // The same bytes under a public selection stop at the public reader: no object comes up, and the
  // call still answers 1 because unread bytes are no error.
  EXPECT_EQ(run(krvn_der2key_dsa_ts_functions, params, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, &seen), 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(run(krvn_der2key_dsa_ts_functions, priv, KRVN_KEYMGMT_SELECT_KEYPAIR, &seen), 1);
  EXPECT_EQ(seen.calls, 1);
}

struct EcKeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};

// Makes a new random key on the named curve, so callers can rely on the curve but not on the
// numbers. A failure gives empty bytes.
Bytes ec_private_der(int nid) {
  std::unique_ptr<EC_KEY, EcKeyFree> key(EC_KEY_new_by_curve_name(nid));
  if (key == nullptr || EC_KEY_generate_key(key.get()) != 1) return {};
  unsigned char *out = nullptr;
  const int n = i2d_ECPrivateKey(key.get(), &out);
  Bytes b(out, out + (n > 0 ? n : 0));
  KRVN_free(out);
  return b;
}

// An SM2-curve key read by an EC row goes up as "SM2"; the SM2 rows take
// only SM2-curve keys.
TEST_F(DerToKeyRow, Sm2CurveKeysAreHandedUpAsSm2) {
  const Bytes sm2 = ec_private_der(OBJ_sn2nid("SM2"));
  const Bytes p256 = ec_private_der(OBJ_sn2nid("prime256v1"));
  ASSERT_FALSE(sm2.empty());
  ASSERT_FALSE(p256.empty());
  struct Case {
    const KRVN_DISPATCH *row;
    // A reference, so the two vectors above must outlive the table.
    const Bytes &der;
    const char *data_type;  // null: refused
  } cases[] = {
      {krvn_der2key_ec_ts_functions, sm2, "SM2"},
      {krvn_der2key_sm2_ts_functions, sm2, "SM2"},
      {krvn_der2key_ec_ts_functions, p256, "EC"},
      {krvn_der2key_sm2_ts_functions, p256, nullptr},
  };
  for (const Case &c : cases) {
    Seen seen;
    // Refusing a key on the wrong curve also answers 1; only the number of calls tells it from a
    // key that was taken.
    EXPECT_EQ(run(c.row, c.der, 0, &seen), 1);
    EXPECT_EQ(seen.calls, c.data_type != nullptr ? 1 : 0);
    if (c.data_type != nullptr) {
      EXPECT_EQ(seen.data_type, c.data_type);
    }
  }
}

// A private exponent longer than the modulus is not a key.
TEST_F(DerToKeyRow, RsaKeyWithOversizedExponentIsRefused) {
  const qtest::KatCase c = qtest::read_kat(vectors("rsa_enc/certtool_keys.txt")).at(0);
  const Bytes der = qtest::unhex(c["Private"]);
  const unsigned char *p = der.data();
  RSA *rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(rsa, nullptr);
  const BIGNUM *n = nullptr;
  RSA_get0_key(rsa, &n, nullptr, nullptr);
  BIGNUM *big_d = BN_new();
  // Shifting the modulus left by one doubles it, so the new exponent is one bit longer: a 2048-bit
  // modulus gives 2049 bits.
  ASSERT_EQ(BN_lshift(big_d, n, 1), 1);
  // The nulls keep the modulus and public exponent already set. On success the key owns big_d, so
  // it is not freed here.
  ASSERT_EQ(RSA_set0_key(rsa, nullptr, nullptr, big_d), 1);
  unsigned char *out = nullptr;
  const int len = i2d_RSAPrivateKey(rsa, &out);
  RSA_free(rsa);
  ASSERT_GT(len, 0);
  const Bytes bad(out, out + len);
  KRVN_free(out);
  Seen seen;
  // The exponent is the only number changed, and the untouched original is accepted by the same
  // row below, so the refusal comes from the exponent's length.
  EXPECT_EQ(run(krvn_der2key_rsa_ts_functions, bad, 0, &seen), 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(run(krvn_der2key_rsa_ts_functions, der, 0, &seen), 1);
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(DerToKeyRow, ExportTakesOnlyAPointerSizedReference) {
  const Bytes der = qtest::unhex(qtest::read_kat(vectors("rsa_enc/certtool_keys.txt")).at(0)["Private"]);
  const unsigned char *p = der.data();
  RSA *rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(rsa, nullptr);
  const KRVN_DISPATCH *row = krvn_der2key_rsa_ts_functions;
  void *ctx = fn<KRVN_FUNC_decoder_newctx_fn>(row, KRVN_FUNC_DECODER_NEWCTX)(pctx_);
  auto *exp = fn<KRVN_FUNC_decoder_export_object_fn>(row, KRVN_FUNC_DECODER_EXPORT_OBJECT);
  int exports = 0;
  // The reference is the address of the pointer variable, with the size of a pointer. With 8-byte
  // pointers the sizes 12 and 7 are refused and 8 is taken, and the count shows that the refused
  // calls did not reach the callback.
  EXPECT_EQ(exp(ctx, &rsa, sizeof rsa + 4, count_export, &exports), 0);
  EXPECT_EQ(exp(ctx, &rsa, sizeof rsa - 1, count_export, &exports), 0);
  EXPECT_EQ(exports, 0);
  EXPECT_EQ(exp(ctx, &rsa, sizeof rsa, count_export, &exports), 1);
  EXPECT_EQ(exports, 1);
  fn<KRVN_FUNC_decoder_freectx_fn>(row, KRVN_FUNC_DECODER_FREECTX)(ctx);
  // Exporting leaves the key with its owner, so the test still has to free it.
  RSA_free(rsa);
}

TEST_F(DerToKeyRow, PropertyQueryFitsIn255Characters) {
  const KRVN_DISPATCH *row = krvn_der2key_ec_pki_functions;
  void *ctx = fn<KRVN_FUNC_decoder_newctx_fn>(row, KRVN_FUNC_DECODER_NEWCTX)(pctx_);
  auto *set = fn<KRVN_FUNC_decoder_set_ctx_params_fn>(row, KRVN_FUNC_DECODER_SET_CTX_PARAMS);
  const KRVN_PARAM *settable =
      fn<KRVN_FUNC_decoder_settable_ctx_params_fn>(row, KRVN_FUNC_DECODER_SETTABLE_CTX_PARAMS)(pctx_);
  ASSERT_NE(KRVN_PARAM_locate_const(settable, "properties"), nullptr);
  // The two lengths stand on either side of the limit: 255 characters are taken and 256 are not.
  std::string fits(255, 'a'), too_long(256, 'a');
  // A length of 0 makes the constructor measure the string itself. It wants a writable pointer,
  // which is why the lambda takes a non-const reference.
  auto with = [&](std::string &v) {
    KRVN_PARAM ps[] = {KRVN_PARAM_construct_utf8_string("properties", v.data(), 0), KRVN_PARAM_construct_end()};
    return set(ctx, ps);
  };
  EXPECT_EQ(with(fits), 1);
  EXPECT_EQ(with(too_long), 0);
  int number = 1;
  // The right name with an integer value must be refused as well, not skipped like an unknown
  // parameter.
  KRVN_PARAM wrong_type[] = {KRVN_PARAM_construct_int("properties", &number), KRVN_PARAM_construct_end()};
  EXPECT_EQ(set(ctx, wrong_type), 0);
  KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  // An empty list asks for no change and succeeds.
  EXPECT_EQ(set(ctx, none), 1);
  fn<KRVN_FUNC_decoder_freectx_fn>(row, KRVN_FUNC_DECODER_FREECTX)(ctx);
  // The refused settings may have left errors in the queue, which are dropped here.
  ERR_clear_error();
}

}  // namespace
