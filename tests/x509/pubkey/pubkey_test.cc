// Public-key info: certtool's SubjectPublicKeyInfo records decode to the key
// their private key gives and re-encode byte for byte, keys of unknown
// algorithms decode without a key, and the record's setters, getters and
// typed forms keep their callers' data intact on every path. A certificate's
// key is the providers' key and serves every user of it. Damaged records
// give every reader the key and errors they gave when the table was made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/internal/ecx.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/decoder.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "platform/common/fault.h"
#include "tests/support/der_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Lets a unique_ptr release a record through the library. A null pointer never reaches the
// deleter.
struct PubkeyFree {
  void operator()(X509_PUBKEY *p) const { X509_PUBKEY_free(p); }
};
using Pubkey = std::unique_ptr<X509_PUBKEY, PubkeyFree>;

// The vector file is read on first use and kept until the program ends, so references and pointers
// to its cases stay valid across tests.
const std::vector<qtest::KatCase> &cases() {
  static const std::vector<qtest::KatCase> all =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_pubkey/certtool_spki.txt");
  return all;
}

// Returns the first case with that name. A name that is not in the file throws, so a misspelt one
// stops the test instead of running it on empty data.
const qtest::KatCase &named(const std::string &name) {
  for (const auto &c : cases())
    if (c["Name"] == name) return c;
  throw qtest::KatError("no case " + name);
}

