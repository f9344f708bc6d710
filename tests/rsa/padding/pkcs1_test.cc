// PKCS #1 v1.5 blocks of both types, raw blocks, implicit rejection and the
// TLS pre-master check.
#include <algorithm>
#include <cstring>

#include "include/internal/rsa_padding.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/rsa.h"
#include "pad_support.h"

namespace {

using padtest::Bytes;
using padtest::QueuedRand;
using padtest::reasons;

// Tests the PKCS #1 v1.5 encoders and decoders, raw padding and the TLS pre-master check on plain
// byte arrays, without an RSA operation. type2_block() supplies well-formed type 2 blocks, which
// the tests then damage one property at a time. QueuedRand makes padding bytes and replacement
// secrets predictable. The explicit decoders answer -1 for a bad block, whereas implicit rejection
// returns a synthetic message and the TLS check returns random bytes, both without queuing an
// error. reasons() empties the error queue, so the order of calls and checks matters.
constexpr int kNum = 64;
// Seven bytes long; the literal 7 and 8 in the tests below depend on that.
const Bytes kData = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};

// 00 02, pad bytes of 0x5A, 00, the message: a well-formed type 2 block.
Bytes type2_block(int num, const Bytes &msg, int pad_byte = 0x5A) {
  // Fills the block with padding first and then writes the other parts over it. pad_byte must not
  // be zero, or the first padding byte would already end the padding, and msg must leave room for
  // the three fixed bytes.
  Bytes b(static_cast<size_t>(num), static_cast<unsigned char>(pad_byte));
  b[0] = 0;
  b[1] = 2;
  b[num - msg.size() - 1] = 0;
  std::copy(msg.begin(), msg.end(), b.end() - static_cast<long>(msg.size()));
  return b;
}

TEST(Pkcs1Type1, LayoutRoundTripAndLengthLimit) {
  Bytes block(kNum), out(kNum);
  ASSERT_EQ(RSA_padding_add_PKCS1_type_1(block.data(), kNum, kData.data(), static_cast<int>(kData.size())), 1);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 1);
  // Stops at index 56, the separator, which is checked on its own below.
  EXPECT_TRUE(std::all_of(block.begin() + 2, block.end() - 8, [](unsigned char c) { return c == 0xFF; }));
  EXPECT_EQ(block[kNum - 8], 0);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), kNum, block.data(), kNum, kNum), 7);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), kData);
  // Without its leading zero, as a decrypted number comes.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), kNum, block.data() + 1, kNum - 1, kNum), 7);

  // 53 bytes: 64 less two header bytes, eight padding bytes and the separator.
  Bytes longest(kNum - 11, 0x42);
  EXPECT_EQ(RSA_padding_add_PKCS1_type_1(block.data(), kNum, longest.data(), kNum - 11), 1);
  EXPECT_EQ(RSA_padding_add_PKCS1_type_1(block.data(), kNum, longest.data(), kNum - 10), 0);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE});
}

TEST(Pkcs1Type1, MalformedBlocksAndTheirReasons) {
  // Data of num - 11 bytes leaves exactly eight 0xFF bytes.
  Bytes good(kNum, 0xFF);
  good[0] = 0;
  good[1] = 1;
  // The separator at index 10 leaves bytes 2 to 9 as padding. The data after it is 0xFF as well,
  // so overwriting this one byte removes the sole separator.
  good[10] = 0;
  Bytes out(kNum);
  ASSERT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), kNum, good.data(), kNum, kNum), kNum - 11);

  struct Case {
    const char *what;
    // Each case sets one byte of the good block. A zero at index 9 ends the padding after seven
    // bytes; the last case rewrites the existing zero and fails just because 52 output bytes
    // cannot take 53.
    int at, byte, tlen, reason;
  } cases[] = {
      {"nonzero first byte", 0, 0x01, kNum, RSA_R_INVALID_PADDING},
      {"type 2", 1, 0x02, kNum, RSA_R_BLOCK_TYPE_IS_NOT_01},
      {"odd byte in the padding", 5, 0xFE, kNum, RSA_R_BAD_FIXED_HEADER_DECRYPT},
      {"seven 0xFF bytes", 9, 0x00, kNum, RSA_R_BAD_PAD_BYTE_COUNT},
      {"no separator", 10, 0xFF, kNum, RSA_R_NULL_BEFORE_BLOCK_MISSING},
      {"data beyond the output", 10, 0x00, kNum - 12, RSA_R_DATA_TOO_LARGE},
  };
  for (const Case &c : cases) {
    Bytes b = good;
    b[static_cast<size_t>(c.at)] = static_cast<unsigned char>(c.byte);
    if (c.reason == RSA_R_NULL_BEFORE_BLOCK_MISSING) std::fill(b.begin() + 2, b.end(), 0xFF);
    EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), c.tlen, b.data(), kNum, kNum), -1) << c.what;
    EXPECT_EQ(reasons(), std::vector<int>{c.reason}) << c.what;
  }
  // Too short a modulus fails without a reason.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out.data(), 10, good.data(), 10, 10), -1);
  EXPECT_TRUE(reasons().empty());
}

