// SEQUENCE { INTEGER r, INTEGER s } written and read over packets: strict
// minimal INTEGERs, short length forms only, and a counting writer that
// predicts the real size.
#include "include/internal/der_integers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/buffer.h"
#include "tests/bn/bn_support.h"
#include "tests/support/kat_file.h"

namespace {

using bntest::Bn;
using bntest::hex;
using Bytes = std::vector<unsigned char>;

// Shifts 1 left by `bits`, so the result has bits + 1 significant bits. Taking one away gives the
// largest value of exactly `bits` bits; for bits = 0 the two values are 1 and 0.
Bn power_of_two(int bits) {
  Bn v = bntest::make();
  EXPECT_TRUE(BN_set_word(v.get(), 1));
  EXPECT_TRUE(BN_lshift(v.get(), v.get(), bits));
  return v;
}

// The encoding through a growing writer, after checking that a counting
// writer gives the same verdict and size. Empty when encoding failed.
Bytes encode_sig(const BIGNUM *r, const BIGNUM *s, bool *ok) {
  // The dry run goes first and stores no bytes. Its verdict and size are held until the real
  // writer below has run, so the two can be compared.
  WPACKET counting;
  EXPECT_TRUE(wpacket_init_null(&counting, 0));
  const int counted = krvn_encode_der_dsa_sig(&counting, r, s);
  size_t count = 0;
  if (counted) {
    EXPECT_TRUE(wpacket_get_total_written(&counting, &count));
  }
  // Short-circuit matters here: finishing is tried only after a successful encode, and cleanup
  // runs when either the encode or the finish failed.
  if (!counted || !wpacket_finish(&counting)) wpacket_cleanup(&counting);

  BUF_MEM *buf = BUF_MEM_new();
  WPACKET pkt;
  EXPECT_TRUE(wpacket_init(&pkt, buf));
  *ok = krvn_encode_der_dsa_sig(&pkt, r, s) != 0;
  EXPECT_EQ(*ok, counted != 0);
  Bytes out;
  size_t written = 0;
  // The size is read while the writer is still open, and the writer is then closed by exactly one
  // of finish or cleanup.
  if (*ok && wpacket_get_total_written(&pkt, &written) && wpacket_finish(&pkt)) {
    // Copied out because the buffer is freed before the function returns.
    out.assign(buf->data, buf->data + written);
    EXPECT_EQ(written, count);
  } else {
    wpacket_cleanup(&pkt);
  }
  BUF_MEM_free(buf);
  return out;
}

TEST(DerIntegers, SignaturesEncodeToExactDer) {
  // Both values are 40 hex digits, so 20 bytes. The leading 80 has its top bit set and costs a
  // zero byte, 21 = 0x15 in all; the leading 7F does not, so 20 = 0x14. The sequence content is
  // then 2 + 21 + 2 + 20 = 45 = 0x2D.
  const std::string r160 = "80" + std::string(38, '1');
  const std::string s160 = "7F" + std::string(38, 'E');
  const struct {
    const char *what;
    std::string r, s, der;
  } cases[] = {
      {"zero and one", "0", "1", "3006020100020101"},
      {"top bit set takes a zero byte", "80", "7F",
       "300702020080"
       "02017F"},
      {"DSA-sized pair", r160, s160,
       "302D"
       "021500" +
           r160 + "0214" + s160},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Bn r = hex(c.r), s = hex(c.s);
    bool ok = false;
    EXPECT_EQ(encode_sig(r.get(), s.get(), &ok), qtest::unhex(c.der));
    EXPECT_TRUE(ok);
  }
}

TEST(DerIntegers, IntegerLengthFollowsTheTopBit) {
  const struct {
    int bits;
    // 255 set bits fill 32 bytes with 7F on top, which already reads as positive. 256 bits put FF
    // on top and need a leading zero, making 33. The pair 7 and 8 shows the same step at one byte:
    // 7F against 00 FF.
    size_t content;
  } cases[] = {{255, 32}, {256, 33}, {7, 1}, {8, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bits);
    // The largest value of that many bits.
    Bn v = power_of_two(c.bits);
    ASSERT_TRUE(BN_sub_word(v.get(), 1));
    WPACKET pkt;
    ASSERT_TRUE(wpacket_init_null(&pkt, 0));
    ASSERT_TRUE(krvn_encode_der_integer(&pkt, v.get()));
    size_t n = 0;
    ASSERT_TRUE(wpacket_get_total_written(&pkt, &n));
    // The 2 is one identifier octet and one length octet, enough because each content here is
    // shorter than 0x80 bytes.
    EXPECT_EQ(n, 2 + c.content);
    ASSERT_TRUE(wpacket_finish(&pkt));
  }
}

TEST(DerIntegers, LongContentUsesTheLongLengthForms) {
  // Two INTEGERs of equal size make the content; the header is checked.
  const struct {
    // 2^776 is a 01 byte followed by 97 zero bytes, 98 in all, and the 01 needs no padding. At 147
    // bytes the INTEGER's own length no longer fits the short form, hence the 3 header bytes in
    // the second sum.
    int bits;  // a power of two: content of bits / 8 + 1 bytes each
    Bytes header;
  } cases[] = {
      {97 * 8, {0x30, 0x81, 0xC8}},         // 2 x (2 + 98) = 200
      {146 * 8, {0x30, 0x82, 0x01, 0x2C}},  // 2 x (3 + 147) = 300
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bits);
    Bn v = power_of_two(c.bits);
    bool ok = false;
    const Bytes der = encode_sig(v.get(), v.get(), &ok);
    ASSERT_TRUE(ok);
    // Stops the test before the range below could run past the end of a short result.
    ASSERT_GT(der.size(), c.header.size());
    EXPECT_EQ(Bytes(der.begin(), der.begin() + static_cast<long>(c.header.size())), c.header);
    Bn r = bntest::make(), s = bntest::make();
    const unsigned char *p = der.data();
    EXPECT_EQ(krvn_decode_der_dsa_sig(r.get(), s.get(), &p, static_cast<long>(der.size())),
              der.size());
    EXPECT_EQ(BN_cmp(r.get(), v.get()), 0);
    EXPECT_EQ(BN_cmp(s.get(), v.get()), 0);
  }
}

