// The authority from a configuration file: every key's operation over one
// section per case with its reason and text, the PEM loaders, and a round
// trip of an authority configured from the file answering our request
// and our verifier checking the answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/korvane/conf.h"
#include "include/korvane/pem.h"
#include "tests/support/temp_folder.h"
#include "tests/ts/ts_fixture.h"

namespace {

using qtest::Bytes;
using qtest::RespPtr;

// Lets a unique_ptr free the configuration, also when a failed ASSERT returns early from a test.
struct ConfFree {
  void operator()(CONF *c) const { NCONF_free(c); }
};
using ConfPtr = std::unique_ptr<CONF, ConfFree>;

struct CtxFree {
  void operator()(TS_RESP_CTX *c) const { TS_RESP_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<TS_RESP_CTX, CtxFree>;

const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/ts";

// tsa.cnf with the fixture folder given to its file names.
ConfPtr load_conf() {
  // The dir line goes in front because a configuration variable has to be defined before the lines
  // that use it.
  const Bytes file = qtest::read_vector("ts/tsa.cnf");
  const std::string text = "dir = " + kDir + "\n" + std::string(file.begin(), file.end());
  ConfPtr conf(NCONF_new(nullptr));
  // The BIO reads text in place without copying it, so text has to live until BIO_free below.
  BIO *in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  long eline = 0;
  // EXPECT rather than ASSERT, as this function returns a value and a fatal assertion can only be
  // used where nothing is returned.
  EXPECT_EQ(NCONF_load_bio(conf.get(), in, &eline), 1) << eline;
  BIO_free(in);
  return conf;
}

using Op = std::function<int(CONF *, const char *, TS_RESP_CTX *)>;

struct Row {
  const char *section;
  const char *name;
  // Operations with an extra argument for an explicit value are wrapped in lambdas. Null there
  // makes the value come from the section; a string is used in its place.
  Op op;
  int result;
  int reason;  // the time-stamp reason last raised, 0 for none of ours
  // Null for rows that succeed and for failures whose text is not compared, such as an unreadable
  // file.
  const char *key;  // the key the added text names
  // Runs only for rows expected to succeed. Those with nothing to look at pass no_check, as
  // calling an empty std::function would throw.
  std::function<void(const TS_RESP_CTX *)> check;
};

// An error of another library gives 0, just like an empty queue. A success row thus tolerates
// entries that other libraries left behind.
int ts_reason() {
  const unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_TS ? ERR_GET_REASON(e) : 0;
}

// The configuration is loaded once and shared, while each row gets its own context, so a value
// found in the context comes from that row's call.
TEST(Conf, EveryKeyOverItsSection) {
  ConfPtr conf = load_conf();
  const auto no_check = [](const TS_RESP_CTX *) {};
  const Row rows[] = {
      {"ordering_upper", "yes/no is case-sensitive", TS_CONF_set_ordering, 0, TS_R_VAR_BAD_VALUE, "ordering", no_check},
      {"full", "ordering yes", TS_CONF_set_ordering, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->flags, unsigned{TS_ORDERING}); }},
      {"full", "tsa name yes", TS_CONF_set_tsa_name, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->flags, unsigned{TS_TSA_NAME}); }},
      {"full", "chain no", TS_CONF_set_ess_cert_id_chain, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->flags, 0u); }},
      {"full", "accuracy of all three", TS_CONF_set_accuracy, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) {
         // The parts are kept as separate integers, here 1 second, 500 milliseconds and 100
         // microseconds, and not as one combined number.
         EXPECT_EQ(ASN1_INTEGER_get(c->seconds), 1);
         EXPECT_EQ(ASN1_INTEGER_get(c->millis), 500);
         EXPECT_EQ(ASN1_INTEGER_get(c->micros), 100);
       }},
      {"accuracy_seconds", "accuracy of seconds", TS_CONF_set_accuracy, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) {
         // Parts absent from the section stay null instead of becoming zero.
         EXPECT_EQ(ASN1_INTEGER_get(c->seconds), 7);
         EXPECT_EQ(c->millis, nullptr);
         EXPECT_EQ(c->micros, nullptr);
       }},
      {"empty", "no accuracy", TS_CONF_set_accuracy, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->seconds, nullptr); }},
      {"accuracy_nanos", "accuracy in nanoseconds", TS_CONF_set_accuracy, 0, TS_R_VAR_BAD_VALUE, "accuracy", no_check},
      {"full", "precision 3", TS_CONF_set_clock_precision_digits, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->clock_precision_digits, 3u); }},
      {"precision_7", "precision 7", TS_CONF_set_clock_precision_digits, 0, TS_R_VAR_BAD_VALUE,
       "clock_precision_digits", no_check},
      {"empty", "no precision", TS_CONF_set_clock_precision_digits, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->clock_precision_digits, 0u); }},
      {"full", "three digests", TS_CONF_set_digests, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(sk_EVP_MD_num(c->mds), 3); }},
      {"digests_empty", "empty digests", TS_CONF_set_digests, 0, TS_R_VAR_BAD_VALUE, "digests", no_check},
      {"digests_unknown", "unknown digest", TS_CONF_set_digests, 0, TS_R_VAR_BAD_VALUE, "digests", no_check},
      {"empty", "no digests", TS_CONF_set_digests, 0, TS_R_CANNOT_FIND_CONFIG_VARIABLE, "digests", no_check},
      {"full", "two other policies", TS_CONF_set_policies, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) {
         // A failed ASSERT inside a lambda leaves only the lambda, before element 1 is read; the
         // loop over the rows goes on.
         ASSERT_EQ(sk_ASN1_OBJECT_num(c->policies), 2);
         char text[32];
         // The last argument asks for dotted numbers, so a registered name cannot change the text.
         // Reading element 1 also pins the order of the list.
         OBJ_obj2txt(text, sizeof text, sk_ASN1_OBJECT_value(c->policies, 1), 1);
         EXPECT_STREQ(text, "1.2.3.4.3");
       }},
      {"empty", "no other policies", TS_CONF_set_policies, 1, 0, nullptr, no_check},
      {"policy_bad", "bad other policy", TS_CONF_set_policies, 0, TS_R_VAR_BAD_VALUE, "other_policies", no_check},
      {"policy_bad", "bad default policy",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_def_policy(c, s, nullptr, x); }, 0,
       TS_R_VAR_BAD_VALUE, "default_policy", no_check},
      {"empty", "explicit default policy",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_def_policy(c, s, "1.2.3.4.8", x); }, 1, 0,
       nullptr, [](const TS_RESP_CTX *c) { EXPECT_NE(c->default_policy, nullptr); }},
      {"empty", "no default policy",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_def_policy(c, s, nullptr, x); }, 0,
       TS_R_CANNOT_FIND_CONFIG_VARIABLE, "default_policy", no_check},
      {"empty", "default ESS digest", TS_CONF_set_ess_cert_id_digest, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_NE(EVP_MD_is_a(c->ess_cert_id_digest, "SHA256"), 0); }},
      {"ess_v1", "ESS digest sha1", TS_CONF_set_ess_cert_id_digest, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_NE(EVP_MD_is_a(c->ess_cert_id_digest, "SHA1"), 0); }},
      {"ess_unknown", "unknown ESS digest", TS_CONF_set_ess_cert_id_digest, 0, TS_R_VAR_BAD_VALUE, "ess_cert_id_alg",
       no_check},
      {"full", "signer digest",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_digest(c, s, nullptr, x); }, 1, 0,
       nullptr, [](const TS_RESP_CTX *c) { EXPECT_NE(EVP_MD_is_a(c->signer_md, "SHA256"), 0); }},
      {"empty", "unknown explicit signer digest",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_digest(c, s, "nosuch", x); }, 0,
       TS_R_VAR_BAD_VALUE, "signer_digest", no_check},
      {"full", "device builtin",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_crypto_device(c, s, nullptr, x); }, 1, 0,
       nullptr, no_check},
      {"empty", "no device",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_crypto_device(c, s, nullptr, x); }, 1, 0,
       nullptr, no_check},
      {"device_unknown", "unknown device",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_crypto_device(c, s, nullptr, x); }, 0,
       TS_R_VAR_BAD_VALUE, "crypto_device", no_check},
      {"full", "signer certificate",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_cert(c, s, nullptr, x); }, 1, 0,
       nullptr, [](const TS_RESP_CTX *c) { EXPECT_EQ(qtest::der_of(c->signer_cert), qtest::read_vector("ts/tsa_rsa.der")); }},
      {"signer_no_purpose", "signer without time-stamping purpose",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_cert(c, s, nullptr, x); }, 0,
       TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE, nullptr, no_check},
      {"signer_missing", "unreadable certificate",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_cert(c, s, nullptr, x); }, 0,
       TS_R_CANNOT_LOAD_CERTIFICATE, nullptr, no_check},
      {"empty", "no signer certificate",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_cert(c, s, nullptr, x); }, 0,
       TS_R_CANNOT_FIND_CONFIG_VARIABLE, "signer_cert", no_check},
      {"full", "certificates in file order",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_certs(c, s, nullptr, x); }, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) {
         // Comparing by index pins the order as well as the content: the root first, then the
         // extra certificate.
         ASSERT_EQ(sk_X509_num(c->certs), 2);
         EXPECT_EQ(qtest::der_of(sk_X509_value(c->certs, 0)), qtest::read_vector("ts/root.der"));
         EXPECT_EQ(qtest::der_of(sk_X509_value(c->certs, 1)), qtest::read_vector("ts/extra.der"));
       }},
      {"empty", "no certificates",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_certs(c, s, nullptr, x); }, 1, 0, nullptr,
       [](const TS_RESP_CTX *c) { EXPECT_EQ(c->certs, nullptr); }},
      {"signer_missing", "unreadable certificates",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_certs(c, s, nullptr, x); }, 0,
       TS_R_CANNOT_LOAD_CERTIFICATE, nullptr, no_check},
      {"full", "signer key",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_key(c, s, nullptr, nullptr, x); }, 1,
       0, nullptr, [](const TS_RESP_CTX *c) { EXPECT_NE(c->signer_key, nullptr); }},
      {"signer_missing", "unreadable key",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_key(c, s, nullptr, nullptr, x); }, 0,
       TS_R_CANNOT_LOAD_PRIVATE_KEY, nullptr, no_check},
      {"signer_encrypted", "encrypted key with its pass phrase",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_key(c, s, nullptr, "quorix", x); }, 1,
       0, nullptr, [](const TS_RESP_CTX *c) { EXPECT_NE(c->signer_key, nullptr); }},
      {"signer_encrypted", "encrypted key without pass phrase",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_key(c, s, nullptr, nullptr, x); }, 0,
       TS_R_CANNOT_LOAD_PRIVATE_KEY, nullptr, no_check},
      {"signer_encrypted", "encrypted key with another pass phrase",
       [](CONF *c, const char *s, TS_RESP_CTX *x) { return TS_CONF_set_signer_key(c, s, nullptr, "other", x); }, 0,
       TS_R_CANNOT_LOAD_PRIVATE_KEY, nullptr, no_check},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new context starts with flags of 0, so the flag rows can compare the whole word: exactly
    // one bit after ordering yes, none after chain no.
    CtxPtr ctx(TS_RESP_CTX_new());
    // Leftovers of an earlier row would otherwise be read by ts_reason as this row's error.
    ERR_clear_error();
    EXPECT_EQ(row.op(conf.get(), row.section, ctx.get()), row.result);
    EXPECT_EQ(ts_reason(), row.reason);
    if (row.key != nullptr) {
      // The text joins section and key, so the row on digests_empty expects
      // digests_empty::digests.
      EXPECT_EQ(qtest::last_error().data, std::string(row.section) + "::" + row.key);
    }
    if (row.result == 1) row.check(ctx.get());
    ERR_clear_error();
  }
}

