// EC keys to and from parameter records and back, the "other" key settings,
// keys from algorithm identifiers and PKCS#8 records written by certtool,
// and the comparison of groups that have no generator yet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/ec.h"
#include "keyio_support.h"
#include "tests/ec/group/ec_param_builder.h"
#include "include/korvane/asn1.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "tests/support/der_hex.h"
#include "tests/support/kat_file.h"

using namespace ectest;
using keyio::Key;
using keyio::vectors;

namespace {

struct P8Free {
  void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using P8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free>;
struct AlgorFree {
  void operator()(X509_ALGOR *a) const { X509_ALGOR_free(a); }
};
using Algor = std::unique_ptr<X509_ALGOR, AlgorFree>;

constexpr int kNidP256 = 415;
constexpr int kNidSm2 = 1172;

// Lower-case hex without leading zeros, the form the vector file's values are compared in. The
// erase stops before the last digit, so "0A0F" becomes "a0f" and "00" becomes "0" rather than an
// empty string.
std::string bn_hex(const BIGNUM *b) {
  std::string h = to_hex(b);
  for (char &c : h) c = static_cast<char>(tolower(c));
  return h.erase(0, std::min(h.find_first_not_of('0'), h.size() - 1));
}

// The caller picks the record by passing its i2d function; the shared helper returns hex, which is
// turned back into bytes here.
std::vector<unsigned char> der_of(const EC_KEY *k, int (*i2d)(const EC_KEY *, unsigned char **)) {
  return qtest::unhex(qtest::encoded_hex(k, i2d));
}

// Uncompressed whatever form the group is set to, so the octets depend on the point alone. The
// library allocates the buffer, which is freed once copied.
std::vector<unsigned char> point_octets(const EC_GROUP *g, const EC_POINT *p) {
  unsigned char *buf = nullptr;
  const size_t len = EC_POINT_point2oct_alloc(g, p, POINT_CONVERSION_UNCOMPRESSED, &buf, nullptr);
  std::vector<unsigned char> out(buf, buf + len);
  CRYPTO_free(buf, __FILE__, __LINE__);
  return out;
}

// Everything a key is, exported into one builder the way a key manager
// does it, then imported into a fresh key.
Key export_import(const EC_KEY *key, size_t *priv_size) {
  Ctx ctx(BN_CTX_new());
  Builder b;
  unsigned char *genbuf = nullptr, *pubbuf = nullptr;
  // The frame stays open until the array is built, and genbuf and pubbuf are freed only after
  // that, because the builder may still refer to the numbers and buffers handed to it.
  BN_CTX_start(ctx.get());
  EXPECT_EQ(krvn_ec_group_todata(EC_KEY_get0_ec_group(key), b.get(), nullptr, nullptr, nullptr,
                                 ctx.get(), &genbuf),
            1);
  // The 1 asks for the private scalar as well.
  EXPECT_EQ(krvn_ec_key_todata(key, b.get(), nullptr, 1, ctx.get(), &pubbuf), 1);
  Params params = b.build();
  BN_CTX_end(ctx.get());
  CRYPTO_free(genbuf, __FILE__, __LINE__);
  CRYPTO_free(pubbuf, __FILE__, __LINE__);
  // Checked only after the frame is closed and both buffers are freed, so a failed build leaks
  // neither.
  if (params == nullptr) return nullptr;
  const KRVN_PARAM *priv = KRVN_PARAM_locate_const(params.get(), "priv");
  *priv_size = priv != nullptr ? priv->data_size : 0;
  Key back(EC_KEY_new());
  // The group has to come first: krvn_ec_key_fromdata refuses a key that has none, and the point
  // format is also set on the group. A failure at any step returns null and the half-filled key is
  // freed.
  if (!krvn_ec_group_fromdata(back.get(), params.get()) ||
      !ec_key_point_format_fromdata(back.get(), params.get()) ||
      !krvn_ec_key_fromdata(back.get(), params.get(), 1))
    return nullptr;
  return back;
}

TEST(EcKeyParams, RoundTripNamedAndExplicit) {
  // The list mixes prime curves with a binary one, sect163k1, and includes secp521r1, whose order
  // does not fill whole bytes.
  const char *curves[] = {"prime256v1", "secp384r1", "secp521r1", "secp256k1", "sect163k1"};
  Ctx ctx(BN_CTX_new());
  for (const char *name : curves) {
    for (int named = 0; named <= 1; ++named) {
      SCOPED_TRACE(std::string(name) + (named ? " named" : " explicit"));
      Key key(EC_KEY_new_by_curve_name(krvn_ec_curve_name2nid(name)));
      ASSERT_NE(key, nullptr);
      // 1 writes the curve by name, 0 writes its full parameters.
      EC_KEY_set_asn1_flag(key.get(), named);
      // Both point forms cross the records.
      EC_KEY_set_point_conversion_form(key.get(), named ? POINT_CONVERSION_UNCOMPRESSED
                                                        : POINT_CONVERSION_COMPRESSED);
      ASSERT_EQ(EC_KEY_generate_key(key.get()), 1);
      size_t priv_size = 0;
      Key back = export_import(key.get(), &priv_size);
      ASSERT_NE(back, nullptr);
      const EC_GROUP *g = EC_KEY_get0_ec_group(key.get());
      const EC_GROUP *bg = EC_KEY_get0_ec_group(back.get());
      // Rounded up to whole bytes: a 521-bit order gives (521 + 7) / 8 = 66.
      EXPECT_EQ(priv_size, (static_cast<size_t>(EC_GROUP_order_bit_length(g)) + 7) / 8);
      EXPECT_EQ(EC_GROUP_cmp(g, bg, ctx.get()), 0);
      // Holds in the explicit rounds too: a curve sent as bare parameters is recognised again,
      // while the next check makes sure it is still marked explicit.
      EXPECT_EQ(EC_GROUP_get_curve_nid(bg), EC_GROUP_get_curve_nid(g));
      EXPECT_EQ(EC_GROUP_get_asn1_flag(bg), named);
      EXPECT_EQ(EC_KEY_get_point_conversion_form(back.get()),
                EC_KEY_get_point_conversion_form(key.get()));
      EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(back.get()),
                       EC_KEY_get0_private_scalar(key.get())),
                0);
      EXPECT_EQ(EC_POINT_cmp(bg, EC_KEY_get0_public_point(back.get()),
                             EC_KEY_get0_public_point(key.get()), ctx.get()),
                0);
      EXPECT_EQ(EC_KEY_check_key(back.get()), 1);
      // Explicit stays explicit through DER as well.
      EXPECT_EQ(der_of(back.get(), i2d_ECParameters), der_of(key.get(), i2d_ECParameters));
    }
  }
}

