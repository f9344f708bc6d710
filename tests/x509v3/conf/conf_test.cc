// Extensions from configuration text: the value grammar ("critical,",
// "DER:", "ASN1:"), the method forms a value goes through, whole sections
// with their key-identifier order and replacement, and the context's
// configuration source. Test methods sit on distinguished-name attribute
// NIDs, which no standard method takes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

// Builds extensions from text and compares them with expected hex or expected error lists. The
// fixture registers four methods that encode an IA5String, three with one text form each and one
// with none, so the hex shows which form ran and what it was handed. kConfig is loaded for each
// test and reached two ways, through the conf argument and through the context's accessor, and
// several tests keep these apart. x509v3_errors empties the queue at each call, so its place
// between steps decides which step an error belongs to.
constexpr int kNidList = 13;    // CN: v2i
constexpr int kNidString = 14;  // C: s2i
constexpr int kNidRaw = 15;     // L: r2i
constexpr int kNidNoForms = 16;  // ST: no text-to-value form

// The order section puts the authority key identifier ahead of the subject one, so a changed order
// shows in the result. The bad section has its failing line between two good ones, which shows
// both what is kept and where building stops.
constexpr const char kConfig[] =
    "[seq]\n"
    "a = INTEGER:5\n"
    "b = BOOLEAN:TRUE\n"
    "[pairs]\n"
    "x = 1\n"
    "y = 2\n"
    "[empty]\n"
    "[order]\n"
    "1.2.3.4 = DER:01:01:00\n"
    "authorityKeyIdentifier = DER:04:00\n"
    "subjectKeyIdentifier = DER:04:01:01\n"
    "[ku]\n"
    "keyUsage = critical,DER:03:02:05:a0\n"
    "[bad]\n"
    "1.2.3.4 = DER:05:00\n"
    "CN = a:,\n"
    "1.2.3.5 = DER:05:00\n";

// The caller owns the result, which is null when allocation fails. The length is passed
// explicitly, so the text is not measured again.
ASN1_STRING *ia5_of(const std::string &text) {
  ASN1_STRING *s = ASN1_IA5STRING_new();
  if (s != nullptr) ASN1_STRING_set(s, text.data(), static_cast<int>(text.size()));
  return s;
}

// The pairs joined as "name=value;..." (a missing part left out).
void *list_v2i(const X509V3_EXT_METHOD *, X509V3_CTX *, KORVANE_STACK_OF(CONF_VALUE) *values) {
  std::string text;
  for (int i = 0; i < sk_CONF_VALUE_num(values); i++) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(values, i);
    if (i > 0) text += ";";
    // Either part can be absent: "a:b, c" arrives as a pair and a lone name, and comes out as
    // "a=b;c".
    if (v->name != nullptr) text += v->name;
    if (v->value != nullptr) text += std::string("=") + v->value;
  }
  return ia5_of(text);
}
void *string_s2i(const X509V3_EXT_METHOD *, X509V3_CTX *, const char *str) { return ia5_of(str); }
// The values of the section str names, joined by ",".
void *raw_r2i(const X509V3_EXT_METHOD *, X509V3_CTX *ctx, const char *str) {
  // Looks the section up through the context, not through the conf argument of the caller, so this
  // form depends on the context having a database.
  KORVANE_STACK_OF(CONF_VALUE) *sect = X509V3_get_section(ctx, str);
  if (sect == nullptr) return nullptr;
  std::string text;
  for (int i = 0; i < sk_CONF_VALUE_num(sect); i++)
    text += (i > 0 ? "," : "") + std::string(sk_CONF_VALUE_value(sect, i)->value);
  // Goes back through the context so that the accessor that gave the section also releases it; the
  // values are already copied into text.
  X509V3_section_free(ctx, sect);
  return ia5_of(text);
}

// Zeroing leaves every conversion form null, so a method supports just what the fixture sets
// afterwards. The item makes the returned string encode with tag 16.
X509V3_EXT_METHOD method(int nid) {
  X509V3_EXT_METHOD m{};
  m.nid = nid;
  m.item = ASN1_IA5STRING_it;
  return m;
}

struct ExtFree {
  void operator()(X509_EXTENSION *e) const { X509_EXTENSION_free(e); }
};
using Ext = std::unique_ptr<X509_EXTENSION, ExtFree>;
// Releases the extensions as well as the stack, so an element must not have a second owner.
struct ExtsFree {
  void operator()(X509_EXTENSIONS *sk) const { sk_X509_EXTENSION_pop_free(sk, X509_EXTENSION_free); }
};
using Exts = std::unique_ptr<X509_EXTENSIONS, ExtsFree>;