// A given name is returned as it stands; null looks up default_tsa in the tsa section, which
// tsa.cnf sets to full.
TEST(Conf, SectionIsGivenOrTheDefaultAuthority) {
  ConfPtr conf = load_conf();
  EXPECT_STREQ(TS_CONF_get_tsa_section(conf.get(), "unnamed"), "unnamed");
  EXPECT_STREQ(TS_CONF_get_tsa_section(conf.get(), nullptr), "full");
  // Nothing is loaded into this one, so the lookup has to fail, and the error text names the
  // section and key that were wanted.
  ConfPtr empty(NCONF_new(nullptr));
  ERR_clear_error();
  EXPECT_EQ(TS_CONF_get_tsa_section(empty.get(), nullptr), nullptr);
  const qtest::LastError e = qtest::last_error();
  EXPECT_EQ(e.reason, TS_R_CANNOT_FIND_CONFIG_VARIABLE);
  EXPECT_EQ(e.data, "tsa::default_tsa");
  ERR_clear_error();
}

TEST(Conf, SerialCallbackGetsTheKeysValue) {
  ConfPtr conf = load_conf();
  CtxPtr ctx(TS_RESP_CTX_new());
  // Not called in this test, so giving no integer is enough. Having no captures, the lambda
  // converts to the plain function pointer that is compared below.
  const TS_serial_cb cb = [](TS_RESP_CTX *, void *) -> ASN1_INTEGER * { return nullptr; };
  ASSERT_EQ(TS_CONF_set_serial(conf.get(), "full", cb, ctx.get()), 1);
  EXPECT_EQ(ctx->serial_cb, cb);
  EXPECT_EQ(static_cast<const char *>(ctx->serial_cb_data), kDir + "/serial.txt");
  ERR_clear_error();
  // A missing serial is a failure, unlike a missing accuracy or certs key, which the table above
  // expects to succeed.
  EXPECT_EQ(TS_CONF_set_serial(conf.get(), "empty", cb, ctx.get()), 0);
  EXPECT_EQ(qtest::last_error().data, "empty::serial");
  ERR_clear_error();
}