// A small scalar still fills the order's length: its size must not show.
TEST(EcKeyParams, PrivateScalarIsPadded) {
  Key key(EC_KEY_new_by_curve_name(716));
  Bn one = word(1);
  ASSERT_EQ(EC_KEY_set_private_scalar(key.get(), one.get()), 1);
  const EC_POINT *g = EC_GROUP_get0_generator(EC_KEY_get0_ec_group(key.get()));
  // The generator is the public point that belongs to the scalar 1.
  ASSERT_EQ(EC_KEY_set_public_point(key.get(), g), 1);
  unsigned char buf[66], pub[133];
  // With a null builder the values are written into this caller-supplied array instead, and each
  // return_size tells how much was written.
  KRVN_PARAM ask[] = {KRVN_PARAM_construct_BN("priv", buf, sizeof(buf)),
                      KRVN_PARAM_construct_octet_string("pub", pub, sizeof(pub)),
                      KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_ec_key_todata(key.get(), nullptr, ask, 1, nullptr, nullptr), 1);
  // The scalar 1 would fit in one byte. The point takes one form octet and two coordinates, 1 + 2
  // * 66 = 133.
  EXPECT_EQ(ask[0].return_size, 66u);
  EXPECT_EQ(ask[1].return_size, 133u);
  EXPECT_EQ(pub[0], POINT_CONVERSION_UNCOMPRESSED);
  // Without the private flag nothing of the scalar leaves.
  ask[0].return_size = 0;
  // The call still succeeds when the private value is withheld, so only the untouched return_size
  // shows that nothing was written.
  ASSERT_EQ(krvn_ec_key_todata(key.get(), nullptr, ask, 0, nullptr, nullptr), 1);
  EXPECT_EQ(ask[0].return_size, 0u);
}

