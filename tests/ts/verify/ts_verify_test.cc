// The client's verification: an independent authority's tokens accepted
// and each of its spoiled variants refused with its reason; the context's
// checks one by one (imprint parameters, data, nonce, names); the context's
// ownership and its fatal assertions; and mutated responses refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "include/korvane/esserr.h"
#include "tests/support/temp_folder.h"
#include "tests/support/with_intuition.h"
#include "tests/ts/ts_fixture.h"

namespace {

using qtest::Bytes;
using qtest::RespPtr;
using qtest::VerifyCtxPtr;

// One variant of the independent authority, the store to check it
// against, and the answer with its newest reason and text.
struct Row {
  const char *variant;
  const char *store;
  int result;
  int lib;
  int reason;
  const char *data;
};

constexpr const char *kRoot = "ts/root.der";
constexpr const char *kRoot2 = "ts/root2.der";
constexpr const char *kStatusText =
    "status code: rejection, status text: Bad message digest., failure codes: badDataFormat";

const Row kRows[] = {
    {"granted", kRoot, 1, 0, 0, nullptr},
    {"ess-v1", kRoot, 1, 0, 0, nullptr},
    {"granted-with-mods", kRoot, 1, 0, 0, nullptr},
    {"tsa-dirname", kRoot, 1, 0, 0, nullptr},
    {"tsa-dns", kRoot2, 1, 0, 0, nullptr},
    {"untrusted", kRoot, 0, ERR_LIB_TS, TS_R_CERTIFICATE_VERIFY_ERROR, "Verify error:"},
    {"ess-other", kRoot, 0, ERR_LIB_ESS, ESS_R_ESS_CERT_ID_NOT_FOUND, nullptr},
    {"no-ess", kRoot, 0, ERR_LIB_ESS, ESS_R_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE, nullptr},
    {"two-signers", kRoot, 0, ERR_LIB_TS, TS_R_THERE_MUST_BE_ONE_SIGNER, nullptr},
    {"tampered", kRoot, 0, ERR_LIB_TS, TS_R_SIGNATURE_FAILURE, nullptr},
    {"version-2", kRoot, 0, ERR_LIB_TS, TS_R_UNSUPPORTED_VERSION, nullptr},
    {"other-policy", kRoot, 0, ERR_LIB_TS, TS_R_POLICY_MISMATCH, nullptr},
    {"other-imprint", kRoot, 0, ERR_LIB_TS, TS_R_MESSAGE_IMPRINT_MISMATCH, nullptr},
    {"no-nonce", kRoot, 0, ERR_LIB_TS, TS_R_NONCE_NOT_RETURNED, nullptr},
    {"other-nonce", kRoot, 0, ERR_LIB_TS, TS_R_NONCE_MISMATCH, nullptr},
    {"tsa-other", kRoot, 0, ERR_LIB_TS, TS_R_TSA_NAME_MISMATCH, nullptr},
    {"tsa-dns-other", kRoot2, 0, ERR_LIB_TS, TS_R_TSA_NAME_MISMATCH, nullptr},
    {"rejection", kRoot, 0, ERR_LIB_TS, TS_R_NO_TIME_STAMP_TOKEN, kStatusText},
};

// The context a client makes from the request it sent, with the
// signature check and the store added.
VerifyCtxPtr context_for(TS_REQ *req, const char *store) {
  VerifyCtxPtr ctx(TS_REQ_to_TS_VERIFY_CTX(req, nullptr));
  if (ctx == nullptr) return ctx;
  TS_VERIFY_CTX_add_flags(ctx.get(), TS_VFY_SIGNATURE);
  TS_VERIFY_CTX_set0_store(ctx.get(), qtest::store_of(store));
  return ctx;
}

void expect_row(const Row &row, TS_REQ *req, const Bytes &response) {
  SCOPED_TRACE(row.variant);
  RespPtr resp = qtest::decode_response(response);
  ASSERT_NE(resp, nullptr);
  VerifyCtxPtr ctx = context_for(req, row.store);
  ASSERT_NE(ctx, nullptr);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_response(ctx.get(), resp.get()), row.result);
  const qtest::LastError e = qtest::last_error();
  EXPECT_EQ(e.lib, row.lib);
  EXPECT_EQ(e.reason, row.reason);
  if (row.data != nullptr) {
    EXPECT_EQ(e.data.rfind(row.data, 0), 0u) << e.data;
  }
  ERR_clear_error();
}

