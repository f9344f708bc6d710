// Verification parameters: setters, inheritance and the named sets.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3err.h"
#include "tests/support/err_records.h"
#include "tests/x509/store/store_fixture.h"

namespace {

using qtest::ParamPtr;

// Exercises two parameter sets, with dest_ usually inheriting from src_, and the table of named
// sets. Inheritance is steered by flags on the destination, so tests change those flags and the
// source between calls and read the result from dest_. Values build up within a test, which makes
// the order of its steps matter. Sets added to the table are shared state owned by the table, and
// TearDown removes them so that the built-in ones are found again.
class Params : public ::testing::Test {
 protected:
  void TearDown() override {
    X509_VERIFY_PARAM_table_cleanup();
    ERR_clear_error();
  }
  ParamPtr dest_{X509_VERIFY_PARAM_new()};
  ParamPtr src_{X509_VERIFY_PARAM_new()};
};

TEST_F(Params, NamedSets) {
  const X509_VERIFY_PARAM *def = X509_VERIFY_PARAM_lookup("default");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(def), 100);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(def), static_cast<unsigned long>(X509_V_FLAG_TRUSTED_FIRST));
  EXPECT_EQ(X509_VERIFY_PARAM_get_count(), 6);
  static constexpr const char *const kNames[] = {"code_sign", "default", "pkcs7", "smime_sign", "ssl_client",
                                                 "ssl_server"};
  // The built-in sets are listed in name order, and access by index and by name must give the very
  // same object.
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(X509_VERIFY_PARAM_get0_name(X509_VERIFY_PARAM_get0(i)), kNames[i]);
    EXPECT_EQ(X509_VERIFY_PARAM_lookup(kNames[i]), X509_VERIFY_PARAM_get0(i));
  }
  EXPECT_EQ(X509_VERIFY_PARAM_get0(6), nullptr);
  EXPECT_EQ(X509_VERIFY_PARAM_lookup("nothing"), nullptr);

  // Raw pointers here, because add0 hands ownership to the table; freeing mine or again in the
  // test would free them twice.
  X509_VERIFY_PARAM *mine = X509_VERIFY_PARAM_new();
  ASSERT_EQ(X509_VERIFY_PARAM_set1_name(mine, "default"), 1);
  X509_VERIFY_PARAM_set_depth(mine, 3);
  ASSERT_EQ(X509_VERIFY_PARAM_add0_table(mine), 1);
  // The added set hides the built-in one of the same name: depth 3 instead of 100.
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(X509_VERIFY_PARAM_lookup("default")), 3);
  X509_VERIFY_PARAM *again = X509_VERIFY_PARAM_new();
  ASSERT_EQ(X509_VERIFY_PARAM_set1_name(again, "default"), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_add0_table(again), 1) << "the earlier set of that name is freed";
  // Six built-in sets plus one added make 7, since again replaced mine instead of joining it.
  // Added sets follow the built-in ones, hence index 6.
  EXPECT_EQ(X509_VERIFY_PARAM_get_count(), 7);
  EXPECT_EQ(X509_VERIFY_PARAM_get0(6), again);
  X509_VERIFY_PARAM_table_cleanup();
  // Cleanup removed only the added set, so the built-in depth shows through again.
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(X509_VERIFY_PARAM_lookup("default")), 100);
}

