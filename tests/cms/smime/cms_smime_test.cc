// Messages signed and verified in one call under the flag word, finished
// from a stream, and data and digested-data messages made and read; on the
// host certtool checks ours and we check certtool's.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/x509_vfy.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;
using qtest::StorePtr;
using qtest::BioPtr;
using qtest::CertList;
using qtest::store_of;
using qtest::mem_of;
using qtest::mem_bytes;
using qtest::Signer;
using qtest::signer;





// A message as a receiver gets it.
CiPtr received(const CMS_ContentInfo *ci) { return qtest::decode_ci(qtest::message_der(ci)); }

// The outcome of one CMS_verify call. The reason stays 0 when the call queued no CMS error, so a
// row that expects success can compare it with 0.
struct Verified {
  int ok = 0;
  Bytes out;
  int reason = 0;
};

// A null dcont means the content is inside the message, and CMS_verify then gets no content BIO.
// The error queue is emptied just before the call, so the reason can only come from this
// verification. The output is copied out on failure too.
Verified verify(CMS_ContentInfo *ci, X509_STORE *store, const Bytes *dcont, unsigned int flags,
                KORVANE_STACK_OF(X509) *certs = nullptr) {
  Verified v;
  BioPtr in = dcont != nullptr ? mem_of(*dcont) : nullptr;
  BioPtr out(BIO_new(BIO_s_mem()));
  ERR_clear_error();
  v.ok = CMS_verify(ci, certs, store, in.get(), out.get(), flags);
  v.reason = qtest::last_reason_of(ERR_LIB_CMS);
  v.out = mem_bytes(out.get());
  return v;
}