// Decodes one record that must fill der exactly. The end position is checked only on success,
// since a failed decode yields no record to measure. The null result is passed on, so callers
// assert on it themselves.
Pubkey decode(const Bytes &der) {
  const unsigned char *p = der.data();
  Pubkey pub(d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
  if (pub) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return pub;
}

// The key as its PKCS#8 record gives it, read by the key type's own method.
qtest::Pkey key_from_pkcs8(const Bytes &der) {
  const unsigned char *p = der.data();
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  if (p8 == nullptr) return nullptr;
  const ASN1_OBJECT *obj = nullptr;
  // The algorithm object belongs to p8, so the key's type is set from it while p8 is still alive.
  PKCS8_pkey_get0(&obj, nullptr, nullptr, nullptr, p8);
  qtest::Pkey key(EVP_PKEY_new());
  int ok = EVP_PKEY_set_type(key.get(), OBJ_obj2nid(obj));
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(key.get());
  // The key type's method is called directly, which keeps the providers out of it: the result is a
  // key held by its method. The extended decoder is preferred where the method has one, with null
  // for its last two arguments.
  if (ok != 0 && ameth != nullptr)
    ok = ameth->priv_decode_ex != nullptr ? ameth->priv_decode_ex(key.get(), p8, nullptr, nullptr)
                                          : ameth->priv_decode(key.get(), p8);
  // Freed on success and failure alike, since the decoded key has to stand without the PKCS#8
  // record.
  PKCS8_PRIV_KEY_INFO_free(p8);
  if (ok == 0 || ameth == nullptr) return nullptr;
  return key;
}

// What print wrote into a memory stream; the print must succeed.
std::string printed(const std::function<int(BIO *)> &print) {
  // Like the dump helper of the print tests, it copies the stream's text before freeing the
  // stream. Any positive result counts as success, because some printers return a count rather
  // than 1.
  BIO *out = BIO_new(BIO_s_mem());
  EXPECT_GT(print(out), 0);
  char *text = nullptr;
  const long len = BIO_get_mem_data(out, &text);
  std::string result(text, static_cast<size_t>(len));
  BIO_free(out);
  return result;
}

TEST(PubkeyKat, DecodesToThePrivateKeysPublicHalfAndReencodes) {
  for (const auto &c : cases()) {
    SCOPED_TRACE(c.where());
    const Bytes spki = qtest::unhex(c["Spki"]);
    Pubkey pub = decode(spki);
    ASSERT_TRUE(pub);
    EXPECT_EQ(qtest::encoded_hex(pub.get(), i2d_X509_PUBKEY), c["Spki"]);
    // This pointer is borrowed: the record keeps the key and frees it, so it is used only while
    // pub lives.
    EVP_PKEY *key = X509_PUBKEY_get0(pub.get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(key), std::stoi(c["Nid"]));

    qtest::Pkey priv = key_from_pkcs8(qtest::unhex(c["Pkcs8"]));
    ASSERT_TRUE(priv);
    // EVP_PKEY_eq compares public halves, so a public key equals the private key it belongs to.
    EXPECT_EQ(EVP_PKEY_eq(key, priv.get()), 1);
    // Written from the private key, the public half is certtool's record.
    EXPECT_EQ(qtest::encoded_hex(priv.get(), i2d_PublicKeyInfo), c["Spki"]);

    const unsigned char *p = spki.data();
    qtest::Pkey whole(d2i_PublicKeyInfo(nullptr, &p, static_cast<long>(spki.size())));
    ASSERT_TRUE(whole);
    EXPECT_EQ(p, spki.data() + spki.size());
    EXPECT_EQ(EVP_PKEY_eq(whole.get(), priv.get()), 1);

    // A duplicate has a key object of its own, as the differing pointers show, and still compares
    // equal and encodes to the same bytes.
    Pubkey copy(X509_PUBKEY_dup(pub.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(X509_PUBKEY_get0(copy.get()), key);
    EXPECT_EQ(X509_PUBKEY_equal(copy.get(), pub.get()), 1);
    EXPECT_EQ(qtest::encoded_hex(copy.get(), i2d_X509_PUBKEY), c["Spki"]);

    // With an empty slot X509_PUBKEY_set makes a new record. That record holds the very key it was
    // given, not a copy, so priv and the record each release their own reference.
    X509_PUBKEY *slot = nullptr;
    ASSERT_EQ(X509_PUBKEY_set(&slot, priv.get()), 1);
    Pubkey set(slot);
    EXPECT_EQ(X509_PUBKEY_get0(set.get()), priv.get());
    EXPECT_EQ(qtest::encoded_hex(set.get(), i2d_X509_PUBKEY), c["Spki"]);
  }
  // One check after all the cases: an error left in the queue by any step of any case shows up
  // here, even if that step returned success.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// 1 means equal and 0 means different. RSA and RSA-PSS records differ by their algorithm
// identifiers alone, before any key is compared, and a missing second record counts as different,
// not as an error.
TEST(PubkeyKat, EqualityLooksAtAlgorithmThenKey) {
  Pubkey rsa = decode(qtest::unhex(named("rsa")["Spki"]));
  Pubkey rsa2 = decode(qtest::unhex(named("rsa")["Spki"]));
  Pubkey pss = decode(qtest::unhex(named("rsa-pss")["Spki"]));
  Pubkey ed = decode(qtest::unhex(named("ed25519")["Spki"]));
  EXPECT_EQ(X509_PUBKEY_equal(rsa.get(), rsa.get()), 1);
  EXPECT_EQ(X509_PUBKEY_equal(rsa.get(), rsa2.get()), 1);
  EXPECT_EQ(X509_PUBKEY_equal(rsa.get(), pss.get()), 0);
  EXPECT_EQ(X509_PUBKEY_equal(rsa.get(), ed.get()), 0);
  EXPECT_EQ(X509_PUBKEY_equal(rsa.get(), nullptr), 0);
}

// Records whose key no key method reads: an unknown algorithm, and RSA
// with key bits that are no RSAPublicKey.
const char *const kKeylessSpkis[] = {
    "300e300706032a0304050003030001aa",
    "3014300d06092a864886f70d0101010500030300" "0102",
};

TEST(PubkeyUnknown, DecodesWithoutKeyAndSaysSoWhenAsked) {
  for (const char *hex : kKeylessSpkis) {
    SCOPED_TRACE(hex);
    ERR_clear_error();
    // A key that cannot be read does not make the record invalid: the fields are kept and encode
    // again byte for byte. The reason is reported later, when the key is asked for.
    Pubkey pub = decode(qtest::unhex(hex));
    ASSERT_TRUE(pub);
    // The failed attempts leave nothing behind.
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_EQ(qtest::encoded_hex(pub.get(), i2d_X509_PUBKEY), hex);
    // Asking for the key is what queues the decode error, so the queue is read straight after this
    // call and not before it.
    EXPECT_EQ(X509_PUBKEY_get0(pub.get()), nullptr);
    const uint32_t e = ERR_get_error();
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EVP);
    EXPECT_EQ(ERR_GET_REASON(e), EVP_R_DECODE_ERROR);
    EXPECT_EQ(X509_PUBKEY_get(pub.get()), nullptr);
    ERR_clear_error();

    Pubkey other = decode(qtest::unhex(hex));
    // The algorithms match, so the comparison moves on to the keys. Neither record has one, and
    // the answer is -2 instead of 0, which keeps "cannot tell" apart from "different".
    EXPECT_EQ(X509_PUBKEY_equal(pub.get(), other.get()), -2);
    Pubkey copy(X509_PUBKEY_dup(pub.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qtest::encoded_hex(copy.get(), i2d_X509_PUBKEY), hex);

    const Bytes der = qtest::unhex(hex);
    const unsigned char *p = der.data();
    // This reader returns a key and has no record to fall back on, so the same bytes fail here. On
    // failure the input pointer stays at the start, which lets a caller try another reader on the
    // same data.
    EXPECT_EQ(d2i_PublicKeyInfo(nullptr, &p, static_cast<long>(der.size())), nullptr);
    EXPECT_EQ(p, der.data());
    ERR_clear_error();
  }
}

TEST(PubkeyUnknown, InternalFormReadsTheFieldsOnly) {
  const Bytes der = qtest::unhex(named("rsa")["Spki"]);
  const unsigned char *p = der.data();
  // The internal reader fills in algorithm and key bits but attaches no key, even for an RSA
  // record that the ordinary reader turns into one. A record made this way is released with its
  // own free function.
  X509_PUBKEY *pub = x509_pubkey_internal_d2i(&p, static_cast<long>(der.size()), nullptr, nullptr);
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(p, der.data() + der.size());
  ASN1_OBJECT *alg = nullptr;
  X509_PUBKEY_get0_parts(&alg, nullptr, nullptr, nullptr, pub);
  EXPECT_EQ(OBJ_obj2nid(alg), EVP_PKEY_RSA);
  EXPECT_EQ(X509_PUBKEY_get0(pub), nullptr);
  ERR_clear_error();
  x509_pubkey_internal_free(pub);
}

// A record holding a public-key info under [1] IMPLICIT.
struct Tagged {
  X509_PUBKEY *pub;
};
const ASN1_TEMPLATE kTaggedFields[] = {KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT, 1, Tagged, pub, X509_PUBKEY)};

}  // namespace

// Defines TaggedPubkey_it(), the item the next test uses to decode, encode and free a Tagged
// together with the record inside it.
KRVN_ASN1_SEQUENCE_ITEM(TaggedPubkey, Tagged, kTaggedFields, nullptr)

namespace {

TEST(PubkeyTagged, KeyUnderImplicitTagDecodesAndInputStaysAsItWas) {
  const Bytes spki = qtest::unhex(named("p256")["Spki"]);
  // SEQUENCE { [1] IMPLICIT SubjectPublicKeyInfo }: the inner SEQUENCE tag
  // 0x30 becomes 0xa1.
  Bytes der = {0x30, static_cast<unsigned char>(spki.size()), 0xa1};
  // Everything after the inner tag is copied unchanged, its length included. Replacing one tag
  // byte by another keeps the size, so the outer length is simply spki.size(). It is written as a
  // single byte, which holds for sizes below 128.
  der.insert(der.end(), spki.begin() + 1, spki.end());
  const Bytes before = der;
  const unsigned char *p = der.data();
  auto *t = reinterpret_cast<Tagged *>(ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), TaggedPubkey_it()));
  ASSERT_NE(t, nullptr);
  // The inner record starts with 0xa1 here, while a plain SubjectPublicKeyInfo starts with 0x30.
  // Whatever the decoder does to get the plain form, it must not do it in the caller's buffer.
  EXPECT_EQ(der, before);
  EVP_PKEY *key = X509_PUBKEY_get0(t->pub);
  ASSERT_NE(key, nullptr);
  // The other tag must not push the key off the provider path: it has a provider, just like one
  // read from an untagged record.
  EXPECT_NE(EVP_PKEY_get0_provider(key), nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(key), EVP_PKEY_EC);
  qtest::Pkey priv = key_from_pkcs8(qtest::unhex(named("p256")["Pkcs8"]));
  EXPECT_EQ(EVP_PKEY_eq(key, priv.get()), 1);
  unsigned char *out = nullptr;
  // With out null the encoder allocates the buffer, so it is released with KRVN_free. The encoding
  // has to bring back the implicit tag.
  const int n = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(t), &out, TaggedPubkey_it());
  ASSERT_GT(n, 0);
  EXPECT_EQ(Bytes(out, out + n), before);
  KRVN_free(out);
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(t), TaggedPubkey_it());
}