TEST(Pkcs1Type2, EncodingRedrawsZeroPaddingBytes) {
  // The first draw fills the padding; two of its bytes are zero and each
  // takes single draws until one is nonzero.
  const int pad = kNum - 3 - static_cast<int>(kData.size());
  Bytes queue(static_cast<size_t>(pad), 0x11);
  queue[3] = 0;
  queue[pad - 1] = 0;
  // The zero at position 3 is replaced by draws of 0x00, 0x00 and 0x77, the last position by 0x88.
  // The two zeros prove that the redraw repeats.
  queue.insert(queue.end(), {0x00, 0x00, 0x77, 0x88});
  QueuedRand rand(queue);
  Bytes block(kNum), out(kNum);
  ASSERT_EQ(RSA_padding_add_PKCS1_type_2(block.data(), kNum, kData.data(), static_cast<int>(kData.size())), 1);
  // An empty queue shows that no more bytes were drawn than the padding and its replacements
  // needed.
  EXPECT_EQ(rand.left(), 0u);
  Bytes want = type2_block(kNum, kData, 0x11);
  // Padding starts after the two header bytes, hence the offset of 2.
  want[2 + 3] = 0x77;
  want[2 + pad - 1] = 0x88;
  EXPECT_EQ(block, want);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), kNum, block.data(), kNum, kNum), 7);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), kData);
}

TEST(Pkcs1Type2, EncodingLimitsAndGeneratorFailure) {
  Bytes block(kNum), longest(kNum - 10, 0x42);
  {
    QueuedRand rand(Bytes(kNum, 0x33));
    EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block.data(), kNum, longest.data(), kNum - 11), 1);
    EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block.data(), kNum, longest.data(), kNum - 10), 0);
    EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block.data(), kNum, longest.data(), -1), 0);
    // Just the two refusals queue a reason, in the order of the calls.
    EXPECT_EQ(reasons(), (std::vector<int>{RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, RSA_R_INVALID_LENGTH}));
  }
  // With nothing queued the first draw fails, and the encoder must pass that on as 0.
  QueuedRand empty(Bytes{});
  EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block.data(), kNum, longest.data(), 4), 0);
}

// Every malformed block fails the same way: -1, the one reason, and the
// output as it was.
TEST(Pkcs1Type2, ExplicitCheckFailsAlikeAndLeavesOutputAlone) {
  const Bytes good = type2_block(kNum, kData);
  Bytes out(kNum, 0xEE);
  ASSERT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), kNum, good.data(), kNum, kNum), 7);
  EXPECT_TRUE(reasons().empty());
  // A number that lost its leading zero byte is aligned back.
  ASSERT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), kNum, good.data() + 1, kNum - 1, kNum), 7);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), kData);
  // Nothing to return: an empty message.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), kNum, type2_block(kNum, {}).data(), kNum, kNum), 0);

  struct Case {
    const char *what;
    Bytes block;
    // The limit of 6 is one byte short of the seven-byte message.
    int tlen;
  } cases[] = {
      {"first byte", good, kNum},
      {"block type 1", good, kNum},
      {"seven padding bytes", type2_block(kNum, Bytes(kNum - 10, 0x42)), kNum},
      {"no separator", Bytes(kNum, 0x5A), kNum},
      {"message longer than the output", good, 6},
  };
  // The first two cases spoil one header byte each. The fourth instead receives a valid header, so
  // that the absent separator is its one defect.
  cases[0].block[0] = 1;
  cases[1].block[1] = 1;
  cases[3].block[0] = 0;
  cases[3].block[1] = 2;
  for (const Case &c : cases) {
    // A fresh fill for each case, so that one case's write could not hide behind another's.
    Bytes untouched(kNum, 0xEE);
    EXPECT_EQ(RSA_padding_check_PKCS1_type_2(untouched.data(), c.tlen, c.block.data(), kNum, kNum), -1) << c.what;
    EXPECT_EQ(reasons(), std::vector<int>{RSA_R_PKCS_DECODING_ERROR}) << c.what;
    EXPECT_EQ(untouched, Bytes(kNum, 0xEE)) << c.what;
  }
  // Public lengths refuse early.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), kNum, good.data(), kNum, kNum - 1), -1);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out.data(), 0, good.data(), kNum, kNum), -1);
  // Two calls fail but one reason is queued, so one of the two refusals is silent.
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_PKCS_DECODING_ERROR});
}

