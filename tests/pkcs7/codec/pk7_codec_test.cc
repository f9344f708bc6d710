// Independent encodings decode into the body their content type selects
// and encode again byte for byte; an unknown type keeps its value as it
// came; the streamed form decodes to the same message.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"
#include "tests/pkcs7/pk7_fixture.h"

namespace {

using qtest::Bytes;
using qtest::P7Ptr;

// Runs stored DER vectors through the decoder, the encoder and PKCS7_dup and compares bytes, so a
// field lost on the way shows up as a different encoding. Decoding goes through decode_p7, which
// also expects the decoder to stop exactly at the end of its input, and encoding goes through
// p7_der. The field checks then reach into the d union by the member that the content type
// selects. The tests share only the vector files, but one takes its cases from structures.txt by
// position, so the order of entries there matters.
constexpr int kNidData = 21;
constexpr int kNidSigned = 22;
constexpr int kNidDigest = 25;
constexpr int kNidEncrypted = 26;
constexpr int kNidSha256 = 672;
constexpr int kNidAes128Cbc = 419;

TEST(Pkcs7Codec, StructuresRoundTripThroughTheirBodies) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/pkcs7/structures.txt");
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c["Name"]);
    const Bytes der = qtest::unhex(c["Der"]);
    P7Ptr p7 = qtest::decode_p7(der);
    ASSERT_NE(p7, nullptr);
    const int nid = std::stoi(c["Type"]);
    EXPECT_EQ(OBJ_obj2nid(p7->type), nid);
    // Type 0 in the vector file stands for an object without a known number. Such a message must
    // answer 1 here and a numbered type 0.
    EXPECT_EQ(PKCS7_type_is_other(p7.get()), nid == 0 ? 1 : 0);
    // d.ptr views the union without regard to type, so this one check covers whichever body was
    // selected.
    EXPECT_NE(p7->d.ptr, nullptr);
    EXPECT_EQ(qtest::p7_der(p7.get()), der);
    // The copy is encoded on its own, because a field lost in duplication would not show in the
    // original's bytes.
    P7Ptr copy(PKCS7_dup(p7.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qtest::p7_der(copy.get()), der);
  }
}

TEST(Pkcs7Codec, BodiesHoldTheirFields) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/pkcs7/structures.txt");
  // Cases 0 to 4 are indexed below, so a shorter file has to stop the test here.
  ASSERT_GE(cases.size(), 5u);
  P7Ptr data = qtest::decode_p7(qtest::unhex(cases[0]["Der"]));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(qtest::octets(data->d.data), qtest::text_bytes("hi"));
  // The same pointer is expected, not equal bytes: the getter lends the message's own string, and
  // the caller must not free it.
  EXPECT_EQ(PKCS7_get_octet_string(data.get()), data->d.data);

  P7Ptr digested = qtest::decode_p7(qtest::unhex(cases[1]["Der"]));
  ASSERT_NE(digested, nullptr);
  EXPECT_EQ(OBJ_obj2nid(digested->d.digest->md->algorithm), kNidSha256);
  EXPECT_EQ(OBJ_obj2nid(digested->d.digest->contents->type), kNidData);
  EXPECT_EQ(qtest::octets(digested->d.digest->contents->d.data), qtest::text_bytes("hello"));
  EXPECT_EQ(ASN1_STRING_length(digested->d.digest->digest), 32);

  P7Ptr encrypted = qtest::decode_p7(qtest::unhex(cases[2]["Der"]));
  ASSERT_NE(encrypted, nullptr);
  const PKCS7_ENC_CONTENT *ec = encrypted->d.encrypted->enc_data;
  EXPECT_EQ(OBJ_obj2nid(ec->content_type), kNidData);
  EXPECT_EQ(OBJ_obj2nid(ec->algorithm->algorithm), kNidAes128Cbc);
  // CBC with block padding yields whole 16-byte blocks, so 32 bytes are two blocks of ciphertext.
  EXPECT_EQ(ASN1_STRING_length(ec->enc_data), 32);
  // Ciphertext is not handed out as content: the getter gives null for this type although enc_data
  // is present.
  EXPECT_EQ(PKCS7_get_octet_string(encrypted.get()), nullptr);

  // The kept value of an unknown type is its octets only when it is an
  // OCTET STRING.
  P7Ptr octets = qtest::decode_p7(qtest::unhex(cases[3]["Der"]));
  ASSERT_NE(octets, nullptr);
  EXPECT_EQ(qtest::octets(PKCS7_get_octet_string(octets.get())), qtest::text_bytes("other"));
  P7Ptr integer = qtest::decode_p7(qtest::unhex(cases[4]["Der"]));
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(integer->d.other), V_ASN1_INTEGER);
  EXPECT_EQ(PKCS7_get_octet_string(integer.get()), nullptr);
}

