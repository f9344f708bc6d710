// The transaction context: its defaults, the options with their ranges,
// what each setter copies, takes or keeps when a copy fails, the one source
// of subject alternative names, the key a request certifies, the own chain,
// the log and what a new transaction starts without.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/http.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "platform/common/fault.h"
#include "tests/crmf/crmf_fixture.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace qtest {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// that declares OneError. Without it a failed comparison would show the raw bytes of the struct
// instead of its library, reason and text.
inline void PrintTo(const OneError &e, std::ostream *os) {
  *os << "lib " << e.lib << " reason " << e.reason << " \"" << e.data << "\"";
}
}  // namespace qtest

namespace {

using qtest::crmf::Cert;
using qtest::crmf::Key;
using qtest::crmf::Own;
using Ctx = Own<KRVN_CMP_CTX, KRVN_CMP_CTX_free>;
using Name = Own<X509_NAME, X509_NAME_free>;
using Req = Own<X509_REQ, X509_REQ_free>;
using Integer = Own<ASN1_INTEGER, ASN1_INTEGER_free>;
using Octets = Own<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;
using Certs = KORVANE_STACK_OF(X509);
using Exts = KORVANE_STACK_OF(X509_EXTENSION);

// Literal numbers rather than header macros. The digest tests compare them with what the library
// reports, so renumbering a digest there makes those tests fail.
constexpr int kNidSha256 = 672;
constexpr int kNidSha384 = 673;
constexpr int kNidRsaEncryption = 6;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidBasicConstraints = 87;

const qtest::OneError kNullArgument{ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, ""};
// What one_error() yields when nothing was raised. Reading also empties the queue, which is why
// the tests can check one call after another without clearing in between.
const qtest::OneError kNoError{0, 0, "0 errors"};

// Drains the queue into one line per error, with library, reason, raising function, place and
// data. Tests compare the result with an empty string, so a failure prints where the unexpected
// error came from. The queue is empty afterwards.
std::string errors_text() {
  std::string out;
  for (const auto &e : qtest::drain_errors())
    out += std::to_string(ERR_GET_LIB(e.code)) + "/" + std::to_string(ERR_GET_REASON(e.code)) + " " + e.func + "@" +
           e.file + ":" + std::to_string(e.line) + " " + e.data + "\n";
  return out;
}

Ctx new_ctx() { return Ctx(KRVN_CMP_CTX_new(nullptr, nullptr)); }

std::string hex_of(const unsigned char *p, int n) { return qtest::hex(p, static_cast<size_t>(n)); }

// Renders an object as the hex of its encoding, so that two objects compare by content and not by
// address. The null marker has characters that hex never has, so an absent object cannot be
// mistaken for an encoded one.
template <class T>
std::string der_text(const T *v, int (*i2d)(const T *, unsigned char **)) {
  if (v == nullptr) return "<null>";
  const auto der = qtest::crmf::der_of(v, i2d);
  return qtest::hex(der.data(), der.size());
}

// An empty octet string gives an empty text and an absent one gives the marker, so the two stay
// distinct.
std::string octets_text(const ASN1_OCTET_STRING *s) {
  return s == nullptr ? "<null>" : hex_of(s->data, s->length);
}

std::string text_or_null(const char *s) { return s == nullptr ? "<null>" : s; }

// The text holds the count and then each certificate in list order, such as "2:" followed by two
// encodings joined by a colon. A change of order, number or content therefore shows as a different
// text, and an empty list reads "0", not the null marker.
std::string certs_text(const Certs *certs) {
  if (certs == nullptr) return "<null>";
  std::string out = std::to_string(sk_X509_num(certs));
  for (int i = 0; i < sk_X509_num(certs); i++) out += ":" + der_text(sk_X509_value(certs, i), i2d_X509);
  return out;
}

// Builds a name with one common name entry. The length of -1 takes the text up to its terminator,
// and the position of -1 appends the entry.
Name name_of(const char *cn) {
  Name n(X509_NAME_new());
  X509_NAME_add_entry_by_txt(n.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
  return n;
}

// A request signed by its own key, as a copy must encode it.
Req request_with(EVP_PKEY *key) {
  Req r(X509_REQ_new());
  // The public key goes in before signing because the signature covers it.
  X509_REQ_set_pubkey(r.get(), key);
  // Signing returns the signature length, hence the test for more than 0. The separate SHA-256
  // digest suits the RSA and P-256 keys passed here; an Ed25519 key signs without one and would
  // fail.
  EXPECT_GT(X509_REQ_sign(r.get(), key, EVP_sha256()), 0);
  return r;
}

Integer integer_of(long v) {
  Integer i(ASN1_INTEGER_new());
  ASN1_INTEGER_set(i.get(), v);
  return i;
}

// Takes a std::string so that the value may contain zero bytes; the length comes from the string
// object and not from a terminator.
Octets octets_of(const std::string &s) {
  Octets o(ASN1_OCTET_STRING_new());
  ASN1_OCTET_STRING_set(o.get(), reinterpret_cast<const unsigned char *>(s.data()), static_cast<int>(s.size()));
  return o;
}

// The returned name owns the IA5 string after the set0 call, so the caller frees only the name,
// with GENERAL_NAME_free.
GENERAL_NAME *dns_name(const char *host) {
  GENERAL_NAME *gen = GENERAL_NAME_new();
  ASN1_IA5STRING *ia5 = ASN1_IA5STRING_new();
  ASN1_STRING_set(ia5, host, -1);
  GENERAL_NAME_set0_value(gen, GEN_DNS, ia5);
  return gen;
}

// A list of one extension of the given type; only its type matters here.
Exts *extensions_of(int nid) {
  // The explicit length of 2 keeps the zero byte, at which a plain C string would end. The
  // extension holds its own copy of the value, since this one is freed on return while the list
  // lives on.
  Octets value = octets_of(std::string("\x30\x00", 2));
  Exts *exts = sk_X509_EXTENSION_new_null();
  sk_X509_EXTENSION_push(exts, X509_EXTENSION_create_by_NID(nullptr, nid, 0, value.get()));
  return exts;
}

// Pushes bare pointers without taking references. Such a list must be freed with sk_X509_free and
// not with sk_X509_pop_free, which would drop references the list never had, and the certificates
// must outlive it.
Certs *list_of(std::initializer_list<X509 *> certs) {
  Certs *sk = sk_X509_new_null();
  for (X509 *c : certs) sk_X509_push(sk, c);
  return sk;
}

// ---- defaults ----

TEST(CmpCtx, NewContextHoldsTheDefaultsOfEveryField) {
  Ctx ctx(KRVN_CMP_CTX_new(nullptr, "provider=default"));
  ASSERT_TRUE(ctx);
  const KRVN_CMP_CTX *c = ctx.get();
  // All values are widened to long so that integers, counts and digest types fit one table.
  // Several defaults are -1 because 0 is a usable value in those fields, for example for the
  // revocation reason, whose range includes 0.
  struct Field {
    const char *name;
    long value, expected;
  } fields[] = {
      {"log_verbosity", c->log_verbosity, KRVN_CMP_LOG_INFO},
      {"untrusted count", sk_X509_num(c->untrusted), 0},
      {"status", c->status, -1},
      {"failInfoCode", c->failInfoCode, -1},
      {"pbm_owf", EVP_MD_get_type(c->pbm_owf), kNidSha256},
      {"digest", EVP_MD_get_type(c->digest), kNidSha256},
      {"pbm_mac", c->pbm_mac, 781},
      {"pbm_itercnt", c->pbm_itercnt, 500},
      {"pbm_slen", c->pbm_slen, 16},
      {"popo_method", c->popo_method, KRVN_CRMF_POPO_SIGNATURE},
      {"revocation_reason", c->revocation_reason, -1},
      {"keep_alive", c->keep_alive, 1},
      {"msg_timeout", c->msg_timeout, -1},
      {"total_timeout", c->total_timeout, 0},
      {"tls_used", c->tls_used, -1},
      {"serverPort", c->serverPort, 0},
      {"days", c->days, 0},
      {"newPkey_priv", c->newPkey_priv, 0},
  };
  for (const Field &f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  // A new context holds an empty list here, not null. Setting an empty list later behaves
  // differently: the getter then returns null, as CertificateListsHoldTheirOwnReferencesOnce
  // checks.
  EXPECT_NE(c->untrusted, nullptr);
  EXPECT_STREQ(KRVN_CMP_CTX_get0_propq(c), "provider=default");
  EXPECT_NE(KRVN_CMP_CTX_get0_propq(c), static_cast<const char *>("provider=default"));
  EXPECT_EQ(KRVN_CMP_CTX_get0_libctx(c), nullptr);
  // The fields hold digest objects, but the option interface speaks in type numbers, so a getter
  // has to translate back.
  EXPECT_EQ(KRVN_CMP_CTX_get_option(c, KRVN_CMP_OPT_PBM_OWF_NID), kNidSha256);
  EXPECT_EQ(KRVN_CMP_CTX_get_option(c, KRVN_CMP_OPT_DIGEST_NID), kNidSha256);
  EXPECT_EQ(KRVN_CMP_CTX_get0_statusString(c), nullptr);
  EXPECT_EQ(KRVN_CMP_CTX_get0_newCert(c), nullptr);
  EXPECT_EQ(KRVN_CMP_CTX_get1_caPubs(c), nullptr);
  // Reading a value that is not set returns null without raising an error, so callers cannot use
  // the error queue to detect absence.
  EXPECT_EQ(qtest::one_error(), kNoError);

  // The temporary context lives until the end of the full expression, so the pointer is read while
  // its owner still exists.
  EXPECT_EQ(KRVN_CMP_CTX_get0_propq(new_ctx().get()), nullptr);
  KRVN_CMP_CTX_free(nullptr);
}

// Every failure on the way gives null and leaves nothing behind (the
// sanitizer's leak check sees what a failure path would leave).
TEST(CmpCtx, ConstructionFailsWhole) {
  // No provider matches this query, so the default digests cannot be fetched and construction
  // stops. Only the last error is examined here, because the failed fetch may leave others beneath
  // it.
  Ctx none(KRVN_CMP_CTX_new(nullptr, "provider=nowhere"));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_CMP);
  EXPECT_EQ(qtest::take_last_reason(), CMP_R_UNSUPPORTED_ALGORITHM);

  long failures = 0;
  // Each round arms the fault one step later, until a construction runs through without reaching
  // it. If construction had five points that can fail, rounds 0 to 4 would fire and round 5 would
  // have to give a complete context. The bound of 1000 ends the test if the fault never stops
  // firing.
  for (long n = 0;; n++) {
    ASSERT_LT(n, 1000);
    qx_fault_arm(n);
    Ctx ctx(KRVN_CMP_CTX_new(nullptr, "provider=default"));
    const bool fired = qx_fault_fired();
    // The fault is disarmed before anything else runs, so that it cannot strike the test's own
    // later calls.
    qx_fault_disarm();
    ERR_clear_error();
    if (!fired) {
      ASSERT_NE(ctx, nullptr);
      break;
    }
    // A fault that fired need not make construction fail, so null results are counted rather than
    // demanded in each round. The check after the loop makes sure that at least one round did
    // fail.
    if (ctx == nullptr) failures++;
  }
  EXPECT_GT(failures, 0);
}

// The failure value depends on what the accessor returns: null for pointers, 0 for setters, and -1
// for integer getters. reqExtensions_have_SAN also needs -1, since 0 and 1 are its proper answers.
TEST(CmpCtx, NullContextIsRefusedByEveryKindOfAccessor) {
  EXPECT_EQ(KRVN_CMP_CTX_get_status(nullptr), -1);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_get_failInfoCode(nullptr), -1);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_get0_untrusted(nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_set1_server(nullptr, "host"), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_set_option(nullptr, KRVN_CMP_OPT_KEEP_ALIVE, 0), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_get_option(nullptr, KRVN_CMP_OPT_KEEP_ALIVE), -1);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_reinit(nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_reqExtensions_have_SAN(nullptr), -1);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_get0_newPkey(nullptr, 0), nullptr);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  // The exception among these calls: it returns null for a null context but raises nothing.
  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), kNoError);
}

