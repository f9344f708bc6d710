// The packet-header codec: a table of datagrams read by the decoder and the
// connection-ID peek, every packet type written and read back with its
// positions, coalesced packets, and packet-number truncation, expansion
// and length choice.
#include <gtest/gtest.h>

#include "tests/ssl/quic/wire_pkt/pkt_support.h"

namespace {

using qtest::pkt::Bytes;
using qtest::pkt::bytes_of;
using qtest::pkt::hexnum;

// A field the row leaves out reads as 0, so rows name only the settings they need. The value is
// parsed as hex, ShortConnIdLen included: "10" there means 16, while the fields compared by
// expect_field are decimal.
int flag(const qtest::KatCase &c, const char *key) { return c.has(key) ? static_cast<int>(hexnum(c[key])) : 0; }

// Compares a field only when the row has it, so a row lacking the key passes whatever the decoder
// gave. The key goes into the failure message, since many fields are compared through this one
// line.
void expect_field(const qtest::KatCase &c, const char *key, uint64_t got) {
  if (c.has(key)) {
    EXPECT_EQ(got, qtest::pkt::decnum(c[key])) << key;
  }
}

TEST(QuicPktHdrDecode, Table) {
  for (const auto &c : qtest::read_kat(qtest::pkt::vectors("pkt_hdr_decode.txt"))) {
    SCOPED_TRACE(c.where() + " " + c["Name"]);
    const Bytes in = qtest::unhex(c["Packet"]);
    const size_t scil = static_cast<size_t>(flag(c, "ShortConnIdLen"));
    PACKET p;
    ASSERT_TRUE(packet_buf_init(&p, in.data(), in.size()));
    QUIC_PKT_HDR h{};
    QUIC_PKT_HDR_PTRS ptrs{};
    // The result is kept rather than asserted, because refused packets are rows of the table too.
    // raw_start is expected to be set in both outcomes, so it is compared before the rows part
    // ways.
    const int ok = krvn_quic_wire_decode_pkt_hdr(&p, scil, flag(c, "Partial"), flag(c, "NoData"), &h, &ptrs);
    EXPECT_EQ(ptrs.raw_start, in.data());

    // The peek works on the raw bytes, not on the reader the decoder has advanced. It has its own
    // expectation and is compared before the refusal branch, so a row may pair a refused header
    // with a readable connection ID, or the reverse.
    if (c.has("PeekDcid")) {
      QUIC_CONN_ID peeked{};
      const int peek = krvn_quic_wire_peek_dcid(in.data(), in.size(), scil, &peeked);
      if (c["PeekDcid"] == "fail") {
        EXPECT_EQ(peek, 0);
      } else {
        ASSERT_EQ(peek, 1);
        EXPECT_EQ(qtest::pkt::hex_of(peeked), c["PeekDcid"]);
      }
    }
    // The presence of Result marks a packet the decoder must refuse; its text is not compared. The
    // header fields are not looked at after a refusal.
    if (c.has("Result")) {
      EXPECT_EQ(ok, 0);
      continue;
    }
    ASSERT_EQ(ok, 1);
    expect_field(c, "Type", h.type());
    expect_field(c, "Version", h.version);
    expect_field(c, "Fixed", h.fixed());
    expect_field(c, "Spin", h.spin_bit());
    expect_field(c, "KeyPhase", h.key_phase());
    expect_field(c, "Reserved", h.reserved());
    expect_field(c, "TypeSpecific", h.type_specific());
    expect_field(c, "HdrPartial", h.partial());
    expect_field(c, "PnLen", h.pn_len());
    expect_field(c, "TokenLen", h.token_len);
    expect_field(c, "Len", h.len);
    // All four bytes are compared, not just the first pn_len, so the bytes past a shorter packet
    // number are part of the expectation.
    if (c.has("Pn")) {
      EXPECT_EQ(qtest::hex(h.pn, 4), c["Pn"]);
    }
    if (c.has("Dcid")) {
      EXPECT_EQ(qtest::pkt::hex_of(h.dst_conn_id), c["Dcid"]);
    }
    if (c.has("Scid")) {
      EXPECT_EQ(qtest::pkt::hex_of(h.src_conn_id), c["Scid"]);
    }
    if (c.has("Token")) {
      if (c["Token"] == "none")
        EXPECT_EQ(h.token, nullptr);
      else
        EXPECT_EQ(qtest::hex(h.token, h.token_len), c["Token"]);
    }
    const size_t consumed = in.size() - packet_remaining(&p);
    expect_field(c, "Consumed", consumed);
    // The payload is the len bytes before the reader, unless none was read.
    if (c.has("Data")) {
      EXPECT_EQ(h.data, nullptr);
    } else {
      EXPECT_EQ(h.data, in.data() + consumed - h.len);
    }
    // The sample starts four bytes after the packet number's first byte, whatever the number's
    // real length, because a receiver cannot know that length until the protection is removed.
    // With PnAt 18 the sample is at offset 22.
    if (c.has("PnAt")) {
      EXPECT_EQ(ptrs.raw_pn, in.data() + qtest::pkt::decnum(c["PnAt"]));
      EXPECT_EQ(ptrs.raw_sample, ptrs.raw_pn + 4);
      expect_field(c, "SampleLen", ptrs.raw_sample_len);
    }
    // These two types carry no packet number and get no header protection, so there is nothing for
    // a protector to point at.
    if (h.type() == KRVN_QUIC_PKT_TYPE_RETRY || h.type() == KRVN_QUIC_PKT_TYPE_VERSION_NEG) {
      EXPECT_EQ(ptrs.raw_pn, nullptr);
      EXPECT_EQ(ptrs.raw_sample, nullptr);
      EXPECT_EQ(ptrs.raw_sample_len, 0u);
    }
  }
}

// One header of each type, with room for its payload after it.
struct Sample {
  QUIC_PKT_HDR hdr;
  size_t short_conn_id_len;
};

// The order is relied on: the coalescing test takes the Initial at index 0 and the Handshake at
// index 2. The token is static because the returned headers keep a pointer to it after this
// function has ended.
std::vector<Sample> one_of_each_type() {
  static const unsigned char token[] = {0x74, 0x6f, 0x6b};
  const Bytes d{1, 2, 3, 4, 5, 6, 7, 8}, s{9, 10, 11};
  std::vector<Sample> out;
  QUIC_PKT_HDR initial = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_INITIAL, 4, d, s, 1200);
  initial.token = token;
  initial.token_len = sizeof token;
  initial.set_reserved(2);
  std::memcpy(initial.pn, "\x01\x02\x03\x04", 4);
  out.push_back({initial, 0});
  QUIC_PKT_HDR zero_rtt = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_0RTT, 2, d, s, 60);
  zero_rtt.pn[0] = 0x7a;
  out.push_back({zero_rtt, 0});
  // Together with its 1-byte packet number this gives a Length of 16401, above the 16383 that a
  // two-byte QUIC integer can hold. The 0-RTT packet's 62 is under the one-byte limit of 63, and
  // the Initial's 1204 lies between the two.
  out.push_back({qtest::pkt::header(KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, {}, {}, 16400), 0});
  // A Retry's token travels in the payload, not in the token field: 24 bytes are 8 of token and
  // the 16-byte integrity tag.
  QUIC_PKT_HDR retry = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_RETRY, 0, {}, s, 24);
  retry.set_type_specific(0xa);
  out.push_back({retry, 0});
  QUIC_PKT_HDR one_rtt = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_1RTT, 3, d, {}, 40);
  one_rtt.set_spin_bit(1);
  one_rtt.set_key_phase(1);
  one_rtt.set_reserved(1);
  std::memcpy(one_rtt.pn, "\xaa\xbb\xcc", 3);
  // A short header does not state the length of its connection ID, so writer and reader must both
  // be told it: 8 here.
  out.push_back({one_rtt, d.size()});
  QUIC_PKT_HDR vn = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_VERSION_NEG, 0, d, s, 8);
  // header() sets the fixed bit for every type; it is cleared here so that the round trip also
  // covers a packet without it.
  vn.set_fixed(0);
  out.push_back({vn, 0});
  return out;
}

