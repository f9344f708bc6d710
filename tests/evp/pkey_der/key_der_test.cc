// Keys from and to DER: the key methods with certtool's RSA, DSA and EC
// keys (own forms, PKCS#8, public keys, domain parameters), the type the
// automatic reader tells from the shape, and the provider routes over the
// mock provider with the i2d output contract.
#include <gtest/gtest.h>

#include <climits>

#include "der_fixtures.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/pkey_der.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/bio.h"
#include "include/korvane/ec.h"

namespace {

using namespace dertest;

// Reads with a reader of the d2i shape and says how far it got.
template <class F>
EVP_PKEY *read_key(F d2i, const Bytes &der, long *consumed = nullptr) {
  // The reader moves p, a copy, while der stays put, so the difference between the two is the
  // number of bytes taken. A reader that fails without moving p gives 0.
  const unsigned char *p = der.data();
  EVP_PKEY *pk = d2i(&p, static_cast<long>(der.size()));
  if (consumed != nullptr) *consumed = static_cast<long>(p - der.data());
  return pk;
}

// Goes straight to the key method's reader, past any decoder, and has the two-argument shape that
// read_key calls.
EVP_PKEY *legacy_rsa(const unsigned char **p, long n) {
  return krvn_d2i_PrivateKey_legacy(EVP_PKEY_RSA, nullptr, p, n, nullptr, nullptr);
}

// The key method's reading, as a key held by no provider: the provider's
// EC key writes its bare point only through a blob encoder.
EVP_PKEY *legacy_ec(const unsigned char **p, long n) {
  return krvn_d2i_PrivateKey_legacy(EVP_PKEY_EC, nullptr, p, n, nullptr, nullptr);
}

// The ECPrivateKey inside a certtool PKCS#8 record.
Bytes ec_private_key(const qtest::KatCase &c) {
  // PKCS8_pkey_get0 only lends a pointer into p8, so the bytes are copied to out before p8 is
  // freed. A record that does not parse gives an empty result, which the callers notice when the
  // key read from it is null.
  PKCS8_PRIV_KEY_INFO *p8 = p8_from(qtest::unhex(c["Pkcs8"]));
  const unsigned char *k = nullptr;
  int len = 0;
  Bytes out;
  if (p8 != nullptr && PKCS8_pkey_get0(nullptr, &k, &len, nullptr, p8) == 1) out.assign(k, k + len);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return out;
}

// Both inputs hold the same key, so the expected output does not depend on the form that was read:
// the private key writes out in RSA's own form even after a PKCS#8 read.
TEST(KeyDerLegacy, RsaOwnAndPkcs8FormsReadThroughTheKeyMethod) {
  const RsaForms rsa = rsa_forms();
  // The RSA method reads the PKCS#8 form when its own form does not read.
  for (const Bytes *der : {&rsa.traditional, &rsa.pkcs8}) {
    long used = 0;
    EVP_PKEY *pk = read_key(legacy_rsa, *der, &used);
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(used, static_cast<long>(der->size()));
    EXPECT_EQ(encode(i2d_PrivateKey, pk), hex(rsa.traditional));
    EXPECT_EQ(encode(i2d_PublicKey, pk), hex(rsa.pub));
    // In the PKCS#8 round the attempt at RSA's own form fails first. An empty queue shows that
    // this failure leaves no error behind once the second attempt works.
    EXPECT_EQ(ERR_peek_error(), 0u);

    EVP_PKEY *pub =
        read_key([](const unsigned char **p, long n) { return d2i_PublicKey(EVP_PKEY_RSA, nullptr, p, n); }, rsa.pub,
                 &used);
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(used, static_cast<long>(rsa.pub.size()));
    // The comparison covers the public parts, so a key without a private half can equal the full
    // one.
    EXPECT_EQ(EVP_PKEY_eq(pk, pub), 1);
    EVP_PKEY_free(pub);
    EVP_PKEY_free(pk);
  }
}

TEST(KeyDerLegacy, PkcsEightOfAnotherTypeIsRefusedAndLeavesTheInputAlone) {
  const RsaForms rsa = rsa_forms();
  EVP_PKEY *mine = EVP_PKEY_new();
  // A second pointer to the same key: if the reader replaced or cleared slot, it would no longer
  // equal mine.
  EVP_PKEY *slot = mine;
  const unsigned char *p = rsa.pkcs8.data();
  EXPECT_EQ(krvn_d2i_PrivateKey_legacy(EVP_PKEY_DSA, &slot, &p, static_cast<long>(rsa.pkcs8.size()), nullptr, nullptr),
            nullptr);
  EXPECT_EQ(slot, mine);
  EXPECT_EQ(p, rsa.pkcs8.data());
  // After a refusal the caller still owns the key it passed in, so it is freed here, through the
  // pointer the reader never saw.
  EVP_PKEY_free(mine);
  // Errors stay queued for the thread. AProviderEcKeyLendsItsGroupToThePointReader expects an
  // empty queue without clearing it first, so tests that provoke a refusal tidy up after
  // themselves.
  ERR_clear_error();
}

TEST(KeyDerLegacy, TheAutomaticReaderTellsTheTypeFromTheShape) {
  const RsaForms rsa = rsa_forms();
  const auto ec = qtest::read_kat(vector_path("ec_keyio/certtool_pkcs8.txt"));
  struct Case {
    const char *what;
    Bytes der;
    int base_id;
  } cases[] = {
      {"RSA own form", rsa.traditional, EVP_PKEY_RSA},
      {"RSA PKCS#8", rsa.pkcs8, EVP_PKEY_RSA},
      {"DSA own form", read_file("dsa/certtool_dsa1024_priv.der"), EVP_PKEY_DSA},
      {"DSA PKCS#8", read_file("dsa/certtool_dsa1024_p8.der"), EVP_PKEY_DSA},
      {"EC own form", ec_private_key(ec.at(0)), EVP_PKEY_EC},
      {"EC PKCS#8", qtest::unhex(ec.at(0)["Pkcs8"]), EVP_PKEY_EC},
  };
  // Each type appears in both forms, since they are told apart differently: a type's own form only
  // by its layout, while PKCS#8 names its algorithm inside.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the empty queue expected below speaks for this input alone.
    ERR_clear_error();
    long used = 0;
    EVP_PKEY *pk = read_key([](const unsigned char **p, long n) { return d2i_AutoPrivateKey(nullptr, p, n); }, c.der,
                            &used);
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(pk), c.base_id);
    // The whole input must be taken. A smaller count would mean that the reader stopped early or
    // stepped over only part of the record.
    EXPECT_EQ(used, static_cast<long>(c.der.size()));
    // What was read is a private key that writes out again.
    EXPECT_NE(encode(i2d_PrivateKey, pk), "<fail>");
    EXPECT_EQ(ERR_peek_error(), 0u);
    EVP_PKEY_free(pk);
  }
}

