// Building messages: the empty body of each type, the certificate request a
// context describes (subject, issuer, validity, extension order, the old
// certificate's identifier), every constructor with its failures, and on
// the host every message read by pyasn1 with its protection checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "platform/common/fault.h"
#include "tests/cmp/msg_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::cmp;
using Crm = Own<KRVN_CRMF_MSG, KRVN_CRMF_MSG_free>;
using Req = Own<X509_REQ, X509_REQ_free>;
using Pkisi = Own<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
using Itav = Own<KRVN_CMP_ITAV, KRVN_CMP_ITAV_free>;

// extensions_text prints these identifiers in decimal, so the expected texts below are made of
// them: "89! 85" means critical certificate policies followed by a subject alternative name that
// is not critical.
constexpr int kNidSubjectKeyId = 82;
constexpr int kNidKeyUsage = 83;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidCertificatePolicies = 89;
constexpr int kNidCrlReason = 141;
constexpr int kNidSha512 = 674;
constexpr int kNidImplicitConfirm = 1079;

// A context signing with the RA's key and certificate.
Ctx signer_ctx() {
  // A bare new_ctx has nothing to protect a message with, as the "unprotectable" rows further down
  // show. Tests that need a protected message start from here instead. The local certificate and
  // key are freed on return, so the context has to hold its own hold on both.
  Ctx ctx = new_ctx();
  const Cert cert = pki_cert("ra");
  const Key key = pki_key("ra");
  EXPECT_EQ(KRVN_CMP_CTX_set1_cert(ctx.get(), cert.get()), 1);
  EXPECT_EQ(KRVN_CMP_CTX_set1_pkey(ctx.get(), key.get()), 1);
  return ctx;
}

// A PKCS#10 request of the end entity's key, subject "CN=p10", with one
// subject key identifier extension.
Req p10_request() {
  // The signature covers subject, key and extensions, so signing comes last; a field set after it
  // would leave the request with a signature that no longer matches.
  const Key key = pki_key("ee");
  Req r(X509_REQ_new());
  X509_REQ_set_pubkey(r.get(), key.get());
  X509_REQ_set_subject_name(r.get(), name_of("p10").get());
  // The list starts as null and X509V3_add1_i2d creates it with the first extension.
  X509_EXTENSIONS *exts = nullptr;
  ASN1_OCTET_STRING *kid = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(kid, reinterpret_cast<const unsigned char *>("\x01\x02"), 2);
  X509V3_add1_i2d(&exts, kNidSubjectKeyId, kid, 0, X509V3_ADD_DEFAULT);
  // The extension holds the encoded value, not this object, so it can be freed here. The request
  // likewise takes the list in encoded form, which is why the list is freed too.
  ASN1_OCTET_STRING_free(kid);
  X509_REQ_add_extensions(r.get(), exts);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  // X509_REQ_sign returns the signature's size rather than 1, hence the test for more than zero.
  EXPECT_GT(X509_REQ_sign(r.get(), key.get(), EVP_sha256()), 0);
  return r;
}

// Gives the context one DNS name; calls add up, and the rows use one each so that the SAN check
// can expect a single entry.
void push_dns_san(KRVN_CMP_CTX *ctx, const char *dns) {
  GENERAL_NAME *gn = GENERAL_NAME_new();
  ASN1_IA5STRING *s = ASN1_IA5STRING_new();
  // A length of -1 makes the call measure the text up to its terminating zero.
  ASN1_STRING_set(s, dns, -1);
  // The general name owns the string from here, so freeing the name at the end frees both. The
  // push leaves the name with the caller.
  GENERAL_NAME_set0_value(gn, GEN_DNS, s);
  EXPECT_EQ(KRVN_CMP_CTX_push1_subjectAltName(ctx, gn), 1);
  GENERAL_NAME_free(gn);
}

// The NIDs of a template's extensions with "!" after a critical one.
std::string extensions_text(const KRVN_CRMF_CERTTEMPLATE *tmpl) {
  // Keeps the order of the template, which the rows test along with the content. A template
  // without an extension list gives the empty text, the same as an empty list.
  std::string out;
  for (int i = 0; i < sk_X509_EXTENSION_num(tmpl->extensions); i++) {
    const X509_EXTENSION *e = sk_X509_EXTENSION_value(tmpl->extensions, i);
    out += (i == 0 ? "" : " ") + std::to_string(OBJ_obj2nid(X509_EXTENSION_get0_oid(e))) +
           (X509_EXTENSION_is_critical(e) != 0 ? "!" : "");
  }
  return out;
}