TEST_F(Params, InheritanceRules) {
  // An unset source depth never overwrites; a set one fills an unset
  // destination only, unless DEFAULT or OVERWRITE say otherwise.
  X509_VERIFY_PARAM_set_depth(dest_.get(), 5);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(dest_.get()), 5);
  X509_VERIFY_PARAM_set_depth(src_.get(), 9);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(dest_.get()), 5);
  // The same pair for which inherit just kept 5 now gives 9, because set1 applies DEFAULT while it
  // copies.
  ASSERT_EQ(X509_VERIFY_PARAM_set1(dest_.get(), src_.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(dest_.get()), 9);
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(dest_.get()), 0u) << "DEFAULT held for that call only";

  // Purposes: take only when the destination has none.
  src_->purpose = 2;
  // The fields are written directly, as the purpose setter refuses id 2 in a later test. A value
  // of 0 counts as unset.
  dest_->purpose = 1;
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(dest_->purpose, 1);
  dest_->purpose = 0;
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(dest_->purpose, 2);

  // Flags add up unless RESET_FLAGS; LOCKED copies nothing.
  X509_VERIFY_PARAM_set_flags(dest_.get(), X509_V_FLAG_CRL_CHECK);
  X509_VERIFY_PARAM_set_flags(src_.get(), X509_V_FLAG_X509_STRICT);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest_.get()),
            static_cast<unsigned long>(X509_V_FLAG_CRL_CHECK | X509_V_FLAG_X509_STRICT));
  // The reset flag sits on the destination and drops its CRL_CHECK before the source's flags are
  // added, leaving X509_STRICT alone.
  X509_VERIFY_PARAM_set_inh_flags(dest_.get(), X509_VP_FLAG_RESET_FLAGS);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest_.get()), static_cast<unsigned long>(X509_V_FLAG_X509_STRICT));
  // Both flags are set to show that LOCKED wins: the source depth of 1 is not copied and 9 stays.
  X509_VERIFY_PARAM_set_inh_flags(dest_.get(), X509_VP_FLAG_LOCKED | X509_VP_FLAG_OVERWRITE);
  X509_VERIFY_PARAM_set_depth(src_.get(), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(dest_.get()), 9);

  // OVERWRITE copies even defaults; hosts and the address come along.
  X509_VERIFY_PARAM_set_inh_flags(dest_.get(), X509_VP_FLAG_OVERWRITE);
  ASSERT_EQ(X509_VERIFY_PARAM_set1_host(src_.get(), "a.example", 0), 1);
  ASSERT_EQ(X509_VERIFY_PARAM_set1_ip_asc(src_.get(), "192.0.2.7"), 1);
  // An unset source purpose, which plain inheritance would ignore; with OVERWRITE it replaces the
  // 2 held by the destination.
  src_->purpose = 0;
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), src_.get()), 1);
  EXPECT_EQ(dest_->purpose, 0);
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(dest_.get(), 0), "a.example");
  // The text is allocated for the caller, who must release it with KRVN_free.
  char *ip = X509_VERIFY_PARAM_get1_ip_asc(dest_.get());
  EXPECT_STREQ(ip, "192.0.2.7");
  KRVN_free(ip);
}

TEST_F(Params, OnceClearsTheFlagsAfterOneInheritance) {
  // ONCE still lets this inheritance fill the unset depth with 100, then clears the flags so that
  // later calls follow the plain rules.
  X509_VERIFY_PARAM_set_inh_flags(dest_.get(), X509_VP_FLAG_ONCE);
  ASSERT_EQ(X509_VERIFY_PARAM_inherit(dest_.get(), X509_VERIFY_PARAM_lookup("default")), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get_inh_flags(dest_.get()), 0u);
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(dest_.get()), 100);
}

TEST_F(Params, FlagsAndTime) {
  // Requiring an explicit policy also turns on POLICY_CHECK. Clearing removes only the flag that
  // is named, so EXPLICIT_POLICY can then remain on its own.
  X509_VERIFY_PARAM_set_flags(dest_.get(), X509_V_FLAG_EXPLICIT_POLICY);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest_.get()),
            static_cast<unsigned long>(X509_V_FLAG_EXPLICIT_POLICY | X509_V_FLAG_POLICY_CHECK));
  X509_VERIFY_PARAM_clear_flags(dest_.get(), X509_V_FLAG_POLICY_CHECK);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest_.get()), static_cast<unsigned long>(X509_V_FLAG_EXPLICIT_POLICY));
  // POLICY_CHECK stays off although EXPLICIT_POLICY is still stored: the implied flag comes from
  // the flags passed in a call, not from those already held.
  X509_VERIFY_PARAM_set_flags(dest_.get(), X509_V_FLAG_NOTIFY_POLICY);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(dest_.get()) & X509_V_FLAG_POLICY_CHECK, 0u);
  // Setting a time also raises USE_CHECK_TIME, the flag checked below.
  X509_VERIFY_PARAM_set_time(dest_.get(), 1234);
  EXPECT_EQ(X509_VERIFY_PARAM_get_time(dest_.get()), 1234);
  EXPECT_NE(X509_VERIFY_PARAM_get_flags(dest_.get()) & X509_V_FLAG_USE_CHECK_TIME, 0u);
}