TEST(KeyDerLegacy, ACallersKeyIsReplacedOnSuccessOnly) {
  const RsaForms rsa = rsa_forms();
  EVP_PKEY *slot = EVP_PKEY_new();
  const unsigned char *p = rsa.pkcs8.data();
  EVP_PKEY *got = d2i_AutoPrivateKey(&slot, &p, static_cast<long>(rsa.pkcs8.size()));
  ASSERT_NE(got, nullptr);
  // The test keeps no other pointer to the empty key it passed in. From here slot and got name one
  // object, which takes a single free.
  EXPECT_EQ(slot, got);
  EXPECT_EQ(EVP_PKEY_get_base_id(got), EVP_PKEY_RSA);

  const Bytes junk = {0x30, 0x03, 0x02, 0x01, 0x00};
  // The second read starts with the RSA key in slot. Failure must leave that key in place and p at
  // the start of the input, so a caller can try another reader on the same bytes.
  p = junk.data();
  EXPECT_EQ(d2i_AutoPrivateKey(&slot, &p, static_cast<long>(junk.size())), nullptr);
  EXPECT_EQ(slot, got);
  EXPECT_EQ(p, junk.data());
  EVP_PKEY_free(slot);
  ERR_clear_error();
}

TEST(KeyDerLegacy, TypesWithoutAReaderAreRefused) {
  const RsaForms rsa = rsa_forms();
  // These bytes are a valid RSA public key, so the refusal comes from the type asked for and not
  // from the input.
  const unsigned char *p = rsa.pub.data();
  ERR_clear_error();
  EXPECT_EQ(d2i_PublicKey(EVP_PKEY_X25519, nullptr, &p, static_cast<long>(rsa.pub.size())), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE);

  // A type without a name skips the decoders; the key methods refuse it.
  p = rsa.traditional.data();
  ERR_clear_error();
  EXPECT_EQ(d2i_PrivateKey(99999, nullptr, &p, static_cast<long>(rsa.traditional.size())), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE);
  ERR_clear_error();
}

