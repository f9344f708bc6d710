// Messages filled through the setters: digested data written through its
// chain encodes as the independent encoder's; the detached flag drops the
// inner octets; attributes replace in place; and the setters and stream
// hook refuse the types they do not serve.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "tests/pkcs7/pk7_fixture.h"

namespace {

using qtest::Bytes;
using qtest::P7Ptr;

// Fills messages through the setters and checks the result in the structure's fields and, for
// digested data, against stored DER bytes. A message is built in order: PKCS7_set_type selects the
// body, the digest and inner content are set on it, PKCS7_dataInit makes a write chain, and
// PKCS7_dataFinal moves what passed through the chain into the message. Refusals go through
// reason_after, which joins the return value and the error queue into one number and leaves the
// queue empty for the next check.
constexpr int kNidData = 21;
constexpr int kNidSigned = 22;
constexpr int kNidDigest = 25;
constexpr int kNidEncrypted = 26;
constexpr int kNidContentType = 50;
constexpr int kNidSigningTime = 52;

// Gives the reason of the newest PKCS7 error if the call returned what was expected, and -1
// otherwise, so one comparison checks both. A setter that returns 1 where 0 is due gives -1
// whatever the queue holds. The call under test is an argument, so it has already run when the
// queue is read.
int reason_after(int result, int expected_result) {
  const int reason = result == expected_result ? qtest::last_pkcs7_reason() : -1;
  ERR_clear_error();
  return reason;
}

TEST(Pkcs7Build, DigestedDataEncodesAsTheIndependentEncoder) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/pkcs7/structures.txt");
  ASSERT_GE(cases.size(), 2u);
  // The case is picked by position, so its name is pinned: a reordered file fails here and not as
  // a puzzling byte mismatch.
  ASSERT_EQ(cases[1]["Name"], "digested");
  P7Ptr p7(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(p7.get(), kNidDigest), 1);
  ASSERT_EQ(PKCS7_set_digest(p7.get(), EVP_sha256()), 1);
  ASSERT_EQ(PKCS7_content_new(p7.get(), kNidData), 1);
  BIO *chain = PKCS7_dataInit(p7.get(), nullptr);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(BIO_write(chain, "hello", 5), 5);
  // Pushes through anything a filter still holds before the digest is taken.
  ASSERT_EQ(BIO_flush(chain), 1);
  // The content lands in the inner data, the digest in the body.
  ASSERT_EQ(PKCS7_dataFinal(p7.get(), chain), 1);
  // PKCS7_dataFinal leaves the chain with its caller, so the whole of it is released here.
  BIO_free_all(chain);
  EXPECT_EQ(qtest::p7_der(p7.get()), qtest::unhex(cases[1]["Der"]));
}

TEST(Pkcs7Build, DetachingDropsTheInnerOctets) {
  P7Ptr p7(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(p7.get(), kNidSigned), 1);
  ASSERT_EQ(PKCS7_content_new(p7.get(), kNidData), 1);
  EXPECT_EQ(PKCS7_get_detached(p7.get()), 0);
  EXPECT_EQ(PKCS7_set_detached(p7.get(), 1), 1);
  // Detaching clears only the octets. The inner type stays, and a reader still learns what kind of
  // content was signed.
  EXPECT_EQ(p7->d.sign->contents->d.data, nullptr);
  EXPECT_EQ(OBJ_obj2nid(p7->d.sign->contents->type), kNidData);
  EXPECT_EQ(PKCS7_get_detached(p7.get()), 1);
  // Detached, the write chain ends in a sink.
  BIO *chain = PKCS7_dataInit(p7.get(), nullptr);
  ASSERT_NE(chain, nullptr);
  EXPECT_NE(BIO_find_type(chain, BIO_TYPE_NULL), nullptr);
  BIO_free_all(chain);
  // PKCS7_ctrl returns a long, hence the cast. An operation number it does not know must fail with
  // a reason, not pass quietly.
  EXPECT_EQ(reason_after(static_cast<int>(PKCS7_ctrl(p7.get(), 99, 0, nullptr)), 0), PKCS7_R_UNKNOWN_OPERATION);
}

