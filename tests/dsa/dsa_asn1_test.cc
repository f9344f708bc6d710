// The DER forms of DSA keys and parameters: keys and parameters GnuTLS's
// certtool made decode, pass the checks and encode back to the same bytes;
// the three forms carry what they should; broken input leaves the
// caller's key alone; the text form; keys from parameter arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "include/internal/dsa.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "dsa_support.h"

namespace {

using dsatest::bn;
using dsatest::Bytes;
using dsatest::digest;
using dsatest::Dsa;
using dsatest::key_of;
using dsatest::read_vector_file;
using dsatest::rfc_key;

// Passing the address of a null pointer makes the i2d function allocate the buffer itself, so the
// result is copied out and the buffer freed here. A negative or zero length gives an empty vector
// rather than a test failure; the comparison in the calling test has to notice it.
template <class F>
Bytes encode(F i2d, const DSA *d) {
  unsigned char *der = nullptr;
  const int len = i2d(d, &der);
  Bytes out;
  if (len > 0) out.assign(der, der + len);
  KRVN_free(der);
  return out;
}

// Works with each d2i function of the d2i(slot, pointer, length) shape. A failed decode comes back
// as an empty handle with no expectation raised, so callers assert on the result before using it.
template <class F>
Dsa decode(F d2i, const Bytes &der) {
  const unsigned char *p = der.data();
  Dsa d(d2i(nullptr, &p, static_cast<long>(der.size())));
  // The d2i functions move p past what they consumed, but only on success. Requiring p to stand at
  // the end catches a decoder that accepts the structure and ignores trailing bytes.
  if (d) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return d;
}

TEST(DsaDer, CerttoolKeysDecodeCheckAndRoundTrip) {
  for (const char *file : {"certtool_dsa1024_priv.der", "certtool_dsa2048_priv.der"}) {
    SCOPED_TRACE(file);
    const Bytes der = read_vector_file(file);
    Dsa key = decode(d2i_DSAPrivateKey, der);
    ASSERT_NE(key, nullptr);
    // The flag steers bignum operations on the private value to constant-time paths, so a decoder
    // has to set it on each key it builds, not leave it to the caller.
    EXPECT_NE(BN_get_flags(DSA_get0_private_key(key.get()), BN_FLG_CONSTTIME), 0);
    int res = -1;
    EXPECT_EQ(krvn_dsa_check_params(key.get(), 1, &res), 1) << res;
    EXPECT_EQ(krvn_dsa_check_pub_key(key.get(), DSA_get0_public_key(key.get()), &res), 1) << res;
    EXPECT_EQ(krvn_dsa_check_priv_key(key.get(), DSA_get0_private_key(key.get()), &res), 1) << res;
    EXPECT_EQ(krvn_dsa_check_pairwise(key.get()), 1);
    // DER allows just one encoding of a value, so equal bytes mean that no field was lost,
    // reordered or padded differently.
    EXPECT_EQ(encode(i2d_DSAPrivateKey, key.get()), der);
    const Bytes h = digest("SHA256", file);
    // DSA_size is an upper bound: r and s are DER integers whose lengths vary with their values.
    // The real length comes back in len, and the verification below has to use that and not
    // sig.size().
    Bytes sig(static_cast<size_t>(DSA_size(key.get())));
    unsigned int len = 0;
    ASSERT_EQ(DSA_sign(0, h.data(), static_cast<int>(h.size()), sig.data(), &len, key.get()), 1);

    // The public form carries y, p, q and g and verifies alone.
    Dsa pub = decode(d2i_DSAPublicKey, encode(i2d_DSAPublicKey, key.get()));
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(DSA_get0_private_key(pub.get()), nullptr);
    EXPECT_EQ(BN_cmp(DSA_get0_public_key(pub.get()), DSA_get0_public_key(key.get())), 0);
    EXPECT_EQ(DSA_verify(0, h.data(), static_cast<int>(h.size()), sig.data(), static_cast<int>(len), pub.get()), 1);
  }
}

// The parameters and the public value as certtool put them in its public
// key record are those of its private key.
TEST(DsaDer, CerttoolParametersMatchTheirKey) {
  Dsa key = decode(d2i_DSAPrivateKey, read_vector_file("certtool_dsa2048_priv.der"));
  ASSERT_NE(key, nullptr);
  const Bytes der = read_vector_file("certtool_dsa2048_params.der");
  Dsa params = decode(d2i_DSAparams, der);
  ASSERT_NE(params, nullptr);
  // The three getters share one signature, so a braced list of function pointers can drive the
  // comparison of p, q and g.
  for (const auto get : {DSA_get0_prime, DSA_get0_subprime, DSA_get0_generator})
    EXPECT_EQ(BN_cmp(get(params.get()), get(key.get())), 0);
  EXPECT_EQ(DSA_get0_public_key(params.get()), nullptr);
  EXPECT_EQ(encode(i2d_DSAparams, params.get()), der);
  // Encoding the full key as parameters gives the same bytes, which shows that this form leaves
  // out both the public and the private value.
  EXPECT_EQ(encode(i2d_DSAparams, key.get()), der);
  int res = -1;
  EXPECT_EQ(krvn_dsa_check_params(params.get(), 1, &res), 1) << res;

  const Bytes y = read_vector_file("certtool_dsa2048_pub.der");
  dsatest::Bn got(BN_new());
  // Keeps the unsigned subtraction below from wrapping round on a short file.
  ASSERT_GT(y.size(), 4u);
  // The four bytes skipped are the size of a DER INTEGER header with a two-byte length: tag 02,
  // then 82, then the length. A leading zero sign byte in the content would not change the number
  // read.
  ASSERT_NE(BN_bin2bn(y.data() + 4, static_cast<int>(y.size() - 4), got.get()), nullptr);
  EXPECT_EQ(BN_cmp(got.get(), DSA_get0_public_key(key.get())), 0);

  Dsa dup(DSAparams_dup(key.get()));
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(encode(i2d_DSAparams, dup.get()), der);
  EXPECT_EQ(DSA_get0_private_key(dup.get()), nullptr);
}

// A broken encoding gives NULL and leaves a key already in the caller's
// slot as it was.
// certtool's PKCS #8 form of its key gives back that key, the public value
// computed; a negative private value or parameters that are no SEQUENCE are
// "decode error".
TEST(DsaDer, KeyFromPrivateKeyInfo) {
  const Bytes der = read_vector_file("certtool_dsa1024_p8.der");
  const unsigned char *p = der.data();
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(p8, nullptr);
  Dsa key(krvn_dsa_key_from_pkcs8(p8, nullptr, nullptr));
  ASSERT_NE(key, nullptr);
  // The private key form includes the public value, so byte equality also checks the value that
  // was computed.
  EXPECT_EQ(encode(i2d_DSAPrivateKey, key.get()), read_vector_file("certtool_dsa1024_priv.der"));
  EXPECT_NE(BN_get_flags(DSA_get0_private_key(key.get()), BN_FLG_CONSTTIME), 0);

  const ASN1_OBJECT *alg = nullptr;
  const X509_ALGOR *algor = nullptr;
  // alg and algor point into p8, as does params below, so p8 must live until the loop is done.
  PKCS8_pkey_get0(&alg, nullptr, nullptr, &algor, p8);
  const ASN1_STRING *params = algor->parameter->value.sequence;
  // Each case breaks one thing only. The bytes 02 01 ff are the INTEGER -1 in two's complement,
  // paired with good parameters; 02 01 05 is a plain 5, paired with NULL parameters.
  for (const auto &[ptype, keybytes] : {std::pair{V_ASN1_SEQUENCE, Bytes{0x02, 0x01, 0xff}},
                                        std::pair{V_ASN1_NULL, Bytes{0x02, 0x01, 0x05}}}) {
    PKCS8_PRIV_KEY_INFO *bad = PKCS8_PRIV_KEY_INFO_new();
    // PKCS8_pkey_set0 takes ownership of what it is given. The key bytes therefore come from the
    // library's allocator, and the object and parameters are duplicated, since p8 still owns the
    // originals.
    auto *bytes = static_cast<unsigned char *>(KRVN_malloc(keybytes.size()));
    std::copy(keybytes.begin(), keybytes.end(), bytes);
    ASSERT_EQ(PKCS8_pkey_set0(bad, OBJ_dup(alg), 0, ptype, ptype == V_ASN1_SEQUENCE ? ASN1_STRING_dup(params) : nullptr,
                              bytes, static_cast<int>(keybytes.size())),
              1);
    // Empties the queue so that the reason read below can only come from this call.
    ERR_clear_error();
    EXPECT_EQ(krvn_dsa_key_from_pkcs8(bad, nullptr, nullptr), nullptr);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), DSA_R_DECODE_ERROR);
    ERR_clear_error();
    PKCS8_PRIV_KEY_INFO_free(bad);
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
}