// ---- options ----

// The ranges as the option table gives them; INT_MAX for "0 and up".
struct Range {
  bool valid;
  int min, max;
};
// Gives the expected range for an option number. Numbers without a case are invalid options, which
// the test below expects to be refused. The two digest options have no case because the test skips
// them before it asks.
Range range_of(int opt) {
  switch (opt) {
    case KRVN_CMP_OPT_LOG_VERBOSITY: return {true, 0, 8};
    case KRVN_CMP_OPT_POPO_METHOD: return {true, -1, 3};
    case KRVN_CMP_OPT_REVOCATION_REASON: return {true, -1, 10};
    case 10: case 11: case 12: case 13: case 20: case 21: case 22: case 23: case 25: case 26:
    case 30: case 31: case 33: case 35: case 36: case 37:
      return {true, 0, INT_MAX};
    default: return {false, opt == 24 || opt == 27 ? -1 : 0, INT_MAX};
  }
}

// Tries values around both ends of the range for each number from 0 to 40, existing or not. A
// fresh context per value keeps one accepted value from becoming the starting point of the next
// check.
TEST(CmpCtx, EveryOptionNumberTakesItsRangeAndRefusesTheRestInOrder) {
  for (int opt = 0; opt <= 40; opt++) {
    // These two take digest type numbers, which no range describes; the next test covers them.
    if (opt == KRVN_CMP_OPT_PBM_OWF_NID || opt == KRVN_CMP_OPT_DIGEST_NID) continue;
    const Range r = range_of(opt);
    const int upper = r.max == INT_MAX ? 1000000 : r.max;
    // For a maximum of 8 the values are -2, -1, 0, 1, 8 and 9, the last being just too large. An
    // open range gets 1000000 and INT_MAX instead, because INT_MAX + 1 would overflow.
    const std::vector<int> values = {-2, -1, 0, 1, upper, r.max == INT_MAX ? INT_MAX : upper + 1};
    for (int v : values) {
      SCOPED_TRACE("option " + std::to_string(opt) + " value " + std::to_string(v));
      Ctx ctx = new_ctx();
      const int before = KRVN_CMP_CTX_get_option(ctx.get(), opt);
      // Reading an unknown option for the value before the call raises an error of its own, which
      // must not be counted against the setter.
      ERR_clear_error();
      int reason = 0;
      // The order of these tests is what the setter must follow: too small, then unknown option,
      // then too large. Option 15 with value -1 therefore reports a value that is too small
      // although the option does not exist, while value 1 reports an invalid option. For options
      // 24 and 27 the lower bound is -1, so -1 passes and -2 does not.
      if (v < (opt == 24 || opt == 27 ? -1 : 0))
        reason = CMP_R_VALUE_TOO_SMALL;
      else if (!r.valid)
        reason = CMP_R_INVALID_OPTION;
      else if (v > r.max)
        reason = CMP_R_VALUE_TOO_LARGE;
      EXPECT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), opt, v), reason == 0 ? 1 : 0);
      if (reason == 0) {
        EXPECT_EQ(qtest::one_error(), kNoError);
        EXPECT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), opt), v);
      } else {
        // A refusal raises exactly one error. It has to be read before the getter is called below,
        // since for an unknown option the getter adds another.
        EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, reason, ""}));
        // For a valid option this shows that the old value survived the refusal. For an unknown
        // one both reads give the getter's failure value, and the error it raised is checked next.
        EXPECT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), opt), before);
        if (!r.valid) {
          EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_INVALID_OPTION, ""}));
        }
      }
    }
  }
}

