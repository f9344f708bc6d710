// When memory runs out, every operation that grows a caller's value fails
// and leaves that value as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "int_support.h"

namespace {

using qtest::bytes_of;

// Ten content bytes against the single byte the caller's value holds, so decoding has to enlarge
// the buffer. In kLongBits the leading 00 is the count of unused bits and ten data bytes follow
// it.
const std::vector<unsigned char> kLongContent = qtest::unhex("0102030405060708090a");
const std::vector<unsigned char> kLongBits = qtest::unhex("000102030405060708090a");

// One operation that must fail. The callback returns true when the failure was reported as
// expected; the decoders also require that the slot still points at the same value and that the
// input cursor has not moved.
struct Case {
  const char *what;
  int type;  // of the caller's value, which holds 7f
  bool (*fails)(ASN1_STRING *v, BIO *text, BIGNUM *big);
};

const Case kCases[] = {
    {"content decoding", V_ASN1_INTEGER,
     [](ASN1_STRING *v, BIO *, BIGNUM *) {
       ASN1_STRING *slot = v;
       const unsigned char *p = kLongContent.data();
       return krvn_c2i_ASN1_INTEGER(&slot, &p, static_cast<long>(kLongContent.size())) == nullptr &&
              slot == v && p == kLongContent.data();
     }},
    {"bit string decoding", V_ASN1_BIT_STRING,
     [](ASN1_STRING *v, BIO *, BIGNUM *) {
       ASN1_STRING *slot = v;
       const unsigned char *p = kLongBits.data();
       return krvn_c2i_ASN1_BIT_STRING(&slot, &p, static_cast<long>(kLongBits.size())) == nullptr &&
              slot == v && p == kLongBits.data();
     }},
    {"unsigned decoding", V_ASN1_INTEGER,
     [](ASN1_STRING *v, BIO *, BIGNUM *) {
       ASN1_STRING *slot = v;
       // A complete INTEGER with two content bytes, one more than the value holds.
       const unsigned char der[] = {0x02, 0x02, 0x01, 0x02};
       const unsigned char *p = der;
       return d2i_ASN1_UINTEGER(&slot, &p, sizeof der) == nullptr && slot == v && p == der;
     }},
    {"growing by a bit", V_ASN1_BIT_STRING,
     [](ASN1_STRING *v, BIO *, BIGNUM *) { return ASN1_BIT_STRING_set_bit(v, 40, 1) == 0; }},
    {"64-bit setter", V_ASN1_INTEGER,
     [](ASN1_STRING *v, BIO *, BIGNUM *) { return ASN1_INTEGER_set_int64(v, INT64_MIN) == 0; }},
    {"big number", V_ASN1_INTEGER,
     [](ASN1_STRING *v, BIO *, BIGNUM *big) { return BN_to_ASN1_INTEGER(big, v) == nullptr; }},
    {"integer text", V_ASN1_INTEGER,
     [](ASN1_STRING *v, BIO *text, BIGNUM *) {
       char buf[64];
       return a2i_ASN1_INTEGER(text, v, buf, sizeof buf) == 0;
     }},
    {"string text", V_ASN1_OCTET_STRING,
     [](ASN1_STRING *v, BIO *text, BIGNUM *) {
       char buf[64];
       return a2i_ASN1_STRING(text, v, buf, sizeof buf) == 0;
     }},
};

class AllocFail : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  // Switches the fault off here as well, because a fatal assertion can leave the test body before
  // it does so itself, and later tests would then run with failing allocations.
  void TearDown() override {
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
};

TEST_F(AllocFail, CallersValuesStayAsTheyWere) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    // The value, the text and the big number are all built before the fault is armed, since
    // building them needs memory too.
    ASN1_STRING *v = qtest::string_of(c.type, "7f");
    BIO *text = BIO_new(BIO_s_mem());
    // Sixteen digits and the newline make 17 characters; the digits stand for eight bytes, again
    // more than the one held.
    ASSERT_EQ(BIO_puts(text, "0102030405060708\n"), 17);
    BIGNUM *big = nullptr;
    ASSERT_NE(BN_hex2bn(&big, "-0102030405060708090A0B0C"), 0);
    qx_fault_set("alloc", 1);
    EXPECT_TRUE(c.fails(v, text, big));
    // Disarmed before the value is turned into text for the comparison and before the clean-up, so
    // that neither runs under the fault.
    qx_fault_set("alloc", 0);
    EXPECT_EQ(bytes_of(v), "7f");
    ERR_clear_error();
    BN_free(big);
    BIO_free(text);
    ASN1_STRING_free(v);
  }
}

}  // namespace
