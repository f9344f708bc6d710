// The QUIC variable-length integer codec against RFC 9000's samples, and
// at the edges of each size.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/packet.h"
#include "include/internal/quic_vlint.h"
#include "tests/support/kat_file.h"

namespace {

// Every sample is decoded with and without a length check and through a PACKET, then encoded back
// to the same bytes.
TEST(QuicVlint, Rfc9000Samples) {
  auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/packet/quic_vlint_rfc9000.txt");
  // Fixes the number of samples, so a file read short cannot pass unnoticed.
  ASSERT_EQ(cases.size(), 5u);
  for (auto &c : cases) {
    SCOPED_TRACE(c["Encoded"]);
    auto enc = qtest::unhex(c["Encoded"]);
    uint64_t value = std::stoull(c["Value"]);
    uint64_t v = 0;
    EXPECT_EQ(krvn_quic_varint_decode(enc.data(), enc.size(), &v), enc.size());
    EXPECT_EQ(v, value);
    // Takes no length, so the buffer must hold the whole integer that its first byte announces.
    EXPECT_EQ(krvn_quic_varint_decode_unchecked(enc.data()), value);
    PACKET p;
    ASSERT_TRUE(packet_buf_init(&p, enc.data(), enc.size()));
    ASSERT_TRUE(packet_get_quic_vlint(&p, &v));
    EXPECT_EQ(v, value);

    unsigned char out[8] = {};
    // The size is given because a sample may be longer than necessary: 37 fits in 25 but can also
    // be carried as 40 25.
    krvn_quic_varint_encode_n(out, value, enc.size());
    EXPECT_EQ(qtest::hex(out, enc.size()), c["Encoded"]);
    if (c["Minimal"] == "yes") {
      EXPECT_EQ(krvn_quic_varint_encode_len(value), enc.size());
      unsigned char shortest[8] = {};
      krvn_quic_varint_encode(shortest, value);
      EXPECT_EQ(qtest::hex(shortest, enc.size()), c["Encoded"]);
    }
  }
}

// Two bits of the first byte hold the size, which leaves 6, 14, 30 or 62 bits for the value. Hence
// 63 takes one byte and 64 takes two.
TEST(QuicVlint, EdgesOfEachSize) {
  const struct {
    uint64_t value;
    size_t len;
  } cases[] = {{0, 1},          {63, 1},          {64, 2},
               {16383, 2},      {16384, 4},       {1073741823, 4},
               {1073741824, 8}, {KRVN_QUIC_VARINT_MAX, 8}, {KRVN_QUIC_VARINT_MAX + 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(krvn_quic_varint_encode_len(c.value), c.len);
    // Length 0 means the value has no encoding, so there is nothing to write or read back.
    if (c.len == 0) continue;
    unsigned char out[8];
    krvn_quic_varint_encode(out, c.value);
    EXPECT_EQ(krvn_quic_varint_decode_len(out[0]), c.len);
    uint64_t v = 0;
    EXPECT_EQ(krvn_quic_varint_decode(out, c.len, &v), c.len);
    EXPECT_EQ(v, c.value);
    // One byte short decodes to 0, the failure result, since no integer takes zero bytes.
    EXPECT_EQ(krvn_quic_varint_decode(out, c.len - 1, &v), 0u);
    // Any size at least the minimal one carries the value.
    for (size_t n : {size_t{1}, size_t{2}, size_t{4}, size_t{8}}) {
      if (n < c.len) continue;
      krvn_quic_varint_encode_n(out, c.value, n);
      EXPECT_EQ(krvn_quic_varint_decode_unchecked(out), c.value) << n;
    }
  }
}

}  // namespace