TEST(CmpCtx, OptionRowsFromTheTableAndDigestOptions) {
  const struct {
    int opt, value, reason;
  } rows[] = {
      {24, -1, 0}, {24, 4, CMP_R_VALUE_TOO_LARGE}, {0, 9, CMP_R_VALUE_TOO_LARGE},
      {27, 10, 0}, {15, 1, CMP_R_INVALID_OPTION},  {15, -1, CMP_R_VALUE_TOO_SMALL},
  };
  // The rows name the edges with plain numbers, independent of range_of(): option 24 accepts -1
  // and refuses 4, option 27 accepts 10, option 0 refuses 9.
  for (const auto &row : rows) {
    Ctx ctx = new_ctx();
    EXPECT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), row.opt, row.value), row.reason == 0 ? 1 : 0) << row.opt;
    const qtest::OneError expected = row.reason == 0 ? kNoError : qtest::OneError{ERR_LIB_CMP, row.reason, ""};
    EXPECT_EQ(qtest::one_error(), expected) << row.opt << "/" << row.value;
  }

  for (int opt : {KRVN_CMP_OPT_PBM_OWF_NID, KRVN_CMP_OPT_DIGEST_NID}) {
    Ctx ctx = new_ctx();
    // A known type number, but of a key algorithm and not of a digest. The value passes the range
    // check and fails when the digest is looked up, so the reason differs from that for -1 below.
    EXPECT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), opt, kNidRsaEncryption), 0);
    EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_CMP);
    EXPECT_EQ(qtest::take_last_reason(), CMP_R_UNSUPPORTED_ALGORITHM);
    // The default survives the failed lookup, so the old digest is given up only once the new one
    // is there.
    EXPECT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), opt), kNidSha256);
    EXPECT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), opt, -1), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_VALUE_TOO_SMALL, ""}));
    EXPECT_EQ(KRVN_CMP_CTX_set_option(ctx.get(), opt, kNidSha384), 1);
    EXPECT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), opt), kNidSha384);
    // The other digest is its own.
    const int other = opt == KRVN_CMP_OPT_DIGEST_NID ? KRVN_CMP_OPT_PBM_OWF_NID : KRVN_CMP_OPT_DIGEST_NID;
    EXPECT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), other), kNidSha256);
  }
}

// ---- ownership ----

class CmpCtxFixture : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so these objects are loaded afresh and changes
  // do not carry over. The fixture owns one reference to each; a test that hands one to a set0
  // function must first take another reference.
  Key rsa_ = qtest::crmf::key("rsa_key.der");
  Key other_rsa_ = qtest::crmf::key("other_rsa_key.der");
  Key p256_ = qtest::crmf::key("p256_key.der");
  Key ed25519_ = qtest::crmf::key("ed25519_key.der");
  Cert ca_ = qtest::crmf::cert("ca_cert.der");
  Cert leaf_ = qtest::crmf::cert("leaf_cert.der");
};

// A setter that copies, with two values to set and a reading of the field.
struct CopySetter {
  const char *name;
  std::function<int(KRVN_CMP_CTX *, int)> set;  // 0: null, 1 and 2: two values
  std::function<std::string(const KRVN_CMP_CTX *)> read;
  bool clears_first;  // a failed copy leaves the field empty
};

