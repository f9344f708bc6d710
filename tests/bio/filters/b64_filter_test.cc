// The Base64 filter: the standard's vectors through both directions, when
// text leaves on writing, how the reader finds the first Base64 line, and
// how it ends on bad or cut text and on a next stage that takes nothing.
#include <gtest/gtest.h>

#include <string>

#include "filter_chain.h"
#include "include/korvane/evp.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace {

using filtertest::Chain;
using filtertest::Stage;

// Decodes text in reads of the given size. The mode flag is set before the first read. If last is
// given, it receives the result of the final read: 0 for a proper end, -1 for a failure.
std::string read_through(const std::string &text, int piece, bool unbroken = false, int *last = nullptr) {
  Chain c(BIO_f_base64(), filtertest::source(text));
  if (unbroken) BIO_set_flags(c.filter, BIO_FLAGS_BASE64_NO_NL);
  return c.read_all(piece, last);
}

// Encodes data in writes of the given size, the last of which may be shorter. The flush is what
// brings out an unfinished line or group, so stored() is read only after it.
std::string write_through(const std::string &data, size_t piece, bool unbroken = false) {
  Chain c(BIO_f_base64());
  if (unbroken) BIO_set_flags(c.filter, BIO_FLAGS_BASE64_NO_NL);
  for (size_t at = 0; at < data.size(); at += piece)
    EXPECT_EQ(c.write(data.substr(at, piece)), static_cast<int>(std::min(piece, data.size() - at)));
  EXPECT_EQ(BIO_flush(c.filter), 1);
  return c.stored();
}

TEST(Base64Filter, Rfc4648VectorsBothWays) {
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/evp_encode/rfc4648_section10.txt")) {
    SCOPED_TRACE(k.where());
    const std::string plain = k["Plain"], text = k["Base64"];
    // The line form ends in a newline, except that empty input produces no text at all.
    const std::string line = text.empty() ? "" : text + "\n";
    EXPECT_EQ(write_through(plain, 1), line);
    EXPECT_EQ(write_through(plain, 2, true), text);
    int last = 1;
    EXPECT_EQ(read_through(line, 2, false, &last), plain);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(read_through(text, 100, true), plain);
  }
}

TEST(Base64Filter, TextLeavesByLinesAndTheRestAtTheFlush) {
  filtertest::StageBio stages;
  Stage s;
  Chain c(BIO_f_base64(), stages.make(&s));
  ASSERT_EQ(c.write(std::string(48, 'a')), 48);
  // 48 bytes make one full line: 64 characters and a newline.
  EXPECT_EQ(s.writes, (std::vector<int>{65}));
  ASSERT_EQ(c.write(std::string(10, 'a')), 10);
  EXPECT_EQ(s.writes.size(), 1u);
  // Ten bytes are held, but the answer is 1: it says that something is waiting, not how much.
  EXPECT_EQ(BIO_wpending(c.filter), 1) << "only the codec holds bytes";
  ASSERT_EQ(BIO_flush(c.filter), 1);
  // The ten bytes become 16 characters with padding, and the newline makes 17.
  EXPECT_EQ(s.writes, (std::vector<int>{65, 17}));
  EXPECT_EQ(s.got.substr(65), "YWFhYWFhYWFhYQ==\n");

  Stage u;
  Chain n(BIO_f_base64(), stages.make(&u));
  BIO_set_flags(n.filter, BIO_FLAGS_BASE64_NO_NL);
  ASSERT_EQ(n.write("ab"), 2);
  EXPECT_EQ(u.got, "") << "fewer than three bytes are held back";
  ASSERT_EQ(BIO_flush(n.filter), 1);
  EXPECT_EQ(u.got, "YWI=");
  u.got.clear();
  ASSERT_EQ(n.write("abcd"), 4);
  // The group "abc" leaves at once as "YWJj", and "d" waits for the flush, which pads it to
  // "ZA==".
  EXPECT_EQ(u.got, "YWJj");
  ASSERT_EQ(BIO_flush(n.filter), 1);
  EXPECT_EQ(u.got, "YWJjZA==");
}