// The kept table: the independent authority's own request and its answers.
class Table : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto &c : qtest::read_kat(qtest::vector_path("ts/verify_responses.txt")))
      der_[c["Name"]] = qtest::unhex(c["Der"]);
    const Bytes &req = der_.at("request");
    const unsigned char *p = req.data();
    req_.reset(d2i_TS_REQ(nullptr, &p, static_cast<long>(req.size())));
    ASSERT_NE(req_, nullptr);
  }

  RespPtr response(const std::string &variant) { return qtest::decode_response(der_.at(variant)); }

  // A context with only the given checks over the granted token.
  int verify_granted(unsigned flags, const std::function<void(TS_VERIFY_CTX *)> &fill) {
    RespPtr resp = response("granted");
    VerifyCtxPtr ctx(TS_REQ_to_TS_VERIFY_CTX(req_.get(), nullptr));
    TS_VERIFY_CTX_set_flags(ctx.get(), static_cast<int>(flags));
    TS_VERIFY_CTX_set0_store(ctx.get(), qtest::store_of(kRoot));
    fill(ctx.get());
    ERR_clear_error();
    return TS_RESP_verify_response(ctx.get(), resp.get());
  }

  std::map<std::string, Bytes> der_;
  qtest::ReqPtr req_;
};

TEST_F(Table, IndependentTokensVerifyAndEachSpoiledOneFailsWithItsReason) {
  for (const Row &row : kRows) expect_row(row, req_.get(), der_.at(row.variant));
}

#ifdef QUORIX_SYSTEM_PYTHON3
// The same authority answering a request we built, on the host.
TEST(Live, IndependentAuthorityAnswersOurRequest) {
  qtest::RequestSpec spec;
  spec.policy = "1.2.3.4.1";
  spec.nonce = 0x7654321;
  spec.cert_req = true;
  qtest::ReqPtr req(qtest::request_of(spec));
  qtest::TempFolder dir("ts_verify");
  const std::string req_file = (dir.path() / "req.der").string();
  const std::string resp_file = (dir.path() / "resp.der").string();
  const Bytes der = qtest::item_der(req.get(), TS_REQ_it());
  qtest::write_file(req_file, der);
  for (const Row &row : kRows) {
    const auto out = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + qtest::vector_path("ts/python_tsa.py") + " " +
                                req_file + " " + row.variant + " " + resp_file);
    if (out.out.find("No module named") != std::string::npos) GTEST_SKIP() << out.out;
    ASSERT_EQ(out.rc, 0) << out.out;
    expect_row(row, req.get(), qtest::read_file(resp_file));
  }
}
#endif

// The token with content left out cannot even be read as a response; its
// signature check refuses it on its own.
TEST_F(Table, SignatureCheckRefusesWhatIsNoSingleSignedEmbeddedToken) {
  const Bytes &der = der_.at("detached");
  EXPECT_EQ(qtest::decode_response(der), nullptr);
  // The response is SEQUENCE { status, token }: the token follows the status.
  const unsigned char *p = der.data();
  int32_t len = 0;
  int tag = 0;
  int xclass = 0;
  ASN1_get_object(&p, &len, &tag, &xclass, static_cast<long>(der.size()));
  const unsigned char *status = p;
  ASN1_get_object(&p, &len, &tag, &xclass, static_cast<long>(der.size()));
  p += len;
  const long rest = static_cast<long>(der.size()) - (p - der.data());
  ASSERT_GT(rest, 0) << (p - status);
  PKCS7 *token = d2i_PKCS7(nullptr, &p, rest);
  ASSERT_NE(token, nullptr);
  X509_STORE *store = qtest::store_of(kRoot);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_signature(token, nullptr, store, nullptr), 0);
  EXPECT_EQ(qtest::last_error().reason, TS_R_NO_CONTENT);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_signature(nullptr, nullptr, store, nullptr), 0);
  EXPECT_EQ(qtest::last_error().reason, TS_R_INVALID_NULL_POINTER);
  PKCS7 *data = PKCS7_new();
  PKCS7_set_type(data, 21);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_signature(data, nullptr, store, nullptr), 0);
  EXPECT_EQ(qtest::last_error().reason, TS_R_WRONG_CONTENT_TYPE);
  ERR_clear_error();
  PKCS7_free(data);
  PKCS7_free(token);
  X509_STORE_free(store);
}

