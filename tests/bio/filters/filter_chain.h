// A filter in front of a memory stream, freed together, and the memory
// stream's contents as a string.
#ifndef QUORIX_TESTS_BIO_FILTERS_FILTER_CHAIN_H
#define QUORIX_TESTS_BIO_FILTERS_FILTER_CHAIN_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bio.h"

namespace filtertest {

struct Chain {
  BIO *filter;
  BIO *mem;
  explicit Chain(const BIO_METHOD *m, BIO *next = BIO_new(BIO_s_mem())) : filter(BIO_new(m)), mem(next) {
    EXPECT_NE(filter, nullptr);
    EXPECT_NE(mem, nullptr);
    BIO_push(filter, mem);
  }
  ~Chain() { BIO_free_all(filter); }
  Chain(const Chain &) = delete;
  Chain &operator=(const Chain &) = delete;

  std::string stored() const {
    char *p = nullptr;
    const long n = BIO_get_mem_data(mem, &p);
    return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
  }
  int write(const std::string &s) const { return BIO_write(filter, s.data(), static_cast<int>(s.size())); }
  // Reads until the chain reports the end (or a failure), in pieces of `piece`.
  std::string read_all(int piece, int *last = nullptr) const {
    std::string out;
    std::string buf(static_cast<size_t>(piece), '\0');
    int n;
    while ((n = BIO_read(filter, buf.data(), piece)) > 0) out.append(buf.data(), static_cast<size_t>(n));
    if (last != nullptr) *last = n;
    return out;
  }
};

// A memory stream that hands out `text` and then reports the end.
inline BIO *source(const std::string &text) {
  BIO *b = BIO_new(BIO_s_mem());
  BIO_write(b, text.data(), static_cast<int>(text.size()));
  BIO_set_mem_eof_return(b, 0);
  return b;
}

// A next stage under the test's control: it records every write's size,
// takes at most `write_room` bytes in all (then answers 0, or -1 with a
// retry when `retry` is set), and hands out `input` in pieces of at most
// `read_piece`, asking for a retry once it is empty when `retry` is set.
struct Stage {
  std::string got;
  std::vector<int> writes;
  long write_room = 1L << 30;
  std::string input;
  int read_piece = 1 << 30;
  bool retry = false;
  int flushes = 0;
};

class StageBio {
 public:
  StageBio() : method_(BIO_meth_new(0x7E | BIO_TYPE_SOURCE_SINK, "test stage")) {
    BIO_meth_set_write(method_, write);
    BIO_meth_set_read(method_, read);
    BIO_meth_set_ctrl(method_, ctrl);
  }
  ~StageBio() { BIO_meth_free(method_); }
  StageBio(const StageBio &) = delete;
  StageBio &operator=(const StageBio &) = delete;
  // A new stream over `s`, owned by the chain it is pushed on.
  BIO *make(Stage *s) const {
    BIO *b = BIO_new(method_);
    BIO_set_data(b, s);
    BIO_set_init(b, 1);
    return b;
  }

 private:
  static Stage *of(BIO *b) { return static_cast<Stage *>(BIO_get_data(b)); }
  static int write(BIO *b, const char *d, int n) {
    Stage *s = of(b);
    BIO_clear_retry_flags(b);
    const int take = static_cast<int>(std::min<long>(n, s->write_room));
    if (take == 0) {
      if (!s->retry) return 0;
      BIO_set_retry_write(b);
      return -1;
    }
    s->write_room -= take;
    s->writes.push_back(take);
    s->got.append(d, static_cast<size_t>(take));
    return take;
  }
  static int read(BIO *b, char *d, int n) {
    Stage *s = of(b);
    BIO_clear_retry_flags(b);
    const int give = std::min({n, s->read_piece, static_cast<int>(s->input.size())});
    if (give == 0) {
      if (!s->retry) return 0;
      BIO_set_retry_read(b);
      return -1;
    }
    std::memcpy(d, s->input.data(), static_cast<size_t>(give));
    s->input.erase(0, static_cast<size_t>(give));
    return give;
  }
  static long ctrl(BIO *b, int cmd, long, void *) {
    if (cmd == BIO_CTRL_FLUSH) ++of(b)->flushes;
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
  }
  BIO_METHOD *method_;
};

}  // namespace filtertest

#endif
