// Whole messages: their context through decoding and files, body types
// and their texts, the request's key, refreshing a message before it is
// sent again, and the parts of a response found by request identifier,
// the delivered certificate decrypted when it comes encrypted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "tests/cmp/msg_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::cmp;
using CertRep = Own<KRVN_CMP_CERTREPMESSAGE, KRVN_CMP_CERTREPMESSAGE_free>;
using RevRep = Own<KRVN_CMP_REVREPCONTENT, KRVN_CMP_REVREPCONTENT_free>;
using Response = Own<KRVN_CMP_CERTRESPONSE, KRVN_CMP_CERTRESPONSE_free>;

// Each use passes sizeof minus 1, which leaves out the terminating NUL: the secret is five bytes
// and the reference nine.
const unsigned char kSecret[] = "insta";
const unsigned char kRef[] = "reference";

// Builds an unprotected general message whose header is filled from ctx. The checks here are
// EXPECT because gtest's ASSERT returns without a value and so cannot be used in a function that
// returns one.
Msg genm_from(KRVN_CMP_CTX *ctx) {
  Msg msg(krvn_cmp_msg_new(nullptr, nullptr));
  EXPECT_EQ(krvn_cmp_hdr_init(ctx, msg->header), 1);
  msg->body->type = KRVN_CMP_PKIBODY_GENM;
  // The list is empty but not null, and it belongs to the message, which frees it. The type set
  // just above has to agree with the member filled here.
  msg->body->value.genm = sk_KRVN_CMP_ITAV_new_null();
  return msg;
}

// With a secret and no certificate, protecting takes the MAC path. The reference is needed as
// well: such a context has no sender name, and protection fails when neither a name nor a
// reference identifies the sender.
Ctx pbm_ctx() {
  Ctx ctx = new_ctx();
  KRVN_CMP_CTX_set1_secretValue(ctx.get(), kSecret, sizeof kSecret - 1);
  KRVN_CMP_CTX_set1_referenceValue(ctx.get(), kRef, sizeof kRef - 1);
  return ctx;
}

Bytes der_of(const KRVN_CMP_MSG *msg) { return qtest::crmf::der_of(msg, i2d_KRVN_CMP_MSG); }

// Returns a raw pointer that the caller must own. The tests either push it onto a message's
// response list, which then frees it, or wrap it in Response.
KRVN_CMP_CERTRESPONSE *response_with_id(long id) {
  KRVN_CMP_CERTRESPONSE *r = KRVN_CMP_CERTRESPONSE_new();
  ASN1_INTEGER_set(r->certReqId, id);
  return r;
}

// The rows touch both ends of the table: 0 and 26 still have names, while -1 and 27, one step
// outside, give a fixed text rather than a null pointer.
TEST(CmpMsg, BodyTypesNameTheirTextsAndNothingOutsideTheTable) {
  const struct {
    int type;
    const char *text;
  } rows[] = {{0, "IR"},        {4, "P10CR"}, {23, "ERROR"}, {26, "POLLREP"}, {27, "illegal body type"},
              {-1, "illegal body type"}};
  for (const auto &row : rows) EXPECT_STREQ(krvn_cmp_bodytype_to_string(row.type), row.text) << row.type;
  Msg msg(krvn_cmp_msg_new(nullptr, nullptr));
  ASSERT_EQ(krvn_cmp_msg_set_bodytype(msg.get(), KRVN_CMP_PKIBODY_PKICONF), 1);
  EXPECT_EQ(KRVN_CMP_MSG_get_bodytype(msg.get()), KRVN_CMP_PKIBODY_PKICONF);
  // Null gives -1 rather than 0, because 0 is itself a body type, the IR of the first row.
  EXPECT_EQ(KRVN_CMP_MSG_get_bodytype(nullptr), -1);
  EXPECT_EQ(krvn_cmp_msg_set_bodytype(nullptr, 1), 0);
  EXPECT_EQ(KRVN_CMP_MSG_get0_header(msg.get()), msg->header);
  // reasons() also empties the queue. An empty text here shows that the two null calls above
  // recorded nothing, so the 103 below comes from the header getter alone.
  EXPECT_EQ(reasons(), "");
  EXPECT_EQ(KRVN_CMP_MSG_get0_header(nullptr), nullptr);
  EXPECT_EQ(reasons(), "103");
}