// Writes a header into buf and fills its payload; the packet's length.
size_t encode(const Sample &t, Bytes &buf, QUIC_PKT_HDR_PTRS *ptrs, size_t at = 0) {
  // Only the header goes through the writer; the payload is stored straight into buf behind it,
  // with no bounds check, so the caller must leave room. The largest use, an Initial followed by
  // the 16400-byte Handshake, fits in 20000 bytes.
  WPACKET w;
  EXPECT_TRUE(wpacket_init_static_len(&w, buf.data() + at, buf.size() - at, 0));
  EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, t.short_conn_id_len, &t.hdr, ptrs), 1);
  size_t hdr_len = 0;
  EXPECT_TRUE(wpacket_get_total_written(&w, &hdr_len));
  // The predicted length must match what was really written, for each header that passes through
  // here.
  EXPECT_EQ(krvn_quic_wire_get_encoded_pkt_hdr_len(t.short_conn_id_len, &t.hdr), hdr_len);
  wpacket_cleanup(&w);
  for (size_t i = 0; i < t.hdr.len; ++i) buf[at + hdr_len + i] = static_cast<unsigned char>(i * 7 + 1);
  return hdr_len + t.hdr.len;
}

TEST(QuicPktHdrEncode, EveryTypeReadsBackWithItsPositions) {
  for (const Sample &t : one_of_each_type()) {
    SCOPED_TRACE("type " + std::to_string(t.hdr.type()));
    Bytes buf(20000);
    QUIC_PKT_HDR_PTRS wp{};
    const size_t n = encode(t, buf, &wp);
    PACKET p;
    // The reader ends at n, not at the end of the 20000-byte buffer: 1-RTT, Retry and Version
    // Negotiation have no Length field, so their payload runs to the end of the datagram.
    ASSERT_TRUE(packet_buf_init(&p, buf.data(), n));
    QUIC_PKT_HDR h{};
    QUIC_PKT_HDR_PTRS rp{};
    ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&p, t.short_conn_id_len, 0, 0, &h, &rp), 1);
    EXPECT_EQ(packet_remaining(&p), 0u);
    EXPECT_EQ(h.bits, t.hdr.bits);
    EXPECT_EQ(h.version, t.hdr.version);
    EXPECT_EQ(qtest::pkt::hex_of(h.dst_conn_id), qtest::pkt::hex_of(t.hdr.dst_conn_id));
    EXPECT_EQ(qtest::pkt::hex_of(h.src_conn_id), qtest::pkt::hex_of(t.hdr.src_conn_id));
    EXPECT_EQ(qtest::hex(h.pn, 4), qtest::hex(t.hdr.pn, 4));
    EXPECT_EQ(h.token_len, t.hdr.token_len);
    if (t.hdr.token_len != 0) {
      EXPECT_EQ(qtest::hex(h.token, h.token_len), qtest::hex(t.hdr.token, t.hdr.token_len));
    }
    EXPECT_EQ(h.len, t.hdr.len);
    EXPECT_EQ(h.data, buf.data() + n - t.hdr.len);
    EXPECT_EQ(rp.raw_start, buf.data());
    // The encoder leaves even raw_start null for these types, while the decoder still reports
    // where the packet began.
    if (t.hdr.type() == KRVN_QUIC_PKT_TYPE_RETRY || t.hdr.type() == KRVN_QUIC_PKT_TYPE_VERSION_NEG) {
      EXPECT_EQ(wp.raw_start, nullptr);
      EXPECT_EQ(wp.raw_pn, nullptr);
      EXPECT_EQ(rp.raw_pn, nullptr);
      continue;
    }
    // What the sender protects is what the receiver unprotects.
    EXPECT_EQ(wp.raw_start, buf.data());
    EXPECT_EQ(wp.raw_pn, rp.raw_pn);
    // The packet number sits directly before the payload. With the sample four bytes past its
    // start, the Handshake's 1-byte number puts the sample at payload byte 3, the Initial's 4-byte
    // number at payload byte 0.
    EXPECT_EQ(wp.raw_pn, h.data - h.pn_len());
    EXPECT_EQ(wp.raw_sample, rp.raw_sample);
    EXPECT_EQ(wp.raw_sample_len, rp.raw_sample_len);
  }
}