TEST_F(Table, TokenAndSignatureChecksOnTheirOwn) {
  RespPtr resp = response("granted");
  VerifyCtxPtr ctx = context_for(req_.get(), kRoot);
  EXPECT_EQ(TS_RESP_verify_token(ctx.get(), TS_RESP_get_token(resp.get())), 1);
  X509 *signer = nullptr;
  X509_STORE *store = qtest::store_of(kRoot);
  ASSERT_EQ(TS_RESP_verify_signature(TS_RESP_get_token(resp.get()), nullptr, store, &signer), 1);
  ASSERT_NE(signer, nullptr);
  EXPECT_EQ(qtest::der_of(signer), qtest::read_vector("ts/tsa_rsa.der"));
  X509_free(signer);
  X509_STORE_free(store);
}

TEST_F(Table, ImprintParameterMayBeAbsentOrNullButNothingElse) {
  const struct {
    int type;
    int result;
  } rows[] = {{V_ASN1_UNDEF, 1}, {V_ASN1_NULL, 1}, {V_ASN1_INTEGER, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.type);
    const int r = verify_granted(TS_VFY_IMPRINT, [&](TS_VERIFY_CTX *c) {
      void *value = nullptr;
      if (row.type == V_ASN1_INTEGER) {
        ASN1_INTEGER *seven = ASN1_INTEGER_new();
        ASN1_INTEGER_set(seven, 7);
        value = seven;
      }
      X509_ALGOR_set0(c->md_alg, qtest::oid("2.16.840.1.101.3.4.2.1"), row.type, value);
    });
    EXPECT_EQ(r, row.result);
    if (row.result == 0) {
      EXPECT_EQ(qtest::last_error().reason, TS_R_MESSAGE_IMPRINT_MISMATCH);
    }
  }
}

TEST_F(Table, DataIsDigestedWithTheTokensAlgorithm) {
  for (const std::string data : {"time-stamped data", "other data"}) {
    SCOPED_TRACE(data);
    const int r = verify_granted(TS_VFY_DATA, [&](TS_VERIFY_CTX *c) {
      TS_VERIFY_CTX_set0_data(c, BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    });
    EXPECT_EQ(r, data == "other data" ? 0 : 1);
    if (r == 0) {
      EXPECT_EQ(qtest::last_error().reason, TS_R_MESSAGE_IMPRINT_MISMATCH);
    }
  }
}

// A nonce the token carries is checked only when asked; the checks not
// asked for let every variant of its field through.
TEST_F(Table, ChecksNotSelectedAreNotRun) {
  RespPtr other_nonce = response("other-nonce");
  RespPtr no_nonce = response("no-nonce");
  RespPtr other_policy = response("other-policy");
  VerifyCtxPtr ctx = context_for(req_.get(), kRoot);
  TS_VERIFY_CTX_set_flags(ctx.get(), TS_VFY_SIGNATURE | TS_VFY_VERSION | TS_VFY_IMPRINT);
  EXPECT_EQ(TS_RESP_verify_response(ctx.get(), other_nonce.get()), 1);
  EXPECT_EQ(TS_RESP_verify_response(ctx.get(), no_nonce.get()), 1);
  EXPECT_EQ(TS_RESP_verify_response(ctx.get(), other_policy.get()), 1);
}

TEST_F(Table, TsaNameCheckNeedsTheContextsNameToIdentifyTheSigner) {
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    const int r = verify_granted(TS_VFY_TSA_NAME, [&](TS_VERIFY_CTX *c) {
      if (kind == 0) return;
      qtest::CertPtr cert = qtest::load_cert(kind == 1 ? "ts/tsa_rsa.der" : "ts/extra.der");
      c->tsa_name = GENERAL_NAME_new();
      c->tsa_name->type = GEN_DIRNAME;
      c->tsa_name->d.dirn = X509_NAME_dup(X509_get0_subject_name(cert.get()));
    });
    EXPECT_EQ(r, kind == 1 ? 1 : 0);
    if (kind != 1) {
      EXPECT_EQ(qtest::last_error().reason, TS_R_TSA_UNTRUSTED);
    }
  }
  // The name check implies the signature check: without a store it fails.
  EXPECT_EQ(verify_granted(TS_VFY_TSA_NAME, [](TS_VERIFY_CTX *c) { TS_VERIFY_CTX_set0_store(c, X509_STORE_new()); }),
            0);
  EXPECT_EQ(qtest::last_error().reason, TS_R_CERTIFICATE_VERIFY_ERROR);
}

