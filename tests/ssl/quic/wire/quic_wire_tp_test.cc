// Single transport parameters from a table, the payloads of RFC 9001's
// sample packets read frame by frame and written back, the names of frame
// types and error codes, and random connection IDs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "include/internal/quic_types.h"
#include "tests/ssl/quic/wire/frame_rows.h"
#include "tests/support/err_records.h"
#include "tests/support/fixed_rand.h"

namespace {

using qtest::quic::Bytes;
using qtest::quic::num;

std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/ssl/quic/" + name; }

std::string hex(const unsigned char *p, size_t n) { return qtest::hex(p, n); }

// Anything but encode_int and encode_bytes is taken as a connection ID parameter. The result is
// nullopt when the encoder refuses, which Table matches against "fail".
std::optional<Bytes> encode_param(const qtest::KatCase &c) {
  unsigned char area[256];
  WPACKET w;
  if (!wpacket_init_static_len(&w, area, sizeof area, 0)) return std::nullopt;
  const std::string &op = c["Op"];
  const uint64_t id = num(c["Id"]);
  int ok = 0;
  if (op == "encode_int") {
    ok = krvn_quic_wire_encode_transport_param_int(&w, id, num(c["Value"]));
  } else if (op == "encode_bytes") {
    // Value is a number for encode_int but hex bytes here.
    Bytes v = qtest::unhex(c["Value"]);
    unsigned char *where = krvn_quic_wire_encode_transport_param_bytes(&w, id, v.data(), v.size());
    ok = where != nullptr;
    if (ok) {
      // The returned pointer leads to the value inside area, so the written bytes can be compared
      // in place. An empty value must give a pointer as well, since null counts as failure.
      EXPECT_EQ(Bytes(where, where + v.size()), v);
    }
  } else {
    Bytes v = qtest::unhex(c["ConnId"]);
    QUIC_CONN_ID cid{static_cast<uint8_t>(v.size()), {}};
    // The row's ConnId has to fit the 20 bytes of cid.id, as the copy takes all of it.
    std::copy(v.begin(), v.end(), cid.id);
    ok = krvn_quic_wire_encode_transport_param_cid(&w, id, &cid);
  }
  size_t n = 0;
  wpacket_get_total_written(&w, &n);
  wpacket_cleanup(&w);
  if (!ok) return std::nullopt;
  return Bytes(area, area + n);
}

TEST(QuicTransportParam, Table) {
  for (const auto &c : qtest::read_kat(vectors("transport_params.txt"))) {
    SCOPED_TRACE(c.where());
    const std::string &op = c["Op"];
    // rfind with position 0 can match only at the start, so this is a prefix test; the other rows
    // go on to the decoders.
    if (op.rfind("encode", 0) == 0) {
      auto out = encode_param(c);
      if (c["Encoded"] == "fail") {
        EXPECT_FALSE(out.has_value());
      } else {
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(hex(out->data(), out->size()), c["Encoded"]);
      }
      continue;
    }
    Bytes in = qtest::unhex(c["Encoded"]);
    PACKET p;
    ASSERT_TRUE(packet_buf_init(&p, in.data(), in.size()));
    uint64_t peeked = 0, id = 0;
    // The peek runs on the same reader just before the decoder, so it must leave the position
    // alone. The next line checks that for refused peeks too.
    const bool peek_ok = krvn_quic_wire_peek_transport_param(&p, &peeked);
    EXPECT_EQ(packet_remaining(&p), in.size());
    int ok = 0;
    std::map<std::string, std::string> got;
    if (op == "decode_int") {
      uint64_t v = 0;
      ok = krvn_quic_wire_decode_transport_param_int(&p, &id, &v);
      got["Value"] = std::to_string(v);
    } else if (op == "decode_bytes") {
      size_t len = 0;
      const unsigned char *v = krvn_quic_wire_decode_transport_param_bytes(&p, &id, &len);
      ok = v != nullptr;
      // Filled only on success, because there is no value to print behind a null pointer.
      if (ok) got["Value"] = hex(v, len);
    } else if (op == "decode_cid") {
      QUIC_CONN_ID cid{};
      ok = krvn_quic_wire_decode_transport_param_cid(&p, &id, &cid);
      got["ConnId"] = hex(cid.id, cid.id_len);
    } else {
      KRVN_QUIC_PREFERRED_ADDR pa{};
      ok = krvn_quic_wire_decode_transport_param_preferred_addr(&p, &pa);
      // This decoder hands back no ID, so the constant stands in for it and the shared check
      // against the row's Id works for this branch too.
      id = KRVN_QUIC_TPARAM_PREFERRED_ADDR;
      got["IPv4"] = hex(pa.ipv4, 4);
      got["IPv4Port"] = std::to_string(pa.ipv4_port);
      got["IPv6"] = hex(pa.ipv6, 16);
      got["IPv6Port"] = std::to_string(pa.ipv6_port);
      got["ConnId"] = hex(pa.cid.id, pa.cid.id_len);
      got["ResetToken"] = hex(pa.stateless_reset, 16);
    }
    // Asks for exactly 1 on success; another non-zero return would fail.
    EXPECT_EQ(ok, c.get("Result") == "fail" ? 0 : 1);
    if (c.has("Left")) {
      EXPECT_EQ(packet_remaining(&p), num(c["Left"]));
    }
    // Give Id only where the ID can be read: it requires the peek to succeed, even in a row whose
    // decode is expected to fail.
    if (c.has("Id")) {
      EXPECT_TRUE(peek_ok);
      EXPECT_EQ(peeked, num(c["Id"]));
      EXPECT_EQ(id, num(c["Id"]));
    }
    // Runs for failing rows as well, so such a row should name just the outputs it wants checked.
    for (const auto &[key, value] : got)
      if (c.has(key)) {
        EXPECT_EQ(value, c[key]) << key;
      }
  }
}

TEST(QuicTransportParam, PeekNeedsAWholeId) {
  // 0x80 announces a four-byte varint, and only three bytes follow from the start of the array.
  // The first init uses the same array with length 0 for the empty case.
  const unsigned char cut[] = {0x80, 0x00, 0x40};
  PACKET p;
  ASSERT_TRUE(packet_buf_init(&p, cut, 0));
  uint64_t id = 0;
  EXPECT_FALSE(krvn_quic_wire_peek_transport_param(&p, &id));
  ASSERT_TRUE(packet_buf_init(&p, cut, sizeof cut));
  EXPECT_FALSE(krvn_quic_wire_peek_transport_param(&p, &id));
}

// The parameters of RFC 9001's ClientHello, read and written back.
void check_client_params(const qtest::KatCase &c) {
  Bytes in = qtest::unhex(c["Params"]);
  PACKET p;
  ASSERT_TRUE(packet_buf_init(&p, in.data(), in.size()));
  // Collects "id=value" pairs parted by blanks, with the ID in decimal: the connection ID shows as
  // "15=" and hex, the integers as decimal numbers.
  std::string got;
  unsigned char area[128];
  WPACKET w;
  ASSERT_TRUE(wpacket_init_static_len(&w, area, sizeof area, 0));
  // Each round consumes one parameter or leaves the function through an ASSERT, so the loop ends.
  // An ASSERT returns from this helper only; the calling test goes on with its next row.
  while (packet_remaining(&p) > 0) {
    uint64_t id = 0;
    ASSERT_TRUE(krvn_quic_wire_peek_transport_param(&p, &id));
    got += got.empty() ? "" : " ";
    // The other parameters are read as integers, so a sample with a further byte-string parameter
    // would need its own branch here.
    if (id == 0x0f) {  // initial_source_connection_id
      QUIC_CONN_ID cid{};
      ASSERT_TRUE(krvn_quic_wire_decode_transport_param_cid(&p, &id, &cid));
      got += std::to_string(id) + "=" + hex(cid.id, cid.id_len);
      ASSERT_TRUE(krvn_quic_wire_encode_transport_param_cid(&w, id, &cid));
    } else {
      uint64_t v = 0;
      ASSERT_TRUE(krvn_quic_wire_decode_transport_param_int(&p, &id, &v));
      got += std::to_string(id) + "=" + std::to_string(v);
      ASSERT_TRUE(krvn_quic_wire_encode_transport_param_int(&w, id, v));
    }
  }
  EXPECT_EQ(got, c["Expect"]);
  size_t n = 0;
  ASSERT_TRUE(wpacket_get_total_written(&w, &n));
  // Parameters were written in the order they were read, so equality also requires the writer to
  // pick the same integer sizes as the sample.
  EXPECT_EQ(hex(area, n), c["Params"]);
  wpacket_cleanup(&w);
}

// Reads a payload frame by frame, choosing the decoder by the peeked type.
std::string walk_payload(PACKET *p, std::vector<qtest::quic::Frame> *frames) {
  // Trouble is reported in the text itself: "<cut>" or "<CRYPTO refused>" is added after the
  // frames read so far, so the caller's comparison fails and shows where reading stopped.
  std::string out;
  while (packet_remaining(p) > 0) {
    uint64_t type = 0;
    if (!krvn_quic_wire_peek_frame_header(p, &type, nullptr)) return out + " <cut>";
    // The order of the tests matters. ACK is matched by "not above ACK_WITH_ECN", which PADDING
    // and PING would also meet. A type outside the four becomes "?", for which decode() throws.
    std::string kind = type == KRVN_QUIC_FRAME_TYPE_PADDING ? "PADDING"
                       : type == KRVN_QUIC_FRAME_TYPE_PING  ? "PING"
                       : type == KRVN_QUIC_FRAME_TYPE_CRYPTO ? "CRYPTO"
                       : type <= KRVN_QUIC_FRAME_TYPE_ACK_WITH_ECN ? "ACK"
                                                                  : "?";
    // The default options use exponent 3, the one the caller encodes with, so ACK delays return to
    // the same wire value.
    auto d = qtest::quic::decode(kind, p, {});
    if (!d) return out + " <" + kind + " refused>";
    const auto &f = d->frame;
    out += out.empty() ? "" : " ";
    // A run of padding is decoded as one frame, so 917 bytes give "PADDING*917" and not 917
    // entries.
    if (kind == "PADDING") out += "PADDING*" + std::to_string(f.count);
    if (kind == "PING") out += "PING";
    // Offset and length: 90 bytes from the start of the stream print as "CRYPTO:0+90".
    if (kind == "CRYPTO") out += "CRYPTO:" + std::to_string(f.offset) + "+" + std::to_string(f.len);
    if (kind == "ACK") out += "ACK:" + qtest::quic::ranges_text(f.ranges);
    frames->push_back(f);
  }
  return out;
}

TEST(QuicWireRfc9001, SamplePayloadsReadAndWrittenBack) {
  for (const auto &c : qtest::read_kat(vectors("rfc9001_payloads.txt"))) {
    SCOPED_TRACE(c.where());
    // The file mixes two sorts of row: those with Params go to the helper, the others carry
    // Payload and Frames.
    if (c.has("Params")) {
      check_client_params(c);
      continue;
    }
    Bytes in = qtest::unhex(c["Payload"]);
    PACKET p;
    ASSERT_TRUE(packet_buf_init(&p, in.data(), in.size()));
    std::vector<qtest::quic::Frame> frames;
    EXPECT_EQ(walk_payload(&p, &frames), c["Frames"]);
    Bytes again;
    for (const auto &f : frames) {
      // Each frame gets a writer of its own with 2048 bytes, and the pieces are joined in reading
      // order, so the whole payload must come back byte for byte.
      auto enc = qtest::quic::encode(f, 3, 2048);
      ASSERT_TRUE(enc.has_value());
      again.insert(again.end(), enc->begin(), enc->end());
    }
    EXPECT_EQ(hex(again.data(), again.size()), c["Payload"]);
  }
}

TEST(QuicWireNames, FrameTypesAndErrorCodes) {
  EXPECT_STREQ(krvn_quic_frame_type_to_string(0x00), "PADDING");
  EXPECT_STREQ(krvn_quic_frame_type_to_string(0x0b), "STREAM_LEN_FIN");
  EXPECT_STREQ(krvn_quic_frame_type_to_string(0x18), "NEW_CONN_ID");
  EXPECT_STREQ(krvn_quic_frame_type_to_string(0x1e), "HANDSHAKE_DONE");
  // 0x1f is one past the last named type, and 0x11 below is one past the last named error code.
  EXPECT_EQ(krvn_quic_frame_type_to_string(0x1f), nullptr);
  // Cut to 32 bits this would be 1, the type of PING, so a null result shows that the whole 64-bit
  // value is looked up. The last error code below tests the same.
  EXPECT_EQ(krvn_quic_frame_type_to_string((uint64_t{1} << 32) + 1), nullptr);
  EXPECT_STREQ(krvn_quic_err_to_string(0x0), "NO_ERROR");
  EXPECT_STREQ(krvn_quic_err_to_string(0x8), "TRANSPORT_PARAMETER_ERROR");
  EXPECT_STREQ(krvn_quic_err_to_string(0x10), "NO_VIABLE_PATH");
  EXPECT_EQ(krvn_quic_err_to_string(0x11), nullptr);
  EXPECT_EQ(krvn_quic_err_to_string(0x100), nullptr);
  EXPECT_EQ(krvn_quic_err_to_string((uint64_t{1} << 32) + 1), nullptr);
}

TEST(QuicConnId, RandomIdsOfEachLength) {
  qtest::FixedRand fixed;
  QUIC_CONN_ID cid;
  // The fill makes bytes that the generator doesn't write visible in the comparisons below.
  std::memset(&cid, 0x5A, sizeof cid);
  const QUIC_CONN_ID before = cid;
  // 21 is one more than the longest connection ID. The request must be refused before anything
  // happens: cid is unchanged, no random bytes are drawn and no error is recorded.
  EXPECT_FALSE(krvn_quic_gen_rand_conn_id(nullptr, 21, &cid));
  EXPECT_EQ(std::memcmp(&cid, &before, sizeof cid), 0);
  EXPECT_EQ(qtest::fixed_rand::draws(), 0u);
  EXPECT_TRUE(qtest::drain_errors().empty());

  qtest::fixed_rand::set_constant(0xC3);
  ASSERT_TRUE(krvn_quic_gen_rand_conn_id(nullptr, 8, &cid));
  EXPECT_EQ(cid.id_len, 8);
  // Eight drawn bytes, then twelve that still hold the fill: the generator writes no further than
  // the requested length. The two literals join into one string of 40 digits.
  EXPECT_EQ(hex(cid.id, 20), "c3c3c3c3c3c3c3c3" "5a5a5a5a5a5a5a5a5a5a5a5a");
  qtest::fixed_rand::set_constant(-1);
  ASSERT_TRUE(krvn_quic_gen_rand_conn_id(nullptr, 20, &cid));
  EXPECT_EQ(cid.id_len, 20);
  // A length of 0 is a valid request, unlike 21.
  ASSERT_TRUE(krvn_quic_gen_rand_conn_id(nullptr, 0, &cid));
  EXPECT_EQ(cid.id_len, 0);
}

TEST(QuicConnId, FailedDrawRecordsARandomLibraryError) {
  qtest::FixedRand fixed;
  // Empties the queue first, so the single error counted below can only come from this call.
  ERR_clear_error();
  QUIC_CONN_ID cid{};
  qtest::fixed_rand::fail_call(1);
  EXPECT_FALSE(krvn_quic_gen_rand_conn_id(nullptr, 8, &cid));
  // The requested length 8 must not be left in the record when the draw fails.
  EXPECT_EQ(cid.id_len, 0);
  const auto errs = qtest::drain_errors();
  // ASSERT rather than EXPECT, because errs[0] is read next.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_SSL, 0, ERR_R_RAND_LIB));
  // Pins the reason's numeric value, which the line above, written with the library's own macros,
  // would not notice changing.
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 0x80024);
  EXPECT_EQ(errs[0].func, "krvn_quic_gen_rand_conn_id");
}

}  // namespace
