// Name/value pairs: one-line lists, truth values, integers in both text
// forms, the pair builders and the suffixed-key comparison.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/x509v3/v3_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"
#include "platform/common/fault.h"
#include "tests/support/err_records.h"

namespace {

// Checks how configuration text becomes name/value pairs and integers, how both are turned back
// into text, and how pairs are appended to a list. Most tests walk a table of inputs with the
// expected text or error reason, and lists are compared as one joined string. A refusal is
// expected to leave exactly one error record, sometimes with the offending pair as its data.
// Allocation failures are stepped through one by one to show that a list comes out whole or not at
// all.
struct ListFree {
  void operator()(KORVANE_STACK_OF(CONF_VALUE) *sk) const { sk_CONF_VALUE_pop_free(sk, X509V3_conf_free); }
};
using List = std::unique_ptr<KORVANE_STACK_OF(CONF_VALUE), ListFree>;
struct IntFree {
  void operator()(ASN1_INTEGER *a) const { ASN1_INTEGER_free(a); }
};
using Int = std::unique_ptr<ASN1_INTEGER, IntFree>;

// A list as "name=value" items joined by "|"; a missing part shows as "-".
std::string show(const KORVANE_STACK_OF(CONF_VALUE) *list) {
  std::string out;
  for (int i = 0; i < sk_CONF_VALUE_num(list); i++) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(list, i);
    if (i > 0) out += "|";
    // The dash keeps a null name or value apart from an empty string, which would show as nothing.
    out += v->name != nullptr ? v->name : "-";
    out += "=";
    out += v->value != nullptr ? v->value : "-";
    // The section field is checked here so that each list printed by a test is also shown to leave
    // it unset.
    EXPECT_EQ(v->section, nullptr);
  }
  return out;
}

// Takes ownership of a string returned by the library and frees it after copying. Null becomes a
// visible word, so a failed conversion shows up as a mismatch instead of a crash.
std::string text(char *s) {
  if (s == nullptr) return "<null>";
  std::string t = s;
  KRVN_free(s);
  return t;
}

struct ParseCase {
  const char *in;
  const char *pairs;  // null: refused with reason
  int reason;
};

// Only the first colon of an item separates, so "URI:a:b" gives the value "a:b", and blanks around
// each part are dropped. A line break ends the splitting but stays in the last item: "c\nd:e"
// becomes one name without a value. A break at the very end is trimmed like other white space. An
// item without a colon has a null value, whereas a colon followed by nothing is refused.
const ParseCase kParseCases[] = {
    {"CA:TRUE, pathlen:0", "CA=TRUE|pathlen=0", 0},
    {"keyid,issuer:always", "keyid=-|issuer=always", 0},
    {"URI:a:b", "URI=a:b", 0},
    {"  DNS.1 :  x.example  ", "DNS.1=x.example", 0},
    {"a:b,c\nd:e", "a=b|c\nd:e=-", 0},
    {"a:b\r\n", "a=b", 0},
    {"a:,", nullptr, X509V3_R_INVALID_NULL_VALUE},
    {"a: ", nullptr, X509V3_R_INVALID_NULL_VALUE},
    {",a", nullptr, X509V3_R_INVALID_EMPTY_NAME},
    {"a:b,", nullptr, X509V3_R_INVALID_EMPTY_NAME},
    {" :b", nullptr, X509V3_R_INVALID_EMPTY_NAME},
    {"", nullptr, X509V3_R_INVALID_EMPTY_NAME},
    {"  \t", nullptr, X509V3_R_INVALID_EMPTY_NAME},
};

TEST(ParseList, SplitsPairsAndRefusesEmptyParts) {
  for (const ParseCase &c : kParseCases) {
    SCOPED_TRACE(c.in);
    List list(X509V3_parse_list(c.in));
    if (c.pairs != nullptr) {
      ASSERT_TRUE(list);
      EXPECT_EQ(show(list.get()), c.pairs);
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      EXPECT_FALSE(list);
      // Exactly one error is expected, so a refusal may not add a second, more general record on
      // top.
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, c.reason, ""}));
    }
  }
}

TEST(ParseList, EveryAllocationFailureGivesNullOrTheWholeList) {
  bool fired = true;
  for (long step = 0; fired; step++) {
    SCOPED_TRACE(step);
    qx_fault_arm(step);
    // The three items include one without a value, so the faults reach allocations for both shapes
    // of pair as well as for the list.
    List list(X509V3_parse_list("a:1,b,c:3"));
    fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    // A list returned in spite of a fault is acceptable only if all three pairs are in it.
    if (list) {
      EXPECT_EQ(show(list.get()), "a=1|b=-|c=3");
    }
    if (!fired) {
      EXPECT_TRUE(list);
    }
    ERR_clear_error();
  }
}