// One import and the state it must leave behind. A null pub or priv means the parameter is not
// sent at all; pub may also be "minus-generator". has_pub and has_priv are checked after refused
// imports too, where neither part may remain in the key.
struct ImportCase {
  const char *name;
  const char *pub;   // "key", "generator", "off-curve" or null
  const char *priv;  // "key", "zero", "order", "order-1" or null
  // With 0 the private value is not even examined, so a bad one does no harm.
  int include_private;
  bool ok;
  bool has_pub, has_priv;
};

TEST(EcKeyParams, KeyValuesImport) {
  const auto keys = vectors("certtool_pkcs8.txt");
  const auto &c = keys.front();
  Group g(EC_GROUP_new_by_curve_name(kNidP256));
  Ctx ctx(BN_CTX_new());
  Point pub(EC_POINT_new(g.get()));
  ASSERT_EQ(EC_POINT_set_affine_coordinates(g.get(), pub.get(), hex(c["X"]).get(),
                                            hex(c["Y"]).get(), ctx.get()),
            1);
  // -G is the public point of the scalar n - 1, because n times G is the point at infinity. That
  // gives a matching pair at the very top of the allowed range.
  Point minus_g(EC_POINT_dup(EC_GROUP_get0_generator(g.get()), g.get()));
  ASSERT_EQ(EC_POINT_invert(g.get(), minus_g.get(), ctx.get()), 1);
  const BIGNUM *n = EC_GROUP_get0_order(g.get());
  Bn n_1(BN_dup(n));
  BN_sub_word(n_1.get(), 1);
  auto off_curve = point_octets(g.get(), pub.get());
  // The last octet belongs to y, so x is unchanged and the flipped bit moves the point off the
  // curve.
  off_curve.back() ^= 1;

  // Together the scalar rows mark out the range: 0 and n are refused, n - 1 is accepted. The row
  // that does not ask for the private value sends n on purpose; it can only succeed if the value
  // is ignored. The mismatched pair has two valid halves, so it fails only if they are compared
  // with each other.
  const ImportCase cases[] = {
      {"public only", "key", nullptr, 1, true, true, false},
      {"private only sets only the scalar", nullptr, "key", 1, true, false, true},
      {"pair", "key", "key", 1, true, true, true},
      {"pair that does not belong together", "generator", "key", 1, false, false, false},
      {"scalar n", nullptr, "order", 1, false, false, false},
      {"scalar 0", nullptr, "zero", 1, false, false, false},
      {"scalar n - 1 with -G", "minus-generator", "order-1", 1, true, true, true},
      {"private value not asked for", "key", "order", 0, true, true, false},
      {"point off the curve", "off-curve", nullptr, 1, false, false, false},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.name);
    Builder b;
    // A null kind becomes an empty string, which matches none of the comparisons below, so no
    // parameter is added.
    const std::string pub_kind = t.pub != nullptr ? t.pub : "";
    if (pub_kind == "key") b.octets("pub", point_octets(g.get(), pub.get()));
    if (pub_kind == "generator")
      b.octets("pub", point_octets(g.get(), EC_GROUP_get0_generator(g.get())));
    if (pub_kind == "minus-generator") b.octets("pub", point_octets(g.get(), minus_g.get()));
    if (pub_kind == "off-curve") b.octets("pub", off_curve);
    const std::string priv_kind = t.priv != nullptr ? t.priv : "";
    if (priv_kind == "key") b.num("priv", hex(c["Priv"]).get());
    if (priv_kind == "zero") b.num("priv", word(0).get());
    if (priv_kind == "order") b.num("priv", n);
    if (priv_kind == "order-1") b.num("priv", n_1.get());
    Params params = b.build();
    Key key(EC_KEY_new());
    // The same key is used again after this refusal, so a failed import must leave it fit for a
    // group and a second try.
    EXPECT_EQ(krvn_ec_key_fromdata(key.get(), params.get(), 1), 0) << "a key without group";
    ASSERT_EQ(EC_KEY_set_ec_group(key.get(), g.get()), 1);
    EXPECT_EQ(krvn_ec_key_fromdata(key.get(), params.get(), t.include_private), t.ok ? 1 : 0);
    EXPECT_EQ(EC_KEY_get0_public_point(key.get()) != nullptr, t.has_pub);
    EXPECT_EQ(EC_KEY_get0_private_scalar(key.get()) != nullptr, t.has_priv);
    if (t.has_priv) {
      // The imported scalar has to carry the constant-time flag, so that later arithmetic does not
      // reveal it through timing.
      EXPECT_NE(BN_get_flags(EC_KEY_get0_private_scalar(key.get()), BN_FLG_CONSTTIME), 0);
    }
    if (t.ok && t.has_pub && t.has_priv) {
      EXPECT_EQ(EC_KEY_check_key(key.get()), 1);
    }
    ERR_clear_error();
  }
}

