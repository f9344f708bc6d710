// What the channel tests use to play the peer's side: a block of
// transport parameters written with the codec's own encoders, connection
// IDs from byte lists, and a server channel that adopted a client's first
// Initial.
#ifndef QUORIX_TESTS_SSL_QUIC_CHANNEL_PEER_SIDE_H
#define QUORIX_TESTS_SSL_QUIC_CHANNEL_PEER_SIDE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "include/internal/quic_types.h"
#include "include/internal/quic_wire.h"
#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"
#include "tests/ssl/quic/channel/channel_env.h"

namespace qtest::chan {

class Block {
 public:
  Block() {
    buf_ = BUF_MEM_new();
    wpacket_init(&w_, buf_);
  }
  ~Block() {
    wpacket_cleanup(&w_);
    BUF_MEM_free(buf_);
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  Block &num(uint64_t id, uint64_t v) {
    EXPECT_TRUE(krvn_quic_wire_encode_transport_param_int(&w_, id, v));
    return *this;
  }
  Block &cid(uint64_t id, const QUIC_CONN_ID &c) {
    EXPECT_TRUE(krvn_quic_wire_encode_transport_param_cid(&w_, id, &c));
    return *this;
  }
  Block &bytes(uint64_t id, const std::vector<unsigned char> &b) {
    EXPECT_NE(krvn_quic_wire_encode_transport_param_bytes(&w_, id, b.data(), b.size()), nullptr);
    return *this;
  }
  std::vector<unsigned char> take() {
    size_t n = 0;
    EXPECT_TRUE(wpacket_get_total_written(&w_, &n));
    return std::vector<unsigned char>(buf_->data, buf_->data + n);
  }

 private:
  BUF_MEM *buf_;
  WPACKET w_;
};

inline QUIC_CONN_ID conn_id(std::initializer_list<unsigned char> b) {
  QUIC_CONN_ID c{};
  for (unsigned char x : b) c.id[c.id_len++] = x;
  return c;
}

// The client's source ID and first destination ID are fixed; the port
// must be a server's (ChannelEnv(true, true)).
inline QUIC_CHANNEL *adopted_server(ChannelEnv &env) {
  QUIC_CHANNEL *ch = krvn_quic_port_create_incoming(env.port, nullptr);
  EXPECT_NE(ch, nullptr);
  BIO_ADDR peer{};
  const QUIC_CONN_ID scid = conn_id({5, 5, 5, 5}), dcid = conn_id({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(krvn_quic_channel_on_new_conn(ch, &peer, &scid, &dcid), 1);
  ch->init_scid = scid;  // as its first packet sets it
  return ch;
}

}  // namespace qtest::chan

#endif
