// The EC key-method record through the key object: the registry's rows, the
// legacy key freed with its object, sizes and strengths, printing against
// fixtures, PKCS#8 against certtool's records, the bare DER forms,
// parameters copied and compared, generation from a context key, the
// checks and the key controls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/ec_ameth.h"
#include "include/korvane/asn1.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "key_method_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using amtest::kNidP256;
using amtest::Pkey;
using Bytes = std::vector<unsigned char>;

constexpr int kNidP384 = 715;
constexpr int kNidSm2 = 1172;
constexpr int kNidSect163k1 = 721;

// The error queue outlives a test. Clearing it before and after keeps each test's exact error
// lists free of what its neighbours raised.
class EcKeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// The one global record, by address: the tests compare it by identity and call its function slots
// directly, without the EVP layer between.
const EVP_PKEY_ASN1_METHOD *record() { return &krvn_eckey_asn1_meth; }

// The errors raised, oldest first, as (function, library, reason).
struct Raised {
  std::string func;
  int lib, reason;
  // Lets whole vectors of errors be compared in one EXPECT_EQ, which checks number, order and
  // content together.
  bool operator==(const Raised &) const = default;
};
// Reading drains the queue, so every call returns just the errors raised since the last one. A
// test that expects two failures has to call this after each.
std::vector<Raised> raised() {
  std::vector<Raised> out;
  for (const qtest::ErrRecord &e : qtest::drain_errors())
    out.push_back({e.func, ERR_GET_LIB(e.code), ERR_GET_REASON(e.code)});
  return out;
}

struct P8Free {
  void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using P8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free>;

// The decoder advances the pointer it is given, so it gets a local one. Malformed input gives a
// null record, which callers check themselves.
P8 p8_from(const Bytes &der) {
  const unsigned char *p = der.data();
  return P8(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
}

// Runs an i2d-style encoder that allocates its own output, then copies the bytes and frees the
// buffer. A failed encoding is reported and gives an empty vector, since a negative length must
// not reach the pointer arithmetic.
template <class T, class F>
Bytes der_of(T *v, F encode) {
  unsigned char *out = nullptr;
  const int n = encode(v, &out);
  EXPECT_GT(n, 0);
  Bytes b(out, out + (n > 0 ? n : 0));
  KRVN_free(out);
  return b;
}

// The key object a PKCS#8 record decodes into through the record.
Pkey decoded(const PKCS8_PRIV_KEY_INFO *p8) {
  Pkey pk(EVP_PKEY_new());
  // On failure the object is returned all the same, without a key; the EXPECT has marked the test
  // as failed by then.
  EXPECT_EQ(record()->priv_decode_ex(pk.get(), p8, nullptr, nullptr), 1);
  return pk;
}

P8 encoded(const EVP_PKEY *pk) {
  P8 p8(PKCS8_PRIV_KEY_INFO_new());
  EXPECT_EQ(record()->priv_encode(p8.get(), pk), 1);
  return p8;
}

// Borrows the legacy key, which stays owned by the key object, and is null where there is none.
// The cast checks nothing, so the object must be of type EC or SM2.
const EC_KEY *ec_of(const EVP_PKEY *pk) { return static_cast<const EC_KEY *>(EVP_PKEY_get0(pk)); }


// A file that cannot be opened is reported by name and read as an empty string, so the comparison
// that follows fails too.
std::string fixture(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/ec_keyio/print/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a print call into a memory BIO and returns its text. A test of a refusal passes 0 for
// expect and still gets whatever was written before the refusal.
template <class F>
std::string printed(F print, int expect = 1) {
  amtest::Bio bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(print(bio.get()), expect);
  char *data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  // Copied into a string because the data belongs to the BIO, which is freed on return.
  return len > 0 ? std::string(data, static_cast<size_t>(len)) : std::string();
}

TEST_F(EcKeyMethod, RegistryServesTheRecordForEcAndSm2) {
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, EVP_PKEY_EC), record());
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, kNidSm2), record());
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "ec", -1), record());
  // The position in the table is part of the expectation: a record added ahead of this one moves
  // it and breaks this line.
  EXPECT_EQ(EVP_PKEY_asn1_get0(7), record());
  // flags starts at -1 so that the expected 0 proves it was written.
  int id = 0, base = 0, flags = -1;
  const char *info = nullptr, *pem = nullptr;
  ASSERT_EQ(EVP_PKEY_asn1_get0_info(&id, &base, &flags, &info, &pem, record()), 1);
  EXPECT_EQ(id, 408);
  EXPECT_EQ(base, 408);
  EXPECT_EQ(flags, 0);
  EXPECT_STREQ(pem, "EC");
  EXPECT_STREQ(info, "Korvane EC algorithm");
  EXPECT_NE(record()->pub_decode, nullptr);
  EXPECT_NE(record()->pub_encode, nullptr);
}

