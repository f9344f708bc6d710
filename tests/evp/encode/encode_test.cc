// The codec against RFC 4648's vectors and the rules of its streaming forms:
// where lines break, when pending input waits, how padding, white space and
// the end marker close the decoder, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "encode_support.h"
#include "tests/support/kat_file.h"

namespace {

using enctest::Ctx;
using enctest::decode_stream;
using enctest::encode_stream;
using enctest::u;

std::string block_encode(const std::string &in) {
  // Room for each group, a partial one included, and the terminator. The filler is not zero, so
  // the check below passes only if the codec wrote the zero itself.
  std::string out(4 * (in.size() / 3 + 1) + 1, '\x7f');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), u(in), static_cast<int>(in.size()));
  EXPECT_EQ(out[static_cast<size_t>(n)], '\0') << "the text is terminated";
  return out.substr(0, static_cast<size_t>(n));
}

// The block decoder's count, and its bytes when it succeeds.
std::pair<int, std::string> block_decode(const std::string &in) {
  std::string out(in.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()), u(in), static_cast<int>(in.size()));
  // A count of -1 must not reach substr: the cast would make it huge and return the whole buffer.
  return {n, n < 0 ? std::string() : out.substr(0, static_cast<size_t>(n))};
}

TEST(Base64Codec, Rfc4648VectorsInEveryForm) {
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/evp_encode/rfc4648_section10.txt")) {
    const std::string plain = k["Plain"], text = k["Base64"];
    SCOPED_TRACE(k.where());
    EXPECT_EQ(block_encode(plain), text);
    // Even a short last line gets its newline, but empty input gives no line at all.
    EXPECT_EQ(encode_stream(plain, 1), text.empty() ? "" : text + "\n");
    const auto [n, bytes] = block_decode(text);
    // The block decoder counts three bytes for every group, so "Zg==" answers 3 for the single
    // byte "f": 1 and two padding positions.
    const size_t pad = std::count(text.begin(), text.end(), '=');
    ASSERT_EQ(n, static_cast<int>(plain.size() + pad)) << "padding positions are counted";
    EXPECT_EQ(bytes.substr(0, plain.size()), plain);
    // Single characters, pieces that straddle the groups of four, and the whole text in one call.
    for (size_t piece : {size_t{1}, size_t{3}, text.size() + 1}) {
      const enctest::Decoded d = decode_stream(text, piece);
      EXPECT_GE(d.rv, 0);
      EXPECT_EQ(d.bytes, plain) << "pieces of " << piece;
    }
  }
}

