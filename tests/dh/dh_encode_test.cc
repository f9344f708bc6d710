// The DER forms of DH parameters, their text form, their transfer through
// parameter arrays, and the X9.42 key derivation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/internal/dh.h"
#include "include/korvane/bio.h"
#include "include/korvane/dh.h"
#include "include/korvane/dherr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"
#include "tests/bn/bn_support.h"
#include "dh_support.h"

namespace {

using bntest::Bn;
using dhtest::Dh;
using Bytes = std::vector<unsigned char>;

// Takes DH parameters and keys through their outside forms and back. The recorded cases read here
// give a DER encoding with the numbers expected from it; a case is decoded, compared field by
// field and encoded again to the same bytes, and its "form" entry picks the X9.42 or the other DH
// functions on both ways. Further tests cover failed decodes, agreement on a peer's parameters,
// the text form, parameter arrays, key derivation and PKCS#8 keys. Dh owns the key objects, while
// buffers that an encoder allocates are released by hand with KRVN_free.
std::vector<qtest::KatCase> dhparams() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dh/dhparams.txt");
}

// The decoder moves `in` past what it has read. On success it must stand at the end of der, so no
// byte is left over; on failure it must not have moved at all.
Dh decode(const qtest::KatCase &c, const Bytes &der) {
  const unsigned char *in = der.data();
  const long len = static_cast<long>(der.size());
  Dh dh(c["form"] == "X9.42" ? d2i_DHxparams(nullptr, &in, len) : d2i_DHparams(nullptr, &in, len));
  EXPECT_EQ(in, der.data() + (dh != nullptr ? der.size() : 0)) << c.where();
  return dh;
}

// A null `out` makes the encoder allocate the buffer. Its bytes are copied before it is freed, and
// a failed encoding comes back as an empty vector, which matches no recorded case.
Bytes encode(const qtest::KatCase &c, const DH *dh) {
  unsigned char *out = nullptr;
  const int n = c["form"] == "X9.42" ? i2d_DHxparams(dh, &out) : i2d_DHparams(dh, &out);
  Bytes der;
  if (n > 0) der.assign(out, out + n);
  KRVN_free(out);
  return der;
}

// A key absent from the case makes no demand on the number. This matters for named groups, where q
// can be filled in although the encoding does not carry it.
void expect_number(const qtest::KatCase &c, const char *key, const BIGNUM *v) {
  if (!c.has(key)) return;
  // ASSERT leaves only this helper; the calling test goes on with its next number.
  ASSERT_NE(v, nullptr) << key;
  EXPECT_EQ(BN_cmp(v, bntest::hex(c[key]).get()), 0) << key;
}

TEST(DhEncode, ParametersRoundTrip) {
  for (const qtest::KatCase &c : dhparams()) {
    SCOPED_TRACE(c["name"]);
    const Bytes der = qtest::unhex(c["der"]);
    Dh dh = decode(c, der);
    ASSERT_NE(dh, nullptr);
    const FFC_PARAMS *params = krvn_dh_ffc_params(dh.get());
    expect_number(c, "p", params->p);
    expect_number(c, "g", params->g);
    expect_number(c, "q", params->q);
    expect_number(c, "j", params->j);
    // 0 stands for "no length given", as it does for the group number below.
    EXPECT_EQ(DH_get_length(dh.get()), c.has("length") ? std::stoi(c["length"]) : 0);
    EXPECT_EQ(DH_get_nid(dh.get()), c.has("nid") ? std::stoi(c["nid"]) : 0);
    EXPECT_EQ(DH_test_flags(dh.get(), DH_FLAG_TYPE_MASK),
              c["form"] == "X9.42" ? DH_FLAG_TYPE_DHX : DH_FLAG_TYPE_DH);
    if (c.has("seed")) {
      EXPECT_EQ(Bytes(params->seed, params->seed + params->seedlen), qtest::unhex(c["seed"]));
      EXPECT_EQ(params->pcounter, std::stoi(c["counter"]));
    } else {
      EXPECT_EQ(params->seed, nullptr);
    }
    EXPECT_EQ(encode(c, dh.get()), der);
    // A duplicate carries the same parameters.
    Dh dup(DHparams_dup(dh.get()));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(encode(c, dup.get()), der);
  }
}