TEST(PubkeySet, FailureLeavesTheSlotAlone) {
  Pubkey held = decode(qtest::unhex(named("ed448")["Spki"]));
  // slot and held name the same record, and held stays its owner. If a failing call replaced or
  // freed the record, held would be left with a dead pointer, so the pointer is compared as well
  // as the bytes.
  X509_PUBKEY *slot = held.get();
  // A key without a type has no algorithm to write, so the call fails after it has received valid
  // arguments. The two calls further down fail on a null slot and a null key instead.
  qtest::Pkey untyped(EVP_PKEY_new());
  EXPECT_EQ(X509_PUBKEY_set(&slot, untyped.get()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNSUPPORTED_ALGORITHM);
  ERR_clear_error();
  EXPECT_EQ(slot, held.get());
  EXPECT_EQ(qtest::encoded_hex(slot, i2d_X509_PUBKEY), named("ed448")["Spki"]);

  EXPECT_EQ(X509_PUBKEY_set(nullptr, untyped.get()), 0);
  EXPECT_EQ(X509_PUBKEY_set(&slot, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(slot, held.get());
}

TEST(PubkeyParts, OnlyTheGivenOutPointersAreWritten) {
  Pubkey pub = decode(qtest::unhex(named("ed25519")["Spki"]));
  // This pointer leads into pub's own storage, so pub has to outlive its use further down.
  const unsigned char *bytes = nullptr;
  // Bytes without a length pointer: nothing is written through null.
  EXPECT_EQ(X509_PUBKEY_get0_parts(nullptr, &bytes, nullptr, nullptr, pub.get()), 1);
  ASSERT_NE(bytes, nullptr);
  // Starts at a value no length can have, so 32 must have been written by the call. The object
  // returned on its own is the same one the algorithm holds, not a copy.
  int len = -1;
  X509_ALGOR *alg = nullptr;
  ASN1_OBJECT *obj = nullptr;
  EXPECT_EQ(X509_PUBKEY_get0_parts(&obj, nullptr, &len, &alg, pub.get()), 1);
  EXPECT_EQ(len, 32);
  EXPECT_EQ(OBJ_obj2nid(obj), EVP_PKEY_ED25519);
  EXPECT_EQ(alg->algorithm, obj);

  // Parts set by hand encode as given, with no unused bits.
  Pubkey made(X509_PUBKEY_new());
  // The bytes are copied into library memory because X509_PUBKEY_set0_parts takes the buffer over.
  // Handing it the borrowed pointer would give two records the same storage to free.
  auto *key = static_cast<unsigned char *>(KRVN_malloc(32));
  std::memcpy(key, bytes, 32);
  ASSERT_EQ(X509_PUBKEY_set0_parts(made.get(), OBJ_nid2obj(EVP_PKEY_ED25519), V_ASN1_UNDEF, nullptr, key, 32), 1);
  EXPECT_EQ(qtest::encoded_hex(made.get(), i2d_X509_PUBKEY), named("ed25519")["Spki"]);
}

TEST(PubkeyTyped, ReadersTakeTheirOwnTypeOnly) {
  const Bytes rsa = qtest::unhex(named("rsa")["Spki"]);
  const Bytes pss = qtest::unhex(named("rsa-pss")["Spki"]);
  const Bytes ec = qtest::unhex(named("p256")["Spki"]);
  const Bytes ed = qtest::unhex(named("ed25519")["Spki"]);
  const Bytes ed448 = qtest::unhex(named("ed448")["Spki"]);

  const unsigned char *p = rsa.data();
  RSA *r = d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(rsa.size()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(p, rsa.data() + rsa.size());
  EXPECT_EQ(qtest::encoded_hex(r, i2d_RSA_PUBKEY), named("rsa")["Spki"]);
  // The slot's old key is replaced.
  p = pss.data();
  // Passing &r gives the reader a slot that already holds a key: the old one is released and r
  // points to the new one, so a single RSA_free is enough. It also shows that the RSA reader
  // accepts an RSA-PSS record.
  EXPECT_NE(d2i_RSA_PUBKEY(&r, &p, static_cast<long>(pss.size())), nullptr);
  RSA_free(r);

  p = ec.data();
  // A reader refuses a record of another type and leaves p where it was. The EC reader next to it
  // relies on that, since it starts from the same pointer without resetting it.
  EXPECT_EQ(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(ec.size())), nullptr);
  EXPECT_EQ(p, ec.data());
  EC_KEY *k = d2i_EC_PUBKEY(nullptr, &p, static_cast<long>(ec.size()));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(qtest::encoded_hex(k, i2d_EC_PUBKEY), named("p256")["Spki"]);
  EC_KEY_free(k);

  p = ed448.data();
  // The two Edwards curves are kept apart as well: the Ed25519 reader turns down an Ed448 record,
  // and the reader for the right curve then takes it from the same position.
  EXPECT_EQ(krvn_d2i_ED25519_PUBKEY(nullptr, &p, static_cast<long>(ed448.size())), nullptr);
  EXPECT_EQ(p, ed448.data());
  ECX_KEY *x = krvn_d2i_ED448_PUBKEY(nullptr, &p, static_cast<long>(ed448.size()));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(qtest::encoded_hex(x, krvn_i2d_ED448_PUBKEY), named("ed448")["Spki"]);
  krvn_ecx_key_free(x);
  p = ed.data();
  x = krvn_d2i_ED25519_PUBKEY(nullptr, &p, static_cast<long>(ed.size()));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(qtest::encoded_hex(x, krvn_i2d_ED25519_PUBKEY), named("ed25519")["Spki"]);
  krvn_ecx_key_free(x);
  ERR_clear_error();

  // Encoding a null key gives length 0, not a negative error value.
  EXPECT_EQ(i2d_PublicKeyInfo(nullptr, nullptr), 0);
  EXPECT_EQ(i2d_RSA_PUBKEY(nullptr, nullptr), 0);
  EXPECT_EQ(i2d_EC_PUBKEY(nullptr, nullptr), 0);
}

// The EC reader makes a named curve's key without a key object: it must be
// the key object's key, read from the front of a longer input.
TEST(PubkeyTyped, EcReaderGivesTheKeyObjectsKeyAndStopsAtTheRecordsEnd) {
  Bytes der = qtest::unhex(named("p256")["Spki"]);
  const size_t record = der.size();
  // Two further bytes, a DER NULL, follow the record. A reader has to stop at the record's own
  // length and leave p in front of them.
  der.insert(der.end(), {0x05, 0x00});
  const long len = static_cast<long>(der.size());
  const unsigned char *p = der.data();
  EC_KEY *direct = d2i_EC_PUBKEY(nullptr, &p, len);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(p, der.data() + record);
  p = der.data();
  // The reference for comparison is the key object that the key method decodes from the same
  // bytes. EVP_PKEY_get1_EC_KEY adds a reference, so held needs its own free.
  qtest::Pkey pkey(krvn_d2i_PublicKeyInfo_legacy(nullptr, &p, len));
  ASSERT_NE(pkey, nullptr);
  EC_KEY *held = EVP_PKEY_get1_EC_KEY(pkey.get());
  ASSERT_NE(held, nullptr);
  const EC_GROUP *want = EC_KEY_get0_ec_group(held);
  // Both keys go through the same checks. For held, those against want and held compare it with
  // itself, so there the scalar and the encoding are what count. For direct, each line compares a
  // property that the shorter route has to set by itself: curve, group encoding, point form and
  // flags.
  for (const EC_KEY *k : {direct, held}) {
    SCOPED_TRACE(k == direct ? "direct" : "key object");
    const EC_GROUP *g = EC_KEY_get0_ec_group(k);
    EXPECT_EQ(EC_GROUP_get_curve_nid(g), EC_GROUP_get_curve_nid(want));
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g), EC_GROUP_get_asn1_flag(want));
    EXPECT_EQ(EC_KEY_get_point_conversion_form(k), EC_KEY_get_point_conversion_form(held));
    EXPECT_EQ(EC_KEY_get_encoding_flags(k), EC_KEY_get_encoding_flags(held));
    EXPECT_EQ(EC_KEY_get_flag_bits(k), EC_KEY_get_flag_bits(held));
    EXPECT_EQ(EC_KEY_get0_private_scalar(k), nullptr);
    EXPECT_EQ(qtest::encoded_hex(k, i2d_EC_PUBKEY), named("p256")["Spki"]);
  }
  EC_KEY_free(held);
  EC_KEY_free(direct);
}

TEST(PubkeyTyped, DsaWithoutParametersOnlyForThePlainReader) {
  const Bytes full = qtest::unhex(named("dsa")["Spki"]);
  const unsigned char *p = full.data();
  DSA *dsa = krvn_d2i_DSA_PUBKEY(nullptr, &p, static_cast<long>(full.size()));
  ASSERT_NE(dsa, nullptr);
  EXPECT_EQ(qtest::encoded_hex(dsa, i2d_DSA_PUBKEY), named("dsa")["Spki"]);
  DSA_free(dsa);

  // The same key with its parameters left to the issuer.
  Pubkey pub = decode(full);
  const unsigned char *bits = nullptr;
  int len = 0;
  // bits points into pub, so the bytes are duplicated before the second record takes them over.
  X509_PUBKEY_get0_parts(nullptr, &bits, &len, nullptr, pub.get());
  Pubkey bare(X509_PUBKEY_new());
  auto *copy = static_cast<unsigned char *>(KRVN_memdup(bits, static_cast<size_t>(len)));
  // V_ASN1_UNDEF leaves the parameters out of the algorithm identifier altogether, so the new
  // record carries the same public value without its domain parameters.
  ASSERT_EQ(X509_PUBKEY_set0_parts(bare.get(), OBJ_nid2obj(EVP_PKEY_DSA), V_ASN1_UNDEF, nullptr, copy, len), 1);
  unsigned char *der = nullptr;
  const int n = i2d_X509_PUBKEY(bare.get(), &der);
  ASSERT_GT(n, 0);
  const Bytes bare_der(der, der + n);
  KRVN_free(der);
  p = bare_der.data();
  // The stricter reader wants the parameters and refuses, with p unmoved. d2i_DSA_PUBKEY then
  // accepts the same bytes and moves p to the end.
  EXPECT_EQ(krvn_d2i_DSA_PUBKEY(nullptr, &p, n), nullptr);
  EXPECT_EQ(p, bare_der.data());
  dsa = d2i_DSA_PUBKEY(nullptr, &p, n);
  ASSERT_NE(dsa, nullptr);
  EXPECT_EQ(p, bare_der.data() + n);
  // Written back without parameters, as read.
  EXPECT_EQ(qtest::encoded_hex(dsa, i2d_DSA_PUBKEY), qtest::hex(bare_der.data(), bare_der.size()));
  DSA_free(dsa);
  ERR_clear_error();
}

TEST(PubkeyTyped, DhAndX942ReadersRefuseEachOther) {
  constexpr int kNidFfdhe2048 = 1126;
  DH *dh = DH_new_by_nid(kNidFfdhe2048);
  ASSERT_NE(dh, nullptr);
  ASSERT_EQ(DH_generate_key(dh), 1);
  unsigned char *out = nullptr;
  // A single key is written in both forms, so the two encodings differ by form and not by key
  // value. out is set back to null in between, since an encoder given a non-null pointer writes
  // there instead of allocating.
  const int plain_len = krvn_i2d_DH_PUBKEY(dh, &out);
  ASSERT_GT(plain_len, 0);
  const Bytes plain(out, out + plain_len);
  KRVN_free(out);
  out = nullptr;
  const int x942_len = krvn_i2d_DHx_PUBKEY(dh, &out);
  ASSERT_GT(x942_len, 0);
  const Bytes x942(out, out + x942_len);
  KRVN_free(out);

  const BIGNUM *pub = nullptr;
  // pub is borrowed from dh, which is why dh is freed only after the last comparison.
  DH_get0_key_pair(dh, &pub, nullptr);
  const unsigned char *p = plain.data();
  // The refused read leaves p at the start, and the matching reader carries on from there.
  EXPECT_EQ(krvn_d2i_DHx_PUBKEY(nullptr, &p, plain_len), nullptr);
  DH *back = krvn_d2i_DH_PUBKEY(nullptr, &p, plain_len);
  ASSERT_NE(back, nullptr);
  const BIGNUM *back_pub = nullptr;
  DH_get0_key_pair(back, &back_pub, nullptr);
  EXPECT_EQ(BN_cmp(back_pub, pub), 0);
  DH_free(back);

  p = x942.data();
  EXPECT_EQ(krvn_d2i_DH_PUBKEY(nullptr, &p, x942_len), nullptr);
  back = krvn_d2i_DHx_PUBKEY(nullptr, &p, x942_len);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qtest::encoded_hex(back, krvn_i2d_DHx_PUBKEY), qtest::hex(x942.data(), x942.size()));
  DH_free(back);
  DH_free(dh);
  ERR_clear_error();
}

