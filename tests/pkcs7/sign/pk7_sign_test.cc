// Signing: attached, detached, without attributes and with two signers,
// each verified here with the chain step off and, on the host, by
// certtool; certtool's own signatures verify here; the signed attributes
// are those the signer is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "include/korvane/objects.h"
#include "tests/pkcs7/pk7_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::BioPtr;
using qtest::Bytes;
using qtest::P7Ptr;

// Signs content in several forms and checks each signature with this library and, where
// configured, with certtool. The helper sign makes single-signer messages, verify_here verifies
// one and hands back the content, and certtool_good_signers counts the signatures certtool
// accepts. Messages made for verification are encoded and decoded first, so what is checked is
// what a receiver would hold, not state left over from signing. Certificate trust is left out
// throughout, and only the signatures and digests decide.
constexpr int kNidContentType = 50;
constexpr int kNidMessageDigest = 51;
constexpr int kNidSigningTime = 52;
constexpr int kNidSmimeCapabilities = 167;

struct Signer {
  qtest::CertPtr cert;
  qtest::Pkey key;
};

Signer signer(const std::string &name) {
  return {qtest::load_cert("pkcs7/" + name + "_cert.der"), qtest::load_key("pkcs7/" + name + "_key.der")};
}

// The content is read during the call, as in is gone on return. The two-signer test finishes its
// message later and therefore calls PKCS7_sign itself.
P7Ptr sign(const Signer &s, const Bytes &content, int flags) {
  BioPtr in = qtest::mem_of(content);
  return P7Ptr(PKCS7_sign(s.cert.get(), s.key.get(), nullptr, in.get(), flags));
}

// Verifies with the chain step off; the delivered content, or nothing on
// failure.
bool verify_here(PKCS7 *p7, const Bytes *detached, Bytes *delivered, int flags = 0) {
  // Without detached content the source stays null, and verification uses the content inside the
  // message.
  BioPtr in = detached != nullptr ? qtest::mem_of(*detached) : nullptr;
  BioPtr out = qtest::new_mem();
  // PKCS7_NOVERIFY drops only the chain check; signature and digest are still verified. With no
  // certificates passed in, the signer's must be found in the message.
  const int ok = PKCS7_verify(p7, nullptr, nullptr, in.get(), out.get(), flags | PKCS7_NOVERIFY);
  if (delivered != nullptr) *delivered = qtest::mem_bytes(out.get());
  return ok == 1;
}

#ifdef QUORIX_CERTTOOL
// How many signers of our message certtool finds good under the one
// certificate it is given (it checks every signer against it).
int certtool_good_signers(const PKCS7 *p7, const Bytes *detached, const std::string &signer_pem) {
  qtest::TempFolder dir("pk7_sign");
  const std::string msg = (dir.path() / "msg.der").string();
  const Bytes der = qtest::p7_der(p7);
  std::ofstream(msg, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), static_cast<long>(der.size()));
  std::string cmd = std::string(QUORIX_CERTTOOL) + " --p7-verify --inder --infile " + msg +
                    " --load-certificate " + QUORIX_VECTORS_DIR + "/pkcs7/" + signer_pem;
  if (detached != nullptr) {
    const std::string data = (dir.path() / "data").string();
    std::ofstream(data, std::ios::binary)
        .write(reinterpret_cast<const char *>(detached->data()), static_cast<long>(detached->size()));
    cmd += " --load-data " + data;
  }
  FILE *peer = popen((cmd + " 2>&1").c_str(), "r");
  // Keeps a command that could not start apart from a count of 0 good signers.
  if (peer == nullptr) return -1;
  std::string out;
  for (int ch; (ch = std::fgetc(peer)) != EOF;) out += static_cast<char>(ch);
  pclose(peer);
  int good = 0;
  // Each search starts one character past the last hit, or the same line would be found forever.
  for (size_t at = out.find("Signature status: ok"); at != std::string::npos;
       at = out.find("Signature status: ok", at + 1))
    ++good;
  return good;
}

bool certtool_verifies(const PKCS7 *p7, const Bytes *detached, const std::string &signer_pem) {
  return certtool_good_signers(p7, detached, signer_pem) == 1;
}
#endif

TEST(Pkcs7Sign, AttachedDetachedAndWithoutAttributesVerify) {
  const Signer s = signer("signer");
  // A vector that did not load would otherwise surface further down as a signing failure.
  ASSERT_TRUE(s.cert && s.key);
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  struct Case {
    const char *name;
    int flags;
  };
  for (const Case c : {Case{"attached", PKCS7_BINARY}, Case{"detached", PKCS7_BINARY | PKCS7_DETACHED},
                       Case{"noattr", PKCS7_BINARY | PKCS7_NOATTR}}) {
    SCOPED_TRACE(c.name);
    P7Ptr p7 = sign(s, content, c.flags);
    ASSERT_NE(p7, nullptr);
    const bool detached = (c.flags & PKCS7_DETACHED) != 0;
    EXPECT_EQ(PKCS7_get_detached(p7.get()), detached ? 1 : 0);
    // Through the codec, as a receiver has it.
    P7Ptr got = qtest::decode_p7(qtest::p7_der(p7.get()));
    ASSERT_NE(got, nullptr);
    Bytes delivered;
    // A detached message carries no content, so the receiver has to supply it, and the same bytes
    // must be delivered in either form.
    EXPECT_TRUE(verify_here(got.get(), detached ? &content : nullptr, &delivered));
    EXPECT_EQ(delivered, content);
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(got.get()), 0);
    if ((c.flags & PKCS7_NOATTR) != 0) {
      // The list is absent, not empty: the signature then covers the content directly and not a
      // set of attributes.
      EXPECT_EQ(si->auth_attr, nullptr);
    } else {
      // These four are added by PKCS7_sign without being asked for.
      for (int nid : {kNidContentType, kNidMessageDigest, kNidSigningTime, kNidSmimeCapabilities})
        EXPECT_NE(PKCS7_get_signed_attribute(si, nid), nullptr) << nid;
      KORVANE_STACK_OF(X509_ALGOR) *caps = PKCS7_get_smimecap(si);
      ASSERT_NE(caps, nullptr);
      // Capabilities are listed in order of preference, so the strongest AES size is expected
      // first.
      EXPECT_EQ(OBJ_obj2nid(sk_X509_ALGOR_value(caps, 0)->algorithm), OBJ_sn2nid("AES-256-CBC"));
      sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
    }
#ifdef QUORIX_CERTTOOL
    EXPECT_TRUE(certtool_verifies(p7.get(), detached ? &content : nullptr, "signer_cert.pem"));
#endif
  }
}

