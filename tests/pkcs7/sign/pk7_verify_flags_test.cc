// What the verification flags turn off and what they refuse, the chain
// step that refuses until there is a verification context, and a message
// without a body refused by every setter and accessor.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/err.h"
#include "include/korvane/x509_vfy.h"
#include "tests/pkcs7/pk7_fixture.h"

namespace {

using qtest::BioPtr;
using qtest::Bytes;
using qtest::P7Ptr;

// Keeps the signer's certificate and key next to the message, so a test can go on to trust that
// certificate in a store or hand it over in a stack. p7 stays null when signing fails, which is
// why the tests assert on it before use.
struct Signed {
  qtest::CertPtr cert;
  qtest::Pkey key;
  P7Ptr p7;
};

// Signs with the fixture signer, adding PKCS7_BINARY unless PKCS7_TEXT is asked for. Other flags,
// such as PKCS7_DETACHED or PKCS7_NOCERTS, go through to PKCS7_sign unchanged.
Signed signed_message(const Bytes &content, int flags) {
  Signed s{qtest::load_cert("pkcs7/signer_cert.der"), qtest::load_key("pkcs7/signer_key.der"), nullptr};
  BioPtr in = qtest::mem_of(content);
  // Text is canonicalised with its header; anything else is signed as it is.
  if ((flags & PKCS7_TEXT) == 0) flags |= PKCS7_BINARY;
  P7Ptr made(PKCS7_sign(s.cert.get(), s.key.get(), nullptr, in.get(), flags));
  // The tests get a message decoded from the encoded bytes, not the structure the signer built, so
  // they verify what a recipient would hold.
  if (made) s.p7 = qtest::decode_p7(qtest::p7_der(made.get()));
  return s;
}

// The result of verifying, and the reason left on the queue.
struct Verdict {
  int ok;
  int reason;
};

// Runs PKCS7_verify without a store, so a call that lacks PKCS7_NOVERIFY can't find an anchor. A
// null indata leaves the content to come from the message itself.
Verdict verify(PKCS7 *p7, const Bytes *indata, int flags, KORVANE_STACK_OF(X509) *certs = nullptr) {
  // An older entry on the queue could otherwise be taken for the reason of this call.
  ERR_clear_error();
  BioPtr in = indata != nullptr ? qtest::mem_of(*indata) : nullptr;
  BioPtr out = qtest::new_mem();
  const int ok = PKCS7_verify(p7, certs, nullptr, in.get(), out.get(), flags);
  // The reason has to be read before the queue is cleared again on the next line.
  const Verdict v{ok, qtest::last_pkcs7_reason()};
  ERR_clear_error();
  return v;
}

// Twelve bytes with a bare LF and no MIME header; the text test relies on both.
const Bytes kContent = qtest::text_bytes("the content\n");

// The signer's chain is verified against the store: without an anchor the
// untrusted signer is refused, with its certificate trusted it passes; the
// chain step turned off accepts it on its signature alone.
TEST(Pkcs7VerifyFlags, SignerChainIsVerifiedAgainstTheStore) {
  // With flags 0 the message is attached and carries the signer's certificate, so the store is the
  // one thing that differs between the verdicts below.
  Signed s = signed_message(kContent, 0);
  ASSERT_NE(s.p7, nullptr);
  const Verdict chained = verify(s.p7.get(), nullptr, 0);
  EXPECT_EQ(chained.ok, 0);
  EXPECT_EQ(chained.reason, PKCS7_R_CERTIFICATE_VERIFY_ERROR);
  EXPECT_EQ(verify(s.p7.get(), nullptr, PKCS7_NOVERIFY).ok, 1);

  X509_STORE *store = X509_STORE_new();
  // The signer's own certificate serves as the anchor: it is self-signed, as the error code
  // expected further down shows.
  ASSERT_EQ(X509_STORE_add_cert(store, s.cert.get()), 1);
  BioPtr out = qtest::new_mem();
  ERR_clear_error();
  EXPECT_EQ(PKCS7_verify(s.p7.get(), nullptr, store, nullptr, out.get(), 0), 1) << qtest::last_pkcs7_reason();

  // One signer through a caller's context: its error is the caller's to
  // read.
  BIO *chain = PKCS7_dataInit(s.p7.get(), nullptr);
  ASSERT_NE(chain, nullptr);
  char buf[256];
  // Reading to the end drives the content through the digest filters. PKCS7_dataVerify takes the
  // digest from this chain, so stopping early would leave it short of the signed content.
  while (BIO_read(chain, buf, sizeof buf) > 0) {
  }
  X509_STORE_CTX *vctx = X509_STORE_CTX_new();
  // si belongs to the message and is not freed here; the second check below uses it again with a
  // new chain.
  PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(s.p7.get()), 0);
  EXPECT_EQ(PKCS7_dataVerify(store, vctx, chain, s.p7.get(), si), 1);
  EXPECT_EQ(X509_STORE_CTX_error_code(vctx), X509_V_OK);
  X509_STORE_CTX_free(vctx);
  BIO_free_all(chain);

