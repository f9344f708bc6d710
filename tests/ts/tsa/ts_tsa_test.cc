// The authority answering requests built field by field: every rejection
// with its status, text and failure bit, and the grants with their token
// (signed, verified again, read back), the flags and accuracy, the
// time texts with their precision, and the clock past the range of a
// 32-bit long.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crypto/ts/ts_local.h"
#include "include/internal/ess.h"
#include "include/internal/ts.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509_vfy.h"
#include "tests/cms/cms_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/ts/ts_fixture.h"

namespace {

using qtest::Bytes;

// Object table numbers of the two ESS attributes, used to look them up among a signer's signed
// attributes.
constexpr int kNidSigningCert = 223;
constexpr int kNidSigningCertV2 = 1086;

using qtest::fixed_clock;
using qtest::kNoon;
using qtest::load_key;
using qtest::oid;
using qtest::request_der;
using qtest::RequestSpec;
using qtest::RespPtr;

long status_of(const TS_RESP *r) { return krvn::ts::integer_value(r->status_info->status); }

std::string text_of(const TS_RESP *r) {
  const auto *texts = r->status_info->text;
  // No list, an empty list and several texts all give an empty string, so a comparison with a
  // nonempty text also proves that there is exactly one.
  if (sk_ASN1_UTF8STRING_num(texts) != 1) return "";
  const Bytes b = qtest::octets(sk_ASN1_UTF8STRING_value(texts, 0));
  return std::string(b.begin(), b.end());
}

// The set failure bits, lowest first.
std::vector<int> bits_of(const TS_RESP *r) {
  std::vector<int> out;
  // A granted response has no bit string at all, so this relies on get_bit answering 0 for null.
  // Bits from 32 up are not looked at.
  for (int i = 0; i < 32; ++i)
    if (ASN1_BIT_STRING_get_bit(r->status_info->failure_info, i) != 0) out.push_back(i);
  return out;
}

// An authority with certtool's certificate and key of one kind, SHA-256
// and SHA-384 acceptable, a default policy and one more.
class Tsa : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    const std::string kind = GetParam();
    // release() passes ownership to the raw member, which TearDown frees.
    cert_ = qtest::load_cert("ts/tsa_" + kind + ".der").release();
    extra_ = qtest::load_cert("ts/extra.der").release();
    key_ = load_key("ts/tsa_" + kind + "_key.der");
    ASSERT_NE(cert_, nullptr);
    ASSERT_NE(extra_, nullptr);
    ASSERT_NE(key_, nullptr);
    ctx_ = TS_RESP_CTX_new();
    // Set before any response is made, so the token times in these tests are those of kNoon.
    TS_RESP_CTX_set_time_cb(ctx_, fixed_clock, nullptr);
    ASSERT_EQ(TS_RESP_CTX_set_signer_cert(ctx_, cert_), 1);
    ASSERT_EQ(TS_RESP_CTX_set_signer_key(ctx_, key_), 1);
    // These two digests are the whole list, which is why a SHA-512 request is refused further
    // down.
    ASSERT_EQ(TS_RESP_CTX_add_md(ctx_, EVP_sha256()), 1);
    ASSERT_EQ(TS_RESP_CTX_add_md(ctx_, EVP_sha384()), 1);
    ASN1_OBJECT *def = oid("1.2.3.4.1");
    ASN1_OBJECT *other = oid("1.2.3.4.2");
    ASSERT_EQ(TS_RESP_CTX_set_def_policy(ctx_, def), 1);
    ASSERT_EQ(TS_RESP_CTX_add_policy(ctx_, other), 1);
    // The context goes on using both policies after this, so it is relied on to have kept copies.
    ASN1_OBJECT_free(def);
    ASN1_OBJECT_free(other);
    KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
    sk_X509_push(certs, extra_);
    ASSERT_EQ(TS_RESP_CTX_set_certs(ctx_, certs), 1);
    // This frees the stack but not the certificate in it; extra_ remains the fixture's to free.
    sk_X509_free(certs);
  }
  void TearDown() override {
    TS_RESP_CTX_free(ctx_);
    X509_free(cert_);
    X509_free(extra_);
    EVP_PKEY_free(key_);
  }

  // Sends one encoded request through the context and returns the answer. It can be called
  // repeatedly on the same context. The BIO reads straight from der, so it is freed before der can
  // go.
  RespPtr respond(const Bytes &der) {
    BIO *in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
    TS_RESP *r = TS_RESP_create_response(ctx_, in);
    BIO_free(in);
    // The context must hold nothing of a request once it is answered; a leftover pointer would
    // reach into the next call.
    EXPECT_EQ(TS_RESP_CTX_get_request(ctx_), nullptr);
    EXPECT_EQ(TS_RESP_CTX_get_tst_info(ctx_), nullptr);
    // A rejection leaves errors in the queue; clearing them keeps later checks of the newest error
    // from finding an old one.
    ERR_clear_error();
    return RespPtr(r);
  }

  // A granted response with its token information, checked again after
  // encoding and decoding, and its signature verified.
  TS_TST_INFO *granted(const RespPtr &r) {
    // The returned token information belongs to r and must not outlive it; null means that a
    // failure has already been recorded.
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return nullptr;
    EXPECT_EQ(status_of(r.get()), TS_STATUS_GRANTED) << text_of(r.get());
    // A plain grant carries neither text nor failure bits; both fields are absent rather than
    // empty.
    EXPECT_EQ(r->status_info->text, nullptr);
    EXPECT_EQ(r->status_info->failure_info, nullptr);
    if (r->token == nullptr || r->tst_info == nullptr) {
      ADD_FAILURE() << "no token";
      return nullptr;
    }
    const Bytes der = qtest::item_der(r.get(), TS_RESP_it());
    const unsigned char *p = der.data();
    TS_RESP *back = d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size()));
    EXPECT_NE(back, nullptr);
    if (back != nullptr) {
      // The decoded response has a token information of its own, read from the token. Comparing
      // encodings shows that it matches the one the authority kept while building the answer.
      EXPECT_EQ(qtest::item_der(back->tst_info, TS_TST_INFO_it()), qtest::item_der(r->tst_info, TS_TST_INFO_it()));
      KORVANE_STACK_OF(X509) *signer = sk_X509_new_null();
      // A token carries no certificates unless the request asks for them, so the signer is
      // supplied from outside.
      sk_X509_push(signer, cert_);
      X509_STORE *store = X509_STORE_new();
      // PKCS7_NOVERIFY skips the check of the certificate chain, so an empty store is enough; the
      // signature itself is still checked.
      EXPECT_EQ(PKCS7_verify(back->token, signer, store, nullptr, nullptr, PKCS7_NOVERIFY), 1);
      X509_STORE_free(store);
      sk_X509_free(signer);
      TS_RESP_free(back);
    }
    ERR_clear_error();
    return r->tst_info;
  }

  PKCS7_SIGNER_INFO *signer_info(const RespPtr &r) {
    // Index 0 suffices because the authority signs with its one signer.
    return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(r->token), 0);
  }

  X509 *cert_ = nullptr;
  X509 *extra_ = nullptr;
  EVP_PKEY *key_ = nullptr;
  TS_RESP_CTX *ctx_ = nullptr;
};