TEST(QuicPktHdrEncode, CoalescedPacketsAreReadOneAfterTheOther) {
  const auto samples = one_of_each_type();
  const Sample &initial = samples[0], &handshake = samples[2];
  Bytes buf(20000);
  QUIC_PKT_HDR_PTRS first{};
  const size_t n1 = encode(initial, buf, &first);
  const size_t n2 = encode(handshake, buf, nullptr, n1);
  PACKET p;
  ASSERT_TRUE(packet_buf_init(&p, buf.data(), n1 + n2));
  QUIC_PKT_HDR h{};
  QUIC_PKT_HDR_PTRS ptrs{};
  // A partial decode can still step to the next packet, because the Length field is not covered by
  // header protection.
  ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&p, 0, 1, 0, &h, &ptrs), 1);
  EXPECT_EQ(h.type(), static_cast<unsigned int>(KRVN_QUIC_PKT_TYPE_INITIAL));
  EXPECT_EQ(packet_data(&p), buf.data() + n1);
  // The sample is counted to the datagram's end, past the first packet.
  EXPECT_EQ(ptrs.raw_sample + ptrs.raw_sample_len, buf.data() + n1 + n2);
  // The encoder knows only its own packet, so its sample length stops at n1, where the decoder's
  // ran on to n1 + n2.
  EXPECT_EQ(first.raw_sample + first.raw_sample_len, buf.data() + n1);
  ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&p, 0, 0, 0, &h, &ptrs), 1);
  EXPECT_EQ(h.type(), static_cast<unsigned int>(KRVN_QUIC_PKT_TYPE_HANDSHAKE));
  EXPECT_EQ(ptrs.raw_start, buf.data() + n1);
  EXPECT_EQ(packet_remaining(&p), 0u);
}