// Walks the body numbers from 0 to pollRep and sorts each into built or refused, so a type newly
// supported or dropped shows up here as a mismatch.
TEST(CmpConstruct, EveryBodyTypeSentHasItsEmptyBody) {
  Ctx ctx = new_ctx();
  for (int type = 0; type <= KRVN_CMP_PKIBODY_POLLREP; type++) {
    SCOPED_TRACE(type);
    Msg msg(krvn_cmp_msg_create(ctx.get(), type));
    // The range up to kup also contains p10cr, popdecc and popdecr, which cannot be built from
    // this context; the next condition takes them out again.
    const bool sent = type <= KRVN_CMP_PKIBODY_KUP || type == KRVN_CMP_PKIBODY_RR || type == KRVN_CMP_PKIBODY_RP ||
                      (type >= KRVN_CMP_PKIBODY_PKICONF && type != KRVN_CMP_PKIBODY_NESTED);
    const bool built = sent && type != KRVN_CMP_PKIBODY_P10CR && type != KRVN_CMP_PKIBODY_POPDECC &&
                       type != KRVN_CMP_PKIBODY_POPDECR;
    EXPECT_EQ(msg != nullptr, built);
    if (built) {
      EXPECT_EQ(KRVN_CMP_MSG_get_bodytype(msg.get()), type);
      EXPECT_EQ(krvn_cmp_hdr_get_pvno(msg->header), 2);
      EXPECT_FALSE(qtest::crmf::der_of(msg.get(), i2d_KRVN_CMP_MSG).empty());
      EXPECT_EQ(reasons(), "");
    } else {
      // p10cr has a reason of its own because it is a supported type that lacks its PKCS#10
      // request in this context. The type after it expects "133" alone although p10cr has just
      // failed with "121", so the loop depends on reasons() leaving no error behind for the next
      // turn.
      EXPECT_EQ(reasons(), type == KRVN_CMP_PKIBODY_P10CR ? "121" : "133");
    }
  }
  // The context's general information goes into every header.
  Itav itav(KRVN_CMP_ITAV_create(OBJ_nid2obj(kNidImplicitConfirm), nullptr));
  // The context takes over the value, hence release(); with get() both the owner and the context
  // would free it.
  ASSERT_EQ(KRVN_CMP_CTX_push0_geninfo_ITAV(ctx.get(), itav.release()), 1);
  Msg msg(krvn_cmp_msg_create(ctx.get(), KRVN_CMP_PKIBODY_GENM));
  ASSERT_TRUE(msg);
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(msg->header->generalInfo), 1);
  // A null context is refused without queuing a reason.
  EXPECT_EQ(krvn_cmp_msg_create(nullptr, KRVN_CMP_PKIBODY_GENM), nullptr);
  EXPECT_EQ(reasons(), "");
}

// One context setup and the request expected from it. When a failure is expected, the loop stops
// after comparing the reasons, so the name and extension texts of such a row are left empty and go
// unread.
struct CrmRow {
  const char *what;
  std::function<void(KRVN_CMP_CTX *)> fill;
  // Passed on as the key update flag, and also the expectation for the old certificate's
  // identifier: present when nonzero, absent when 0.
  int for_kur;
  const char *reasons;  // nullptr: a request is made
  // "<null>" stands for a name missing from the template, for subject and issuer alike.
  const char *subject;
  const char *issuer;
  const char *extensions;
  const char *san = nullptr;  // the one DNS name of the SAN extension
};

