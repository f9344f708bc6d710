// Message protection: which protection a context chooses, the sender key
// identifier and extra certificates it sends, its failures, and on the
// host every MAC and signature held to an independent verifier in Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "platform/common/fault.h"
#include "tests/cmp/msg_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::cmp;

// These identifiers are written as numbers, so an object table that shifted one of them would show
// up here as a failing row.
constexpr int kNidPbm = 782;
constexpr int kNidCommonName = 13;
constexpr int kNidSha256WithRsa = 668;
constexpr int kNidEcdsaWithSha256 = 794;
constexpr int kNidSha1 = 64;
constexpr int kNidSha384 = 673;
constexpr int kNidHmacWithSha256 = 799;
constexpr int kGenm = KRVN_CMP_PKIBODY_GENM;
const unsigned char kSecret[] = "insta";
const unsigned char kRef[] = "reference";

// A general message with a header from ctx, ready to be protected.
Msg new_message(KRVN_CMP_CTX *ctx) {
  // The header is filled from ctx at this moment, so the tests put the signer or secret into the
  // context first.
  Msg msg(krvn_cmp_msg_new(nullptr, nullptr));
  EXPECT_TRUE(msg);
  EXPECT_EQ(krvn_cmp_hdr_init(ctx, msg->header), 1);
  msg->body->type = kGenm;
  msg->body->value.genm = sk_KRVN_CMP_ITAV_new_null();
  return msg;
}

