// A stream that keeps what it is given, records the size of every write,
// and refuses every write after `budget` of them.
#ifndef QUORIX_TESTS_SUPPORT_BIO_SINK_H
#define QUORIX_TESTS_SUPPORT_BIO_SINK_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"

namespace qtest {

struct Sink {
  std::string got;
  std::vector<int> writes;
  int budget = 1 << 30;
};

inline int sink_write(BIO *b, const char *data, int n) {
  auto *s = static_cast<Sink *>(BIO_get_data(b));
  if (s->budget == 0) return -1;
  --s->budget;
  s->writes.push_back(n);
  s->got.append(data, static_cast<size_t>(n));
  return n;
}

inline int sink_puts(BIO *b, const char *text) {
  return sink_write(b, text, static_cast<int>(std::strlen(text)));
}

class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    method_ = BIO_meth_new(0x81 | BIO_TYPE_SOURCE_SINK, "test sink");
    ASSERT_NE(method_, nullptr);
    ASSERT_EQ(BIO_meth_set_write(method_, sink_write), 1);
    ASSERT_EQ(BIO_meth_set_puts(method_, sink_puts), 1);
    bio_ = BIO_new(method_);
    ASSERT_NE(bio_, nullptr);
    BIO_set_data(bio_, &sink_);
    BIO_set_init(bio_, 1);
  }
  void TearDown() override {
    BIO_free(bio_);
    BIO_meth_free(method_);
  }
  void reset(int budget = 1 << 30) {
    sink_.got.clear();
    sink_.writes.clear();
    sink_.budget = budget;
  }
  // The number of writes a full run takes.
  int writes_taken() const { return static_cast<int>(sink_.writes.size()); }
  bool only_single_bytes() const {
    for (int n : sink_.writes)
      if (n != 1) return false;
    return true;
  }

  BIO_METHOD *method_ = nullptr;
  BIO *bio_ = nullptr;
  Sink sink_;
};

}  // namespace qtest

#endif