// A DH key on the DSA key's group: parameters and both values copied; a key
// with parameters alone gives one without values, a private value without
// the public one nothing.
TEST(DsaDer, DhKeyOnTheSameGroup) {
  Dsa key = decode(d2i_DSAPrivateKey, read_vector_file("certtool_dsa1024_priv.der"));
  ASSERT_NE(key, nullptr);
  DH *dh = DSA_dup_DH(key.get());
  ASSERT_NE(dh, nullptr);
  // These are borrowed pointers into dh and are valid only until it is freed.
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr, *pub = nullptr, *priv = nullptr;
  DH_get0_pqg(dh, &p, &q, &g);
  DH_get0_key_pair(dh, &pub, &priv);
  EXPECT_EQ(BN_cmp(p, DSA_get0_prime(key.get())), 0);
  EXPECT_EQ(BN_cmp(q, DSA_get0_subprime(key.get())), 0);
  EXPECT_EQ(BN_cmp(g, DSA_get0_generator(key.get())), 0);
  EXPECT_EQ(BN_cmp(pub, DSA_get0_public_key(key.get())), 0);
  EXPECT_EQ(BN_cmp(priv, DSA_get0_private_key(key.get())), 0);
  DH_free(dh);

  Dsa params(DSAparams_dup(key.get()));
  ASSERT_NE(params, nullptr);
  dh = DSA_dup_DH(params.get());
  ASSERT_NE(dh, nullptr);
  // pub and priv still hold addresses from the freed DH key, so finding null shows that the call
  // wrote both outputs.
  DH_get0_key_pair(dh, &pub, &priv);
  EXPECT_EQ(pub, nullptr);
  EXPECT_EQ(priv, nullptr);
  DH_get0_pqg(dh, &p, nullptr, nullptr);
  EXPECT_EQ(BN_cmp(p, DSA_get0_prime(key.get())), 0);
  DH_free(dh);

  // The setter takes ownership, hence the copy. The key now has a private value and no public one,
  // the combination DSA_dup_DH has to refuse.
  ASSERT_EQ(DSA_set0_key(params.get(), nullptr, BN_dup(DSA_get0_private_key(key.get()))), 1);
  EXPECT_EQ(DSA_dup_DH(params.get()), nullptr);
  EXPECT_EQ(DSA_dup_DH(nullptr), nullptr);
}