// Each row breaks one rule and is otherwise acceptable. The row with a 0-byte packet number passes
// 4 as the short-header length, matching its ID, so that a length mismatch cannot be what refuses
// it.
TEST(QuicPktHdrEncode, RefusedHeaders) {
  const Bytes d{1, 2, 3, 4};
  QUIC_PKT_HDR partial = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_HANDSHAKE, 2, d, d, 10);
  partial.set_partial(1);
  QUIC_PKT_HDR no_type = qtest::pkt::header(0, 2, d, d, 10);
  QUIC_PKT_HDR type7 = qtest::pkt::header(7, 2, d, d, 10);
  QUIC_PKT_HDR pn5 = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_INITIAL, 5, d, d, 10);
  QUIC_PKT_HDR pn0 = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_1RTT, 0, d, {}, 10);
  QUIC_PKT_HDR long_cid = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_0RTT, 2, d, d, 10);
  long_cid.src_conn_id.id_len = 21;
  QUIC_PKT_HDR vn_version = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_VERSION_NEG, 0, d, d, 0);
  vn_version.version = 1;
  QUIC_PKT_HDR one_rtt = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_1RTT, 2, d, {}, 10);
  const struct {
    const char *what;
    const QUIC_PKT_HDR *hdr;
    size_t short_conn_id_len;
  } rows[] = {
      {"partial", &partial, 0},
      {"type 0", &no_type, 0},
      {"type 7", &type7, 0},
      {"packet number of 5 bytes", &pn5, 0},
      {"packet number of 0 bytes", &pn0, 4},
      {"source ID of 21 bytes", &long_cid, 0},
      {"Version Negotiation of version 1", &vn_version, 0},
      {"1-RTT ID length other than the short-header length", &one_rtt, 5},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    unsigned char buf[64];
    WPACKET w;
    ASSERT_TRUE(wpacket_init_static_len(&w, buf, sizeof buf, 0));
    EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, r.short_conn_id_len, r.hdr, nullptr), 0);
    // The length query signals a refused header with 0, so it must turn down the same headers as
    // the encoder.
    EXPECT_EQ(krvn_quic_wire_get_encoded_pkt_hdr_len(r.short_conn_id_len, r.hdr), 0u);
    wpacket_cleanup(&w);
  }
}