// "critical " when critical, then the value octets in hex.
std::string show(const X509_EXTENSION *ext) {
  const ASN1_OCTET_STRING *v = X509_EXTENSION_get0_value(ext);
  return std::string(X509_EXTENSION_is_critical(ext) ? "critical " : "") +
         qtest::hex(v->data, static_cast<size_t>(v->length));
}

std::string oid_of(const X509_EXTENSION *ext) {
  char buf[80];
  OBJ_obj2txt(buf, sizeof(buf), X509_EXTENSION_get0_oid(ext), 1);
  return buf;
}

std::vector<std::string> oids(const X509_EXTENSIONS *exts) {
  std::vector<std::string> out;
  for (int i = 0; i < X509v3_count_exts(exts); i++) out.push_back(oid_of(X509v3_ext_at(exts, i)));
  return out;
}

// The queued errors as "reason" or "reason data", oldest first, X509V3's
// only (other libraries' causes are theirs to test); the queue is emptied.
std::vector<std::string> x509v3_errors() {
  std::vector<std::string> out;
  for (const auto &e : qtest::drain_errors()) {
    // The library is checked first because reason numbers are only meaningful within one library.
    if (ERR_GET_LIB(e.code) != ERR_LIB_X509V3) continue;
    out.push_back(std::to_string(ERR_GET_REASON(e.code)) + (e.data.empty() ? "" : " " + e.data));
  }
  return out;
}

class FromConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // The method table outlives a single test, so it is emptied here before adding and again in
    // TearDown.
    X509V3_EXT_cleanup();
    ERR_clear_error();
    // The indexes follow the order of methods_. The fourth entry gets no form, which makes ST a
    // known method that cannot take text, unlike O, which is not registered at all.
    methods_[0].v2i = list_v2i;
    methods_[1].s2i = string_s2i;
    methods_[2].r2i = raw_r2i;
    for (X509V3_EXT_METHOD &m : methods_) ASSERT_EQ(X509V3_EXT_add(&m), 1);
    conf_ = NCONF_new(nullptr);
    ASSERT_NE(conf_, nullptr);
    BIO *in = BIO_new_mem_buf(kConfig, -1);
    long eline = 0;
    ASSERT_EQ(NCONF_load_bio(conf_, in, &eline), 1);
    BIO_free(in);
    // Must come before X509V3_set_nconf, because X509V3_set_ctx clears the accessor, as
    // ContextSetUp checks.
    X509V3_set_ctx(&ctx_, nullptr, nullptr, nullptr, nullptr, 0);
    X509V3_set_nconf(&ctx_, conf_);
  }
  void TearDown() override {
    X509V3_EXT_cleanup();
    NCONF_free(conf_);
  }

  // Being members, the registered methods stay valid until TearDown has emptied the table.
  X509V3_EXT_METHOD methods_[4] = {method(kNidList), method(kNidString), method(kNidRaw),
                                   method(kNidNoForms)};
  CONF *conf_ = nullptr;
  X509V3_CTX ctx_{};
};

// One configuration line and its outcome. For CN = @pairs the list form yields "x=1;y=2", seven
// characters, hence 16 07 and then the text.
struct LineCase {
  const char *name, *value;
  const char *made;  // show() of the extension; null: refused
  std::vector<std::string> errors;
};

// hex of the IA5String "a=b;c", "x=1;y=2", "CRITICAL,x", "1,2".
const LineCase kLineCases[] = {
    {"1.2.3.4", "critical, DER:05:00", "critical 0500", {}},
    {"1.2.3.4", "critical,\tDER:05:00", "critical 0500", {}},
    {"1.2.3.4", "DER:0", nullptr, {"116 value=0"}},
    {"1.2.3.4", "DER:05:0G", nullptr, {"116 value=05:0G"}},
    {"1.2.3.4", "ASN1:SEQUENCE:seq", "30060201050101ff", {}},
    {"1.2.3.4", "critical,ASN1: UTF8String:hi", "critical 0c026869", {}},
    {"1.2.3.4", "ASN1:SEQUENCE:nowhere", nullptr, {"116 value=SEQUENCE:nowhere"}},
    {"no.such.name", "DER:05:00", nullptr, {"115 name=no.such.name"}},
    {"CN", "critical,a:b, c", "critical 1605613d623b63", {}},
    {"CN", "@pairs", "1607783d313b793d32", {}},
    {"CN", "@empty", nullptr, {"105 name=CN,section=@empty", "128 name=CN, value=@empty"}},
    {"CN", "a:,", nullptr, {"109", "105 name=CN,section=a:,", "128 name=CN, value=a:,"}},
    {"C", "CRITICAL,x", "160a435249544943414c2c78", {}},
    {"C", "critical,DER", "critical 1603444552", {}},
    {"L", "pairs", "1603312c32", {}},
    {"ST", "x", nullptr, {"103 name=ST", "128 name=ST, value=x"}},
    {"O", "x", nullptr, {"129", "128 name=O, value=x"}},
    {"commonName", "a:b", nullptr, {"130", "128 name=commonName, value=a:b"}},
};

