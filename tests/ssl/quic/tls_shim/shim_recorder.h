// The channel's side of a QUIC TLS shim, played by a recorder: the seven
// callbacks keep what the shim hands them and answer from settings. Sent
// handshake bytes can go to a peer recorder's receive queue of the same
// level, which is how two shims run one handshake in memory.
#ifndef QUORIX_TESTS_SSL_QUIC_TLS_SHIM_SHIM_RECORDER_H
#define QUORIX_TESTS_SSL_QUIC_TLS_SHIM_SHIM_RECORDER_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "include/internal/quic_tls.h"
#include "include/korvane/evp.h"

namespace qtest::qtls {

using Bytes = std::vector<unsigned char>;

struct Secret {
  uint32_t level;
  int direction;
  uint32_t suite;
  std::string md;
  Bytes secret;
};

struct Recorder {
  // crypto-send: each offer's length; how much to take of the next ones
  // (none left: all); a taken count above the offer when over is set.
  std::vector<size_t> offers;
  std::deque<size_t> take;
  bool over = false;
  int send_result = 1;
  Recorder *peer = nullptr;
  // The handshake bytes of each level: sent here without a peer, and
  // waiting to be received here, one piece a send of the peer's (a piece
  // stays where it is while the shim holds it).
  Bytes sent[4];
  std::deque<Bytes> inbound[4];
  uint32_t send_level = 0, recv_level = 0;
  int recv_calls = 0;
  int recv_result = 1;
  std::vector<size_t> released;
  int release_result = 1;
  std::vector<Secret> secrets;
  int yield_result = 1;
  std::vector<Bytes> peer_params;
  int params_result = 1;
  int completions = 0;
  int complete_result = 1;
  std::vector<int> alerts;
  int alert_result = 1;

  void queue(uint32_t level, const Bytes &b) { inbound[level].push_back(b); }
  size_t waiting(uint32_t level) const {
    size_t n = 0;
    for (const Bytes &b : inbound[level]) n += b.size();
    return n;
  }

  static Recorder *of(void *arg) { return static_cast<Recorder *>(arg); }

  static int send(const unsigned char *buf, size_t len, size_t *consumed, void *arg) {
    Recorder *r = of(arg);
    r->offers.push_back(len);
    size_t n = len;
    if (!r->take.empty()) {
      n = r->take.front();
      r->take.pop_front();
    }
    if (r->over) n = len + 1;
    *consumed = n;
    if (r->send_result == 0) return 0;
    const Bytes piece(buf, buf + (n < len ? n : len));
    if (r->peer != nullptr)
      r->peer->inbound[r->send_level].push_back(piece);
    else
      r->sent[r->send_level].insert(r->sent[r->send_level].end(), piece.begin(), piece.end());
    return 1;
  }
  static int receive(const unsigned char **buf, size_t *len, void *arg) {
    Recorder *r = of(arg);
    r->recv_calls++;
    const std::deque<Bytes> &q = r->inbound[r->recv_level];
    *buf = q.empty() ? nullptr : q.front().data();
    *len = q.empty() ? 0 : q.front().size();
    return r->recv_result;
  }
  static int release(size_t len, void *arg) {
    Recorder *r = of(arg);
    r->released.push_back(len);
    std::deque<Bytes> &q = r->inbound[r->recv_level];
    if (!q.empty()) {
      Bytes &front = q.front();
      front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(len < front.size() ? len : front.size()));
      if (front.empty()) q.pop_front();
    }
    return r->release_result;
  }
  static int yield(uint32_t level, int direction, uint32_t suite, EVP_MD *md, const unsigned char *secret,
                   size_t secret_len, void *arg) {
    Recorder *r = of(arg);
    r->secrets.push_back({level, direction, suite, EVP_MD_get0_name(md), Bytes(secret, secret + secret_len)});
    if (r->yield_result == 0) return 0;
    EVP_MD_free(md);
    (direction == 1 ? r->send_level : r->recv_level) = level;
    return 1;
  }
  static int params(const unsigned char *p, size_t len, void *arg) {
    of(arg)->peer_params.emplace_back(p, p + len);
    return of(arg)->params_result;
  }
  static int complete(void *arg) {
    of(arg)->completions++;
    return of(arg)->complete_result;
  }
  static int alert(void *arg, unsigned char code) {
    of(arg)->alerts.push_back(code);
    return of(arg)->alert_result;
  }

  QUIC_TLS_ARGS args(SSL *s, bool server) {
    QUIC_TLS_ARGS a{};
    a.s = s;
    a.crypto_send_cb = send;
    a.crypto_send_cb_arg = this;
    a.crypto_recv_rcd_cb = receive;
    a.crypto_recv_rcd_cb_arg = this;
    a.crypto_release_rcd_cb = release;
    a.crypto_release_rcd_cb_arg = this;
    a.yield_secret_cb = yield;
    a.yield_secret_cb_arg = this;
    a.got_transport_params_cb = params;
    a.got_transport_params_cb_arg = this;
    a.handshake_complete_cb = complete;
    a.handshake_complete_cb_arg = this;
    a.alert_cb = alert;
    a.alert_cb_arg = this;
    a.is_server = server ? 1 : 0;
    return a;
  }
};

struct ShimFree {
  void operator()(QUIC_TLS *q) const { krvn_quic_tls_free(q); }
};

}  // namespace qtest::qtls

#endif