// A failed decode leaves the caller's key as it was.
TEST(DhEncode, FailedDecodeKeepsKey) {
  const Bytes der = qtest::unhex("3009020117020105020103");
  // The encoding has 11 bytes, so the cuts are 3 and 10: one ends early in the content, the other
  // lacks just the last byte.
  for (size_t cut : {size_t{3}, der.size() - 1}) {
    Dh mine = dhtest::over(bntest::word(23), bntest::word(5));
    // A second pointer to an object that `mine` still owns. If a failed decode freed or replaced
    // it, `mine` would be left with a dead pointer and free it again at the end of the loop body.
    DH *slot = mine.get();
    const unsigned char *in = der.data();
    EXPECT_EQ(d2i_DHparams(&slot, &in, static_cast<long>(cut)), nullptr);
    EXPECT_EQ(slot, mine.get());
    EXPECT_EQ(d2i_DHxparams(&slot, &in, static_cast<long>(cut)), nullptr);
    EXPECT_EQ(slot, mine.get());
    ERR_clear_error();
  }
  // A counter of -1 means no validation parameters.
  Dh dh(DH_get_1024_160());
  FFC_PARAMS *params = krvn_dh_ffc_params(dh.get());
  const unsigned char seed[] = {1, 2, 3};
  // The seed is stored together with the counter -1. The encoder then leaves both out, so the
  // decoded copy has no seed while its q is unchanged.
  ASSERT_EQ(krvn_ffc_params_set_validate_params(params, seed, sizeof(seed), -1), 1);
  unsigned char *out = nullptr;
  const int n = i2d_DHxparams(dh.get(), &out);
  ASSERT_GT(n, 0);
  const unsigned char *in = out;
  Dh back(d2i_DHxparams(nullptr, &in, n));
  KRVN_free(out);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(krvn_dh_ffc_params(back.get())->seed, nullptr);
  EXPECT_EQ(BN_cmp(DH_get0_subprime(back.get()), DH_get0_subprime(dh.get())), 0);
}

// certtool's parameters: a prime with a generator of a smaller subgroup
// and a private length; keys on them agree.
TEST(DhEncode, PeerParametersWork) {
  for (const qtest::KatCase &c : dhparams()) {
    if (c["name"] != "certtool") continue;
    const Bytes der = qtest::unhex(c["der"]);
    // Two decodes give two separate objects, because each side needs a key of its own.
    Dh a = decode(c, der), b = decode(c, der);
    ASSERT_NE(a, nullptr);
    int ret = -1;
    ASSERT_EQ(DH_check(a.get(), &ret), 1);
    // Only these two findings are ruled out; other bits in ret would not fail the test.
    EXPECT_EQ(ret & (DH_CHECK_P_NOT_PRIME | DH_NOT_SUITABLE_GENERATOR), 0);
    ASSERT_EQ(DH_generate_key(a.get()), 1);
    ASSERT_EQ(DH_generate_key(b.get()), 1);
    // The 160 bits come from the private length in the encoding. The prime, at 128 bytes, would
    // allow far longer values.
    EXPECT_EQ(BN_num_bits(DH_get0_private_key(a.get())), 160);
    Bytes za(128), zb(128);
    ASSERT_EQ(DH_compute_key_padded(za.data(), DH_get0_public_key(b.get()), a.get()), 128);
    ASSERT_EQ(DH_compute_key_padded(zb.data(), DH_get0_public_key(a.get()), b.get()), 128);
    EXPECT_EQ(za, zb);
  }
}

// Returns the printed text and passes the print function's result out through `ok`, so that a
// refusal and its empty output can both be checked.
std::string printed(const DH *dh, int kind, int *ok) {
  BIO *bio = BIO_new(BIO_s_mem());
  *ok = krvn_dh_print(bio, dh, 0, kind);
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // data points into memory held by the BIO, so the text is copied before BIO_free.
  std::string text(data, static_cast<size_t>(n));
  BIO_free(bio);
  return text;
}