// The message with one digit of its signing time changed: the signed
// attributes still decode, but no longer match their signature.
Bytes with_changed_signing_time(Bytes der) {
  // The whole pattern, with its tag and length bytes, is searched for in the raw DER and the first
  // hit is taken. An empty result tells the caller that nothing was changed.
  static const unsigned char kSigningTime[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
  const auto at = std::search(der.begin(), der.end(), std::begin(kSigningTime), std::end(kSigningTime));
  if (at == der.end()) return {};
  // SET header, UTCTime header, then YYMMDDHHMMSS: flip the last digit
  const size_t digit = static_cast<size_t>(at - der.begin()) + sizeof(kSigningTime) + 2 + 2 + 11;
  // The pattern is 11 bytes long, so the digit sits 11 + 2 + 2 + 11 = 26 bytes after the start of
  // the match. A message that ends before that has no such digit.
  if (digit >= der.size()) return {};
  // Flipping the lowest bit of an ASCII digit gives another digit: '0' (0x30) becomes '1' (0x31)
  // and '9' becomes '8'. The time therefore still parses and no length in the DER has to change.
  der[digit] ^= 1;
  return der;
}

// The content BIO lives only as long as this call, so the flags must let CMS_sign finish the
// message here. The tests that finish a message later call CMS_sign themselves.
CiPtr sign(const Signer &s, const Bytes &content, unsigned int flags) {
  BioPtr in = mem_of(content);
  return CiPtr(CMS_sign(s.cert.get(), s.key.get(), nullptr, in.get(), flags));
}

// The same two lines with different line ends. Text mode turns LF into CRLF before digesting, so a
// text-mode signature over the first also fits the raw bytes of the second.
const Bytes kLfText = qtest::text_bytes("first line\nsecond line\n");
const Bytes kCrlfText = qtest::text_bytes("first line\r\nsecond line\r\n");

// Each row signs the content, reads the message back from its DER and verifies it under the flags
// it was signed with. Every further check decodes its own copy, so it doesn't depend on what an
// earlier verification left in the message.
TEST(CmsSmime, SignedAndVerifiedByFlags) {
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  // Without CMS_NOATTR the signature covers the signed attributes, which hold the content's
  // digest; with it, the signature covers the content directly. CMS_CADES adds the
  // signing-certificate attribute when signing and demands it when verifying. CMS_USE_KEYID names
  // the signer by its key identifier instead of issuer and serial number.
  const struct {
    const char *signer;
    unsigned int flags;
  } kRows[] = {
      {"rsa", CMS_BINARY},
      {"rsa", CMS_BINARY | CMS_DETACHED},
      {"p256", CMS_BINARY},
      {"p256", CMS_BINARY | CMS_DETACHED},
      {"p256", CMS_BINARY | CMS_NOATTR},
      {"rsa", CMS_BINARY | CMS_NOATTR | CMS_DETACHED},
      {"p256", CMS_BINARY | CMS_CADES},
      {"rsa", CMS_BINARY | CMS_CADES | CMS_DETACHED},
      {"p256", CMS_BINARY | CMS_USE_KEYID},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::string(row.signer) + " flags " + std::to_string(row.flags));
    const Signer s = signer(row.signer);
    CiPtr made = sign(s, content, row.flags);
    ASSERT_NE(made, nullptr);
    CiPtr ci = received(made.get());
    StorePtr store = store_of(s.cert.get());
    // A detached message carries no content, so every verifier below has to be handed it
    // separately.
    const bool detached = (row.flags & CMS_DETACHED) != 0;
    const Verified v = verify(ci.get(), store.get(), detached ? &content : nullptr, row.flags);
    EXPECT_EQ(v.ok, 1) << v.reason;
    // This holds for detached rows as well: CMS_verify copies the content it was given to the
    // output.
    EXPECT_EQ(v.out, content);
    // Each failure with its reason: another anchor, a changed byte.
    const Signer other = signer(std::string(row.signer) == "rsa" ? "p256" : "rsa");
    // This store holds just the other signer's certificate, so the chain of the real signer ends
    // at no trusted anchor although its signature is good.
    StorePtr wrong = store_of(other.cert.get());
    CiPtr again = received(made.get());
    const Verified w = verify(again.get(), wrong.get(), detached ? &content : nullptr, row.flags);
    EXPECT_EQ(w.ok, 0);
    EXPECT_EQ(w.reason, CMS_R_CERTIFICATE_VERIFY_ERROR);
    // Only a detached row takes its content from outside, where it can be changed without touching
    // the message.
    if (detached) {
      Bytes changed = content;
      changed[0] ^= 1;
      CiPtr third = received(made.get());
      // With signed attributes their signature still holds and the digest comparison fails; with
      // CMS_NOATTR the signature itself fails. Both end with the same reason.
      const Verified c = verify(third.get(), store.get(), &changed, row.flags);
      EXPECT_EQ(c.ok, 0);
      EXPECT_EQ(c.reason, CMS_R_CONTENT_VERIFY_ERROR);
    }
#ifdef QUORIX_CERTTOOL
    // Declared in the scope of the loop body because the second certtool block further down uses
    // it too.
    const std::string pem = std::string("cms/signing/") + row.signer + "_cert.pem";
    // One good signature is expected because each message has a single signer.
    EXPECT_EQ(qtest::certtool_good_signatures(QUORIX_CERTTOOL, qtest::message_der(made.get()), pem,
                                              detached ? &content : nullptr),
              1);
    if (detached) {
      Bytes changed = content;
      changed[0] ^= 1;
      EXPECT_EQ(qtest::certtool_good_signatures(QUORIX_CERTTOOL, qtest::message_der(made.get()), pem, &changed), 0);
    }
#endif
    // A message made with CMS_NOATTR has no signing time to change, and the helper would return
    // nothing.
    if ((row.flags & CMS_NOATTR) == 0) {
      const Bytes spoilt = with_changed_signing_time(qtest::message_der(made.get()));
      // Without this check a failed search would go on as an empty message, and the row would no
      // longer test a broken attribute signature.
      ASSERT_FALSE(spoilt.empty());
      CiPtr fourth = qtest::decode_ci(spoilt);
      ASSERT_NE(fourth, nullptr);
      // Just the failure is checked here, not its reason. The content is the right one, so the
      // changed attribute is all that can make it fail.
      EXPECT_EQ(verify(fourth.get(), store.get(), detached ? &content : nullptr, row.flags).ok, 0);
#ifdef QUORIX_CERTTOOL
      EXPECT_EQ(qtest::certtool_good_signatures(QUORIX_CERTTOOL, spoilt, pem, detached ? &content : nullptr), 0);
#endif
    }
  }
}