TEST(DsaDer, BrokenInputLeavesTheCallersKey) {
  const Bytes der = read_vector_file("certtool_dsa1024_priv.der");
  // Released from its handle because d2i works on a raw slot it may replace; DSA_free below ends
  // its life.
  DSA *held = key_of(rfc_key("A.2.1")).release();
  DSA *slot = held;
  // The cuts drop just the last byte, keep the first ten bytes, and keep the opening tag alone.
  for (size_t cut : {der.size() - 1, size_t{10}, size_t{1}}) {
    const unsigned char *p = der.data();
    EXPECT_EQ(d2i_DSAPrivateKey(&slot, &p, static_cast<long>(cut)), nullptr) << cut;
    EXPECT_EQ(slot, held);
  }
  // An unchanged pointer does not show unchanged contents, so the prime is compared with that of a
  // freshly built key.
  EXPECT_EQ(BN_cmp(DSA_get0_prime(slot), DSA_get0_prime(key_of(rfc_key("A.2.1")).get())), 0);
  DSA_free(slot);
  // Well-formed DER, a SEQUENCE of three bytes holding the INTEGER 5, but with one number where
  // parameters need three.
  Bytes no_params = {0x30, 0x03, 0x02, 0x01, 0x05};
  const unsigned char *p = no_params.data();
  EXPECT_EQ(d2i_DSAparams(nullptr, &p, static_cast<long>(no_params.size())), nullptr);
}

std::string printed(int (*print)(BIO *, const DSA *), const DSA *d) {
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(print(b, d), 1);
  char *data = nullptr;
  // data points into the memory BIO's own storage, so the text is copied before the BIO is freed.
  const long n = BIO_get_mem_data(b, &data);
  std::string out(data, static_cast<size_t>(n));
  BIO_free(b);
  return out;
}

// Fixes the indent at 2 so that DSA_print fits the two-argument signature printed expects. That
// indent is the two spaces in the headings checked below.
int print_private(BIO *b, const DSA *d) { return DSA_print(b, d, 2); }