TEST(Pkcs7Codec, CerttoolSignedDataRoundTrips) {
  const Bytes der = qtest::read_vector("pkcs7/certtool_attached.der");
  P7Ptr p7 = qtest::decode_p7(der);
  ASSERT_NE(p7, nullptr);
  // Has to hold before d.sign is read, since under another type the union holds a different
  // structure.
  ASSERT_EQ(OBJ_obj2nid(p7->type), kNidSigned);
  const PKCS7_SIGNED *sd = p7->d.sign;
  EXPECT_EQ(ASN1_INTEGER_get(sd->version), 1);
  ASSERT_EQ(sk_X509_ALGOR_num(sd->md_algs), 1);
  EXPECT_EQ(OBJ_obj2nid(sk_X509_ALGOR_value(sd->md_algs, 0)->algorithm), kNidSha256);
  EXPECT_EQ(sk_X509_num(sd->cert), 1);
  EXPECT_EQ(qtest::octets(sd->contents->d.data), qtest::read_vector("pkcs7/content.txt"));
  ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(sd->signer_info), 1);
  const PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(sd->signer_info, 0);
  EXPECT_EQ(ASN1_INTEGER_get(si->issuer_and_serial->serial), 4660);
  EXPECT_GT(sk_X509_ATTRIBUTE_num(si->auth_attr), 0);
  // The private key is no part of the encoding, so a decoded signer has none.
  EXPECT_EQ(si->pkey, nullptr);
  // The signer info points at the context inside its message, so it may be used only while p7
  // lives.
  EXPECT_EQ(si->ctx, &p7->ctx);
  EXPECT_EQ(qtest::p7_der(p7.get()), der);

  // Detached: the inner content info has no [0] at all.
  const Bytes detached_der = qtest::read_vector("pkcs7/certtool_detached.der");
  P7Ptr detached = qtest::decode_p7(detached_der);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(OBJ_obj2nid(detached->d.sign->contents->type), kNidData);
  // The type stays and only the content pointer is null, which is how a detached message differs
  // from one with empty content.
  EXPECT_EQ(detached->d.sign->contents->d.ptr, nullptr);
  EXPECT_EQ(qtest::p7_der(detached.get()), detached_der);
}

TEST(Pkcs7Codec, StreamedFormDecodesToTheSameMessage) {
  const Bytes der = qtest::read_vector("pkcs7/certtool_attached.der");
  P7Ptr p7 = qtest::decode_p7(der);
  ASSERT_NE(p7, nullptr);
  const Bytes ndef = qtest::der_with(i2d_PKCS7_NDEF, static_cast<const PKCS7 *>(p7.get()));
  ASSERT_GT(ndef.size(), 2u);
  // 0x30 is the tag of a constructed SEQUENCE. Followed by 0x80 it opens a structure that runs to
  // a 00 00 marker instead of for a counted length.
  EXPECT_EQ(ndef[0], 0x30);
  EXPECT_EQ(ndef[1], 0x80);  // indefinite length
  P7Ptr again = qtest::decode_p7(ndef);
  ASSERT_NE(again, nullptr);
  // Compared with der and not with ndef: the ordinary encoder writes definite lengths again,
  // whatever form was read.
  EXPECT_EQ(qtest::p7_der(again.get()), der);
}

TEST(Pkcs7Codec, ContextIsKeptAndLentToADecodedMessage) {
  P7Ptr holder(PKCS7_new_ex(nullptr, "provider=default"));
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->ctx.propq, nullptr);
  EXPECT_STREQ(holder->ctx.propq, "provider=default");
  const Bytes der = qtest::read_vector("pkcs7/certtool_attached.der");
  const unsigned char *p = der.data();
  // d2i_PKCS7 decodes into the object the slot already points to, so the smart pointer gives it up
  // first and p7 takes it over afterwards. The property query set on the holder must survive that
  // decoding.
  PKCS7 *slot = holder.release();
  ASSERT_EQ(d2i_PKCS7(&slot, &p, static_cast<long>(der.size())), slot);
  P7Ptr p7(slot);
  EXPECT_STREQ(p7->ctx.propq, "provider=default");
  EXPECT_EQ(qtest::p7_der(p7.get()), der);
}

}  // namespace