// Each row fills a fresh context, and the finished template is compared with the row's texts. The
// rows sit next to each other in pairs that differ in one setting, so a failing row points at the
// rule that changed.
TEST(CmpConstruct, TheRequestTakesSubjectIssuerAndExtensionsByTheContextsRules) {
  const CrmRow rows[] = {
      {"no key at all", [](KRVN_CMP_CTX *) {}, 0, "183", "", "", ""},
      {"key update without reference certificate",
       [](KRVN_CMP_CTX *c) {
         // With a key present, the reference certificate is the one thing this update lacks, which
         // keeps the row apart from the keyless one above.
         const Key key = pki_key("ee");
         KRVN_CMP_CTX_set1_pkey(c, key.get());
       },
       1, "168", "", "", ""},
      {"the own certificate's names",
       [](KRVN_CMP_CTX *c) {
         // No key is set here, yet the loop requires a public key in the template, so the
         // certificate supplies the key as well as both names.
         const Cert cert = pki_cert("ee");
         KRVN_CMP_CTX_set1_cert(c, cert.get());
       },
       0, nullptr, "/CN=Message Test End Entity", "/O=Quorix Tests/CN=Message Test RA", ""},
      {"SANs without subject name: no subject, a critical SAN",
       [](KRVN_CMP_CTX *c) {
         // X.509 requires the SAN to be critical when a certificate has no subject, so "85!" is
         // expected although no option asks for it.
         const Key key = pki_key("ee");
         KRVN_CMP_CTX_set1_pkey(c, key.get());
         push_dns_san(c, "ee.example");
       },
       0, nullptr, "<null>", "<null>", "85!", "ee.example"},
      {"SANs and a reference certificate, not an update: no subject",
       [](KRVN_CMP_CTX *c) {
         // Compared with the names-only row above, the added SAN drops the certificate's subject
         // but leaves its issuer in place.
         const Cert cert = pki_cert("ee");
         KRVN_CMP_CTX_set1_cert(c, cert.get());
         push_dns_san(c, "ee.example");
       },
       0, nullptr, "<null>", "/O=Quorix Tests/CN=Message Test RA", "85!", "ee.example"},
      {"SANs in a key update keep the reference subject, the SAN not critical",
       [](KRVN_CMP_CTX *c) {
         // Same names as the row before, but made as a key update: the subject stays, and with a
         // subject present the SAN need not be critical.
         const Cert cert = pki_cert("ee");
         KRVN_CMP_CTX_set1_oldCert(c, cert.get());
         push_dns_san(c, "ee.example");
       },
       1, nullptr, "/CN=Message Test End Entity", "/O=Quorix Tests/CN=Message Test RA", "85", "ee.example"},
      {"an empty subject name and issuer: neither",
       [](KRVN_CMP_CTX *c) {
         const Cert cert = pki_cert("ee");
         KRVN_CMP_CTX_set1_cert(c, cert.get());
         // Setting an empty name differs from setting none: it overrides the certificate's name,
         // and the field is then left out instead of being encoded empty.
         Name empty(X509_NAME_new());
         KRVN_CMP_CTX_set1_subjectName(c, empty.get());
         KRVN_CMP_CTX_set1_issuer(c, empty.get());
       },
       0, nullptr, "<null>", "<null>", ""},
      {"subject and issuer set win over the certificate's",
       [](KRVN_CMP_CTX *c) {
         // The certificate still supplies the key here; only its two names are overridden.
         const Cert cert = pki_cert("ee");
         KRVN_CMP_CTX_set1_cert(c, cert.get());
         KRVN_CMP_CTX_set1_subjectName(c, name_of("wanted").get());
         KRVN_CMP_CTX_set1_issuer(c, name_of("some CA").get());
       },
       0, nullptr, "/CN=wanted", "/CN=some CA", ""},
      {"the reference certificate's SANs by default",
       [](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set1_cert(c, pki_cert("san").get()); }, 0, nullptr,
       "/CN=Message Test SAN", "/O=Quorix Tests/CN=Message Test CA", "85", "san.example"},
      {"no default SANs when asked",
       [](KRVN_CMP_CTX *c) {
         // The same certificate as in the row before, whose SAN was copied by default; the option
         // alone makes the difference.
         KRVN_CMP_CTX_set1_cert(c, pki_cert("san").get());
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_SAN_NODEFAULT, 1);
       },
       0, nullptr, "/CN=Message Test SAN", "/O=Quorix Tests/CN=Message Test CA", ""},
      {"SANs set replace the reference certificate's",
       [](KRVN_CMP_CTX *c) {
         // The certificate has a SAN of its own, "san.example", so finding exactly one entry,
         // "other.example", proves replacement rather than merging. The option makes it critical
         // even though a subject is present.
         KRVN_CMP_CTX_set1_oldCert(c, pki_cert("san").get());
         push_dns_san(c, "other.example");
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_SAN_CRITICAL, 1);
       },
       1, nullptr, "/CN=Message Test SAN", "/O=Quorix Tests/CN=Message Test CA", "85!", "other.example"},
      {"policies, SANs, the request's own, then reqExtensions",
       [](KRVN_CMP_CTX *c) {
         // The template's order does not follow the order of these calls: the request is set
         // first, yet its key identifier (82) comes third, after the policies (89) and the SAN
         // (85), with the key usage (83) from reqExtensions at the end. The SAN is not critical
         // because the request's subject is used.
         KRVN_CMP_CTX_set1_p10CSR(c, p10_request().get());
         POLICYINFO *pi = POLICYINFO_new();
         pi->policyid = OBJ_txt2obj("1.2.3.4", 1);
         // The context owns the policy after this push, so it is not freed here. The same goes for
         // the extension list given with set0 below.
         KRVN_CMP_CTX_push0_policy(c, pi);
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_POLICIES_CRITICAL, 1);
         push_dns_san(c, "p10.example");
         X509_EXTENSIONS *exts = nullptr;
         ASN1_BIT_STRING *ku = ASN1_BIT_STRING_new();
         // Bit 0 of a key usage is digitalSignature; some bit has to be set for the extension to
         // say anything.
         ASN1_BIT_STRING_set_bit(ku, 0, 1);
         X509V3_add1_i2d(&exts, kNidKeyUsage, ku, 1, X509V3_ADD_DEFAULT);
         ASN1_BIT_STRING_free(ku);
         KRVN_CMP_CTX_set0_reqExtensions(c, exts);
       },
       0, nullptr, "/CN=p10", "<null>", "89! 85 82 83!", "p10.example"},
      {"reqExtensions replace the request's extension of the same type",
       [](KRVN_CMP_CTX *c) {
         KRVN_CMP_CTX_set1_p10CSR(c, p10_request().get());
         X509_EXTENSIONS *exts = nullptr;
         ASN1_OCTET_STRING *kid = ASN1_OCTET_STRING_new();
         ASN1_OCTET_STRING_set(kid, reinterpret_cast<const unsigned char *>("\x09"), 1);
         // The request's own key identifier was added as not critical and this one as critical, so
         // the expected "82!" shows which of the two was kept, and that only one was.
         X509V3_add1_i2d(&exts, kNidSubjectKeyId, kid, 1, X509V3_ADD_DEFAULT);
         ASN1_OCTET_STRING_free(kid);
         KRVN_CMP_CTX_set0_reqExtensions(c, exts);
         // Without any SAN the option has nothing to act on, and no extension 85 may appear
         // because of it.
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_SAN_CRITICAL, 1);
       },
       0, nullptr, "/CN=p10", "<null>", "82!"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    Ctx ctx = new_ctx();
    row.fill(ctx.get());
    // Drops whatever the filling left queued, so the reasons compared below come from the request
    // alone.
    ERR_clear_error();
    // The number 7 is arbitrary; it only has to come back as the request's identifier below.
    Crm crm(KRVN_CMP_CTX_setup_CRM(ctx.get(), row.for_kur, 7));
    if (row.reasons != nullptr) {
      EXPECT_EQ(crm, nullptr);
      EXPECT_EQ(reasons(), row.reasons);
      continue;
    }
    ASSERT_TRUE(crm) << reasons();
    const KRVN_CRMF_CERTTEMPLATE *tmpl = KRVN_CRMF_MSG_get0_tmpl(crm.get());
    EXPECT_EQ(KRVN_CRMF_MSG_get_certReqId(crm.get()), 7);
    EXPECT_NE(tmpl->publicKey, nullptr);
    // Serial number and validity stay out unless something asks for them; no row sets the validity
    // option, which the next test covers.
    EXPECT_EQ(tmpl->serialNumber, nullptr);
    EXPECT_EQ(tmpl->validity, nullptr);
    EXPECT_EQ(name_text(tmpl->subject), row.subject);
    EXPECT_EQ(name_text(tmpl->issuer), row.issuer);
    EXPECT_EQ(extensions_text(tmpl), row.extensions);
    if (row.san != nullptr) {
      // The decoded list is a new object, separate from the template, and has to be freed by this
      // block.
      auto *sans = static_cast<GENERAL_NAMES *>(
          X509V3_get_ext_decoded(tmpl->extensions, kNidSubjectAltName, nullptr, nullptr));
      ASSERT_EQ(sk_GENERAL_NAME_num(sans), 1);
      const ASN1_IA5STRING *dns = sk_GENERAL_NAME_value(sans, 0)->d.dNSName;
      // ASN.1 strings carry a length, so the text is built from it instead of relying on a
      // terminating zero.
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(dns->data), static_cast<size_t>(dns->length)), row.san);
      GENERAL_NAMES_free(sans);
    }
    EXPECT_EQ(KRVN_CRMF_MSG_get0_regCtrl_oldCertID(crm.get()) != nullptr, row.for_kur != 0);
  }
}