// certtool's messages from an RSA and a P-256 signer, attached (signed
// attributes) and detached (none).
TEST(CmsSmime, CerttoolMessagesVerify) {
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  // A certificate that signed none of these messages, used as the wrong anchor for both signers.
  const qtest::CertPtr other = qtest::load_cert("pkcs7/other_cert.der");
  StorePtr wrong = store_of(other.get());
  // The name selects the certificate and, through the prefix, the messages: "second" reads
  // pkcs7/second_cert.der and pkcs7/certtool_p256_attached.der, while "signer" reads files that
  // start with pkcs7/certtool_.
  for (const std::string signer_name : {"signer", "second"}) {
    const std::string prefix = signer_name == "signer" ? "pkcs7/certtool_" : "pkcs7/certtool_p256_";
    SCOPED_TRACE(signer_name);
    const qtest::CertPtr cert = qtest::load_cert("pkcs7/" + signer_name + "_cert.der");
    StorePtr store = store_of(cert.get());
    CiPtr attached = qtest::decode_ci(qtest::read_vector(prefix + "attached.der"));
    const Verified a = verify(attached.get(), store.get(), nullptr, CMS_BINARY);
    EXPECT_EQ(a.ok, 1) << a.reason;
    EXPECT_EQ(a.out, content);
    CiPtr detached = qtest::decode_ci(qtest::read_vector(prefix + "detached.der"));
    EXPECT_EQ(verify(detached.get(), store.get(), &content, CMS_BINARY).ok, 1);
    CiPtr again = qtest::decode_ci(qtest::read_vector(prefix + "attached.der"));
    // Comparing the reason alone is enough to show the failure, since verify empties the queue
    // first and no older error can be taken for this one.
    EXPECT_EQ(verify(again.get(), wrong.get(), nullptr, CMS_BINARY).reason, CMS_R_CERTIFICATE_VERIFY_ERROR);
    Bytes changed = content;
    changed[0] ^= 1;
    CiPtr spoilt = qtest::decode_ci(qtest::read_vector(prefix + "detached.der"));
    // The detached messages have no signed attributes, so the changed byte is caught by the
    // signature over the content and not by a stored digest.
    EXPECT_EQ(verify(spoilt.get(), store.get(), &changed, CMS_BINARY).reason, CMS_R_CONTENT_VERIFY_ERROR);
  }
}