struct Row {
  const char *name;
  // Encodes the request when the row runs, not when the table is built.
  std::function<Bytes()> request;
  // Changes the fresh context before the request is answered.
  std::function<void(TS_RESP_CTX *)> setup;
  long status;
  // Null marks a row that must be granted; otherwise this is the single text of the rejection.
  const char *text;
  std::vector<int> bits;
};

TEST_P(Tsa, EveryCaseAnswersWithItsStatusTextAndBit) {
  // The inner function holds its own copy of the spec, so the row does not depend on the local
  // variable it was made from.
  const auto req = [](RequestSpec s) { return [s] { return request_der(s); }; };
  const auto none = [](TS_RESP_CTX *) {};
  RequestSpec v2;
  v2.version = 2;
  RequestSpec sha512;
  sha512.digest_oid = "2.16.840.1.101.3.4.2.3";
  // The length is right for SHA-512, so the refusal can come from the algorithm alone and not from
  // a bad imprint length.
  sha512.digest_len = 64;
  RequestSpec short_digest;
  // One byte less than SHA-256 produces, with an algorithm that is acceptable.
  short_digest.digest_len = 31;
  RequestSpec with_param;
  with_param.integer_parameter = true;
  RequestSpec unknown_policy;
  unknown_policy.policy = "1.2.3.4.9";
  RequestSpec default_policy;
  default_policy.policy = "1.2.3.4.1";
  RequestSpec listed_policy;
  listed_policy.policy = "1.2.3.4.2";
  RequestSpec with_ext;
  with_ext.extension = true;
  // The first row's bytes 04 01 00 are a well-formed OCTET STRING, so the input fails for its type
  // and not for broken lengths. The rows with an empty bit list reject for failures within the
  // authority, for which no bit is expected.
  const std::vector<Row> rows = {
      {"not a request", [] { return Bytes{0x04, 0x01, 0x00}; }, none, TS_STATUS_REJECTION,
       "Bad request format or system error.", {TS_INFO_BAD_DATA_FORMAT}},
      {"version 2", req(v2), none, TS_STATUS_REJECTION, "Bad request version.", {TS_INFO_BAD_REQUEST}},
      {"digest not acceptable", req(sha512), none, TS_STATUS_REJECTION, "Message digest algorithm is not supported.",
       {TS_INFO_BAD_ALG}},
      {"parameter not NULL", req(with_param), none, TS_STATUS_REJECTION, "Superfluous message digest parameter.",
       {TS_INFO_BAD_ALG}},
      {"31-byte SHA-256 imprint", req(short_digest), none, TS_STATUS_REJECTION, "Bad message digest.",
       {TS_INFO_BAD_DATA_FORMAT}},
      {"unknown policy", req(unknown_policy), none, TS_STATUS_REJECTION, "Requested policy is not supported.",
       {TS_INFO_UNACCEPTED_POLICY}},
      {"any extension", req(with_ext), none, TS_STATUS_REJECTION, "Unsupported extension.",
       {TS_INFO_UNACCEPTED_EXTENSION}},
      {"no default policy", req({}), [](TS_RESP_CTX *c) {
         ASN1_OBJECT_free(c->default_policy);
         // The context frees this field itself, so the pointer must be cleared after the direct
         // free or TearDown would free it twice.
         c->default_policy = nullptr;
       }, TS_STATUS_REJECTION, "Error during response generation.", {}},
      {"no serial", req({}), [](TS_RESP_CTX *c) {
         // A serial callback that returns null stands for an authority that cannot number its
         // token.
         TS_RESP_CTX_set_serial_cb(c, [](TS_RESP_CTX *, void *) -> ASN1_INTEGER * { return nullptr; }, nullptr);
       }, TS_STATUS_REJECTION, "Error during TSTInfo generation.", {}},
      {"key of another certificate", req({}), [this](TS_RESP_CTX *c) {
         // The key is of the other kind, ec for an rsa run and the reverse, so it cannot fit the
         // certificate. The expected text shows that the mismatch comes to light at signing.
         EVP_PKEY *other = load_key(std::string("ts/tsa_") + (std::string(GetParam()) == "rsa" ? "ec" : "rsa") +
                                    "_key.der");
         TS_RESP_CTX_set_signer_key(c, other);
         // Drops the local reference; the context signs with the key later and so must hold one of
         // its own.
         EVP_PKEY_free(other);
       }, TS_STATUS_REJECTION, "Error during signature generation.", {}},
      {"granted", req({}), none, TS_STATUS_GRANTED, nullptr, {}},
      {"alias of an acceptable digest", req({}), [](TS_RESP_CTX *c) {
         // The list is emptied first, or the SHA-256 from SetUp would match and the alias would go
         // untested. The digests are not owned by the list, so zeroing it without freeing them is
         // right.
         sk_EVP_MD_zero(c->mds);
         TS_RESP_CTX_add_md(c, EVP_get_digestbyname("SHA2-256"));
       }, TS_STATUS_GRANTED, nullptr, {}},
      {"default policy named, no list", req(default_policy), [](TS_RESP_CTX *c) {
         sk_ASN1_OBJECT_pop_free(c->policies, ASN1_OBJECT_free);
         // With no list left, the default policy must still be accepted when a request names it.
         c->policies = nullptr;
       }, TS_STATUS_GRANTED, nullptr, {}},
      {"listed policy", req(listed_policy), none, TS_STATUS_GRANTED, nullptr, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The setups alter the context for good, so each row starts with a new one. SetUp follows at
    // once because TearDown leaves the freed pointers in the members.
    TearDown();
    SetUp();
    row.setup(ctx_);
    RespPtr r = respond(row.request());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(status_of(r.get()), row.status);
    // The whole list is compared, so an extra bit fails the row as much as a missing one.
    EXPECT_EQ(bits_of(r.get()), row.bits);
    if (row.text != nullptr) {
      EXPECT_EQ(text_of(r.get()), row.text);
      // A rejected response must not carry a token.
      EXPECT_EQ(r->token, nullptr);
    } else {
      granted(r);
    }
  }
}

TEST_P(Tsa, TokenCarriesPolicySerialNonceAndImprint) {
  RequestSpec s;
  s.nonce = 0x1234567;
  s.policy = "1.2.3.4.2";
  // Two rounds on one context show that an answer leaves nothing behind that alters the next. The
  // serial is 1 both times, as no serial callback is set and the built-in one does not count up.
  for (int round = 0; round < 2; ++round) {
    RespPtr r = respond(request_der(s));
    TS_TST_INFO *info = granted(r);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(TS_TST_INFO_get_version(info), 1);
    EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(info)), 1);
    EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_nonce(info)), 0x1234567);
    char policy[32];
    // The 1 asks for the dotted number even where the object has a name.
    OBJ_obj2txt(policy, sizeof policy, TS_TST_INFO_get_policy_id(info), 1);
    EXPECT_STREQ(policy, "1.2.3.4.2");
    EXPECT_EQ(qtest::octets(info->msg_imprint->hashed_msg), Bytes(32, 0xA5));
    // The name, accuracy and ordering are absent here because the context has neither flags nor
    // accuracy set.
    EXPECT_EQ(info->tsa, nullptr);
    EXPECT_EQ(info->accuracy, nullptr);
    EXPECT_EQ(TS_TST_INFO_get_ordering(info), 0);
  }
}

