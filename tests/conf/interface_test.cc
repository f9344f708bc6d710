// The public calls over configuration objects and bare value hashes.
#include <string>
#include <vector>

#include "include/internal/conf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "conf_fixture.h"

namespace {

using qtest::conf_reason;

using Interface = qtest::ConfTest;

// Reading 007ab9 takes 0, 0 and 7 and stops at a, giving 7. A leading minus sign is no digit
// either, so -5 gives 0 and still counts as success, as does an empty value. One above 2147483647
// is refused, and n keeps its -1.
TEST_F(Interface, NumbersStopAtTheFirstNonDigit) {
  ASSERT_EQ(load("max=2147483647\nover=2147483648\nneg=-5\nmixed=007ab9\nempty=\n"), 1);
  struct {
    const char *name;
    int ok;
    long value;
  } cases[] = {{"max", 1, 2147483647}, {"over", 0, -1}, {"neg", 1, 0}, {"mixed", 1, 7}, {"empty", 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    long n = -1;
    EXPECT_EQ(NCONF_get_number_e(conf_, "default", c.name, &n), c.ok);
    EXPECT_EQ(n, c.value);
    // Taking the error off the queue, instead of peeking, keeps it from showing up in the next
    // case.
    const uint32_t err = ERR_get_error();
    EXPECT_EQ(err, c.ok ? 0u : conf_reason(CONF_R_NUMBER_TOO_LARGE));
  }
  EXPECT_EQ(NCONF_get_number_e(conf_, "default", "max", nullptr), 0);
  const uint32_t e = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST_F(Interface, MissingValuesAndSections) {
  ASSERT_EQ(load("d=1\n[s]\nk=v\n"), 1);
  EXPECT_EQ(get("s", "d"), "1") << "found in default";
  EXPECT_EQ(NCONF_get_string(conf_, "s", "none"), nullptr);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_NO_VALUE));
  EXPECT_EQ(errs[0].data, "group=s name=none");

  // An absent section gives null without an error, while a null section name or a null object also
  // queues a reason. A caller therefore cannot expect an error with each null result.
  EXPECT_EQ(NCONF_get_section(conf_, "absent"), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(NCONF_get_section(conf_, nullptr), nullptr);
  EXPECT_EQ(ERR_get_error(), conf_reason(CONF_R_NO_SECTION));
  EXPECT_EQ(NCONF_get_section(nullptr, "s"), nullptr);
  EXPECT_EQ(ERR_get_error(), conf_reason(CONF_R_NO_CONF));
}

TEST_F(Interface, WithoutAnObjectOnlyTheEnvironmentAnswers) {
  setenv("QX_CONF_NAME", "env value");
  EXPECT_STREQ(NCONF_get_string(nullptr, nullptr, "QX_CONF_NAME"), "env value");
  EXPECT_EQ(NCONF_get_string(nullptr, nullptr, "QX_CONF_UNSET"), nullptr);
  EXPECT_EQ(ERR_get_error(), conf_reason(CONF_R_NO_CONF_OR_ENVIRONMENT_VARIABLE));
  // The older call takes a hash where the newer one takes an object; with null for either, the
  // variable is still found.
  EXPECT_STREQ(CONF_get_string(nullptr, nullptr, "QX_CONF_NAME"), "env value");
}

TEST_F(Interface, SectionNamesAreSortedAndHoldDefault) {
  ASSERT_EQ(load("[zeta]\n[alpha]\n[Beta]\nk=v\n"), 1);
  KORVANE_STACK_OF(KORVANE_CSTRING) *sk = NCONF_get_section_names(conf_);
  std::vector<std::string> got;
  for (int i = 0; i < sk_KORVANE_CSTRING_num(sk); i++) got.push_back(sk_KORVANE_CSTRING_value(sk, i));
  // Only the stack is freed, since the names in it are not the caller's; the strings were copied
  // into got before.
  sk_KORVANE_CSTRING_free(sk);
  // The order is by byte value, so the capital in "Beta" puts it before "alpha". The text has no
  // [default] line, yet that section is listed.
  EXPECT_EQ(got, (std::vector<std::string>{"Beta", "alpha", "default", "zeta"}));
}

TEST_F(Interface, TheOlderCallsWorkOnABareHash) {
  const std::string text = "n=42\n[s]\nk=v\n";
  BIO *in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  // A null hash asks for a new one, which the caller then owns and releases with CONF_free.
  KORVANE_LHASH_OF(CONF_VALUE) *hash = CONF_load_bio(nullptr, in, nullptr);
  BIO_free(in);
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(CONF_get_number(hash, "s", "n"), 42);
  // A missing number and a stored 0 look the same to the caller, as both return 0 and queue
  // nothing.
  EXPECT_EQ(CONF_get_number(hash, "s", "missing"), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "a missing number leaves no error";
  EXPECT_STREQ(CONF_get_string(hash, "s", "k"), "v");
  EXPECT_EQ(sk_CONF_VALUE_num(CONF_get_section(hash, "s")), 1);
  EXPECT_EQ(CONF_get_section(nullptr, "s"), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  CONF wrapped;
  // The wrapper lets the newer calls read the hash. It lives on the stack and borrows the hash, so
  // the hash is freed once, through CONF_free, and wrapped must not be used afterwards.
  CONF_set_nconf(&wrapped, hash);
  EXPECT_STREQ(NCONF_get_string(&wrapped, "s", "k"), "v");
  CONF_free(hash);

  const std::string bad = "broken\n";
  in = BIO_new_mem_buf(bad.data(), static_cast<int>(bad.size()));
  long line = 0;
  EXPECT_EQ(CONF_load_bio(nullptr, in, &line), nullptr) << "the new hash is freed again";
  EXPECT_EQ(line, 1);
  BIO_free(in);
  ERR_clear_error();

  EXPECT_EQ(CONF_load(nullptr, "Quorix:absent.cnf", nullptr), nullptr);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  // For a missing file this call reports a system library error of its own last, where NCONF_load
  // ends with CONF_R_NO_SUCH_FILE.
  EXPECT_EQ(errs.back().code, conf_reason(ERR_R_SYS_LIB));
  EXPECT_EQ(errs.back().func, "CONF_load");
}

// A method of the application's: the default one with its own load_bio
// and digits, reached through the table by every call.
int g_loads = 0;
int counting_load_bio(CONF *conf, BIO *bp, long *eline) {
  g_loads++;
  return NCONF_default()->load_bio(conf, bp, eline);
}
int hex_is_number(const CONF *, char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
// Correct only for characters that hex_is_number accepts: f gives 102 - 97 + 10 = 15, but a
// capital letter would give a wrong digit.
int hex_to_int(const CONF *, char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
int own_init(CONF *conf);
// Objects keep a pointer to this table, so it must outlive them; the test fills it in before use.
CONF_METHOD own_method;
int own_init(CONF *conf) {
  const int r = NCONF_default()->init(conf);
  // Set after the default init, so that the object's later calls go through own_method whatever
  // that init stored here.
  conf->meth = &own_method;
  return r;
}

TEST_F(Interface, AnApplicationsMethodIsCalledThroughItsTable) {
  // The whole default table is copied first, so that entries not replaced below still have working
  // functions.
  own_method = *NCONF_default();
  own_method.name = "own";
  own_method.init = own_init;
  own_method.load_bio = counting_load_bio;
  own_method.is_number = hex_is_number;
  own_method.to_int = hex_to_int;
  g_loads = 0;
  ASSERT_EQ(load("n=ff\n", &own_method), 1);
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(conf_->meth, &own_method);
  long n = 0;
  ASSERT_EQ(NCONF_get_number_e(conf_, "default", "n", &n), 1);
  // The method supplies the digits but the base stays ten: 15 * 10 + 15 = 165, not 255.
  EXPECT_EQ(n, 165) << "the digits are the method's";
  // This empties the object without freeing it; TearDown still passes conf_ to NCONF_free.
  NCONF_free_data(conf_);
  EXPECT_EQ(NCONF_get_section(conf_, "default"), nullptr);
}

TEST_F(Interface, ALibraryContextIsKept) {
  // Any distinct non-null address will do, because the test only checks that the same pointer
  // comes back.
  CONF *c = NCONF_new_ex(reinterpret_cast<KRVN_LIB_CTX *>(&g_loads), nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(NCONF_get0_libctx(c), reinterpret_cast<KRVN_LIB_CTX *>(&g_loads));
  EXPECT_STREQ(c->meth->name, "Korvane default");
  EXPECT_STREQ(NCONF_WIN32()->name, "WIN32");
  NCONF_free(c);
  NCONF_free(nullptr);
  EXPECT_EQ(NCONF_load(nullptr, "x", nullptr), 0);
  EXPECT_EQ(ERR_get_error(), conf_reason(CONF_R_NO_CONF));
}

TEST_F(Interface, InitialisationSettingsStartWithTheDefaultFlags) {
  KORVANE_INIT_SETTINGS *s = KORVANE_INIT_new();
  ASSERT_NE(s, nullptr);
  // The modules tests pass this same value by hand to try out the default flags.
  EXPECT_EQ(s->flags, 0x32u);
  EXPECT_EQ(s->filename, nullptr);
  EXPECT_EQ(s->appname, nullptr);
  KORVANE_INIT_free(s);
  KORVANE_INIT_free(nullptr);
}

}  // namespace

namespace {

using Generator = qtest::ConfTest;

TEST_F(Generator, SequencesAndSetsTakeTheirSectionsLines) {
  ASSERT_EQ(load("[seq]\nb=BOOLEAN:TRUE\na=INTEGER:1\ninner=SET:set\n[set]\nx=NULL\n"), 1);
  ASN1_TYPE *v = ASN1_generate_nconf("SEQUENCE:seq", conf_);
  ASSERT_NE(v, nullptr);
  unsigned char *der = nullptr;
  const int n = i2d_ASN1_TYPE(v, &der);
  ASSERT_EQ(n, 12);
  // The elements keep the order of their lines, b before a, and the line names are not encoded.
  // The content is 3 bytes for the boolean, 3 for the integer and 4 for the set, which makes the
  // length 0x0a and the total 12.
  const unsigned char want[] = {0x30, 0x0a, 0x01, 0x01, 0xff, 0x02, 0x01, 0x01, 0x31, 0x02, 0x05, 0x00};
  // The lengths are given because the last byte is zero and would otherwise end the string early.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(der), 12), std::string(reinterpret_cast<const char *>(want), 12));
  KRVN_free(der);
  ASN1_TYPE_free(v);
  EXPECT_EQ(ASN1_generate_nconf("SEQUENCE:absent", conf_), nullptr);
  ERR_clear_error();
}

}  // namespace