// A failing ASSERT in these void helpers leaves only the helper, not the test that called it; the
// test goes on with whatever the context holds.
void set_secret(KRVN_CMP_CTX *ctx) {
  ASSERT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, kSecret, sizeof kSecret - 1), 1);
}
void set_ref(KRVN_CMP_CTX *ctx) { ASSERT_EQ(KRVN_CMP_CTX_set1_referenceValue(ctx, kRef, sizeof kRef - 1), 1); }
// Certificate and key share one fixture name and therefore match. Both local owners free their
// objects on return, so the context has to keep its own hold on them.
void set_signer(KRVN_CMP_CTX *ctx, const char *name) {
  const Cert cert = pki_cert(name);
  const Key key = pki_key(name);
  ASSERT_EQ(KRVN_CMP_CTX_set1_cert(ctx, cert.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_pkey(ctx, key.get()), 1);
}
// The list takes each certificate through release() and is freed here with its contents once the
// context has been given it.
void set_untrusted(KRVN_CMP_CTX *ctx, const std::vector<const char *> &names) {
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  for (const char *n : names) sk_X509_push(certs, pki_cert(n).release());
  ASSERT_EQ(KRVN_CMP_CTX_set1_untrusted(ctx, certs), 1);
  sk_X509_pop_free(certs, X509_free);
}
// The order of the names matters here, as these certificates are sent in the order given.
void set_extra_out(KRVN_CMP_CTX *ctx, const std::vector<const char *> &names) {
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  for (const char *n : names) sk_X509_push(certs, pki_cert(n).release());
  ASSERT_EQ(KRVN_CMP_CTX_set1_extraCertsOut(ctx, certs), 1);
  sk_X509_pop_free(certs, X509_free);
}

// The subjects' common names of a message's extraCerts, "-" for none.
std::string extra_certs_text(const KRVN_CMP_MSG *msg) {
  // A missing list reads "-" while an empty one reads as an empty text, so a row that expects "-"
  // also fails when an empty list is left behind.
  if (msg->extraCerts == nullptr) return "-";
  std::string out;
  for (int i = 0; i < sk_X509_num(msg->extraCerts); i++) {
    char cn[128] = {};
    X509_NAME_get_text_by_nid(X509_get0_subject_name(sk_X509_value(msg->extraCerts, i)), kNidCommonName, cn,
                              sizeof cn);
    // Joined by commas in the order sent, such as "Message Test End Entity,Message Test RA".
    out += (i == 0 ? "" : ",") + std::string(cn);
  }
  return out;
}

// One context setup and what protecting a message with it must give. The algorithm is compared
// even when protecting fails, the extra certificates only when it succeeds.
struct RuleRow {
  const char *what;
  std::function<void(KRVN_CMP_CTX *)> fill;
  int result;
  // The expected queue, oldest reason first. A leading "... " means that only the end of the queue
  // has to match.
  const char *reasons;
  int protection_nid;  // -1: no protectionAlg
  // A null pointer leaves the identifier unchecked, whereas the text "<null>" demands that there
  // is none.
  const char *sender_kid;
  const char *extra_certs;
};

TEST(CmpProtect, TheContextChoosesProtectionKeyIdAndExtraCerts) {
  // The rows keep bare pointers into this text and into ra_kid, so both strings must outlive the
  // table.
  const std::string ref_hex = qtest::hex(kRef, sizeof kRef - 1);
  const Cert ra = pki_cert("ra");
  const std::string ra_kid = octets_text(X509_get0_subject_key_id(ra.get()));
  const RuleRow rows[] = {
      {"secret and cert: the MAC, only extraCertsOut",
       [](KRVN_CMP_CTX *c) {
         // The secret wins over a complete signer. The certificate still supplies the sender's
         // name, so no reference is needed, but neither it nor its key identifier is sent; the
         // list holds only what was asked for explicitly.
         set_secret(c);
         set_signer(c, "ra");
         set_extra_out(c, {"ca"});
       },
       1, "", kNidPbm, "<null>", "Message Test CA"},
      {"unprotected, NULL-DN sender, no reference",
       [](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_UNPROTECTED_SEND, 1); }, 0, "111 127", -1,
       "<null>", "-"},
      {"unprotected with a reference",
       [](KRVN_CMP_CTX *c) {
         // With unprotected sending on, the signer is not used for a signature: no algorithm, no
         // certificates, and the reference rather than the certificate's key identifier.
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_UNPROTECTED_SEND, 1);
         set_ref(c);
         set_signer(c, "ra");
       },
       1, "", -1, ref_hex.c_str(), "-"},
      {"MAC, NULL-DN sender and a reference",
       [](KRVN_CMP_CTX *c) {
         // Without a certificate the sender is an empty name, and only the reference tells who is
         // sending. The next row leaves it out and fails with 111, though the MAC algorithm is
         // already in the header by then.
         set_secret(c);
         set_ref(c);
       },
       1, "", kNidPbm, ref_hex.c_str(), "-"},
      {"MAC, NULL-DN sender, no reference", [](KRVN_CMP_CTX *c) { set_secret(c); }, 0, "111 127", kNidPbm, "<null>",
       "-"},
      {"neither secret nor cert", [](KRVN_CMP_CTX *) {}, 0, "130 127", -1, "<null>", "-"},
      {"cert without key",
       [](KRVN_CMP_CTX *c) {
         // A certificate alone counts as no credentials at all, with the same reasons as the empty
         // context above.
         const Cert cert = pki_cert("ra");
         KRVN_CMP_CTX_set1_cert(c, cert.get());
       },
       0, "130 127", -1, "<null>", "-"},
      {"key of another certificate",
       [](KRVN_CMP_CTX *c) {
         // The key check puts its own entries into the queue before 114, so this row fixes only
         // the last two reasons.
         const Cert cert = pki_cert("ra");
         const Key key = pki_key("ee");
         KRVN_CMP_CTX_set1_cert(c, cert.get());
         KRVN_CMP_CTX_set1_pkey(c, key.get());
       },
       0, "... 114 127", -1, "<null>", "-"},
      {"signature: the chain from untrusted without the anchor, then extraCertsOut",
       [](KRVN_CMP_CTX *c) {
         // The chain runs from the end entity over the RA to the CA, however the untrusted list is
         // ordered. The self-signed CA is dropped, then "ed" and "ra" follow; the RA is already
         // there and is not sent twice, which leaves three.
         set_signer(c, "ee");
         set_untrusted(c, {"ca", "ra"});
         set_extra_out(c, {"ed", "ra"});
       },
       1, "", kNidSha256WithRsa, nullptr, "Message Test End Entity,Message Test RA,Message Test Ed25519"},
      {"signature: the subject key identifier before the reference",
       [](KRVN_CMP_CTX *c) {
         // Both identifiers are available here. For a signature the certificate's own comes first,
         // while the reference is only the fallback tested further down.
         set_signer(c, "ra");
         set_ref(c);
       },
       1, "", kNidEcdsaWithSha256, ra_kid.c_str(), "Message Test RA"},
      {"signature: a self-signed own certificate is not sent",
       [](KRVN_CMP_CTX *c) { set_signer(c, "ca"); }, 1, "", kNidSha256WithRsa, nullptr, "-"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    Ctx ctx = new_ctx();
    row.fill(ctx.get());
    Msg msg = new_message(ctx.get());
    EXPECT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), row.result);
    // "..." stands for what the key check records before.
    const std::string got = reasons(), want = row.reasons;
    // For "... 114 127" the first four characters are cut off and the remaining seven compared
    // with the end of the queue's text. The size check comes first so that a shorter text fails
    // instead of giving a position out of range.
    if (want.rfind("... ", 0) == 0) {
      EXPECT_TRUE(got.size() >= want.size() - 4 && got.compare(got.size() - (want.size() - 4), std::string::npos,
                                                               want, 4) == 0)
          << got;
    } else {
      EXPECT_EQ(got, want);
    }
    const X509_ALGOR *alg = msg->header->protectionAlg;
    EXPECT_EQ(alg == nullptr ? -1 : OBJ_obj2nid(alg->algorithm), row.protection_nid);
    if (row.sender_kid != nullptr) {
      EXPECT_EQ(octets_text(msg->header->senderKID), row.sender_kid);
    }
    // A failed call may leave the message partly filled, so protection and certificates are
    // compared only after success.
    if (row.result == 1) {
      EXPECT_EQ(msg->protection != nullptr, row.protection_nid != -1);
      EXPECT_EQ(extra_certs_text(msg.get()), row.extra_certs);
    }
  }
}