// The sanitizer's leak check holds the frees: no test here frees a legacy
// key by hand.
TEST_F(EcKeyMethod, KeyObjectFreesItsKeyAndCopiesKeepTheType) {
  Pkey pk = amtest::wrap(amtest::certtool_p256(true));
  Pkey dup(EVP_PKEY_dup(pk.get()));
  ASSERT_NE(dup, nullptr);
  // Different pointers but equal keys: the copy owns a legacy key of its own and does not share
  // the first one, so each object can free its own.
  EXPECT_NE(EVP_PKEY_get0(dup.get()), EVP_PKEY_get0(pk.get()));
  EXPECT_EQ(EVP_PKEY_eq(dup.get(), pk.get()), 1);

  // The type follows from the curve of the key and is not set by hand here.
  Pkey sm2 = amtest::parameters(kNidSm2);
  EXPECT_EQ(EVP_PKEY_get_id(sm2.get()), kNidSm2);
  Pkey sm2_dup(EVP_PKEY_dup(sm2.get()));
  ASSERT_NE(sm2_dup, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(sm2_dup.get()), kNidSm2);

  // A key object typed SM2 without a key stays SM2 when copied.
  Pkey empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(empty.get(), kNidSm2), 1);
  Pkey empty_dup(EVP_PKEY_dup(empty.get()));
  ASSERT_NE(empty_dup, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(empty_dup.get()), kNidSm2);
  EXPECT_EQ(EVP_PKEY_get0(empty_dup.get()), nullptr);
}

TEST_F(EcKeyMethod, SizesAndStrengthFollowTheOrder) {
  // Security is a step function and not simply half the bits: orders of 256, 281 and 353 bits all
  // give 128, and 161 and 192 bits both give 80. Only the two smallest rows are plain halves that
  // lie under the first step.
  struct Row {
    const char *curve;
    int bits, security, size;
  };
  // Orders of 112 to 571 bits, one on each side of every step of the
  // strength table; size is the longest DER ECDSA signature.
  const Row rows[] = {
      {"secp112r1", 112, 56, 36},   {"secp128r1", 128, 64, 40},  {"secp160r1", 161, 80, 48},
      {"secp192k1", 192, 80, 56},   {"secp224r1", 224, 112, 64}, {"prime256v1", 256, 128, 72},
      {"sect283k1", 281, 128, 78},  {"secp384r1", 384, 192, 104}, {"secp521r1", 521, 256, 139},
      {"sect571k1", 570, 256, 151}, {"c2tnb359v1", 353, 128, 96},
  };
  // Size is a SEQUENCE of two INTEGERs. For 256 bits each has 2 header bytes, a zero byte to keep
  // the top bit clear and 32 of value: 2 * 35 + 2 = 72. For 521 bits the 66 value bytes need no
  // zero byte, but the content of 136 bytes needs a longer header: 2 * 68 + 3 = 139.
  for (const Row &r : rows) {
    Pkey pk = amtest::parameters(OBJ_sn2nid(r.curve));
    EXPECT_EQ(EVP_PKEY_get_bits(pk.get()), r.bits) << r.curve;
    EXPECT_EQ(EVP_PKEY_get_security_bits(pk.get()), r.security) << r.curve;
    EXPECT_EQ(EVP_PKEY_get_size(pk.get()), r.size) << r.curve;
  }
  // Without a group there is no size to tell.
  Pkey empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(empty.get(), EVP_PKEY_EC), 1);
  EXPECT_EQ(EVP_PKEY_get_bits(empty.get()), 0);
  // The zero alone could pass for a value, so the error raised by the EVP layer is checked with
  // it.
  EXPECT_EQ(raised(), (std::vector<Raised>{{"EVP_PKEY_get_bits", ERR_LIB_EVP, EVP_R_UNKNOWN_BITS}}));
}

