/*
 * Drives the filter BIOs one at a time, each pushed onto a memory stream or onto a small sink that
 * can refuse data. A test writes or reads at the top of the chain and compares the count it gets
 * back with what reached the bottom, seen through held() or through the sink's own fields. Output
 * may wait inside a filter, so many checks come in pairs, before and after a BIO_flush. Tests that
 * need failing allocations or controlled random draws set that up before they build their chain,
 * because the filters meet it while they work.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/err.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fixed_rand.h"
#include "tests/support/fresh_opener.h"

namespace {

// What the memory stream at the end of a chain holds, without consuming it.
std::string held(BIO *mem) {
  // BIO_get_mem_data hands out a pointer into the stream's own storage, so the bytes are copied
  // before a later write can move or extend them. A length of zero or below gives an empty string.
  char *data = nullptr;
  long n = BIO_get_mem_data(mem, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// Makes a single BIO_read, not a loop, so the result may be shorter than n; end of data and an
// error both come back as an empty string.
std::string read_n(BIO *b, int n) {
  std::string out(static_cast<size_t>(n), '\0');
  int got = BIO_read(b, out.data(), n);
  return got > 0 ? out.substr(0, static_cast<size_t>(got)) : std::string();
}

// A filter over a fresh memory stream; both freed with the chain.
struct Chain {
  // With no input the stream starts empty and takes writes. With input, -1 makes the length that
  // of the C string. The strings passed in are literals or are declared before the chain, so they
  // outlive it.
  explicit Chain(const BIO_METHOD *filter, const char *input = nullptr) {
    mem = input != nullptr ? BIO_new_mem_buf(input, -1) : BIO_new(BIO_s_mem());
    // BIO_push returns its first argument, so top is the filter. If the filter could not be made,
    // top would be the memory stream itself, which is what the top and mem comparisons in the
    // allocation test detect.
    top = BIO_push(BIO_new(filter), mem);
  }
  // Frees mem as well, since it hangs below top; a test must not free either one itself.
  ~Chain() { BIO_free_all(top); }
  BIO *top;
  BIO *mem;
};

TEST(BioBuffer, OutputWaitsForAFlushButBigWritesGoStraightThrough) {
  Chain c(BIO_f_buffer());
  EXPECT_EQ(BIO_write(c.top, "0123456789", 10), 10);
  EXPECT_EQ(held(c.mem), "");
  EXPECT_EQ(BIO_wpending(c.top), 10);
  EXPECT_EQ(BIO_ctrl(c.top, BIO_CTRL_INFO, 0, nullptr), 10);
  EXPECT_EQ(BIO_flush(c.top), 1);
  EXPECT_EQ(held(c.mem), "0123456789");

  // 5000 bytes are more than the 4096-byte default buffer holds and nothing is waiting, so they
  // reach the sink without a flush.
  Chain big(BIO_f_buffer());
  std::string text(5000, 'z');
  EXPECT_EQ(BIO_write(big.top, text.data(), 5000), 5000);
  EXPECT_EQ(held(big.mem).size(), 5000u);

  // A write that overflows waiting output delivers the full buffer first.
  Chain mixed(BIO_f_buffer());
  // The first 3000 bytes wait. The second write adds 1096 to fill the buffer to 4096, which is
  // delivered, and the other 1904 wait for the flush.
  std::string part(3000, 'p');
  EXPECT_EQ(BIO_write(mixed.top, part.data(), 3000), 3000);
  EXPECT_EQ(BIO_write(mixed.top, part.data(), 3000), 3000);
  EXPECT_EQ(held(mixed.mem).size(), 4096u);
  BIO_flush(mixed.top);
  EXPECT_EQ(held(mixed.mem), part + part);
}

TEST(BioBuffer, PeekLeavesTheBytesToRead) {
  Chain c(BIO_f_buffer(), "hello");
  // Zeroed so that the four peeked bytes are already terminated for the string comparison.
  char peek[8] = {};
  EXPECT_EQ(BIO_ctrl(c.top, BIO_CTRL_PEEK, 4, peek), 4);
  EXPECT_STREQ(peek, "hell");
  EXPECT_EQ(BIO_pending(c.top), 5);
  EXPECT_EQ(BIO_eof(c.top), 0);
  EXPECT_EQ(read_n(c.top, 10), "hello");
  EXPECT_EQ(BIO_eof(c.top), 1);
}

TEST(BioBuffer, LinesAndLineCounts) {
  Chain c(BIO_f_buffer(), "ab\ncd\nef");
  char buf[16];
  EXPECT_EQ(BIO_gets(c.top, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "ab\n");
  // The first line read pulled the whole input into the buffer, so the count is taken over
  // "cd\nef", which holds one newline.
  EXPECT_EQ(BIO_get_buffer_num_lines(c.top), 1);
  // A size of 2 leaves room for one character and the terminator, so the line is cut after "c" and
  // the next call returns the remaining "d\n".
  EXPECT_EQ(BIO_gets(c.top, buf, 2), 1);
  EXPECT_STREQ(buf, "c");
  EXPECT_EQ(BIO_gets(c.top, buf, sizeof buf), 2);
  EXPECT_EQ(BIO_gets(c.top, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(BIO_gets(c.top, buf, sizeof buf), 0);
}

// The input buffer is made at the first read that needs one: writing and
// flushing allocate nothing once the filter is made, and a read, a line
// read or preset data whose buffer cannot be made fail cleanly and work
// once it can.
TEST(BioBuffer, TheInputBufferIsMadeWhenFirstRead) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("crypto/bio/filter_buffer"), 1);
  Chain w(BIO_f_buffer()), r(BIO_f_buffer(), "line\nrest");
  ASSERT_NE(w.top, w.mem);
  ASSERT_NE(r.top, r.mem);
  // From here the watched allocation fails, until the value goes back to -1. Both filters already
  // exist, so what fails is the making of an input buffer.
  qtest::failing::after = 0;
  EXPECT_EQ(BIO_write(w.top, "flight", 6), 6);
  EXPECT_EQ(BIO_flush(w.top), 1);
  EXPECT_EQ(held(w.mem), "flight");
  char peeked[4];
  EXPECT_EQ(BIO_ctrl(w.top, BIO_CTRL_PEEK, sizeof peeked, peeked), 0) << "an empty filter peeks at nothing";

  char line[16];
  // None of these failures may consume input: once allocation works again, the line read below
  // still starts at "line\n".
  EXPECT_LT(BIO_read(r.top, line, 4), 0);
  EXPECT_LT(BIO_gets(r.top, line, sizeof line), 0);
  EXPECT_EQ(BIO_set_buffer_read_data(r.top, const_cast<char *>("preset"), 6), 0);
  qtest::failing::after = -1;
  ERR_clear_error();
  EXPECT_EQ(BIO_gets(r.top, line, sizeof line), 5);
  EXPECT_STREQ(line, "line\n");
  EXPECT_EQ(read_n(r.top, 4), "rest");
}

TEST(BioBuffer, SizesAndReadData) {
  Chain c(BIO_f_buffer());
  // A request below the default succeeds without shrinking the output buffer, which the 4000-byte
  // write then shows by waiting.
  EXPECT_EQ(BIO_set_buffer_size(c.top, 1024), 1);
  std::string text(5000, 'q');
  // Still 4096: a 5000-byte write bypasses, a 4000-byte one waits.
  EXPECT_EQ(BIO_write(c.top, text.data(), 4000), 4000);
  EXPECT_EQ(held(c.mem), "");
  BIO_flush(c.top);
  EXPECT_EQ(BIO_set_buffer_size(c.top, 8192), 1);
  EXPECT_EQ(BIO_write(c.top, text.data(), 5000), 5000);
  EXPECT_EQ(held(c.mem).size(), 4000u);  // 5000 now fits in the buffer
  BIO_flush(c.top);

  EXPECT_EQ(BIO_set_buffer_read_data(c.top, const_cast<char *>("preset"), 6), 1);
  EXPECT_EQ(read_n(c.top, 6), "preset");
  std::string big(9000, 'r');
  // 9000 bytes exceed even the 8192 set above, so the read side has to make room for preset data
  // of any such length.
  EXPECT_EQ(BIO_set_buffer_read_data(c.top, big.data(), 9000), 1);
  EXPECT_EQ(BIO_pending(c.top), 9000);

  // The copy is a chain of its own and needs its own free; c still frees the original.
  BIO *dup = BIO_dup_chain(c.top);
  ASSERT_NE(dup, nullptr);
  BIO_free_all(dup);
}

TEST(BioLineBuffer, ALineIsDeliveredWhole) {
  Chain c(BIO_f_linebuffer());
  EXPECT_EQ(BIO_write(c.top, "abc", 3), 3);
  EXPECT_EQ(held(c.mem), "");
  EXPECT_EQ(BIO_wpending(c.top), 3);
  EXPECT_EQ(BIO_write(c.top, "\n", 1), 1);
  EXPECT_EQ(held(c.mem), "abc\n");
  // The last newline in the piece decides: "x\ny\n" goes out and "z" waits for the flush.
  EXPECT_EQ(BIO_puts(c.top, "x\ny\nz"), 5);
  EXPECT_EQ(held(c.mem), "abc\nx\ny\n");
  EXPECT_EQ(BIO_flush(c.top), 1);
  EXPECT_EQ(held(c.mem), "abc\nx\ny\nz");

  // A piece longer than the buffer goes straight through.
  std::string text(12000, 'L');
  EXPECT_EQ(BIO_write(c.top, text.data(), 12000), 12000);
  // The 9 bytes are the earlier "abc\nx\ny\nz".
  EXPECT_EQ(held(c.mem).size(), 9u + 12000u);
}

// A sink that takes at most `room` bytes, then refuses with a retry; it
// remembers the length it was last offered.
struct Tight {
  // Space left. It shrinks with each accepted byte, and tests refill it to let a refused write
  // through.
  int room;
  // Set before the room check, so a refused offer is recorded too.
  int offered;
  static int write(BIO *b, const char *, int n) {
    Tight *t = static_cast<Tight *>(BIO_get_data(b));
    t->offered = n;
    // Clears the flags of an earlier refusal, or a write that succeeds now would still look like
    // one to retry.
    BIO_clear_retry_flags(b);
    if (t->room == 0) {
      BIO_set_retry_write(b);
      return -1;
    }
    // A partial take is a short count with no retry flag. With room 2 and 7 bytes offered it
    // returns 2, and the next call is refused.
    int take = n < t->room ? n : t->room;
    t->room -= take;
    return take;
  }
  // Answers 0 to pending queries, so a count seen at the top of the chain is the filter's own.
  static long ctrl(BIO *, int cmd, long, void *) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }
};

// `filter` in front of a tight sink with `room` bytes of space.
struct TightChain {
  TightChain(const BIO_METHOD *filter, int room) : t{room, 0} {
    m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tight");
    BIO_meth_set_write(m, Tight::write);
    BIO_meth_set_ctrl(m, Tight::ctrl);
    sink = BIO_new(m);
    // The sink keeps a pointer to the member t, so a TightChain must stay where it was built while
    // its chain lives.
    BIO_set_data(sink, &t);
    top = BIO_push(BIO_new(filter), sink);
  }
  ~TightChain() {
    // The chain goes first, because the sink still uses the method table while it is being freed.
    BIO_free_all(top);
    BIO_meth_free(m);
  }
  Tight t;
  BIO_METHOD *m;
  BIO *sink;
  BIO *top;
};

TEST(BioLineBuffer, AFailedDeliveryCountsOnlyWhatIsHeldOrGone) {
  TightChain c(BIO_f_linebuffer(), 2);
  BIO *lb = c.top;
  Tight &t = c.t;
  EXPECT_EQ(BIO_write(lb, "abcd", 4), 4);  // held
  // The line "ef\n" rides along with the waiting bytes; the sink takes 2 of
  // the 7, so everything is accounted for: 2 delivered, 5 still held.
  EXPECT_EQ(BIO_write(lb, "ef\n", 3), 3);
  EXPECT_EQ(BIO_wpending(lb), 5);
  // Now the sink refuses: nothing of the new piece may be counted.
  EXPECT_EQ(BIO_write(lb, "gh\n", 3), -1);
  EXPECT_TRUE(BIO_should_retry(lb));
  EXPECT_TRUE(BIO_should_write(lb));
  EXPECT_EQ(BIO_wpending(lb), 5);
  t.room = 100;
  EXPECT_EQ(BIO_write(lb, "gh\n", 3), 3);
  EXPECT_EQ(BIO_wpending(lb), 0);
}

TEST(BioPrefix, EveryLineGetsThePrefixAndIndent) {
  Chain c(BIO_f_prefix());
  EXPECT_EQ(BIO_set_prefix(c.top, "> "), 1);
  EXPECT_EQ(BIO_set_indent(c.top, 2), 1);
  EXPECT_EQ(BIO_get_indent(c.top), 2);
  // A refused indent leaves the old one in force, as the two-space indent in the output below
  // confirms.
  EXPECT_EQ(BIO_set_indent(c.top, -1), 0);
  EXPECT_EQ(BIO_write(c.top, "one\ntwo\n", 8), 8);
  // "thr" and "ee\n" form one line across two writes, so the filter must remember that it is in
  // mid-line and add the prefix once.
  EXPECT_EQ(BIO_write(c.top, "thr", 3), 3);
  EXPECT_EQ(BIO_write(c.top, "ee\n", 3), 3);
  EXPECT_EQ(BIO_puts(c.top, "four"), 4);
  EXPECT_EQ(held(c.mem), ">   one\n>   two\n>   three\n>   four");
  EXPECT_EQ(BIO_set_prefix(c.top, nullptr), 1);
  EXPECT_EQ(BIO_set_indent(c.top, 0), 1);
  // The leading newline ends the open "four" line; with prefix and indent removed the bytes go
  // through unchanged.
  EXPECT_EQ(BIO_write(c.top, "\nplain\n", 7), 7);
  EXPECT_EQ(held(c.mem), ">   one\n>   two\n>   three\n>   four\nplain\n");
}

TEST(BioReadBuffer, ReadsCanSeekBack) {
  Chain c(BIO_f_readbuffer(), "abcdef");
  EXPECT_EQ(read_n(c.top, 3), "abc");
  EXPECT_EQ(BIO_tell(c.top), 3);
  EXPECT_EQ(BIO_seek(c.top, 0), 1);
  EXPECT_EQ(read_n(c.top, 6), "abcdef");
  // The input has 6 bytes, so 7 lies past what was buffered and is refused. Seeking to 2 then
  // leaves 6 - 2 = 4 bytes pending.
  EXPECT_EQ(BIO_seek(c.top, 7), 0);
  EXPECT_EQ(BIO_seek(c.top, 2), 1);
  EXPECT_EQ(BIO_pending(c.top), 4);
  // This filter does not take output. The refused writes leave the read position alone, so the
  // next read starts at "c".
  EXPECT_EQ(BIO_write(c.top, "x", 1), 0);
  EXPECT_EQ(BIO_puts(c.top, "x"), 0);
  EXPECT_EQ(read_n(c.top, 10), "cdef");
  EXPECT_EQ(BIO_eof(c.top), 1);
}

TEST(BioReadBuffer, LinesStayBufferedToo) {
  std::string text(5000, 'x');
  text += "\nend\n";
  Chain c(BIO_f_readbuffer(), text.c_str());
  std::string line(6000, '\0');
  EXPECT_EQ(BIO_gets(c.top, line.data(), 6000), 5001);
  char buf[8];
  EXPECT_EQ(BIO_gets(c.top, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "end\n");
  // The long line was kept after it was read: from offset 4998 two of its 5000 x's and the newline
  // remain, 3 bytes.
  EXPECT_EQ(BIO_seek(c.top, 4998), 1);
  EXPECT_EQ(BIO_gets(c.top, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "xx\n");
}

TEST(BioNbioTest, ShortTransfersAndRetries) {
  qtest::FixedRand fixed;
  std::string text(4000, 'n');
  Chain r(BIO_f_nbio_test(), text.c_str());
  int refusals = 0;
  size_t total = 0;
  // The bound keeps a filter that refuses forever from hanging the test. At 7 bytes a read at
  // most, 4000 bytes take at least 572 reads.
  for (int i = 0; i < 2000 && total < text.size(); ++i) {
    char buf[64];
    int got = BIO_read(r.top, buf, sizeof buf);
    ASSERT_LE(got, 7);
    if (got < 0) {
      ++refusals;
      EXPECT_TRUE(BIO_should_retry(r.top));
      EXPECT_TRUE(BIO_should_read(r.top));
    } else {
      total += static_cast<size_t>(got);
    }
  }
  EXPECT_EQ(total, text.size());
  EXPECT_GT(refusals, 0);

  Chain w(BIO_f_nbio_test());
  total = 0;
  for (int i = 0; i < 4000 && total < text.size(); ++i) {
    // Offers everything not yet accepted. A refusal leaves total as it was, so the same bytes are
    // offered again and the sink ends up with the text in order.
    int put = BIO_write(w.top, text.data() + total, static_cast<int>(text.size() - total));
    ASSERT_LE(put, 7);
    if (put > 0) total += static_cast<size_t>(put);
  }
  EXPECT_EQ(held(w.mem), text);
  EXPECT_EQ(BIO_ctrl(w.top, BIO_CTRL_DUP, 0, nullptr), 0);
}

TEST(BioNbioTest, AFailedDrawFailsTheTransfer) {
  qtest::FixedRand fixed;
  Chain r(BIO_f_nbio_test(), "text");
  // Makes the next random draw fail; it is armed again below for the write.
  qtest::fixed_rand::fail_call(1);
  char buf[8];
  EXPECT_EQ(BIO_read(r.top, buf, sizeof buf), -1);
  EXPECT_FALSE(BIO_should_retry(r.top)) << "a failure, not a refusal";
  Chain w(BIO_f_nbio_test());
  qtest::fixed_rand::fail_call(1);
  EXPECT_EQ(BIO_write(w.top, "text", 4), -1);
  EXPECT_FALSE(BIO_should_retry(w.top));
  EXPECT_EQ(held(w.mem), "");
}

TEST(BioNbioTest, ARefusedWriteIsOfferedAgainWithTheSameLength) {
  qtest::FixedRand fixed;
  TightChain c(BIO_f_nbio_test(), 0);
  BIO *nb = c.top;
  Tight &t = c.t;
  int retried = 0;
  for (int i = 0; i < 200 && retried < 5; ++i) {
    t.room = 0;
    t.offered = 0;
    // The filter may refuse by itself before it reaches the sink, which leaves offered at 0. Such
    // rounds are skipped, as they say nothing about a repeated length.
    if (BIO_write(nb, "0123456789", 10) == -1 && t.offered > 0) {
      const int refused = t.offered;
      t.room = 100;
      // The sink now has room for all 10 bytes, so getting exactly the refused count shows that
      // the filter kept its earlier length and did not draw a new one.
      EXPECT_EQ(BIO_write(nb, "0123456789", 10), refused);
      EXPECT_EQ(t.offered, refused);
      ++retried;
    }
  }
  // Without this the test could pass having never met a refusal by the sink.
  EXPECT_EQ(retried, 5);
}

TEST(BioNullFilter, PassesThroughAndIsEmptyAlone) {
  Chain c(BIO_f_null(), "data");
  EXPECT_EQ(read_n(c.top, 10), "data");
  // With no next stream there is nowhere to pass a call on to, so read, write and control each
  // give 0.
  BIO *alone = BIO_new(BIO_f_null());
  char buf[4];
  EXPECT_EQ(BIO_read(alone, buf, 4), 0);
  EXPECT_EQ(BIO_write(alone, "ab", 2), 0);
  EXPECT_EQ(BIO_ctrl(alone, BIO_CTRL_FLUSH, 0, nullptr), 0);
  BIO_free(alone);

  Chain w(BIO_f_null());
  EXPECT_EQ(BIO_write(w.top, "ab", 2), 2);
  EXPECT_EQ(held(w.mem), "ab");
}

TEST(BioFilters, AloneTheyMoveNothing) {
  const BIO_METHOD *kinds[] = {BIO_f_buffer(), BIO_f_linebuffer(), BIO_f_nbio_test(),
                               BIO_f_readbuffer()};
  for (const BIO_METHOD *m : kinds) {
    BIO *b = BIO_new(m);
    ASSERT_NE(b, nullptr) << BIO_method_name(b);
    char buf[4];
    EXPECT_EQ(BIO_read(b, buf, 4), 0) << BIO_method_name(b);
    EXPECT_EQ(BIO_write(b, "ab", 2), 0) << BIO_method_name(b);
    EXPECT_EQ(BIO_ctrl(b, BIO_C_DO_STATE_MACHINE, 0, nullptr), 0) << BIO_method_name(b);
    BIO_free(b);
  }
}

TEST(BioFilters, NamesAndTypes) {
  struct Kind {
    const BIO_METHOD *m;
    int type;
    const char *name;
  };
  // The buffer, prefix and readbuffer filters share type 0x209, so the type alone does not tell
  // them apart; the name does.
  const Kind kinds[] = {
      {BIO_f_buffer(), 0x209, "buffer"},
      {BIO_f_linebuffer(), 0x214, "linebuffer"},
      {BIO_f_nbio_test(), 0x210, "non-blocking IO test filter"},
      {BIO_f_null(), 0x211, "NULL filter"},
      {BIO_f_prefix(), 0x209, "prefix"},
      {BIO_f_readbuffer(), 0x209, "readbuffer"},
      {BIO_s_file(), 0x402, "FILE pointer (Amiga)"},
      {BIO_s_fd(), 0x504, "file descriptor"},
  };
  for (const Kind &k : kinds) {
    BIO *b = BIO_new(k.m);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BIO_method_type(b), k.type);
    EXPECT_STREQ(BIO_method_name(b), k.name);
    BIO_free(b);
  }
}

}  // namespace