// The words are accepted in all capitals or all lower case, so "True" is refused, and so is "yes"
// with a trailing blank. True is stored as 255, the DER encoding of TRUE, and false as 0.
TEST(Booleans, ReadsTheExactWordsOnly) {
  struct {
    const char *value;
    int result, truth;
  } const cases[] = {{"TRUE", 1, 255}, {"true", 1, 255}, {"y", 1, 255},  {"YES", 1, 255},
                     {"NO", 1, 0},     {"n", 1, 0},      {"false", 1, 0}, {"True", 0, -1},
                     {"yes ", 0, -1},  {"on", 0, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    // The fields are not const, hence the casts. They point at string literals, so nothing may
    // write to this pair or free it.
    CONF_VALUE v{nullptr, const_cast<char *>("CA"), const_cast<char *>(c.value)};
    int truth = -1;
    EXPECT_EQ(X509V3_get_value_bool(&v, &truth), c.result);
    // On refusal the output must still hold the -1 set above, which shows that a failed read does
    // not touch it.
    EXPECT_EQ(truth, c.truth);
    if (c.result == 0) {
      EXPECT_EQ(qtest::one_error(),
                (qtest::OneError{ERR_LIB_X509V3, X509V3_R_INVALID_BOOLEAN_STRING,
                                 std::string("name=CA, value=") + c.value}));
    }
  }
  // A name without value reads as an empty value in the error data.
  CONF_VALUE bare{nullptr, const_cast<char *>("CA"), nullptr};
  int truth = -1;
  EXPECT_EQ(X509V3_get_value_bool(&bare, &truth), 0);
  EXPECT_EQ(qtest::one_error(),
            (qtest::OneError{ERR_LIB_X509V3, X509V3_R_INVALID_BOOLEAN_STRING, "name=CA, value="}));
}

struct IntCase {
  const char *in;
  const char *out;  // i2s of the result; null: refused
  int reason;
};

// A minus sign comes before the 0x prefix, never after it, and the whole text has to be digits, so
// blanks and trailing letters are refused. The long decimal is 2 to the power 128 minus 1. It
// needs 128 bits and so prints as 32 hexadecimal digits.
const IntCase kIntCases[] = {
    {"0", "0", 0},
    {"-0", "0", 0},
    {"12", "12", 0},
    {"-12", "-12", 0},
    {"0x1F", "31", 0},
    {"0X1f", "31", 0},
    {"-0x10", "-16", 0},
    {"340282366920938463463374607431768211455", "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 0},
    {"12a", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {" 12", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"12 ", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"0x1G", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"-", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"0x", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"-0x", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"--5", nullptr, X509V3_R_BN_DEC2BN_ERROR},
    {"0x-5", nullptr, X509V3_R_BN_DEC2BN_ERROR},
};

TEST(Integers, TextToIntegerAndBack) {
  for (const IntCase &c : kIntCases) {
    SCOPED_TRACE(c.in);
    Int v(s2i_ASN1_INTEGER(nullptr, c.in));
    if (c.out != nullptr) {
      ASSERT_TRUE(v);
      EXPECT_EQ(text(i2s_ASN1_INTEGER(nullptr, v.get())), c.out);
      // Minus zero is plain zero.
      if (std::string(c.out) == "0") {
        // An ASN.1 integer keeps its sign in the string type. A "-0" stored as negative would
        // still print like zero, so the type is checked separately.
        EXPECT_EQ(ASN1_STRING_type(v.get()), V_ASN1_INTEGER);
      }
    } else {
      EXPECT_FALSE(v);
      EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, c.reason, ""}));
    }
  }
  // A null text has its own reason, distinct from the one for text that does not parse.
  EXPECT_EQ(s2i_ASN1_INTEGER(nullptr, nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, X509V3_R_INVALID_NULL_VALUE, ""}));
}

// Decimal below 128 bits, hexadecimal from there on, either sign.
TEST(Integers, HexadecimalFrom128Bits) {
  // Setting bit 126 gives a 127-bit number and bit 127 a 128-bit one, so the rows sit on both
  // sides of the switch. The sign plays no part in the choice and is written in front of the 0x.
  struct {
    int bits;
    bool neg;
    const char *out;
  } const cases[] = {
      {126, false, "85070591730234615865843651857942052864"},
      {127, false, "0x80000000000000000000000000000000"},
      {127, true, "-0x80000000000000000000000000000000"},
      {126, true, "-85070591730234615865843651857942052864"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bits);
    BIGNUM *bn = BN_new();
    ASSERT_TRUE(BN_set_bit(bn, c.bits));
    BN_set_negative(bn, c.neg);
    Int v(BN_to_ASN1_INTEGER(bn, nullptr));
    ASN1_ENUMERATED *e = BN_to_ASN1_ENUMERATED(bn, nullptr);
    // Both conversions have made objects of their own, so the number can go before either is
    // printed.
    BN_free(bn);
    EXPECT_EQ(text(i2s_ASN1_INTEGER(nullptr, v.get())), c.out);
    EXPECT_EQ(text(i2s_ASN1_ENUMERATED(nullptr, e)), c.out);
    ASN1_ENUMERATED_free(e);
  }
  // Printing a null integer gives null quietly, unlike reading a null text.
  EXPECT_EQ(i2s_ASN1_INTEGER(nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Integers, PairReaderNamesThePair) {
  CONF_VALUE v{nullptr, const_cast<char *>("pathlen"), const_cast<char *>("12a")};
  ASN1_INTEGER *out = nullptr;
  EXPECT_EQ(X509V3_get_value_int(&v, &out), 0);
  // The output pointer is left alone when the value is refused, so there is nothing to free.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, X509V3_R_BN_DEC2BN_ERROR,
                                                 "name=pathlen, value=12a"}));
  CONF_VALUE bare{nullptr, const_cast<char *>("pathlen"), nullptr};
  EXPECT_EQ(X509V3_get_value_int(&bare, &out), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, X509V3_R_INVALID_NULL_VALUE,
                                                 "name=pathlen, value="}));
  // The same pair is reused with a good value. On success the new integer belongs to the caller,
  // which is why it goes into owned at once.
  v.value = const_cast<char *>("7");
  ASSERT_EQ(X509V3_get_value_int(&v, &out), 1);
  Int owned(out);
  EXPECT_EQ(ASN1_INTEGER_get(out), 7);
}