TEST_F(EcKeyMethod, PrintsKeysAndParametersAsTheFixturesShow) {
  Pkey whole = amtest::wrap(amtest::certtool_p256(true));
  Pkey pub = amtest::wrap(amtest::certtool_p256(false));
  EC_KEY *explicit_ec = EC_KEY_new_by_curve_name(kNidP256);
  // With the flag at 0 the parameters are printed in full instead of by curve name.
  EC_KEY_set_asn1_flag(explicit_ec, 0);
  Pkey params = amtest::wrap(explicit_ec);

  const std::string public_text = fixture("p256_public.txt");
  EXPECT_EQ(printed([&](BIO *b) { return EVP_PKEY_print_public(b, pub.get(), 0, nullptr); }), public_text);
  EXPECT_EQ(printed([&](BIO *b) { return EVP_PKEY_print_public(b, pub.get(), 4, nullptr); }),
            fixture("p256_public_indent4.txt"));
  EXPECT_EQ(printed([&](BIO *b) { return EVP_PKEY_print_private(b, whole.get(), 0, nullptr); }),
            fixture("p256_private.txt"));
  EXPECT_EQ(printed([&](BIO *b) { return EVP_PKEY_print_params(b, params.get(), 4, nullptr); }),
            fixture("p256_explicit_parameters.txt"));
  // A private print of a key without scalar keeps its heading and shows
  // no scalar.
  std::string headed_private = public_text;
  // Only the heading word before the first colon is swapped, so all that follows must match the
  // public fixture to the byte.
  headed_private.replace(0, headed_private.find(':'), "Private-Key");
  EXPECT_EQ(printed([&](BIO *b) { return EVP_PKEY_print_private(b, pub.get(), 0, nullptr); }), headed_private);

  Pkey empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(empty.get(), EVP_PKEY_EC), 1);
  // The refusal comes before any output, hence the empty text along with the 0.
  EXPECT_EQ(printed([&](BIO *b) { return EVP_PKEY_print_public(b, empty.get(), 0, nullptr); }, 0), "");
  EXPECT_EQ(raised(), (std::vector<Raised>{{"do_EC_KEY_print", ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER}}));
}

TEST_F(EcKeyMethod, Pkcs8OfCerttoolKeysIsReadAndWrittenWithTheCurveOnlyOutside) {
  const std::vector<qtest::KatCase> certtool = keyio::vectors("certtool_pkcs8.txt");
  const std::vector<qtest::KatCase> written = keyio::vectors("pkcs8_curve_outside.txt");
  // The two files are paired by position. The count here and the curve in each row are checked
  // first, so that a row added to one file alone is not mistaken for an encoding fault.
  ASSERT_EQ(written.size(), certtool.size());
  for (size_t i = 0; i < certtool.size(); ++i) {
    const qtest::KatCase &c = certtool[i];
    ASSERT_EQ(written[i]["Curve"], c["Curve"]) << written[i].where();
    P8 in = p8_from(qtest::unhex(c["Pkcs8"]));
    ASSERT_NE(in, nullptr) << c.where();
    Pkey pk = decoded(in.get());
    EXPECT_EQ(EVP_PKEY_get_id(pk.get()), EVP_PKEY_EC) << c.where();
    const EC_KEY *ec = ec_of(pk.get());
    ASSERT_NE(ec, nullptr) << c.where();
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(ec), ectest::hex(c["Priv"]).get()), 0) << c.where();
    EXPECT_TRUE(amtest::point_is(ec, c["X"], c["Y"])) << c.where();

    // The curve is left out of the inner key when writing PKCS#8, and that choice must not stick
    // to the key. The flags are noted here and compared after the encoding.
    const unsigned flags = EC_KEY_get_encoding_flags(ec);
    P8 out = encoded(pk.get());
    EXPECT_EQ(der_of(out.get(), i2d_PKCS8_PRIV_KEY_INFO), qtest::unhex(written[i]["Pkcs8"])) << c.where();
    EXPECT_EQ(EC_KEY_get_encoding_flags(ec), flags) << c.where();
    // The written form names its curve only in the outer algorithm, so this round trip shows that
    // the decoder takes the group from there.
    Pkey again = decoded(out.get());
    EXPECT_EQ(EVP_PKEY_eq(again.get(), pk.get()), 1) << c.where();
  }
}