// The flag cases of verifying and signing, each with the reason it ends
// with.
TEST(CmsSmime, FlagCases) {
  const Signer s = signer("p256");
  StorePtr store = store_of(s.cert.get());
  {
    SCOPED_TRACE("detached, no content given");
    CiPtr made = sign(s, kLfText, CMS_BINARY | CMS_DETACHED);
    CiPtr ci = received(made.get());
    // Neither the message nor the caller supplies content, so there is nothing to digest and the
    // call must say so instead of verifying an empty input.
    const Verified v = verify(ci.get(), store.get(), nullptr, 0);
    EXPECT_EQ(v.ok, 0);
    EXPECT_EQ(v.reason, CMS_R_NO_CONTENT);
  }
  {
    SCOPED_TRACE("text mode: LF lines against a CRLF signature");
    // Without CMS_BINARY the text is digested with CRLF line ends: "first line\n" counts as "first
    // line\r\n". The next three checks follow from that: LF text verifies in text mode, CRLF text
    // verifies byte for byte, and LF text taken byte for byte doesn't match.
    CiPtr made = sign(s, kLfText, CMS_DETACHED);
    CiPtr ci = received(made.get());
    EXPECT_EQ(verify(ci.get(), store.get(), &kLfText, 0).ok, 1);
    CiPtr crlf = received(made.get());
    EXPECT_EQ(verify(crlf.get(), store.get(), &kCrlfText, CMS_BINARY).ok, 1);
    CiPtr binary = received(made.get());
    EXPECT_EQ(verify(binary.get(), store.get(), &kLfText, CMS_BINARY).reason, CMS_R_CONTENT_VERIFY_ERROR);
  }
  {
    SCOPED_TRACE("text header");
    // CMS_TEXT puts a text/plain MIME header in front of the content, and the same flag on
    // verifying strips it again. The output has CRLF line ends because the content was converted
    // before it was stored.
    CiPtr made = sign(s, kLfText, CMS_TEXT);
    CiPtr ci = received(made.get());
    const Verified v = verify(ci.get(), store.get(), nullptr, CMS_TEXT);
    EXPECT_EQ(v.ok, 1);
    EXPECT_EQ(v.out, kCrlfText);
    // This message has no MIME header, so asking for text mode on verifying fails when the header
    // is to be removed. The temporary from sign can go at the end of the statement because
    // received builds a new message from its DER.
    CiPtr plain = received(sign(s, kLfText, 0).get());
    EXPECT_EQ(verify(plain.get(), store.get(), nullptr, CMS_TEXT).reason, CMS_R_SMIME_TEXT_ERROR);
  }
  {
    SCOPED_TRACE("certificates: given ones, none inside");
    CiPtr made = sign(s, kLfText, CMS_BINARY | CMS_NOCERTS);
    CiPtr ci = received(made.get());
    // The store does hold the signer's certificate, but the signer is looked up among the given
    // certificates and those in the message, not in the store.
    EXPECT_EQ(verify(ci.get(), store.get(), nullptr, CMS_BINARY).reason, CMS_R_SIGNER_CERTIFICATE_NOT_FOUND);
    CertList given(sk_X509_new_null());
    // The push takes no reference: the certificate still belongs to s, which has to outlive the
    // list.
    sk_X509_push(given.get(), s.cert.get());
    EXPECT_EQ(verify(ci.get(), store.get(), nullptr, CMS_BINARY, given.get()).ok, 1);
    CiPtr inside = received(sign(s, kLfText, CMS_BINARY).get());
    // CMS_NOINTERN keeps the certificates inside the message out of the signer lookup, so a
    // message that carries its signer's certificate fails as if it had none.
    EXPECT_EQ(verify(inside.get(), store.get(), nullptr, CMS_BINARY | CMS_NOINTERN).reason,
              CMS_R_SIGNER_CERTIFICATE_NOT_FOUND);
  }
  {
    SCOPED_TRACE("only the digests, and CAdES bringing the checks back");
    CiPtr made = sign(s, kLfText, CMS_BINARY);
    CiPtr ci = received(made.get());
    // The signature is borrowed from the decoded message, so the change below spoils ci in place.
    // The last byte is the low end of the ECDSA value s, which leaves the signature's DER
    // structure intact.
    ASN1_OCTET_STRING *sig = CMS_SignerInfo_get0_signature(sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(ci.get()), 0));
    sig->data[sig->length - 1] ^= 1;
    StorePtr empty = store_of(nullptr);
    // With the chain and the attribute signature both skipped, what remains is the content against
    // the digest in the attributes. That is why a spoilt signature passes here even with a store
    // that lacks the signer. CMS_CADES overrides the skipping, and the chain then fails. Skipping
    // just the chain leaves the attribute signature to be checked, and that finds the changed
    // byte.
    const unsigned int digests_only = CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY | CMS_NO_ATTR_VERIFY;
    EXPECT_EQ(verify(ci.get(), empty.get(), nullptr, digests_only).ok, 1);
    EXPECT_EQ(verify(ci.get(), empty.get(), nullptr, digests_only | CMS_CADES).reason,
              CMS_R_CERTIFICATE_VERIFY_ERROR);
    EXPECT_EQ(verify(ci.get(), store.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY).reason,
              CMS_R_VERIFICATION_FAILURE);
  }
  {
    SCOPED_TRACE("CAdES without the signing-certificate attribute");
    CiPtr ci = received(sign(s, kLfText, CMS_BINARY).get());
    // The message is good in itself, so the failure below comes from the CAdES demand alone.
    EXPECT_EQ(verify(ci.get(), store.get(), nullptr, CMS_BINARY).ok, 1);
    CiPtr again = received(sign(s, kLfText, CMS_BINARY).get());
    const Verified v = verify(again.get(), store.get(), nullptr, CMS_BINARY | CMS_CADES);
    EXPECT_EQ(v.ok, 0);
    // The reason belongs to the ESS library and not to CMS, so it isn't in v.reason. It is read
    // from the queue that verify left behind, so no other library call may come in between.
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_ESS), ESS_R_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE);
  }
  {
    SCOPED_TRACE("no key");
    BioPtr in = mem_of(kLfText);
    ERR_clear_error();
    // A certificate without its key is refused, while giving neither of them, as below, makes a
    // message that just carries certificates.
    EXPECT_EQ(CMS_sign(s.cert.get(), nullptr, nullptr, in.get(), CMS_BINARY), nullptr);
    CertList certs(sk_X509_new_null());
    sk_X509_push(certs.get(), s.cert.get());
    CiPtr only(CMS_sign(nullptr, nullptr, certs.get(), nullptr, CMS_PARTIAL));
    ASSERT_NE(only, nullptr);
    CiPtr back = received(only.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(back.get())), 0);
    CertList held(CMS_get1_certs(back.get()));
    EXPECT_EQ(sk_X509_num(held.get()), 1);
    // CMS_get1_certs takes a reference for each certificate, and these must be given back along
    // with the list. The release keeps the owner from freeing the list a second time.
    sk_X509_pop_free(held.release(), X509_free);
    EXPECT_EQ(verify(back.get(), store.get(), nullptr, CMS_BINARY).reason, CMS_R_NO_SIGNERS);
  }
}