// The first call succeeds without any key identifier, since the certificate still names the
// sender. Protecting the same message again after the reference is set must fill the empty field.
TEST(CmpProtect, ACertificateWithoutKeyIdentifierSendsTheReference) {
  Ctx ctx = new_ctx();
  const Cert cert = pki_cert("noski");
  const Key key = pki_key("ed");
  ASSERT_EQ(KRVN_CMP_CTX_set1_cert(ctx.get(), cert.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_pkey(ctx.get(), key.get()), 1);
  Msg msg = new_message(ctx.get());
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1) << reasons();
  EXPECT_EQ(msg->header->senderKID, nullptr);
  set_ref(ctx.get());
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1) << reasons();
  EXPECT_EQ(octets_text(msg->header->senderKID), qtest::hex(kRef, sizeof kRef - 1));
}

TEST(CmpProtect, AnOwnChainThatCannotBeBuiltWarnsAndSendsTheCertificateAlone) {
  Ctx ctx = new_ctx();
  set_signer(ctx.get(), "ee");
  capture_log(ctx.get());
  // Without a trust store a chain builds as far as it goes; only a failing
  // allocation on the way stops it. The first count that lets the adding
  // succeed with the warning is that case; the counts before it fail
  // earlier steps.
  bool seen = false;
  // The bound ends the search should the case never come up; the check of seen after the loop then
  // fails instead of letting the test pass without having tested anything.
  for (long n = 0; n < 200 && !seen; n++) {
    Msg msg = new_message(ctx.get());
    // Each round must start without a chain, or one built in an earlier round would still be in
    // the context.
    sk_X509_pop_free(ctx->chain, X509_free);
    ctx->chain = nullptr;
    // The captured lines are shared by the whole program, so they are emptied to leave those of
    // this round only.
    log_lines().clear();
    // Armed for the one call alone. Making the message before it and collecting the text after it
    // need allocations too and must not be the ones that fail.
    qx_fault_arm(n);
    const int ok = krvn_cmp_msg_add_extraCerts(ctx.get(), msg.get());
    qx_fault_disarm();
    ERR_clear_error();
    std::string logged;
    for (const auto &l : log_lines())
      if (l.msg.find("CMP signer cert") != std::string::npos) logged += std::to_string(l.level) + " " + l.msg + ";";
    // A failed adding leaves no empty list to be sent.
    EXPECT_TRUE(msg->extraCerts == nullptr || sk_X509_num(msg->extraCerts) > 0) << n;
    // Rounds in which the adding failed, or in which the chain was built without a warning, are
    // not the case sought.
    if (ok != 1 || logged.find("could not") == std::string::npos) continue;
    seen = true;
    // The leading digit is the level: 7 for the debug lines and 4 for the warning between them.
    EXPECT_EQ(logged,
              "7 trying to build chain for own CMP signer cert;"
              "4 could not build chain for own CMP signer cert;"
              "7 fallback: adding just own CMP signer cert;");
    EXPECT_EQ(extra_certs_text(msg.get()), "Message Test End Entity");
    // The failed attempt leaves no partial chain in the context, where a later message could pick
    // it up.
    EXPECT_EQ(ctx->chain, nullptr);
  }
  EXPECT_TRUE(seen);
}