TEST_F(CmpCtxFixture, CopyingSettersKeepTheFieldWhenACopyFails) {
  Name names[] = {name_of("first"), name_of("second")};
  Req reqs[] = {request_with(rsa_.get()), request_with(p256_.get())};
  Integer ints[] = {integer_of(7), integer_of(1234567)};
  Octets octs[] = {octets_of("one"), octets_of("two two")};
  Certs *lists[] = {list_of({ca_.get()}), list_of({leaf_.get(), ca_.get()})};
  const char *texts[] = {"first.example", "second.example"};
  // Maps the choice of a row to a value: 0 gives null, 1 the first element and 2 the second. This
  // form unwraps owning handles, and the next one does the same for arrays of plain pointers.
  auto pick = [](auto &values, int which) { return which == 0 ? nullptr : values[which - 1].get(); };
  auto pick_raw = [](auto &values, int which) { return which == 0 ? nullptr : values[which - 1]; };

  using SetText = int (*)(KRVN_CMP_CTX *, const char *);
  using SetName = int (*)(KRVN_CMP_CTX *, const X509_NAME *);
  using SetOctets = int (*)(KRVN_CMP_CTX *, const ASN1_OCTET_STRING *);
  using SetCerts = int (*)(KRVN_CMP_CTX *, Certs *);
  auto text_row = [&](const char *name, SetText set, char *KRVN_CMP_CTX::*field) {
    return CopySetter{name, [=](KRVN_CMP_CTX *c, int w) { return set(c, pick_raw(texts, w)); },
                      [=](const KRVN_CMP_CTX *c) { return text_or_null(c->*field); }, false};
  };
  // The array of names is captured by reference, since it holds owning handles. The rows may
  // therefore not outlive the array, and both last until the end of the test.
  auto name_row = [&](const char *name, SetName set, X509_NAME *KRVN_CMP_CTX::*field) {
    return CopySetter{name, [=, &names](KRVN_CMP_CTX *c, int w) { return set(c, pick(names, w)); },
                      [=](const KRVN_CMP_CTX *c) { return der_text<X509_NAME>(c->*field, i2d_X509_NAME); }, false};
  };
  auto octets_row = [&](const char *name, SetOctets set, ASN1_OCTET_STRING *KRVN_CMP_CTX::*field) {
    return CopySetter{name, [=, &octs](KRVN_CMP_CTX *c, int w) { return set(c, pick(octs, w)); },
                      [=](const KRVN_CMP_CTX *c) { return octets_text(c->*field); }, false};
  };
  // The extra flag tells the two kinds of list setter apart. The untrusted list keeps its old
  // content when a copy fails, while the other four lists are left null, so their callers cannot
  // count on the previous list after a failure.
  auto certs_row = [&](const char *name, SetCerts set, Certs *KRVN_CMP_CTX::*field, bool clears) {
    return CopySetter{name, [=, &lists](KRVN_CMP_CTX *c, int w) { return set(c, pick_raw(lists, w)); },
                      [=](const KRVN_CMP_CTX *c) { return certs_text(c->*field); }, clears};
  };
  auto bytes_row = [&](const char *name, int (*set)(KRVN_CMP_CTX *, const unsigned char *, int),
                       ASN1_OCTET_STRING *KRVN_CMP_CTX::*field) {
    return CopySetter{name,
                      [=](KRVN_CMP_CTX *c, int w) {
                        const char *t = pick_raw(texts, w);
                        // Length 0 goes with the null pointer. For text the length leaves out the
                        // terminator, so the field holds only the visible characters.
                        return set(c, reinterpret_cast<const unsigned char *>(t), t ? int(std::strlen(t)) : 0);
                      },
                      [=](const KRVN_CMP_CTX *c) { return octets_text(c->*field); }, false};
  };

  const std::vector<CopySetter> setters = {
      text_row("server", KRVN_CMP_CTX_set1_server, &KRVN_CMP_CTX::server),
      text_row("serverPath", KRVN_CMP_CTX_set1_serverPath, &KRVN_CMP_CTX::serverPath),
      text_row("proxy", KRVN_CMP_CTX_set1_proxy, &KRVN_CMP_CTX::proxy),
      text_row("no_proxy", KRVN_CMP_CTX_set1_no_proxy, &KRVN_CMP_CTX::no_proxy),
      name_row("recipient", KRVN_CMP_CTX_set1_recipient, &KRVN_CMP_CTX::recipient),
      name_row("expected_sender", KRVN_CMP_CTX_set1_expected_sender, &KRVN_CMP_CTX::expected_sender),
      name_row("issuer", KRVN_CMP_CTX_set1_issuer, &KRVN_CMP_CTX::issuer),
      name_row("subjectName", KRVN_CMP_CTX_set1_subjectName, &KRVN_CMP_CTX::subjectName),
      {"serialNumber", [&](KRVN_CMP_CTX *c, int w) { return KRVN_CMP_CTX_set1_serialNumber(c, pick(ints, w)); },
       [](const KRVN_CMP_CTX *c) { return der_text<ASN1_INTEGER>(c->serialNumber, i2d_ASN1_INTEGER); }, false},
      {"p10CSR", [&](KRVN_CMP_CTX *c, int w) { return KRVN_CMP_CTX_set1_p10CSR(c, pick(reqs, w)); },
       [](const KRVN_CMP_CTX *c) { return der_text<X509_REQ>(c->p10CSR, i2d_X509_REQ); }, false},
      octets_row("transactionID", KRVN_CMP_CTX_set1_transactionID, &KRVN_CMP_CTX::transactionID),
      octets_row("senderNonce", KRVN_CMP_CTX_set1_senderNonce, &KRVN_CMP_CTX::senderNonce),
      octets_row("recipNonce", krvn_cmp_ctx_set1_recipNonce, &KRVN_CMP_CTX::recipNonce),
      octets_row("first_senderNonce", krvn_cmp_ctx_set1_first_senderNonce, &KRVN_CMP_CTX::first_senderNonce),
      bytes_row("referenceValue", KRVN_CMP_CTX_set1_referenceValue, &KRVN_CMP_CTX::referenceValue),
      bytes_row("secretValue", KRVN_CMP_CTX_set1_secretValue, &KRVN_CMP_CTX::secretValue),
      certs_row("untrusted", KRVN_CMP_CTX_set1_untrusted, &KRVN_CMP_CTX::untrusted, false),
      certs_row("extraCertsOut", KRVN_CMP_CTX_set1_extraCertsOut, &KRVN_CMP_CTX::extraCertsOut, true),
      certs_row("caPubs", krvn_cmp_ctx_set1_caPubs, &KRVN_CMP_CTX::caPubs, true),
      certs_row("extraCertsIn", krvn_cmp_ctx_set1_extraCertsIn, &KRVN_CMP_CTX::extraCertsIn, true),
      certs_row("newChain", krvn_cmp_ctx_set1_newChain, &KRVN_CMP_CTX::newChain, true),
  };
  for (const CopySetter &s : setters) {
    SCOPED_TRACE(s.name);
    Ctx ctx = new_ctx();
    // Sets the first value without a fault, to have something that a failing second call could
    // damage.
    ASSERT_EQ(s.set(ctx.get(), 1), 1);
    const std::string first = s.read(ctx.get());
    ASSERT_NE(first, "<null>");
    int result = 0;
    long failed_copies = 0;
    // Repeats the second set on the same context with the fault one step later each time, until it
    // succeeds. The state after one failure is thus the start of the next attempt, which also
    // shows that a failed call leaves a context that can still be used.
    for (long n = 0; result == 0; n++) {
      ASSERT_LT(n, 100);
      qx_fault_arm(n);
      result = s.set(ctx.get(), 2);
      const bool fired = qx_fault_fired();
      qx_fault_disarm();
      ERR_clear_error();
      // Without a fault there is no excuse for failing. This also ends the loop, because success
      // is its exit condition.
      if (!fired) {
        ASSERT_EQ(result, 1);
      }
      if (result == 0) {
        failed_copies++;
        // The comparison is by content, so it notices a field that was partly overwritten as well
        // as one that was lost.
        EXPECT_EQ(s.read(ctx.get()), s.clears_first ? "<null>" : first) << "failure " << n;
      }
    }
    // Guards against a setter that never reached a fault, for which the checks inside the loop
    // would not have run at all.
    EXPECT_GT(failed_copies, 0);
    const std::string second = s.read(ctx.get());
    EXPECT_NE(second, first);
    EXPECT_NE(second, "<null>");
    // Passing null is a valid way to clear a field and counts as success.
    EXPECT_EQ(s.set(ctx.get(), 0), 1);
    EXPECT_EQ(s.read(ctx.get()), "<null>");
  }
  // Frees only the lists, because the certificates in them belong to the fixture.
  for (Certs *l : lists) sk_X509_free(l);
}