// Positions point into the buffer, which a growing writer may move.
TEST(QuicPktHdrEncode, PositionsNeedAFixedBuffer) {
  const QUIC_PKT_HDR h = qtest::pkt::header(KRVN_QUIC_PKT_TYPE_HANDSHAKE, 2, {1}, {2}, 0);
  BUF_MEM *mem = BUF_MEM_new();
  ASSERT_NE(mem, nullptr);
  WPACKET w;
  ASSERT_TRUE(wpacket_init(&w, mem));
  QUIC_PKT_HDR_PTRS ptrs{};
  EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, 0, &h, &ptrs), 0);
  // The same header on the same writer succeeds once no positions are asked for, which shows that
  // the earlier refusal came from the positions and not from the header.
  EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, 0, &h, nullptr), 1);
  wpacket_cleanup(&w);
  BUF_MEM_free(mem);
}

TEST(QuicPktNumbers, Table) {
  // Rows come in three kinds, told apart by their fields: Truncated expands a number, Acked
  // chooses a length, and the rest encode. Numbers in this file are hex.
  for (const auto &c : qtest::read_kat(qtest::pkt::vectors("pkt_numbers.txt"))) {
    SCOPED_TRACE(c.where());
    if (c.has("Truncated")) {
      const Bytes t = qtest::unhex(c["Truncated"]);
      uint64_t pn = 0;
      ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr_pn(t.data(), t.size(), hexnum(c["Largest"]), &pn), 1);
      EXPECT_EQ(pn, hexnum(c["Expect"]));
      // QUIC packet numbers stop at 2^62 - 1, so an expansion near the top must not round up past
      // it.
      EXPECT_LT(pn, uint64_t{1} << 62);
    } else if (c.has("Acked")) {
      // "none" stands for a sender that has had nothing acknowledged yet, which differs from
      // having packet 0 acknowledged.
      const uint64_t acked = c["Acked"] == "none" ? KRVN_QUIC_PN_INVALID : hexnum(c["Acked"]);
      EXPECT_EQ(krvn_quic_wire_determine_pn_len(hexnum(c["Pn"]), acked), static_cast<int>(hexnum(c["Bytes"])));
    } else {
      const Bytes want = qtest::unhex(c["Encode"]);
      unsigned char out[4] = {};
      ASSERT_EQ(krvn_quic_wire_encode_pkt_hdr_pn(hexnum(c["Pn"]), out, want.size()), 1);
      EXPECT_EQ(qtest::hex(out, want.size()), c["Encode"]);
    }
  }
  // Packet numbers take 1 to 4 bytes, so the lengths on either side are refused. The array has 5
  // bytes so that the longer length still lies within it.
  unsigned char out[5] = {};
  uint64_t pn = 0;
  for (size_t len : {size_t{0}, size_t{5}}) {
    EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr_pn(1, out, len), 0);
    EXPECT_EQ(krvn_quic_wire_decode_pkt_hdr_pn(out, len, 0, &pn), 0);
  }
}

// Every truncation the length choice picks expands back, across the
// 32-bit boundary of the packet number and of the window.
TEST(QuicPktNumbers, ChosenLengthsExpandBack) {
  const uint64_t bases[] = {0, 0xfffffff0u, 0xffffffffu, uint64_t{1} << 32, (uint64_t{1} << 62) - (uint64_t{1} << 32)};
  // The gaps straddle 2^7, 2^15 and 2^23, half the range of 1, 2 and 3 bytes, where one more byte
  // becomes necessary; the last is just under 2^31, half of 4 bytes. Base 0xffffffff with gap 1
  // gives 0x100000000, whose low bytes are all zero, so the receiver must take the upper part from
  // the next number it expects. The highest base plus the largest gap stays below 2^62.
  const uint64_t gaps[] = {1, 127, 128, 129, 32767, 32768, 32769, 8388608, 8388609, 0x7fffffff};
  for (uint64_t base : bases) {
    for (uint64_t gap : gaps) {
      const uint64_t pn = base + gap;
      const size_t len = static_cast<size_t>(krvn_quic_wire_determine_pn_len(pn, base));
      unsigned char enc[4];
      ASSERT_EQ(krvn_quic_wire_encode_pkt_hdr_pn(pn, enc, len), 1);
      // The receiver has seen at least what was acknowledged.
      uint64_t back = 0;
      ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr_pn(enc, len, base, &back), 1);
      EXPECT_EQ(back, pn) << std::hex << "base " << base << " gap " << gap;
    }
  }
}

}  // namespace