// A granted response made in memory carries no token information: there
// is nothing to check, and it is refused as no time stamp.
TEST_F(Table, GrantedResponseWithoutTokenInformationIsRefused) {
  RespPtr resp(TS_RESP_new());
  TS_STATUS_INFO_set_status(TS_RESP_get_status_info(resp.get()), TS_STATUS_GRANTED);
  VerifyCtxPtr ctx = context_for(req_.get(), kRoot);
  ERR_clear_error();
  EXPECT_EQ(TS_RESP_verify_response(ctx.get(), resp.get()), 0);
  EXPECT_EQ(qtest::last_error().reason, TS_R_NO_TIME_STAMP_TOKEN);
  ERR_clear_error();
}

// Status texts join with "/"; no text and no known bit read "unspecified";
// a status outside the table is an unknown code.
TEST(StatusText, RejectionsNameStatusTextsAndFailureBits) {
  const struct {
    int status;
    std::vector<const char *> texts;
    std::vector<int> bits;
    const char *data;
  } rows[] = {
      {TS_STATUS_WAITING, {}, {}, "status code: waiting, status text: unspecified, failure codes: unspecified"},
      {9, {"a", "b"}, {0, 15, 25, 3}, "status code: unknown code, status text: a/b, failure codes: badAlg,unacceptedPolicy,systemFailure"},
      {TS_STATUS_REVOCATION_NOTIFICATION, {"x"}, {3}, "status code: revocationNotification, status text: x, failure codes: unspecified"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.data);
    RespPtr resp(TS_RESP_new());
    TS_STATUS_INFO *si = TS_RESP_get_status_info(resp.get());
    TS_STATUS_INFO_set_status(si, row.status);
    if (!row.texts.empty()) si->text = sk_ASN1_UTF8STRING_new_null();
    for (const char *t : row.texts) {
      ASN1_UTF8STRING *s = ASN1_UTF8STRING_new();
      ASN1_STRING_set(s, t, -1);
      sk_ASN1_UTF8STRING_push(si->text, s);
    }
    if (!row.bits.empty()) si->failure_info = ASN1_BIT_STRING_new();
    for (int b : row.bits) ASN1_BIT_STRING_set_bit(si->failure_info, b, 1);
    VerifyCtxPtr ctx(TS_VERIFY_CTX_new());
    ERR_clear_error();
    EXPECT_EQ(TS_RESP_verify_response(ctx.get(), resp.get()), 0);
    const qtest::LastError e = qtest::last_error();
    EXPECT_EQ(e.reason, TS_R_NO_TIME_STAMP_TOKEN);
    EXPECT_EQ(e.data, row.data);
    ERR_clear_error();
  }
}

TEST(Context, RequestSetsTheChecksItImplies) {
  const struct {
    const char *policy;
    long nonce;
    int flags;
  } rows[] = {{"1.2.3.4.1", 5, 0x6E}, {nullptr, 5, 0x6A}, {"1.2.3.4.1", 0, 0x4E}, {nullptr, 0, 0x4A}};
  VerifyCtxPtr kept(TS_VERIFY_CTX_new());
  for (const auto &row : rows) {
    SCOPED_TRACE(row.flags);
    qtest::RequestSpec spec;
    spec.policy = row.policy;
    spec.nonce = row.nonce;
    qtest::ReqPtr req(qtest::request_of(spec));
    // A passed context is cleaned and filled again; its old values go.
    TS_VERIFY_CTX_set0_data(kept.get(), BIO_new(BIO_s_mem()));
    ASSERT_EQ(TS_REQ_to_TS_VERIFY_CTX(req.get(), kept.get()), kept.get());
    EXPECT_EQ(TS_VERIFY_CTX_add_flags(kept.get(), 0), row.flags);
    EXPECT_EQ(kept->data, nullptr);
    EXPECT_EQ(kept->policy != nullptr, row.policy != nullptr);
    EXPECT_EQ(kept->nonce != nullptr, row.nonce != 0);
    EXPECT_EQ(kept->imprint_len, 32u);
    ASSERT_NE(kept->md_alg, nullptr);
  }
  // An empty imprint fails and leaves the passed context clean.
  qtest::RequestSpec empty;
  empty.digest_len = 0;
  qtest::ReqPtr req(qtest::request_of(empty));
  EXPECT_EQ(TS_REQ_to_TS_VERIFY_CTX(req.get(), kept.get()), nullptr);
  EXPECT_EQ(kept->md_alg, nullptr);
  EXPECT_EQ(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr), nullptr);
}