// The old certificate is the sole source of key and names here, and the days option the sole
// source of the validity.
TEST(CmpConstruct, AKeyUpdateNamesTheOldCertificateAndDaysSetTheValidity) {
  Ctx ctx = new_ctx();
  const Cert old = pki_cert("ee");
  ASSERT_EQ(KRVN_CMP_CTX_set1_oldCert(ctx.get(), old.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_VALIDITY_DAYS, 365), 1);
  Crm crm(KRVN_CMP_CTX_setup_CRM(ctx.get(), 1, 0));
  ASSERT_TRUE(crm) << reasons();
  const KRVN_CRMF_CERTID *cid = KRVN_CRMF_MSG_get0_regCtrl_oldCertID(crm.get());
  ASSERT_NE(cid, nullptr);
  // The identifier holds its issuer as a general name, unlike the template, so another text helper
  // is needed.
  EXPECT_EQ(general_name_text(cid->issuer), "/O=Quorix Tests/CN=Message Test RA");
  EXPECT_EQ(ASN1_INTEGER_cmp(KRVN_CRMF_CERTID_get0_serialNumber(cid), X509_get0_serial_number(old.get())), 0);
  const KRVN_CRMF_OPTIONALVALIDITY *v = KRVN_CRMF_MSG_get0_tmpl(crm.get())->validity;
  ASSERT_NE(v, nullptr);
  int days = -1;
  int secs = -1;
  ASSERT_EQ(ASN1_TIME_diff(&days, &secs, v->notBefore, v->notAfter), 1);
  EXPECT_EQ(days, 365);
  // Exactly 365 days and 0 seconds requires both ends to count from the same instant; two separate
  // clock readings could put a second between them.
  EXPECT_EQ(secs, 0);
}

// The reasons are listed oldest first. An empty text means that the constructor returns null
// without queuing anything.
struct FailRow {
  const char *what;
  std::function<KRVN_CMP_MSG *(KRVN_CMP_CTX *)> make;
  const char *reasons;
};