  // Same message and signer, but nothing to anchor to. This chain is never read: the refusal
  // expected comes from the certificate step, as the code left in vctx shows.
  X509_STORE *empty = X509_STORE_new();
  chain = PKCS7_dataInit(s.p7.get(), nullptr);
  ASSERT_NE(chain, nullptr);
  vctx = X509_STORE_CTX_new();
  EXPECT_EQ(PKCS7_dataVerify(empty, vctx, chain, s.p7.get(), si), 0);
  EXPECT_EQ(X509_STORE_CTX_error_code(vctx), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
  // The context goes before the store it was set up with, and the chain is freed as a whole.
  X509_STORE_CTX_free(vctx);
  BIO_free_all(chain);
  X509_STORE_free(empty);
  X509_STORE_free(store);
  ERR_clear_error();
}

TEST(Pkcs7VerifyFlags, NosigsDeliversTamperedContent) {
  Signed s = signed_message(kContent, 0);
  ASSERT_NE(s.p7, nullptr);
  // The embedded content sits two levels down: the signed body holds an inner message, whose data
  // is the octet string.
  ASN1_OCTET_STRING *os = s.p7->d.sign->contents->d.data;
  ASSERT_GT(os->length, 0);
  // Flips one bit of the first byte, so 't' (0x74) becomes 'u' (0x75) and the digest no longer
  // matches. The length check above guards this access.
  os->data[0] ^= 1;
  const Verdict checked = verify(s.p7.get(), nullptr, PKCS7_NOVERIFY);
  EXPECT_EQ(checked.ok, 0);
  EXPECT_EQ(checked.reason, PKCS7_R_SIGNATURE_FAILURE);
  // PKCS7_NOVERIFY is set in both calls, so the changed result comes from PKCS7_NOSIGS alone.
  EXPECT_EQ(verify(s.p7.get(), nullptr, PKCS7_NOVERIFY | PKCS7_NOSIGS).ok, 1);
}

TEST(Pkcs7VerifyFlags, ContentPlacement) {
  // A detached message has no content of its own: verifying needs indata, and without it ends in
  // PKCS7_R_NO_CONTENT before any signature counts.
  Signed detached = signed_message(kContent, PKCS7_DETACHED);
  ASSERT_NE(detached.p7, nullptr);
  const Verdict missing = verify(detached.p7.get(), nullptr, PKCS7_NOVERIFY);
  EXPECT_EQ(missing.ok, 0);
  EXPECT_EQ(missing.reason, PKCS7_R_NO_CONTENT);
  EXPECT_EQ(verify(detached.p7.get(), &kContent, PKCS7_NOVERIFY).ok, 1);

  Signed attached = signed_message(kContent, 0);
  ASSERT_NE(attached.p7, nullptr);
  // Even identical bytes are refused here, because the flag objects to content being present
  // twice, not to a difference between the two.
  const Verdict dual = verify(attached.p7.get(), &kContent, PKCS7_NOVERIFY | PKCS7_NO_DUAL_CONTENT);
  EXPECT_EQ(dual.ok, 0);
  EXPECT_EQ(dual.reason, PKCS7_R_CONTENT_AND_DATA_PRESENT);
  // Without the flag the supplied content is the one digested.
  EXPECT_EQ(verify(attached.p7.get(), &kContent, PKCS7_NOVERIFY).ok, 1);
  const Bytes other = qtest::text_bytes("other content\n");
  // The embedded content is still intact, so this failure shows that the supplied bytes take its
  // place.
  EXPECT_EQ(verify(attached.p7.get(), &other, PKCS7_NOVERIFY).reason, PKCS7_R_SIGNATURE_FAILURE);
}

TEST(Pkcs7VerifyFlags, SignerCertificateSearch) {
  // PKCS7_NOCERTS leaves the signer's certificate out, so the message names a signer that it can't
  // supply.
  Signed s = signed_message(kContent, PKCS7_NOCERTS);
  ASSERT_NE(s.p7, nullptr);
  EXPECT_EQ(s.p7->d.sign->cert, nullptr);
  EXPECT_EQ(verify(s.p7.get(), nullptr, PKCS7_NOVERIFY).reason, PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND);
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, s.cert.get());
  EXPECT_EQ(verify(s.p7.get(), nullptr, PKCS7_NOVERIFY, certs).ok, 1);
  // Frees the stack alone; the certificate in it still belongs to s.cert.
  sk_X509_free(certs);