TEST(CmpProtect, ProtectingAgainDrawsAFreshSaltAndReplacesTheProtection) {
  Ctx ctx = new_ctx();
  set_secret(ctx.get());
  set_ref(ctx.get());
  Msg msg = new_message(ctx.get());
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1);
  // Goes through the header anew at each call, because protecting again may replace the algorithm
  // and would leave an older pointer dangling.
  auto param_der = [&] {
    const ASN1_STRING *p = msg->header->protectionAlg->parameter->value.sequence;
    return qtest::hex(p->data, static_cast<size_t>(p->length));
  };
  const std::string params1 = param_der();
  const std::string mac1 = octets_text(msg->protection);
  // The default MAC is HMAC-SHA1, whose 20 bytes make 40 hex digits.
  EXPECT_EQ(mac1.size(), 40u);
  ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1);
  // The settings are the same in both calls, so the encoded parameters can differ only through the
  // salt.
  EXPECT_NE(param_der(), params1);
  EXPECT_NE(octets_text(msg->protection), mac1);
}

// The same message is repaired one step at a time, and each call fails at the next obstacle: no
// algorithm, no secret, no parameters, unreadable parameters. The order matters, since every step
// relies on what the earlier ones set.
TEST(CmpProtect, ComputingFailsWithoutAlgorithmSecretOrReadableParameters) {
  Ctx ctx = new_ctx();
  Msg msg = new_message(ctx.get());
  EXPECT_EQ(krvn_cmp_calc_protection(ctx.get(), msg.get()), nullptr);
  EXPECT_EQ(reasons(), "134");
  msg->header->protectionAlg = X509_ALGOR_new();
  X509_ALGOR_set0(msg->header->protectionAlg, OBJ_nid2obj(kNidPbm), V_ASN1_UNDEF, nullptr);
  EXPECT_EQ(krvn_cmp_calc_protection(ctx.get(), msg.get()), nullptr);
  EXPECT_EQ(reasons(), "166");
  set_secret(ctx.get());
  EXPECT_EQ(krvn_cmp_calc_protection(ctx.get(), msg.get()), nullptr);
  EXPECT_EQ(reasons(), "115");
  ASN1_STRING *junk = ASN1_STRING_new();
  ASN1_STRING_set(junk, "\x30\x03\x02\x01\x05", 5);
  // The algorithm takes ownership of junk, which is not freed here.
  X509_ALGOR_set0(msg->header->protectionAlg, OBJ_nid2obj(kNidPbm), V_ASN1_SEQUENCE, junk);
  EXPECT_EQ(krvn_cmp_calc_protection(ctx.get(), msg.get()), nullptr);
  // The failed decoding leaves entries of its own, so only the last one, recorded by the message
  // code, is compared.
  const auto errs = take_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs.back().lib, ERR_LIB_CMP);
  EXPECT_EQ(errs.back().reason, CMP_R_WRONG_ALGORITHM_OID);
  // A signature algorithm without own key.
  X509_ALGOR_set0(msg->header->protectionAlg, OBJ_nid2obj(kNidEcdsaWithSha256), V_ASN1_UNDEF, nullptr);
  // The secret set above is no substitute: the algorithm in the header decides what is needed, and
  // a signature needs the own key.
  EXPECT_EQ(krvn_cmp_calc_protection(ctx.get(), msg.get()), nullptr);
  EXPECT_EQ(reasons(), "130");
  // Null arguments fail through the return value alone, as the empty queue at the end shows.
  EXPECT_EQ(krvn_cmp_calc_protection(nullptr, msg.get()), nullptr);
  EXPECT_EQ(krvn_cmp_msg_protect(ctx.get(), nullptr), 0);
  EXPECT_EQ(krvn_cmp_msg_add_extraCerts(nullptr, msg.get()), 0);
  EXPECT_EQ(reasons(), "");
}

#ifdef QUORIX_SYSTEM_PYTHON3
struct VerifierRow {
  const char *what;
  std::function<void(KRVN_CMP_CTX *)> fill;
  // The first line the script must print, naming the algorithm and, for a MAC, its parameters.
  const char *checked;
};

