// Printing a value in hexadecimal to a stream, and what happens when the
// stream stops taking characters part way through.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "tests/bn/bn_test_util.h"

namespace {

using bntest::hex;

// A sink that keeps what it is given and refuses everything after `budget`
// single writes; it records the size of every write.
struct Sink {
  std::string got;
  int budget = 1 << 20;
  bool only_single_bytes = true;
};

int sink_write(BIO *b, const char *data, int n) {
  auto *s = static_cast<Sink *>(BIO_get_data(b));
  if (n != 1) s->only_single_bytes = false;
  if (s->budget == 0) return -1;
  --s->budget;
  s->got.append(data, static_cast<size_t>(n));
  return n;
}

class BnPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    method_ = BIO_meth_new(0x80 | BIO_TYPE_SOURCE_SINK, "test sink");
    ASSERT_NE(method_, nullptr);
    ASSERT_EQ(BIO_meth_set_write(method_, sink_write), 1);
    bio_ = BIO_new(method_);
    ASSERT_NE(bio_, nullptr);
    BIO_set_data(bio_, &sink_);
    BIO_set_init(bio_, 1);
  }
  void TearDown() override {
    BIO_free(bio_);
    BIO_meth_free(method_);
  }

  BIO_METHOD *method_ = nullptr;
  BIO *bio_ = nullptr;
  Sink sink_;
};

TEST_F(BnPrint, WritesUpperCaseDigitsWithoutLeadingZeros) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"0F", "F"},
      {"-1", "-1"},
      {"0", "0"},
      {"-0", "0"},
      {"100000000", "100000000"},
      {"00000001FFFFFFFF", "1FFFFFFFF"},
      {"abcdef0123456789", "ABCDEF0123456789"},
      {"-10000000000000000000000000", "-10000000000000000000000000"},
  };
  for (const auto &c : cases) {
    sink_.got.clear();
    EXPECT_EQ(BN_print(bio_, hex(c.in).get()), 1) << c.in;
    EXPECT_EQ(sink_.got, c.out) << c.in;
  }
  EXPECT_TRUE(sink_.only_single_bytes);
}

TEST_F(BnPrint, AFailedWriteEndsThePrint) {
  bntest::Bn v = hex("-ABC");
  for (int budget = 0; budget < 4; ++budget) {
    sink_.got.clear();
    sink_.budget = budget;
    EXPECT_EQ(BN_print(bio_, v.get()), 0) << budget;
    EXPECT_EQ(sink_.got, std::string("-ABC").substr(0, static_cast<size_t>(budget)));
  }
  sink_.budget = 0;
  EXPECT_EQ(BN_print(bio_, hex("0").get()), 0);
}

}  // namespace