TEST_F(EcKeyMethod, Pkcs8OfExplicitCurvesCarriesTheParametersAndComesBackEqual) {
  struct Row {
    int nid;
    const char *priv;
  };
  const Row rows[] = {{kNidP256, "0f0b72641971339ba66e366adbb91073ca3fde49cdd0862e3bdb4802fdb51183"},
                      {kNidSect163k1, "3a41434aa99c2ef40c8495b2ed9739cb2155a1e0d"},
                      {kNidSm2, "1"}};
  for (const Row &r : rows) {
    // The key object made below takes this pointer over. It is still used further down, which
    // holds only while pk lives.
    EC_KEY *ec = amtest::ec_key(r.nid, r.priv);
    EC_KEY_set_asn1_flag(ec, 0);
    Pkey pk = amtest::wrap(ec);
    P8 p8 = encoded(pk.get());
    const X509_ALGOR *alg = nullptr;
    // The algorithm is borrowed from the PKCS#8 record, and the parameter value read from it is
    // borrowed in turn, so p8 must stay alive until the bytes are copied.
    ASSERT_EQ(PKCS8_pkey_get0(nullptr, nullptr, nullptr, &alg, p8.get()), 1);
    int ptype = 0;
    const void *pval = nullptr;
    X509_ALGOR_get0(nullptr, &ptype, &pval, alg);
    // A SEQUENCE means that the parameters are written out; a named curve would be an OBJECT.
    // ASSERT, because the cast to a string below is right only for this type.
    ASSERT_EQ(ptype, V_ASN1_SEQUENCE) << r.nid;
    const auto *params = static_cast<const ASN1_STRING *>(pval);
    const Bytes der(ASN1_STRING_get0_data(params), ASN1_STRING_get0_data(params) + ASN1_STRING_length(params));
    EXPECT_EQ(der, der_of(ec, i2d_ECParameters)) << r.nid;

    Pkey back = decoded(p8.get());
    const EC_GROUP *g = EC_KEY_get0_ec_group(ec_of(back.get()));
    // The decoded group keeps the explicit form, so writing the key again would not turn it into a
    // named curve.
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g), 0) << r.nid;
    EXPECT_EQ(EC_GROUP_cmp(g, EC_KEY_get0_ec_group(ec), nullptr), 0) << r.nid;
    EXPECT_EQ(EVP_PKEY_eq(back.get(), pk.get()), 1) << r.nid;
    // Even with the parameters spelled out, the SM2 curve is recognised and decides the type of
    // the key object.
    EXPECT_EQ(EVP_PKEY_get_id(back.get()), r.nid == kNidSm2 ? kNidSm2 : EVP_PKEY_EC) << r.nid;
  }
}

