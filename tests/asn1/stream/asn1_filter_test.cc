// The "asn1" filter: one TLV per write, prefix and suffix bytes, flushing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "stream_items.h"

namespace {

// A filter pushed on a memory stream; frees both.
struct FilterChain {
  // Must stay declared before filter, whose initializer uses it, since members are set up in the
  // order of declaration.
  BIO *mem = BIO_new(BIO_s_mem());
  BIO *filter = BIO_push(BIO_new(BIO_f_asn1()), mem);
  // Freeing from the head takes the memory stream along, so mem must be read before the chain goes
  // out of scope.
  ~FilterChain() { BIO_free_all(filter); }
};

struct WriteCase {
  const char *what;
  std::vector<int> writes;  // lengths; the bytes are 0x00, 0x01, ...
  std::string expected;     // hex of everything the filter wrote
};

std::vector<unsigned char> counting_bytes(int n) {
  std::vector<unsigned char> v(static_cast<size_t>(n));
  // The value wraps after 0xFF, so byte 256 of a long run is 0x00 again.
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  return v;
}

std::string counting_hex(int n) {
  const auto v = counting_bytes(n);
  return to_hex(v.data(), v.size());
}

class FilterWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FilterWrites, EachWriteIsOneOctetStringTlv) {
  FilterChain c;
  for (int n : GetParam().writes) {
    const auto bytes = counting_bytes(n);
    // The result counts content bytes and leaves out the header the filter adds in front.
    EXPECT_EQ(BIO_write(c.filter, bytes.data(), n), n);
  }
  EXPECT_EQ(mem_hex(c.mem), GetParam().expected);
  EXPECT_EQ(BIO_flush(c.filter), 1) << "without suffix the flush passes through";
}