// Read "121 163" as the step that failed followed by the constructor's own reason. A reason
// standing alone, such as "100" or "129", means the arguments were refused before any such step
// added one.
TEST(CmpConstruct, ConstructorsRecordTheirReasonAfterTheFailingSteps) {
  // Static, so that the rows' lambdas can use it without capturing it.
  static const Pkisi accepted(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr));
  const FailRow rows[] = {
      {"p10cr without a PKCS#10 request",
       [](KRVN_CMP_CTX *c) { return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_P10CR, nullptr); }, "121 163"},
      {"ir whose only key source is a PKCS#10 request, signature proof",
       [](KRVN_CMP_CTX *c) {
         // The request carries a public key only, while proof of possession by signature needs a
         // private key, so the template can be made but not its proof.
         KRVN_CMP_CTX_set1_p10CSR(c, p10_request().get());
         return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_IR, nullptr);
       },
       "190 163"},
      {"ir without any key", [](KRVN_CMP_CTX *c) {
         // This proof method needs no private key, which leaves the missing public key as the
         // cause: 183, as in the keyless row of the table above.
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_POPO_METHOD, KRVN_CRMF_POPO_RAVERIFIED);
         return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_IR, nullptr);
       },
       "183 163"},
      {"a request type that is not one",
       [](KRVN_CMP_CTX *c) { return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_GENM, nullptr); }, "100"},
      {"p10cr with a CRMF message",
       [](KRVN_CMP_CTX *c) {
         // The message itself may be empty, since p10cr refuses any CRMF message, whatever it
         // holds.
         Crm crm(KRVN_CRMF_MSG_new());
         return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_P10CR, crm.get());
       },
       "100"},
      // The common reason "unsupported", its flag included.
      {"certificate to be encrypted",
       [](KRVN_CMP_CTX *c) {
         const Cert cert = pki_cert("ee");
         const Key key = pki_key("ee");
         // Passing a key next to the certificate is what asks for encryption; the ip in the next
         // test passes null there and succeeds. The first number is the flag 524288 (1 << 19) plus
         // 268.
         return krvn_cmp_certrep_new(c, KRVN_CMP_PKIBODY_IP, 0, accepted.get(), cert.get(), key.get(), nullptr,
                                     nullptr, 0);
       },
       "524556 117"},
      {"certConf with bit 27",
       [](KRVN_CMP_CTX *c) {
         krvn_cmp_ctx_set0_newCert(c, pki_cert("ee").release());
         // The highest failure bit CMP defines is 26, which the certConf test further down uses
         // successfully, so 27 is the first one out of range.
         return krvn_cmp_certConf_new(c, 0, 1 << 27, nullptr);
       },
       "129"},
      {"certConf with certReqId 1: no error",
       [](KRVN_CMP_CTX *c) {
         krvn_cmp_ctx_set0_newCert(c, pki_cert("ee").release());
         // Only the identifier differs from a working call: 0 and -1 are both used successfully
         // elsewhere in these tests.
         return krvn_cmp_certConf_new(c, 1, 0, nullptr);
       },
       ""},
      {"certConf without a new certificate: no error",
       [](KRVN_CMP_CTX *c) { return krvn_cmp_certConf_new(c, 0, 0, nullptr); }, ""},
      {"unprotectable pkiconf", [](KRVN_CMP_CTX *c) { return krvn_cmp_pkiconf_new(c); }, "130 127 122"},
      {"unprotectable genm: the genm reason last", [](KRVN_CMP_CTX *c) { return krvn_cmp_genm_new(c); },
       "130 127 119"},
      {"rr without anything to revoke: no error", [](KRVN_CMP_CTX *c) { return krvn_cmp_rr_new(c); }, ""},
      {"error without status: no error",
       [](KRVN_CMP_CTX *c) { return krvn_cmp_error_new(c, nullptr, 0, nullptr, 1); }, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // The context has neither secret nor certificate nor key, which is what makes the pkiconf and
    // genm rows fail at protection.
    Ctx ctx = new_ctx();
    ERR_clear_error();
    Msg msg(row.make(ctx.get()));
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(reasons(), row.reasons);
  }
  EXPECT_EQ(krvn_cmp_certreq_new(nullptr, KRVN_CMP_PKIBODY_IR, nullptr), nullptr);
  EXPECT_EQ(reasons(), "");
}

// One signing context builds all four responses, so what differs between them comes from type,
// status and arguments. The implicit confirmation option is set before the first one is built.
TEST(CmpConstruct, ResponsesCarryStatusCertificateAndChain) {
  Ctx ctx = signer_ctx();
  KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_IMPLICIT_CONFIRM, 1);
  const Cert ee = pki_cert("ee");
  const Cert ca = pki_cert("ca");
  const Cert ra = pki_cert("ra");
  KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
  // The stacks only point to the certificates, which stay with their owners above. That is why
  // plain sk_X509_free is used at the end: freeing the elements too would free them twice.
  sk_X509_push(chain, ra.get());
  sk_X509_push(chain, ca.get());
  KORVANE_STACK_OF(X509) *ca_pubs = sk_X509_new_null();
  sk_X509_push(ca_pubs, ca.get());
  const Pkisi accepted(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr));
  // The last argument allows unprotected errors, but the status is an acceptance, so protection is
  // still expected below. The identifier 5 is used again to look the response up.
  Msg ip(krvn_cmp_certrep_new(ctx.get(), KRVN_CMP_PKIBODY_IP, 5, accepted.get(), ee.get(), nullptr, chain, ca_pubs,
                              1));
  ASSERT_TRUE(ip) << reasons();
  const KRVN_CMP_CERTRESPONSE *resp = krvn_cmp_certrepmessage_get0_certresponse(ip->body->value.ip, 5);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(X509_compare_certs(resp->certifiedKeyPair->certOrEncCert->value.certificate, ee.get()), 0);
  EXPECT_EQ(sk_X509_num(ip->body->value.ip->caPubs), 1);
  // The own RA certificate first, then the CA; the chain's RA not twice.
  EXPECT_EQ(sk_X509_num(ip->extraCerts), 2);
  EXPECT_EQ(krvn_cmp_hdr_has_implicitConfirm(ip->header), 1);
  EXPECT_NE(ip->header->protectionAlg, nullptr);
  // caPubs only in an ip; a waiting status without certificate.
  const Pkisi waiting(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_waiting, 0, nullptr));
  // The certificate and the CA list are passed on purpose, to show that the waiting status drops
  // the first and the cp type the second.
  Msg cp(krvn_cmp_certrep_new(ctx.get(), KRVN_CMP_PKIBODY_CP, 0, waiting.get(), ee.get(), nullptr, nullptr, ca_pubs,
                              0));
  ASSERT_TRUE(cp) << reasons();
  EXPECT_EQ(cp->body->value.cp->caPubs, nullptr);
  EXPECT_EQ(sk_KRVN_CMP_CERTRESPONSE_value(cp->body->value.cp->response, 0)->certifiedKeyPair, nullptr);
  // A rejection with the unprotected-errors flag goes out unprotected.
  const Pkisi rejected(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 1 << 2, "no"));
  // The same signing context as before, so the missing protection is due to the rejection together
  // with the flag, not to missing credentials.
  Msg kup(krvn_cmp_certrep_new(ctx.get(), KRVN_CMP_PKIBODY_KUP, 0, rejected.get(), nullptr, nullptr, nullptr,
                               nullptr, 1));
  ASSERT_TRUE(kup) << reasons();
  EXPECT_EQ(kup->header->protectionAlg, nullptr);
  EXPECT_EQ(kup->protection, nullptr);
  Msg rp(krvn_cmp_rp_new(ctx.get(), rejected.get(), nullptr, 1));
  ASSERT_TRUE(rp);
  EXPECT_EQ(rp->header->protectionAlg, nullptr);
  // No certificate identifier was given, which must leave an empty list; a count of 0 rather than
  // -1 means the list exists.
  EXPECT_EQ(sk_KRVN_CRMF_CERTID_num(rp->body->value.rp->revCerts), 0);
  sk_X509_free(chain);
  sk_X509_free(ca_pubs);
}

