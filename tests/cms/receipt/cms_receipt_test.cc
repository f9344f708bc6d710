// Signed receipts: requests, a receipt signed for a received signer and
// verified against the requesting message, and each mismatch with the
// reason it ends with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/objects.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;
using qtest::StorePtr;
using qtest::Signer;
using qtest::signer;

// Lets a unique_ptr release a request through the toolkit's own function.
struct RequestFree {
  void operator()(CMS_ReceiptRequest *rr) const { CMS_ReceiptRequest_free(rr); }
};
using RequestPtr = std::unique_ptr<CMS_ReceiptRequest, RequestFree>;

const Bytes kText = qtest::text_bytes("please confirm\n");

// Borrowed from ci, so it is valid only as long as the message is.
CMS_SignerInfo *first(CMS_ContentInfo *ci) { return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(ci), 0); }

// Names the party receipts go to.
KORVANE_STACK_OF(GENERAL_NAMES) *receipts_to() {
  // Builds a list holding one list of names, which holds one e-mail name. Each set0 or push passes
  // its item to the container, so the caller is left owning just the outer list, and the create0
  // call then takes that.
  GENERAL_NAMES *names = sk_GENERAL_NAME_new_null();
  GENERAL_NAME *gn = GENERAL_NAME_new();
  ASN1_IA5STRING *mail = ASN1_IA5STRING_new();
  // A length of -1 means that the text is measured up to its terminating zero.
  ASN1_STRING_set(mail, "sender@example.org", -1);
  GENERAL_NAME_set0_value(gn, GEN_EMAIL, mail);
  sk_GENERAL_NAME_push(names, gn);
  KORVANE_STACK_OF(GENERAL_NAMES) *list = sk_GENERAL_NAMES_new_null();
  sk_GENERAL_NAMES_push(list, names);
  return list;
}

// A message signed by s asking for a receipt, as its receiver reads it.
CiPtr requesting(const Signer &s, const Bytes &id = {}) {
  BIO *in = BIO_new_mem_buf(kText.data(), static_cast<int>(kText.size()));
  // CMS_PARTIAL puts off the signature. The request is a signed attribute, so it has to be added
  // before CMS_final computes the signature over the attributes.
  CiPtr ci(CMS_sign(s.cert.get(), s.key.get(), nullptr, nullptr, CMS_PARTIAL | CMS_BINARY));
  // An empty id becomes a null pointer with length 0, which makes the toolkit generate an
  // identifier.
  RequestPtr rr(CMS_ReceiptRequest_create0(id.empty() ? nullptr : qtest::toolkit_bytes(id),
                                           static_cast<int>(id.size()), 0, nullptr, receipts_to()));
  // The chain stops at the first failure, so first() is never called on a null message. The add1
  // call stores its own encoding of the request, which leaves rr to free the original.
  const bool ok = ci != nullptr && rr != nullptr && CMS_add1_ReceiptRequest(first(ci.get()), rr.get()) == 1 &&
                  CMS_final(ci.get(), in, nullptr, CMS_BINARY) == 1;
  BIO_free(in);
  return ok ? qtest::decode_ci(qtest::message_der(ci.get())) : nullptr;
}

// Signs the receipt for the first signer of req, then decodes its DER so that tests see it as the
// sender would.
CiPtr receipt_for(CMS_ContentInfo *req, const Signer &by) {
  CiPtr r(CMS_sign_receipt(first(req), by.cert.get(), by.key.get(), nullptr, 0));
  return r != nullptr ? qtest::decode_ci(qtest::message_der(r.get())) : nullptr;
}