TEST_F(FromConfig, OneLine) {
  for (const LineCase &c : kLineCases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value);
    Ext ext(X509V3_EXT_nconf(conf_, &ctx_, c.name, c.value));
    if (c.made != nullptr) {
      ASSERT_TRUE(ext);
      EXPECT_EQ(show(ext.get()), c.made);
    } else {
      EXPECT_FALSE(ext);
    }
    // Checked for accepted lines too, where the list is empty, and it clears the queue for the
    // next case. "CRITICAL,x" is one such line: the prefix is matched by case, so all ten
    // characters reach the method.
    EXPECT_EQ(x509v3_errors(), c.errors);
  }
}

TEST_F(FromConfig, ByNidNamesGenericFormsByShortNameAndAddsNoLineError) {
  Ext ext(X509V3_EXT_nconf_nid(conf_, &ctx_, kNidList, "critical,DER:05:00"));
  ASSERT_TRUE(ext);
  EXPECT_EQ(oid_of(ext.get()), "2.5.4.3");
  EXPECT_EQ(show(ext.get()), "critical 0500");
  Ext listed(X509V3_EXT_nconf_nid(conf_, &ctx_, kNidList, "k:v"));
  ASSERT_TRUE(listed);
  EXPECT_EQ(show(listed.get()), "16036b3d76");
  // The same value by name also queues reason 128 with the name and value; by NID only the cause
  // is left.
  EXPECT_EQ(X509V3_EXT_nconf_nid(conf_, &ctx_, kNidNoForms, "x"), nullptr);
  EXPECT_EQ(x509v3_errors(), std::vector<std::string>{"103 name=ST"});
  EXPECT_EQ(X509V3_EXT_nconf_nid(conf_, &ctx_, NID_undef, "x"), nullptr);
  EXPECT_EQ(x509v3_errors(), std::vector<std::string>{"130"});
}