TEST(DerIntegers, WhatCannotBeEncodedFails) {
  // Each number alone is encodable: 0x8001 content bytes and a 4-byte header. Only the sum, 2 x
  // 32773 = 65546, passes 65535, so the refusal has to come from the outer sequence's length.
  Bn big = power_of_two(0x8000 * 8);  // two of these exceed 0xFFFF bytes
  Bn one = hex("1");
  Bn negative = hex("-5");
  // Starts as true so that the first check proves encode_sig cleared it.
  bool ok = true;
  EXPECT_TRUE(encode_sig(big.get(), big.get(), &ok).empty());
  EXPECT_FALSE(ok);
  // The negative value is tried in each position, since a check on r alone would let a bad s
  // through.
  EXPECT_TRUE(encode_sig(negative.get(), one.get(), &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(encode_sig(one.get(), negative.get(), &ok).empty());
  EXPECT_FALSE(ok);
  // A fixed buffer one byte short of 30 06 02 01 01 02 01 01.
  unsigned char area[7];
  WPACKET pkt;
  // The encoding needs 8 bytes and the area holds 7, so the encoder must report the lack of room
  // instead of succeeding.
  ASSERT_TRUE(wpacket_init_static_len(&pkt, area, sizeof area, 0));
  EXPECT_FALSE(krvn_encode_der_dsa_sig(&pkt, one.get(), one.get()));
  wpacket_cleanup(&pkt);
}

// The size without the writing agrees with the writing, across every
// length form of the integers and of the sequence, and refuses alike.
TEST(DerIntegers, PairSizeMatchesTheEncoding) {
  // Magnitudes 2^bits - 1 and 2^bits: one bit count on either side of
  // each step in the content and length sizes.
  for (int bits : {0, 1, 7, 8, 159, 160, 255, 256, 487, 488, 495, 496, 521, 2047, 2048, 4095, 4096, 0x7FF0 * 8, 0x8000 * 8}) {
    for (int below : {1, 0}) {
      SCOPED_TRACE(std::to_string(bits) + (below != 0 ? " bits, all set" : " bits, power of two"));
      // At bits = 487, 2^487 - 1 takes 61 content bytes, so the sequence holds 2 x 63 = 126 with a
      // one-byte length. 2^487 sets the top bit of its 61st byte and needs 62, giving 2 x 64 = 128
      // and a two-byte length.
      Bn bound = power_of_two(bits);
      if (below != 0) {
        ASSERT_TRUE(BN_sub_word(bound.get(), 1));
      }
      bool ok = false;
      const Bytes der = encode_sig(bound.get(), bound.get(), &ok);
      // One bound stands for both r and s, so the matching encoding uses it twice. Where the
      // encoder refuses, as for 0x8000 * 8 bits, the size function must answer -1.
      EXPECT_EQ(krvn_der_dsa_sig_size(bound.get()), ok ? static_cast<int>(der.size()) : -1);
    }
  }
  Bn negative = hex("-5");
  EXPECT_EQ(krvn_der_dsa_sig_size(negative.get()), -1);
  EXPECT_EQ(krvn_der_dsa_sig_size(nullptr), -1);
}

TEST(DerIntegers, LengthForms) {
  WPACKET pkt;
  const struct {
    size_t len;
    int ok;
    Bytes out;
  } cases[] = {
      {0, 1, {0x00}},
      {0x7F, 1, {0x7F}},
      {0x80, 1, {0x81, 0x80}},
      {0xFF, 1, {0x81, 0xFF}},
      {0x100, 1, {0x82, 0x01, 0x00}},
      {0xFFFF, 1, {0x82, 0xFF, 0xFF}},
      {0x10000, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.len);
    BUF_MEM *buf = BUF_MEM_new();
    ASSERT_TRUE(wpacket_init(&pkt, buf));
    EXPECT_EQ(krvn_encode_der_length(&pkt, c.len), c.ok);
    size_t n = 0;
    ASSERT_TRUE(wpacket_get_total_written(&pkt, &n));
    // In the refused case n must be 0, so a length that is too big may not leave a partial prefix
    // behind.
    EXPECT_EQ(Bytes(buf->data, buf->data + n), c.out);
    ASSERT_TRUE(wpacket_finish(&pkt));
    BUF_MEM_free(buf);
  }
}

TEST(DerIntegers, IntegerDecodingIsStrict) {
  const struct {
    const char *der;
    // A leading 00 is accepted only when the next byte has its top bit set: 00 80 is 128, while 00
    // 7F is refused because 7F alone says the same.
    const char *value;  // null: refused
  } cases[] = {
      {"020100", "0"},           {"02017F", "7F"},      {"02020080", "80"},
      {"0203008000", "8000"},    {"0202007F", nullptr},  // superfluous leading zero
      {"02020000", nullptr},                             // superfluous leading zero before zero
      {"020180", nullptr},                               // negative
      {"0202FF7F", nullptr},                             // negative
      {"0200", nullptr},                                 // empty
      {"030100", nullptr},                               // not an INTEGER
      {"020201", nullptr},                               // content cut short
      {"0281017F", "7F"},                                // long form need not be minimal
      {"028200017F", "7F"},      {"0280", nullptr},      // indefinite length
      {"02830000017F", nullptr}, {"02", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.der);
    const Bytes in = qtest::unhex(c.der);
    PACKET pkt;
    ASSERT_TRUE(packet_buf_init(&pkt, in.data(), in.size()));
    // Starts at a value that no accepted row expects, so a decoder that reports success without
    // storing its result is caught.
    Bn n = hex("1234");
    const int ok = krvn_decode_der_integer(&pkt, n.get());
    EXPECT_EQ(ok, c.value != nullptr ? 1 : 0);
    if (c.value != nullptr) {
      EXPECT_EQ(BN_cmp(n.get(), hex(c.value).get()), 0);
      EXPECT_EQ(packet_remaining(&pkt), 0u);
    }
  }
}

TEST(DerIntegers, SignatureDecoding) {
  const struct {
    const char *what;
    const char *der;
    // Counts the whole element, header included: 30 81 06 and six content bytes make 9. With
    // trailing bytes the input is 10 long, but only 8 are consumed.
    size_t consumed;  // 0: refused
    const char *r, *s;
  } cases[] = {
      {"minimal", "3006020100020101", 8, "0", "1"},
      {"non-minimal long length", "308106020105020107", 9, "5", "7"},
      {"trailing bytes are the caller's", "30060201050201070000", 8, "5", "7"},
      {"length octet 0x83", "3083000006020105020107", 0, nullptr, nullptr},
      {"indefinite length",
       "3080020105020107"
       "0000",
       0, nullptr, nullptr},
      {"not a SEQUENCE", "3106020105020107", 0, nullptr, nullptr},
      {"extra content inside", "3009020105020107020100", 0, nullptr, nullptr},
      {"one integer", "3003020105", 0, nullptr, nullptr},
      {"content cut short", "30060201050201", 0, nullptr, nullptr},
      {"padded r", "300702020005020107", 0, nullptr, nullptr},
      {"negative s", "3006020105020187", 0, nullptr, nullptr},
      {"just the identifier", "30", 0, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes in = qtest::unhex(c.der);
    Bn r = bntest::make(), s = bntest::make();
    const unsigned char *p = in.data();
    EXPECT_EQ(krvn_decode_der_dsa_sig(r.get(), s.get(), &p, static_cast<long>(in.size())),
              c.consumed);
    // With consumed at 0 this also demands that a refusal leaves the caller's pointer where it
    // was.
    EXPECT_EQ(p, in.data() + c.consumed);
    // After a refusal the test makes no claim about what r and s hold.
    if (c.consumed != 0) {
      EXPECT_EQ(BN_cmp(r.get(), hex(c.r).get()), 0);
      EXPECT_EQ(BN_cmp(s.get(), hex(c.s).get()), 0);
    }
  }
}

TEST(DerIntegers, SignatureDecodingRefusesEmptyAndNegativeLengths) {
  const Bytes in = qtest::unhex("3006020100020101");
  Bn r = bntest::make(), s = bntest::make();
  // The bytes behind p are a valid signature, so only the length argument can cause the refusal.
  for (long len : {0L, -1L}) {
    const unsigned char *p = in.data();
    EXPECT_EQ(krvn_decode_der_dsa_sig(r.get(), s.get(), &p, len), 0u) << len;
    EXPECT_EQ(p, in.data());
  }
  // Takes a fresh pointer and offers 7 of the 8 bytes: the header promises 6 content bytes and
  // only 5 are within the limit.
  const unsigned char *p = in.data();
  EXPECT_EQ(krvn_decode_der_dsa_sig(r.get(), s.get(), &p, static_cast<long>(in.size()) - 1), 0u);
}

}  // namespace