TEST_F(EcKeyMethod, Pkcs8FailuresLeaveNoKeyBehind) {
  Pkey empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(empty.get(), EVP_PKEY_EC), 1);
  P8 p8(PKCS8_PRIV_KEY_INFO_new());
  // The object has a type but no key, so the group is the first thing missing. The inner step
  // raises its error before the encoder adds its own, which gives the order in the list.
  EXPECT_EQ(record()->priv_encode(p8.get(), empty.get()), 0);
  EXPECT_EQ(raised(), (std::vector<Raised>{{"eckey_param2type", ERR_LIB_EC, EC_R_MISSING_PARAMETERS},
                                           {"eckey_priv_encode", ERR_LIB_EC, EC_R_DECODE_ERROR}}));

  // Here the group is present and the scalar is what is missing, so the encoder fails at a later
  // step.
  Pkey params = amtest::parameters(kNidP256);
  EXPECT_EQ(record()->priv_encode(p8.get(), params.get()), 0);
  EXPECT_FALSE(raised().empty());

  // certtool's P-256 record with the inner key's scalar one byte short:
  // 3 bytes of outer header, 3 of version, 21 of algorithm, 2 of OCTET
  // STRING header, 5 of inner header and version, then 04 20.
  Bytes der = qtest::unhex(keyio::vectors("certtool_pkcs8.txt").front()["Pkcs8"]);
  // The headers counted above add up to 34, so byte 34 is the tag 04 and byte 35 its length. The
  // assertion stops the test if the fixture's layout ever changes.
  ASSERT_EQ(der[35], 0x20);
  der[35] = 0x1f;
  P8 broken = p8_from(der);
  // The outer record still parses, since the inner key is an opaque OCTET STRING to it and its own
  // length is unchanged. The damage shows only when the key itself is decoded.
  ASSERT_NE(broken, nullptr);
  Pkey target(EVP_PKEY_new());
  EXPECT_EQ(record()->priv_decode_ex(target.get(), broken.get(), nullptr, nullptr), 0);
  // A failed decode must leave the target as it was made, with neither a type nor a key.
  EXPECT_EQ(EVP_PKEY_get_id(target.get()), EVP_PKEY_NONE);
  EXPECT_EQ(EVP_PKEY_get0(target.get()), nullptr);
  EXPECT_FALSE(raised().empty());
}

TEST_F(EcKeyMethod, BareDerKeysAndParametersComeBackEqual) {
  Pkey whole = amtest::wrap(amtest::certtool_p256(true));
  const EC_KEY *ec = ec_of(whole.get());
  // The encoder allocates because the pointer is null.
  unsigned char *out = nullptr;
  const int len = record()->old_priv_encode(whole.get(), &out);
  ASSERT_GT(len, 0);
  const Bytes key_der(out, out + len);
  KRVN_free(out);
  EXPECT_EQ(key_der, der_of(ec, i2d_ECPrivateKey));
  Pkey from_key(EVP_PKEY_new());
  // The decoder moves this pointer forward; key_der itself stays whole for the truncation test
  // below.
  const unsigned char *p = key_der.data();
  ASSERT_EQ(record()->old_priv_decode(from_key.get(), &p, len), 1);
  EXPECT_EQ(EVP_PKEY_eq(from_key.get(), whole.get()), 1);

  // Back to null, as the old buffer has been freed: an i2d-style encoder writes through a pointer
  // that is not null instead of allocating.
  out = nullptr;
  const int plen = record()->param_encode(whole.get(), &out);
  ASSERT_GT(plen, 0);
  const Bytes param_der(out, out + plen);
  KRVN_free(out);
  EXPECT_EQ(param_der, der_of(ec, i2d_ECParameters));
  Pkey from_params(EVP_PKEY_new());
  p = param_der.data();
  ASSERT_EQ(record()->param_decode(from_params.get(), &p, plen), 1);
  // Only the parameters are compared, because this object has a group but neither point nor
  // scalar.
  EXPECT_EQ(EVP_PKEY_parameters_eq(from_params.get(), whole.get()), 1);
  EXPECT_EQ(EVP_PKEY_missing_parameters(from_params.get()), 0);

  // A truncated record assigns nothing.
  Pkey refused(EVP_PKEY_new());
  // Set back to the start, since earlier decoding moved it. The same target serves both truncated
  // inputs, which works only because the first refusal leaves it empty.
  p = key_der.data();
  EXPECT_EQ(record()->old_priv_decode(refused.get(), &p, len - 1), 0);
  EXPECT_EQ(EVP_PKEY_get0(refused.get()), nullptr);
  p = param_der.data();
  EXPECT_EQ(record()->param_decode(refused.get(), &p, plen - 1), 0);
  EXPECT_EQ(EVP_PKEY_get0(refused.get()), nullptr);
  ERR_clear_error();
}