TEST(KeyDerLegacy, EcPublicPointNeedsTheGroupOfTheKeyGiven) {
  const auto ec = qtest::read_kat(vector_path("ec_keyio/certtool_pkcs8.txt"));
  for (const qtest::KatCase &c : ec) {
    SCOPED_TRACE(c.where());
    const Bytes own = ec_private_key(c);
    EVP_PKEY *priv = read_key(legacy_ec, own);
    ASSERT_NE(priv, nullptr);
    // The bare point is an octet string without a curve name, which is why reading it back needs a
    // group from elsewhere.
    const std::string point_hex = encode(i2d_PublicKey, priv);
    ASSERT_NE(point_hex, "<fail>");
    // The hex has two digits to a byte, so this is the first octet; 04 marks an uncompressed
    // point.
    EXPECT_EQ(point_hex.substr(0, 2), "04");
    const Bytes point = qtest::unhex(point_hex);

    // The parameters come from the key the caller hands in.
    EVP_PKEY *params = EVP_PKEY_new();
    // Gives the empty key the group of priv but not its public point, so the point compared below
    // can only come from the read.
    ASSERT_EQ(EVP_PKEY_copy_parameters(params, priv), 1);
    EVP_PKEY *slot = params;
    const unsigned char *p = point.data();
    // Unlike the automatic private-key reader's slot, the key handed in is filled and returned
    // itself. params and slot therefore stay one object, freed once.
    ASSERT_EQ(d2i_PublicKey(EVP_PKEY_EC, &slot, &p, static_cast<long>(point.size())), params);
    EXPECT_EQ(p, point.data() + point.size());
    EXPECT_EQ(EVP_PKEY_eq(params, priv), 1);

    // Without them there is no point to read.
    p = point.data();
    ERR_clear_error();
    EXPECT_EQ(d2i_PublicKey(EVP_PKEY_EC, nullptr, &p, static_cast<long>(point.size())), nullptr);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_ASN1_LIB));
    ERR_clear_error();
    EVP_PKEY_free(params);
    EVP_PKEY_free(priv);
  }
}

TEST(KeyDerLegacy, AProviderEcKeyLendsItsGroupToThePointReader) {
  const qtest::KatCase c = qtest::read_kat(vector_path("ec_keyio/certtool_pkcs8.txt")).at(0);
  // The key generated below is on P-256, another name for secp256r1. With a vector on a different
  // curve the point would not fit the lent group.
  ASSERT_EQ(c["Curve"], "secp256r1");
  const Bytes own = ec_private_key(c);
  EVP_PKEY *priv = read_key(legacy_ec, own);
  ASSERT_NE(priv, nullptr);
  const Bytes point = qtest::unhex(encode(i2d_PublicKey, priv));

  EVP_PKEY_CTX *gen = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  ASSERT_NE(gen, nullptr);
  EVP_PKEY *slot = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen_init(gen), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_group_name(gen, "P-256"), 1);
  ASSERT_EQ(EVP_PKEY_generate(gen, &slot), 1);
  EVP_PKEY_CTX_free(gen);
  // Makes sure that the key is held by a provider; otherwise this would only repeat the legacy
  // case above.
  ASSERT_NE(slot->keymgmt, nullptr);
  EVP_PKEY *const given = slot;
  const unsigned char *p = point.data();
  ASSERT_EQ(d2i_PublicKey(EVP_PKEY_EC, &slot, &p, static_cast<long>(point.size())), given);
  // The generated key had a random point of its own, so equality with priv shows that the read
  // replaced it.
  EXPECT_EQ(EVP_PKEY_eq(slot, priv), 1);
  // The provider key writes its point back through the default
  // provider's blob encoder.
  EXPECT_EQ(qtest::unhex(encode(i2d_PublicKey, slot)), point);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(slot);
  EVP_PKEY_free(priv);
}

