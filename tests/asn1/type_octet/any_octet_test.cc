// ANY values with an OCTET STRING, alone or paired with an INTEGER: the
// encodings they are set to, the values read back from DER, and the
// refusal of values of another shape.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstring>
#include <memory>
#include <string>

#include "include/internal/asn1_octet_int.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/crypto.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;

// Sets and reads ANY values in three shapes: an OCTET STRING alone, a SEQUENCE of INTEGER then
// OCTET STRING, and the same pair in the other order. The helpers set() and get() choose the
// library function by shape name, so one test body can serve all three. Values are owned by Type
// and pass through der_of() and from_der() when bytes have to be compared. Tests of refused values
// also read the error queue, which is shared between cases.
struct TypeFree {
  void operator()(ASN1_TYPE *t) const { ASN1_TYPE_free(t); }
};
using Type = std::unique_ptr<ASN1_TYPE, TypeFree>;

// With a null output pointer the encoder allocates the buffer, which is copied and then freed
// here. A failed encoding gives an empty result, which shows up as a mismatch in the comparison
// that follows.
Bytes der_of(const ASN1_TYPE *t) {
  unsigned char *out = nullptr;
  const int n = i2d_ASN1_TYPE(t, &out);
  if (n <= 0) return {};
  Bytes b(out, out + n);
  KRVN_free(out);
  return b;
}

// The decoder advances the pointer it is given, so it works on a local copy. The result is null
// when the bytes are refused, and callers check for that before use.
Type from_der(const Bytes &der) {
  const unsigned char *p = der.data();
  return Type(d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size())));
}

// The number is ignored for "octet". Any name other than the first two ends in the octet-int
// function, so a misspelt shape would not be noticed here.
int set(const std::string &shape, ASN1_TYPE *t, long num, const Bytes &data) {
  const int len = static_cast<int>(data.size());
  if (shape == "octet") return ASN1_TYPE_set_octetstring(t, data.data(), len);
  if (shape == "int-octet") return ASN1_TYPE_set_int_octetstring(t, num, data.data(), len);
  return krvn_asn1_type_set_octetstring_int(t, num, data.data(), len);
}

// Returns the full length of the string, however little of it fits in max, or -1 for a value of
// another shape. For "octet" the number is not written.
int get(const std::string &shape, const ASN1_TYPE *t, long *num, unsigned char *buf, int max) {
  if (shape == "octet") return ASN1_TYPE_get_octetstring(t, buf, max);
  if (shape == "int-octet") return ASN1_TYPE_get_int_octetstring(t, num, buf, max);
  return krvn_asn1_type_get_octetstring_int(t, num, buf, max);
}

const char *const kShapes[] = {"octet", "int-octet", "octet-int"};

TEST(AnyOctet, KnownEncodingsBothWays) {
  for (const auto &c : ctest::vectors("asn1_type_octet/any_octet.txt")) {
    SCOPED_TRACE(c.where());
    const std::string shape = c["Shape"];
    const Bytes data = ctest::unhex(c["Data"]);
    // Rows without a number, as for a lone OCTET STRING, use 0, which set() then ignores.
    const long num = c.has("Num") ? std::stol(c["Num"]) : 0;
    const Bytes der = ctest::unhex(c["DER"]);

    // Set over a value that held something else before.
    Type t(ASN1_TYPE_new());
    ASSERT_EQ(ASN1_TYPE_set1(t.get(), V_ASN1_NULL, nullptr), 1);
    ASSERT_EQ(set(shape, t.get(), num, data), 1);
    EXPECT_EQ(ctest::hex(der_of(t.get())), ctest::hex(der));

    Type back = from_der(der);
    ASSERT_NE(back, nullptr);
    // Strings in the vector file must fit in these 64 bytes: get() reports the full length even
    // when it copies less, and the comparison below reads that many bytes from the buffer.
    unsigned char buf[64] = {};
    long got_num = 7777;
    ASSERT_EQ(get(shape, back.get(), &got_num, buf, sizeof buf), static_cast<int>(data.size()));
    EXPECT_EQ(ctest::hex(buf, data.size()), ctest::hex(data));
    if (shape != "octet") {
      EXPECT_EQ(got_num, num);
    }
  }
}

