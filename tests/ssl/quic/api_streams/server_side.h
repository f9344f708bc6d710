// The in-process server's side of the streams the client's connection
// object uses: opening streams, writing, concluding, resetting and
// stopping them, and reading what the client sent, through the server
// channel's stream map as its application would.
#ifndef QUORIX_TESTS_SSL_QUIC_API_STREAMS_SERVER_SIDE_H
#define QUORIX_TESTS_SSL_QUIC_API_STREAMS_SERVER_SIDE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/quic_channel.h"

namespace qtest::api_streams {

// Appends data (all of it must fit the peer's credit and the buffer) and
// the FIN when asked.
inline void srv_write(QUIC_CHANNEL *ch, QUIC_STREAM *qs, const std::string &data, bool fin) {
  if (!data.empty()) {
    size_t took = 0;
    ASSERT_EQ(
        krvn_quic_sstream_append(qs->sstream, reinterpret_cast<const unsigned char *>(data.data()), data.size(), &took),
        1);
    ASSERT_EQ(took, data.size());
  }
  if (fin) krvn_quic_sstream_fin(qs->sstream);
  krvn_quic_stream_map_update_state(krvn_quic_channel_get_qsm(ch), qs);
}

// A stream the server opens, with its first data.
inline QUIC_STREAM *srv_open(QUIC_CHANNEL *ch, bool uni, const std::string &data, bool fin) {
  QUIC_STREAM *qs = krvn_quic_channel_new_stream_local(ch, uni ? 1 : 0);
  EXPECT_NE(qs, nullptr);
  if (qs != nullptr) srv_write(ch, qs, data, fin);
  return qs;
}

// What the client has sent on stream id so far, read and retired (so the
// server grants more credit); fin set once the end was read.
struct Received {
  std::vector<unsigned char> bytes;
  bool fin = false;
};

inline void srv_read(QUIC_CHANNEL *ch, uint64_t id, Received *r) {
  QUIC_STREAM *qs = krvn_quic_channel_get_stream_by_id(ch, id);
  if (qs == nullptr || qs->rstream == nullptr || r->fin) return;
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(ch);
  krvn_quic_stream_map_remove_from_accept_queue(qsm, qs, 0);
  unsigned char buf[16384];
  for (;;) {
    size_t got = 0;
    int fin = 0;
    ASSERT_EQ(krvn_quic_rstream_read(qs->rstream, buf, sizeof buf, &got, &fin), 1);
    r->bytes.insert(r->bytes.end(), buf, buf + got);
    if (got > 0) {
      ASSERT_EQ(krvn_quic_recv_fc_on_retire(&qs->rxfc, got, 0), 1);
    }
    if (fin) {
      r->fin = true;
      krvn_quic_stream_map_notify_totally_read(qsm, qs);
    }
    krvn_quic_stream_map_update_state(qsm, qs);
    if (got == 0 || fin) return;
  }
}

inline std::string text_of(const Received &r) { return std::string(r.bytes.begin(), r.bytes.end()); }

}  // namespace qtest::api_streams

#endif