TEST(DsaPrint, HeadingsValuesAndParameters) {
  Dsa key = key_of(rfc_key("A.2.1"));
  const std::string params = printed(DSAparams_print, key.get());
  // rfind with position 0 matches only at the start of the text, so this is a prefix test.
  EXPECT_EQ(params.rfind("Public-Key: (1024 bit)\n", 0), 0u) << params;
  EXPECT_EQ(params.find("priv:"), std::string::npos);
  EXPECT_EQ(params.find("pub:"), std::string::npos);
  EXPECT_NE(params.find("    prime P:"), std::string::npos);
  EXPECT_NE(params.find("    subgroup order Q:"), std::string::npos);

  const std::string full = printed(print_private, key.get());
  EXPECT_EQ(full.rfind("  Private-Key: (1024 bit)\n  priv:\n", 0), 0u) << full;
  EXPECT_NE(full.find("  pub: \n"), std::string::npos);
  EXPECT_NE(full.find("  generator G:"), std::string::npos);

  // Without a private value the same print call opens with the public heading, which starts at
  // column zero despite the indent.
  Dsa public_only = key_of(rfc_key("A.2.1"), false);
  const std::string pub = printed(print_private, public_only.get());
  EXPECT_EQ(pub.rfind("Public-Key: (1024 bit)\n  pub: \n", 0), 0u) << pub;
}

TEST(DsaData, KeysFromParameterArrays) {
  const Dsa ref = key_of(rfc_key("A.2.2"));
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  ASSERT_TRUE(KRVN_PARAM_BLD_push_BN(bld, "p", DSA_get0_prime(ref.get())));
  ASSERT_TRUE(KRVN_PARAM_BLD_push_BN(bld, "q", DSA_get0_subprime(ref.get())));
  ASSERT_TRUE(KRVN_PARAM_BLD_push_BN(bld, "g", DSA_get0_generator(ref.get())));
  ASSERT_TRUE(KRVN_PARAM_BLD_push_BN(bld, "pub", DSA_get0_public_key(ref.get())));
  ASSERT_TRUE(KRVN_PARAM_BLD_push_BN(bld, "priv", DSA_get0_private_key(ref.get())));
  KRVN_PARAM *arr = KRVN_PARAM_BLD_to_param(bld);
  ASSERT_NE(arr, nullptr);

  Dsa pub_only(DSA_new());
  ASSERT_EQ(krvn_dsa_ffc_params_fromdata(pub_only.get(), arr), 1);
  // The array carries "priv" as well; the last argument of 0 is what keeps it out of the key. The
  // same array read with 1 below yields the full key.
  ASSERT_EQ(krvn_dsa_key_fromdata(pub_only.get(), arr, 0), 1);
  EXPECT_EQ(DSA_get0_private_key(pub_only.get()), nullptr);
  EXPECT_EQ(BN_cmp(DSA_get0_public_key(pub_only.get()), DSA_get0_public_key(ref.get())), 0);
  EXPECT_EQ(encode(i2d_DSAparams, pub_only.get()), encode(i2d_DSAparams, ref.get()));

  Dsa full(DSA_new());
  ASSERT_EQ(krvn_dsa_ffc_params_fromdata(full.get(), arr), 1);
  ASSERT_EQ(krvn_dsa_key_fromdata(full.get(), arr, 1), 1);
  EXPECT_EQ(encode(i2d_DSAPrivateKey, full.get()), encode(i2d_DSAPrivateKey, ref.get()));
  EXPECT_NE(BN_get_flags(DSA_get0_private_key(full.get()), BN_FLG_CONSTTIME), 0);

  // An array without values leaves a key's values untouched.
  const KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_dsa_key_fromdata(full.get(), none, 1), 1);
  // The call above succeeded with nothing to read, so the private value loaded earlier must still
  // be there.
  EXPECT_NE(DSA_get0_private_key(full.get()), nullptr);

  // A value of the wrong type is refused whole.
  char not_a_number[] = "five";
  const KRVN_PARAM bad[] = {KRVN_PARAM_construct_utf8_string("pub", not_a_number, 0),
                            KRVN_PARAM_construct_end()};
  Dsa untouched(DSA_new());
  EXPECT_EQ(krvn_dsa_key_fromdata(untouched.get(), bad, 1), 0);
  // A refused array must not leave a half-set key behind.
  EXPECT_EQ(DSA_get0_public_key(untouched.get()), nullptr);
  KRVN_PARAM_free(arr);
  KRVN_PARAM_BLD_free(bld);
}

}  // namespace