TEST_F(CmpCtxFixture, CertificateListsHoldTheirOwnReferencesOnce) {
  Ctx ctx = new_ctx();
  Certs *twice = list_of({ca_.get(), leaf_.get(), ca_.get()});
  ASSERT_EQ(KRVN_CMP_CTX_set1_untrusted(ctx.get(), twice), 1);
  // The source list goes away before the context is read, so the context must have a list of its
  // own.
  sk_X509_free(twice);
  // Three entries went in and the repeated one was dropped, leaving the first occurrences in their
  // order. The equal addresses below show that the certificates themselves are shared and not
  // duplicated.
  ASSERT_EQ(sk_X509_num(ctx->untrusted), 2);
  EXPECT_EQ(sk_X509_value(ctx->untrusted, 0), ca_.get());
  EXPECT_EQ(sk_X509_value(ctx->untrusted, 1), leaf_.get());
  Certs *empty = sk_X509_new_null();
  EXPECT_EQ(KRVN_CMP_CTX_set1_untrusted(ctx.get(), empty), 1);
  EXPECT_EQ(KRVN_CMP_CTX_get0_untrusted(ctx.get()), nullptr);
  sk_X509_free(empty);

  // What get1 hands out outlives the context.
  Certs *received = list_of({leaf_.get()});
  ASSERT_EQ(krvn_cmp_ctx_set1_caPubs(ctx.get(), received), 1);
  sk_X509_free(received);
  Certs *copy = KRVN_CMP_CTX_get1_caPubs(ctx.get());
  // The context goes first, so the copy is read after the context's own references are gone.
  ctx.reset();
  ASSERT_EQ(sk_X509_num(copy), 1);
  EXPECT_EQ(sk_X509_value(copy, 0), leaf_.get());
  // The list from get1 carries a reference to each certificate, so here sk_X509_pop_free is right,
  // unlike for lists from list_of().
  sk_X509_pop_free(copy, X509_free);
}

TEST_F(CmpCtxFixture, CertificatesAndKeysAreReferencedAndReleased) {
  Ctx ctx = new_ctx();
  struct Row {
    const char *name;
    int (*set)(KRVN_CMP_CTX *, X509 *);
    X509 *KRVN_CMP_CTX::*field;
  } rows[] = {
      {"srvCert", KRVN_CMP_CTX_set1_srvCert, &KRVN_CMP_CTX::srvCert},
      {"cert", KRVN_CMP_CTX_set1_cert, &KRVN_CMP_CTX::cert},
      {"oldCert", KRVN_CMP_CTX_set1_oldCert, &KRVN_CMP_CTX::oldCert},
      {"validatedSrvCert", krvn_cmp_ctx_set1_validatedSrvCert, &KRVN_CMP_CTX::validatedSrvCert},
  };
  for (const Row &r : rows) {
    // Each certificate the test owns outlives the context's references
    // only when the setter took one of its own (ASan sees the rest).
    X509 *mine = qtest::crmf::cert("leaf_cert.der").release();
    ASSERT_EQ(r.set(ctx.get(), mine), 1) << r.name;
    X509_free(mine);
    // The same address means that the setter took a reference and made no copy. Replacing the
    // value below then drops the last reference to it.
    EXPECT_EQ(ctx.get()->*r.field, mine) << r.name;
    EXPECT_EQ(r.set(ctx.get(), ca_.get()), 1) << r.name;
    EXPECT_EQ(ctx.get()->*r.field, ca_.get()) << r.name;
    EXPECT_EQ(r.set(ctx.get(), nullptr), 1) << r.name;
    EXPECT_EQ(ctx.get()->*r.field, nullptr) << r.name;
  }
  EXPECT_EQ(errors_text(), "");

  EVP_PKEY *key = qtest::crmf::key("p256_key.der").release();
  ASSERT_EQ(KRVN_CMP_CTX_set1_pkey(ctx.get(), key), 1);
  EVP_PKEY_free(key);
  EXPECT_EQ(ctx->pkey, key);
  EXPECT_EQ(KRVN_CMP_CTX_set1_pkey(ctx.get(), nullptr), 1);
  EXPECT_EQ(ctx->pkey, nullptr);

  // A set0 call takes over the caller's reference, so the test frees neither store. The second
  // call must release the first store, and the leak check would show it if it did not. The
  // certificates and the key below follow the same rule.
  X509_STORE *store = X509_STORE_new();
  EXPECT_EQ(KRVN_CMP_CTX_set0_trustedStore(ctx.get(), store), 1);
  EXPECT_EQ(KRVN_CMP_CTX_get0_trustedStore(ctx.get()), store);
  EXPECT_EQ(KRVN_CMP_CTX_set0_trustedStore(ctx.get(), X509_STORE_new()), 1);
  EXPECT_EQ(krvn_cmp_ctx_set0_newCert(ctx.get(), X509_dup(leaf_.get())), 1);
  EXPECT_EQ(krvn_cmp_ctx_set0_newCert(ctx.get(), X509_dup(ca_.get())), 1);
  EXPECT_EQ(KRVN_CMP_CTX_set0_newPkey(ctx.get(), 1, qtest::crmf::key("rsa_key.der").release()), 1);
  EXPECT_EQ(KRVN_CMP_CTX_set0_newPkey(ctx.get(), 0, nullptr), 1);
}

TEST_F(CmpCtxFixture, UnreadableCertificateIsRefused) {
  // Two basic constraints make the extension cache give up on a certificate.
  X509 *bad = X509_dup(leaf_.get());
  X509_EXTENSION *bc = X509_EXTENSION_create_by_NID(nullptr, kNidBasicConstraints, 0,
                                                    octets_of(std::string("\x30\x00", 2)).get());
  ASSERT_NE(X509_add_ext(bad, bc, -1), 0);
  ASSERT_NE(X509_add_ext(bad, bc, -1), 0);
  // X509_add_ext stores a copy each time, so the original is still the test's to free.
  X509_EXTENSION_free(bc);
  Ctx ctx = new_ctx();
  ASSERT_EQ(KRVN_CMP_CTX_set1_cert(ctx.get(), ca_.get()), 1);
  EXPECT_EQ(KRVN_CMP_CTX_set1_cert(ctx.get(), bad), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_CMP);
  EXPECT_EQ(qtest::take_last_reason(), CMP_R_POTENTIALLY_INVALID_CERTIFICATE);
  // The certificate is examined before the old one is given up, so a refusal leaves the earlier
  // one in place.
  EXPECT_EQ(ctx->cert, ca_.get());
  X509_free(bad);
}

TEST(CmpCtxSecrets, ReplacedAndFreedSecretsLeaveNothingInFreedMemory) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const std::string secret = "shared-secret-of-the-ctx";
  // The bytes to look for are registered before the context exists, so each copy that the context
  // makes and frees comes after it.
  qtest::freed::secret.assign(secret.begin(), secret.end());
  const auto *bytes = reinterpret_cast<const unsigned char *>(secret.data());
  KRVN_CMP_CTX *ctx = KRVN_CMP_CTX_new(nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, bytes, static_cast<int>(secret.size())), 1);
  // A secret can leave the context in three ways, and each is tried with the full secret in place:
  // replaced by null here, replaced by a shorter value below, and dropped with the whole context
  // at the end.
  EXPECT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, nullptr, 0), 1);
  EXPECT_EQ(ctx->secretValue, nullptr);
  ASSERT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, bytes, static_cast<int>(secret.size())), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, bytes, 4), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, bytes, static_cast<int>(secret.size())), 1);
  // The context is a raw pointer so that it is freed at this point, before the count is read.
  KRVN_CMP_CTX_free(ctx);
  EXPECT_EQ(qtest::freed::leaks, 0);
  // The pattern is global and would otherwise still be set for tests that run later in the same
  // process.
  qtest::freed::secret.clear();
}