// A line is 48 bytes, 16 groups of three, which make 64 characters and a newline: 65.
TEST(Base64Codec, EncoderBreaksLinesOfFortyEightBytes) {
  const std::string line(48, 'x');
  std::string out(200, '\0');
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  Ctx c;
  int n = -1;
  EVP_EncodeInit(c.p);
  ASSERT_EQ(EVP_EncodeUpdate(c.p, o, &n, u(line), 48), 1);
  EXPECT_EQ(n, 65);
  std::string want;
  for (int i = 0; i < 16; ++i) want += "eHh4";
  EXPECT_EQ(out.substr(0, 65), want + "\n");
  EXPECT_EQ(out[65], '\0');
  EVP_EncodeFinal(c.p, o, &n);
  EXPECT_EQ(n, 0) << "nothing pending, nothing written";

  // One byte short of a line, so all 47 wait for the final call. It writes 15 groups as 60
  // characters, "eHg=" for the last two bytes, and the newline: 65 again.
  EVP_EncodeInit(c.p);
  ASSERT_EQ(EVP_EncodeUpdate(c.p, o, &n, u(line), 47), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(EVP_ENCODE_CTX_num(c.p), 47);
  EVP_EncodeFinal(c.p, o, &n);
  ASSERT_EQ(n, 65);
  EXPECT_EQ(out.substr(62, 3), "g=\n");
  EXPECT_EQ(EVP_ENCODE_CTX_num(c.p), 0);

  EVP_EncodeInit(c.p);
  evp_encode_ctx_set_flags(c.p, EVP_ENCODE_CTX_NO_NEWLINES);
  ASSERT_EQ(EVP_EncodeUpdate(c.p, o, &n, u(line), 48), 1);
  EXPECT_EQ(n, 64);
  // The final call above left a newline at this place, so the zero shows that the terminator was
  // written.
  EXPECT_EQ(out[64], '\0');
  // 98 bytes in pieces of 7, which do not meet the line ends: the lines must join into one text
  // with no padding between them.
  EXPECT_EQ(encode_stream(line + line + "ab", 7, EVP_ENCODE_CTX_NO_NEWLINES),
            block_encode(line + line + "ab"));
}

TEST(Base64Codec, EncoderRefusesEmptyInputAndUnpreparedContexts) {
  Ctx c;
  unsigned char out[100];
  int n = -1;
  EVP_EncodeInit(c.p);
  // An input of length 0 is an error to the encoder, yet n is still set to 0.
  EXPECT_EQ(EVP_EncodeUpdate(c.p, out, &n, u("abc"), 0), 0);
  EXPECT_EQ(n, 0);
  // Fresh and decode-initialised contexts have no line length.
  Ctx fresh;
  // Set back to -1, so that the 0 expected below must come from the call.
  n = -1;
  EXPECT_EQ(EVP_EncodeUpdate(fresh.p, out, &n, u("abc"), 3), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(EVP_ENCODE_CTX_num(fresh.p), 0);
  // The context could encode until now; preparing it for decoding takes the line length away.
  EVP_DecodeInit(c.p);
  EXPECT_EQ(EVP_EncodeUpdate(c.p, out, &n, u("abc"), 3), 0);
}

TEST(Base64Codec, BlockForms) {
  EXPECT_EQ(block_encode("abc"), "YWJj");
  EXPECT_EQ(block_encode(std::string(1, '\0')), "AA==");
  EXPECT_EQ(block_encode(""), "");
  // n is the block decoder's answer, -1 for a refusal. Blanks before the text and line ends or '-'
  // after it are dropped, while a blank inside it or a length that is no multiple of four is
  // refused.
  const struct {
    const char *in;
    int n;
    std::string bytes;
  } cases[] = {
      {"  YWJj\r\n", 3, "abc"},
      {"\tYWJj-", 3, "abc"},
      {"YQ==", 3, std::string("a\0\0", 3)},
      {"\nYWJj", -1, ""},  // line ends before the text are not blanks
      {"YWJ", -1, ""},
      {"YW Jj", -1, ""},
      {"", 0, ""},
  };
  for (const auto &t : cases) {
    const auto [n, bytes] = block_decode(t.in);
    EXPECT_EQ(n, t.n) << t.in;
    EXPECT_EQ(bytes, t.bytes) << t.in;
  }
}

TEST(Base64Codec, DecoderUpdateAnswers) {
  // An answer of 1 means more may follow, 0 that the data has ended, -1 a refusal. No final call
  // is made, so bytes holds just what the one update released.
  const struct {
    std::string in;
    int rv;
    std::string bytes;
  } cases[] = {
      {"YWJj", 1, "abc"},                       // a whole group leaves at once
      {"YQ==", 0, "a"},                         // padding closes the data
      {"YQ==YQ==", -1, ""},                     // data after padding
      {"YQ===", -1, ""},                        // three padding characters
      {"YWJj\n-----END X-----\nZm9v", 0, "abc"},  // the first '-' ends the data
      {"YWJ-", -1, ""},                         // ends inside a group
      {"", 0, ""},                              // an empty chunk is the end
      {"YW*j", -1, ""},
      {"YW\x80j", -1, ""},
      {" Y W\tJ j\r\n", 1, "abc"},
  };
  for (const auto &t : cases) {
    Ctx c;
    EVP_DecodeInit(c.p);
    std::string out(100, '\0');
    int n = -1;
    EXPECT_EQ(EVP_DecodeUpdate(c.p, reinterpret_cast<unsigned char *>(out.data()), &n, u(t.in),
                               static_cast<int>(t.in.size())),
              t.rv)
        << t.in;
    // An n left at -1 would turn into a huge count and compare the whole buffer, so the refused
    // cases also show that n was set to 0.
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), t.bytes) << t.in;
  }
}