// The PRF's blocks are HMAC-SHA-256 over a 16-bit counter, the label and
// the 16-bit output length in bits.
TEST(Pkcs1ImplicitRejection, PrfIsCountedHmacSha256) {
  unsigned char kdk[KRVN_RSA_KDK_LEN];
  for (int i = 0; i < KRVN_RSA_KDK_LEN; ++i) kdk[i] = static_cast<unsigned char>(i * 7 + 1);
  Bytes got(70);
  // 70 bytes are 560 bits, and success is 0, not 1.
  ASSERT_EQ(krvn_rsa_prf(nullptr, got.data(), 70, "message", 7, kdk, 560), 0);
  Bytes want;
  for (int i = 0; i < 3; ++i) {
    // The counter and the bit length are big-endian: 560 becomes the bytes 0x02 and 0x30.
    Bytes in = {0, static_cast<unsigned char>(i), 'm', 'e', 's', 's', 'a', 'g', 'e', 560 >> 8, 560 & 0xFF};
    unsigned char mac[32];
    ASSERT_NE(HMAC(EVP_sha256(), kdk, sizeof kdk, in.data(), in.size(), mac, nullptr), nullptr);
    want.insert(want.end(), mac, mac + 32);
  }
  // Three blocks give 96 bytes; the last one contributes six.
  want.resize(70);
  EXPECT_EQ(got, want);
  // 561 bits do not agree with an output of 70 bytes, and the function refuses the pair.
  EXPECT_EQ(krvn_rsa_prf(nullptr, got.data(), 70, "message", 7, kdk, 561), -1);
  EXPECT_EQ(reasons(), std::vector<int>{ERR_GET_REASON(ERR_R_INTERNAL_ERROR)});
}

TEST(Pkcs1ImplicitRejection, BadBlocksGetAStableSyntheticMessage) {
  unsigned char kdk[KRVN_RSA_KDK_LEN], other[KRVN_RSA_KDK_LEN];
  std::memset(kdk, 0x24, sizeof kdk);
  std::memset(other, 0x25, sizeof other);
  const Bytes good = type2_block(kNum, kData);
  Bytes out(kNum);
  ASSERT_EQ(krvn_rsa_padding_check_PKCS1_type_2(nullptr, out.data(), kNum, good.data(), kNum, kNum, kdk), 7);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), kData);

  Bytes bad = good;
  // An invalid block type with everything else intact, so the decoder must fall back to the
  // synthetic message.
  bad[1] = 3;
  Bytes first(kNum), again(kNum), keyed(kNum);
  const int n1 = krvn_rsa_padding_check_PKCS1_type_2(nullptr, first.data(), kNum, bad.data(), kNum, kNum, kdk);
  const int n2 = krvn_rsa_padding_check_PKCS1_type_2(nullptr, again.data(), kNum, bad.data(), kNum, kNum, kdk);
  const int n3 = krvn_rsa_padding_check_PKCS1_type_2(nullptr, keyed.data(), kNum, bad.data(), kNum, kNum, other);
  EXPECT_TRUE(reasons().empty());
  ASSERT_GE(n1, 0);
  // At most 53, the longest message a genuine block of this size could carry, so the length alone
  // does not give the rejection away.
  EXPECT_LT(n1, kNum - 10);
  EXPECT_EQ(n1, n2);
  // Compares the whole buffers, including the bytes beyond the message.
  EXPECT_EQ(first, again);
  // Another key must give another message for the same block. The clamp keeps the iterator range
  // valid if the third call failed.
  EXPECT_NE(Bytes(first.begin(), first.begin() + n1), Bytes(keyed.begin(), keyed.begin() + std::max(n3, 0)));

  // The synthetic message is the tail of the PRF's "message" output.
  Bytes synthetic(kNum);
  ASSERT_EQ(krvn_rsa_prf(nullptr, synthetic.data(), kNum, "message", 7, kdk, kNum * 8), 0);
  // The last n1 bytes of the 64 generated, just as a real message sits at the end of its block.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + n1), Bytes(synthetic.end() - n1, synthetic.end()));

  // A block that only the caller could get wrong.
  EXPECT_EQ(krvn_rsa_padding_check_PKCS1_type_2(nullptr, out.data(), kNum, good.data(), kNum - 1, kNum, kdk), -1);
  EXPECT_EQ(reasons(), std::vector<int>{ERR_GET_REASON(ERR_R_INTERNAL_ERROR)});
}

