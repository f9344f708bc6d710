// Cipher lists from rule strings: the keyword rows, the rule strings'
// lists as known answers, Suite B, the TLS 1.3 suites from their names and
// at the head of the list, disabled algorithms, and the lists of a real
// context and its connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "ssl/ssl_ciph_rules.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using Stack = KORVANE_STACK_OF(SSL_CIPHER);

// Builds cipher lists from rule strings and compares them, by name and order, with vector files,
// with masks applied to the suite table, or with other lists. RuleCtx drives the builder directly
// with hand-set masks and owns the lists and certificate record it writes to, while DefaultCtx
// goes through the public calls on a real context and its connections. The certificate record
// outlasts a build, so a security level or Suite B mode set by one string is still there for the
// next one on the same object. Successful RuleCtx builds also have their sorted copy checked.
std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  size_t start = 0;
  // For "A:B" the pieces end at 1 and 3, and start then becomes 4, past the size of 3, which ends
  // the loop. A trailing colon therefore adds no empty piece, but a doubled one in the middle
  // does.
  while (start < s.size()) {
    size_t end = s.find(':', start);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// List order is kept, so comparing the result also checks the order of preference.
std::vector<std::string> names(const Stack *sk) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); ++i) out.emplace_back(sk_SSL_CIPHER_value(sk, i)->name);
  return out;
}

// The sorted list must hold exactly the cipher list's rows, by identifier.
void expect_sorted_copy(const Stack *list, const Stack *by_id) {
  std::vector<const SSL_CIPHER *> a, b;
  for (int i = 0; i < sk_SSL_CIPHER_num(list); ++i) a.push_back(sk_SSL_CIPHER_value(list, i));
  for (int i = 0; i < sk_SSL_CIPHER_num(by_id); ++i) b.push_back(sk_SSL_CIPHER_value(by_id, i));
  // Only the copy of the cipher list is sorted; the second list is taken as found, so a wrong
  // order there fails. Pointers are compared, so both lists must refer to the same table entries.
  std::sort(a.begin(), a.end(), [](const SSL_CIPHER *x, const SSL_CIPHER *y) { return x->id < y->id; });
  EXPECT_EQ(a, b);
}

// Serves both as the masks RuleCtx sets and as the filter for expected lists, so the two stay in
// step.
constexpr uint32_t kGostEnc = SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12 | SSL_MAGMA | SSL_KUZNYECHIK;
constexpr uint32_t kGostMac =
    SSL_GOST94 | SSL_GOST89MAC | SSL_GOST12_256 | SSL_GOST89MAC12 | SSL_GOST12_512 | SSL_MAGMAOMAC | SSL_KUZNYECHIKOMAC;

// A context holding only what the builder reads: the method and the
// disabled masks (all GOST algorithms missing, the rest available), with a
// certificate record of its own and its lists.
class RuleCtx {
 public:
  explicit RuleCtx(const SSL_METHOD *method = TLS_any_version_method()) {
    KORVANE_init_ssl(0, nullptr);
    ctx_ = qtest::new_test_ctx(method);
    // Set by hand instead of fetched, so the lists do not depend on which providers are loaded. A
    // test may change the masks before it builds.
    ctx_->disabled_enc_mask = kGostEnc;
    ctx_->disabled_mac_mask = kGostMac;
    ctx_->disabled_mkey_mask = SSL_kGOST | SSL_kGOST18;
    ctx_->disabled_auth_mask = SSL_aGOST01 | SSL_aGOST12;
    // An empty list instead of null, so that a test can push suites onto it directly.
    tls13_ = sk_SSL_CIPHER_new_null();
  }
  // The three lists belong to this object and not to the context. Freeing a list leaves its suites
  // alone, as they are entries of the library's table.
  ~RuleCtx() {
    sk_SSL_CIPHER_free(list_);
    sk_SSL_CIPHER_free(by_id_);
    sk_SSL_CIPHER_free(tls13_);
    SSL_CTX_free(ctx_);
  }
  RuleCtx(const RuleCtx &) = delete;
  RuleCtx &operator=(const RuleCtx &) = delete;