// The same error body is asked twice with only its status changed in place, so the differing
// answers can come from nothing but the status. A null message counts as not waiting.
TEST(CmpMsg, AnErrorWaitsOnlyWithStatusWaiting) {
  Msg msg(krvn_cmp_msg_new(nullptr, nullptr));
  msg->body->type = KRVN_CMP_PKIBODY_ERROR;
  msg->body->value.error = KRVN_CMP_ERRORMSGCONTENT_new();
  ASN1_INTEGER_set(msg->body->value.error->pKIStatusInfo->status, KRVN_CMP_PKISTATUS_waiting);
  EXPECT_EQ(krvn_cmp_is_error_with_waiting(msg.get()), 1);
  ASN1_INTEGER_set(msg->body->value.error->pKIStatusInfo->status, KRVN_CMP_PKISTATUS_rejection);
  EXPECT_EQ(krvn_cmp_is_error_with_waiting(msg.get()), 0);
  EXPECT_EQ(krvn_cmp_is_error_with_waiting(nullptr), 0);
}

// Decoding into an existing message must keep the property query it was created with, and reading
// a file must take the one passed in. The DER is compared byte for byte after each way back.
TEST(CmpMsg, DecodingIntoAMessageAndReadingAFileKeepTheContext) {
  Ctx ctx = pbm_ctx();
  Msg made = genm_from(ctx.get());
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), made.get()), 1);
  const Bytes der = der_of(made.get());

  // Kept raw because the decoder takes a pointer to a pointer and may reuse the object behind it.
  // The owner takes over only after the decoder has returned that same object.
  KRVN_CMP_MSG *into = krvn_cmp_msg_new(nullptr, "provider=default");
  ASSERT_NE(into, nullptr);
  // The decoder moves this pointer past the bytes it has read; der stays untouched for the
  // comparisons below.
  const unsigned char *p = der.data();
  ASSERT_EQ(d2i_KRVN_CMP_MSG(&into, &p, static_cast<long>(der.size())), into);
  Msg owned(into);
  EXPECT_STREQ(owned->propq, "provider=default");
  EXPECT_EQ(der_of(owned.get()), der);
  // Passing null for the query clears the stored one instead of leaving it as it was.
  ASSERT_EQ(krvn_cmp_msg_set0_libctx(owned.get(), nullptr, nullptr), 1);
  EXPECT_EQ(owned->propq, nullptr);
  // Unlike the getters and the file functions, this setter accepts a null message and reports
  // success.
  EXPECT_EQ(krvn_cmp_msg_set0_libctx(nullptr, nullptr, "x"), 1);

  const qtest::TempFolder folder("cmp_msg");
  const std::string path = (folder.path() / "msg.der").string();
  EXPECT_EQ(KRVN_CMP_MSG_write(path.c_str(), made.get()), 1);
  Msg back(KRVN_CMP_MSG_read(path.c_str(), nullptr, "provider=default"));
  ASSERT_TRUE(back);
  EXPECT_EQ(der_of(back.get()), der);
  EXPECT_STREQ(back->propq, "provider=default");

  // The parent folders do not exist, so the file cannot be opened: -2, as distinct from -1 for a
  // null argument. The queue is cleared afterwards so that the three 103s below stand for the
  // three null calls alone.
  EXPECT_EQ(KRVN_CMP_MSG_write((folder.path() / "no" / "such" / "msg.der").string().c_str(), made.get()), -2);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_MSG_write(nullptr, made.get()), -1);
  EXPECT_EQ(KRVN_CMP_MSG_write(path.c_str(), nullptr), -1);
  EXPECT_EQ(KRVN_CMP_MSG_read(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(reasons(), "103 103 103");
  EXPECT_EQ(KRVN_CMP_MSG_read((folder.path() / "missing.der").string().c_str(), nullptr, nullptr), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  // Half of the encoding is left, so the outer length promises more bytes than the file holds and
  // decoding has to fail. Only the presence of an error is checked, not which one.
  qtest::cmp::write_file(path, Bytes(der.begin(), der.begin() + static_cast<long>(der.size() / 2)));
  EXPECT_EQ(KRVN_CMP_MSG_read(path.c_str(), nullptr, nullptr), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
}

TEST(CmpMsg, StreamsCarryTheSameEncoding) {
  Ctx ctx = pbm_ctx();
  Msg made = genm_from(ctx.get());
  const Bytes der = der_of(made.get());
  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_KRVN_CMP_MSG_bio(mem, made.get()), 1);
  const unsigned char *data = nullptr;
  // This looks at the stream's buffer without consuming it, so the decoder below still reads the
  // whole message. The pointer belongs to the stream, hence the copy into Bytes before comparing.
  const long len = BIO_get_mem_data(mem, &data);
  EXPECT_EQ(Bytes(data, data + len), der);
  Msg back(d2i_KRVN_CMP_MSG_bio(mem, nullptr));
  ASSERT_TRUE(back);
  EXPECT_EQ(der_of(back.get()), der);
  BIO_free(mem);
}

// Errors are compared with their library number in front of the slash, because the failures come
// from two libraries: 58 for the message code and 56 for the request code it calls.
TEST(CmpMsg, TheRequestKeyComesFromTheFirstTemplateOfACertificateRequest) {
  const Key key = pki_key("ee");
  Msg msg(krvn_cmp_msg_new(nullptr, nullptr));
  msg->body->type = KRVN_CMP_PKIBODY_P10CR;
  msg->body->value.p10cr = X509_REQ_new();
  // A PKCS#10 body is refused although it carries a request, with the same error as a null
  // message: the key is looked up only in certificate request templates.
  EXPECT_EQ(KRVN_CMP_MSG_get0_certreq_publickey(msg.get()), nullptr);
  EXPECT_EQ(errors_text(take_errors()), "58/133 ;");
  EXPECT_EQ(KRVN_CMP_MSG_get0_certreq_publickey(nullptr), nullptr);
  EXPECT_EQ(errors_text(take_errors()), "58/133 ;");

  Msg ir(krvn_cmp_msg_new(nullptr, nullptr));
  ir->body->type = KRVN_CMP_PKIBODY_IR;
  ir->body->value.ir = sk_KRVN_CRMF_MSG_new_null();
  // An empty list has its own reason, 157, and is caught before the request library is asked.
  EXPECT_EQ(KRVN_CMP_MSG_get0_certreq_publickey(ir.get()), nullptr);
  EXPECT_EQ(errors_text(take_errors()), "58/157 ;");
  KRVN_CRMF_MSG *crm = KRVN_CRMF_MSG_new();
  // The list owns the request from here on; crm stays as a borrowed pointer for changing it in
  // place.
  sk_KRVN_CRMF_MSG_push(ir->body->value.ir, crm);
  // No key in the template, or no template: the request library's "popo
  // missing public key" alone.
  EXPECT_EQ(KRVN_CMP_MSG_get0_certreq_publickey(ir.get()), nullptr);
  EXPECT_EQ(errors_text(take_errors()), "56/118 ;");
  KRVN_CRMF_CERTREQUEST *req = crm->certReq;
  // The request part is detached to test its absence and kept in req. It must go back before the
  // template is filled, and so that the message frees it.
  crm->certReq = nullptr;
  EXPECT_EQ(KRVN_CMP_MSG_get0_certreq_publickey(ir.get()), nullptr);
  EXPECT_EQ(errors_text(take_errors()), "56/118 ;");
  crm->certReq = req;
  ASSERT_EQ(KRVN_CRMF_CERTTEMPLATE_fill(KRVN_CRMF_MSG_get0_tmpl(crm), key.get(), nullptr, nullptr, nullptr), 1);
  // The list stored once as value.ir is found under all three types. The pointers are compared,
  // not the contents: the getter lends the template's own key and makes no copy.
  for (int type : {KRVN_CMP_PKIBODY_IR, KRVN_CMP_PKIBODY_CR, KRVN_CMP_PKIBODY_KUR}) {
    ir->body->type = type;
    EXPECT_EQ(KRVN_CMP_MSG_get0_certreq_publickey(ir.get()), KRVN_CRMF_MSG_get0_tmpl(crm)->publicKey) << type;
  }
  // The type goes back to the one the list was stored under before the message is freed.
  ir->body->type = KRVN_CMP_PKIBODY_IR;
  EXPECT_EQ(reasons(), "");
}

TEST(CmpMsg, RefreshingAMessageProtectsItAgainOnlyWhenItWasProtected) {
  Ctx ctx = pbm_ctx();
  Msg msg = genm_from(ctx.get());
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1);
  const Bytes before = der_of(msg.get());
  // The context holds no recipient nonce yet, so the call succeeds without doing anything.
  // Protecting again would have drawn a new salt, so identical bytes also prove that the MAC was
  // not recomputed.
  EXPECT_EQ(KRVN_CMP_MSG_update_recipNonce(ctx.get(), msg.get()), 1);
  EXPECT_EQ(der_of(msg.get()), before);

  const unsigned char nonce[] = {9, 8, 7};
  Own<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> n(ASN1_OCTET_STRING_new());
  ASN1_OCTET_STRING_set(n.get(), nonce, sizeof nonce);
  ASSERT_EQ(krvn_cmp_ctx_set1_recipNonce(ctx.get(), n.get()), 1);
  // Taken as text before the update, since protecting again replaces the value in the message.
  const std::string mac = octets_text(msg->protection);
  ASSERT_EQ(KRVN_CMP_MSG_update_recipNonce(ctx.get(), msg.get()), 1);
  // The bytes 9, 8, 7 read as two hex digits each: 090807.
  EXPECT_EQ(octets_text(msg->header->recipNonce), "090807");
  EXPECT_NE(octets_text(msg->protection), mac);

  const std::string id = octets_text(msg->header->transactionID);
  // Reinitialising makes the context give up its transaction ID. The update then puts a new one
  // into the message, and context and message must end up with the same value.
  ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
  ASSERT_EQ(KRVN_CMP_MSG_update_transactionID(ctx.get(), msg.get()), 1);
  EXPECT_NE(octets_text(msg->header->transactionID), id);
  EXPECT_EQ(octets_text(msg->header->transactionID), octets_text(ctx->transactionID));

  // Unprotected stays unprotected.
  Msg plain = genm_from(ctx.get());
  // This context has a secret and could protect the message. That both fields stay null shows that
  // the state of the message decides, not the abilities of the context.
  ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
  ASSERT_EQ(KRVN_CMP_MSG_update_transactionID(ctx.get(), plain.get()), 1);
  EXPECT_EQ(plain->protection, nullptr);
  EXPECT_EQ(plain->header->protectionAlg, nullptr);

  EXPECT_EQ(KRVN_CMP_MSG_update_transactionID(nullptr, msg.get()), 0);
  EXPECT_EQ(KRVN_CMP_MSG_update_recipNonce(ctx.get(), nullptr), 0);
  EXPECT_EQ(reasons(), "103 103");
}

#ifdef QUORIX_SYSTEM_PYTHON3
// The MAC covers the header, so a new transaction ID makes the old one invalid. The script
// recomputes it from the written file, which would fail if the update had changed the ID without
// protecting again.
TEST(CmpMsg, ANewTransactionIdIsProtectedAsTheVerifierChecks) {
  Ctx ctx = pbm_ctx();
  Msg msg = genm_from(ctx.get());
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
  ASSERT_EQ(KRVN_CMP_MSG_update_transactionID(ctx.get(), msg.get()), 1);
  const qtest::TempFolder folder("cmp_msg_py");
  const std::string path = (folder.path() / "msg.der").string();
  ASSERT_EQ(KRVN_CMP_MSG_write(path.c_str(), msg.get()), 1);
  const PyResult r = run_python(QUORIX_SYSTEM_PYTHON3, "verify_protection.py",
                                path + " " + qtest::hex(kSecret, sizeof kSecret - 1), path + ".out");
  EXPECT_EQ(r.status, 0) << r.all;
  // The context's default parameters: 500 iterations and a salt of 16 bytes.
  EXPECT_EQ(r.line, "pbm sha256 hmac-sha1 500 salt=16");
}
#endif

TEST(CmpMsg, ResponsesAreFoundByRequestIdAndUnreadableIdsPassedOver) {
  CertRep rep(KRVN_CMP_CERTREPMESSAGE_new());
  sk_KRVN_CMP_CERTRESPONSE_push(rep->response, response_with_id(5));
  // Asking for -1 means no particular request, so the only response is returned although its id is
  // 5.
  EXPECT_EQ(krvn_cmp_certrepmessage_get0_certresponse(rep.get(), -1),
            sk_KRVN_CMP_CERTRESPONSE_value(rep->response, 0));
  EXPECT_EQ(krvn_cmp_certrepmessage_get0_certresponse(rep.get(), 0), nullptr);
  // The recorded text names the id that was sought, not the ids present.
  EXPECT_EQ(errors_text(take_errors()), "58/113 expected certReqId = 0;");

  CertRep two(KRVN_CMP_CERTREPMESSAGE_new());
  // An id of -2 cannot be read as a request id. The search records 108 for it and goes on to the
  // second response, so the queue holds an error even though the call succeeds.
  sk_KRVN_CMP_CERTRESPONSE_push(two->response, response_with_id(-2));
  sk_KRVN_CMP_CERTRESPONSE_push(two->response, response_with_id(3));
  EXPECT_EQ(krvn_cmp_certrepmessage_get0_certresponse(two.get(), 3), sk_KRVN_CMP_CERTRESPONSE_value(two->response, 1));
  EXPECT_EQ(errors_text(take_errors()), "58/108 ;");
  EXPECT_EQ(krvn_cmp_certrepmessage_get0_certresponse(nullptr, 0), nullptr);

  KRVN_CMP_POLLREPCONTENT *polls = sk_KRVN_CMP_POLLREP_new_null();
  for (long id : {1, 2}) {
    KRVN_CMP_POLLREP *pr = KRVN_CMP_POLLREP_new();
    ASN1_INTEGER_set(pr->certReqId, id);
    sk_KRVN_CMP_POLLREP_push(polls, pr);
  }
  EXPECT_EQ(krvn_cmp_pollrepcontent_get0_pollrep(polls, 2), sk_KRVN_CMP_POLLREP_value(polls, 1));
  EXPECT_EQ(krvn_cmp_pollrepcontent_get0_pollrep(polls, 7), nullptr);
  EXPECT_EQ(errors_text(take_errors()), "58/113 expected certReqId = 7;");
  // This list stands alone, in no message, so its elements and the list itself are freed here.
  sk_KRVN_CMP_POLLREP_pop_free(polls, KRVN_CMP_POLLREP_free);

  RevRep rev(KRVN_CMP_REVREPCONTENT_new());
  sk_KRVN_CMP_PKISI_push(rev->status, KRVN_CMP_PKISI_new());
  // Revocation results are found by position, not by id: 0 is the one status pushed, 1 is past the
  // end and gives 132. No certificate ids were added, so asking for one fails with 109 even at 0.
  EXPECT_EQ(krvn_cmp_revrepcontent_get_pkisi(rev.get(), 0), sk_KRVN_CMP_PKISI_value(rev->status, 0));
  EXPECT_EQ(krvn_cmp_revrepcontent_get_pkisi(rev.get(), 1), nullptr);
  EXPECT_EQ(krvn_cmp_revrepcontent_get_CertId(rev.get(), 0), nullptr);
  EXPECT_EQ(reasons(), "132 109");
  EXPECT_EQ(krvn_cmp_revrepcontent_get_pkisi(nullptr, 0), nullptr);
  EXPECT_EQ(reasons(), "");

  Own<KRVN_CMP_CERTSTATUS, KRVN_CMP_CERTSTATUS_free> status(KRVN_CMP_CERTSTATUS_new());
  ASN1_OCTET_STRING *hash = ASN1_OCTET_STRING_new();
  // The status takes ownership of hash, as the same pointer in its field shows, so the test must
  // not free it.
  ASSERT_EQ(krvn_cmp_certstatus_set0_certHash(status.get(), hash), 1);
  EXPECT_EQ(status->certHash, hash);
  EXPECT_EQ(krvn_cmp_certstatus_set0_certHash(nullptr, nullptr), 0);
}

TEST(CmpMsg, TheDeliveredCertificateIsCopiedOrDecryptedWithThePrivateNewKey) {
  Ctx ctx = new_ctx();
  Response resp(response_with_id(0));
  // The response holds nothing but its id, so there is no certificate to take and the reason is
  // 112.
  EXPECT_EQ(krvn_cmp_certresponse_get1_cert(ctx.get(), resp.get()), nullptr);
  EXPECT_EQ(reasons(), "112");

  const Cert ee = pki_cert("ee");
  resp->certifiedKeyPair = KRVN_CMP_CERTIFIEDKEYPAIR_new();
  // The type selects the member of the value: 0 for a plain certificate, 1 for an encrypted one.
  resp->certifiedKeyPair->certOrEncCert->type = 0;
  // A duplicate, because the response frees its certificate and ee frees its own.
  resp->certifiedKeyPair->certOrEncCert->value.certificate = X509_dup(ee.get());
  const Cert copy(krvn_cmp_certresponse_get1_cert(ctx.get(), resp.get()));
  ASSERT_TRUE(copy);
  // The caller receives a separate object to free, equal in encoding to the one in the response.
  EXPECT_NE(copy.get(), resp->certifiedKeyPair->certOrEncCert->value.certificate);
  EXPECT_EQ(qtest::crmf::der_of(copy.get(), i2d_X509), qtest::crmf::der_of(ee.get(), i2d_X509));

  // The encrypted certificate Python made for the request tests' RSA key.
  const qtest::KatCase c = qtest::crmf::vectors("encval.txt").front();
  Response enc(response_with_id(0));
  enc->certifiedKeyPair = KRVN_CMP_CERTIFIEDKEYPAIR_new();
  KRVN_CMP_CERTORENCCERT_free(enc->certifiedKeyPair->certOrEncCert);
  enc->certifiedKeyPair->certOrEncCert = KRVN_CMP_CERTORENCCERT_new();
  enc->certifiedKeyPair->certOrEncCert->type = 1;
  enc->certifiedKeyPair->certOrEncCert->value.encryptedCert =
      qtest::crmf::decoded(d2i_KRVN_CRMF_ENCRYPTEDVALUE, qtest::unhex(c["Value"]));
  ASSERT_NE(enc->certifiedKeyPair->certOrEncCert->value.encryptedCert, nullptr);
  // The 0 marks the key as not private. Decryption is refused with 131 although this very key
  // would open the certificate, as the same key marked 1 does below. The context takes over each
  // key it is given, so it is made anew for the second call.
  ASSERT_EQ(KRVN_CMP_CTX_set0_newPkey(ctx.get(), 0, qtest::crmf::key(c["Key"]).release()), 1);
  EXPECT_EQ(krvn_cmp_certresponse_get1_cert(ctx.get(), enc.get()), nullptr);
  EXPECT_EQ(reasons(), "131");
  ASSERT_EQ(KRVN_CMP_CTX_set0_newPkey(ctx.get(), 1, qtest::crmf::key(c["Key"]).release()), 1);
  const Cert opened(krvn_cmp_certresponse_get1_cert(ctx.get(), enc.get()));
  ASSERT_TRUE(opened) << reasons();
  EXPECT_EQ(qtest::crmf::der_of(opened.get(), i2d_X509), qtest::unhex(c["Cert"]));

  // Neither of the two known kinds, so 135. Type 1 is restored right after, so that the null
  // context is the only thing wrong in the last call and the value is freed as what it holds.
  enc->certifiedKeyPair->certOrEncCert->type = 2;
  EXPECT_EQ(krvn_cmp_certresponse_get1_cert(ctx.get(), enc.get()), nullptr);
  EXPECT_EQ(reasons(), "135");
  enc->certifiedKeyPair->certOrEncCert->type = 1;
  EXPECT_EQ(krvn_cmp_certresponse_get1_cert(nullptr, enc.get()), nullptr);
  EXPECT_EQ(reasons(), "");
}

}  // namespace