TEST(PubkeySet, ProviderKeyIsWrittenAndHeld) {
  for (const char *type : {"ED25519", "X448"}) {
    SCOPED_TRACE(type);
    // This key is generated by a provider, not decoded by a key method. Setting it must still
    // produce a record, holding that same key object, whose bytes match what i2d_PublicKeyInfo
    // writes for the key directly.
    qtest::Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
    ASSERT_TRUE(key);
    X509_PUBKEY *slot = nullptr;
    ASSERT_EQ(X509_PUBKEY_set(&slot, key.get()), 1);
    Pubkey set(slot);
    EXPECT_EQ(X509_PUBKEY_get0(set.get()), key.get());
    unsigned char *der = nullptr;
    const int n = i2d_X509_PUBKEY(set.get(), &der);
    ASSERT_GT(n, 0);
    const Bytes bytes(der, der + n);
    KRVN_free(der);
    EXPECT_EQ(qtest::encoded_hex(key.get(), i2d_PublicKeyInfo), qtest::hex(bytes.data(), bytes.size()));
    // Read back, the key is the provider's key.
    Pubkey back = decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(EVP_PKEY_eq(X509_PUBKEY_get0(back.get()), key.get()), 1);
  }
}

// ---- keys of certificates, held by the providers ----

using Cert = qtest::CertPtr;