TEST(KeyDerLegacy, DsaDomainParametersReadAndWriteBack) {
  const Bytes der = read_file("dsa/certtool_dsa2048_params.der");
  long used = 0;
  EVP_PKEY *pk = read_key([](const unsigned char **p, long n) { return d2i_KeyParams(EVP_PKEY_DSA, nullptr, p, n); },
                          der, &used);
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(used, static_cast<long>(der.size()));
  EXPECT_EQ(encode(i2d_KeyParams, pk), hex(der));

  // The same through streams.
  BIO *out = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_KeyParams_bio(out, pk), 1);
  // A memory BIO serves both directions: the reader takes from out what the writer has just put
  // there.
  EVP_PKEY *again = d2i_KeyParams_bio(EVP_PKEY_DSA, nullptr, out);
  ASSERT_NE(again, nullptr);
  // Only parameters are compared, because neither key has a public or private value.
  EXPECT_EQ(EVP_PKEY_parameters_eq(pk, again), 1);
  EVP_PKEY_free(again);
  BIO_free(out);

  // A type without a parameter reader.
  const unsigned char *p = der.data();
  ERR_clear_error();
  EXPECT_EQ(d2i_KeyParams(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size())), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_UNSUPPORTED_TYPE);
  ERR_clear_error();
  EVP_PKEY_free(pk);
}

using KeyDerProviders = MockProvider;