TEST_F(EcKeyMethod, ParametersAreMissingCopiedAndCompared) {
  Pkey p256 = amtest::parameters(kNidP256), p384 = amtest::parameters(kNidP384);
  Pkey typed(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(typed.get(), EVP_PKEY_EC), 1);
  // Has a legacy key, but one without a group, unlike typed, which has no key at all. Both count
  // as missing parameters.
  Pkey groupless = amtest::wrap(EC_KEY_new());
  EXPECT_EQ(EVP_PKEY_missing_parameters(typed.get()), 1);
  EXPECT_EQ(EVP_PKEY_missing_parameters(groupless.get()), 1);
  EXPECT_EQ(EVP_PKEY_missing_parameters(p256.get()), 0);

  EXPECT_EQ(EVP_PKEY_parameters_eq(p256.get(), p384.get()), 0);
  // -2 says that the two cannot be compared, which is kept apart from the 0 for curves that
  // differ.
  EXPECT_EQ(EVP_PKEY_parameters_eq(p256.get(), groupless.get()), -2);

  // Into a key object without key, into a key without group, and into
  // a blank key object.
  Pkey blank(EVP_PKEY_new());
  // All three targets lack parameters in a different way, and each ends up as an EC key on P-256.
  // For the blank one the copy has to set the type too.
  for (EVP_PKEY *to : {typed.get(), groupless.get(), blank.get()}) {
    ASSERT_EQ(EVP_PKEY_copy_parameters(to, p256.get()), 1);
    EXPECT_EQ(EVP_PKEY_parameters_eq(to, p256.get()), 1);
    EXPECT_EQ(EVP_PKEY_get_id(to), EVP_PKEY_EC);
  }
  // A target that already has other parameters is refused and not overwritten.
  EXPECT_EQ(EVP_PKEY_copy_parameters(p384.get(), p256.get()), 0);
  EXPECT_EQ(raised(),
            (std::vector<Raised>{{"copy_parameters", ERR_LIB_EVP, EVP_R_DIFFERENT_PARAMETERS}}));

  // The SM2 curve makes the new key SM2.
  Pkey sm2 = amtest::parameters(kNidSm2), to_sm2(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_copy_parameters(to_sm2.get(), sm2.get()), 1);
  EXPECT_EQ(EVP_PKEY_get_id(to_sm2.get()), kNidSm2);
}

TEST_F(EcKeyMethod, KeysCompareByGroupAndPoint) {
  Pkey a = amtest::wrap(amtest::certtool_p256(true)), b = amtest::wrap(amtest::certtool_p256(false));
  Pkey other = amtest::wrap(amtest::ec_key(kNidP256, "2"));
  Pkey other_curve = amtest::wrap(amtest::ec_key(kNidP384, "2"));
  Pkey pointless = amtest::wrap(amtest::ec_key(kNidP256, "2", false));
  // One side holds a scalar and the other does not, and still they are equal: the private part
  // takes no part in the comparison.
  EXPECT_EQ(EVP_PKEY_eq(a.get(), b.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), other.get()), 0);
  // Both keys are built from the same scalar 2, so it is the group that tells them apart.
  EXPECT_EQ(EVP_PKEY_eq(other.get(), other_curve.get()), 0);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), pointless.get()), -2);
}

TEST_F(EcKeyMethod, GenerationFromAContextKeyTakesItsCurve) {
  for (int nid : {kNidP256, kNidSect163k1}) {
    // Holds a curve and nothing else, so the context has only the parameters to work from.
    Pkey params = amtest::wrap(amtest::foreign(EC_KEY_new_by_curve_name(nid)));
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(params.get(), nullptr);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    // Starts as null so that a failed generation leaves a null key for the assertion below to
    // catch, not a stray pointer.
    EVP_PKEY *raw = nullptr;
    EXPECT_EQ(EVP_PKEY_keygen(ctx, &raw), 1) << nid;
    // The context can go at once; the generated key does not depend on it.
    EVP_PKEY_CTX_free(ctx);
    Pkey key(raw);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_parameters_eq(key.get(), params.get()), 1) << nid;
    EXPECT_EQ(EC_KEY_check_key(ec_of(key.get())), 1) << nid;
  }
}