TEST(DhEncode, TextForm) {
  Dh dh = dhtest::named(1126);
  ASSERT_EQ(DH_set_length(dh.get(), 225), 1);
  int ok = 0;
  // The object has a group but no key yet. Printing the private form must then fail before it
  // writes anything, the heading included.
  EXPECT_EQ(printed(dh.get(), KRVN_DH_PRINT_PRIVATE, &ok), "");
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  const std::string text = printed(dh.get(), KRVN_DH_PRINT_PRIVATE, &ok);
  EXPECT_EQ(ok, 1);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("DH Private-Key: (2048 bit)\n    private-key:\n", 0), 0u) << text;
  const std::string last = "    recommended-private-length: 225 bits\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_NE(text.find("    public-key:\n"), std::string::npos);
  EXPECT_NE(text.find("    prime P:\n"), std::string::npos);
}

TEST(DhEncode, ParameterArrays) {
  Dh src = dhtest::named(1127);
  ASSERT_EQ(DH_set_length(src.get(), 300), 1);
  ASSERT_EQ(DH_generate_key(src.get()), 1);
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_EQ(krvn_dh_params_todata(src.get(), bld, nullptr), 1);
  // The last argument 1 includes the private value. Both calls add to the same builder, so one
  // array carries group and key.
  ASSERT_EQ(krvn_dh_key_todata(src.get(), bld, nullptr, 1), 1);
  KRVN_PARAM *arr = KRVN_PARAM_BLD_to_param(bld);
  // The finished array stands on its own: the builder goes now, the array after its last reader.
  KRVN_PARAM_BLD_free(bld);
  ASSERT_NE(arr, nullptr);

  Dh all(DH_new());
  ASSERT_EQ(krvn_dh_params_fromdata(all.get(), arr), 1);
  ASSERT_EQ(krvn_dh_key_fromdata(all.get(), arr, 1), 1);
  EXPECT_EQ(DH_get_nid(all.get()), 1127);
  EXPECT_EQ(DH_get_length(all.get()), 300);
  EXPECT_EQ(BN_cmp(DH_get0_private_key(all.get()), DH_get0_private_key(src.get())), 0);
  EXPECT_EQ(BN_cmp(DH_get0_public_key(all.get()), DH_get0_public_key(src.get())), 0);
  Dh pub_only(DH_new());
  // The array does hold a private value; the last argument 0 makes the reader pass over it. This
  // object was given no group, and reading the public value works without one.
  ASSERT_EQ(krvn_dh_key_fromdata(pub_only.get(), arr, 0), 1);
  EXPECT_EQ(DH_get0_private_key(pub_only.get()), nullptr);
  EXPECT_NE(DH_get0_public_key(pub_only.get()), nullptr);
  KRVN_PARAM_free(arr);
}

// RFC 2631 section 2.1.6, the first example: ZZ 00..13, 3DES key wrap,
// SHA-1, no partyAInfo.
TEST(DhEncode, X942KeyDerivation) {
  Bytes zz(20);
  for (size_t i = 0; i < zz.size(); i++) zz[i] = static_cast<unsigned char>(i);
  ASN1_OBJECT *wrap = OBJ_txt2obj("1.2.840.113549.1.9.16.3.6", 1);
  ASSERT_NE(wrap, nullptr);
  // 24 bytes are more than one SHA-1 digest of 20, so the derivation has to hash twice and take 4
  // bytes from the second digest.
  Bytes out(24);
  ASSERT_EQ(DH_KDF_X9_42(out.data(), out.size(), zz.data(), zz.size(), wrap, nullptr, 0,
                         EVP_sha1()),
            1);
  EXPECT_EQ(out, qtest::unhex("a09661392376f7044d9052a397883246b67f5f1ef63eb5fb"));
  ASN1_OBJECT_free(wrap);
}

}  // namespace