TEST_F(FromConfig, ContextWithoutDatabase) {
  X509V3_CTX bare;
  X509V3_set_ctx(&bare, nullptr, nullptr, nullptr, nullptr, X509V3_CTX_TEST);
  // The conf argument does not stand in for the context's database. Reason 136 without a 148 shows
  // that raw_r2i was not reached, since its section lookup would have queued 148.
  EXPECT_EQ(X509V3_EXT_nconf(conf_, &bare, "L", "pairs"), nullptr);
  EXPECT_EQ(x509v3_errors(), (std::vector<std::string>{"136", "128 name=L, value=pairs"}));
  // Generated sections come only from the context.
  EXPECT_EQ(X509V3_EXT_nconf(conf_, &bare, "1.2.3.4", "ASN1:SEQUENCE:seq"), nullptr);
  EXPECT_EQ(x509v3_errors(), (std::vector<std::string>{"148", "116 value=SEQUENCE:seq"}));
  // Each of the two lookups returns null and queues its own 148.
  EXPECT_EQ(X509V3_get_string(&bare, "seq", "a"), nullptr);
  EXPECT_EQ(X509V3_get_section(&bare, "seq"), nullptr);
  EXPECT_EQ(x509v3_errors(), (std::vector<std::string>{"148", "148"}));
  // Nothing to free through a context without accessor.
  char text[] = "kept";
  // text is an array on the stack, so the call must leave it alone.
  X509V3_string_free(&bare, text);
  KORVANE_STACK_OF(CONF_VALUE) *sect = NCONF_get_section(conf_, "pairs");
  // The section still belongs to conf_; its two pairs are counted afterwards to show that it was
  // not released.
  X509V3_section_free(&bare, sect);
  EXPECT_EQ(sk_CONF_VALUE_num(sect), 2);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(FromConfig, ContextSetUp) {
  X509V3_set_ctx(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  X509V3_set_nconf(nullptr, conf_);
  // One record for each of the two calls with a null context.
  EXPECT_EQ(qtest::drain_errors().size(), 2u);
  EXPECT_STREQ(X509V3_get_string(&ctx_, "pairs", "y"), "2");
  EXPECT_EQ(ctx_.issuer_pkey, nullptr);

  EVP_PKEY *key = EVP_PKEY_new();
  // A key is refused while the context has no certificate, but a null key is accepted. Once a
  // subject is set, the same key goes in.
  EXPECT_EQ(X509V3_set_issuer_pkey(&ctx_, key), 0);
  EXPECT_EQ(qtest::take_last_reason(), static_cast<int>(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(X509V3_set_issuer_pkey(&ctx_, nullptr), 1);
  X509 *subject = X509_new();
  X509V3_set_ctx(&ctx_, nullptr, subject, nullptr, nullptr, 0);
  EXPECT_EQ(ctx_.db_meth, nullptr);
  EXPECT_EQ(X509V3_set_issuer_pkey(&ctx_, key), 1);
  // The context holds the caller's pointer, so the test still frees the key itself.
  EXPECT_EQ(ctx_.issuer_pkey, key);
  X509_free(subject);
  EVP_PKEY_free(key);
}

// A caller's accessor is called with its database, its free operations too.
struct CountingDb {
  // The database behind a caller's accessor. Lookups return what conf owns, so the free operations
  // only count and release nothing.
  int strings_freed = 0, sections_freed = 0;
  CONF *conf;
};
char *db_string(void *db, const char *section, const char *name) {
  return NCONF_get_string(static_cast<CountingDb *>(db)->conf, section, name);
}
KORVANE_STACK_OF(CONF_VALUE) *db_section(void *db, const char *section) {
  return NCONF_get_section(static_cast<CountingDb *>(db)->conf, section);
}
void db_free_string(void *db, char *) { static_cast<CountingDb *>(db)->strings_freed++; }
void db_free_section(void *db, KORVANE_STACK_OF(CONF_VALUE) *) {
  static_cast<CountingDb *>(db)->sections_freed++;
}

TEST_F(FromConfig, CallersAccessorReleasesWhatItGave) {
  const X509V3_CONF_METHOD meth = {db_string, db_section, db_free_string, db_free_section};
  // The context keeps the addresses of meth and db, so both must live as long as it is used.
  CountingDb db{0, 0, conf_};
  ctx_.db_meth = &meth;
  ctx_.db = &db;
  Ext ext(X509V3_EXT_nconf(conf_, &ctx_, "L", "pairs"));
  ASSERT_TRUE(ext);
  // This one release comes from raw_r2i handing its section back.
  EXPECT_EQ(db.sections_freed, 1);
  char *s = X509V3_get_string(&ctx_, "pairs", "x");
  EXPECT_STREQ(s, "1");
  X509V3_string_free(&ctx_, s);
  // A null string is not passed on to the accessor, so the count stays at one.
  X509V3_string_free(&ctx_, nullptr);
  EXPECT_EQ(db.strings_freed, 1);
}

TEST_F(FromConfig, OlderHashInterface) {
  // conf_->data is the hash table inside the configuration; this interface takes it directly in
  // place of the CONF.
  Ext ext(X509V3_EXT_conf(conf_->data, &ctx_, "CN", "@pairs"));
  ASSERT_TRUE(ext);
  EXPECT_EQ(show(ext.get()), "1607783d313b793d32");
  X509V3_CTX hctx;
  X509V3_set_ctx(&hctx, nullptr, nullptr, nullptr, nullptr, 0);
  // The r2i form reads its section through the context, so the context needs the hash as well as
  // the call.
  X509V3_set_conf_lhash(&hctx, conf_->data);
  Ext raw(X509V3_EXT_conf_nid(conf_->data, &hctx, kNidRaw, "pairs"));
  ASSERT_TRUE(raw);
  EXPECT_EQ(show(raw.get()), "1603312c32");
  X509_EXTENSIONS *list = nullptr;
  X509 *cert = X509_new();
  EXPECT_EQ(X509V3_EXT_add_conf(conf_->data, &hctx, "order", cert), 1);
  EXPECT_EQ(X509_count_exts(cert), 3);
  X509_free(cert);
  EXPECT_EQ(list, nullptr);
  // The configuration still holds its sections.
  EXPECT_STREQ(NCONF_get_string(conf_, "pairs", "x"), "1");
}

TEST_F(FromConfig, SectionBuildsSubjectKeyIdBeforeAuthorityKeyId) {
  X509_EXTENSIONS *raw = nullptr;
  ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "order", &raw), 1);
  Exts list(raw);
  EXPECT_EQ(oids(list.get()), (std::vector<std::string>{"1.2.3.4", "2.5.29.14", "2.5.29.35"}));
  // Without a list to fill, the section is still processed and the result reports success.
  EXPECT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "order", nullptr), 1);
  // A missing section fails, yet leaves no X509V3 error behind.
  EXPECT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "nowhere", &raw), 0);
  EXPECT_EQ(x509v3_errors(), std::vector<std::string>{});
}