TEST_P(Tsa, CertificateRequestPutsTheSignerFirstThenTheContextsCertificates) {
  RespPtr without = respond(request_der({}));
  ASSERT_NE(granted(without), nullptr);
  // A missing stack counts as -1 and an empty one as 0, so both pass as no certificates.
  EXPECT_LE(sk_X509_num(without->token->d.sign->cert), 0);
  RequestSpec s;
  s.cert_req = true;
  RespPtr with = respond(request_der(s));
  ASSERT_NE(granted(with), nullptr);
  const auto *certs = with->token->d.sign->cert;
  ASSERT_EQ(sk_X509_num(certs), 2);
  // The certificates in the token may be other objects than the fixture's, so their encodings are
  // compared and not their pointers.
  EXPECT_EQ(qtest::item_der(sk_X509_value(certs, 0), X509_it()), qtest::item_der(cert_, X509_it()));
  EXPECT_EQ(qtest::item_der(sk_X509_value(certs, 1), X509_it()), qtest::item_der(extra_, X509_it()));
}

TEST_P(Tsa, EssAttributeVersionFollowsTheEssDigest) {
  RespPtr v1 = respond(request_der({}));
  ASSERT_NE(granted(v1), nullptr);
  // Without an ESS digest set on the context, the first version of the attribute is written. The
  // two versions exclude each other, so the absence of the other is checked too.
  EXPECT_NE(PKCS7_get_signed_attribute(signer_info(v1), kNidSigningCert), nullptr);
  EXPECT_EQ(PKCS7_get_signed_attribute(signer_info(v1), kNidSigningCertV2), nullptr);
  // Any later answer of this context uses the second version; the same context serves both halves
  // of the test.
  TS_RESP_CTX_set_ess_cert_id_digest(ctx_, EVP_sha256());
  TS_RESP_CTX_add_flags(ctx_, TS_ESS_CERT_ID_CHAIN);
  RespPtr v2 = respond(request_der({}));
  ASSERT_NE(granted(v2), nullptr);
  EXPECT_EQ(PKCS7_get_signed_attribute(signer_info(v2), kNidSigningCert), nullptr);
  const ASN1_TYPE *value = PKCS7_get_signed_attribute(signer_info(v2), kNidSigningCertV2);
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->type, V_ASN1_SEQUENCE);
  // The attribute value is kept as a complete encoded SEQUENCE, so its bytes can go straight to
  // the decoder. The decoder advances the copy and leaves the stored pointer alone.
  const unsigned char *p = value->value.sequence->data;
  ESS_SIGNING_CERT_V2 *sc = d2i_ESS_SIGNING_CERT_V2(nullptr, &p, value->value.sequence->length);
  ASSERT_NE(sc, nullptr);
  // The chain flag names the context's certificate after the signer.
  EXPECT_EQ(sk_ESS_CERT_ID_V2_num(sc->cert_ids), 2);
  KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
  // The order matches the identifiers in the attribute: signer first, then the context's
  // certificate.
  sk_X509_push(chain, cert_);
  sk_X509_push(chain, extra_);
  EXPECT_EQ(KRVN_ESS_check_signing_certs(nullptr, sc, chain, 1), 1);
  // The chain only borrowed the fixture's certificates, so the stack alone is freed.
  sk_X509_free(chain);
  ESS_SIGNING_CERT_V2_free(sc);
}