TEST_F(EcKeyMethod, ChecksNameWhatIsMissing) {
  Pkey whole = amtest::wrap(amtest::foreign(amtest::certtool_p256(true)));
  Pkey pub = amtest::wrap(amtest::foreign(amtest::certtool_p256(false)));
  Pkey typed = amtest::wrap(amtest::foreign(EC_KEY_new()));
  // One check on one key. The key pointer is borrowed from the objects above, which therefore have
  // to outlive the table.
  struct Row {
    EVP_PKEY *key;
    int (*check)(EVP_PKEY_CTX *);
    int expect;
    std::vector<Raised> errors;
  };
  const Row rows[] = {
      {whole.get(), EVP_PKEY_check, 1, {}},
      {whole.get(), EVP_PKEY_public_check, 1, {}},
      {pub.get(), EVP_PKEY_public_check, 1, {}},
      {pub.get(), EVP_PKEY_param_check, 1, {}},
      {pub.get(), EVP_PKEY_check, 0, {{"ec_pkey_check", ERR_LIB_EC, EC_R_MISSING_PRIVATE_KEY}}},
      {typed.get(), EVP_PKEY_param_check, 0, {{"ec_pkey_param_check", ERR_LIB_EC, EC_R_MISSING_PARAMETERS}}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(rows[i].key, nullptr);
    ASSERT_NE(ctx, nullptr) << i;
    EXPECT_EQ(rows[i].check(ctx), rows[i].expect) << i;
    EVP_PKEY_CTX_free(ctx);
    // The whole list is compared in every row: a check that passes must raise nothing, and one
    // that fails must raise exactly the one error. Draining also readies the queue for the next
    // row.
    EXPECT_EQ(raised(), rows[i].errors) << i;
  }
}

TEST_F(EcKeyMethod, ControlsGiveTheDefaultDigestAndTheEncodedPoint) {
  Pkey ec = amtest::wrap(amtest::certtool_p256(false));
  Pkey sm2 = amtest::parameters(kNidSm2);
  int nid = 0;
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(ec.get(), &nid), 1);
  EXPECT_EQ(nid, 672);
  // SM2 answers 2 where EC answers 1, so a caller that tests for exactly 1 would take this success
  // for a failure.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(sm2.get(), &nid), 2);
  EXPECT_EQ(nid, 1143);

  const qtest::KatCase c = keyio::vectors("certtool_pkcs8.txt").front();
  unsigned char *pub = nullptr;
  const size_t len = EVP_PKEY_get1_encoded_public_key(ec.get(), &pub);
  // One leading byte and two coordinates of 32 bytes: 1 + 2 * 32 = 65.
  ASSERT_EQ(len, 65u);
  EXPECT_EQ(qtest::hex(pub, len), "04" + c["X"] + c["Y"]);

  // Starts with a different point, so the comparison below can hold only if the new one really
  // replaced it.
  Pkey other = amtest::wrap(amtest::ec_key(kNidP256, "2"));
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(other.get(), pub, len), 1);
  EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_ec_group(ec_of(ec.get())), EC_KEY_get0_public_point(ec_of(other.get())),
                         EC_KEY_get0_public_point(ec_of(ec.get())), nullptr),
            0);
  Pkey typed(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(typed.get(), EVP_PKEY_EC), 1);
  // The octets alone do not say which curve they belong to, and a typed object without a key has
  // no group to read them on.
  EXPECT_EQ(EVP_PKEY_set1_encoded_public_key(typed.get(), pub, len), 0);
  // Freed only now, as both set calls above read from it.
  KRVN_free(pub);
  // An unknown control number gives -2, not supported, which differs from the 0 of a control that
  // was tried and failed.
  EXPECT_EQ(record()->pkey_ctrl(ec.get(), 99, 0, nullptr), -2);
}

}  // namespace