TEST(Pkcs7Build, AttributesReplaceInPlace) {
  P7Ptr p7(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(p7.get(), kNidSigned), 1);
  PKCS7_SIGNER_INFO *si = PKCS7_SIGNER_INFO_new();
  ASSERT_NE(si, nullptr);
  // A null object asks for the default type, read back below as kNidData. Adding the content type
  // a second time is refused, whereas a second digest replaces the first.
  ASSERT_EQ(PKCS7_add_attrib_content_type(si, nullptr), 1);
  EXPECT_EQ(PKCS7_add_attrib_content_type(si, nullptr), 0);
  ASSERT_EQ(PKCS7_add0_attrib_signing_time(si, nullptr), 1);
  const unsigned char first[] = {1, 2, 3};
  const unsigned char second[] = {4, 5};
  ASSERT_EQ(PKCS7_add1_attrib_digest(si, first, sizeof(first)), 1);
  ASSERT_EQ(PKCS7_add1_attrib_digest(si, second, sizeof(second)), 1);
  // Content type, signing time and one digest make three. The second digest, {4, 5}, took the
  // place of {1, 2, 3} at index 2 instead of becoming a fourth entry.
  ASSERT_EQ(sk_X509_ATTRIBUTE_num(si->auth_attr), 3);
  EXPECT_EQ(qtest::octets(PKCS7_digest_from_attributes(si->auth_attr)), Bytes(second, second + 2));
  EXPECT_EQ(OBJ_obj2nid(X509_ATTRIBUTE_get0_object(sk_X509_ATTRIBUTE_value(si->auth_attr, 2))), 51);
  EXPECT_EQ(ASN1_TYPE_get(PKCS7_get_signed_attribute(si, kNidSigningTime)), V_ASN1_UTCTIME);
  EXPECT_EQ(OBJ_obj2nid(PKCS7_get_signed_attribute(si, kNidContentType)->value.object), kNidData);

  // A replaced list holds copies; unsigned attributes are their own list.
  KORVANE_STACK_OF(X509_ATTRIBUTE) *copy = si->auth_attr;
  // The test takes the list over here and frees it below. Left in si as well, it would be released
  // a second time by PKCS7_SIGNER_INFO_free.
  si->auth_attr = nullptr;
  ASSERT_EQ(PKCS7_set_attributes(si, copy), 1);
  EXPECT_EQ(sk_X509_ATTRIBUTE_num(si->unauth_attr), 3);
  // Different pointers show that si holds its own attributes, which is what allows copy to be
  // freed while si is still in use.
  EXPECT_NE(sk_X509_ATTRIBUTE_value(si->unauth_attr, 0), sk_X509_ATTRIBUTE_value(copy, 0));
  EXPECT_NE(PKCS7_get_attribute(si, kNidSigningTime), nullptr);
  // The signed and unsigned getters search separate lists, and the signed one is empty since it
  // was taken out of si.
  EXPECT_EQ(PKCS7_get_signed_attribute(si, kNidSigningTime), nullptr);
  sk_X509_ATTRIBUTE_pop_free(copy, X509_ATTRIBUTE_free);

  KORVANE_STACK_OF(X509_ALGOR) *caps = sk_X509_ALGOR_new_null();
  // A positive size is stored as an INTEGER parameter and 0 leaves the parameter out, so the
  // entries read back have 128 and a null parameter.
  ASSERT_EQ(PKCS7_simple_smimecap(caps, OBJ_sn2nid("RC2-CBC"), 128), 1);
  ASSERT_EQ(PKCS7_simple_smimecap(caps, OBJ_sn2nid("AES-128-CBC"), 0), 1);
  ASSERT_EQ(PKCS7_add_attrib_smimecap(si, caps), 1);
  // The attribute keeps its own encoded form, so the list can go before it is read back.
  // PKCS7_get_smimecap then builds a new list, which the caller frees too.
  sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
  KORVANE_STACK_OF(X509_ALGOR) *back = PKCS7_get_smimecap(si);
  ASSERT_EQ(sk_X509_ALGOR_num(back), 2);
  EXPECT_EQ(ASN1_INTEGER_get(sk_X509_ALGOR_value(back, 0)->parameter->value.integer), 128);
  EXPECT_EQ(sk_X509_ALGOR_value(back, 1)->parameter, nullptr);
  sk_X509_ALGOR_pop_free(back, X509_ALGOR_free);
  PKCS7_SIGNER_INFO_free(si);
}

TEST(Pkcs7Build, SettersRefuseOtherTypes) {
  P7Ptr data(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(data.get(), kNidData), 1);
  EXPECT_EQ(reason_after(PKCS7_set_digest(data.get(), EVP_sha256()), 0), PKCS7_R_WRONG_CONTENT_TYPE);
  EXPECT_EQ(reason_after(PKCS7_set_cipher(data.get(), EVP_aes_128_cbc()), 0), PKCS7_R_WRONG_CONTENT_TYPE);
  EXPECT_EQ(reason_after(PKCS7_set_content(data.get(), nullptr), 0), PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
  EXPECT_EQ(reason_after(static_cast<int>(PKCS7_set_detached(data.get(), 1)), 0),
            PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE);
  EXPECT_EQ(reason_after(PKCS7_set_type(data.get(), 1), 0), PKCS7_R_UNSUPPORTED_CONTENT_TYPE);

  P7Ptr encrypted(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(encrypted.get(), kNidEncrypted), 1);
  EXPECT_EQ(OBJ_obj2nid(encrypted->d.encrypted->enc_data->content_type), kNidData);
  unsigned char **boundary = nullptr;
  EXPECT_EQ(PKCS7_stream(&boundary, encrypted.get()), 0);
  // The pointer is turned into 0 or 1 to fit reason_after, with 0 meaning that no chain was made.
  EXPECT_EQ(reason_after(PKCS7_dataInit(encrypted.get(), nullptr) != nullptr, 0), PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
  P7Ptr digested(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(digested.get(), kNidDigest), 1);
  EXPECT_EQ(PKCS7_stream(&boundary, digested.get()), 0);

  // An EC signer with a digest no EC signature algorithm pairs with.
  qtest::CertPtr cert = qtest::load_cert("pkcs7/second_cert.der");
  qtest::Pkey key = qtest::load_key("pkcs7/second_key.der");
  PKCS7_SIGNER_INFO *si = PKCS7_SIGNER_INFO_new();
  // The refusal is -1 and not 0, so a caller that tests only for zero would take it for success.
  EXPECT_EQ(PKCS7_SIGNER_INFO_set(si, cert.get(), key.get(), EVP_md5()), -1);
  PKCS7_SIGNER_INFO_free(si);
  P7Ptr sd(PKCS7_new());
  ASSERT_EQ(PKCS7_set_type(sd.get(), kNidSigned), 1);
  EXPECT_EQ(PKCS7_add_signature(sd.get(), cert.get(), key.get(), EVP_md5()), nullptr);
  // A signer that could not be set up must not stay behind in the message.
  EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(sd->d.sign->signer_info), 0);
  ERR_clear_error();
}

}  // namespace