// Read once and kept, as with cases(). The issuer lookup below relies on this when it returns the
// address of an entry.
const std::vector<qtest::KatCase> &cert_cases() {
  static const std::vector<qtest::KatCase> all =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_pubkey/certtool_certs.txt");
  return all;
}

Cert cert_of(const qtest::KatCase &c) { return qtest::decode_cert(qtest::unhex(c["Cert"])); }

// The PEM form of der under label, read back by reader.
template <typename Reader>
qtest::Pkey from_pem(const char *label, const Bytes &der, Reader reader) {
  // Goes through a memory stream, so the key passes through PEM armour as it would in a file. The
  // empty header means no encryption. A failed write leaves key null, and the caller's assertion
  // reports it.
  BIO *bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return nullptr;
  qtest::Pkey key;
  if (PEM_write_bio(bio, label, "", der.data(), static_cast<long>(der.size())) > 0)
    key.reset(reader(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return key;
}


TEST(PubkeyProvider, CertificateKeyIsTheProvidersAndServesItsUsers) {
  for (const auto &c : cert_cases()) {
    SCOPED_TRACE(c.where());
    // A certificate case holds the certificate and a name. The matching private key, type number
    // and public-key record come from the case with the same name in cases().
    const qtest::KatCase &k = named(c["Name"]);
    Cert cert = cert_of(c);
    ASSERT_TRUE(cert);
    EVP_PKEY *key = X509_get0_public_key(cert.get());
    ASSERT_NE(key, nullptr);
    // A provider together with a null key method shows that the providers alone hold this key.
    EXPECT_NE(EVP_PKEY_get0_provider(key), nullptr);
    EXPECT_EQ(EVP_PKEY_get0_asn1(key), nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(key), std::stoi(k["Nid"]));
    EXPECT_EQ(qtest::encoded_hex(X509_get0_public_key_info(cert.get()), i2d_X509_PUBKEY), k["Spki"]);

    // The same key, read from PEM as a private and as a public key.
    const Bytes pkcs8 = qtest::unhex(k["Pkcs8"]);
    qtest::Pkey priv = from_pem("PRIVATE KEY", pkcs8, PEM_read_bio_PrivateKey);
    ASSERT_TRUE(priv);
    EXPECT_EQ(EVP_PKEY_eq(key, priv.get()), 1);
    EXPECT_EQ(X509_check_private_key(cert.get(), priv.get()), 1);
    qtest::Pkey pub = from_pem("PUBLIC KEY", qtest::unhex(k["Spki"]), PEM_read_bio_PUBKEY);
    ASSERT_TRUE(pub);
    EXPECT_EQ(EVP_PKEY_eq(key, pub.get()), 1);
    // Asked in both orders, because either operand may decide how the comparison is carried out.
    EXPECT_EQ(EVP_PKEY_eq(pub.get(), key), 1);
    Pubkey legacy_record = decode(qtest::unhex(k["Spki"]));
    EXPECT_EQ(X509_PUBKEY_equal(X509_get0_public_key_info(cert.get()), legacy_record.get()), 1);

    // Written again, the provider's key gives the bytes the key method
    // wrote, but for the hash identifiers of a PSS restriction.
    const std::string rewritten = c.has("Rewritten") ? c["Rewritten"] : k["Spki"];
    // Most expected bytes are the original record. A case may give its own in the field Rewritten,
    // for a key whose fresh encoding differs from the one in the certificate.
    EXPECT_EQ(qtest::encoded_hex(key, i2d_PublicKeyInfo), rewritten);
    X509_PUBKEY *slot = nullptr;
    ASSERT_EQ(X509_PUBKEY_set(&slot, key), 1);
    Pubkey set(slot);
    EXPECT_EQ(X509_PUBKEY_get0(set.get()), key);
    EXPECT_EQ(qtest::encoded_hex(set.get(), i2d_X509_PUBKEY), rewritten);

    // The signature checks with the issuer's key, as the issuer's
    // certificate holds it.
    Cert issuer = c["Issuer"] == c["Name"] ? nullptr : cert_of(*[&] {
      for (const auto &i : cert_cases())
        if (i["Name"] == c["Issuer"]) return &i;
      throw qtest::KatError("no issuer " + c["Issuer"]);
    }());
    // For a self-issued case no second certificate is decoded and the key checks its own
    // signature. Otherwise the signer is borrowed from issuer, which therefore has to live past
    // the verification.
    EVP_PKEY *signer = issuer ? X509_get0_public_key(issuer.get()) : key;
    ASSERT_NE(signer, nullptr);
    EXPECT_EQ(X509_verify(cert.get(), signer), 1);

    const std::string text = printed([&](BIO *b) { return EVP_PKEY_print_public(b, key, 4, nullptr); });
    EXPECT_NE(text.find("Public-Key"), std::string::npos) << text;
    EXPECT_EQ(text.find("unsupported"), std::string::npos) << text;
    // This call returns the same object with one more reference, which counted gives back. The key
    // in the certificate is not affected.
    qtest::Pkey counted(X509_get1_public_key(cert.get()));
    EXPECT_EQ(counted.get(), key);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Callers that take the type's own key object from a certificate's key.
TEST(PubkeyProvider, TypedKeyObjectsOfACertificateKey) {
  for (const char *name : {"rsa", "rsa-pss", "p256", "dsa"}) {
    SCOPED_TRACE(name);
    // Declared outside the search so that the certificate, which owns the key, lives to the end of
    // the iteration.
    Cert cert;
    for (const auto &c : cert_cases())
      if (c["Name"] == name) cert = cert_of(c);
    ASSERT_TRUE(cert);
    EVP_PKEY *key = X509_get0_public_key(cert.get());
    ASSERT_NE(key, nullptr);
    const Bytes spki = qtest::unhex(named(name)["Spki"]);
    unsigned char *der = nullptr;
    // der stays null when nothing is encoded, as for rsa-pss, and the byte comparison at the end
    // is then skipped. For that type, obtaining the RSA object is the whole check.
    int n = -1;
    if (std::string(name) == "p256") {
      // The get0 calls give a typed object that still belongs to the key, so none of the three
      // branches frees it.
      const EC_KEY *ec = EVP_PKEY_get0_EC_KEY(key);
      ASSERT_NE(ec, nullptr);
      n = i2d_EC_PUBKEY(ec, &der);
    } else if (std::string(name) == "dsa") {
      const DSA *dsa = EVP_PKEY_get0_DSA(key);
      ASSERT_NE(dsa, nullptr);
      n = i2d_DSA_PUBKEY(dsa, &der);
    } else {
      const RSA *rsa = EVP_PKEY_get0_RSA(key);
      ASSERT_NE(rsa, nullptr);
      // The PSS key's object carries no restriction of its own to write.
      if (std::string(name) == "rsa") n = i2d_RSA_PUBKEY(rsa, &der);
    }
    if (der != nullptr) {
      EXPECT_EQ(Bytes(der, der + n), spki);
      KRVN_free(der);
    }
  }
}

TEST(PubkeyProvider, ForcedLegacyDecodesThroughTheKeyMethod) {
  for (const auto &c : cases()) {
    SCOPED_TRACE(c.where());
    const Bytes spki = qtest::unhex(c["Spki"]);
    const unsigned char *p = spki.data();
    qtest::Pkey legacy(krvn_d2i_PublicKeyInfo_legacy(nullptr, &p, static_cast<long>(spki.size())));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(p, spki.data() + spki.size());
    // The reverse of the certificate keys: no provider, but a key method.
    EXPECT_EQ(EVP_PKEY_get0_provider(legacy.get()), nullptr);
    EXPECT_NE(EVP_PKEY_get0_asn1(legacy.get()), nullptr);

    // A record marked so keeps to the key method when decoded again.
    X509_PUBKEY *marked = X509_PUBKEY_new();
    ASSERT_NE(marked, nullptr);
    // The flag is set on an empty record that is then passed in for reuse. Decoding must fill this
    // same record, as the pointer comparison shows, and keep the flag, or the key would come from
    // the providers.
    marked->flag_force_legacy = 1;
    p = spki.data();
    ASSERT_EQ(d2i_X509_PUBKEY(&marked, &p, static_cast<long>(spki.size())), marked);
    // Ownership is taken only after the decode, because d2i may free or replace the record it is
    // given.
    Pubkey held(marked);
    ASSERT_NE(X509_PUBKEY_get0(marked), nullptr);
    EXPECT_NE(EVP_PKEY_get0_asn1(X509_PUBKEY_get0(marked)), nullptr);

    p = spki.data();
    qtest::Pkey provided(d2i_PublicKeyInfo(nullptr, &p, static_cast<long>(spki.size())));
    ASSERT_TRUE(provided);
    EXPECT_NE(EVP_PKEY_get0_provider(provided.get()), nullptr);
    // A key held by a provider and one held by its method must compare equal in either order,
    // although neither has the other's representation.
    EXPECT_EQ(EVP_PKEY_eq(provided.get(), legacy.get()), 1);
    EXPECT_EQ(EVP_PKEY_eq(legacy.get(), provided.get()), 1);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Loans are the thread's, innermost first, and only the lending opener
// borrows: a program's callback may reach another opener meanwhile.
TEST(PubkeyLoan, ALoanServesItsOwnOpenerInnermostFirst) {
  // first and same hold equal bytes at different addresses, which shows that a loan is found by
  // content. other differs in its last byte only.
  const unsigned char first[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  const unsigned char same[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  const unsigned char other[] = {0x30, 0x03, 0x02, 0x01, 0x06};
  X509_PUBKEY *outer = X509_PUBKEY_new(), *inner = X509_PUBKEY_new(), *again = X509_PUBKEY_new();
  ASSERT_TRUE(outer != nullptr && inner != nullptr && again != nullptr);
  // The loan entries live on the stack of this test, so each must be ended before the function
  // returns. They are ended in the reverse order of lending: c, b, a.
  krvn_spki_loan a, b, c;
  ASSERT_EQ(krvn_x509_pubkey_lend(&a, outer, first, sizeof first), 1);
  ASSERT_EQ(krvn_x509_pubkey_lend(&b, inner, other, sizeof other), 1);
  EXPECT_EQ(krvn_x509_pubkey_borrow(same, sizeof same), outer) << "equal bytes, not the same address";
  EXPECT_EQ(krvn_x509_pubkey_borrow(other, sizeof other), inner);
  EXPECT_EQ(krvn_x509_pubkey_borrow(first, sizeof first - 1), nullptr) << "a prefix is other bytes";
  // The same bytes are lent twice, so this loan hides the one for outer until it ends. After that,
  // outer is found again.
  ASSERT_EQ(krvn_x509_pubkey_lend(&c, again, first, sizeof first), 1);
  EXPECT_EQ(krvn_x509_pubkey_borrow(first, sizeof first), again) << "the innermost loan first";
  {
    // While this object is in scope the thread counts as a different opener and finds no loan,
    // even for matching bytes. Once the scope closes, the loans are visible as before.
    qtest::FreshOpener elsewhere;
    EXPECT_EQ(krvn_x509_pubkey_borrow(first, sizeof first), nullptr);
  }
  EXPECT_EQ(krvn_x509_pubkey_borrow(first, sizeof first), again);
  krvn_x509_pubkey_end_loan(&c);
  EXPECT_EQ(krvn_x509_pubkey_borrow(first, sizeof first), outer);
  krvn_x509_pubkey_end_loan(&b);
  krvn_x509_pubkey_end_loan(&a);
  EXPECT_EQ(krvn_x509_pubkey_borrow(first, sizeof first), nullptr);
  // Lending passes no ownership: the records are freed here, after their loans have ended.
  X509_PUBKEY_free(outer);
  X509_PUBKEY_free(inner);
  X509_PUBKEY_free(again);
}

TEST(PubkeyPrint, ItemPrinterShowsTheTwoFields) {
  Pubkey pub = decode(qtest::unhex(named("ed25519")["Spki"]));
  // The generic item printer is driven by the item description alone, so finding both field names
  // shows that the record still presents itself as a two-field structure.
  const std::string text = printed([&](BIO *b) {
    return ASN1_item_print(b, reinterpret_cast<ASN1_VALUE *>(pub.get()), 0, X509_PUBKEY_it(), nullptr);
  });
  EXPECT_NE(text.find("algorithm"), std::string::npos) << text;
  EXPECT_NE(text.find("public_key"), std::string::npos) << text;
}

// Whatever allocation fails, a decode either fails or gives the record the
// input holds, and a set either fails leaving the slot or holds the key.
TEST(PubkeyAllocFail, EveryStepFailsCleanly) {
  const Bytes spki = qtest::unhex(named("p256")["Spki"]);
  // Built before any fault is armed, so the failures hit only the decode and the set under test.
  qtest::Pkey priv = key_from_pkcs8(qtest::unhex(named("p256")["Pkcs8"]));
  ASSERT_TRUE(priv);
  bool fired = true;
  // Each round arms the fault one step later. The loop ends with the first round in which it no
  // longer fires, so the last round is an undisturbed run and the number of steps need not be
  // known.
  for (long step = 0; fired; step++) {
    SCOPED_TRACE(step);
    qx_fault_arm(step);
    const unsigned char *p = spki.data();
    Pubkey pub(d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
    X509_PUBKEY *slot = nullptr;
    const int set = X509_PUBKEY_set(&slot, priv.get());
    // The state is read first and the fault then disarmed, before any check runs, because building
    // the hex strings and reporting failures allocate memory too.
    fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    Pubkey held(slot);
    if (pub) {
      // Only the encoding is compared, not the key: a record may come out complete in its fields
      // while the key could not be made.
      EXPECT_EQ(qtest::encoded_hex(pub.get(), i2d_X509_PUBKEY), named("p256")["Spki"]);
    } else {
      EXPECT_EQ(p, spki.data());
    }
    // Success and a filled slot must go together. A failing call that left a half-made record in
    // the slot would break this, and so would a success without one.
    EXPECT_EQ(set == 1, slot != nullptr);
    if (set == 1) {
      EXPECT_EQ(X509_PUBKEY_get0(slot), priv.get());
    }
    ERR_clear_error();
  }
}

// What one way of reading a record left: whether a key came out, then the
// queued errors, oldest first. The queue is emptied.
std::string outcome(const char *what) {
  // Gives the word followed by one library/reason pair per error, so a missing key with a single
  // error of library 6 and reason 100 reads "none 6/100". The text is compared with the table as
  // it stands, which makes number and order of the errors count.
  std::string s = what;
  for (const auto &e : qtest::drain_errors())
    s += " " + std::to_string(ERR_GET_LIB(e.code)) + "/" + std::to_string(ERR_GET_REASON(e.code));
  return s;
}
// Chosen for bool arguments. A string literal goes to the overload above, since its conversion to
// a pointer ranks before the one to bool.
std::string outcome(bool key) { return outcome(key ? "key" : "none"); }

std::string record_outcome(const Bytes &der) {
  const unsigned char *p = der.data();
  // Three results are possible: "fail" when no record is made, "none" for a record without a key,
  // and "key". X509_PUBKEY_get0 runs before the queue is drained, so the error it raises for a
  // missing key is part of the text.
  Pubkey pub(d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
  if (!pub) return outcome("fail");
  return outcome(X509_PUBKEY_get0(pub.get()) != nullptr);
}

// Through the decoders alone, as any reader of unnamed DER goes.
std::string decoder_outcome(const Bytes &der) {
  EVP_PKEY *key = nullptr;
  KRVN_DECODER_CTX *dctx = KRVN_DECODER_CTX_new_for_pkey(&key, "DER", nullptr, nullptr, KRVN_KEYMGMT_SELECT_PUBLIC_KEY,
                                                         nullptr, nullptr);
  const unsigned char *p = der.data();
  size_t left = der.size();
  // The decoder stores its result through the address of key given to the context. A key counts
  // only if the call also succeeded, but held releases whatever was stored in either case.
  const bool ok = dctx != nullptr && KRVN_DECODER_from_data(dctx, &p, &left) != 0;
  KRVN_DECODER_CTX_free(dctx);
  const qtest::Pkey held(key);
  return outcome(ok && key != nullptr);
}

std::string typed_outcome(const std::string &type, const Bytes &der) {
  const unsigned char *p = der.data();
  const long len = static_cast<long>(der.size());
  // Any type other than "rsa" is read as an EC key.
  if (type == "rsa") {
    RSA *rsa = d2i_RSA_PUBKEY(nullptr, &p, len);
    RSA_free(rsa);
    return outcome(rsa != nullptr);
  }
  EC_KEY *ec = d2i_EC_PUBKEY(nullptr, &p, len);
  EC_KEY_free(ec);
  return outcome(ec != nullptr);
}

// Every way in reaches the same key, or the same errors in the same order,
// however the record is damaged.
TEST(PubkeyDamaged, EveryReaderKeepsItsKeyAndErrors) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_pubkey/spki_errors.txt")) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const Bytes der = qtest::unhex(c["Spki"]);
    // Starts each record with an empty queue. The three readers then run one after another without
    // further clearing, because each outcome drains the errors it reports.
    ERR_clear_error();
    EXPECT_EQ(record_outcome(der), c["Record"]);
    EXPECT_EQ(decoder_outcome(der), c["Decoder"]);
    EXPECT_EQ(typed_outcome(c["Type"], der), c["Typed"]);
  }
}

}  // namespace