  Signed carried = signed_message(kContent, 0);
  ASSERT_NE(carried.p7, nullptr);
  // The certificate is in the message, but PKCS7_NOINTERN keeps the search out of it, and with no
  // stack passed there is nowhere left to look.
  EXPECT_EQ(verify(carried.p7.get(), nullptr, PKCS7_NOVERIFY | PKCS7_NOINTERN).reason,
            PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND);
}

TEST(Pkcs7VerifyFlags, TextNeedsATextEntity) {
  Signed s = signed_message(kContent, 0);
  ASSERT_NE(s.p7, nullptr);
  // The signature itself is good; the call fails because the content doesn't start with a
  // text/plain header to strip.
  EXPECT_EQ(verify(s.p7.get(), nullptr, PKCS7_NOVERIFY | PKCS7_TEXT).reason, PKCS7_R_SMIME_TEXT_ERROR);
  // Signed with the header, the body alone comes out.
  Signed text = signed_message(kContent, PKCS7_TEXT);
  ASSERT_NE(text.p7, nullptr);
  BioPtr out = qtest::new_mem();
  EXPECT_EQ(PKCS7_verify(text.p7.get(), nullptr, nullptr, nullptr, out.get(), PKCS7_NOVERIFY | PKCS7_TEXT), 1);
  Bytes body = qtest::mem_bytes(out.get());
  // Text signing turns line ends into CRLF, so the CRs are dropped before comparing with the LF
  // original.
  std::erase(body, '\r');
  EXPECT_EQ(body, kContent);
}

TEST(Pkcs7VerifyFlags, SigningWithoutKeyOrMatchingDigest) {
  qtest::CertPtr cert = qtest::load_cert("pkcs7/signer_cert.der");
  qtest::Pkey key = qtest::load_key("pkcs7/signer_key.der");
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  sk_X509_push(certs, cert.get());
  BioPtr in = qtest::mem_of(kContent);
  // Without a certificate and key, PKCS7_sign builds a message that only carries certificates: no
  // signer, one certificate. Verifying it fails even with the chain step off.
  P7Ptr certs_only(PKCS7_sign(nullptr, nullptr, certs, in.get(), PKCS7_BINARY));
  sk_X509_free(certs);
  ASSERT_NE(certs_only, nullptr);
  EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(certs_only->d.sign->signer_info), 0);
  EXPECT_EQ(sk_X509_num(certs_only->d.sign->cert), 1);
  EXPECT_EQ(verify(certs_only.get(), nullptr, PKCS7_NOVERIFY).reason, PKCS7_R_NO_SIGNATURES_ON_DATA);

  // PKCS7_PARTIAL leaves the message open, so that further signers can be added below.
  P7Ptr partial(PKCS7_sign(cert.get(), key.get(), nullptr, nullptr, PKCS7_PARTIAL));
  ASSERT_NE(partial, nullptr);
  ERR_clear_error();
  // PKCS7_REUSE_DIGEST looks for a signer already present with the same digest. The first one was
  // made with the default, not SHA-384, so there is none to copy from.
  EXPECT_EQ(PKCS7_sign_add_signer(partial.get(), cert.get(), key.get(), EVP_sha384(), PKCS7_REUSE_DIGEST), nullptr);
  EXPECT_EQ(qtest::last_pkcs7_reason(), PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND);
  ERR_clear_error();

  qtest::Pkey other = qtest::load_key("pkcs7/other_key.der");
  EXPECT_EQ(PKCS7_sign_add_signer(partial.get(), cert.get(), other.get(), nullptr, 0), nullptr);
  EXPECT_EQ(qtest::last_pkcs7_reason(), PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  ERR_clear_error();
}