// ---- rules ----

TEST_F(CmpCtxFixture, SubjectAltNamesComeFromOneSourceOnly) {
  GENERAL_NAME *host = dns_name("host.example");
  {
    Ctx ctx = new_ctx();
    ASSERT_EQ(KRVN_CMP_CTX_push1_subjectAltName(ctx.get(), host), 1);
    Exts *with_san = extensions_of(kNidSubjectAltName);
    // A name was pushed first, so extensions that bring their own names are refused. Ownership
    // passes only on success, which is why the test still frees the list itself.
    EXPECT_EQ(KRVN_CMP_CTX_set0_reqExtensions(ctx.get(), with_san), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_MULTIPLE_SAN_SOURCES, ""}));
    EXPECT_EQ(ctx->reqExtensions, nullptr);
    sk_X509_EXTENSION_pop_free(with_san, X509_EXTENSION_free);
    // Extensions of other types do not conflict with pushed names, so the rule depends on the type
    // and not on whether extensions are present.
    EXPECT_EQ(KRVN_CMP_CTX_set0_reqExtensions(ctx.get(), extensions_of(kNidBasicConstraints)), 1);
    EXPECT_EQ(KRVN_CMP_CTX_reqExtensions_have_SAN(ctx.get()), 0);
    EXPECT_EQ(KRVN_CMP_CTX_push1_subjectAltName(ctx.get(), host), 1);
    EXPECT_EQ(sk_GENERAL_NAME_num(ctx->subjectAltNames), 2);
    // The context stores a copy of the name. The same one can therefore be pushed twice and is
    // freed once, at the end of the test.
    EXPECT_NE(sk_GENERAL_NAME_value(ctx->subjectAltNames, 0), host);
  }
  {
    Ctx ctx = new_ctx();
    // With no extensions at all the answer is a plain 0; -1 is the answer for a null context.
    EXPECT_EQ(KRVN_CMP_CTX_reqExtensions_have_SAN(ctx.get()), 0);
    ASSERT_EQ(KRVN_CMP_CTX_set0_reqExtensions(ctx.get(), extensions_of(kNidSubjectAltName)), 1);
    EXPECT_EQ(KRVN_CMP_CTX_reqExtensions_have_SAN(ctx.get()), 1);
    EXPECT_EQ(KRVN_CMP_CTX_push1_subjectAltName(ctx.get(), host), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_MULTIPLE_SAN_SOURCES, ""}));
    EXPECT_EQ(ctx->subjectAltNames, nullptr);
    // The extensions still contain names here, yet the error is about the null argument, so that
    // check comes before the one for a second source.
    EXPECT_EQ(KRVN_CMP_CTX_push1_subjectAltName(ctx.get(), nullptr), 0);
    EXPECT_EQ(qtest::one_error(), kNullArgument);
    // Replacing the extensions frees the old ones.
    EXPECT_EQ(KRVN_CMP_CTX_set0_reqExtensions(ctx.get(), extensions_of(kNidSubjectAltName)), 1);
    // Removing the extensions also removes the conflict, and the push that was refused above now
    // succeeds.
    EXPECT_EQ(KRVN_CMP_CTX_set0_reqExtensions(ctx.get(), nullptr), 1);
    EXPECT_EQ(KRVN_CMP_CTX_push1_subjectAltName(ctx.get(), host), 1);
  }
  GENERAL_NAME_free(host);
}

TEST_F(CmpCtxFixture, NewPkeyFollowsTheKeySources) {
  Req csr = request_with(other_rsa_.get());
  // The sources are asked in this order, and the first one present decides even if the answer is
  // null. A new key answers a request for a private key only if it was set as private; a request's
  // key is public only; the own key answers both. Row three has a new key that is not private and
  // asks for a private one: the result is null, although an own key is set.
  enum Source { kNone, kNewPkey, kCsrKey, kPkey };
  const struct {
    bool new_pkey;
    int new_priv;
    bool csr, pkey;
    int priv;
    Source expected;
  } rows[] = {
      {true, 1, true, true, 1, kNewPkey},  {true, 1, true, true, 0, kNewPkey},
      {true, 0, true, true, 1, kNone},     {true, 0, false, true, 0, kNewPkey},
      {false, 0, true, true, 1, kNone},    {false, 0, true, true, 0, kCsrKey},
      {false, 0, false, true, 1, kPkey},   {false, 0, false, true, 0, kPkey},
      {false, 0, false, false, 1, kNone},  {false, 0, true, false, 0, kCsrKey},
  };
  for (const auto &row : rows) {
    Ctx ctx = new_ctx();
    if (row.new_pkey) {
      // set0 takes over a reference and the fixture keeps its own, so one more is needed for each
      // context.
      EVP_PKEY_up_ref(ed25519_.get());
      KRVN_CMP_CTX_set0_newPkey(ctx.get(), row.new_priv, ed25519_.get());
    }
    if (row.csr) KRVN_CMP_CTX_set1_p10CSR(ctx.get(), csr.get());
    if (row.pkey) KRVN_CMP_CTX_set1_pkey(ctx.get(), p256_.get());
    // The request's key is read from the context's copy of the request, because the copy has its
    // own key object whose address differs from that of the original.
    const EVP_PKEY *expected = row.expected == kNewPkey  ? ed25519_.get()
                               : row.expected == kCsrKey ? X509_REQ_get0_pubkey(ctx->p10CSR)
                               : row.expected == kPkey   ? p256_.get()
                                                         : nullptr;
    EXPECT_EQ(KRVN_CMP_CTX_get0_newPkey(ctx.get(), row.priv), expected)
        << row.new_pkey << row.new_priv << row.csr << row.pkey << row.priv;
  }
}

TEST_F(CmpCtxFixture, NewPubkeyTakesTheFirstSourceThatIsSet) {
  // All five sources are set at once and then removed from the strongest to the weakest, so each
  // check shows which one comes next. The order is new key, request, old certificate, own
  // certificate, own key.
  Ctx ctx = new_ctx();
  Req csr = request_with(other_rsa_.get());
  EVP_PKEY_up_ref(ed25519_.get());
  // Set as not private, which is enough here because only the public part is asked for.
  KRVN_CMP_CTX_set0_newPkey(ctx.get(), 0, ed25519_.get());
  KRVN_CMP_CTX_set1_p10CSR(ctx.get(), csr.get());
  KRVN_CMP_CTX_set1_oldCert(ctx.get(), leaf_.get());
  KRVN_CMP_CTX_set1_cert(ctx.get(), ca_.get());
  KRVN_CMP_CTX_set1_pkey(ctx.get(), rsa_.get());
  // The context refers to the same certificate objects as the fixture, so the key read from the
  // fixture's certificate has the very address that the context returns.
  auto cert_key = [](const X509 *c) { return X509_PUBKEY_get0(X509_get0_public_key_info(c)); };

  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(ctx.get()), ed25519_.get());
  KRVN_CMP_CTX_set0_newPkey(ctx.get(), 0, nullptr);
  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(ctx.get()), X509_REQ_get0_pubkey(ctx->p10CSR));
  KRVN_CMP_CTX_set1_p10CSR(ctx.get(), nullptr);
  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(ctx.get()), cert_key(leaf_.get()));
  KRVN_CMP_CTX_set1_oldCert(ctx.get(), nullptr);
  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(ctx.get()), cert_key(ca_.get()));
  KRVN_CMP_CTX_set1_cert(ctx.get(), nullptr);
  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(ctx.get()), rsa_.get());
  KRVN_CMP_CTX_set1_pkey(ctx.get(), nullptr);
  EXPECT_EQ(krvn_cmp_ctx_get0_newPubkey(ctx.get()), nullptr);
}