// The messages are built with the unprotected flag set, so a context without credentials is
// enough.
TEST(CmpConstruct, ErrorDetailsHoldTheCodesTextsOnlyWhenThereAreAny) {
  Ctx ctx = new_ctx();
  const Pkisi rejected(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 0, nullptr));
  auto details = [](const KRVN_CMP_MSG *m) {
    std::string out;
    const KRVN_CMP_PKIFREETEXT *t = m->body->value.error->errorDetails;
    // "-" marks a missing list of details, which an empty text could not tell from a list without
    // entries.
    if (t == nullptr) return std::string("-");
    for (int i = 0; i < sk_ASN1_UTF8STRING_num(t); i++) {
      const ASN1_UTF8STRING *s = sk_ASN1_UTF8STRING_value(t, i);
      out += (i == 0 ? "" : "|") + std::string(reinterpret_cast<const char *>(s->data), static_cast<size_t>(s->length));
    }
    return out;
  };
  // Code 0 yields no library or reason text, and with no details given either, the optional field
  // has to be left out.
  Msg zero(krvn_cmp_error_new(ctx.get(), rejected.get(), 0, nullptr, 1));
  ASSERT_TRUE(zero);
  EXPECT_EQ(details(zero.get()), "-");
  EXPECT_EQ(ASN1_INTEGER_get(zero->body->value.error->errorCode), 0);
  // A packed error code is split into library and reason, whose texts precede the caller's own:
  // three entries, in that order.
  Msg coded(krvn_cmp_error_new(ctx.get(), rejected.get(), ERR_PACK(ERR_LIB_CMP, 0, CMP_R_MISSING_SECRET), "why", 1));
  ASSERT_TRUE(coded);
  EXPECT_EQ(details(coded.get()), "CMP routines|missing secret|why");
  // 4294967296 is 2^32, one more than 32 bits can hold. No error texts are looked up for it, so
  // the caller's text stands alone, while the code itself must arrive unshortened; it is read back
  // as 64 bits because long may be narrower.
  Msg big(krvn_cmp_error_new(ctx.get(), rejected.get(), 4294967296LL, "only this", 1));
  ASSERT_TRUE(big);
  EXPECT_EQ(details(big.get()), "only this");
  int64_t code = 0;
  EXPECT_EQ(ASN1_INTEGER_get_int64(&code, big->body->value.error->errorCode), 1);
  EXPECT_EQ(code, 4294967296LL);
  EXPECT_EQ(big->header->protectionAlg, nullptr);
}

// The receiver has to learn which digest was used. Where the signature algorithm implies it, as
// for the first row, no hashAlg is sent and version 2 is enough; the second names it in hashAlg, a
// field that needs protocol version 3.
TEST(CmpConstruct, CertConfHashesTheNewCertificateAsItsSignatureImplies) {
  struct Row {
    const char *cert;
    int pvno;
    int hash_alg_nid;  // 0: no hashAlg
    const EVP_MD *md;
  };
  const Row rows[] = {{"ee", 2, 0, EVP_sha256()}, {"gpp_srv", 3, kNidSha512, EVP_sha512()}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.cert);
    Ctx ctx = signer_ctx();
    Cert cert = pki_cert(row.cert);
    // Encoded before the certificate is handed to the context, since release() leaves the owner
    // empty.
    const Bytes der = qtest::crmf::der_of(cert.get(), i2d_X509);
    krvn_cmp_ctx_set0_newCert(ctx.get(), cert.release());
    Msg msg(krvn_cmp_certConf_new(ctx.get(), -1, 0, "fine"));
    ASSERT_TRUE(msg) << reasons();
    EXPECT_EQ(krvn_cmp_hdr_get_pvno(msg->header), row.pvno);
    const KRVN_CMP_CERTSTATUS *st = sk_KRVN_CMP_CERTSTATUS_value(msg->body->value.certConf, 0);
    EXPECT_EQ(ASN1_INTEGER_get(st->certReqId), -1);
    EXPECT_EQ(st->hashAlg == nullptr ? 0 : OBJ_obj2nid(st->hashAlg->algorithm), row.hash_alg_nid);
    unsigned char want[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // The expected hash is computed independently over the whole encoded certificate, signature
    // included.
    ASSERT_EQ(EVP_Digest(der.data(), der.size(), want, &n, row.md, nullptr), 1);
    EXPECT_EQ(octets_text(st->certHash), qtest::hex(want, n));
    // No status was passed: failure information 0 becomes an acceptance, and the nonzero value
    // used below becomes a rejection.
    EXPECT_EQ(krvn_cmp_pkisi_get_status(st->statusInfo), KRVN_CMP_PKISTATUS_accepted);
    EXPECT_EQ(sk_ASN1_UTF8STRING_num(st->statusInfo->statusString), 1);
  }
  Ctx ctx = signer_ctx();
  krvn_cmp_ctx_set0_newCert(ctx.get(), pki_cert("ee").release());
  Msg rejected(krvn_cmp_certConf_new(ctx.get(), 0, 1 << 26, nullptr));
  ASSERT_TRUE(rejected);
  const KRVN_CMP_PKISI *si = sk_KRVN_CMP_CERTSTATUS_value(rejected->body->value.certConf, 0)->statusInfo;
  EXPECT_EQ(krvn_cmp_pkisi_get_status(si), KRVN_CMP_PKISTATUS_rejection);
  // The failure information comes back as the same bit mask that went in, not as a bit number.
  EXPECT_EQ(krvn_cmp_pkisi_get_pkifailureinfo(si), 1 << 26);
}