// Every protection made here, recomputed or verified in Python over the
// bytes sent; a flipped header byte fails there too.
TEST(CmpProtect, AnIndependentVerifierAcceptsEveryProtection) {
  const VerifierRow rows[] = {
      {"MAC with the defaults", [](KRVN_CMP_CTX *c) { set_secret(c); }, "pbm sha256 hmac-sha1 500 salt=16"},
      {"MAC with other parameters",
       [](KRVN_CMP_CTX *c) {
         set_secret(c);
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_PBM_OWF_NID, kNidSha1);
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_PBM_MAC_NID, kNidHmacWithSha256);
         // Iteration count and salt length are set in the context's fields directly; they come
         // back as "1234 salt=9" in the expected line.
         c->pbm_itercnt = 1234;
         c->pbm_slen = 9;
       },
       "pbm sha1 hmacWithSHA256 1234 salt=9"},
      {"P-256, SHA-256", [](KRVN_CMP_CTX *c) { set_signer(c, "ra"); }, "ecdsa-with-SHA256"},
      {"P-256, SHA-384",
       [](KRVN_CMP_CTX *c) {
         // The key stays the same and only the digest changes, so the option must show in the
         // algorithm's name.
         set_signer(c, "ra");
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_DIGEST_NID, kNidSha384);
       },
       "ecdsa-with-SHA384"},
      {"RSA-2048, SHA-256", [](KRVN_CMP_CTX *c) { set_signer(c, "ee"); }, "sha256WithRSAEncryption"},
      {"RSA-2048, SHA-384",
       [](KRVN_CMP_CTX *c) {
         set_signer(c, "ee");
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_DIGEST_NID, kNidSha384);
       },
       "sha384WithRSAEncryption"},
      {"Ed25519 without digest",
       [](KRVN_CMP_CTX *c) {
         // Ed25519 has its hash built in. The digest option is set all the same and must have no
         // effect on the algorithm sent.
         set_signer(c, "ed");
         KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_DIGEST_NID, kNidSha384);
       },
       "ED25519"},
  };
  const qtest::TempFolder folder("cmp_protect");
  const std::string path = (folder.path() / "msg.der").string();
  const std::string secret_hex = qtest::hex(kSecret, sizeof kSecret - 1);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    Ctx ctx = new_ctx();
    row.fill(ctx.get());
    // The MAC rows have no sender name and would fail without a reference. The signature rows
    // succeed with or without it.
    set_ref(ctx.get());
    Msg msg = new_message(ctx.get());
    ASSERT_EQ(krvn_cmp_msg_protect(ctx.get(), msg.get()), 1) << reasons();
    Bytes der = qtest::crmf::der_of(msg.get(), i2d_KRVN_CMP_MSG);
    write_file(path, der);
    const PyResult good = run_python(QUORIX_SYSTEM_PYTHON3, "verify_protection.py", path + " " + secret_hex,
                                     path + ".out");
    EXPECT_EQ(good.status, 0) << good.all;
    EXPECT_EQ(good.line, row.checked);
    // The last byte of the transaction ID.
    const ASN1_OCTET_STRING *tid = msg->header->transactionID;
    // An empty ID would match at every position, and the index of its last byte would lie before
    // the match.
    ASSERT_GT(tid->length, 0);
    // 0 can stand for "not found", as the encoding begins with the outer tag and the ID lies
    // further in. The loop keeps the last match, and its condition keeps the comparison inside the
    // buffer.
    size_t at = 0;
    for (size_t i = 0; i + static_cast<size_t>(tid->length) <= der.size(); i++)
      if (std::equal(tid->data, tid->data + tid->length, der.begin() + static_cast<long>(i))) at = i;
    ASSERT_NE(at, 0u);
    // If a 16-byte ID were found at 40, this would change byte 55. Flipping one bit of the content
    // leaves all lengths right, so the message still decodes and only its protection is wrong.
    der[at + static_cast<size_t>(tid->length) - 1] ^= 0x01;
    write_file(path, der);
    const PyResult bad = run_python(QUORIX_SYSTEM_PYTHON3, "verify_protection.py", path + " " + secret_hex,
                                    path + ".out");
    EXPECT_NE(bad.status, 0) << bad.all;
    // The same first line as before shows that the script read the message and recognised the
    // algorithm; its failing status therefore comes from the check of the protection, not from
    // unreadable input.
    EXPECT_EQ(bad.line, row.checked);
  }
}
#endif

}  // namespace