  // Returns the list, or null for a refused string. The builder gets the addresses of both lists
  // and may replace them, so a pointer from list() should be read again after a successful build.
  Stack *build(const char *rules) {
    Stack *r = ssl_create_cipher_list(ctx_, tls13_, &list_, &by_id_, rules, &cert_);
    if (r != nullptr) {
      EXPECT_EQ(r, list_);
      expect_sorted_copy(list_, by_id_);
    }
    return r;
  }
  // A refused string is recorded as a failure but does not stop the test, and the names returned
  // are then those of whatever list was there before.
  std::vector<std::string> built(const char *rules) {
    EXPECT_NE(build(rules), nullptr) << rules;
    return names(list_);
  }

  SSL_CTX *ctx() const { return ctx_; }
  // A reference to the pointer itself, because set_ciphersuites takes its address and may put
  // another list there.
  Stack *&tls13() { return tls13_; }
  Stack *list() const { return list_; }
  Stack *by_id() const { return by_id_; }
  CERT &cert() { return cert_; }

 private:
  SSL_CTX *ctx_ = nullptr;
  Stack *tls13_ = nullptr;
  Stack *list_ = nullptr;
  Stack *by_id_ = nullptr;
  // Everything is zero except the level, which starts at 1. Rule strings write their level and
  // Suite B flags here.
  CERT cert_ = [] {
    CERT c{};
    c.sec_level = 1;
    return c;
  }();
};

// Any other name, "TLS" included, gets the general TLS method, so a misspelt method in the vector
// file would go unnoticed.
const SSL_METHOD *method_named(const std::string &name) {
  if (name == "DTLS") return DTLS_any_version_method();
  if (name == "TLSv1.1") return tlsv1_1_client_method();
  return TLS_any_version_method();
}

// Searches the table by suite name. An unknown name records a failure and returns null, so callers
// that dereference the result should pass names taken from a built list.
const SSL_CIPHER *row(const std::string &name) {
  for (int i = 0; i < ssl3_num_ciphers(); ++i) {
    const SSL_CIPHER *c = ssl3_get_cipher(static_cast<unsigned int>(i));
    if (name == c->name) return c;
  }
  ADD_FAILURE() << name;
  return nullptr;
}

// Base 0 lets the prefix decide: "0x10" is 16 and "10" is ten. Text that is no number throws,
// which gtest reports as a failure.
uint32_t hex(const std::string &s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 0)); }

TEST(CipherRules, KeywordRowsAreTheTable) {
  auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl_ciphers/rule_keywords.txt");
  // Fatal because the loop indexes the keyword table by the file's case number; equal counts keep
  // it inside the table. Cases and rows are paired by position, so the file must follow the
  // table's order.
  ASSERT_EQ(cases.size(), static_cast<size_t>(KRVN_CIPHER_KEYWORD_COUNT));
  const SSL_CIPHER *rows = krvn::ssl::cipher_keywords();
  for (size_t i = 0; i < cases.size(); ++i) {
    const qtest::KatCase &k = cases[i];
    const SSL_CIPHER &r = rows[i];
    SCOPED_TRACE(k.where());
    EXPECT_STREQ(r.name, k["Keyword"].c_str());
    // Keyword rows share the suite struct; no valid mark, no identifier and no standard name set
    // them apart from real suites.
    EXPECT_EQ(r.valid, 0);
    EXPECT_EQ(r.id, 0u);
    EXPECT_EQ(r.stdname, nullptr);
    EXPECT_EQ(r.algorithm_mkey, hex(k["Mkey"]));
    EXPECT_EQ(r.algorithm_auth, hex(k["Auth"]));
    EXPECT_EQ(r.algorithm_enc, hex(k["Enc"]));
    EXPECT_EQ(r.algorithm_mac, hex(k["Mac"]));
    EXPECT_EQ(static_cast<uint32_t>(r.min_tls), hex(k["Version"]));
    EXPECT_EQ(r.algo_strength, hex(k["Strength"]));
  }
}