TEST(EcKeyParams, OtherSettings) {
  Key p256(EC_KEY_new_by_curve_name(kNidP256));
  Key k163(EC_KEY_new_by_curve_name(krvn_ec_curve_name2nid("sect163k1")));
  // Taken before any setting is applied, as the baseline for the cofactor check further down.
  const int flags = EC_KEY_get_flag_bits(p256.get());

  {
    Builder b;
    // The format name is accepted in upper case. An include-public of 0 turns on the flag that
    // leaves the public key out of encodings.
    b.text("point-format", "COMPRESSED").integer("include-public", 0);
    Params p = b.build();
    ASSERT_EQ(ec_key_point_format_fromdata(p256.get(), p.get()), 1);
    EXPECT_EQ(EC_KEY_get_point_conversion_form(p256.get()), POINT_CONVERSION_COMPRESSED);
    // The form has to reach the group as well as the key, since points can be encoded through
    // either.
    EXPECT_EQ(EC_GROUP_get_point_conversion_form(EC_KEY_get0_ec_group(p256.get())),
              POINT_CONVERSION_COMPRESSED);
    EXPECT_NE(EC_KEY_get_encoding_flags(p256.get()) & EC_PKEY_NO_PUBKEY, 0u);
  }
  // An unknown name and a value of the wrong type must fail alike: the form is taken only as text,
  // so the integer 4 is refused as well.
  for (int typed = 0; typed <= 1; ++typed) {
    Builder b;
    if (typed)
      b.text("point-format", "squashed");
    else
      b.integer("point-format", 4);
    Params p = b.build();
    EXPECT_EQ(ec_key_point_format_fromdata(p256.get(), p.get()), 0);
    const char *func = nullptr;
    // Peeking leaves the error queued, hence the clearing at the end of each round.
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error_func(&func)), EC_R_INVALID_FORM);
    EXPECT_STREQ(func, "ec_key_point_format_fromdata");
    ERR_clear_error();
  }
  {
    // A cofactor of one leaves the key alone; two is no mode.
    Builder on, bad;
    on.integer("use-cofactor-flag", 1).integer("include-public", 1);
    bad.integer("use-cofactor-flag", 2);
    Params pon = on.build(), pbad = bad.build();
    // The same array goes to both keys. P-256 has cofactor 1, so the request succeeds and its
    // flags stay at the baseline; sect163k1 has cofactor 2 and gets the flag. The include-public
    // of 1 also undoes the setting made in the first block.
    ASSERT_EQ(ec_key_point_format_fromdata(p256.get(), pon.get()), 1);
    EXPECT_EQ(EC_KEY_get_flag_bits(p256.get()), flags);
    EXPECT_EQ(EC_KEY_get_encoding_flags(p256.get()) & EC_PKEY_NO_PUBKEY, 0u);
    EXPECT_EQ(ec_key_point_format_fromdata(p256.get(), pbad.get()), 0);
    ASSERT_EQ(ec_key_point_format_fromdata(k163.get(), pon.get()), 1);
    EXPECT_NE(EC_KEY_get_flag_bits(k163.get()) & EC_FLAG_COFACTOR_ECDH, 0);
    EXPECT_EQ(krvn_ec_set_ecdh_cofactor_mode(k163.get(), 0), 1);
    EXPECT_EQ(EC_KEY_get_flag_bits(k163.get()) & EC_FLAG_COFACTOR_ECDH, 0);
    Key empty(EC_KEY_new());
    // Without a group there is no cofactor to judge the mode by, so the call fails.
    EXPECT_EQ(krvn_ec_set_ecdh_cofactor_mode(empty.get(), 1), 0);
  }
  {
    // A later check replaces an earlier one; an unknown name changes nothing.
    Builder named, nist, bogus;
    named.text("group-check", "named");
    nist.text("group-check", "Named-NIST");
    bogus.text("group-check", "strict");
    Params pn = named.build(), pnist = nist.build(), pbogus = bogus.build();
    ASSERT_EQ(ec_key_point_format_fromdata(p256.get(), pn.get()), 1);
    ASSERT_EQ(ec_key_point_format_fromdata(p256.get(), pnist.get()), 1);
    // Comparing under the whole mask shows that the second check replaced the first instead of
    // being added to it.
    EXPECT_EQ(EC_KEY_get_flag_bits(p256.get()) & EC_FLAG_CHECK_NAMED_GROUP_MASK,
              EC_FLAG_CHECK_NAMED_GROUP_NIST);
    EXPECT_EQ(ec_key_point_format_fromdata(p256.get(), pbogus.get()), 0);
    EXPECT_EQ(EC_KEY_get_flag_bits(p256.get()) & EC_FLAG_CHECK_NAMED_GROUP_MASK,
              EC_FLAG_CHECK_NAMED_GROUP_NIST);
    char *none = nullptr;
    // A text parameter that points to null is accepted and returns the key to the default check,
    // unlike an unknown name, which fails and keeps the old one.
    KRVN_PARAM absent[] = {KRVN_PARAM_construct_utf8_ptr("group-check", &none, 0),
                           KRVN_PARAM_construct_end()};
    ASSERT_EQ(ec_key_point_format_fromdata(p256.get(), absent), 1);
    EXPECT_EQ(EC_KEY_get_flag_bits(p256.get()) & EC_FLAG_CHECK_NAMED_GROUP_MASK, 0);
    int n = 0;
    // Right name, wrong type: refused.
    KRVN_PARAM wrong[] = {KRVN_PARAM_construct_int("group-check", &n), KRVN_PARAM_construct_end()};
    EXPECT_EQ(ec_key_point_format_fromdata(p256.get(), wrong), 0);
  }
  EXPECT_STREQ(ec_check_group_type_id2name(EC_FLAG_CHECK_NAMED_GROUP), "named");
  EXPECT_STREQ(ec_check_group_type_id2name(0), "default");
  // The mask is not itself one of the checks, so it has no name.
  EXPECT_EQ(ec_check_group_type_id2name(EC_FLAG_CHECK_NAMED_GROUP_MASK), nullptr);
  KRVN_PARAM end = KRVN_PARAM_construct_end();
  // An empty array asks for nothing and counts as success.
  EXPECT_EQ(ec_key_point_format_fromdata(p256.get(), &end), 1);
}