// rd is borrowed from the message it was read from, so it has to be fetched again for each new
// message.
TEST(CmpConstruct, RevocationRequestsNameTheCertificateAndTheReason) {
  Ctx ctx = signer_ctx();
  const Cert old = pki_cert("ee");
  ASSERT_EQ(KRVN_CMP_CTX_set1_oldCert(ctx.get(), old.get()), 1);
  Msg plain(krvn_cmp_rr_new(ctx.get()));
  ASSERT_TRUE(plain) << reasons();
  const KRVN_CMP_REVDETAILS *rd = sk_KRVN_CMP_REVDETAILS_value(plain->body->value.rr, 0);
  EXPECT_EQ(name_text(rd->certDetails->issuer), "/O=Quorix Tests/CN=Message Test RA");
  EXPECT_EQ(ASN1_INTEGER_cmp(rd->certDetails->serialNumber, X509_get0_serial_number(old.get())), 0);
  EXPECT_EQ(rd->certDetails->publicKey, nullptr);
  // Without the reason option no CRL entry extension is sent at all, rather than one saying
  // "unspecified".
  EXPECT_EQ(rd->crlEntryDetails, nullptr);
  ASSERT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_REVOCATION_REASON, 4), 1);
  Msg reasoned(krvn_cmp_rr_new(ctx.get()));
  ASSERT_TRUE(reasoned);
  rd = sk_KRVN_CMP_REVDETAILS_value(reasoned->body->value.rr, 0);
  ASSERT_EQ(sk_X509_EXTENSION_num(rd->crlEntryDetails), 1);
  const X509_EXTENSION *ext = sk_X509_EXTENSION_value(rd->crlEntryDetails, 0);
  EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(ext)), kNidCrlReason);
  EXPECT_EQ(X509_EXTENSION_is_critical(ext), 0);
  // The value in DER: tag 0a for ENUMERATED, length 01, content 04, the reason set above.
  EXPECT_EQ(octets_text(X509_EXTENSION_get0_value(ext)), "0a0104");
  // Issuer and serial number set win; a PKCS#10 request gives key and subject.
  Ctx by_csr = signer_ctx();
  KRVN_CMP_CTX_set1_p10CSR(by_csr.get(), p10_request().get());
  Msg csr(krvn_cmp_rr_new(by_csr.get()));
  ASSERT_TRUE(csr) << reasons();
  rd = sk_KRVN_CMP_REVDETAILS_value(csr->body->value.rr, 0);
  EXPECT_EQ(name_text(rd->certDetails->subject), "/CN=p10");
  EXPECT_NE(rd->certDetails->publicKey, nullptr);
  // The context's own RA certificate does not step in as the one to revoke; otherwise an issuer
  // would appear here.
  EXPECT_EQ(rd->certDetails->issuer, nullptr);
}

TEST(CmpConstruct, GeneralMessagesTakeValuesOnlyInGenmAndGenp) {
  Ctx ctx = signer_ctx();
  ASSERT_EQ(KRVN_CMP_CTX_push0_genm_ITAV(ctx.get(), KRVN_CMP_ITAV_new_caCerts(nullptr)), 1);
  Msg genm(krvn_cmp_genm_new(ctx.get()));
  ASSERT_TRUE(genm) << reasons();
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(genm->body->value.genm), 1);
  // The message was already protected when it was built, and adding a value changes its body. Only
  // the counts matter here; a message to be sent would need protecting again.
  EXPECT_EQ(krvn_cmp_msg_gen_push0_ITAV(genm.get(), KRVN_CMP_ITAV_new_caCerts(nullptr)), 1);
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(genm->body->value.genm), 2);
  // The values are copied: both messages free their own lists, and the genm's is used once more
  // below.
  Msg genp(krvn_cmp_genp_new(ctx.get(), genm->body->value.genm));
  ASSERT_TRUE(genp);
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(genp->body->value.genp), 2);
  Msg ir(krvn_cmp_msg_create(ctx.get(), KRVN_CMP_PKIBODY_IR));
  Itav itav(KRVN_CMP_ITAV_new_caCerts(nullptr));
  // A refused push leaves the value with the caller, so get() is right here; after release()
  // nothing would free it.
  EXPECT_EQ(krvn_cmp_msg_gen_push0_ITAV(ir.get(), itav.get()), 0);
  EXPECT_EQ(krvn_cmp_msg_gen_push1_ITAVs(ir.get(), genm->body->value.genm), 0);
  EXPECT_EQ(reasons(), "100 100");
}