TEST(Base64Codec, DecoderGathersALineWhateverThePieces) {
  std::string plain;
  // The cast wraps, which brings in bytes above 0x7f. 75 bytes are 25 whole groups, so the text
  // has no padding and the decoder answers 1 rather than 0.
  for (int i = 0; i < 75; ++i) plain += static_cast<char>(i * 37 + 11);
  const std::string text = block_encode(plain);
  ASSERT_EQ(text.size(), 100u);
  Ctx c;
  EVP_DecodeInit(c.p);
  std::string out(200, '\0');
  int n = 0;
  ASSERT_EQ(EVP_DecodeUpdate(c.p, reinterpret_cast<unsigned char *>(out.data()), &n, u(text), 100), 1);
  EXPECT_EQ(n, 75) << "48 from the first 64 characters, 27 from the remaining 36";
  // Pieces below the 64 characters the decoder gathers, and of just that size.
  for (size_t piece : {size_t{1}, size_t{5}, size_t{64}}) {
    const enctest::Decoded d = decode_stream(text, piece);
    EXPECT_EQ(d.rv, 1);
    EXPECT_EQ(d.bytes, plain) << "pieces of " << piece;
  }
  // A refused character stops the gathering: what a full chunk gave has
  // left, the characters after it stay gathered, uncounted.
  for (const size_t bad : {size_t{3}, size_t{66}, size_t{70}, size_t{99}}) {
    std::string text_bad = text;
    text_bad[bad] = '*';
    Ctx e;
    EVP_DecodeInit(e.p);
    std::string got(200, '\0');
    n = -1;
    EXPECT_EQ(EVP_DecodeUpdate(e.p, reinterpret_cast<unsigned char *>(got.data()), &n, u(text_bad), 100), -1);
    // A bad character at 3 lies in the first 64, so nothing has left yet; at 66, 70 or 99 the
    // first chunk has already given its 48 bytes.
    EXPECT_EQ(n, bad < 64 ? 0 : 48) << bad;
    EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), plain.substr(0, static_cast<size_t>(n))) << bad;
    // The good characters of the unfinished chunk: 3 for position 3, then 2, 6 and 35 for 66, 70
    // and 99.
    EXPECT_EQ(EVP_ENCODE_CTX_num(e.p), static_cast<int>(bad % 64)) << bad;
  }
  // A tail that is not a whole group makes the final call fail.
  const enctest::Decoded cut = decode_stream(text.substr(0, 99), 1);
  EXPECT_EQ(cut.rv, -1);
}

TEST(Base64Codec, SecondAlphabet) {
  // The digits come first in this alphabet, so "0123" is the values 0, 1, 2, 3. Their six-bit
  // forms 000000 000001 000010 000011 regroup into the bytes 00 10 83.
  const enctest::Decoded d = decode_stream("0123", 4, EVP_ENCODE_CTX_USE_SRP_ALPHABET);
  EXPECT_EQ(d.rv, 1);
  EXPECT_EQ(d.bytes, std::string("\x00\x10\x83", 3));
  // '+' belongs to the standard alphabet and has no value in this one.
  EXPECT_EQ(decode_stream("01+3", 4, EVP_ENCODE_CTX_USE_SRP_ALPHABET).rv, -1);
  EXPECT_EQ(encode_stream(std::string("\x00\x10\x83", 3), 3,
                          EVP_ENCODE_CTX_USE_SRP_ALPHABET | EVP_ENCODE_CTX_NO_NEWLINES),
            "0123");
}

TEST(Base64Codec, CopyContinuesIndependently) {
  Ctx a, b;
  unsigned char out[200];
  int n = 0;
  EVP_EncodeInit(a.p);
  ASSERT_EQ(EVP_EncodeUpdate(a.p, out, &n, u("foob"), 4), 1);
  // Copied while four bytes wait in the source. The final call on a must leave them in b, which
  // goes on to complete "foobar".
  ASSERT_EQ(EVP_ENCODE_CTX_copy(b.p, a.p), 1);
  EVP_EncodeFinal(a.p, out, &n);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), "Zm9vYg==\n");
  ASSERT_EQ(EVP_EncodeUpdate(b.p, out, &n, u("ar"), 2), 1);
  EVP_EncodeFinal(b.p, out, &n);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), "Zm9vYmFy\n");
}

}  // namespace