TEST_F(FromConfig, ReplaceFlagLeavesOnlyTheNewExtensionAtTheEnd) {
  for (int flags : {0, X509V3_CTX_REPLACE}) {
    SCOPED_TRACE(flags);
    X509_EXTENSIONS *raw = nullptr;
    for (const char *line : {"keyUsage", "1.2.3.4", "keyUsage"}) {
      Ext old(X509V3_EXT_nconf(conf_, &ctx_, line, "DER:03:01:00"));
      ASSERT_TRUE(old);
      // The list gets a copy, so old releases its own extension at the end of each pass. The first
      // pass starts from a null list.
      X509v3_add_ext(&raw, old.get(), -1);
    }
    Exts list(raw);
    ctx_.flags = flags;
    ASSERT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "ku", &raw), 1);
    if (flags == X509V3_CTX_REPLACE) {
      EXPECT_EQ(oids(list.get()), (std::vector<std::string>{"1.2.3.4", "2.5.29.15"}));
    } else {
      EXPECT_EQ(oids(list.get()),
                (std::vector<std::string>{"2.5.29.15", "1.2.3.4", "2.5.29.15", "2.5.29.15"}));
    }
    // The old entries hold 030100 and are not critical, so this value can only be the new one.
    EXPECT_EQ(show(X509v3_ext_at(list.get(), X509v3_count_exts(list.get()) - 1)), "critical 030205a0");
  }
}

TEST_F(FromConfig, FailingLineKeepsEarlierExtensionsAndNamesTheLine) {
  X509_EXTENSIONS *raw = nullptr;
  EXPECT_EQ(X509V3_EXT_add_nconf_sk(conf_, &ctx_, "bad", &raw), 0);
  Exts list(raw);
  EXPECT_EQ(oids(list.get()), std::vector<std::string>{"1.2.3.4"});
  EXPECT_EQ(x509v3_errors(), (std::vector<std::string>{"109", "105 name=CN,section=a:,",
                                                       "128 section=bad, name=CN, value=a:,"}));
}

TEST_F(FromConfig, CertificateTakesTheSection) {
  X509 *cert = X509_new();
  ASSERT_EQ(X509V3_EXT_add_nconf(conf_, &ctx_, "order", cert), 1);
  ASSERT_EQ(X509_count_exts(cert), 3);
  // Third in the section but second here, because the key identifiers are reordered for a
  // certificate too.
  EXPECT_EQ(oid_of(X509_ext_at(cert, 1)), "2.5.29.14");
  EXPECT_EQ(X509V3_EXT_add_nconf(conf_, &ctx_, "order", nullptr), 1);
  X509_free(cert);
}

// A list takes the section into its own extensions; a request gets it as
// one extension-request attribute holding the whole section.
TEST_F(FromConfig, ListAndRequestTakeTheSection) {
  X509_CRL *crl = X509_CRL_new();
  ASSERT_EQ(X509V3_EXT_CRL_add_nconf(conf_, &ctx_, "order", crl), 1);
  EXPECT_EQ(X509_CRL_count_exts(crl), 3);
  X509_CRL_free(crl);

  X509_REQ *req = X509_REQ_new();
  ASSERT_EQ(X509V3_EXT_REQ_add_nconf(conf_, &ctx_, "order", req), 1);
  EXPECT_EQ(X509_REQ_get_attr_count(req), 1);
  Exts got(X509_REQ_extensions_decoded(req));
  EXPECT_EQ(sk_X509_EXTENSION_num(got.get()), 3);
  // The first line of bad is valid, yet the request gains no attribute: the section is added whole
  // or not at all.
  EXPECT_EQ(X509V3_EXT_REQ_add_nconf(conf_, &ctx_, "bad", req), 0);
  EXPECT_EQ(X509_REQ_get_attr_count(req), 1);
  X509_REQ_free(req);
  ERR_clear_error();
}

}  // namespace