TEST_F(Params, HostsAddressesAndNames) {
  ASSERT_EQ(X509_VERIFY_PARAM_set1_host(dest_.get(), "one.example", 0), 1);
  // The length of 12 covers the 11 characters of the name and the NUL written after them.
  ASSERT_EQ(X509_VERIFY_PARAM_add1_host(dest_.get(), "two.example\0", 12), 1) << "a trailing NUL is no part";
  // The size less one drops the literal's own terminator but keeps the NUL in the middle. A reader
  // of C strings would see just good.example, so such a name is refused.
  static const char kEmbedded[] = "good.example\0.evil";
  EXPECT_EQ(X509_VERIFY_PARAM_set1_host(dest_.get(), kEmbedded, sizeof(kEmbedded) - 1), 0);
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(dest_.get(), 0), "one.example") << "the refused name left the list";
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_host(dest_.get(), 1), "two.example");
  EXPECT_EQ(X509_VERIFY_PARAM_get0_host(dest_.get(), 2), nullptr);
  // A null name empties the list and counts as success.
  ASSERT_EQ(X509_VERIFY_PARAM_set1_host(dest_.get(), nullptr, 0), 1);
  EXPECT_EQ(X509_VERIFY_PARAM_get0_host(dest_.get(), 0), nullptr);

  // Eight bytes fit neither an IPv4 address of 4 nor an IPv6 address of 16.
  static const unsigned char kEight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(X509_VERIFY_PARAM_set1_ip(dest_.get(), kEight, 8), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
  // The refused address was not stored, so there is no text to return, and asking for it records
  // an error of its own.
  EXPECT_EQ(X509_VERIFY_PARAM_get1_ip_asc(dest_.get()), nullptr);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].func, "int_X509_VERIFY_PARAM_get0_ip");

  struct IpCase {
    const char *in, *out;
  };
  // IPv6 text comes out in upper case, without leading zeros and with no run shortened to a double
  // colon. In the mapped address 192.0 becomes the bytes C0 00, giving C000, and 2.1 becomes 02
  // 01, giving 201.
  static constexpr IpCase kIps[] = {{"10.0.0.1", "10.0.0.1"},
                                    {"2001:db8::1", "2001:DB8:0:0:0:0:0:1"},
                                    {"::", "0:0:0:0:0:0:0:0"},
                                    {"::ffff:192.0.2.1", "0:0:0:0:0:FFFF:C000:201"},
                                    {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"}};
  for (const IpCase &c : kIps) {
    ASSERT_EQ(X509_VERIFY_PARAM_set1_ip_asc(dest_.get(), c.in), 1) << c.in;
    char *text = X509_VERIFY_PARAM_get1_ip_asc(dest_.get());
    EXPECT_STREQ(text, c.out);
    KRVN_free(text);
  }
  // In order: a part above 255, too few and too many parts, two double colons, nine groups, a
  // group of five digits, a lone leading colon, and no address at all.
  for (const char *bad : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1::2::3", "1:2:3:4:5:6:7:8:9", "12345::", ":1", "x"})
    EXPECT_EQ(X509_VERIFY_PARAM_set1_ip_asc(dest_.get(), bad), 0) << bad;

  ASSERT_EQ(X509_VERIFY_PARAM_set1_email(dest_.get(), "a@example.org", 0), 1);
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_email(dest_.get()), "a@example.org");
  EXPECT_EQ(X509_VERIFY_PARAM_set1_name(dest_.get(), nullptr), 0);

  // Allocated with the library's allocator because the parameter set owns the string and will
  // release it; two bytes hold the letter and its NUL.
  dest_->peername = static_cast<char *>(KRVN_malloc(2));
  std::memcpy(dest_->peername, "p", 2);
  // The first argument receives, so here src_ is the target. The pointer is handed over and the
  // giver is left with null, so the string has a single owner.
  X509_VERIFY_PARAM_move_peername(src_.get(), dest_.get());
  EXPECT_STREQ(X509_VERIFY_PARAM_get0_peername(src_.get()), "p");
  EXPECT_EQ(X509_VERIFY_PARAM_get0_peername(dest_.get()), nullptr);
}

TEST_F(Params, PoliciesPurposeAndTrust) {
  KORVANE_STACK_OF(ASN1_OBJECT) *pol = sk_ASN1_OBJECT_new_null();
  sk_ASN1_OBJECT_push(pol, OBJ_nid2obj(746));
  // The set must keep its own copy of the list, since pol is freed right after. Setting policies
  // also turns on POLICY_CHECK.
  ASSERT_EQ(X509_VERIFY_PARAM_set1_policies(dest_.get(), pol), 1);
  sk_ASN1_OBJECT_free(pol);
  EXPECT_NE(X509_VERIFY_PARAM_get_flags(dest_.get()) & X509_V_FLAG_POLICY_CHECK, 0u);
  EXPECT_EQ(X509_VERIFY_PARAM_set1_policies(nullptr, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));

  EXPECT_EQ(X509_VERIFY_PARAM_set_trust(dest_.get(), X509_TRUST_SSL_SERVER), 1);
  EXPECT_EQ(dest_->trust, X509_TRUST_SSL_SERVER);
  EXPECT_EQ(X509_VERIFY_PARAM_set_trust(dest_.get(), 99), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_INVALID_TRUST, ""}));
  // The purpose table answers no id yet.
  EXPECT_EQ(X509_VERIFY_PARAM_set_purpose(dest_.get(), 2), 0);
  // The refused purpose is reported under ERR_LIB_X509V3, while the refused trust id above is
  // reported under ERR_LIB_X509.
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, X509V3_R_INVALID_PURPOSE, ""}));
}

}  // namespace