TEST(Pkcs1Tls, VersionAndPaddingSelectTheSecretOrRandomBytes) {
  constexpr int kClient = 0x0303, kAlt = 0x0301;
  Bytes secret(48, 0xA5);
  // The first two bytes carry the protocol version, here 0x0301: the alternative, not the client's
  // 0x0303.
  secret[0] = 0x03;
  secret[1] = 0x01;
  const Bytes block = type2_block(128, secret);
  const Bytes random(48, 0xC3);
  struct Case {
    const char *what;
    // An index of -1 leaves the block as it is, and an alt of 0 means that no alternative version
    // is accepted.
    int at, byte, alt;
    bool real;
  } cases[] = {
      {"the alternative version found", -1, 0, kAlt, true},
      {"wrong version, no alternative", -1, 0, 0, false},
      {"wrong version, other alternative", -1, 0, 0x0302, false},
      {"no separator", 128 - 49, 0x01, kAlt, false},
      {"zero in the padding", 20, 0x00, kAlt, false},
      {"block type 1", 1, 0x01, kAlt, false},
  };
  for (const Case &c : cases) {
    Bytes b = block;
    if (c.at >= 0) b[static_cast<size_t>(c.at)] = static_cast<unsigned char>(c.byte);
    // Queues the replacement secret anew for each case, whether or not the case ends up using it.
    QueuedRand rand(random);
    Bytes out(48);
    // The result is 48 for good and bad blocks alike; the difference shows in the bytes alone.
    EXPECT_EQ(krvn_rsa_padding_check_PKCS1_type_2_TLS(nullptr, out.data(), 48, b.data(), 128, kClient, c.alt), 48)
        << c.what;
    EXPECT_EQ(out, c.real ? secret : random) << c.what;
    EXPECT_TRUE(reasons().empty()) << c.what;
  }
  Bytes out(48);
  QueuedRand rand(random);
  EXPECT_EQ(krvn_rsa_padding_check_PKCS1_type_2_TLS(nullptr, out.data(), 47, block.data(), 128, kClient, 0), -1);
  // 58 is one less than the 48-byte secret and the 11 bytes of minimum overhead; the call before
  // it fails on the output size.
  EXPECT_EQ(krvn_rsa_padding_check_PKCS1_type_2_TLS(nullptr, out.data(), 48, block.data(), 58, kClient, 0), -1);
  EXPECT_EQ(reasons(), (std::vector<int>{RSA_R_PKCS_DECODING_ERROR, RSA_R_PKCS_DECODING_ERROR}));
}

TEST(RawPadding, ExactLengthsOnlyAndLeadingZerosRestored) {
  Bytes block(kNum), out(kNum, 0xEE);
  const Bytes full(kNum, 0x42);
  EXPECT_EQ(RSA_padding_add_none(block.data(), kNum, full.data(), kNum), 1);
  EXPECT_EQ(block, full);
  // One byte too few is refused rather than padded, since raw encoding adds nothing.
  EXPECT_EQ(RSA_padding_add_none(block.data(), kNum, full.data(), kNum - 1), 0);
  EXPECT_EQ(RSA_padding_add_none(block.data(), kNum - 1, full.data(), kNum), 0);
  EXPECT_EQ(reasons(), (std::vector<int>{RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE}));

  // The result is the full 64 bytes, with the seven of input at the end behind 57 zeros.
  EXPECT_EQ(RSA_padding_check_none(out.data(), kNum, kData.data(), 7, kNum), kNum);
  Bytes want(kNum, 0);
  std::copy(kData.begin(), kData.end(), want.end() - 7);
  EXPECT_EQ(out, want);
  EXPECT_EQ(RSA_padding_check_none(out.data(), 6, kData.data(), 7, kNum), -1);
  EXPECT_EQ(reasons(), std::vector<int>{RSA_R_DATA_TOO_LARGE});
}

}  // namespace