// A decoded message of a known type whose [0] body is absent.
TEST(Pkcs7VerifyFlags, MessageWithoutBodyIsRefused) {
  qtest::CertPtr cert = qtest::load_cert("pkcs7/signer_cert.der");
  for (const char *oid_tail : {"02", "03", "04"}) {
    SCOPED_TRACE(oid_tail);
    P7Ptr p7 = qtest::decode_p7(qtest::unhex(std::string("300b06092a864886f70d0107") + oid_tail));
    ASSERT_NE(p7, nullptr);
    ASSERT_EQ(p7->d.ptr, nullptr);
    const int nid = OBJ_obj2nid(p7->type);
    // Takes 0 as the refusal, so calls that return a pointer are compared with nullptr first. It
    // empties the queue after reading it, which keeps one call's reason from satisfying the next
    // check.
    auto refused = [](int result) {
      const bool ok = result == 0 && qtest::last_pkcs7_reason() == PKCS7_R_NO_CONTENT;
      ERR_clear_error();
      return ok;
    };
    ERR_clear_error();
    EXPECT_TRUE(refused(PKCS7_dataInit(p7.get(), nullptr) != nullptr));
    EXPECT_TRUE(refused(PKCS7_dataFinal(p7.get(), nullptr)));
    EXPECT_TRUE(refused(PKCS7_dataDecode(p7.get(), nullptr, nullptr, nullptr) != nullptr));
    unsigned char **boundary = nullptr;
    EXPECT_TRUE(refused(PKCS7_stream(&boundary, p7.get())));
    // The nid decides which calls apply: 22 and 24 have certificates and signers, 23 and 24 a
    // cipher and recipients. 24 therefore runs both groups.
    if (nid == 22 || nid == 24) {
      EXPECT_TRUE(refused(PKCS7_add_certificate(p7.get(), cert.get())));
      // The null arguments here and below must still give PKCS7_R_NO_CONTENT, so the body has to
      // be checked before they are used.
      EXPECT_TRUE(refused(PKCS7_add_crl(p7.get(), nullptr)));
      EXPECT_TRUE(refused(PKCS7_add_signer(p7.get(), nullptr)));
      EXPECT_TRUE(refused(PKCS7_dataVerify(nullptr, nullptr, nullptr, p7.get(), nullptr)));
      EXPECT_EQ(PKCS7_get_signer_info(p7.get()), nullptr);
    }
    if (nid == 22) {
      EXPECT_TRUE(refused(PKCS7_set_content(p7.get(), nullptr)));
      EXPECT_TRUE(refused(static_cast<int>(PKCS7_set_detached(p7.get(), 1))));
      EXPECT_TRUE(refused(PKCS7_cert_from_signer_info(p7.get(), nullptr) != nullptr));
      EXPECT_TRUE(refused(PKCS7_get0_signers(p7.get(), nullptr, 0) != nullptr));
      // With no body there is no content either, and the accessor answers 1, detached, instead of
      // failing.
      EXPECT_EQ(PKCS7_get_detached(p7.get()), 1);
    }
    if (nid == 23 || nid == 24) {
      EXPECT_TRUE(refused(PKCS7_set_cipher(p7.get(), EVP_aes_128_cbc())));
      EXPECT_TRUE(refused(PKCS7_add_recipient_info(p7.get(), nullptr)));
    }
    if (nid == 24) {
      EXPECT_TRUE(refused(PKCS7_get_issuer_and_serial(p7.get(), 0) != nullptr));
    }
  }
}

}  // namespace