TEST(EcKeyParams, ForeignKeys) {
  Key key(EC_KEY_new_by_curve_name(kNidP256));
  EXPECT_EQ(krvn_ec_key_is_foreign(key.get()), 0);
  // The new method starts as a copy of the built-in one, yet the key counts as foreign: what
  // matters is which method record the key uses, not what the record contains.
  EC_KEY_METHOD *meth = EC_KEY_METHOD_new(EC_KEY_builtin_method());
  ASSERT_EQ(EC_KEY_set_method(key.get(), meth), 1);
  EXPECT_EQ(krvn_ec_key_is_foreign(key.get()), 1);
  // The key goes first because it still refers to the method.
  key.reset();
  EC_KEY_METHOD_free(meth);
}

// ---- algorithm identifiers and PKCS#8 ----

Algor algor(int ptype, void *pval) {
  Algor a(X509_ALGOR_new());
  // The identifier takes over pval, so a string from sequence_of must not be freed by the caller.
  EXPECT_EQ(X509_ALGOR_set0(a.get(), OBJ_nid2obj(408), ptype, pval), 1);
  return a;
}

// The bytes go in as they are, SEQUENCE header included; the V_ASN1_SEQUENCE type given beside the
// string makes them count as finished DER. The caller owns the result until it is handed to a set0
// call.
ASN1_STRING *sequence_of(const std::vector<unsigned char> &der) {
  ASN1_STRING *s = ASN1_STRING_new();
  EXPECT_EQ(ASN1_STRING_set(s, der.data(), static_cast<int>(der.size())), 1);
  return s;
}

std::vector<unsigned char> explicit_params(int nid) {
  Key k(EC_KEY_new_by_curve_name(nid));
  // Without this the record would hold only the curve's name.
  EC_KEY_set_asn1_flag(k.get(), 0);
  return der_of(k.get(), i2d_ECParameters);
}