TEST_F(CmpCtxFixture, OwnChainIsBuiltAgainWithoutTheSelfSignedAnchor) {
  Ctx ctx = new_ctx();
  ASSERT_EQ(KRVN_CMP_CTX_set1_cert(ctx.get(), leaf_.get()), 1);
  X509_STORE *anchors = X509_STORE_new();
  ASSERT_EQ(X509_STORE_add_cert(anchors, ca_.get()), 1);
  EXPECT_EQ(KRVN_CMP_CTX_build_cert_chain(ctx.get(), anchors, nullptr), 1);
  // The path runs from the leaf to the CA, but the self-signed CA is left out, so one certificate
  // remains.
  ASSERT_EQ(sk_X509_num(ctx->chain), 1);
  EXPECT_EQ(sk_X509_value(ctx->chain, 0), leaf_.get());
  const Certs *first = ctx->chain;

  // The candidates join the untrusted list once, however often they come.
  Certs *candidates = list_of({ca_.get()});
  EXPECT_EQ(KRVN_CMP_CTX_build_cert_chain(ctx.get(), anchors, candidates), 1);
  EXPECT_EQ(KRVN_CMP_CTX_build_cert_chain(ctx.get(), anchors, candidates), 1);
  EXPECT_NE(ctx->chain, first);
  EXPECT_EQ(sk_X509_num(ctx->chain), 1);
  // Two calls brought the same candidate, and the untrusted list holds it once. The candidates
  // stay in the context after the build.
  EXPECT_EQ(sk_X509_num(ctx->untrusted), 1);
  sk_X509_free(candidates);
  EXPECT_EQ(errors_text(), "");

  // Without an own certificate there is nothing to build.
  Ctx bare = new_ctx();
  EXPECT_EQ(KRVN_CMP_CTX_build_cert_chain(bare.get(), anchors, nullptr), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  // Only the last error is compared, since causes from deeper layers may come before it.
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), CMP_R_FAILED_BUILDING_OWN_CHAIN);
  // Building a chain does not take over the store, so the test frees it after the last use.
  X509_STORE_free(anchors);
}

TEST(CmpCtx, PoliciesAndGeneralInformationCollect) {
  Ctx ctx = new_ctx();
  EXPECT_EQ(KRVN_CMP_CTX_push0_policy(ctx.get(), POLICYINFO_new()), 1);
  // The result is the number of policies held and not a plain 1, so callers must test for nonzero.
  // The functions for general information below return 1.
  EXPECT_EQ(KRVN_CMP_CTX_push0_policy(ctx.get(), POLICYINFO_new()), 2);
  EXPECT_EQ(KRVN_CMP_CTX_push0_policy(ctx.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CTX_push0_geninfo_ITAV(ctx.get(), KRVN_CMP_ITAV_new()), 1);
  EXPECT_EQ(KRVN_CMP_CTX_push0_genm_ITAV(ctx.get(), KRVN_CMP_ITAV_new()), 1);
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(KRVN_CMP_CTX_get0_geninfo_ITAVs(ctx.get())), 1);
  EXPECT_EQ(KRVN_CMP_CTX_reset_geninfo_ITAVs(ctx.get()), 1);
  EXPECT_EQ(KRVN_CMP_CTX_get0_geninfo_ITAVs(ctx.get()), nullptr);
  // The two lists are separate: resetting the one for message headers leaves the one for general
  // messages alone.
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(ctx->genm_ITAVs), 1);
}

// ---- the log ----

struct LogLine {
  std::string func, file;
  int line, level;
  std::string msg;
};
// The callback is a plain function without a user argument, so what it receives and what it
// answers have to live in globals. SetUp() resets both, because they outlast a single test.
std::vector<LogLine> g_lines;
int g_answer = 1;
int capture(const char *func, const char *file, int line, int level, const char *msg) {
  // Copies the texts into strings, so the record stays valid after the callback returns. Neither
  // name may be null here; print_log puts a placeholder in for a missing one, which the log test
  // checks.
  g_lines.push_back({func, file, line, level, msg});
  return g_answer;
}

class CmpCtxLog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    g_answer = 1;
    ASSERT_EQ(KRVN_CMP_CTX_set_log_cb(ctx_.get(), capture), 1);
  }
  Ctx ctx_ = new_ctx();
};

TEST_F(CmpCtxLog, MessagesAboveTheVerbosityAreDroppedAndOthersFormatted) {
  KRVN_CMP_CTX *c = ctx_.get();
  // The default verbosity is INFO, so a debug message is dropped. Dropping counts as success and
  // returns 1 without calling the callback.
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_DEBUG, c, "f", "file", 1, "DEBUG", "%s", "dropped"), 1);
  EXPECT_TRUE(g_lines.empty());
  // An answer other than 1 makes visible that the return value comes from the callback and is
  // passed on unchanged.
  g_answer = 5;
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_INFO, c, "fn", "src.cc", 42, "INFO", "%d items of %s", 3, "x"), 5);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].func, "fn");
  EXPECT_EQ(g_lines[0].file, "src.cc");
  EXPECT_EQ(g_lines[0].line, 42);
  EXPECT_EQ(g_lines[0].level, KRVN_CMP_LOG_INFO);
  EXPECT_EQ(g_lines[0].msg, "3 items of x");

  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, c, nullptr, nullptr, 7, "ERROR", "m"), 5);
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[1].func, "(unset function name)");
  EXPECT_EQ(g_lines[1].file, "(unset file name)");

  // A missing format and a message that comes out empty both return 0, and neither reaches the
  // callback, as the line count further down confirms.
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, c, "f", "file", 1, "ERROR", nullptr), 0);
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, c, "f", "file", 1, "ERROR", "%s", ""), 0);
  // The message buffer holds 2047 characters and its end.
  const std::string longest(2047, 'a');
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, c, "f", "file", 1, "ERROR", "%s", longest.c_str()), 5);
  EXPECT_EQ(g_lines.back().msg, longest);
  // One character more makes 2048, which no longer fits beside the terminator. The message is
  // refused as a whole and not cut short, so the count stays at three.
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, c, "f", "file", 1, "ERROR", "%sa", longest.c_str()), 0);
  EXPECT_EQ(g_lines.size(), 3u);

  // Without a context, or without a callback in it, logging still reports success, but nothing
  // arrives at capture().
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, nullptr, "f", "file", 1, "ERROR", "m"), 1);
  EXPECT_EQ(KRVN_CMP_CTX_set_log_cb(c, nullptr), 1);
  EXPECT_EQ(krvn_cmp_print_log(KRVN_CMP_LOG_ERR, c, "f", "file", 1, "ERROR", "m"), 1);
  EXPECT_EQ(g_lines.size(), 3u);
  // Covers the whole test: the refused messages above did not raise errors either, so logging
  // leaves the caller's error queue untouched.
  EXPECT_EQ(qtest::one_error(), kNoError);
}

