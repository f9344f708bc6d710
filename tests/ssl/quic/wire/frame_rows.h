// One QUIC frame of any type as the tests write it in vector files: a kind
// ("ACK", "STREAM", ...) and "Name = value" fields, read into the codec's
// records, encoded, decoded and printed back into the same fields so that a
// table row and a decoded record compare key by key.
#ifndef QUORIX_TESTS_SSL_QUIC_WIRE_FRAME_ROWS_H
#define QUORIX_TESTS_SSL_QUIC_WIRE_FRAME_ROWS_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/quic_wire.h"
#include "tests/support/kat_file.h"

namespace qtest::quic {

using Bytes = std::vector<unsigned char>;
using Fields = std::map<std::string, std::string>;

// Everything a frame of any kind carries; each kind uses its own part.
struct Frame {
  // Must match one of the names tested in encode and decode exactly. Those two throw for any other
  // text, while fields_of would print it as a frame with the single integer A.
  std::string kind;
  std::vector<KRVN_QUIC_ACK_RANGE> ranges;
  KRVN_TIME delay = 0;
  bool ecn = false;
  // ECT(0), ECT(1) and CE counts, in the order of the ACK record; they mean something only when
  // ecn is set.
  uint64_t ect[3] = {};
  // len is kept apart from data.size(), so a frame can state a length without carrying the bytes.
  // RESET_STREAM has no data and keeps its final size here.
  uint64_t stream_id = 0, offset = 0, len = 0;
  bool explicit_len = false, fin = false, flag = false;  // flag: unidirectional, or application close
  // RESET_STREAM and STOP_SENDING hold stream ID and error code, NEW_CONN_ID the sequence number
  // and retire_prior_to, CONN_CLOSE the error code and frame type.
  uint64_t a = 0, b = 0;  // the integer fields of the small frames, in wire order
  Bytes data;             // STREAM/CRYPTO data, token, connection ID or reason
  Bytes reset_token;
  size_t count = 0;       // PADDING bytes
};

// Base 0 lets a row write 30 or 0x1e for the same value, but a leading zero means octal: "010"
// reads as 8. Text without digits, or a value beyond 64 bits, throws.
inline uint64_t num(const std::string &s) { return std::stoull(s, nullptr, 0); }

// The order of the ranges is kept, so two lists with the same ranges in another order compare
// unequal. {98,100} and {90,95} give "98-100 90-95".
inline std::string ranges_text(const std::vector<KRVN_QUIC_ACK_RANGE> &r) {
  std::string out;
  for (const auto &x : r) out += (out.empty() ? "" : " ") + std::to_string(x.start) + "-" + std::to_string(x.end);
  return out;
}

inline std::vector<KRVN_QUIC_ACK_RANGE> parse_ranges(const std::string &s) {
  std::vector<KRVN_QUIC_ACK_RANGE> out;
  std::istringstream in(s);
  std::string item;
  while (in >> item) {
    // Without a dash, find returns npos: substr(0, npos) is the whole item, and npos + 1 wraps to
    // 0, so the second substr is the whole item too. "7" therefore becomes the range 7-7.
    size_t dash = item.find('-');
    out.push_back({num(item.substr(0, dash)), num(item.substr(dash + 1))});
  }
  return out;
}

// The fields of each kind, named as in the vector files.
inline Fields fields_of(const Frame &f) {
  Fields m;
  // Bools widen to 0 or 1 here, so Fin prints as "1" and not as "true". Numbers come out in
  // decimal, and a row has to use the same form to compare equal.
  auto n = [](uint64_t v) { return std::to_string(v); };
  const std::string &k = f.kind;
  if (k == "PADDING") {
    m["Count"] = n(f.count);
  } else if (k == "ACK") {
    m["Ranges"] = ranges_text(f.ranges);
    m["Delay"] = n(f.delay);
    // The counts are printed only when ecn is set, so leftover counts in a frame without ECN can't
    // cause a mismatch.
    m["ECN"] = f.ecn ? n(f.ect[0]) + " " + n(f.ect[1]) + " " + n(f.ect[2]) : "none";
  } else if (k == "STREAM" || k == "CRYPTO") {
    if (k == "STREAM") {
      m["StreamId"] = n(f.stream_id);
      m["ExplicitLen"] = n(f.explicit_len);
      m["Fin"] = n(f.fin);
    }
    m["Offset"] = n(f.offset);
    m["Len"] = n(f.len);
    m["Data"] = hex(f.data.data(), f.data.size());
  } else if (k == "NEW_CONN_ID") {
    m["A"] = n(f.a);
    m["B"] = n(f.b);
    m["ConnId"] = hex(f.data.data(), f.data.size());
    m["ResetToken"] = hex(f.reset_token.data(), f.reset_token.size());
  } else if (k == "CONN_CLOSE") {
    m["App"] = n(f.flag);
    m["A"] = n(f.a);
    m["B"] = n(f.b);
    m["Reason"] = hex(f.data.data(), f.data.size());
  } else if (k == "NEW_TOKEN") {
    m["Token"] = hex(f.data.data(), f.data.size());
  } else if (k != "PING" && k != "HANDSHAKE_DONE") {
    // What is left has at least one integer. PING and HANDSHAKE_DONE are kept out by the condition
    // above and return an empty map.
    m["A"] = n(f.a);
    if (k == "RESET_STREAM" || k == "STOP_SENDING" || k == "MAX_STREAM_DATA" || k == "STREAM_DATA_BLOCKED")
      m["B"] = n(f.b);
    // C is the final size, which the frame keeps in len.
    if (k == "RESET_STREAM") m["C"] = n(f.len);
    if (k == "MAX_STREAMS" || k == "STREAMS_BLOCKED") m["Uni"] = n(f.flag);
  }
  return m;
}

inline Frame frame_from(const KatCase &c) {
  Frame f;
  f.kind = c["Frame"];
  // Keys are read without looking at the kind, and an absent one gives 0 or no bytes, so a row
  // names just the fields it cares about.
  auto u = [&](const char *key) { return c.has(key) ? num(c[key]) : 0; };
  auto b = [&](const char *key) { return c.has(key) ? unhex(c[key]) : Bytes(); };
  f.count = static_cast<size_t>(u("Count"));
  if (c.has("Ranges")) f.ranges = parse_ranges(c["Ranges"]);
  f.delay = u("Delay");
  if (c.has("ECN") && c["ECN"] != "none") {
    std::istringstream in(c["ECN"]);
    f.ecn = true;
    in >> f.ect[0] >> f.ect[1] >> f.ect[2];
  }
  f.stream_id = u("StreamId");
  f.offset = u("Offset");
  f.explicit_len = u("ExplicitLen") != 0;
  f.fin = u("Fin") != 0;
  // No kind has both a direction and an application mark, so the two keys can share one flag.
  f.flag = u("Uni") != 0 || u("App") != 0;
  f.a = u("A");
  f.b = u("B");
  // The first key present wins. With none of them, b("Token") returns no bytes.
  f.data = c.has("Data") ? b("Data") : c.has("ConnId") ? b("ConnId") : c.has("Reason") ? b("Reason") : b("Token");
  // Needs f.data, so it comes after it. An explicit Len overrides the data's size, which lets a
  // row claim a length and give no data; "Data = 0102" alone gives 2.
  f.len = c.has("Len") ? u("Len") : c.has("C") ? u("C") : f.data.size();
  f.reset_token = b("ResetToken");
  return f;
}

// Encodes f into a writer of `room` bytes; nullopt when the encoder fails.
// With header_only, STREAM and CRYPTO frames stop before their data.
inline std::optional<Bytes> encode(const Frame &f, uint32_t exponent, size_t room = 4096, bool header_only = false) {
  // The spare byte keeps data() a real pointer even when room is 0. The writer is told of room
  // bytes and never of the extra one.
  Bytes area(room + 1);
  WPACKET w;
  if (!wpacket_init_static_len(&w, area.data(), room, 0)) return std::nullopt;
  const std::string &k = f.kind;
  const bool uni = f.flag;
  int ok = 0;
  if (k == "PADDING") {
    ok = krvn_quic_wire_encode_padding(&w, f.count);
  } else if (k == "PING") {
    ok = krvn_quic_wire_encode_frame_ping(&w);
  } else if (k == "HANDSHAKE_DONE") {
    ok = krvn_quic_wire_encode_frame_handshake_done(&w);
  } else if (k == "ACK") {
    // The ACK record takes a pointer to non-const ranges while f is const, hence the copy. It has
    // to live until the encoder returns, since ack points into it.
    std::vector<KRVN_QUIC_ACK_RANGE> r = f.ranges;
    KRVN_QUIC_FRAME_ACK ack{r.data(), r.size(), f.delay, f.ect[0], f.ect[1], f.ect[2], f.ecn};
    ok = krvn_quic_wire_encode_frame_ack(&w, exponent, &ack);
  } else if (k == "STREAM") {
    // The length comes from f.len, not from the vector. Empty data is passed as null, for which
    // the encoder leaves room for len bytes and fills in none.
    KRVN_QUIC_FRAME_STREAM s{f.stream_id, f.offset, f.len, f.data.empty() ? nullptr : f.data.data(), f.explicit_len,
                             f.fin};
    // The header encoder returns a status, the full one a pointer to the data area, so that one is
    // compared with null. A stream frame with no data still yields a pointer.
    ok = header_only ? krvn_quic_wire_encode_frame_stream_hdr(&w, &s) : krvn_quic_wire_encode_frame_stream(&w, &s) != nullptr;
  } else if (k == "CRYPTO") {
    KRVN_QUIC_FRAME_CRYPTO cr{f.offset, f.len, f.data.empty() ? nullptr : f.data.data()};
    ok = header_only ? krvn_quic_wire_encode_frame_crypto_hdr(&w, &cr) : krvn_quic_wire_encode_frame_crypto(&w, &cr) != nullptr;
  } else if (k == "NEW_TOKEN") {
    ok = krvn_quic_wire_encode_frame_new_token(&w, f.data.data(), f.data.size());
  } else if (k == "RESET_STREAM") {
    KRVN_QUIC_FRAME_RESET_STREAM r{f.a, f.b, f.len};
    ok = krvn_quic_wire_encode_frame_reset_stream(&w, &r);
  } else if (k == "STOP_SENDING") {
    KRVN_QUIC_FRAME_STOP_SENDING s{f.a, f.b};
    ok = krvn_quic_wire_encode_frame_stop_sending(&w, &s);
  } else if (k == "MAX_DATA") {
    ok = krvn_quic_wire_encode_frame_max_data(&w, f.a);
  } else if (k == "MAX_STREAM_DATA") {
    ok = krvn_quic_wire_encode_frame_max_stream_data(&w, f.a, f.b);
  } else if (k == "MAX_STREAMS") {
    ok = krvn_quic_wire_encode_frame_max_streams(&w, uni, f.a);
  } else if (k == "DATA_BLOCKED") {
    ok = krvn_quic_wire_encode_frame_data_blocked(&w, f.a);
  } else if (k == "STREAM_DATA_BLOCKED") {
    ok = krvn_quic_wire_encode_frame_stream_data_blocked(&w, f.a, f.b);
  } else if (k == "STREAMS_BLOCKED") {
    ok = krvn_quic_wire_encode_frame_streams_blocked(&w, uni, f.a);
  } else if (k == "NEW_CONN_ID") {
    KRVN_QUIC_FRAME_NEW_CONN_ID n{};
    n.seq_num = f.a;
    n.retire_prior_to = f.b;
    // A 21-byte ID keeps id_len at 21 while the copy below stops at 20 bytes, so the encoder gets
    // to see an overlong length without id being overrun.
    n.conn_id.id_len = static_cast<uint8_t>(f.data.size());
    std::copy(f.data.begin(), f.data.begin() + std::min<size_t>(f.data.size(), 20), n.conn_id.id);
    // A token shorter than 16 bytes is followed by zeros, because n{} cleared the record.
    std::copy(f.reset_token.begin(), f.reset_token.begin() + std::min<size_t>(f.reset_token.size(), 16),
              n.stateless_reset);
    ok = krvn_quic_wire_encode_frame_new_conn_id(&w, &n);
  } else if (k == "RETIRE_CONN_ID") {
    ok = krvn_quic_wire_encode_frame_retire_conn_id(&w, f.a);
  } else if (k == "PATH_CHALLENGE") {
    ok = krvn_quic_wire_encode_frame_path_challenge(&w, f.a);
  } else if (k == "PATH_RESPONSE") {
    ok = krvn_quic_wire_encode_frame_path_response(&w, f.a);
  } else if (k == "CONN_CLOSE") {
    // uni is just f.flag; here the same value marks an application close.
    KRVN_QUIC_FRAME_CONN_CLOSE cc{uni, f.a, f.b, reinterpret_cast<const char *>(f.data.data()), f.data.size()};
    ok = krvn_quic_wire_encode_frame_conn_close(&w, &cc);
  } else {
    // Throwing, instead of returning nullopt, keeps a misspelt kind from passing in a row that
    // expects "fail".
    throw KatError("unknown frame kind " + k);
  }
  // The count is fetched before the cleanup ends the writer's use. The bytes themselves sit in
  // area and outlive it.
  size_t n = 0;
  wpacket_get_total_written(&w, &n);
  wpacket_cleanup(&w);
  // Whatever a failed encoder wrote is dropped here, so a test that wants to see those bytes has
  // to drive the writer itself.
  if (!ok) return std::nullopt;
  return Bytes(area.begin(), area.begin() + static_cast<long>(n));
}

// Options of a decode: the ACK delay exponent, the capacity of the ACK
// record's range array, and the no-data flag of STREAM and CRYPTO.
struct DecodeOpts {
  uint32_t exponent = 3;
  // Set it below the number of ranges in a frame to see how the decoder treats a record that is
  // too small; total_ranges is reported separately.
  size_t capacity = 64;
  bool nodata = false;
};

// The members besides frame are facts that fields_of doesn't print, so tests check them one by
// one.
struct Decoded {
  Frame frame;
  uint64_t total_ranges = 0;  // ACK: the frame's own count
  bool id_tail_zero = false;  // NEW_CONN_ID: the ID bytes behind its length are zero
  bool data_null = false;     // STREAM, CRYPTO: the record's data pointer is null
};

// Decodes one frame of kind `kind` at the reader; nullopt when it fails.
inline std::optional<Decoded> decode(const std::string &k, PACKET *p, const DecodeOpts &o) {
  Decoded d;
  Frame &f = d.frame;
  f.kind = k;
  int ok = 0;
  // With nodata the record can have a length but a null pointer. The check yields empty data
  // instead of building a range from null.
  auto bytes = [](const unsigned char *s, size_t n) { return s == nullptr ? Bytes() : Bytes(s, s + n); };
  if (k == "PADDING") {
    f.count = krvn_quic_wire_decode_padding(p);
    // The padding decoder returns just a count, so zero padding bytes is its failure.
    ok = f.count != 0;
  } else if (k == "PING") {
    ok = krvn_quic_wire_decode_frame_ping(p);
  } else if (k == "HANDSHAKE_DONE") {
    ok = krvn_quic_wire_decode_frame_handshake_done(p);
  } else if (k == "ACK") {
    std::vector<KRVN_QUIC_ACK_RANGE> r(o.capacity);
    // The second member goes in as the array's capacity and is read back as the number of ranges
    // stored, to which r is then cut.
    KRVN_QUIC_FRAME_ACK ack{r.data(), r.size(), 0, 0, 0, 0, 0};
    ok = krvn_quic_wire_decode_frame_ack(p, o.exponent, &ack, &d.total_ranges);
    r.resize(ack.num_ack_ranges);
    f.ranges = r;
    f.delay = ack.delay_time;
    f.ecn = ack.ecn_present;
    f.ect[0] = ack.ect0;
    f.ect[1] = ack.ect1;
    f.ect[2] = ack.ecnce;
  } else if (k == "STREAM") {
    KRVN_QUIC_FRAME_STREAM s{};
    ok = krvn_quic_wire_decode_frame_stream(p, o.nodata, &s);
    f.stream_id = s.stream_id;
    f.offset = s.offset;
    f.len = s.len;
    f.explicit_len = s.has_explicit_len;
    f.fin = s.is_fin;
    // Pointer and length are used only after success. The Frame gets its own copy of the bytes.
    if (ok) f.data = bytes(s.data, static_cast<size_t>(s.len));
    d.data_null = s.data == nullptr;
  } else if (k == "CRYPTO") {
    KRVN_QUIC_FRAME_CRYPTO cr{};
    ok = krvn_quic_wire_decode_frame_crypto(p, o.nodata, &cr);
    f.offset = cr.offset;
    f.len = cr.len;
    if (ok) f.data = bytes(cr.data, static_cast<size_t>(cr.len));
    d.data_null = cr.data == nullptr;
  } else if (k == "NEW_TOKEN") {
    const unsigned char *t = nullptr;
    size_t n = 0;
    ok = krvn_quic_wire_decode_frame_new_token(p, &t, &n);
    if (ok) f.data = bytes(t, n);
  } else if (k == "RESET_STREAM") {
    KRVN_QUIC_FRAME_RESET_STREAM r{};
    ok = krvn_quic_wire_decode_frame_reset_stream(p, &r);
    f.a = r.stream_id;
    f.b = r.app_error_code;
    f.len = r.final_size;
  } else if (k == "STOP_SENDING") {
    KRVN_QUIC_FRAME_STOP_SENDING s{};
    ok = krvn_quic_wire_decode_frame_stop_sending(p, &s);
    f.a = s.stream_id;
    f.b = s.app_error_code;
  } else if (k == "MAX_DATA") {
    ok = krvn_quic_wire_decode_frame_max_data(p, &f.a);
  } else if (k == "MAX_STREAM_DATA") {
    ok = krvn_quic_wire_decode_frame_max_stream_data(p, &f.a, &f.b);
  } else if (k == "MAX_STREAMS" || k == "STREAMS_BLOCKED") {
    uint64_t type = 0;
    int was_minimal = 0;
    // The direction is carried in the low bit of the frame type, and the decoders deliver only the
    // maximum. It has to be peeked first, as decoding consumes the type: 0x12 is bidirectional,
    // 0x13 unidirectional.
    if (krvn_quic_wire_peek_frame_header(p, &type, &was_minimal)) f.flag = (type & 1) != 0;
    ok = k == "MAX_STREAMS" ? krvn_quic_wire_decode_frame_max_streams(p, &f.a)
                            : krvn_quic_wire_decode_frame_streams_blocked(p, &f.a);
  } else if (k == "DATA_BLOCKED") {
    ok = krvn_quic_wire_decode_frame_data_blocked(p, &f.a);
  } else if (k == "STREAM_DATA_BLOCKED") {
    ok = krvn_quic_wire_decode_frame_stream_data_blocked(p, &f.a, &f.b);
  } else if (k == "NEW_CONN_ID") {
    KRVN_QUIC_FRAME_NEW_CONN_ID n;
    std::memset(&n, 0xAA, sizeof n);  // so a field left unwritten shows
    ok = krvn_quic_wire_decode_frame_new_conn_id(p, &n);
    f.a = n.seq_num;
    f.b = n.retire_prior_to;
    // Guarded by ok because a failed decode may leave the fill in place: id_len would then be
    // 0xAA, that is 170, far past the 20 bytes of id.
    if (ok) f.data = Bytes(n.conn_id.id, n.conn_id.id + n.conn_id.id_len);
    if (ok) f.reset_token = Bytes(n.stateless_reset, n.stateless_reset + 16);
    // For an 8-byte ID this compares id[8] to id[19] with 12 zeros, and the 0xAA fill makes
    // untouched bytes fail. For a 20-byte ID both sides are empty and the result is true.
    if (ok) d.id_tail_zero = Bytes(n.conn_id.id + n.conn_id.id_len, n.conn_id.id + 20) == Bytes(20 - n.conn_id.id_len, 0);
  } else if (k == "RETIRE_CONN_ID") {
    ok = krvn_quic_wire_decode_frame_retire_conn_id(p, &f.a);
  } else if (k == "PATH_CHALLENGE") {
    ok = krvn_quic_wire_decode_frame_path_challenge(p, &f.a);
  } else if (k == "PATH_RESPONSE") {
    ok = krvn_quic_wire_decode_frame_path_response(p, &f.a);
  } else if (k == "CONN_CLOSE") {
    KRVN_QUIC_FRAME_CONN_CLOSE cc{};
    ok = krvn_quic_wire_decode_frame_conn_close(p, &cc);
    f.flag = cc.is_app;
    f.a = cc.error_code;
    f.b = cc.frame_type;
    if (ok) f.data = bytes(reinterpret_cast<const unsigned char *>(cc.reason), cc.reason_len);
  } else {
    throw KatError("unknown frame kind " + k);
  }
  if (!ok) return std::nullopt;
  return d;
}

}  // namespace qtest::quic

#endif