TEST(AnyOctet, ShortBufferGetsThePrefixAndTheFullLength) {
  const Bytes data = ctest::pattern(20, 1);
  for (const char *shape : kShapes) {
    Type t(ASN1_TYPE_new());
    ASSERT_EQ(set(shape, t.get(), 3, data), 1);
    unsigned char buf[8];
    // The fill makes an overrun visible. With room for 5, bytes 0 to 4 receive data and byte 5 has
    // to remain 0xee.
    std::memset(buf, 0xee, sizeof buf);
    // A null number pointer is accepted for the paired shapes as well; the INTEGER is then left
    // out of the answer.
    EXPECT_EQ(get(shape, t.get(), nullptr, buf, 5), 20) << shape;
    EXPECT_EQ(ctest::hex(buf, 5), ctest::hex(data.data(), 5)) << shape;
    EXPECT_EQ(buf[5], 0xee) << shape;
    // No buffer, or none of its room: the length alone.
    EXPECT_EQ(get(shape, t.get(), nullptr, nullptr, 64), 20) << shape;
    EXPECT_EQ(get(shape, t.get(), nullptr, buf, 0), 20) << shape;
    EXPECT_EQ(buf[0], data[0]) << shape;
  }
}

TEST(AnyOctet, ValuesOfAnotherShapeAreWrongData) {
  struct Case {
    const char *shape, *der, *what;
  } cases[] = {
      {"octet", "020105", "an INTEGER"},
      {"octet", "3003040100", "a SEQUENCE"},
      {"int-octet", "0403010203", "an OCTET STRING"},
      {"int-octet", "3006040100020105", "the other order"},
      {"int-octet", "3003020105", "no OCTET STRING"},
      {"int-octet", "30090201050401aa020101", "a third element"},
      {"octet-int", "3006020105040100", "the other order"},
      {"octet-int", "0500", "a NULL"},
  };
  for (const auto &c : cases) {
    Type t = from_der(ctest::unhex(c.der));
    ASSERT_NE(t, nullptr) << c.der;
    long num = 99;
    unsigned char buf[16];
    // Emptied first so that the reason read afterwards comes from this call.
    ERR_clear_error();
    EXPECT_EQ(get(c.shape, t.get(), &num, buf, sizeof buf), -1) << c.shape << ": " << c.what;
    EXPECT_EQ(qtest::take_last_reason(), ASN1_R_DATA_IS_WRONG) << c.shape << ": " << c.what;
    // The number is stored only once the whole shape has been accepted. In "3003020105" the
    // INTEGER 5 could be read, but with no OCTET STRING after it the caller's 99 stays.
    EXPECT_EQ(num, 99) << c.what;
  }
  // An empty value holds no string either.
  Type empty(ASN1_TYPE_new());
  for (const char *shape : kShapes) {
    EXPECT_EQ(get(shape, empty.get(), nullptr, nullptr, 0), -1) << shape;
    EXPECT_EQ(qtest::take_last_reason(), ASN1_R_DATA_IS_WRONG);
  }
}

TEST(AnyOctet, PairedIntegerIsThirtyTwoBits) {
  // Where long has 32 bits each value fits, so there would be nothing to refuse.
  if (sizeof(long) <= 4) GTEST_SKIP() << "long is 32 bits here";
  Type t(ASN1_TYPE_new());
  ASSERT_EQ(ASN1_TYPE_set_octetstring(t.get(), reinterpret_cast<const unsigned char *>("ab"), 2), 1);
  // Both extremes of a 64-bit long lie outside -2147483648 to 2147483647. The setter refuses them
  // instead of cutting them down, and it does so before touching the value, which still holds the
  // two bytes "ab".
  EXPECT_EQ(ASN1_TYPE_set_int_octetstring(t.get(), std::numeric_limits<long>::max(), nullptr, 0), 0);
  EXPECT_EQ(krvn_asn1_type_set_octetstring_int(t.get(), std::numeric_limits<long>::min(), nullptr, 0), 0);
  // The value is left as it was.
  EXPECT_EQ(ASN1_TYPE_get_octetstring(t.get(), nullptr, 0), 2);
}

}  // namespace