namespace {

// PKCS#8 private-key information around a parameter encoding and a key
// INTEGER, as a key encoder writes it.
PKCS8_PRIV_KEY_INFO *pkcs8(int nid, int ptype, const Bytes &params, const Bytes &key) {
  // The params are used only when ptype is a SEQUENCE; for another type seq stays null. The caller
  // frees the result.
  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  ASN1_STRING *seq = nullptr;
  if (ptype == V_ASN1_SEQUENCE) {
    seq = ASN1_STRING_new();
    ASN1_STRING_set(seq, params.data(), static_cast<int>(params.size()));
  }
  // Allocated with the library's own allocator because PKCS8_pkey_set0 takes over seq and bytes on
  // success, and p8 frees them later. A pointer into the vector would not do.
  auto *bytes = static_cast<unsigned char *>(KRVN_malloc(key.size()));
  std::copy(key.begin(), key.end(), bytes);
  EXPECT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(nid), 0, ptype, seq, bytes, static_cast<int>(key.size())), 1);
  return p8;
}

// A private value x (an INTEGER, 0x1234567) in both parameter forms gives the
// key whose public value is g^x mod p; parameters that are no SEQUENCE, key
// bytes that are no INTEGER and another algorithm are "decode error".
TEST(DhEncode, KeyFromPrivateKeyInfo) {
  const Bytes x = qtest::unhex("020401234567");
  // ffdhe2048 in both forms (the X9.42 one with its q).
  const Bytes pkcs3 = qtest::unhex(dhparams()[2]["der"]);
  Dh group(DH_new_by_nid(1126));
  ASSERT_NE(group, nullptr);
  unsigned char *x942_der = nullptr;
  // The X9.42 encoding is made here from the library's own group, so both forms describe the same
  // p and g.
  const int x942_len = i2d_DHxparams(group.get(), &x942_der);
  ASSERT_GT(x942_len, 0);
  const Bytes x942(x942_der, x942_der + x942_len);
  KRVN_free(x942_der);
  // The algorithm number decides how the parameters are read, so each number must stay paired with
  // its own form.
  for (const auto &[nid, params] : {std::pair{28, pkcs3}, std::pair{920, x942}}) {
    PKCS8_PRIV_KEY_INFO *p8 = pkcs8(nid, V_ASN1_SEQUENCE, params, x);
    Dh dh(krvn_dh_key_from_pkcs8(p8, nullptr, nullptr));
    // Freed before the key is looked at, so the key may not rely on memory inside p8.
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_NE(dh, nullptr) << nid;
    const BIGNUM *p = nullptr, *g = nullptr, *priv = nullptr, *pub = nullptr;
    DH_get0_pqg(dh.get(), &p, nullptr, &g);
    DH_get0_key_pair(dh.get(), &pub, &priv);
    EXPECT_EQ(BN_cmp(priv, bntest::hex("01234567").get()), 0);
    Bn want = bntest::make();
    BN_CTX *ctx = BN_CTX_new();
    // The expected public value is worked out apart from the key, from its p, g and private value.
    ASSERT_TRUE(BN_mod_exp(want.get(), g, priv, p, ctx));
    BN_CTX_free(ctx);
    EXPECT_EQ(BN_cmp(pub, want.get()), 0) << nid;
  }
  const Bytes &params = pkcs3;
  // Each row departs from the accepted combination (28, SEQUENCE, x) in one point: the parameter
  // type, then the key bytes, then the algorithm. A failure therefore points to a single cause.
  struct {
    int nid, ptype;
    Bytes key;
  } const bad[] = {
      {28, V_ASN1_NULL, x}, {28, V_ASN1_SEQUENCE, qtest::unhex("0404deadbeef")}, {6, V_ASN1_SEQUENCE, x}};
  for (const auto &b : bad) {
    PKCS8_PRIV_KEY_INFO *p8 = pkcs8(b.nid, b.ptype, params, b.key);
    // Emptied first, so the error read below can only come from this call.
    ERR_clear_error();
    EXPECT_EQ(krvn_dh_key_from_pkcs8(p8, nullptr, nullptr), nullptr);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), DH_R_DECODE_ERROR);
    ERR_clear_error();
    PKCS8_PRIV_KEY_INFO_free(p8);
  }
}

}  // namespace