TEST_P(Tsa, FlagsAndAccuracyReachTheToken) {
  TS_RESP_CTX_add_flags(ctx_, TS_TSA_NAME | TS_ORDERING);
  // 1 second, 0 milliseconds, 250 microseconds. The zero part is left out of the token, hence the
  // null check on millis below.
  ASSERT_EQ(TS_RESP_CTX_set_accuracy(ctx_, 1, 0, 250), 1);
  RespPtr r = respond(request_der({}));
  TS_TST_INFO *info = granted(r);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(TS_TST_INFO_get_ordering(info), 1);
  ASSERT_NE(info->tsa, nullptr);
  // The type is checked before the union is read, since dirn is meaningful for a directory name
  // alone.
  ASSERT_EQ(info->tsa->type, GEN_DIRNAME);
  EXPECT_EQ(X509_NAME_compare(info->tsa->d.dirn, X509_get0_subject_name(cert_)), 0);
  ASSERT_NE(info->accuracy, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(info->accuracy->seconds), 1);
  EXPECT_EQ(info->accuracy->millis, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(info->accuracy->micros), 250);
}

TEST_P(Tsa, TimeCallbackAndPrecisionGiveTheTokenTime) {
  ASSERT_EQ(TS_RESP_CTX_set_clock_precision_digits(ctx_, 3), 1);
  // Microseconds have six digits, so 7 is refused. The refusal must leave the 3 in place: the
  // token below still has its fraction, which a precision of 0 would have dropped.
  EXPECT_EQ(TS_RESP_CTX_set_clock_precision_digits(ctx_, 7), 0);
  RespPtr r = respond(request_der({}));
  TS_TST_INFO *info = granted(r);
  ASSERT_NE(info, nullptr);
  const Bytes t = qtest::octets(TS_TST_INFO_get_time(info));
  // 120000 microseconds to three digits are 120, and the trailing zero is dropped.
  EXPECT_EQ(std::string(t.begin(), t.end()), "20261230123456.12Z");
}

