/*
 * Checks the formatter behind BIO_snprintf by running each format into a small stack buffer and
 * comparing text and returned length. Where it agrees with the C library, `ours` and `theirs`
 * format the same value and the results must match; where it differs, the expected text is written
 * out. Later tests cover counts stored through pointers, unfinished formats and buffers too small
 * for the text, for which the answer is -1. The last test goes through the slot entry instead of
 * the public function.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/bio_print_slots.h"
#include "include/korvane/bio.h"

namespace {

// Formats with one argument of each kind, compared with the C library where
// both mean the same.
template <class T>
std::string ours(const char *format, T value) {
  // The value travels as a variable argument, so T must be the type the conversion reads. The
  // returned length leaves out the terminator and must equal the text's length, which also shows
  // that nothing was cut.
  char buf[256];
  int n = BIO_snprintf(buf, sizeof buf, format, value);
  EXPECT_GE(n, 0) << format;
  EXPECT_EQ(static_cast<size_t>(n), std::string(buf).size()) << format;
  return buf;
}

template <class T>
std::string theirs(const char *format, T value) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

TEST(BioFormat, IntegersAgreeWithTheCLibrary) {
  const char *formats[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d",
                           "%-8.3d|", "%u", "%x", "%X", "%#x", "%o", "%#o", "%10x", "%-#10x|"};
  // The smallest int is written as a difference because 2147483648 does not fit an int. Under %u,
  // %x and %o the negative values show as their unsigned bits.
  const int values[] = {0, 1, -1, 42, -42, 255, 8, 2147483647, -2147483647 - 1};
  for (const char *f : formats)
    for (int v : values) {
      if (v == 0 && (std::string(f).find('#') != std::string::npos ||
                     std::string(f).find(".3") != std::string::npos))
        continue;  // the alternate form and precision of 0 differ on purpose
      EXPECT_EQ(ours(f, v), theirs(f, v)) << f << " " << v;
    }
}

TEST(BioFormat, WideIntegersTakeTheirOwnArgumentSize) {
  // The last two values expose a formatter that reads only 32 bits: 4294967296 would print as 0
  // and -4294967297 as -1.
  const long long big[] = {0, 1, -1, 9223372036854775807LL, -9223372036854775807LL - 1,
                           4294967296LL, -4294967297LL};
  for (long long v : big) {
    EXPECT_EQ(ours("%lld", v), theirs("%lld", v));
    EXPECT_EQ(ours("%llx", v), theirs("%llx", v));
    EXPECT_EQ(ours("%jd", static_cast<intmax_t>(v)), theirs("%jd", static_cast<intmax_t>(v)));
    // %q is no standard C length, so the library is asked with %lld instead.
    EXPECT_EQ(ours("%qd", v), theirs("%lld", v));
  }
  EXPECT_EQ(ours("%llu", 18446744073709551615ULL), "18446744073709551615");
  EXPECT_EQ(ours("%zu", static_cast<size_t>(4000000000u)), "4000000000");
  EXPECT_EQ(ours("%lu", 4000000000UL), "4000000000");
  EXPECT_EQ(ours("%ld", -5L), "-5");
  // %h cuts the promoted int back to 16 bits: 70000 - 65536 = 4464, 65537 leaves 1, and 0x8000 is
  // the lowest short.
  EXPECT_EQ(ours("%hd", 70000), "4464");
  EXPECT_EQ(ours("%hu", 65537), "1");
  EXPECT_EQ(ours("%hd", 0x8000), "-32768");
}

TEST(BioFormat, TextsCharactersAndPercent) {
  const char *formats[] = {"%s", "%10s", "%-10s|", "%.2s", "%8.2s", "%-8.2s|", "%.0s"};
  for (const char *f : formats) EXPECT_EQ(ours(f, "abcdef"), theirs(f, "abcdef")) << f;
  EXPECT_EQ(ours("%c", 'q'), "q");
  // The helper always passes a value; here no conversion takes it, and the extra argument is
  // ignored.
  EXPECT_EQ(ours("100%%", 0), "100%");
  // Compared with fixed text, since a null %s is undefined in the C library.
  EXPECT_EQ(ours("%s", static_cast<const char *>(nullptr)), "<NULL>");
}

TEST(BioFormat, StarTakesWidthAndPrecisionFromArguments) {
  char buf[64];
  // Each star takes its int before the value it shapes: 5 then 42, 2 then "abcdef", 4 then "x".
  // The three parts are 7, 4 and 6 characters, 17 together.
  ASSERT_EQ(BIO_snprintf(buf, sizeof buf, "[%*d][%.*s][%*s]", 5, 42, 2, "abcdef", 4, "x"), 17);
  EXPECT_STREQ(buf, "[   42][ab][   x]");
}

TEST(BioFormat, RealsThatAgreeWithTheCLibrary) {
  const char *formats[] = {"%f", "%.2f", "%5.2f", "%-8.1f|", "%08.3f", "%+.1f", "% .0f", "%e",
                           "%.3e", "%E", "%g", "%G", "%.3g"};
  // No value is 0 or a power of ten; those go into the table of the next test, where results can
  // differ.
  const double values[] = {3.14159, 0.7, -2.3, 12345.678, 1.5, 0.000123, 271828.0};
  for (const char *f : formats)
    for (double v : values) EXPECT_EQ(ours(f, v), theirs(f, v)) << f << " " << v;
}

struct Fixed {
  const char *format;
  double value;
  const char *expected;
};

// Where the fixed method differs from the C library, on purpose.
TEST(BioFormat, RealsKeepTheirOwnMethod) {
  // In the first row 100 comes out as 10 times 10^1, because the scaling stops while the mantissa
  // is still 10; 1000000 under %g gives 10e+05 the same way.
  const Fixed cases[] = {
      {"%e", 100.0, "10.000000e+01"},      // the mantissa may reach 10
      {"%e", -0.5, "-5.000000e-01"},
      {"%e", 12345.678, "1.234568e+04"},
      {"%g", 0.0001, "0.0001"},
      {"%g", 0.00001, "1e-05"},
      {"%g", 100000.0, "100000"},
      {"%g", 1000000.0, "10e+05"},
      {"%.12f", 0.5, "0.500000000000"},     // 9 computed digits, then zeros
      {"%.12f", 1.0 / 3.0, "0.333333333000"},
      {"%#.0f", 2.0, "2."},
      {"%f", 0.0, "0.000000"},
      {"%g", 0.0, "0"},
      {"%Lf", 0.0, "0.000000"},
  };
  for (const Fixed &c : cases) {
    char buf[64];
    // An L conversion reads a long double, so the argument has to be cast to match; passing a
    // double there would be undefined.
    int n = c.format[1] == 'L' ? BIO_snprintf(buf, sizeof buf, c.format, static_cast<long double>(c.value))
                               : BIO_snprintf(buf, sizeof buf, c.format, c.value);
    EXPECT_STREQ(buf, c.expected) << c.format << " " << c.value;
    EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()));
  }
}

TEST(BioFormat, RealsWithoutAnIntegerPartBelowTwoToThe32Fail) {
  char buf[64];
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%f", 5e9), -1);
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "ab%f", 4294967296.0), -1);
  // Text ahead of the failing conversion stays in the buffer, terminated, although the answer is
  // -1.
  EXPECT_STREQ(buf, "ab");
  // The largest whole number accepted by %f, one below 2 to the 32nd: 10 digits, the point and 6
  // decimals make 17.
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%f", 4294967295.0), 17);
  EXPECT_STREQ(buf, "4294967295.000000");
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%e", 5e9), 12);  // the mantissa is small
  // The product overflows to infinity, and infinity minus itself is a NaN; neither can be scaled
  // to a mantissa.
  const double inf = 1e308 * 10.0;
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%e", inf), -1);
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%g", inf - inf), -1);
}

TEST(BioFormat, IntegerDeviationsFromTheCLibrary) {
  char buf[64];
  // 0 always gives a digit, and the alternate form always its prefix.
  BIO_snprintf(buf, sizeof buf, "[%.0d][%#x][%#o]", 0, 0u, 0u);
  EXPECT_STREQ(buf, "[0][0x0][00]");
  BIO_snprintf(buf, sizeof buf, "%#X", 255u);
  EXPECT_STREQ(buf, "0xFF");
  BIO_snprintf(buf, sizeof buf, "%05d|%-6d|%+d", -42, 42, 5);
  // The width of 5 includes the sign, so the zeros go between the minus and the digits: "-0042".
  EXPECT_STREQ(buf, "-0042|42    |+5");
  int v = 0x1234;
  BIO_snprintf(buf, sizeof buf, "%p", static_cast<void *>(&v));
  char expect[64];
  // The expected text is built from the address as an integer, because the form of the C library's
  // own %p differs between platforms.
  std::snprintf(expect, sizeof expect, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&v)));
  EXPECT_STREQ(buf, expect);
}

TEST(BioFormat, CountsAreStoredWhereAsked) {
  char buf[64];
  int n = -1;
  short s = -1;
  long long ll = -1;
  // Each %n stores the characters produced so far, in the size its length names: 3 after "abc", 5
  // after "de", 6 after "f". It adds nothing to the output itself.
  ASSERT_EQ(BIO_snprintf(buf, sizeof buf, "abc%nde%hnf%lln", &n, &s, &ll), 6);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(ll, 6);
}

TEST(BioFormat, OddFormatEndingsStopAtTheEnd) {
  char buf[64];
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "ab%"), 2);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "ab%5.3l"), 2);
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "ab%w"), 2);
  // No arguments are passed, so the unknown conversions must not fetch any. %w swallows the x
  // after it, %y just itself, which leaves "abc".
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "a%wxb%yc"), 3);
  EXPECT_STREQ(buf, "abc");
}

TEST(BioFormat, SmallBuffersTruncateAndAnswerMinusOne) {
  // Room for four characters and the terminator: "abcd" fits exactly, while a fifth character
  // turns the answer into -1 and the text is cut but still terminated.
  char buf[5];
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%s", "abcdef"), -1);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%s", "abc"), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "abcd"), 4);
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "abcde"), -1);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(BIO_snprintf(buf, sizeof buf, "%d", 123456), -1);
  EXPECT_STREQ(buf, "1234");
  buf[0] = 'z';
  // With size 0 not even the terminator may be written, so the 'z' has to survive; with size 1 the
  // terminator is all that fits.
  EXPECT_EQ(BIO_snprintf(buf, 0, "x"), -1);
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(BIO_snprintf(buf, 1, "x"), -1);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(BIO_snprintf(buf, 1, ""), 0);
}

TEST(BioFormat, TheSlotEntryHandsItsArgumentsOn) {
  Interface self{};  // no environment: the implicit opener's data
  char buf[32];
  // 2 to the 40th needs more than 32 bits, so a wrong argument width on the way through the slot
  // would show. "n=" and 13 digits make 15.
  EXPECT_EQ(krvn::bio::slot_snprintf(&self, buf, sizeof buf, "%s=%lld", "n", 1LL << 40), 15);
  EXPECT_STREQ(buf, "n=1099511627776");
}

}  // namespace
