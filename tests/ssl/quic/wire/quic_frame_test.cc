// The QUIC frame codec: every frame type written from its record and read
// back, from tables of known encodings, edge rows and random round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/ssl/quic/wire/frame_rows.h"

namespace {

using qtest::quic::Bytes;
using qtest::quic::Frame;

std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/ssl/quic/" + name; }

// The fallback equals the default in DecodeOpts, so a row without Exponent means the same in both
// directions.
uint32_t exponent_of(const qtest::KatCase &c) {
  return c.has("Exponent") ? static_cast<uint32_t>(qtest::quic::num(c["Exponent"])) : 3;
}

TEST(QuicFrameEncode, KnownEncodings) {
  for (const auto &c : qtest::read_kat(vectors("frame_encode.txt"))) {
    SCOPED_TRACE(c.where());
    Frame f = qtest::quic::frame_from(c);
    // A small Room makes the encoder run out of space, which a row can pair with "Encoded = fail".
    size_t room = c.has("Room") ? static_cast<size_t>(qtest::quic::num(c["Room"])) : 4096;
    auto out = qtest::quic::encode(f, exponent_of(c), room);
    if (c["Encoded"] == "fail") {
      EXPECT_FALSE(out.has_value());
    } else {
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(qtest::hex(out->data(), out->size()), c["Encoded"]);
    }
    // HeaderLen belongs in STREAM and CRYPTO rows only: the branch below treats anything that
    // isn't STREAM as CRYPTO.
    if (!c.has("HeaderLen")) continue;
    size_t predicted = 0;
    if (f.kind == "STREAM") {
      // The data pointer can be null, as the header's size follows from the IDs, lengths and flags
      // alone.
      KRVN_QUIC_FRAME_STREAM s{f.stream_id, f.offset, f.len, nullptr, f.explicit_len, f.fin};
      predicted = krvn_quic_wire_get_encoded_frame_len_stream_hdr(&s);
    } else {
      KRVN_QUIC_FRAME_CRYPTO cr{f.offset, f.len, nullptr};
      predicted = krvn_quic_wire_get_encoded_frame_len_crypto_hdr(&cr);
    }
    EXPECT_EQ(predicted, qtest::quic::num(c["HeaderLen"]));
    // The exponent is of no account here, because encode hands it to the ACK encoder alone.
    auto hdr = qtest::quic::encode(f, 3, room, true);
    // A refused header counts as 0 bytes. A row with "HeaderLen = 0" thus asks for both: the
    // prediction is 0 and the header encoder fails.
    EXPECT_EQ(hdr.has_value() ? hdr->size() : 0, predicted);
  }
}

// A failing encoder leaves what it wrote before the refused field.
TEST(QuicFrameEncode, RefusedFieldKeepsWhatCameBefore) {
  unsigned char area[8] = {};
  WPACKET w;
  ASSERT_TRUE(wpacket_init_static_len(&w, area, sizeof area, 0));
  // 2^62 is one more than a QUIC varint can hold, so the second field is refused after type 0x11
  // and stream ID 5 are out. The writer is driven directly because encode() would throw those
  // bytes away.
  EXPECT_FALSE(krvn_quic_wire_encode_frame_max_stream_data(&w, 5, uint64_t{1} << 62));
  size_t n = 0;
  ASSERT_TRUE(wpacket_get_total_written(&w, &n));
  EXPECT_EQ(qtest::hex(area, n), "1105");
  wpacket_cleanup(&w);
}

// The data area is returned so a caller that passes no data can fill it.
TEST(QuicFrameEncode, DataAreaIsReturnedForTheCallerToFill) {
  unsigned char area[16] = {};
  WPACKET w;
  ASSERT_TRUE(wpacket_init_static_len(&w, area, sizeof area, 0));
  KRVN_QUIC_FRAME_CRYPTO cr{0, 4, nullptr};
  auto *p = static_cast<unsigned char *>(krvn_quic_wire_encode_frame_crypto(&w, &cr));
  // The CRYPTO header takes three bytes: type, offset 0 and length 4. The four data bytes are
  // reserved although no data was given, so the next frame starts at area + 7.
  ASSERT_EQ(p, area + 3);
  KRVN_QUIC_FRAME_STREAM s{0, 0, 0, nullptr, 1, 1};
  // Type 0x0b is 0x08 with the length bit 0x02 and the fin bit 0x01. Its three bytes end at area +
  // 10, and a pointer to that empty data area still means success.
  EXPECT_EQ(krvn_quic_wire_encode_frame_stream(&w, &s), area + 10);  // 0b 00 00, no data
  wpacket_cleanup(&w);
}

TEST(QuicFrameDecode, Table) {
  for (const auto &c : qtest::read_kat(vectors("frame_decode.txt"))) {
    SCOPED_TRACE(c.where());
    Bytes in = qtest::unhex(c["Encoded"]);
    PACKET p;
    ASSERT_TRUE(packet_buf_init(&p, in.data(), in.size()));
    qtest::quic::DecodeOpts o;
    o.exponent = exponent_of(c);
    if (c.has("Capacity")) o.capacity = static_cast<size_t>(qtest::quic::num(c["Capacity"]));
    // The presence of the key is enough; its value isn't read.
    o.nodata = c.has("NoData");
    auto d = qtest::quic::decode(c["Frame"], &p, o);
    if (c.get("Result") == "fail") {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    ASSERT_TRUE(d.has_value());
    // Only keys that are both printed for this kind and present in the row are compared, so a row
    // may leave fields out, and a key the kind doesn't have goes unchecked. The comparison is on
    // text: 0x10 in the row wouldn't match a decoded "16".
    for (const auto &[key, value] : qtest::quic::fields_of(d->frame))
      if (c.has(key)) {
        EXPECT_EQ(value, c[key]) << key;
      }
    // Compared apart from Ranges, so a row with a small Capacity can state the frame's full count
    // next to the ranges that were stored.
    if (c.has("Total")) {
      EXPECT_EQ(d->total_ranges, qtest::quic::num(c["Total"]));
    }
    if (c.has("Left")) {
      EXPECT_EQ(packet_remaining(&p), qtest::quic::num(c["Left"]));
    }
    if (c.has("ZeroTail")) {
      EXPECT_TRUE(d->id_tail_zero);
    }
    if (o.nodata) {
      EXPECT_TRUE(d->data_null);
    }
  }
}

TEST(QuicFrameDecode, PeekedTypeSaysWhetherItWasMinimal) {
  // The top two bits of the first byte give the varint's size: 40 01 is the value 1 in two bytes
  // and 80 00 00 1e is 0x1e in four, both longer than needed. A lone 40 promises a second byte
  // that isn't there.
  const struct {
    Bytes in;
    int ok;
    uint64_t type;
    int minimal;
  } cases[] = {
      {{0x40, 0x01}, 1, 1, 0}, {{0x01}, 1, 1, 1}, {{0x80, 0x00, 0x00, 0x1e}, 1, 0x1e, 0},
      {{0x40}, 0, 0, 0},       {{}, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(qtest::hex(c.in.data(), c.in.size()));
    PACKET p;
    ASSERT_TRUE(packet_buf_init(&p, c.in.data(), c.in.size()));
    // 99 is none of the expected results, so an output that the peek leaves unwritten shows up.
    uint64_t type = 99;
    int minimal = 99;
    ASSERT_EQ(krvn_quic_wire_peek_frame_header(&p, &type, &minimal), c.ok);
    // Checked before the failing cases are left, so a refused peek must not move the reader
    // either.
    EXPECT_EQ(packet_remaining(&p), c.in.size());
    if (!c.ok) continue;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(minimal, c.minimal);
    // Each accepted input is exactly one type long, so skipping it empties the reader.
    ASSERT_TRUE(krvn_quic_wire_skip_frame_header(&p, &type));
    EXPECT_EQ(packet_remaining(&p), 0u);
  }
}

// The count peeked without decoding matches the decoder's, and a frame cut
// anywhere is refused by both.
TEST(QuicFrameDecode, PeekedRangeCountMatchesTheDecoder) {
  // Type 02, largest 100 (40 64), delay 0, four further ranges, first range 0, then four gap and
  // length pairs of zeros. A gap of 0 steps down by 2, so the ranges are 100, 98, 96, 94 and 92:
  // five in all, one more than the count field.
  const Bytes frame = qtest::unhex("0240640004000000000000000000");
  PACKET p;
  ASSERT_TRUE(packet_buf_init(&p, frame.data(), frame.size()));
  uint64_t total = 0;
  ASSERT_TRUE(krvn_quic_wire_peek_frame_ack_num_ranges(&p, &total));
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(packet_remaining(&p), frame.size());
  // The total is delivered even though no record is passed.
  ASSERT_TRUE(krvn_quic_wire_decode_frame_ack(&p, 3, nullptr, &total));
  EXPECT_EQ(total, 5u);
  // The peek does not look at the last range's length, the decoder does.
  for (size_t n = 0; n + 1 < frame.size(); ++n) {
    SCOPED_TRACE(n);
    // The loop stops at 12 of 14 bytes, where the last gap is missing too. The 13-byte cut, on
    // which the two functions differ, is tested after it.
    ASSERT_TRUE(packet_buf_init(&p, frame.data(), n));
    EXPECT_FALSE(krvn_quic_wire_peek_frame_ack_num_ranges(&p, &total));
    EXPECT_FALSE(krvn_quic_wire_decode_frame_ack(&p, 3, nullptr, &total));
  }
  ASSERT_TRUE(packet_buf_init(&p, frame.data(), frame.size() - 1));
  EXPECT_TRUE(krvn_quic_wire_peek_frame_ack_num_ranges(&p, &total));
  EXPECT_FALSE(krvn_quic_wire_decode_frame_ack(&p, 3, nullptr, &total));
}

TEST(QuicFrameDecode, AckRecordMayBeLeftOut) {
  // Largest 5 with first range 0 is 5-5; the gap of 2 leads to 5 - 2 - 2 = 1, and the length of 1
  // gives 0-1. With both outputs null, the frame is still read to its end.
  const Bytes frame = qtest::unhex("02050001000201");
  PACKET p;
  ASSERT_TRUE(packet_buf_init(&p, frame.data(), frame.size()));
  EXPECT_TRUE(krvn_quic_wire_decode_frame_ack(&p, 3, nullptr, nullptr));
  EXPECT_EQ(packet_remaining(&p), 0u);
}

// A value below 2^62 whose encoded size is drawn first, so every size is
// as likely as every other.
uint64_t random_varint(std::mt19937_64 &rng, uint64_t limit = KRVN_QUIC_VARINT_MAX) {
  // The largest values that fit varints of 1, 2, 4 and 8 bytes.
  static const uint64_t kTops[] = {63, 16383, (uint64_t{1} << 30) - 1, KRVN_QUIC_VARINT_MAX};
  uint64_t top = kTops[rng() % 4];
  // A cap below the drawn size narrows the draw: limit 100 with top 16383 gives 0 to 100, both
  // ends included.
  if (top > limit) top = limit;
  return top == UINT64_MAX ? rng() : rng() % (top + 1);
}

Bytes random_bytes(std::mt19937_64 &rng, size_t n) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<unsigned char>(rng());
  return b;
}

// The values must be ones the encoder accepts and the decoder returns unchanged. The draws come
// from one shared sequence, so adding or removing one changes the frames that follow.
Frame random_frame(std::mt19937_64 &rng, const std::string &kind, uint32_t exponent) {
  Frame f;
  f.kind = kind;
  f.a = random_varint(rng);
  f.b = random_varint(rng);
  f.flag = rng() % 2;
  if (kind == "PADDING") {
    // Starts at 1 because decode() takes a count of 0 as a failure.
    f.count = 1 + rng() % 20;
  } else if (kind == "ACK") {
    // Ranges downwards from a random largest, each at least 2 below the last.
    uint64_t top = random_varint(rng);
    size_t n = 1 + rng() % 6;
    for (size_t i = 0; i < n; ++i) {
      uint64_t len = top == 0 ? 0 : rng() % std::min<uint64_t>(top + 1, 1000);
      f.ranges.push_back({top - len, top});
      // The next step takes away at most 2 + 999 = 1001, so stopping below 1002 keeps top from
      // wrapping under zero. n is therefore an upper limit, not the number of ranges produced.
      if (top - len < 2 + 1000) break;
      // An ACK gap is coded as the distance less 2, so 2 is the smallest step: below a start of
      // 2000 the next range can end at 1998 at the highest.
      top = top - len - 2 - rng() % 1000;
    }
    // Sent in whole units of 2^exponent microseconds, so the decode is exact.
    f.delay = (rng() % 100000) * (uint64_t{1} << exponent) * 1000;
    f.ecn = rng() % 2;
    if (f.ecn)
      for (auto &e : f.ect) e = random_varint(rng);
  } else if (kind == "STREAM" || kind == "CRYPTO") {
    f.data = random_bytes(rng, rng() % 40);
    f.len = f.data.size();
    // The cap keeps offset + len within the varint range. Half of the offsets are 0 so that the
    // STREAM form without an offset field is covered as well.
    f.offset = rng() % 2 ? 0 : random_varint(rng, KRVN_QUIC_VARINT_MAX - f.len);
    f.stream_id = random_varint(rng);
    // A STREAM frame without a length runs to the end of the packet, which works here because each
    // frame is encoded alone.
    f.explicit_len = rng() % 2;
    f.fin = rng() % 2;
  } else if (kind == "RESET_STREAM") {
    f.len = random_varint(rng);
  } else if (kind == "NEW_CONN_ID") {
    // retire_prior_to may not exceed the sequence number.
    f.b = f.a == 0 ? 0 : rng() % (f.a + 1);
    f.data = random_bytes(rng, 1 + rng() % 20);
    f.reset_token = random_bytes(rng, 16);
  } else if (kind == "CONN_CLOSE") {
    // An application close has no frame type on the wire, so a random one would be lost and the
    // fields would differ.
    if (f.flag) f.b = 0;
    f.data = random_bytes(rng, rng() % 30);
  } else if (kind == "NEW_TOKEN") {
    f.data = random_bytes(rng, rng() % 30);
  } else if (kind == "PATH_CHALLENGE" || kind == "PATH_RESPONSE") {
    // Path data is eight raw bytes and not a varint, so all 64 bits may be used.
    f.a = rng();
  }
  return f;
}

TEST(QuicFrameRoundTrip, EveryKindWithRandomValues) {
  const char *const kinds[] = {"PADDING",      "PING",           "ACK",          "RESET_STREAM",
                               "STOP_SENDING", "CRYPTO",         "NEW_TOKEN",    "STREAM",
                               "MAX_DATA",     "MAX_STREAM_DATA", "MAX_STREAMS", "DATA_BLOCKED",
                               "STREAM_DATA_BLOCKED", "STREAMS_BLOCKED", "NEW_CONN_ID", "RETIRE_CONN_ID",
                               "PATH_CHALLENGE", "PATH_RESPONSE", "CONN_CLOSE", "HANDSHAKE_DONE"};
  // The fixed seed gives the same frames on each run, so a failing round can be repeated.
  std::mt19937_64 rng(0x51C0DEC);
  for (const char *kind : kinds) {
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(std::string(kind) + " round " + std::to_string(round));
      // 0 to 20 is the range QUIC allows for the ACK delay exponent. Even at 20 the largest random
      // delay, 99999 * 2^20 * 1000, fits easily in 64 bits.
      uint32_t exponent = static_cast<uint32_t>(rng() % 21);
      Frame f = random_frame(rng, kind, exponent);
      auto enc = qtest::quic::encode(f, exponent);
      ASSERT_TRUE(enc.has_value());
      PACKET p;
      ASSERT_TRUE(packet_buf_init(&p, enc->data(), enc->size()));
      uint64_t type = 0;
      int minimal = 0;
      // Done before decode(), which consumes the type.
      ASSERT_TRUE(krvn_quic_wire_peek_frame_header(&p, &type, &minimal));
      EXPECT_EQ(minimal, 1);
      EXPECT_NE(krvn_quic_frame_type_to_string(type), nullptr);
      qtest::quic::DecodeOpts o;
      o.exponent = exponent;
      auto d = qtest::quic::decode(kind, &p, o);
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(packet_remaining(&p), 0u);
      // Both sides go through fields_of, so the random a, b and flag that a kind such as PING
      // doesn't use play no part.
      EXPECT_EQ(qtest::quic::fields_of(d->frame), qtest::quic::fields_of(f));
      if (f.kind == "ACK") {
        std::vector<KRVN_QUIC_ACK_RANGE> r = f.ranges;
        KRVN_QUIC_FRAME_ACK ack{r.data(), r.size(), 0, 0, 0, 0, 0};
        for (const auto &x : r) {
          EXPECT_TRUE(krvn_quic_frame_ack_contains_pn(&ack, x.start));
          EXPECT_TRUE(krvn_quic_frame_ack_contains_pn(&ack, x.end));
        }
        // The ranges run downwards, so one above the first end is beyond them all.
        EXPECT_FALSE(krvn_quic_frame_ack_contains_pn(&ack, r[0].end + 1));
        if (r.size() > 1) {
          // Neighbouring ranges are at least 2 apart, so this number falls in the gap: with 10-12
          // and 5-8 it is 9.
          EXPECT_FALSE(krvn_quic_frame_ack_contains_pn(&ack, r[1].end + 1));
        }
      }
    }
  }
}

}  // namespace