TEST_P(Tsa, SignerCertificateNeedsTheTimeStampingPurpose) {
  ERR_clear_error();
  // extra_ is a valid certificate but not one for time stamping, so the call must fail.
  EXPECT_EQ(TS_RESP_CTX_set_signer_cert(ctx_, extra_), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE);
  // A refused certificate must not displace the one already set, or the context would be left
  // without a usable signer.
  EXPECT_EQ(ctx_->signer_cert, cert_);
  ERR_clear_error();
}

// Every single-byte change and every truncation of a request is answered
// with a response, granted or rejected, never null or a crash.
TEST_P(Tsa, MutatedRequestsAreAnsweredEveryOne) {
  RequestSpec s;
  s.nonce = 77;
  s.policy = "1.2.3.4.2";
  s.cert_req = true;
  const Bytes good = request_der(s);
  // For n bytes this gives n + 1 prefixes and n changed copies. The prefix of length 0 is an empty
  // input, and the one of length n is the unchanged request; the bound includes n for its sake,
  // and the change is skipped there.
  for (size_t i = 0; i <= good.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<Bytes> variants = {Bytes(good.begin(), good.begin() + static_cast<long>(i))};
    if (i < good.size()) {
      variants.push_back(good);
      variants.back()[i] ^= 0xFF;
    }
    for (const Bytes &v : variants) {
      RespPtr r = respond(v);
      ASSERT_NE(r, nullptr);
      const long st = status_of(r.get());
      // Some changes still leave a valid request, for example one in the imprint or the nonce, so
      // a grant is as acceptable as a rejection.
      EXPECT_TRUE(st == TS_STATUS_GRANTED || st == TS_STATUS_REJECTION) << st;
      // The token and the status must agree: a token with a rejection, or a grant without one,
      // fails.
      EXPECT_EQ(r->token != nullptr, st == TS_STATUS_GRANTED);
    }
  }
}