TEST(Conf, DefaultEngineIdsOtherThanBuiltinNeedAnEngine) {
  EXPECT_EQ(TS_CONF_set_default_engine("builtin"), 1);
  ERR_clear_error();
  EXPECT_EQ(TS_CONF_set_default_engine("nosuchengine"), 0);
  const qtest::LastError e = qtest::last_error();
  EXPECT_EQ(e.reason, TS_R_COULD_NOT_SET_ENGINE);
  EXPECT_EQ(e.data, "engine:nosuchengine");
  ERR_clear_error();
}

TEST(Conf, LoadingCertificatesSkipsEntriesWithoutOne) {
  // A direct caller's implicit opener, which opens dos.library, is made
  // on the first use of the toolkit's state; the file stream itself uses
  // none, so it must not be the first call.
  ERR_clear_error();
  // The key file holds no certificate: an empty list, not a failure.
  KORVANE_STACK_OF(X509) *none = TS_CONF_load_certs((kDir + "/tsa_rsa_key.pem").c_str());
  // The list itself tells two cases apart: an empty one means the file was read and held no
  // certificate, while the signer_missing rows above cover a file that cannot be read.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(sk_X509_num(none), 0);
  sk_X509_pop_free(none, X509_free);
  ERR_clear_error();
}

// An authority configured key by key from a section answers a request we
// build; our verifier, from that request plus the signature check,
// accepts the answer. Without the signature check, a token whose signature
// is broken passes unless it names its authority.
TEST(RoundTrip, ConfiguredAuthorityAnswersAndOurVerifierAccepts) {
  ConfPtr conf = load_conf();
  const struct {
    const char *section;
    // Whether the section turns on the authority's name in the token. It decides two expectations
    // below: the presence of tsa, and the fate of the broken token when signatures are not
    // checked.
    bool named;
  } rows[] = {{"full", true}, {"unnamed", false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.section);
    const char *section = TS_CONF_get_tsa_section(conf.get(), row.section);
    CtxPtr ctx(TS_RESP_CTX_new());
    // The token's time comes from this callback, so it has to be in place before the response is
    // created.
    TS_RESP_CTX_set_time_cb(ctx.get(), qtest::fixed_clock, nullptr);
    CONF *c = conf.get();
    TS_RESP_CTX *x = ctx.get();
    // Each step is fatal, since an answer from a partly configured context would prove nothing.
    // The serial key is not applied, so the number comes from the context's default source.
    ASSERT_EQ(TS_CONF_set_crypto_device(c, section, nullptr, x), 1);
    ASSERT_EQ(TS_CONF_set_signer_cert(c, section, nullptr, x), 1);
    ASSERT_EQ(TS_CONF_set_certs(c, section, nullptr, x), 1);
    ASSERT_EQ(TS_CONF_set_signer_key(c, section, nullptr, nullptr, x), 1);
    ASSERT_EQ(TS_CONF_set_signer_digest(c, section, nullptr, x), 1);
    ASSERT_EQ(TS_CONF_set_def_policy(c, section, nullptr, x), 1);
    ASSERT_EQ(TS_CONF_set_policies(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_digests(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_accuracy(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_clock_precision_digits(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_ordering(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_tsa_name(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_ess_cert_id_chain(c, section, x), 1);
    ASSERT_EQ(TS_CONF_set_ess_cert_id_digest(c, section, x), 1);
    ERR_clear_error();
    qtest::RequestSpec spec;
    spec.nonce = 99;
    // Asks for the signer's certificate inside the token. The verify context below gets only a
    // store made from the root, so it has to find that certificate in the answer.
    spec.cert_req = true;
    qtest::ReqPtr req(qtest::request_of(spec));
    // The response is created from an encoded request read through a BIO, which borrows these
    // octets, so they have to outlive it.
    const Bytes req_der = qtest::item_der(req.get(), TS_REQ_it());
    BIO *in = BIO_new_mem_buf(req_der.data(), static_cast<int>(req_der.size()));
    RespPtr resp(TS_RESP_create_response(x, in));
    BIO_free(in);
    ASSERT_NE(resp, nullptr);
    // A non-null response may still be a rejection, which carries no token information; this check
    // tells a granted answer apart.
    ASSERT_NE(TS_RESP_get_tst_info(resp.get()), nullptr);
    // The default ESS digest makes the version-2 attribute.
    const PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(TS_RESP_get_token(resp.get())), 0);
    EXPECT_NE(PKCS7_get_signed_attribute(si, 1086), nullptr);
    EXPECT_EQ(TS_RESP_get_tst_info(resp.get())->tsa != nullptr, row.named);

#ifdef QUORIX_SYSTEM_PYTHON3
    // The independent reader accepts the configured authority's answer.
    qtest::TempFolder dir("ts_conf");
    const std::string file = (dir.path() / "resp.der").string();
    qtest::write_file(file, qtest::item_der(resp.get(), TS_RESP_it()));
    // The script gets the response file, the authority's certificate and this imprint as 64 hex
    // digits; the 32 octets have to equal the hash the request carried.
    const Bytes imprint(32, 0xA5);
    const auto out = qtest::run(std::string(QUORIX_SYSTEM_PYTHON3) + " " + qtest::vector_path("ts/verify_token.py") +
                                " " + file + " " + qtest::vector_path("ts/tsa_rsa.der") + " " +
                                qtest::hex(imprint.data(), imprint.size()));
    EXPECT_EQ(out.rc, 0) << out.out;
    EXPECT_NE(out.out.find("ess v2 sha256"), std::string::npos) << out.out;
#endif
    // Copies what the request asked for, such as imprint and nonce, into a new context, as null is
    // passed for an existing one. The signature check is not among the flags it sets, which is why
    // it is added below.
    qtest::VerifyCtxPtr vctx(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    // The context takes ownership of the store, so it is not freed here.
    TS_VERIFY_CTX_set0_store(vctx.get(), qtest::store_of("ts/root.der"));
    EXPECT_EQ(TS_RESP_verify_response(vctx.get(), resp.get()), 1);
    TS_VERIFY_CTX_add_flags(vctx.get(), TS_VFY_SIGNATURE);
    EXPECT_EQ(TS_RESP_verify_response(vctx.get(), resp.get()), 1);

    Bytes broken = qtest::item_der(resp.get(), TS_RESP_it());
    // The last octet of the encoding lies in the signature value, so flipping its lowest bit keeps
    // lengths and structure intact: the response still decodes and only the signature is wrong.
    broken.back() ^= 0x01;
    RespPtr bad = qtest::decode_response(broken);
    ASSERT_NE(bad, nullptr);
    ERR_clear_error();
    EXPECT_EQ(TS_RESP_verify_response(vctx.get(), bad.get()), 0);
    EXPECT_EQ(ts_reason(), TS_R_SIGNATURE_FAILURE);
    // Adding 0 changes nothing and returns the current flags, which makes it a way to read them;
    // only the signature bit is then cleared.
    TS_VERIFY_CTX_set_flags(vctx.get(), TS_VERIFY_CTX_add_flags(vctx.get(), 0) & ~TS_VFY_SIGNATURE);
    ERR_clear_error();
    // With the bit cleared, the broken token of unnamed gives 1, as the remaining checks do not
    // look at its signature. The one of full still gives 0, because it names its authority.
    EXPECT_EQ(TS_RESP_verify_response(vctx.get(), bad.get()), row.named ? 0 : 1);
    ERR_clear_error();
  }
}

}  // namespace