TEST(Builders, AppendPairsCreatingTheList) {
  KORVANE_STACK_OF(CONF_VALUE) *raw = nullptr;
  Int seven(ASN1_INTEGER_new());
  ASN1_INTEGER_set(seven.get(), -7);
  EXPECT_EQ(X509V3_add_value("name", "value", &raw), 1);
  // The first call created the stack, and list becomes its owner here. Later calls append to the
  // same stack through raw, as the pointer comparison near the end confirms.
  List list(raw);
  EXPECT_EQ(X509V3_add_value("bare", nullptr, &raw), 1);
  EXPECT_EQ(X509V3_add_value(nullptr, "alone", &raw), 1);
  EXPECT_EQ(X509V3_add_value_uchar("u", reinterpret_cast<const unsigned char *>("v"), &raw), 1);
  EXPECT_EQ(X509V3_add_value_bool("t", 255, &raw), 1);
  EXPECT_EQ(X509V3_add_value_bool("f", 0, &raw), 1);
  // A false value adds no pair in this variant, and neither does a null integer below, yet both
  // calls report success. Ten calls therefore leave eight pairs.
  EXPECT_EQ(X509V3_add_value_bool_nf("skipped", 0, &raw), 1);
  EXPECT_EQ(X509V3_add_value_bool_nf("kept", 1, &raw), 1);
  EXPECT_EQ(X509V3_add_value_int("none", nullptr, &raw), 1);
  EXPECT_EQ(X509V3_add_value_int("n", seven.get(), &raw), 1);
  EXPECT_EQ(raw, list.get());
  EXPECT_EQ(show(list.get()), "name=value|bare=-|-=alone|u=v|t=TRUE|f=FALSE|kept=TRUE|n=-7");
}

TEST(Builders, ValueWithNulIsRefusedAndAListMadeForItIsFreed) {
  KORVANE_STACK_OF(CONF_VALUE) *raw = nullptr;
  // The NUL sits inside the counted length, and accepting it would cut the value short to "a". The
  // list begun for this call is undone, so raw is null again.
  EXPECT_EQ(x509v3_add_len_value("n", "a\0b", 3, &raw), 0);
  EXPECT_EQ(raw, nullptr);
  // The length decides, not the terminator: two bytes of "abc" give "ab".
  EXPECT_EQ(x509v3_add_len_value_uchar("n", reinterpret_cast<const unsigned char *>("abc"), 2, &raw), 1);
  List list(raw);
  EXPECT_EQ(show(list.get()), "n=ab");
  // A NUL as the last counted byte is refused as well. A list that existed before the call stays
  // as it was.
  EXPECT_EQ(x509v3_add_len_value("m", "a\0", 2, &raw), 0);
  EXPECT_EQ(raw, list.get());
  EXPECT_EQ(show(list.get()), "n=ab");
}

TEST(Builders, EveryAllocationFailureLeavesNoListOrAWholeOne) {
  bool fired = true;
  for (long step = 0; fired; step++) {
    SCOPED_TRACE(step);
    KORVANE_STACK_OF(CONF_VALUE) *raw = nullptr;
    qx_fault_arm(step);
    const int r = X509V3_add_value("name", "value", &raw);
    fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    List list(raw);
    // The caller's pointer must be set exactly when the call succeeded. An empty list left after a
    // failure would break this.
    EXPECT_EQ(r == 1, raw != nullptr);
    if (r == 1) {
      EXPECT_EQ(show(list.get()), "name=value");
    }
    ERR_clear_error();
  }
}

// Lets one kind of name be given several times under distinct keys, such as "IP.1" and "IP.2". The
// suffix may be empty, but the dot is required, so "IPv4" does not pass for "IP", and case
// matters.
TEST(NameCompare, SuffixAfterADotMatches) {
  EXPECT_EQ(v3_name_cmp("IP.2", "IP"), 0);
  EXPECT_EQ(v3_name_cmp("IP", "IP"), 0);
  EXPECT_EQ(v3_name_cmp("IP.", "IP"), 0);
  EXPECT_NE(v3_name_cmp("IPv4", "IP"), 0);
  EXPECT_NE(v3_name_cmp("I", "IP"), 0);
  EXPECT_NE(v3_name_cmp("ip.1", "IP"), 0);
}

}  // namespace