#ifdef QUORIX_SYSTEM_PYTHON3
// An independent reader checks our tokens: attributes, digests, the ESS
// identifier of each version and the signature.
TEST_P(Tsa, IndependentVerifierAcceptsOurTokens) {
  // Must equal the filling that request_of gives the imprint, as the reader compares it with the
  // token.
  const Bytes imprint(32, 0xA5);
  const std::string kImprintHex = qtest::hex(imprint.data(), imprint.size());
  qtest::TempFolder dir("ts_tsa");
  const std::string signer = (dir.path() / "signer.der").string();
  const Bytes cert = qtest::item_der(cert_, X509_it());
  std::ofstream(signer, std::ios::binary).write(reinterpret_cast<const char *>(cert.data()), static_cast<long>(cert.size()));
  // The null digest selects the first attribute version, the other two the second. The setting
  // stays in the context until the next pass replaces it.
  for (const EVP_MD *ess : {static_cast<const EVP_MD *>(nullptr), EVP_sha256(), EVP_sha384()}) {
    SCOPED_TRACE(ess == nullptr ? "v1" : EVP_MD_get0_name(ess));
    TS_RESP_CTX_set_ess_cert_id_digest(ctx_, ess);
    RespPtr r = respond(request_der({}));
    ASSERT_NE(granted(r), nullptr);
    const Bytes der = qtest::item_der(r.get(), TS_RESP_it());
    const std::string file = (dir.path() / "resp.der").string();
    // The temporary stream closes at the end of this statement, before the reader is started on
    // the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), static_cast<long>(der.size()));
    const auto out = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR + "/ts/verify_token.py " +
                                file + " " + signer + " " + kImprintHex);
    // The reader needs a Python module that may not be installed; that is a property of the
    // machine, so the test is skipped and not failed.
    if (out.out.find("No module named") != std::string::npos) GTEST_SKIP() << out.out;
    EXPECT_EQ(out.rc, 0) << out.out;
    // The reader reports which version it found, so a token that verifies but has the wrong
    // version still fails.
    EXPECT_NE(out.out.find(ess == nullptr ? "ess v1" : "ess v2"), std::string::npos) << out.out;
    // The signature closes the response: with its last byte changed the
    // reader must refuse it.
    Bytes bad = der;
    // Changing one bit leaves all lengths intact, so the structure can still be read and the
    // signature is what differs.
    bad.back() ^= 0x01;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bad.data()), static_cast<long>(bad.size()));
    const auto refused = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                                    "/ts/verify_token.py " + file + " " + signer + " " + kImprintHex);
    EXPECT_NE(refused.rc, 0) << refused.out;
    // The message must name the signature; a refusal for some other reason would not prove that it
    // was checked.
    EXPECT_NE(refused.out.find("signature"), std::string::npos) << refused.out;
  }
}
#endif