// The plain setters keep what was held for its owner; the set0 forms free
// it. The sanitiser sees a double free or a leak.
TEST(Context, PlainSettersLeaveTheOldValueToItsOwner) {
  VerifyCtxPtr ctx(TS_VERIFY_CTX_new());
  EXPECT_EQ(TS_VERIFY_CTX_set_flags(ctx.get(), 0x3), 0x3);
  EXPECT_EQ(TS_VERIFY_CTX_add_flags(ctx.get(), 0x10), 0x13);
  BIO *first = BIO_new(BIO_s_mem());
  EXPECT_EQ(TS_VERIFY_CTX_set_data(ctx.get(), first), first);
  EXPECT_EQ(TS_VERIFY_CTX_set_data(ctx.get(), BIO_new(BIO_s_mem())), ctx->data);
  BIO_free(first);
  EXPECT_EQ(TS_VERIFY_CTX_set0_data(ctx.get(), BIO_new(BIO_s_mem())), 1);
  X509_STORE *store = X509_STORE_new();
  EXPECT_EQ(TS_VERIFY_CTX_set_store(ctx.get(), store), store);
  EXPECT_EQ(TS_VERIFY_CTX_set_store(ctx.get(), X509_STORE_new()), ctx->store);
  X509_STORE_free(store);
  EXPECT_EQ(TS_VERIFY_CTX_set0_store(ctx.get(), X509_STORE_new()), 1);
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  EXPECT_EQ(TS_VERIFY_CTX_set_certs(ctx.get(), certs), certs);
  KORVANE_STACK_OF(X509) *more = sk_X509_new_null();
  sk_X509_push(more, qtest::load_cert("ts/extra.der").release());
  EXPECT_EQ(TS_VERIFY_CTX_set_certs(ctx.get(), more), more);
  sk_X509_free(certs);
  // The list held and its certificate's reference go with it.
  EXPECT_EQ(TS_VERIFY_CTX_set0_certs(ctx.get(), sk_X509_new_null()), 1);
  auto *bytes = static_cast<unsigned char *>(KRVN_malloc(4));
  EXPECT_EQ(TS_VERIFY_CTX_set_imprint(ctx.get(), bytes, 4), bytes);
  EXPECT_EQ(TS_VERIFY_CTX_set0_imprint(ctx.get(), static_cast<unsigned char *>(KRVN_malloc(2)), 2), 1);
  EXPECT_EQ(ctx->imprint_len, 2u);
  TS_VERIFY_CTX_cleanup(nullptr);
  TS_VERIFY_CTX_free(nullptr);
}

using ContextDeathTest = qtest::WithIntuition;

TEST_F(ContextDeathTest, NullContextOrRequestIsAFatalAssertion) {
  // Forked, not re-executed: under the PowerPC emulator the test program
  // cannot be started again directly.
  testing::GTEST_FLAG(death_test_style) = "fast";
  qx_intuition_echo(1);
  qx_intuition_script_answer(1);
  EXPECT_DEATH(TS_VERIFY_CTX_init(nullptr), "assertion failed: ctx != NULL");
  qx_intuition_script_answer(1);
  TS_VERIFY_CTX *ctx = TS_VERIFY_CTX_new();
  EXPECT_DEATH(TS_REQ_to_TS_VERIFY_CTX(nullptr, ctx), "assertion failed: req != NULL");
  TS_VERIFY_CTX_free(ctx);
  qx_intuition_echo(0);
}

// Every single-byte change and truncation of a granted response, checked
// against an empty store: never a crash, never accepted.
TEST_F(Table, MutatedResponsesAreRefusedWithAnEmptyStore) {
  const Bytes good = der_.at("granted");
  VerifyCtxPtr ctx = context_for(req_.get(), "");
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<Bytes> variants = {Bytes(good.begin(), good.begin() + static_cast<long>(i)), good};
    variants.back()[i] ^= static_cast<unsigned char>(1u << (i % 8));
    for (const Bytes &v : variants) {
      RespPtr r = qtest::decode_response(v);
      if (r != nullptr) {
        EXPECT_EQ(TS_RESP_verify_response(ctx.get(), r.get()), 0) << i;
      }
    }
  }
  ERR_clear_error();
}

}  // namespace