TEST(EcKeyPkcs8, CerttoolKeysDecodeCheckAndSign) {
  for (const auto &c : vectors("certtool_pkcs8.txt")) {
    SCOPED_TRACE(c.where());
    const auto der = qtest::unhex(c["Pkcs8"]);
    // The decoder moves this pointer forward, so it is kept apart from der.
    const unsigned char *p = der.data();
    P8 p8(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_NE(p8, nullptr);
    Key k(krvn_ec_key_from_pkcs8(p8.get(), nullptr, nullptr));
    ASSERT_NE(k, nullptr);
    const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
    EXPECT_EQ(EC_GROUP_get_curve_nid(g), std::stoi(c["Nid"]));
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g), 1);
    EXPECT_EQ(bn_hex(EC_KEY_get0_private_scalar(k.get())), c["Priv"]);
    Bn x = bn(), y = bn();
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g, EC_KEY_get0_public_point(k.get()), x.get(),
                                              y.get(), nullptr),
              1);
    EXPECT_EQ(bn_hex(x.get()), c["X"]);
    EXPECT_EQ(bn_hex(y.get()), c["Y"]);
    EXPECT_EQ(EC_KEY_check_key(k.get()), 1);
    // The remaining 28 bytes are zero; signing needs only some digest of this length.
    const unsigned char digest[32] = {1, 2, 3, 4};
    // ECDSA_size is an upper bound. The signature can come out shorter, so verification is given
    // the length that signing reported.
    std::vector<unsigned char> sig(static_cast<size_t>(ECDSA_size(k.get())));
    unsigned int siglen = 0;
    ASSERT_EQ(ECDSA_sign(0, digest, sizeof(digest), sig.data(), &siglen, k.get()), 1);
    const int len = static_cast<int>(siglen);
    EXPECT_EQ(ECDSA_verify(0, digest, sizeof(digest), sig.data(), len, k.get()), 1);
  }
}

// The parameters may come explicit in the identifier, beside a private key
// record that carries none.
TEST(EcKeyPkcs8, ExplicitParametersInTheIdentifier) {
  Key src(EC_KEY_new_by_curve_name(kNidP256));
  ASSERT_EQ(EC_KEY_generate_key(src.get()), 1);
  // Leaves the curve out of the private key record, so the identifier is the only place it can
  // come from.
  EC_KEY_set_encoding_flags(src.get(), EC_PKEY_NO_PARAMETERS);
  auto inner = der_of(src.get(), i2d_ECPrivateKey);
  // The record takes over these octets and later frees them itself, so they must come from the
  // library's allocator and not from the vector.
  auto *key_octets = static_cast<unsigned char *>(CRYPTO_malloc(inner.size(), __FILE__, __LINE__));
  std::copy(inner.begin(), inner.end(), key_octets);
  P8 p8(PKCS8_PRIV_KEY_INFO_new());
  ASSERT_EQ(PKCS8_pkey_set0(p8.get(), OBJ_nid2obj(408), 0, V_ASN1_SEQUENCE,
                            sequence_of(explicit_params(kNidP256)), key_octets,
                            static_cast<int>(inner.size())),
            1);
  Key k(krvn_ec_key_from_pkcs8(p8.get(), nullptr, nullptr));
  ASSERT_NE(k, nullptr);
  // The curve came as full parameters, and the key keeps that marking although P-256 has a name.
  EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_ec_group(k.get())), 0);
  EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(k.get()), EC_KEY_get0_private_scalar(src.get())), 0);
  EXPECT_EQ(EC_KEY_check_key(k.get()), 1);

  // Key octets that are no private key record.
  auto *junk = static_cast<unsigned char *>(CRYPTO_malloc(3, __FILE__, __LINE__));
  // A SEQUENCE of length 1 holding a single zero byte: the outer frame is well formed, but its
  // content cannot be the fields of a key.
  junk[0] = 0x30, junk[1] = 0x01, junk[2] = 0x00;
  P8 bad(PKCS8_PRIV_KEY_INFO_new());
  // The identifier names a valid curve, so the failure can only come from the key octets.
  ASSERT_EQ(PKCS8_pkey_set0(bad.get(), OBJ_nid2obj(408), 0, V_ASN1_OBJECT, OBJ_nid2obj(kNidP256),
                            junk, 3),
            1);
  EXPECT_EQ(krvn_ec_key_from_pkcs8(bad.get(), nullptr, nullptr), nullptr);
  EXPECT_EQ(last_reason(), EC_R_DECODE_ERROR);
}