TEST(CipherRules, RuleStringsGiveTheirLists) {
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl_ciphers/rule_strings.txt")) {
    SCOPED_TRACE(k.where() + " " + k["Rules"]);
    // A fresh object for each case, so a level or Suite B mode set by one string cannot reach the
    // next.
    RuleCtx rc(method_named(k.get("Method").value_or("TLS")));
    for (const std::string &n : split(k.get("TLS13").value_or("")))
      sk_SSL_CIPHER_push(rc.tls13(), ssl3_get_cipher_by_std_name(n.c_str()));
    // The Error field holds the expected reason number. Such a case should name no TLS 1.3 suites,
    // since those would stand at the head of the list that is compared with AES128-SHA alone
    // below.
    if (k.has("Error")) {
      // A refused string leaves the lists as they were.
      ASSERT_NE(rc.build("AES128-SHA"), nullptr);
      Stack *before = rc.list();
      ERR_clear_error();
      EXPECT_EQ(rc.build(k["Rules"].c_str()), nullptr);
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), static_cast<int>(hex(k["Error"])));
      // The same pointer and, below, the same content: the old list was neither replaced nor
      // edited.
      EXPECT_EQ(rc.list(), before);
      EXPECT_EQ(names(rc.list()), std::vector<std::string>{"AES128-SHA"});
      continue;
    }
    std::vector<std::string> got = rc.built(k["Rules"].c_str());
    if (k.has("Result")) {
      EXPECT_EQ(got, split(k["Result"]));
    }
    if (k.has("Same")) {
      // The comparison list is built with the general TLS method and no TLS 1.3 suites, whatever
      // the case itself names.
      RuleCtx other;
      EXPECT_EQ(got, other.built(k["Same"].c_str()));
    }
    if (k.has("Level")) {
      EXPECT_EQ(rc.cert().sec_level, static_cast<int>(hex(k["Level"])));
    }
  }
}