// Setup and construction are kept apart so that the allocation test can arm its fault between the
// two.
struct BuiltRow {
  const char *what;
  std::function<void(KRVN_CMP_CTX *)> setup;
  std::function<KRVN_CMP_MSG *(KRVN_CMP_CTX *)> make;
};

// One row per constructor over a signing context with the RA as old
// certificate; setup runs before make.
const std::vector<BuiltRow> &every_constructor() {
  // Both objects are static because the rows outlive this call and their lambdas use them without
  // a capture.
  static const Pkisi accepted(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr));
  static const Cert ee = pki_cert("ee");
  auto none = [](KRVN_CMP_CTX *) {};
  static const std::vector<BuiltRow> rows = {
      {"ir", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_IR, nullptr); }},
      {"cr", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_CR, nullptr); }},
      {"kur", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_KUR, nullptr); }},
      {"p10cr", [](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set1_p10CSR(c, p10_request().get()); },
       [](KRVN_CMP_CTX *c) { return krvn_cmp_certreq_new(c, KRVN_CMP_PKIBODY_P10CR, nullptr); }},
      {"ip", none,
       [](KRVN_CMP_CTX *c) {
         return krvn_cmp_certrep_new(c, KRVN_CMP_PKIBODY_IP, 0, accepted.get(), ee.get(), nullptr, nullptr, nullptr,
                                     0);
       }},
      {"rr", [](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_REVOCATION_REASON, 1); },
       [](KRVN_CMP_CTX *c) { return krvn_cmp_rr_new(c); }},
      {"rp", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_rp_new(c, accepted.get(), nullptr, 0); }},
      {"genm", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_genm_new(c); }},
      {"genp", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_genp_new(c, nullptr); }},
      {"error", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_error_new(c, accepted.get(), 5, "details", 0); }},
      {"certConf", [](KRVN_CMP_CTX *c) { krvn_cmp_ctx_set0_newCert(c, pki_cert("ee").release()); },
       [](KRVN_CMP_CTX *c) { return krvn_cmp_certConf_new(c, 0, 0, nullptr); }},
      {"pollReq", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_pollReq_new(c, 0); }},
      {"pollRep", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_pollRep_new(c, 0, 4294967296LL); }},
      {"pkiconf", none, [](KRVN_CMP_CTX *c) { return krvn_cmp_pkiconf_new(c); }},
  };
  // The table is built on the first call, and both tests below walk the same one.
  return rows;
}

// The old certificate gives the kur its reference and the rr its certificate to revoke. A fresh
// context for each call keeps one construction from affecting the next, which matters for rows
// that install a new certificate.
Ctx row_ctx(const BuiltRow &row) {
  Ctx ctx = signer_ctx();
  KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ra").get());
  row.setup(ctx.get());
  return ctx;
}

// Each failing allocation on the way is survived, with all that was built
// freed (the leak checker holds the host run to that).
TEST(CmpConstruct, EveryConstructorFreesWhatItBuiltWhenAnAllocationFails) {
  for (const auto &row : every_constructor()) {
    SCOPED_TRACE(row.what);
    bool done = false;
    // Moves the failure one allocation further each turn, until the constructor finishes before
    // reaching it. The limit of 5000 only stops a run that would not end.
    for (long n = 0; n < 5000 && !done; n++) {
      Ctx ctx = row_ctx(row);
      // Armed after the context is ready, so that only the constructor's own allocations can fail.
      qx_fault_arm(n);
      Msg msg(row.make(ctx.get()));
      // Read before disarming, and disarmed before any expectation runs, so the test framework's
      // allocations are not hit.
      const bool fired = qx_fault_fired() != 0;
      qx_fault_disarm();
      ERR_clear_error();
      done = !fired;
      // A turn in which the fault fired makes no claim about the result; the undisturbed one has
      // to deliver a message.
      if (done) {
        EXPECT_TRUE(msg);
      }
    }
    // Fails if the limit was reached with the fault still firing, so a constructor cut short does
    // not pass unnoticed.
    EXPECT_TRUE(done);
  }
}

#ifdef QUORIX_SYSTEM_PYTHON3
// Every constructor's message, read by pyasn1 and its protection checked
// in Python over the bytes sent.
TEST(CmpConstruct, AnIndependentReaderAcceptsEveryMessageBuilt) {
  // The folder has to outlive the loop; the rows share one file in it, each overwriting the last.
  const qtest::TempFolder folder("cmp_construct");
  const std::string path = (folder.path() / "msg.der").string();
  for (const auto &row : every_constructor()) {
    SCOPED_TRACE(row.what);
    Ctx ctx = row_ctx(row);
    Msg msg(row.make(ctx.get()));
    ASSERT_TRUE(msg) << reasons();
    write_file(path, qtest::crmf::der_of(msg.get(), i2d_KRVN_CMP_MSG));
    const PyResult res = run_python(QUORIX_SYSTEM_PYTHON3, "verify_protection.py", path, path + ".out");
    EXPECT_EQ(res.status, 0) << res.all;
    // The same algorithm is expected throughout because all rows sign with the RA's key from
    // signer_ctx.
    EXPECT_EQ(res.line, "ecdsa-with-SHA256");
  }
}
#endif

}  // namespace
