// The packet reader: every routine reads within bounds and consumes nothing
// when it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/internal/packet.h"

namespace {

// The bytes all differ and ascend, so a value shows which ones were read and in what order: three
// bytes in network order give 0x010203.
const unsigned char kData[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// Makes a PACKET over n bytes at p. The PACKET points into the caller's memory, so that memory
// must live as long as the PACKET is used.
PACKET over(const unsigned char *p, size_t n) {
  PACKET pkt;
  EXPECT_TRUE(packet_buf_init(&pkt, p, n));
  return pkt;
}

// Each fixed-size read: its size, and what it reads from kData.
struct Read {
  const char *name;
  // Bytes the read requires. It must be at least 1, because the test also runs each read on need -
  // 1 bytes.
  size_t need;
  // False for the peeks, which must leave the packet as it was even when they succeed.
  bool consumes;
  // Returns the reader's own result and stores a value for comparison through the second argument.
  std::function<int(PACKET *, uint64_t *)> run;
};

// The order of the entries matters, since the expected values in the test below are matched by
// position.
std::vector<Read> reads() {
  // Adapts a reader with a uint32_t result to the uint64_t signature of Read::run. The inner
  // lambda holds fn by value because it outlives this call.
  auto u32 = [](auto fn) {
    return [fn](PACKET *p, uint64_t *v) {
      // Zero to begin with, so a failed read still passes on a defined value.
      uint32_t x = 0;
      int r = fn(p, &x);
      *v = x;
      return r;
    };
  };
  return {
      {"peek_1", 1, false, u32([](PACKET *p, uint32_t *v) { return packet_peek_1(p, v); })},
      {"get_1", 1, true, u32([](PACKET *p, uint32_t *v) { return packet_get_1(p, v); })},
      {"peek_net_2", 2, false, u32([](PACKET *p, uint32_t *v) { return packet_peek_net_2(p, v); })},
      {"get_net_2", 2, true, u32([](PACKET *p, uint32_t *v) { return packet_get_net_2(p, v); })},
      {"peek_net_3", 3, false, u32([](PACKET *p, uint32_t *v) { return packet_peek_net_3(p, v); })},
      {"get_net_3", 3, true, u32([](PACKET *p, uint32_t *v) { return packet_get_net_3(p, v); })},
      {"peek_net_4", 4, false, u32([](PACKET *p, uint32_t *v) { return packet_peek_net_4(p, v); })},
      {"get_net_4", 4, true, u32([](PACKET *p, uint32_t *v) { return packet_get_net_4(p, v); })},
      {"forward_5", 5, true, [](PACKET *p, uint64_t *v) { *v = 0; return packet_forward(p, 5); }},
      {"get_bytes_5", 5, true,
       [](PACKET *p, uint64_t *v) {
         // Stays null unless the read succeeds, which is why d[4] is looked at on success alone.
         // It is the last of the five bytes, 5 in kData.
         const unsigned char *d = nullptr;
         int r = packet_get_bytes(p, &d, 5);
         *v = r ? d[4] : 0;
         return r;
       }},
      {"peek_bytes_5", 5, false,
       [](PACKET *p, uint64_t *v) {
         const unsigned char *d = nullptr;
         int r = packet_peek_bytes(p, &d, 5);
         *v = r ? d[4] : 0;
         return r;
       }},
      {"copy_bytes_3", 3, true,
       [](PACKET *p, uint64_t *v) {
         // Zeroed so that d[2] can be read even after a refused copy.
         unsigned char d[3] = {};
         int r = packet_copy_bytes(p, d, 3);
         *v = d[2];
         return r;
       }},
      {"get_sub_packet_4", 4, true,
       [](PACKET *p, uint64_t *v) {
         // Value-initialised, since its remaining length is asked for after a failed read too.
         PACKET s{};
         int r = packet_get_sub_packet(p, &s, 4);
         *v = packet_remaining(&s);
         return r;
       }},
      {"peek_sub_packet_4", 4, false,
       [](PACKET *p, uint64_t *v) {
         PACKET s{};
         int r = packet_peek_sub_packet(p, &s, 4);
         *v = packet_remaining(&s);
         return r;
       }},
  };
}

TEST(PacketReader, FixedReadsAtAndBelowTheirSize) {
  // One value per entry of reads(), in the same order. Forwarding yields no data and so reports 0,
  // and the sub-packet entries report their length.
  const uint64_t expect[] = {0x01, 0x01, 0x0102, 0x0102, 0x010203, 0x010203, 0x01020304, 0x01020304,
                             0, 5, 5, 3, 4, 4};
  size_t k = 0;
  for (const Read &r : reads()) {
    SCOPED_TRACE(r.name);
    // With exactly the needed bytes the read must succeed, which catches a bound that is one too
    // strict.
    PACKET exact = over(kData, r.need);
    uint64_t v = 0;
    ASSERT_TRUE(r.run(&exact, &v));
    EXPECT_EQ(v, expect[k++]);
    EXPECT_EQ(packet_remaining(&exact), r.consumes ? 0u : r.need);

    // One byte short must fail. For the one-byte reads this is an empty packet. The remaining
    // length and the data pointer together show that nothing was consumed.
    PACKET shortp = over(kData, r.need - 1);
    EXPECT_FALSE(r.run(&shortp, &v));
    EXPECT_EQ(packet_remaining(&shortp), r.need - 1);
    EXPECT_EQ(packet_data(&shortp), kData);
  }
}

// Each good input carries a 'z' after the announced content, which must stay in the packet. Each
// bad one announces more than follows: 45 61 is a two-byte QUIC length of 1377 with nothing behind
// it.
TEST(PacketReader, LengthPrefixedReads) {
  const struct {
    const char *name;
    int (*fn)(PACKET *, PACKET *);
    std::vector<unsigned char> good, bad;
  } cases[] = {
      {"1", packet_get_length_prefixed_1, {0x02, 'a', 'b', 'z'}, {0x04, 'a', 'b', 'c'}},
      {"2", packet_get_length_prefixed_2, {0x00, 0x02, 'a', 'b', 'z'}, {0x00, 0x05, 'a', 'b', 'c', 'd'}},
      {"3", packet_get_length_prefixed_3, {0x00, 0x00, 0x02, 'a', 'b', 'z'}, {0x00, 0x01, 0x00, 'a'}},
      {"quic", packet_get_quic_length_prefixed, {0x40, 0x02, 'a', 'b', 'z'}, {0x45, 'a'}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PACKET pkt = over(c.good.data(), c.good.size()), sub{};
    ASSERT_TRUE(c.fn(&pkt, &sub));
    EXPECT_TRUE(packet_equal(&sub, "ab", 2));
    EXPECT_EQ(packet_remaining(&pkt), 1u);

    // The prefix itself is complete here, so a failure must also give back the prefix bytes
    // already read.
    PACKET bad = over(c.bad.data(), c.bad.size());
    EXPECT_FALSE(c.fn(&bad, &sub));
    EXPECT_EQ(packet_remaining(&bad), c.bad.size());
    // One byte is a whole prefix without content in the first case and an incomplete prefix in the
    // other three.
    PACKET cut = over(c.good.data(), 1);
    EXPECT_FALSE(c.fn(&cut, &sub));
    EXPECT_EQ(packet_remaining(&cut), 1u);
  }
}

// Unlike the get routines above, these want the prefix to cover the whole rest of the packet, so a
// leftover byte is an error just as a missing one is.
TEST(PacketReader, AsLengthPrefixedNeedsExactlyTheRest) {
  const unsigned char one[] = {0x02, 'a', 'b'};
  const unsigned char two[] = {0x00, 0x02, 'a', 'b'};
  PACKET p = over(one, 3), sub{};
  ASSERT_TRUE(packet_as_length_prefixed_1(&p, &sub));
  EXPECT_EQ(packet_remaining(&p), 0u);
  EXPECT_TRUE(packet_equal(&sub, "ab", 2));
  p = over(two, 4);
  ASSERT_TRUE(packet_as_length_prefixed_2(&p, &sub));
  EXPECT_TRUE(packet_equal(&sub, "ab", 2));
  p = over(one, 2);  // announces more than there is
  EXPECT_FALSE(packet_as_length_prefixed_1(&p, &sub));
  EXPECT_EQ(packet_remaining(&p), 2u);
  const unsigned char extra[] = {0x01, 'a', 'b'};  // leaves a byte over
  p = over(extra, 3);
  EXPECT_FALSE(packet_as_length_prefixed_1(&p, &sub));
  EXPECT_EQ(packet_remaining(&p), 3u);
  // Half of a two-byte prefix.
  p = over(two, 1);
  EXPECT_FALSE(packet_as_length_prefixed_2(&p, &sub));
}

TEST(PacketReader, QuicIntegersNeedAllTheirBytes) {
  // The top two bits of 9D are 10, which announces four bytes. The other 30 bits, 1D7F3E7D, are
  // the value 494878333.
  const unsigned char four[] = {0x9D, 0x7F, 0x3E, 0x7D};
  // Runs over 0 to 3 bytes. With none there is not even a first byte to take the size from.
  for (size_t n = 0; n < sizeof four; ++n) {
    PACKET p = over(four, n);
    uint64_t v = 0;
    EXPECT_FALSE(packet_peek_quic_vlint(&p, &v));
    EXPECT_FALSE(packet_get_quic_vlint(&p, &v));
    EXPECT_FALSE(packet_skip_quic_vlint(&p));
    EXPECT_EQ(packet_remaining(&p), n);
  }
  PACKET p = over(four, 4);
  uint64_t v = 0;
  // The peek leaves all four bytes in place, so the get after it reads the same integer.
  ASSERT_TRUE(packet_peek_quic_vlint(&p, &v));
  EXPECT_EQ(v, 494878333u);
  EXPECT_EQ(packet_remaining(&p), 4u);
  ASSERT_TRUE(packet_get_quic_vlint(&p, &v));
  EXPECT_EQ(packet_remaining(&p), 0u);
  p = over(four, 4);
  ASSERT_TRUE(packet_skip_quic_vlint(&p));
  EXPECT_EQ(packet_remaining(&p), 0u);
}

TEST(PacketReader, CopyAllNeedsRoomAndConsumesNothing) {
  PACKET p = over(kData, 6);
  unsigned char out[6];
  // A value the copy cannot produce, so the 6 below must have been stored by the call.
  size_t n = 99;
  EXPECT_FALSE(packet_copy_all(&p, out, 5, &n));
  ASSERT_TRUE(packet_copy_all(&p, out, 6, &n));
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::memcmp(out, kData, 6), 0);
  EXPECT_EQ(packet_remaining(&p), 6u);
}

TEST(PacketReader, MemdupReplacesThePreviousBlock) {
  // The pointer handed to packet_memdup has to be null or own a block from the library's
  // allocator, since the call releases what it finds there.
  unsigned char *copy = static_cast<unsigned char *>(KRVN_malloc(10));
  size_t n = 0;
  PACKET p = over(kData, 3);
  ASSERT_TRUE(packet_memdup(&p, &copy, &n));  // the old block is freed, or the sanitizer says so
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(std::memcmp(copy, kData, 3), 0);
  // An empty packet succeeds with a null pointer and length 0. The previous copy is released on
  // the way, so nothing is left to free at the end.
  PACKET empty = over(kData, 0);
  ASSERT_TRUE(packet_memdup(&empty, &copy, &n));
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(n, 0u);
}

// The packet holds four bytes but the string ends at the NUL. A caller that must not lose the 'c'
// can ask packet_contains_zero_byte, which looks at the whole packet.
TEST(PacketReader, StrndupStopsAtANul) {
  const unsigned char text[] = {'a', 'b', 0, 'c'};
  char *s = nullptr;
  PACKET p = over(text, 4);
  ASSERT_TRUE(packet_strndup(&p, &s));
  EXPECT_STREQ(s, "ab");
  EXPECT_TRUE(packet_contains_zero_byte(&p));
  // No NUL among these two bytes, so the terminator of the string comes from the copy.
  p = over(text, 2);
  ASSERT_TRUE(packet_strndup(&p, &s));
  EXPECT_STREQ(s, "ab");
  EXPECT_FALSE(packet_contains_zero_byte(&p));
  KRVN_free(s);
}

TEST(PacketReader, EqualComparesLengthAndBytes) {
  PACKET p = over(kData, 3);
  EXPECT_TRUE(packet_equal(&p, kData, 3));
  // The first two bytes match, but a mere prefix is not equal.
  EXPECT_FALSE(packet_equal(&p, kData, 2));
  const unsigned char other[] = {1, 2, 4};
  EXPECT_FALSE(packet_equal(&p, other, 3));
}

TEST(PacketReader, RefusesHugeLengths) {
  PACKET p;
  // kData has six bytes, so the refusal must come from the length alone, before anything is read.
  EXPECT_FALSE(packet_buf_init(&p, kData, size_t{0x80000000u}));
  EXPECT_TRUE(packet_buf_init(&p, kData, 6));
}

}  // namespace