// Lists too long to write out, checked against what selects them.
TEST(CipherRules, KeywordsSelectByMask) {
  // One object can serve all the rows because none of these strings sets a level or the Suite B
  // mode.
  RuleCtx rc;
  struct Case {
    const char *rules;
    bool (*wanted)(const SSL_CIPHER *);
  };
  const Case cases[] = {
      {"COMPLEMENTOFALL", [](const SSL_CIPHER *c) { return c->algorithm_enc == SSL_eNULL; }},
      {"-aNULL:ADH",
       [](const SSL_CIPHER *c) { return c->algorithm_mkey == SSL_kDHE && c->algorithm_auth == SSL_aNULL; }},
      {"kECDHE+aRSA",
       [](const SSL_CIPHER *c) { return c->algorithm_mkey == SSL_kECDHE && c->algorithm_auth == SSL_aRSA; }},
      {"ALL", [](const SSL_CIPHER *c) { return c->algorithm_enc != SSL_eNULL && (c->algorithm_enc & kGostEnc) == 0; }},
      {"HIGH+TLSv1.2", [](const SSL_CIPHER *c) { return (c->algo_strength & SSL_HIGH) != 0 && c->min_tls == 0x303; }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.rules);
    std::vector<std::string> want;
    for (int i = 0; i < ssl3_num_ciphers(); ++i) {
      const SSL_CIPHER *c = ssl3_get_cipher(static_cast<unsigned int>(i));
      // The conditions common to all rows: a valid suite with a TLS version and no GOST MAC, which
      // the masks disable. The row's own test then narrows it.
      if (c->valid && c->min_tls != 0 && (c->algorithm_mac & kGostMac) == 0 && k.wanted(c)) want.emplace_back(c->name);
    }
    // Without this an empty expectation would agree with an empty list.
    ASSERT_FALSE(want.empty());
    std::vector<std::string> got = rc.built(k.rules);
    // Both sides are sorted because this test is about which suites are chosen, not their order.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

// Relations between lists: what an extra item does to another list.
TEST(CipherRules, ItemsReorderAList) {
  RuleCtx rc;
  const std::vector<std::string> deflt = rc.built("DEFAULT");
  const std::vector<std::string> all = rc.built("ALL");
  const std::vector<std::string> nulls = rc.built("COMPLEMENTOFALL");

  std::vector<std::string> want = all;
  want.insert(want.end(), nulls.begin(), nulls.end());
  EXPECT_EQ(rc.built("ALL:COMPLEMENTOFALL"), want);

  want = deflt;
  // "+SHA1" moves the matching suites to the end without reordering either group. With A and C
  // using SHA1 and B not, A, B, C becomes B, A, C. The stable partition does the same by keeping
  // the others in front.
  std::stable_partition(want.begin(), want.end(), [](const std::string &n) { return row(n)->algorithm_mac != SSL_SHA1; });
  EXPECT_EQ(rc.built("DEFAULT:+SHA1"), want);
}

TEST(CipherRules, SuiteBModeStays) {
  RuleCtx rc;
  ASSERT_NE(rc.build("SUITEB128"), nullptr);
  EXPECT_EQ(rc.cert().cert_flags & 0x30000u, 0x30000u);
  // Once on, the mode replaces every later rule string.
  EXPECT_EQ(rc.built("ALL"), (std::vector<std::string>{"ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-AES256-GCM-SHA384"}));
  // Another Suite B string can still change the mode, and it replaces the two flag bits instead of
  // adding to them: 0x30000 drops to 0x10000 here, then becomes 0x20000.
  ASSERT_NE(rc.build("SUITEB128ONLY"), nullptr);
  EXPECT_EQ(rc.cert().cert_flags & 0x30000u, 0x10000u);
  ASSERT_NE(rc.build("SUITEB192"), nullptr);
  EXPECT_EQ(rc.cert().cert_flags & 0x30000u, 0x20000u);
}

TEST(CipherRules, DtlsListHoldsOnlyDtlsSuites) {
  RuleCtx rc(DTLS_any_version_method());
  ASSERT_NE(rc.build("ALL:COMPLEMENTOFALL"), nullptr);
  // Keeps the loop below from passing on an empty list.
  ASSERT_GT(sk_SSL_CIPHER_num(rc.list()), 0);
  for (int i = 0; i < sk_SSL_CIPHER_num(rc.list()); ++i)
    EXPECT_NE(sk_SSL_CIPHER_value(rc.list(), i)->min_dtls, 0) << sk_SSL_CIPHER_value(rc.list(), i)->name;
}

TEST(CipherRules, DisabledTls13SuitesLeaveTheirList) {
  RuleCtx rc;
  // Added to the GOST bits already in the mask. Only the two GCM ciphers go, so the CCM suite with
  // the same key size stays.
  rc.ctx()->disabled_enc_mask |= SSL_AES128GCM | SSL_AES256GCM;
  // Accepts all four names; the masks take effect when the list is built, not here.
  ASSERT_EQ(set_ciphersuites(&rc.tls13(),
                             "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                             "TLS_CHACHA20_POLY1305_SHA256:"
                             "TLS_AES_128_CCM_SHA256"),
            1);
  std::vector<std::string> got = rc.built("AES128-SHA");
  const std::vector<std::string> tls13 = {"TLS_CHACHA20_POLY1305_SHA256", "TLS_AES_128_CCM_SHA256"};
  // Read after the build on purpose: the builder removes disabled suites from this list itself and
  // then puts the rest at the head of its result.
  EXPECT_EQ(names(rc.tls13()), tls13);
  EXPECT_EQ(got, (std::vector<std::string>{tls13[0], tls13[1], "AES128-SHA"}));
}

TEST(CipherRules, Tls13SuitesFromNames) {
  struct Case {
    const char *text;
    int ok;
    std::vector<std::string> want;
  };
  // Both strings must outlive the rows, which keep only pointers to their characters.
  const std::string long_name(80, 'A');
  const std::string with_long = long_name + ":TLS_AES_256_GCM_SHA384";
  const Case cases[] = {
      {"TLS_AES_128_GCM_SHA256:NO_SUCH_SUITE", 1, {"TLS_AES_128_GCM_SHA256"}},
      {" TLS_AES_128_GCM_SHA256 : TLS_AES_256_GCM_SHA384 ", 1, {"TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384"}},
      {"::TLS_AES_256_GCM_SHA384::", 1, {"TLS_AES_256_GCM_SHA384"}},
      {"", 1, {}},
      {with_long.c_str(), 1, {"TLS_AES_256_GCM_SHA384"}},
      {"NO_SUCH_SUITE", 0, {"TLS_CHACHA20_POLY1305_SHA256"}},
      {long_name.c_str(), 0, {"TLS_CHACHA20_POLY1305_SHA256"}},
      // Suite names are not standard names.
      {"AES128-SHA", 0, {"TLS_CHACHA20_POLY1305_SHA256"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text);
    Stack *list = nullptr;
    // Puts one known suite in the list first, so a refused text can be seen to leave it in place,
    // while an accepted one replaces it, even with an empty list. Unknown names are skipped as
    // long as one known name remains.
    ASSERT_EQ(set_ciphersuites(&list, "TLS_CHACHA20_POLY1305_SHA256"), 1);
    ERR_clear_error();
    EXPECT_EQ(set_ciphersuites(&list, k.text), k.ok);
    if (!k.ok) {
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_NO_CIPHER_MATCH);
    }
    std::vector<std::string> got;
    for (int i = 0; i < sk_SSL_CIPHER_num(list); ++i) got.emplace_back(sk_SSL_CIPHER_value(list, i)->stdname);
    EXPECT_EQ(got, k.want);
    sk_SSL_CIPHER_free(list);
  }
}

// The order prepared once for the built-in table against the ordering
// steps themselves, which a method with a table of its own runs: the same
// lists for every context whatever it cannot serve.
const SSL_CIPHER *same_rows(unsigned int u) { return ssl3_get_cipher(u); }

TEST(CipherRules, PreparedOrderIsTheStepsOrder) {
  static SSL_METHOD tls = *TLS_any_version_method();
  static SSL_METHOD dtls = *DTLS_any_version_method();
  // The replacement returns the same rows, but as a different function it makes the method count
  // as having a table of its own, so the builder runs the ordering steps.
  tls.get_cipher = same_rows;
  dtls.get_cipher = same_rows;
  struct Masks {
    uint32_t mkey, auth, enc, mac;
  };
  const Masks cases[] = {
      {0, 0, 0, 0},
      {SSL_kGOST | SSL_kGOST18, SSL_aGOST01 | SSL_aGOST12, kGostEnc, kGostMac},
      {SSL_kECDHE, 0, 0, 0},
      {0, SSL_aRSA, SSL_AES128GCM | SSL_AES256GCM, 0},
      {SSL_kDHE | SSL_kPSK, 0, SSL_CHACHA20POLY1305, SSL_SHA1},
      {0, SSL_aECDSA, SSL_CAMELLIA128 | SSL_CAMELLIA256 | SSL_3DES, SSL_SHA384},
  };
  const std::pair<const SSL_METHOD *, const SSL_METHOD *> methods[] = {{TLS_any_version_method(), &tls},
                                                                       {DTLS_any_version_method(), &dtls}};
  for (const auto &[builtin, own] : methods) {
    for (const Masks &m : cases) {
      RuleCtx prepared(builtin), stepwise(own);
      for (RuleCtx *r : {&prepared, &stepwise}) {
        // Assigned, not added, so the GOST masks from the constructor are dropped and the first
        // row of cases has every algorithm available.
        r->ctx()->disabled_mkey_mask = m.mkey;
        r->ctx()->disabled_auth_mask = m.auth;
        r->ctx()->disabled_enc_mask = m.enc;
        r->ctx()->disabled_mac_mask = m.mac;
      }
      // The last string starts from nothing, adds the ECDHE suites, moves those with SHA1 to the
      // end and then adds the RSA ones, so it exercises removal, adding and reordering together.
      for (const char *rules : {"ALL:COMPLEMENTOFALL", "DEFAULT", "-ALL:ECDHE:+SHA1:RSA"}) {
        std::vector<std::string> want = stepwise.built(rules);
        EXPECT_FALSE(want.empty()) << rules;
        EXPECT_EQ(prepared.built(rules), want)
            << rules << " with masks " << m.mkey << "/" << m.auth << "/" << m.enc << "/" << m.mac;
      }
    }
  }
}

// A real context: the default TLS 1.3 suites, then the default list.
class DefaultCtx : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests use ctx_ without
  // checking it.
  void SetUp() override { ctx_ = SSL_CTX_new(TLS_any_version_method()); ASSERT_NE(ctx_, nullptr); }
  void TearDown() override { SSL_CTX_free(ctx_); }
  SSL_CTX *ctx_ = nullptr;
};

// In order of preference. The tests below skip these three with begin() + 3, so a change in their
// number has to be made there too.
std::vector<std::string> default_tls13() {
  return {"TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256", "TLS_AES_128_GCM_SHA256"};
}

TEST_F(DefaultCtx, ListsStartFromTheDefaultStrings) {
  EXPECT_STREQ(KRVN_default_cipher_list(), "ALL:!COMPLEMENTOFDEFAULT:!eNULL");
  EXPECT_STREQ(KRVN_default_ciphersuites(),
               "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_"
               "128_GCM_SHA256");
  // Has no TLS 1.3 suites and only GOST disabled, so it supplies the part after the head. For the
  // lists to match, anything else the real context lacks must lie outside DEFAULT.
  RuleCtx plain;
  std::vector<std::string> want = default_tls13();
  std::vector<std::string> rest = plain.built("DEFAULT");
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(names(ctx_->cipher_list), want);
  expect_sorted_copy(ctx_->cipher_list, ctx_->cipher_list_by_id);
}

TEST_F(DefaultCtx, NewTls13SuitesReplaceOnlyTheHead) {
  std::vector<std::string> before = names(ctx_->cipher_list);
  ASSERT_EQ(SSL_CTX_set_ciphersuites(ctx_, "TLS_AES_128_CCM_SHA256:TLS_AES_256_GCM_SHA384"), 1);
  std::vector<std::string> want = {"TLS_AES_128_CCM_SHA256", "TLS_AES_256_GCM_SHA384"};
  want.insert(want.end(), before.begin() + 3, before.end());
  EXPECT_EQ(names(ctx_->cipher_list), want);
  expect_sorted_copy(ctx_->cipher_list, ctx_->cipher_list_by_id);

  // A new method brings the default suites back.
  ASSERT_EQ(SSL_CTX_set_ssl_version(ctx_, TLS_any_version_server_method()), 1);
  EXPECT_EQ(names(ctx_->cipher_list), before);
}

TEST_F(DefaultCtx, ConnectionTakesListsOfItsOwn) {
  SSL *s = SSL_new(ctx_);
  ASSERT_NE(s, nullptr);
  SSL_CONNECTION *sc = qtest::conn(s);
  EXPECT_EQ(names(sc->tls13_ciphersuites), default_tls13());
  // Null means the connection has no list of its own and uses the context's.
  EXPECT_EQ(sc->cipher_list, nullptr);
  // Names are copied, not the pointer, so the later comparison would notice a change to the
  // context's list.
  std::vector<std::string> ctx_list = names(ctx_->cipher_list);

  // A refused text leaves the connection on the context's lists.
  EXPECT_EQ(SSL_set_ciphersuites(s, "NO_SUCH_SUITE"), 0);
  EXPECT_EQ(sc->cipher_list, nullptr);
  EXPECT_EQ(sc->cipher_list_by_id, nullptr);
  ERR_clear_error();

  ASSERT_EQ(SSL_set_ciphersuites(s, "TLS_AES_128_GCM_SHA256"), 1);
  std::vector<std::string> want = {"TLS_AES_128_GCM_SHA256"};
  want.insert(want.end(), ctx_list.begin() + 3, ctx_list.end());
  EXPECT_EQ(names(sc->cipher_list), want);
  expect_sorted_copy(sc->cipher_list, sc->cipher_list_by_id);
  EXPECT_EQ(names(ctx_->cipher_list), ctx_list);

  SSL *copy = SSL_dup(s);
  ASSERT_NE(copy, nullptr);
  // SSL_dup can hand back the same object with one more reference once a handshake is under way;
  // here none has begun, so a separate connection is expected.
  ASSERT_NE(copy, s);
  EXPECT_EQ(names(qtest::conn(copy)->cipher_list), want);
  SSL_free(copy);
  SSL_free(s);
}

// A rule string's level and Suite B mode land in the certificate record of
// the object it is set on; a connection's own record leaves the context's.
TEST_F(DefaultCtx, LevelAndSuiteBModeStayWithTheirObject) {
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_, "ALL:@SECLEVEL=2"), 1);
  EXPECT_EQ(SSL_CTX_get_security_level(ctx_), 2);
  SSL *s = SSL_new(ctx_);
  ASSERT_NE(s, nullptr);
  // A new connection starts with the level of its context, 2, before its own rule string lowers it
  // to 0.
  EXPECT_EQ(SSL_get_security_level(s), 2);
  ASSERT_EQ(SSL_set_cipher_list(s, "ALL:@SECLEVEL=0"), 1);
  EXPECT_EQ(SSL_get_security_level(s), 0);
  EXPECT_EQ(SSL_CTX_get_security_level(ctx_), 2);
  SSL_free(s);

  // Once in Suite B mode, a later rule string is replaced by the Suite B list.
  const std::vector<std::string> suiteb = {"TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256",
                                           "TLS_AES_128_GCM_SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256",
                                           "ECDHE-ECDSA-AES256-GCM-SHA384"};
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_, "SUITEB128"), 1);
  EXPECT_EQ(names(ctx_->cipher_list), suiteb);
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_, "ALL"), 1);
  EXPECT_EQ(names(ctx_->cipher_list), suiteb);
  // The connection takes over the context's Suite B mode when it is made, so its own "ALL" is
  // replaced as well.
  s = SSL_new(ctx_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SSL_set_cipher_list(s, "ALL"), 1);
  EXPECT_EQ(names(qtest::conn(s)->cipher_list), suiteb);
  SSL_free(s);
}

}  // namespace