#ifdef QUORIX_CERTTOOL
// GnuTLS's certtool checks the token's signature over our TSTInfo content
// (it accepts that content type) and refuses it with one byte changed.
TEST_P(Tsa, CerttoolVerifiesTheTokenSignature) {
  qtest::TempFolder dir("ts_certtool");
  const std::string signer = (dir.path() / "signer.pem").string();
  BIO *pem = BIO_new_file(signer.c_str(), "w");
  ASSERT_NE(pem, nullptr);
  ASSERT_EQ(PEM_write_bio_X509(pem, cert_), 1);
  // Closing the BIO writes out the file, which certtool opens by name later.
  BIO_free(pem);
  // The request asks for no certificates, so certtool gets the signer through --load-certificate.
  RespPtr r = respond(request_der({}));
  ASSERT_NE(granted(r), nullptr);
  // certtool reads a bare PKCS#7 structure, so the token is encoded by itself without the response
  // around it.
  Bytes token = qtest::item_der(r->token, PKCS7_it());
  const std::string file = (dir.path() / "token.der").string();
  // The intact token must come first, because the change is made in the same bytes and is not
  // undone.
  for (bool tamper : {false, true}) {
    SCOPED_TRACE(tamper);
    if (tamper) token.back() ^= 0x01;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(token.data()), static_cast<long>(token.size()));
    const auto out = qtest::run(std::string(QUORIX_CERTTOOL) + " --p7-verify --inder --infile " + file +
                                " --load-certificate " + signer);
    // Exit code 0 is required for the intact token and forbidden for the changed one.
    EXPECT_EQ(out.rc == 0, !tamper) << out.out;
    if (!tamper) {
      // The number is the content type of time-stamp token information.
      EXPECT_NE(out.out.find("1.2.840.113549.1.9.16.1.4"), std::string::npos) << out.out;
    }
  }
}
#endif

// The strings are put into the fixture's file names, so a further kind needs its certificate and
// key stored under ts/ as tsa_<kind>.
INSTANTIATE_TEST_SUITE_P(Keys, Tsa, ::testing::Values("rsa", "ec"));