TEST(Base64Filter, RoundTripsWhateverThePieces) {
  const qtest::Bytes b = qtest::pseudo_random(3000, 1024);
  const std::string data(b.begin(), b.end());
  for (bool unbroken : {false, true}) {
    const std::string text = write_through(data, 333, unbroken);
    // A newline may be missing only in the unbroken mode, and there it must be.
    EXPECT_EQ(text.find('\n') == std::string::npos, unbroken);
    for (int piece : {1, 7, 1000, 5000}) EXPECT_EQ(read_through(text, piece, unbroken), data) << piece;
  }
}

TEST(Base64Filter, ReaderSkipsToTheFirstBase64Line) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"-----BEGIN X-----\nYWJj\n", "abc"},
      {"Header: value\r\n\nYWJj\nZGVm\n", "abcdef"},
      {"YWJj\n-----END X-----\nZGVm\n", "abc"},  // the end marker closes it
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.text);
    // The search for the first line must not depend on how much the caller asks for, so both a
    // tiny and a large read are tried.
    for (int piece : {3, 2000}) EXPECT_EQ(read_through(t.text, piece), t.want);
  }
  // A first line that fits is decoded; one over 1024 characters is
  // skipped whole although it is Base64.
  const std::string fits(1000, 'Q');
  std::string fits_bytes(750, '\0');
  // The block decoder gives the expected bytes independently of the filter: 1000 characters are
  // 250 groups of three bytes, 750 in all.
  ASSERT_EQ(EVP_DecodeBlock(reinterpret_cast<unsigned char *>(fits_bytes.data()),
                            reinterpret_cast<const unsigned char *>(fits.data()), 1000),
            750);
  EXPECT_EQ(read_through(fits + "\nYWJj\n", 100), fits_bytes + "abc");
  EXPECT_EQ(read_through(std::string(1100, 'Q') + "\nYWJj\n", 100), "abc");
}

TEST(Base64Filter, BadOrCutTextEndsTheReader) {
  Chain c(BIO_f_base64(), filtertest::source("YWJj\nYW*j\n"));
  char buf[16];
  // The first line is good, but its three bytes are not handed out: both lines are decoded in one
  // go, and the bad character fails the whole read.
  EXPECT_EQ(BIO_read(c.filter, buf, 16), -1);
  EXPECT_EQ(BIO_read(c.filter, buf, 16), -1) << "the failure is kept";
  EXPECT_EQ(BIO_eof(c.filter), 1);
  int last = 1;
  // Six characters are one group and a half. The complete group "YWJj" is not delivered either.
  EXPECT_EQ(read_through("YWJjZA\n", 16, false, &last), "");
  EXPECT_EQ(last, -1) << "the input ended inside a group";
}

TEST(Base64Filter, NextStageRetriesAndRefusals) {
  filtertest::StageBio stages;
  Stage r;
  r.retry = true;
  Chain c(BIO_f_base64(), stages.make(&r));
  char buf[16];
  // The filter passes on the retry request of the stage below, so its caller can tell a wait from
  // an end.
  EXPECT_EQ(BIO_read(c.filter, buf, 16), -1);
  EXPECT_TRUE(BIO_should_retry(c.filter));
  EXPECT_TRUE(BIO_should_read(c.filter));

  // Taking nothing without asking for a retry ends the flush with 0.
  Stage full;
  full.write_room = 10;
  Chain w(BIO_f_base64(), stages.make(&full));
  // The write accepts all 48 bytes although the next stage has room for only ten characters; the
  // rest stays in the filter.
  ASSERT_EQ(w.write(std::string(48, 'a')), 48);
  EXPECT_EQ(BIO_flush(w.filter), 0);
  // Of the 65 characters ten were taken. The other 55 are kept for a later flush, which continues
  // from there without repeating any.
  EXPECT_EQ(BIO_wpending(w.filter), 55);
  full.write_room = 1000;
  EXPECT_EQ(BIO_flush(w.filter), 1);
  EXPECT_EQ(full.got.size(), 65u);
}

}  // namespace