TEST_F(CmpCtxLog, ErrorsReachTheCallbackUnlessTheVerbosityIsLow) {
  // One step below the level of errors, the queue must stay as it was, so that the error is not
  // lost unseen.
  ASSERT_EQ(KRVN_CMP_CTX_set_option(ctx_.get(), KRVN_CMP_OPT_LOG_VERBOSITY, 2), 1);
  ERR_raise(ERR_LIB_CMP, CMP_R_INVALID_ARGS);
  KRVN_CMP_CTX_print_errors(ctx_.get());
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), CMP_R_INVALID_ARGS);

  ASSERT_EQ(KRVN_CMP_CTX_set_option(ctx_.get(), KRVN_CMP_OPT_LOG_VERBOSITY, 3), 1);
  KRVN_CMP_CTX_print_errors(ctx_.get());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].level, KRVN_CMP_LOG_ERR);
  EXPECT_EQ(g_lines[0].msg, "invalid args");
  // Printing has consumed the error, so a second call would have nothing left to report.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(CmpCtxLog, ReinitEndsTheTransactionAndKeepsTheConfiguration) {
  KRVN_CMP_CTX *c = ctx_.get();
  Cert ca = qtest::crmf::cert("ca_cert.der");
  Key key = qtest::crmf::key("rsa_key.der");
  X509_STORE *store = X509_STORE_new();
  Octets id = octets_of("transaction");
  Certs *certs = list_of({ca.get()});
  ASSERT_EQ(KRVN_CMP_CTX_set1_cert(c, ca.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_pkey(c, key.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set0_trustedStore(c, store), 1);
  // The message about closing the connection has debug level and would be dropped at the default
  // verbosity.
  ASSERT_EQ(KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_LOG_VERBOSITY, KRVN_CMP_LOG_DEBUG), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_IMPLICIT_CONFIRM, 1), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_server(c, "ca.example"), 1);
  // From here on the values belong to one transaction, while those above are configuration. A new
  // field needs a place in one of the two groups of checks after the reinit.
  ASSERT_EQ(KRVN_CMP_CTX_set1_transactionID(c, id.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_senderNonce(c, id.get()), 1);
  ASSERT_EQ(krvn_cmp_ctx_set1_recipNonce(c, id.get()), 1);
  ASSERT_EQ(krvn_cmp_ctx_set1_first_senderNonce(c, id.get()), 1);
  ASSERT_EQ(krvn_cmp_ctx_set_status(c, KRVN_CMP_PKISTATUS_rejection), 1);
  ASSERT_EQ(krvn_cmp_ctx_set_failInfoCode(c, 4), 1);
  KRVN_CMP_PKIFREETEXT *text = sk_ASN1_UTF8STRING_new_null();
  krvn_cmp_sk_ASN1_UTF8STRING_push_str(text, "no", -1);
  ASSERT_EQ(krvn_cmp_ctx_set0_statusString(c, text), 1);
  ASSERT_EQ(krvn_cmp_ctx_set0_newCert(c, X509_dup(ca.get())), 1);
  ASSERT_EQ(krvn_cmp_ctx_set1_caPubs(c, certs), 1);
  ASSERT_EQ(krvn_cmp_ctx_set1_extraCertsIn(c, certs), 1);
  ASSERT_EQ(krvn_cmp_ctx_set1_newChain(c, certs), 1);
  ASSERT_EQ(krvn_cmp_ctx_set1_validatedSrvCert(c, ca.get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_push0_genm_ITAV(c, KRVN_CMP_ITAV_new()), 1);
  // Can be freed before the reinit because the three lists in the context hold references of their
  // own.
  sk_X509_free(certs);
  // A connection kept open is closed with the transaction.
  BIO *wire = BIO_new(BIO_s_mem());
  // Placed straight into the field to stand for a connection that was kept open, with one memory
  // BIO for both directions.
  c->http_ctx = KRVN_HTTP_REQ_CTX_new(wire, wire, 0);
  ASSERT_NE(c->http_ctx, nullptr);

  ASSERT_EQ(KRVN_CMP_CTX_reinit(c), 1);
  // Closing the HTTP context leaves the BIO alone, so the test still has to free it, and only
  // after the reinit that used it.
  BIO_free(wire);
  EXPECT_EQ(c->http_ctx, nullptr);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].msg, "disconnected from CMP server");
  EXPECT_EQ(g_lines[0].level, KRVN_CMP_LOG_DEBUG);

  EXPECT_EQ(c->cert, ca.get());
  EXPECT_EQ(c->pkey, key.get());
  EXPECT_EQ(c->trustedStore, store);
  EXPECT_EQ(KRVN_CMP_CTX_get_option(c, KRVN_CMP_OPT_IMPLICIT_CONFIRM), 1);
  EXPECT_STREQ(c->server, "ca.example");
  // The pointers have different types and are compared only with null, so they are collected as
  // untyped addresses under the name to report.
  const std::vector<std::pair<const char *, const void *>> cleared = {
      {"transactionID", c->transactionID}, {"senderNonce", c->senderNonce},
      {"recipNonce", c->recipNonce},       {"first_senderNonce", c->first_senderNonce},
      {"statusString", c->statusString},   {"newCert", c->newCert},
      {"caPubs", c->caPubs},               {"extraCertsIn", c->extraCertsIn},
      {"newChain", c->newChain},           {"validatedSrvCert", c->validatedSrvCert},
      {"genm_ITAVs", c->genm_ITAVs},
  };
  for (const auto &[name, value] : cleared) EXPECT_EQ(value, nullptr) << name;
  // Both codes return to the -1 of a new context, which tells "no answer yet" apart from a real
  // status of 0.
  EXPECT_EQ(KRVN_CMP_CTX_get_status(c), -1);
  EXPECT_EQ(KRVN_CMP_CTX_get_failInfoCode(c), -1);
}

TEST_F(CmpCtxLog, FreeingClosesAKeptConnection) {
  // Takes the context away from the fixture, whose destructor would otherwise free it a second
  // time.
  KRVN_CMP_CTX *c = ctx_.release();
  ASSERT_EQ(KRVN_CMP_CTX_set_option(c, KRVN_CMP_OPT_LOG_VERBOSITY, KRVN_CMP_LOG_DEBUG), 1);
  BIO *wire = BIO_new(BIO_s_mem());
  c->http_ctx = KRVN_HTTP_REQ_CTX_new(wire, wire, 0);
  // The message still arrives, so the connection must be closed while the callback and the
  // verbosity in the context are intact.
  KRVN_CMP_CTX_free(c);
  BIO_free(wire);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].msg, "disconnected from CMP server");
}

}  // namespace
