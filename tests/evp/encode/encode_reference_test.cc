// The codec against Nettle's and libsodium's encoders and Nettle's decoder
// on pseudo-random data of many lengths, whole and in pieces.
#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <sodium.h>

#include <string>

#include "encode_support.h"
#include "tests/support/digest_feed.h"

namespace {

std::string nettle_encode(const std::string &in) {
  // Exact, as Nettle's raw encoder adds padding but no terminating zero: 4 bytes give 8
  // characters.
  std::string out(BASE64_ENCODE_RAW_LENGTH(in.size()), '\0');
  base64_encode_raw(out.data(), in.size(), reinterpret_cast<const uint8_t *>(in.data()));
  return out;
}

std::string sodium_encode(const std::string &in) {
  std::string out(sodium_base64_ENCODED_LEN(in.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(in.data()), in.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The length macro counts the terminating zero; it goes, so that the string can equal Nettle's.
  out.resize(out.size() - 1);
  return out;
}

std::string nettle_decode(const std::string &text) {
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  size_t n = out.size();
  // The final call refuses a text that stops inside a group. The marker then turns up in the
  // failed comparison.
  if (!base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t *>(out.data()), text.size(), text.data()) ||
      !base64_decode_final(&ctx))
    return "<refused>";
  return out.substr(0, n);
}

std::string without_newlines(std::string s) {
  std::erase(s, '\n');
  return s;
}

TEST(Base64AgainstPeers, RandomDataEncodesAndDecodesAlike) {
  // A fixed start gives the same lengths and data on every run, so a failure can be repeated.
  uint32_t x = 4648;
  for (int round = 0; round < 40; ++round) {
    // Unsigned wrap-around is part of the generator. Lengths run from 0 to 699, and the same x
    // seeds the data and picks the piece size.
    const size_t n = (x = x * 1664525 + 1013904223) % 700;
    const qtest::Bytes m = qtest::pseudo_random(n, x);
    const std::string plain(m.begin(), m.end());
    const std::string theirs = nettle_encode(plain);
    SCOPED_TRACE(n);
    // The peers must agree first, or a difference from the codec would prove nothing.
    ASSERT_EQ(sodium_encode(plain), theirs);

    // One byte more for the terminator.
    std::string block(theirs.size() + 1, '\0');
    EXPECT_EQ(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(block.data()), enctest::u(plain),
                              static_cast<int>(n)),
              static_cast<int>(theirs.size()));
    EXPECT_EQ(block.substr(0, theirs.size()), theirs);

    // From 1 to 97, so pieces fall short of a 48-byte line and go past it.
    const size_t piece = 1 + x % 97;
    const std::string lines = enctest::encode_stream(plain, piece);
    EXPECT_EQ(without_newlines(lines), theirs);
    EXPECT_EQ(nettle_decode(without_newlines(lines)), plain);
    const enctest::Decoded ours = enctest::decode_stream(lines, piece);
    // 0 if padding closed the data, 1 if it ended on a whole group.
    EXPECT_GE(ours.rv, 0);
    EXPECT_EQ(ours.bytes, plain);
  }
}

}  // namespace