// Lengths up to 127 fit in one byte, so 127 is 7F. From 128 on, a first byte tells how many length
// bytes follow: 200 is 81 C8 and 300, or 0x012C, is 82 01 2C.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FilterWrites,
    ::testing::Values(
        WriteCase{"3_then_200", {3, 200}, "0403000102" "0481C8" + counting_hex(200)},
        WriteCase{"one_byte", {1}, "040100"},
        WriteCase{"long_form_two_octets", {300}, "0482012C" + counting_hex(300)},
        WriteCase{"127_short_form", {127}, "047F" + counting_hex(127)},
        WriteCase{"128_long_form", {128}, "048180" + counting_hex(128)}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(Asn1Filter, EmptyPutsWritesAnEmptyTlvAndStaysReady) {
  FilterChain c;
  EXPECT_GE(BIO_puts(c.filter, ""), 0);
  EXPECT_EQ(BIO_puts(c.filter, "ab"), 2);
  // 0400 is the empty string and 0402 the header of "ab", so the empty one did not upset the next
  // header.
  EXPECT_EQ(mem_hex(c.mem), "04000402" "6162");
}

TEST(Asn1Filter, FlushBeforeAnyWriteAndWritesAfterTheFlush) {
  FilterChain c;
  EXPECT_EQ(BIO_flush(c.filter), 0) << "nothing written yet";
  EXPECT_EQ(BIO_write(c.filter, "x", 1), 1);
  // A flush after data ends the output even when no suffix is set, which is why the write that
  // follows gives 0 and "y" never shows up in the stream.
  EXPECT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(BIO_write(c.filter, "y", 1), 0) << "nothing may follow the flush";
  EXPECT_EQ(BIO_flush(c.filter), 1) << "later flushes pass through";
  EXPECT_EQ(mem_hex(c.mem), "040178");
}

TEST(Asn1Filter, WithoutNextStreamNothingHappens) {
  BIO *filter = BIO_new(BIO_f_asn1());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(BIO_method_type(filter), 0x216);
  EXPECT_STREQ(BIO_method_name(filter), "asn1");
  EXPECT_EQ(BIO_write(filter, "x", 1), 0);
  EXPECT_EQ(BIO_flush(filter), 0);
  EXPECT_EQ(BIO_ctrl(filter, BIO_CTRL_PENDING, 0, nullptr), 0);
  BIO_free(filter);
}

// ---- prefix and suffix ----

struct PsLog {
  std::vector<std::string> calls;
  // Zero makes prefix_cb and suffix_cb fail, after they have logged the call.
  int setup_result = 1;
};
// Global because the callbacks are plain functions without access to the fixture. It has to be
// reset before a test, or calls from earlier ones would still be in the list.
PsLog g_ps;

unsigned char kPrefixBytes[] = {0x30, 0x80};
unsigned char kSuffixBytes[] = {0x00, 0x00};

// parg is the address of the stored argument, not the argument itself, hence the double pointer. A
// test that lets this run must set BIO_C_SET_EX_ARG first, as the text behind it is read at once.
int prefix_cb(BIO *, unsigned char **pbuf, int *plen, void *parg) {
  g_ps.calls.push_back("prefix:" + std::string(*static_cast<const char **>(parg)));
  if (g_ps.setup_result == 0) return 0;
  *pbuf = kPrefixBytes;
  *plen = 2;
  return 1;
}
int suffix_cb(BIO *, unsigned char **pbuf, int *plen, void *) {
  g_ps.calls.push_back("suffix");
  if (g_ps.setup_result == 0) return 0;
  *pbuf = kSuffixBytes;
  *plen = 2;
  return 1;
}
int empty_cb(BIO *, unsigned char **, int *plen, void *) {
  g_ps.calls.push_back("empty");
  *plen = 0;
  return 1;
}
// The producers hand out static arrays, so nothing is released here and the call is merely logged.
int free_cb(BIO *, unsigned char **pbuf, int *plen, void *) {
  g_ps.calls.push_back("free");
  *pbuf = nullptr;
  *plen = 0;
  return 1;
}

class Asn1FilterExtra : public ::testing::Test {
 protected:
  // The chain of an earlier test may log its free calls while being destroyed, after that test's
  // checks. Starting with a new log drops them.
  void SetUp() override { g_ps = PsLog{}; }
  FilterChain c;
  const char *arg = "ctx";
};

TEST_F(Asn1FilterExtra, PrefixBeforeFirstTlvAndSuffixAtFlush) {
  ASSERT_EQ(BIO_asn1_set_prefix(c.filter, prefix_cb, free_cb), 1);
  ASSERT_EQ(BIO_asn1_set_suffix(c.filter, suffix_cb, free_cb), 1);
  ASSERT_EQ(BIO_ctrl(c.filter, BIO_C_SET_EX_ARG, 0, const_cast<char *>(arg)), 1);
  EXPECT_EQ(BIO_write(c.filter, "ab", 2), 2);
  EXPECT_EQ(BIO_write(c.filter, "c", 1), 1);
  EXPECT_EQ(BIO_flush(c.filter), 1);
  // The prefix comes once, before the first string, and the second write adds just its own 0401
  // header. The suffix waits for the flush.
  EXPECT_EQ(mem_hex(c.mem), "3080" "04026162" "040163" "0000");
  // The prefix is freed as soon as it is written out, before the suffix is even asked for.
  EXPECT_EQ(g_ps.calls, (std::vector<std::string>{"prefix:ctx", "free", "suffix", "free"}));
}

TEST_F(Asn1FilterExtra, ProducersWithoutBytesSkipTheCopyStates) {
  ASSERT_EQ(BIO_asn1_set_prefix(c.filter, empty_cb, free_cb), 1);
  ASSERT_EQ(BIO_asn1_set_suffix(c.filter, empty_cb, free_cb), 1);
  EXPECT_EQ(BIO_write(c.filter, "a", 1), 1);
  EXPECT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(mem_hex(c.mem), "040161");
  // With a length of 0 there is nothing to copy, so the free functions are not called by the write
  // or the flush.
  EXPECT_EQ(g_ps.calls, (std::vector<std::string>{"empty", "empty"}));
}

TEST_F(Asn1FilterExtra, FailingProducersFailWriteAndFlush) {
  g_ps.setup_result = 0;
  ASSERT_EQ(BIO_asn1_set_prefix(c.filter, prefix_cb, nullptr), 1);
  ASSERT_EQ(BIO_ctrl(c.filter, BIO_C_SET_EX_ARG, 0, const_cast<char *>(arg)), 1);
  // The failure is final, so no retry is signalled and a caller that loops on retries will stop.
  EXPECT_EQ(BIO_write(c.filter, "a", 1), -1);
  EXPECT_FALSE(BIO_should_retry(c.filter));

  // Needs a chain of its own, because the write on the first one already fails at the prefix. Here
  // the write goes through and the missing suffix is noticed at the flush, by which time the
  // string has been written.
  FilterChain d;
  ASSERT_EQ(BIO_asn1_set_suffix(d.filter, suffix_cb, nullptr), 1);
  EXPECT_EQ(BIO_write(d.filter, "a", 1), 1);
  EXPECT_EQ(BIO_flush(d.filter), 0);
  EXPECT_EQ(mem_hex(c.mem), "");
  EXPECT_EQ(mem_hex(d.mem), "040161");
}

TEST_F(Asn1FilterExtra, ControlsReportWhatWasSet) {
  asn1_ps_func *f = nullptr, *ff = nullptr;
  ASSERT_EQ(BIO_asn1_set_prefix(c.filter, prefix_cb, free_cb), 1);
  ASSERT_EQ(BIO_asn1_set_suffix(c.filter, suffix_cb, nullptr), 1);
  EXPECT_EQ(BIO_asn1_get_prefix(c.filter, &f, &ff), 1);
  EXPECT_EQ(f, &prefix_cb);
  EXPECT_EQ(ff, &free_cb);
  EXPECT_EQ(BIO_asn1_get_suffix(c.filter, &f, &ff), 1);
  EXPECT_EQ(f, &suffix_cb);
  EXPECT_EQ(ff, nullptr);
  void *got = nullptr;
  ASSERT_EQ(BIO_ctrl(c.filter, BIO_C_SET_EX_ARG, 0, const_cast<char *>(arg)), 1);
  EXPECT_EQ(BIO_ctrl(c.filter, BIO_C_GET_EX_ARG, 0, &got), 1);
  EXPECT_EQ(got, arg);

  // A stream that is not the filter leaves the outputs alone.
  asn1_ps_func *untouched = &empty_cb;
  // The memory stream does not know this control, so the caller's variable must keep its value.
  EXPECT_LE(BIO_asn1_get_prefix(c.mem, &untouched, &ff), 0);
  EXPECT_EQ(untouched, &empty_cb);
}

// The controls that read or fill a caller's record refuse a missing one
// and leave what was set before in place.
TEST_F(Asn1FilterExtra, RecordControlsWithoutARecordFail) {
  ASSERT_EQ(BIO_asn1_set_prefix(c.filter, prefix_cb, free_cb), 1);
  ASSERT_EQ(BIO_asn1_set_suffix(c.filter, suffix_cb, free_cb), 1);
  ASSERT_EQ(BIO_ctrl(c.filter, BIO_C_SET_EX_ARG, 0, const_cast<char *>(arg)), 1);
  for (int cmd : {BIO_C_SET_PREFIX, BIO_C_GET_PREFIX, BIO_C_SET_SUFFIX, BIO_C_GET_SUFFIX,
                  BIO_C_GET_EX_ARG})
    EXPECT_EQ(BIO_ctrl(c.filter, cmd, 0, nullptr), 0) << cmd;
  EXPECT_EQ(BIO_write(c.filter, "a", 1), 1);
  EXPECT_EQ(BIO_flush(c.filter), 1);
  EXPECT_EQ(mem_hex(c.mem), "3080" "040161" "0000");
  EXPECT_EQ(g_ps.calls, (std::vector<std::string>{"prefix:ctx", "free", "suffix", "free"}));
}

// Nothing is written, so the producers never run, yet releasing the filter still calls both free
// functions. Such a function must therefore cope with bytes that were never produced.
TEST_F(Asn1FilterExtra, ReleaseRunsBothFreeFunctions) {
  {
    // The inner block destroys the chain before the log is compared.
    FilterChain d;
    ASSERT_EQ(BIO_asn1_set_prefix(d.filter, prefix_cb, free_cb), 1);
    ASSERT_EQ(BIO_asn1_set_suffix(d.filter, suffix_cb, free_cb), 1);
  }
  EXPECT_EQ(g_ps.calls, (std::vector<std::string>{"free", "free"}));
}

// ---- a next stream that takes a few bytes at a time ----

struct TrickleCase {
  const char *what;
  int step;
};

class FilterOverTrickle : public ::testing::TestWithParam<TrickleCase> {};

TEST_P(FilterOverTrickle, PartialWritesContinueTheSameTlv) {
  // This suite has no SetUp to reset the log.
  g_ps = PsLog{};
  BIO *mem = BIO_new(BIO_s_mem());
  BIO *filter = BIO_push(BIO_new(BIO_f_asn1()), trickle_sink(mem, GetParam().step, -1));
  ASSERT_EQ(BIO_asn1_set_prefix(filter, prefix_cb, nullptr), 1);
  ASSERT_EQ(BIO_asn1_set_suffix(filter, suffix_cb, nullptr), 1);
  const char *arg = "t";
  ASSERT_EQ(BIO_ctrl(filter, BIO_C_SET_EX_ARG, 0, const_cast<char *>(arg)), 1);
  const auto bytes = counting_bytes(300);
  for (int len : {300, 5}) {
    int done = 0;
    // At least one byte is taken per round, so 300 rounds are enough and the bound just stops a
    // filter that hangs.
    for (int guard = 0; done < len && guard < 1000; ++guard) {
      // The caller passes on what is left, and the filter must take it as the rest of the string
      // it has begun instead of starting a new header.
      const int r = BIO_write(filter, bytes.data() + done, len - done);
      ASSERT_GT(r, 0);
      done += r;
    }
    EXPECT_EQ(done, len);
  }
  EXPECT_EQ(BIO_flush(filter), 1);
  // The header holds the full length of the first attempt, 300, although it went out in small
  // pieces. The five bytes get a header of their own because the string before them was complete.
  EXPECT_EQ(mem_hex(mem), "3080" "0482012C" + counting_hex(300) + "0405" + counting_hex(5) + "0000");
  BIO_free_all(filter);
  // The memory stream stands behind the sink and is not part of the chain, so it is freed
  // separately.
  BIO_free(mem);
}

INSTANTIATE_TEST_SUITE_P(Steps, FilterOverTrickle,
                         ::testing::Values(TrickleCase{"one", 1}, TrickleCase{"three", 3},
                                           TrickleCase{"seven", 7}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(Asn1Filter, ARefusingNextStreamEndsTheWriteWithItsResult) {
  BIO *mem = BIO_new(BIO_s_mem());
  // The sink would take 100 bytes at a time but refuses after three in total.
  BIO *filter = BIO_push(BIO_new(BIO_f_asn1()), trickle_sink(mem, 100, 3));
  EXPECT_EQ(BIO_write(filter, "abcd", 4), 1) << "header 04 04 and one content byte went out";
  // The rest of the string is offered again, and the refusal of the sink comes back unchanged.
  // Nothing more reaches the memory stream.
  EXPECT_EQ(BIO_write(filter, "bcd", 3), -1);
  EXPECT_EQ(mem_hex(mem), "040461");
  BIO_free_all(filter);
  BIO_free(mem);
}

}  // namespace