TEST(Pkcs7Sign, TwoSignersShareOneDigestEntry) {
  const Signer first = signer("signer");
  const Signer second = signer("second");
  ASSERT_TRUE(first.cert && first.key && second.cert && second.key);
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  BioPtr in = qtest::mem_of(content);
  // No content is given yet; PKCS7_PARTIAL holds back the signing until PKCS7_final, when both
  // signers are in place.
  P7Ptr p7(PKCS7_sign(first.cert.get(), first.key.get(), nullptr, nullptr, PKCS7_PARTIAL | PKCS7_BINARY));
  ASSERT_NE(p7, nullptr);
  ASSERT_NE(PKCS7_sign_add_signer(p7.get(), second.cert.get(), second.key.get(), EVP_sha256(), PKCS7_BINARY), nullptr);
  ASSERT_EQ(PKCS7_final(p7.get(), in.get(), PKCS7_BINARY), 1);
  // Both signers use SHA-256, the first by default and the second by name, so the algorithm is
  // listed once while signers and certificates count two.
  EXPECT_EQ(sk_X509_ALGOR_num(p7->d.sign->md_algs), 1);
  EXPECT_EQ(sk_PKCS7_SIGNER_INFO_num(p7->d.sign->signer_info), 2);
  EXPECT_EQ(sk_X509_num(p7->d.sign->cert), 2);
  P7Ptr got = qtest::decode_p7(qtest::p7_der(p7.get()));
  ASSERT_NE(got, nullptr);
  Bytes delivered;
  EXPECT_TRUE(verify_here(got.get(), nullptr, &delivered));
  EXPECT_EQ(delivered, content);
  KORVANE_STACK_OF(X509) *signers = PKCS7_get0_signers(got.get(), nullptr, 0);
  ASSERT_EQ(sk_X509_num(signers), 2);
  // The signer list is a SET: it comes back in DER order.
  long serials = 0;
  // Summing makes the check independent of order: 4660 and 4661 give 9321 whichever comes first.
  for (int i = 0; i < 2; ++i) serials += ASN1_INTEGER_get(X509_get0_serial_number(sk_X509_value(signers, i)));
  EXPECT_EQ(serials, 4660 + 4661);
  // Only the list belongs to the caller; the certificates in it are the message's own.
  sk_X509_free(signers);
#ifdef QUORIX_CERTTOOL
  // Each certificate matches one of the two signers, so one good signature is expected with
  // either.
  EXPECT_EQ(certtool_good_signers(p7.get(), nullptr, "signer_cert.pem"), 1);
  EXPECT_EQ(certtool_good_signers(p7.get(), nullptr, "second_cert.pem"), 1);
#endif
}

TEST(Pkcs7Sign, CerttoolSignaturesVerifyHere) {
  const Bytes content = qtest::read_vector("pkcs7/content.txt");
  P7Ptr attached = qtest::load_p7("pkcs7/certtool_attached.der");
  ASSERT_NE(attached, nullptr);
  Bytes delivered;
  EXPECT_TRUE(verify_here(attached.get(), nullptr, &delivered));
  EXPECT_EQ(delivered, content);
  P7Ptr detached = qtest::load_p7("pkcs7/certtool_detached.der");
  ASSERT_NE(detached, nullptr);
  EXPECT_TRUE(verify_here(detached.get(), &content, &delivered));
  EXPECT_EQ(delivered, content);
  // Other content under the same signature is refused.
  const Bytes other = qtest::text_bytes("hello, signed world?\n");
  // Emptied first, so the reason read below can come only from this verification.
  ERR_clear_error();
  EXPECT_FALSE(verify_here(detached.get(), &other, nullptr));
  EXPECT_EQ(qtest::last_pkcs7_reason(), PKCS7_R_SIGNATURE_FAILURE);
  ERR_clear_error();
}

TEST(Pkcs7Sign, SignedAttributesAreWrittenInDerOrder) {
  const Signer s = signer("signer");
  P7Ptr p7 = sign(s, qtest::text_bytes("x"), PKCS7_BINARY);
  ASSERT_NE(p7, nullptr);
  const KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs = sk_PKCS7_SIGNER_INFO_value(p7->d.sign->signer_info, 0)->auth_attr;
  ASSERT_EQ(sk_X509_ATTRIBUTE_num(attrs), 4);
  // Starts empty, which sorts before any encoding, so the first attribute passes. DER orders a SET
  // OF by its encoded bytes: one beginning 30 18 comes before one beginning 30 1c, as the length
  // byte is met first. The strict comparison also rules out two equal attributes.
  Bytes prev;
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(attrs); ++i) {
    const Bytes der = qtest::der_with(i2d_X509_ATTRIBUTE, static_cast<const X509_ATTRIBUTE *>(sk_X509_ATTRIBUTE_value(attrs, i)));
    EXPECT_LT(prev, der) << i;
    prev = der;
  }
}

}  // namespace