TEST(EcKeyPkcs8, KeysFromAlgorithmIdentifiers) {
  {
    Algor a = algor(V_ASN1_OBJECT, OBJ_nid2obj(kNidP256));
    Key k(krvn_ec_key_param_from_x509_algor(a.get(), nullptr, nullptr));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(k.get())), kNidP256);
    EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_ec_group(k.get())), 1);
  }
  {
    Algor a = algor(V_ASN1_SEQUENCE, sequence_of(explicit_params(kNidSm2)));
    Key k(krvn_ec_key_param_from_x509_algor(a.get(), nullptr, nullptr));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_ec_group(k.get())), 0);
    // The SM2 range flag is set even though the curve arrived as parameters and not by name.
    EXPECT_NE(EC_KEY_get_flag_bits(k.get()) & EC_FLAG_SM2_RANGE, 0);
  }
  for (int ptype : {V_ASN1_NULL, V_ASN1_SEQUENCE}) {
    SCOPED_TRACE(ptype);
    // An empty SEQUENCE describes no curve.
    Algor a = ptype == V_ASN1_NULL ? algor(V_ASN1_NULL, nullptr)
                                   : algor(V_ASN1_SEQUENCE, sequence_of({0x30, 0x00}));
    EXPECT_EQ(krvn_ec_key_param_from_x509_algor(a.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(last_reason(), EC_R_DECODE_ERROR);
  }
  // An object identifier is the right type, but this one names no curve, so the type alone is not
  // enough.
  Algor not_a_curve = algor(V_ASN1_OBJECT, OBJ_nid2obj(672));
  EXPECT_EQ(krvn_ec_key_param_from_x509_algor(not_a_curve.get(), nullptr, nullptr), nullptr);
  ERR_clear_error();
}

TEST(EcKeyPkcs8, Sm2Identifiers) {
  struct Case {
    const char *name;
    Algor a;
    int sm2;
  };
  // Both spellings of each curve must give the same answer, so explicit parameters have to be
  // matched to a known curve. Absent parameters answer 0, the same as any other curve.
  Case cases[] = {
      {"SM2 curve by name", algor(V_ASN1_OBJECT, OBJ_nid2obj(kNidSm2)), 1},
      {"P-256 by name", algor(V_ASN1_OBJECT, OBJ_nid2obj(kNidP256)), 0},
      {"SM2 curve explicit", algor(V_ASN1_SEQUENCE, sequence_of(explicit_params(kNidSm2))), 1},
      {"P-256 explicit", algor(V_ASN1_SEQUENCE, sequence_of(explicit_params(kNidP256))), 0},
      {"no parameters", algor(V_ASN1_NULL, nullptr), 0},
  };
  for (const auto &c : cases) EXPECT_EQ(krvn_x509_algor_is_sm2(c.a.get()), c.sm2) << c.name;
  ERR_clear_error();
}

// ---- groups that have no generator yet ----

TEST(EcGroupCompare, GroupsWithoutGenerator) {
  Group named(EC_GROUP_new_by_curve_name(kNidP256));
  Ctx ctx(BN_CTX_new());
  Bn p = bn(), a = bn(), b = bn();
  ASSERT_EQ(EC_GROUP_get_curve(named.get(), p.get(), a.get(), b.get(), ctx.get()), 1);
  // Built from the field and the two coefficients alone, so generator and order are not set yet.
  Group bare1(EC_GROUP_new_curve_GFp(p.get(), a.get(), b.get(), ctx.get()));
  Group bare2(EC_GROUP_new_curve_GFp(p.get(), a.get(), b.get(), ctx.get()));
  // b is changed only after both bare groups are built, which leaves other as the one group with a
  // different equation.
  BN_add_word(b.get(), 1);
  Group other(EC_GROUP_new_curve_GFp(p.get(), a.get(), b.get(), ctx.get()));
  ASSERT_NE(bare1, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(EC_GROUP_cmp(bare1.get(), bare2.get(), ctx.get()), 0);
  EXPECT_EQ(EC_GROUP_cmp(bare1.get(), other.get(), ctx.get()), 1);
  // Same equation, but only one side has a generator: the groups differ in either order of
  // arguments. The result must be exactly 1, because a negative value would mean that the
  // comparison itself failed. No context is passed here, so the function has to manage without
  // one.
  EXPECT_EQ(EC_GROUP_cmp(bare1.get(), named.get(), nullptr), 1);
  EXPECT_EQ(EC_GROUP_cmp(named.get(), bare1.get(), nullptr), 1);
}

}  // namespace
