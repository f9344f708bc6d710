// Text and MPI forms, driven by the data file of known answers, and the
// parsers' treatment of their destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kat_file.h"
#include "bn_support.h"

namespace {

using bntest::Bn;
using bntest::hex;
using bntest::last_reason;
using bntest::text;

// Runs the hexadecimal, decimal and MPI conversions in both directions, mostly from a file of
// known answers. A case with a Write entry turns its Value into text or bytes; the others parse
// their Text and check the count, the value or the error. The separate tests cover parsing without
// a destination, refusal to write into the static one, a long decimal value and the options
// string.
std::string own_text(char *s) {
  std::string out = s != nullptr ? s : "(null)";
  CRYPTO_free(s, __FILE__, __LINE__);
  return out;
}

// The forms differ in what they return: the hexadecimal and decimal parsers give the number of
// characters used, while BN_asc2bn gives 1 on success. The Consumed entry of a case has to follow
// the form it names.
int parse(const std::string &form, BIGNUM **bn, const char *in) {
  if (form == "hex") return BN_hex2bn(bn, in);
  if (form == "dec") return BN_dec2bn(bn, in);
  return BN_asc2bn(bn, in);
}

TEST(BnText, KnownAnswers) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/bn/text_forms.txt");
  // Without a lower bound on the count, a file that yields no cases would let the loop pass
  // without checking anything.
  ASSERT_GT(cases.size(), 30u);
  for (const auto &c : cases) {
    ERR_clear_error();
    const std::string in = c.get("Text").value_or("");
    SCOPED_TRACE(in);
    if (c.has("Write")) {
      Bn v = hex(c.at("Value"));
      const std::string &form = c.at("Write");
      if (form == "hex") {
        EXPECT_EQ(own_text(BN_bn2hex(v.get())), in);
      } else if (form == "dec") {
        EXPECT_EQ(own_text(BN_bn2dec(v.get())), in);
      } else {
        // The first call, with a null buffer, only reports the size; the second fills a buffer of
        // exactly that size and must return the same number.
        const int n = BN_bn2mpi(v.get(), nullptr);
        std::vector<unsigned char> out(static_cast<size_t>(n));
        EXPECT_EQ(BN_bn2mpi(v.get(), out.data()), n);
        // The expected text is decoded and encoded again so that both sides use the same letter
        // case.
        EXPECT_EQ(qtest::hex(out.data(), out.size()), qtest::hex(qtest::unhex(in).data(), in.size() / 2));
      }
      continue;
    }
    const std::string &form = c.at("Read");
    if (form == "mpi") {
      const std::vector<unsigned char> bytes = qtest::unhex(in);
      Bn v(BN_mpi2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
      if (c.has("Error")) {
        EXPECT_EQ(v, nullptr);
        const char *func = nullptr;
        // The function name is only peeked at, so the error is still queued for last_reason, which
        // clears the queue.
        ERR_peek_last_error_func(&func);
        EXPECT_STREQ(func, "BN_mpi2bn");
        EXPECT_EQ(last_reason(), std::stoi(c.at("Error")));
      } else {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(text(v.get()), c.at("Value"));
        EXPECT_EQ(v->neg != 0, c.at("Value")[0] == '-');
      }
      continue;
    }
    // A null pointer asks the parser to allocate the number, which this loop then owns and frees
    // at its end. On failure it stays null, and BN_free accepts that.
    BIGNUM *v = nullptr;
    EXPECT_EQ(parse(form, &v, in.c_str()), std::stoi(c.at("Consumed")));
    if (c.has("Value")) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(text(v), c.at("Value"));
      // A zero must not carry a sign, even when the text has a minus in front.
      if (BN_is_zero(v)) {
        EXPECT_EQ(v->neg, 0);
      }
      // Parsing again into the same value overwrites it.
      EXPECT_EQ(parse(form, &v, in.c_str()), std::stoi(c.at("Consumed")));
      EXPECT_EQ(text(v), c.at("Value"));
    } else {
      EXPECT_EQ(v, nullptr) << "no value is made on failure";
    }
    BN_free(v);
  }
}

TEST(BnText, ParsersCountWithoutADestinationAndRefuseStaticData) {
  // With no destination the parsers still count what they would consume, the minus sign included:
  // "-123" gives 4.
  EXPECT_EQ(BN_hex2bn(nullptr, "abc"), 3);
  EXPECT_EQ(BN_dec2bn(nullptr, "-123"), 4);
  EXPECT_EQ(BN_hex2bn(nullptr, nullptr), 0);
  ERR_clear_error();
  // The shared constant one lives in static data. The cast only lets it be offered as a
  // destination; the parser must return 0, and the last check confirms that the constant still
  // holds 1.
  BIGNUM *one = const_cast<BIGNUM *>(BN_value_one());
  EXPECT_EQ(BN_hex2bn(&one, "5"), 0);
  const char *func = nullptr, *file = nullptr;
  ERR_peek_last_error_all(&file, nullptr, &func, nullptr, nullptr);
  EXPECT_STREQ(func, "BN_hex2bn");
  EXPECT_STREQ(file, "crypto/bn/bn_conv");
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_TRUE(BN_is_one(BN_value_one()));
}

TEST(BnText, LongValuesAndOptions) {
  // 2^200 in decimal, from its exact value.
  Bn p = bntest::make();
  ASSERT_EQ(BN_set_bit(p.get(), 200), 1);
  EXPECT_EQ(own_text(BN_bn2dec(p.get())), "1606938044258990275541962092341162602522202993782792835301376");
  BIGNUM *back = nullptr;
  // The return value is the number of digits read, 61 for 2^200.
  ASSERT_EQ(BN_dec2bn(&back, "1606938044258990275541962092341162602522202993782792835301376"), 61);
  EXPECT_EQ(BN_cmp(back, p.get()), 0);
  BN_free(back);
  const char *o = BN_options();
  EXPECT_STREQ(o, "bn(64,32)");
  // This compares pointers, not text: repeated calls must hand out the same string.
  EXPECT_EQ(BN_options(), o);
}

}  // namespace