TEST_F(KeyDerProviders, TheStructureFollowsWhatTheInputIs) {
  const RsaForms rsa = rsa_forms();
  decoder(0, "PrivateKeyInfo", "");
  decoder(1, "type-specific", "");
  // Decoders are offered before the load, because t0 is loaded with what the test has offered by
  // then.
  pc.load(0, "t0");
  long used = 0;
  EVP_PKEY *pk = read_key(
      [this](const unsigned char **p, long n) { return d2i_AutoPrivateKey_ex(nullptr, p, n, pc.ctx, nullptr); },
      rsa.pkcs8, &used);
  ASSERT_NE(pk, nullptr);
  // A key read by the key methods has no key manager, so this tells the decoder route from the
  // fallback.
  ASSERT_NE(pk->keymgmt, nullptr);
  EXPECT_EQ(used, static_cast<long>(rsa.pkcs8.size()));
  EXPECT_EQ(dermock::g_decoders[0].decodes, 1);
  // The counters add up across both reads of this test. The PKCS#8 input must not reach the
  // type-specific decoder, whose count then goes from 0 to 1 with the second read.
  EXPECT_EQ(dermock::g_decoders[1].decodes, 0);
  EVP_PKEY_free(pk);

  pk = read_key(
      [this](const unsigned char **p, long n) {
        return d2i_PrivateKey_ex(EVP_PKEY_RSA, nullptr, p, n, pc.ctx, nullptr);
      },
      rsa.traditional, &used);
  ASSERT_NE(pk, nullptr);
  ASSERT_NE(pk->keymgmt, nullptr);
  // The mock decoder sets the key's value to the length of what it read, so this shows that the
  // entire input reached it.
  EXPECT_EQ(pkeymock::key_value(pk->keydata), static_cast<int>(rsa.traditional.size()));
  EXPECT_EQ(dermock::g_decoders[1].decodes, 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(pk);
}

// An untyped read names the type from the outer structure before it asks
// a decoder: the RSA decoder is asked for the RSA key alone, and the EC
// key, which no decoder of this provider takes, is read by the key method
// without a refusal left behind.
TEST_F(KeyDerProviders, TheShapeNamesTheTypeBeforeAnyDecoderIsAsked) {
  const RsaForms rsa = rsa_forms();
  const auto ec = qtest::read_kat(vector_path("ec_keyio/certtool_pkcs8.txt"));
  decoder(1, "type-specific", "");
  pc.load(0, "t0");
  auto untyped = [this](const unsigned char **p, long n) { return d2i_AutoPrivateKey_ex(nullptr, p, n, pc.ctx, nullptr); };
  ERR_clear_error();
  EVP_PKEY *pk = read_key(untyped, ec_private_key(ec.at(0)));
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(pk), EVP_PKEY_EC);
  // The only decoder on offer is for "RSA". Once the shape has said EC it is not asked, so the
  // later count of 1 belongs to the RSA read alone.
  EXPECT_EQ(dermock::g_decoders[1].decodes, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(pk);
  pk = read_key(untyped, rsa.traditional);
  ASSERT_NE(pk, nullptr);
  ASSERT_NE(pk->keymgmt, nullptr);
  EXPECT_EQ(dermock::g_decoders[1].decodes, 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(pk);
}

TEST_F(KeyDerProviders, AKeyWithoutItsPrivateHalfFallsToTheKeyMethods) {
  const RsaForms rsa = rsa_forms();
  decoder(0, "type-specific", "");
  // Makes the mock hand up a key of value -1, for which km_has denies a private half. The decoding
  // itself succeeds, yet the key does not serve a private-key read.
  dermock::g_decoders[0].public_only = true;
  pc.load(0, "t0");
  EVP_PKEY *mine = EVP_PKEY_new();
  EVP_PKEY *slot = mine;
  const unsigned char *p = rsa.traditional.data();
  EVP_PKEY *pk = d2i_PrivateKey_ex(EVP_PKEY_RSA, &slot, &p, static_cast<long>(rsa.traditional.size()), pc.ctx, nullptr);
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(dermock::g_decoders[0].decodes, 1);
  // One decode and no key manager together show the order: the provider was tried, its key was
  // dropped, and the key method read the same input.
  EXPECT_EQ(pk->keymgmt, nullptr);
  EXPECT_EQ(slot, pk);
  EXPECT_EQ(encode(i2d_PrivateKey, pk), hex(rsa.traditional));
  EVP_PKEY_free(pk);
  ERR_clear_error();
}

TEST_F(KeyDerProviders, ProviderEncodingMeasuresAllocatesOrWritesInPlace) {
  const RsaForms rsa = rsa_forms();
  encoder(0, "DER", "type-specific", rsa.traditional);
  // provider_key loads t0 itself, so the encoder has to be offered before this call. The value 3
  // never shows in the output: the mock encoder writes the bytes it was given.
  EVP_PKEY *pk = provider_key(3);
  ASSERT_NE(pk, nullptr);
  const int n = static_cast<int>(rsa.traditional.size());

  // Without an output pointer only the length is reported.
  EXPECT_EQ(i2d_PrivateKey(pk, nullptr), n);
  unsigned char *alloc = nullptr;
  // A pointer to null asks for a buffer. alloc is left at its start, not past the end, so it can
  // be read and then freed.
  ASSERT_EQ(i2d_PrivateKey(pk, &alloc), n);
  EXPECT_EQ(Bytes(alloc, alloc + n), rsa.traditional);
  KRVN_free(alloc);
  // Four bytes more than needed, all 0xAA, so that a write past the encoding shows up at buf[n].
  Bytes buf(n + 4, 0xAA);
  unsigned char *at = buf.data();
  ASSERT_EQ(i2d_PrivateKey(pk, &at), n);
  // Writing into the caller's buffer moves the pointer past the encoding, so that several can be
  // written one after another.
  EXPECT_EQ(at, buf.data() + n);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), rsa.traditional);
  EXPECT_EQ(buf[n], 0xAA);
  EXPECT_EQ(dermock::g_encoders[0].selection, KRVN_KEYMGMT_SELECT_ALL);
  EVP_PKEY_free(pk);
}

TEST_F(KeyDerProviders, EachOutputIsTriedInTurnAndNoneIsUnsupported) {
  const RsaForms rsa = rsa_forms();
  encoder(0, "DER", "PrivateKeyInfo", rsa.pkcs8);
  encoder(1, "blob", nullptr, rsa.pub);
  EVP_PKEY *pk = provider_key(3);
  ASSERT_NE(pk, nullptr);
  // No type-specific encoder is on offer, so the private key comes out in the next form tried,
  // PKCS#8. The public key likewise ends at the blob encoder.
  EXPECT_EQ(encode(i2d_PrivateKey, pk), hex(rsa.pkcs8));
  EXPECT_EQ(encode(i2d_PublicKey, pk), hex(rsa.pub));
  EXPECT_EQ(dermock::g_encoders[1].selection, KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS);
  ERR_clear_error();
  // Neither encoder serves parameters alone, so even a request for the length fails, with -1
  // rather than 0.
  EXPECT_EQ(i2d_KeyParams(pk, nullptr), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ASN1_R_UNSUPPORTED_TYPE);
  EVP_PKEY_free(pk);
  ERR_clear_error();
}

}  // namespace