TEST(CmsSmime, PartialMessagesFinishLater) {
  const Signer p256 = signer("p256"), rsa = signer("rsa");
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  // With CMS_PARTIAL and no input nothing is digested or signed yet, which leaves room for another
  // signer.
  CiPtr ci(CMS_sign(p256.cert.get(), p256.key.get(), nullptr, nullptr, CMS_BINARY | CMS_PARTIAL));
  ASSERT_NE(ci, nullptr);
  // The second signer uses its own digest, SHA-384. It has to be added before CMS_final, because
  // the content is read once there and every digest is computed on the way.
  ASSERT_NE(CMS_add1_signer(ci.get(), rsa.cert.get(), rsa.key.get(), EVP_sha384(), CMS_BINARY), nullptr);
  BioPtr in = mem_of(content);
  ASSERT_EQ(CMS_final(ci.get(), in.get(), nullptr, CMS_BINARY), 1);
  CiPtr back = received(ci.get());
  StorePtr store = store_of(p256.cert.get());
  // Verifying checks the chain of each signer, so both certificates must be anchors.
  X509_STORE_add_cert(store.get(), rsa.cert.get());
  const Verified v = verify(back.get(), store.get(), nullptr, CMS_BINARY);
  EXPECT_EQ(v.ok, 1) << v.reason;
  EXPECT_EQ(v.out, content);
  // A digest computed elsewhere signs the same as the content.
  CiPtr pre(CMS_sign(p256.cert.get(), p256.key.get(), nullptr, nullptr, CMS_BINARY | CMS_PARTIAL | CMS_DETACHED));
  unsigned char md[32];
  unsigned int mdlen = 0;
  ASSERT_EQ(EVP_Digest(content.data(), content.size(), md, &mdlen, EVP_sha256(), nullptr), 1);
  // The message is detached because CMS_final_digest gets the digest and never the content. The
  // 32-byte buffer fits SHA-256, which has to be the digest this signer was set up with.
  ASSERT_EQ(CMS_final_digest(pre.get(), md, mdlen, nullptr, 0), 1);
  CiPtr pre_back = received(pre.get());
  EXPECT_EQ(verify(pre_back.get(), store.get(), &content, CMS_BINARY).ok, 1);
}