TEST(CmsReceipt, RequestsAndTheirValues) {
  RequestPtr a(CMS_ReceiptRequest_create0(nullptr, 0, 1, nullptr, receipts_to()));
  RequestPtr b(CMS_ReceiptRequest_create0(nullptr, 0, 1, nullptr, receipts_to()));
  ASN1_STRING *ida = nullptr, *idb = nullptr;
  // Starts at a value the accessor would not return here, so the check for 1 shows that it was
  // written.
  int all = 7;
  KORVANE_STACK_OF(GENERAL_NAMES) *list = nullptr, *to = nullptr;
  CMS_ReceiptRequest_get0_values(a.get(), &ida, &all, &list, &to);
  CMS_ReceiptRequest_get0_values(b.get(), &idb, nullptr, nullptr, nullptr);
  ASSERT_EQ(ASN1_STRING_length(ida), 32);
  // Generated identifiers are random, so two requests made alike must still differ.
  EXPECT_NE(qtest::octets(ida), qtest::octets(idb));
  EXPECT_EQ(all, 1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(sk_GENERAL_NAMES_num(to), 1);
  // Each list is built by its own call because the request takes over both; sharing one would free
  // it twice.
  RequestPtr listed(CMS_ReceiptRequest_create0(qtest::toolkit_bytes(qtest::text_bytes("id-1")), 4, 0,
                                               receipts_to(), receipts_to()));
  CMS_ReceiptRequest_get0_values(listed.get(), &ida, &all, &list, nullptr);
  EXPECT_EQ(qtest::octets(ida), qtest::text_bytes("id-1"));
  // With an explicit list of receipt givers the all-or-first choice does not apply, and the
  // accessor reports -1.
  EXPECT_EQ(all, -1);
  EXPECT_EQ(sk_GENERAL_NAMES_num(list), 1);

  // Added as a signed attribute and read back the same.
  const Signer s = signer("p256");
  CiPtr ci = requesting(s, qtest::text_bytes("id-1"));
  ASSERT_NE(ci, nullptr);
  CMS_ReceiptRequest *got = nullptr;
  ASSERT_EQ(CMS_get1_ReceiptRequest(first(ci.get()), &got), 1);
  // The get1 call returns a structure the caller owns, so it is wrapped at once.
  RequestPtr owned(got);
  CMS_ReceiptRequest_get0_values(got, &ida, &all, nullptr, nullptr);
  EXPECT_EQ(qtest::octets(ida), qtest::text_bytes("id-1"));
  EXPECT_EQ(all, 0);
  CiPtr plain(CMS_sign(s.cert.get(), s.key.get(), nullptr, nullptr, CMS_PARTIAL));
  // A signer without the attribute gives 0, and the output pointer may be null when just the
  // presence matters.
  EXPECT_EQ(CMS_get1_ReceiptRequest(first(plain.get()), nullptr), 0);
}

TEST(CmsReceipt, SignedAndVerified) {
  const Signer sender = signer("p256"), receiver = signer("rsa");
  CiPtr req = requesting(sender);
  ASSERT_NE(req, nullptr);
  CiPtr r = receipt_for(req.get(), receiver);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(OBJ_obj2nid(CMS_get0_eContentType(r.get())), OBJ_sn2nid("id-smime-ct-receipt"));
  EXPECT_EQ(CMS_is_detached(r.get()), 0);
  StorePtr store = qtest::store_of(receiver.cert.get());
  // The receipt carries its content, so these two flags do not suit it. Passing them shows that
  // they do not get in the way of verification.
  EXPECT_EQ(CMS_verify_receipt(r.get(), req.get(), nullptr, store.get(), CMS_DETACHED | CMS_TEXT), 1);
  // The receipt's own signature is checked first.
  StorePtr wrong = qtest::store_of(sender.cert.get());
  CiPtr again = receipt_for(req.get(), receiver);
  // The store trusts just the sender, so the receiver's certificate finds no trusted issuer and
  // the matching receipt is still refused.
  EXPECT_LE(CMS_verify_receipt(again.get(), req.get(), nullptr, wrong.get(), 0), 0);
  // Without a request there is nothing to answer; without key nothing signs.
  BIO *in = BIO_new_mem_buf(kText.data(), static_cast<int>(kText.size()));
  CiPtr plain = qtest::decode_ci(
      qtest::message_der(CiPtr(CMS_sign(sender.cert.get(), sender.key.get(), nullptr, in, CMS_BINARY)).get()));
  BIO_free(in);
  ERR_clear_error();
  EXPECT_EQ(CMS_sign_receipt(first(plain.get()), receiver.cert.get(), receiver.key.get(), nullptr, 0), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_RECEIPT_REQUEST);
  ERR_clear_error();
  // The request is valid here, so the missing key is the cause of the refusal.
  EXPECT_EQ(CMS_sign_receipt(first(req.get()), receiver.cert.get(), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_KEY_OR_CERT);
}

// Each way a receipt can fail to answer the request, by its reason.
TEST(CmsReceipt, MismatchesAndTheirReasons) {
  const Signer sender = signer("p256"), receiver = signer("rsa"), third = signer("dsa");
  CiPtr req = requesting(sender);
  ASSERT_NE(req, nullptr);
  // Returns 0 for a match and otherwise the reason. It calls the comparison directly, without the
  // receipt's own signature check, so receipts edited after signing still reach the step under
  // test.
  const auto check = [&](CMS_ContentInfo *r, CMS_ContentInfo *o) {
    ERR_clear_error();
    const int ok = krvn_cms_Receipt_verify(r, o);
    return ok == 1 ? 0 : qtest::last_reason_of(ERR_LIB_CMS);
  };
  {
    SCOPED_TRACE("two signers");
    // Kept as built and not decoded, so that a second signer can be added to it.
    CiPtr r(CMS_sign_receipt(first(req.get()), receiver.cert.get(), receiver.key.get(), nullptr, 0));
    ASSERT_NE(CMS_add1_signer(r.get(), third.cert.get(), third.key.get(), nullptr, CMS_NOATTR), nullptr);
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_NEED_ONE_SIGNER);
  }
  {
    SCOPED_TRACE("another message");
    // Made by the same sender over the same text, but with its own random identifier and
    // signature, so the signature quoted in its receipt is not found in req.
    CiPtr other = requesting(sender);
    CiPtr r = receipt_for(other.get(), receiver);
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_NO_MATCHING_SIGNATURE);
  }
  {
    SCOPED_TRACE("not a receipt");
    EXPECT_EQ(check(req.get(), req.get()), CMS_R_NOT_A_SIGNED_RECEIPT);
  }
  const int msd = OBJ_sn2nid("id-smime-aa-msgSigDigest");
  {
    SCOPED_TRACE("msgSigDigest changed, then cut short");
    CiPtr r = receipt_for(req.get(), receiver);
    // The -3 demands that the attribute occur once with a single value. The result points into the
    // receipt, so the edits below change the receipt itself.
    auto *md = static_cast<ASN1_OCTET_STRING *>(
        CMS_signed_get0_data_by_OBJ(first(r.get()), OBJ_nid2obj(msd), -3, V_ASN1_OCTET_STRING));
    ASSERT_NE(md, nullptr);
    md->data[0] ^= 1;
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_MSGSIGDIGEST_VERIFICATION_FAILURE);
    // The flipped bit is still there, so getting the length reason shows that length is judged
    // before value.
    ASSERT_EQ(ASN1_STRING_set(md, md->data, 20), 1);
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_MSGSIGDIGEST_WRONG_LENGTH);
  }
  // The receipt content rewritten with one field changed.
  const auto rewritten = [&](void (*change)(CMS_Receipt *)) {
    CiPtr r = receipt_for(req.get(), receiver);
    // The address of the content pointer is needed, because the old string is freed and a new
    // encoding is stored in the same place.
    ASN1_OCTET_STRING **pos = CMS_get0_content(r.get());
    auto *rct = static_cast<CMS_Receipt *>(ASN1_item_unpack(*pos, CMS_Receipt_it()));
    // A plain function pointer is called here, so the lambdas passed in cannot capture anything.
    change(rct);
    ASN1_OCTET_STRING_free(*pos);
    *pos = ASN1_item_pack(rct, CMS_Receipt_it(), nullptr);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(rct), CMS_Receipt_it());
    return r;
  };
  {
    SCOPED_TRACE("content type");
    CiPtr r = rewritten([](CMS_Receipt *rct) {
      ASN1_OBJECT_free(rct->contentType);
      rct->contentType = OBJ_nid2obj(OBJ_sn2nid("id-smime-ct-receipt"));
    });
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_CONTENT_TYPE_MISMATCH);
  }
  {
    SCOPED_TRACE("identifier");
    // Flips one bit and keeps the length. The quoted signature is untouched, so the request is
    // still found and the identifier comparison is what fails.
    CiPtr r = rewritten([](CMS_Receipt *rct) { rct->signedContentIdentifier->data[0] ^= 1; });
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_CONTENTIDENTIFIER_MISMATCH);
  }
  {
    SCOPED_TRACE("no msgSigDigest");
    CiPtr r = receipt_for(req.get(), receiver);
    CMS_SignerInfo *rsi = first(r.get());
    // Deleting detaches the attribute and hands it to the caller, who must free it. The -1 starts
    // the search at the first attribute.
    X509_ATTRIBUTE_free(CMS_signed_delete_attr(rsi, CMS_signed_get_attr_by_NID(rsi, msd, -1)));
    EXPECT_EQ(check(r.get(), req.get()), CMS_R_NO_MSGSIGDIGEST);
  }
}

}  // namespace