TEST(TsaTime, PrecisionDropsTrailingZerosAndNeverWritesAnEmptyFraction) {
  const struct {
    long usec;
    unsigned precision;
    const char *text;
  } rows[] = {
      {120000, 0, "20261230123456Z"},     {120000, 3, "20261230123456.12Z"}, {120000, 6, "20261230123456.12Z"},
      {0, 0, "20261230123456Z"},          {0, 3, "20261230123456Z"},         {0, 6, "20261230123456Z"},
      {123456, 6, "20261230123456.123456Z"}, {123456, 2, "20261230123456.12Z"}, {900, 3, "20261230123456Z"},
  };
  // Digits beyond the precision are cut and not rounded: 900 microseconds are .000900, whose first
  // three digits are zeros, so no fraction and no point are written. Rounding would have given
  // .001.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    // With null for the time the function allocates one, which is freed at the end of the pass.
    ASN1_GENERALIZEDTIME *t = TS_RESP_set_genTime_with_precision(nullptr, kNoon, row.usec, row.precision);
    ASSERT_NE(t, nullptr);
    const Bytes b = qtest::octets(t);
    EXPECT_EQ(std::string(b.begin(), b.end()), row.text);
    ASN1_GENERALIZEDTIME_free(t);
  }
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_set_genTime_with_precision(nullptr, kNoon, 0, 7), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), TS_R_COULD_NOT_SET_TIME);
  ERR_clear_error();
#if LONG_MAX > 0x7FFFFFFFL
  // The year 10000 and later do not fit the text.
  if (sizeof(time_t) > 4) {
    // This is the first second of the year 10000; the time text has four digits for the year.
    EXPECT_EQ(TS_RESP_set_genTime_with_precision(nullptr, 253402300800L, 0, 6), nullptr);
    ERR_clear_error();
  }
#endif
}

// The clock reading must fit the callback's long: where long has 32 bits
// (the PowerPC target) the second after 2^31 - 1 is refused as a clock
// failure rather than wrapped into a false time.
TEST(TsaTime, ClockSecondsMustFitALong) {
  // The clock reading passed in below is in nanoseconds.
  constexpr uint64_t kBillion = 1000000000u;
  const struct {
    uint64_t seconds;
    bool fits;
  } rows[] = {{0x7FFFFFFFu, true}, {0x80000000u, LONG_MAX > 0x7FFFFFFFL}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.seconds);
    TS_RESP_CTX *ctx = TS_RESP_CTX_new();
    // The failure path writes its rejection into the context's response, which normally exists
    // just while a request is answered, so one is put there by hand.
    ctx->response = TS_RESP_new();
    // Starting from granted shows that a rejection found afterwards was written by
    // time_from_clock.
    ASSERT_EQ(TS_RESP_CTX_set_status_info(ctx, TS_STATUS_GRANTED, nullptr), 1);
    long sec = -1;
    long usec = -1;
    ERR_clear_error();
    // The 1500 nanoseconds are 1.5 microseconds, and the expected 2 shows rounding up where
    // cutting would give 1. The larger product, 2^31 times 10^9, is about 2.1 * 10^18 and fits 64
    // bits.
    const int ok = krvn::ts::time_from_clock(ctx, row.seconds * kBillion + 1500, &sec, &usec);
    EXPECT_EQ(ok, row.fits ? 1 : 0);
    if (row.fits) {
      EXPECT_EQ(static_cast<uint64_t>(sec), row.seconds);
      EXPECT_EQ(usec, 2);
    } else {
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), TS_R_TIME_SYSCALL_ERROR);
      EXPECT_EQ(status_of(ctx->response), TS_STATUS_REJECTION);
      EXPECT_EQ(text_of(ctx->response), "Time is not available.");
      EXPECT_EQ(bits_of(ctx->response), std::vector<int>{TS_INFO_TIME_NOT_AVAILABLE});
    }
    ERR_clear_error();
    TS_RESP_free(ctx->response);
    // The response has just been freed here, so the field is cleared before the context is freed
    // and cannot lead to it again.
    ctx->response = nullptr;
    TS_RESP_CTX_free(ctx);
  }
}

}  // namespace