// CMS_SignedData_verify works on the bare signed-data body and returns the content as a new BIO,
// or null on failure. The body stays owned by ci throughout.
TEST(CmsSmime, SignedDataVerifyLeavesTheExtrasInTheRecord) {
  const Signer s = signer("p256"), other = signer("rsa");
  CiPtr ci = received(sign(s, kLfText, CMS_BINARY).get());
  StorePtr store = store_of(s.cert.get());
  CertList extra(sk_X509_new_null());
  sk_X509_push(extra.get(), other.cert.get());
  CMS_SignerInfo *si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(ci.get()), 0);
  // Saved to show that the call, which verifies the body outside its own message, puts the
  // signer's context pointer back.
  const CMS_CTX *before = si->cms_ctx;
  BioPtr out(CMS_SignedData_verify(ci->d.signedData, nullptr, nullptr, store.get(), extra.get(), nullptr, CMS_BINARY,
                                   nullptr, nullptr));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(mem_bytes(out.get()), kLfText);
  // The signers are back in their own message's context.
  EXPECT_EQ(si->cms_ctx, before);
  CertList held(CMS_get1_certs(ci.get()));
  // The signer's own certificate and the extra one: the call added the extra to the body and left
  // it there.
  EXPECT_EQ(sk_X509_num(held.get()), 2);
  sk_X509_pop_free(held.release(), X509_free);
  ERR_clear_error();
  EXPECT_EQ(CMS_SignedData_verify(nullptr, nullptr, nullptr, store.get(), nullptr, nullptr, 0, nullptr, nullptr),
            nullptr);
  // A null argument is reported with a general reason rather than a CMS one, so the reason parts
  // of the two codes are compared.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST(CmsSmime, DataAndDigestedData) {
  BioPtr in = mem_of(kLfText);
  CiPtr data(CMS_data_create(in.get(), CMS_BINARY));
  ASSERT_NE(data, nullptr);
  CiPtr data_back = received(data.get());
  BioPtr out(BIO_new(BIO_s_mem()));
  ASSERT_EQ(CMS_data(data_back.get(), out.get(), 0), 1);
  EXPECT_EQ(mem_bytes(out.get()), kLfText);
  ERR_clear_error();
  // The wrong content type is refused before any digesting, and the reverse case is checked in the
  // loop below.
  EXPECT_EQ(CMS_digest_verify(data_back.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_TYPE_NOT_DIGESTED_DATA);

  // A null digest leaves the choice to the library. The cast gives both list elements one type,
  // without which the loop's list couldn't be deduced.
  for (const EVP_MD *md : {static_cast<const EVP_MD *>(nullptr), EVP_sha256()}) {
    BioPtr din = mem_of(kLfText);
    CiPtr dd(CMS_digest_create(din.get(), md, CMS_BINARY));
    ASSERT_NE(dd, nullptr);
    CiPtr back = received(dd.get());
    BioPtr dout(BIO_new(BIO_s_mem()));
    EXPECT_EQ(CMS_digest_verify(back.get(), nullptr, dout.get(), 0), 1);
    EXPECT_EQ(mem_bytes(dout.get()), kLfText);
    ERR_clear_error();
    EXPECT_EQ(CMS_data(back.get(), nullptr, 0), 0);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_TYPE_NOT_DATA);
    // The content changed after the digest was stored.
    ASN1_OCTET_STRING **pos = CMS_get0_content(back.get());
    (*pos)->data[0] ^= 1;
    ERR_clear_error();
    // The content was changed in place inside the decoded message while the stored digest stayed
    // as it was, so the same object that verified above must now fail.
    EXPECT_EQ(CMS_digest_verify(back.get(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_VERIFICATION_FAILURE);
  }
  ERR_clear_error();
  // The refusal is about the algorithm, so it doesn't matter that this BIO was already read when
  // the data message was made.
  EXPECT_EQ(CMS_compress(in.get(), 0, 0), nullptr);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
  EXPECT_EQ(CMS_uncompress(data.get(), nullptr, nullptr, 0), 0);
}

// A signer under an intermediate CA, the store holding only the root: the
// chain is built from the message's certificates or the ones given, and
// under CAdES the signing-certificate attribute is checked against it.
TEST(CmsSmime, CadesThroughAnIntermediate) {
  const Signer s = signer("chained");
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  const qtest::CertPtr root = qtest::load_cert("cms/signing/chain_root_cert.der");
  const qtest::CertPtr ca = qtest::load_cert("cms/signing/chain_ca_cert.der");
  // One list serves both uses: put into the message by CMS_sign or handed to the verifier. The
  // list doesn't own the intermediate.
  CertList with_ca(sk_X509_new_null());
  sk_X509_push(with_ca.get(), ca.get());
  const struct {
    const char *what;
    bool ca_inside;       // the intermediate among the message's certificates
    bool ca_given;        // the intermediate passed to the verifier
    // The single certificate in the store, borrowed from root or ca above. An intermediate alone
    // isn't enough as an anchor: by default a chain must reach a self-signed certificate, and
    // partial chains have to be asked for.
    X509 *anchor;
    unsigned int flags;
    int reason;           // 0: verifies
  } kRows[] = {
      {"intermediate inside", true, false, root.get(), CMS_BINARY | CMS_CADES, 0},
      {"intermediate inside, detached", true, false, root.get(), CMS_BINARY | CMS_CADES | CMS_DETACHED, 0},
      {"intermediate given", false, true, root.get(), CMS_BINARY | CMS_CADES, 0},
      {"no intermediate", false, false, root.get(), CMS_BINARY | CMS_CADES, CMS_R_CERTIFICATE_VERIFY_ERROR},
      {"intermediate as the only anchor", true, false, ca.get(), CMS_BINARY | CMS_CADES,
       CMS_R_CERTIFICATE_VERIFY_ERROR},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.what);
    BioPtr in = mem_of(content);
    // The signer's own certificate goes into every one of these messages, so a missing
    // intermediate shows up as a chain failure and not as a signer that can't be found.
    CiPtr made(CMS_sign(s.cert.get(), s.key.get(), row.ca_inside ? with_ca.get() : nullptr, in.get(), row.flags));
    ASSERT_NE(made, nullptr);
    CiPtr ci = received(made.get());
    StorePtr store = store_of(row.anchor);
    const bool detached = (row.flags & CMS_DETACHED) != 0;
    const Verified v =
        verify(ci.get(), store.get(), detached ? &content : nullptr, row.flags, row.ca_given ? with_ca.get() : nullptr);
    EXPECT_EQ(v.ok, row.reason == 0 ? 1 : 0);
    // For the rows with 0 this also requires that a successful verification leaves no CMS error in
    // the queue.
    EXPECT_EQ(v.reason, row.reason);
    if (row.reason == 0) {
      EXPECT_EQ(v.out, content);
    }
#ifdef QUORIX_CERTTOOL
    // certtool builds the same chain from the message up to the root.
    if (!row.ca_given && row.anchor == root.get()) {
      qtest::TempFolder dir("cms_chain");
      std::string cmd = std::string(QUORIX_CERTTOOL) + " --p7-verify --inder --infile " +
                        qtest::write_file(dir, "msg.der", qtest::message_der(made.get())) +
                        " --load-ca-certificate " + QUORIX_VECTORS_DIR + "/cms/signing/chain_root_cert.pem";
      if (detached) cmd += " --load-data " + qtest::write_file(dir, "data", content);
      // The verdict is taken from the printed status, not from the exit code.
      const bool good = qtest::run(cmd).out.find("Signature status: ok") != std::string::npos;
      EXPECT_EQ(good, row.reason == 0);
    }
#endif
  }
  // certtool's message from the same signer, the intermediate inside.
  CiPtr theirs = qtest::decode_ci(qtest::read_vector("cms/signing/certtool_chained.der"));
  StorePtr store = store_of(root.get());
  // No certificates are given, so the intermediate has to come from the message. CMS_CADES is left
  // out, so the signing-certificate attribute is not demanded here.
  const Verified v = verify(theirs.get(), store.get(), nullptr, CMS_BINARY);
  EXPECT_EQ(v.ok, 1) << v.reason;
  EXPECT_EQ(v.out, content);
}

}  // namespace
