// The small certificate-side types: exact round trips of their encodings,
// refusal of what is not their DER, and the fields a decoded value holds.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/der_hex.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Maps the Type field of the vector file to the item that drives the codec. The lookup uses at(),
// so an unknown type name raises an exception instead of passing unnoticed.
const std::map<std::string, const ASN1_ITEM *(*)(void)> kItems = {
    {"X509_ALGOR", X509_ALGOR_it},
    {"X509_ALGORS", X509_ALGORS_it},
    {"X509_SIG", X509_SIG_it},
    {"X509_VAL", X509_VAL_it},
    {"NETSCAPE_SPKAC", NETSCAPE_SPKAC_it},
    {"NETSCAPE_SPKI", NETSCAPE_SPKI_it},
    {"NETSCAPE_CERT_SEQUENCE", NETSCAPE_CERT_SEQUENCE_it},
};

using qtest::encoded_hex;

TEST(SmallTypes, EncodingsRoundTripByteExact) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/asn1_algor/small_types_der.txt");
  // Without this check a file that yields no records would let the loop run zero times and the
  // test pass.
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at("Type") + " " + c.at("DER"));
    const ASN1_ITEM *it = kItems.at(c.at("Type"))();
    const Bytes der = qtest::unhex(c.at("DER"));
    const unsigned char *p = der.data();
    ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
    // A refused encoding must give no value and leave the input pointer at the start, so that a
    // caller can try another type on the same bytes.
    if (c.has("Bad")) {
      EXPECT_EQ(v, nullptr);
      EXPECT_EQ(p, der.data());
      continue;
    }
    ASSERT_NE(v, nullptr);
    // The decoder must have consumed the whole input. Otherwise trailing bytes could be ignored
    // and the round trip would still look right for the part that was read.
    EXPECT_EQ(p, der.data() + der.size());
    unsigned char *out = nullptr;
    const int n = ASN1_item_i2d(v, &out, it);
    ASSERT_GT(n, 0);
    EXPECT_EQ(qtest::hex(out, static_cast<size_t>(n)), c.at("DER"));
    KRVN_free(out);
    ASN1_item_free(v, it);
  }
}

TEST(SmallTypes, TypedFunctionsReachTheirItems) {
  // The SHA-256 DigestInfo of the empty message (RFC 8017, section 9.2).
  const std::string hex =
      "3031300d060960864801650304020105000420e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca4"
      "95991b7852b855";
  const Bytes der = qtest::unhex(hex);
  const unsigned char *p = der.data();
  // Passing the address of a null pointer makes the decoder allocate the record and store it here
  // as well as return it.
  X509_SIG *sig = nullptr;
  ASSERT_NE(d2i_X509_SIG(&sig, &p, static_cast<long>(der.size())), nullptr);
  ASSERT_NE(sig, nullptr);
  const X509_ALGOR *alg = nullptr;
  const ASN1_OCTET_STRING *digest = nullptr;
  X509_SIG_get0(sig, &alg, &digest);
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), 672);
  EXPECT_EQ(ASN1_STRING_length(digest), 32);
  X509_ALGOR *malg = nullptr;
  ASN1_OCTET_STRING *mdigest = nullptr;
  // The getter that gives modifiable pointers is called once for each field, with null for the
  // other, to show that each output is optional. It must give the same objects as the const
  // getter, so nothing here is freed apart from sig.
  X509_SIG_getm(sig, &malg, nullptr);
  X509_SIG_getm(sig, nullptr, &mdigest);
  EXPECT_EQ(malg, alg);
  EXPECT_EQ(mdigest, digest);
  EXPECT_EQ(encoded_hex(sig, i2d_X509_SIG), hex);
  X509_SIG_free(sig);
}

TEST(SmallTypes, SignedKeyAndChallengeFields) {
  // The outer SEQUENCE holds three parts: the signed part with the public key and the challenge
  // (3032...), the signature algorithm (300d...) and the signature BIT STRING (030400010203).
  const Bytes der = qtest::unhex(
      "30493032301d300d06092a864886f70d0101010500030c003009020200c3020301000116114d6f7a696c6c614973"
      "4d79467269656e64300d06092a864886f70d0101040500030400010203");
  const unsigned char *p = der.data();
  NETSCAPE_SPKI *spki = d2i_NETSCAPE_SPKI(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(spki, nullptr);
  const ASN1_IA5STRING *ch = spki->spkac->challenge;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(ch)),
                        static_cast<size_t>(ASN1_STRING_length(ch))),
            "MozillaIsMyFriend");
  EXPECT_EQ(OBJ_obj2nid(spki->sig_algor.algorithm), 8);  // md5WithRSAEncryption
  // The BIT STRING has four content octets, but the first counts unused bits and is not part of
  // the data, which leaves 01 02 03.
  EXPECT_EQ(ASN1_STRING_length(spki->signature), 3);
  NETSCAPE_SPKI_free(spki);
}

TEST(SmallTypes, NewCertificateSequenceHasItsTypeAndNoCertificates) {
  // A new sequence already has its type object set, so it can be encoded at once. The certificate
  // list is null rather than empty, and is therefore left out: the 11 content bytes are the object
  // alone.
  NETSCAPE_CERT_SEQUENCE *seq = NETSCAPE_CERT_SEQUENCE_new();
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(OBJ_obj2nid(seq->type), 79);
  EXPECT_EQ(seq->certs, nullptr);
  EXPECT_EQ(encoded_hex(seq, i2d_NETSCAPE_CERT_SEQUENCE), "300b06096086480186f8420205");
  NETSCAPE_CERT_SEQUENCE_free(seq);
}

TEST(SmallTypes, ValidityAndIdentifierListThroughTypedFunctions) {
  X509_VAL *val = X509_VAL_new();
  ASSERT_NE(val, nullptr);
  // The form of the string picks the time type. Two year digits give a UTCTime (17, 13 characters)
  // and four give a GeneralizedTime (18, 15 characters). With their headers that makes 15 + 17 =
  // 32 content bytes, the 20 after the leading 30.
  ASSERT_EQ(ASN1_TIME_set_string(val->notBefore, "250101000000Z"), 1);
  ASSERT_EQ(ASN1_TIME_set_string(val->notAfter, "20500101000000Z"), 1);
  const std::string hex = encoded_hex(val, i2d_X509_VAL);
  EXPECT_EQ(hex, "3020170d3235303130313030303030305a180f32303530303130313030303030305a");
  X509_VAL_free(val);

  // Two identifiers in one list: sha256 with a NULL parameter (15 bytes) and rsaEncryption with
  // none (13 bytes), together 28, or 1c.
  const Bytes der = qtest::unhex("301c300d06096086480165030402010500300b06092a864886f70d010101");
  const unsigned char *p = der.data();
  X509_ALGORS *algs = d2i_X509_ALGORS(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(algs, nullptr);
  ASSERT_EQ(sk_X509_ALGOR_num(algs), 2);
  EXPECT_EQ(OBJ_obj2nid(sk_X509_ALGOR_value(algs, 0)->algorithm), 672);
  EXPECT_EQ(sk_X509_ALGOR_value(algs, 1)->parameter, nullptr);
  unsigned char *out = nullptr;
  const int n = i2d_X509_ALGORS(algs, &out);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Bytes(out, out + n), der);
  KRVN_free(out);
  // Frees the identifiers as well as the stack; freeing the stack alone would leak them.
  sk_X509_ALGOR_pop_free(algs, X509_ALGOR_free);
}

}  // namespace
