// One stream's download from an in-process QUIC server channel to our
// client, a connection object of the client method, over memory datagram
// pairs: the client's network BIO is one end of a pair, the server port's
// one end of another, and the datagrams are carried between the far ends
// (which tells when nothing moves). Both sides run on one clock that goes
// on only when nothing moves, to the nearer of the two deadlines, so that
// no timer fires while data flows and the work is the same on every run
// (the host benchmark and the target's instruction counts). The server
// writes `total` bytes and FIN on the stream the client opens; the client
// reads them into a buffer it reuses. The server's packets per datagram
// and datagrams per flush (one flush: the run of datagrams it hands the
// network in one go) are counted through its message callback.
#ifndef QUORIX_BENCH_QUIC_MEMORY_PAIR_H
#define QUORIX_BENCH_QUIC_MEMORY_PAIR_H

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/handshake_ours.h"
#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_port.h"
#include "include/internal/quic_record_shared.h"
#include "include/internal/quic_stream_map.h"
#include "include/korvane/ssl.h"
#include "ssl/quic/quic_impl_local.h"

namespace qbench::quic {

class MemoryPair {
 public:
  explicit MemoryPair(const char *suite) : chunk_(64 * 1024, 0x5a), read_buf_(64 * 1024) {
    const hbench::Config c = {"quic", false, TLS1_3_VERSION, suite, "", "X25519", hbench::kEcdsaP256, ""};
    server_ctx_.reset(hbench::our_server_ctx(c));
    client_ctx_.reset(SSL_CTX_new(KRVN_QUIC_client_method()));
    if (!server_ctx_ || !client_ctx_ || !hbench::configure(client_ctx_.get(), c) ||
        SSL_CTX_load_verify_file(client_ctx_.get(), hbench::vector_path(c.cred.cert).c_str()) != 1)
      return;
    SSL_CTX_set_verify(client_ctx_.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_alpn_select_cb(server_ctx_.get(), select_alpn, nullptr);

    QUIC_ENGINE_ARGS ea{};
    ea.now_cb = clock;
    ea.now_cb_arg = this;
    eng_ = krvn_quic_engine_new(&ea);
    QUIC_PORT_ARGS pa{};
    pa.channel_ctx = server_ctx_.get();
    pa.flags = KRVN_QUIC_PORT_FLAG_MULTI_CONN;
    port_ = eng_ != nullptr ? krvn_quic_engine_create_port(eng_, &pa) : nullptr;
    ch_ = port_ != nullptr ? krvn_quic_port_create_incoming(port_, nullptr) : nullptr;
    BIO *client_bio = nullptr;
    if (ch_ == nullptr || BIO_new_bio_dgram_pair(&server_bio_, kPair, &server_wire_, kPair) != 1 ||
        BIO_new_bio_dgram_pair(&client_bio, kPair, &client_wire_, kPair) != 1 ||
        krvn_quic_port_set_net_rbio(port_, server_bio_) != 1 || krvn_quic_port_set_net_wbio(port_, server_bio_) != 1)
      return;
    krvn_quic_channel_set_msg_callback(ch_, count_sent, nullptr);
    krvn_quic_channel_set_msg_callback_arg(ch_, this);

    conn_ = SSL_new(client_ctx_.get());
    static const unsigned char h3[] = {2, 'h', '3'};
    if (conn_ == nullptr || SSL_set_alpn_protos(conn_, h3, sizeof h3) != 0 ||
        krvn_quic_conn_set_override_now_cb(conn_, clock, this) != 1 || SSL_set_default_stream_mode(conn_, 0) != 1) {
      BIO_free(client_bio);
      return;
    }
    SSL_set_bio(conn_, client_bio, client_bio);
    ready_ = true;
  }
  ~MemoryPair() {
    SSL_free(stream_);
    SSL_free(conn_);
    krvn_quic_channel_free(ch_);
    krvn_quic_port_free(port_);
    krvn_quic_engine_free(eng_);
    BIO_free(server_bio_);
    BIO_free(server_wire_);
    BIO_free(client_wire_);
  }
  MemoryPair(const MemoryPair &) = delete;
  MemoryPair &operator=(const MemoryPair &) = delete;

  // The handshake, both sides through.
  bool connect() {
    if (!ready_) return false;
    for (int round = 0; round < 4000; round++) {
      const int r = SSL_connect(conn_);
      if (r == 1 && ch_->handshake_confirmed) return true;
      if (r != 1 && SSL_get_error_kind(conn_, r) != SSL_ERROR_WANT_READ) return false;
      turn(false);
    }
    return false;
  }

  // `total` bytes on a new stream; false when the transfer fails.
  bool download(uint64_t total) {
    SSL_free(stream_);
    stream_ = SSL_new_stream(conn_, 0);
    static const unsigned char ask = '?';
    size_t n = 0;
    if (stream_ == nullptr || SSL_write_ex(stream_, &ask, 1, &n) != 1 || SSL_stream_conclude(stream_, 0) != 1)
      return false;
    server_stream_ = nullptr;
    to_send_ = total;
    uint64_t got = 0;
    for (int quiet = 0; quiet < 10000;) {
      const int r = SSL_read_ex(stream_, read_buf_.data(), read_buf_.size(), &n);
      if (r == 1) {
        got += n;
        quiet = 0;
        continue;
      }
      const int kind = SSL_get_error_kind(stream_, r);
      if (kind == SSL_ERROR_ZERO_RETURN) return got == total;
      if (kind != SSL_ERROR_WANT_READ) return false;
      quiet = turn(true) ? 0 : quiet + 1;
    }
    return false;
  }

  uint64_t packets() const { return packets_; }
  uint64_t datagrams() const { return datagrams_; }
  uint64_t flushes() const { return flushes_; }

 private:
  static constexpr size_t kPair = 1 << 20;

  static KRVN_TIME clock(void *arg) { return static_cast<MemoryPair *>(arg)->now_; }
  static int select_alpn(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in,
                         unsigned int inlen, void *) {
    if (inlen < 3 || in[0] != 2) return SSL_TLSEXT_ERR_ALERT_FATAL;
    *out = in + 1;
    *outlen = 2;
    return SSL_TLSEXT_ERR_OK;
  }
  static void count_sent(int write_p, int, int content_type, const void *, size_t, SSL *, void *arg) {
    auto *p = static_cast<MemoryPair *>(arg);
    if (!write_p) return;
    if (content_type == KRVN_SSL3_RT_QUIC_PACKET) {
      p->packets_++;
      p->in_flush_ = false;
    } else if (content_type == KRVN_SSL3_RT_QUIC_DATAGRAM) {
      p->datagrams_++;
      if (!p->in_flush_) p->flushes_++;
      p->in_flush_ = true;
    }
  }

  // Every datagram waiting at one far end goes to the other; how many.
  static int carry(BIO *from, BIO *to, std::vector<unsigned char> &buf) {
    int moved = 0;
    for (int n; (n = BIO_read(from, buf.data(), static_cast<int>(buf.size()))) > 0; moved++)
      if (BIO_write(to, buf.data(), n) != n) break;
    return moved;
  }

  // The server application: takes the client's stream, then keeps its
  // send buffer full until `to_send_` bytes are in, then FIN.
  bool serve() {
    QUIC_STREAM_MAP *qsm = &ch_->qsm;
    if (server_stream_ == nullptr) {
      server_stream_ = krvn_quic_stream_map_peek_accept_queue(qsm);
      if (server_stream_ == nullptr) return false;
      krvn_quic_stream_map_remove_from_accept_queue(qsm, server_stream_, 0);
    }
    QUIC_STREAM *qs = server_stream_;
    bool moved = false;
    while (to_send_ > 0) {
      const size_t want = to_send_ < chunk_.size() ? static_cast<size_t>(to_send_) : chunk_.size();
      size_t took = 0;
      if (krvn_quic_sstream_append(qs->sstream, chunk_.data(), want, &took) != 1 || took == 0) break;
      to_send_ -= took;
      moved = true;
      if (to_send_ == 0) krvn_quic_sstream_fin(qs->sstream);
    }
    if (moved) krvn_quic_stream_map_update_state(qsm, qs);
    return moved;
  }

  // One turn of the server and the carrier (the client took its own in
  // the call that came before); true when anything moved. When nothing
  // did, the clock goes to the nearer deadline.
  bool turn(bool serving) {
    QUIC_TICK_RESULT res{};
    krvn_quic_port_subtick(port_, &res, 0);
    const bool served = serving && serve();
    const int moved = carry(client_wire_, server_wire_, carry_buf_) + carry(server_wire_, client_wire_, carry_buf_);
    if (moved > 0 || served) return true;
    KRVN_TIME next = res.tick_deadline;
    struct timeval tv {};
    int infinite = 0;
    if (SSL_get_event_timeout(conn_, &tv, &infinite) == 1 && !infinite) {
      const KRVN_TIME c = now_ + static_cast<KRVN_TIME>(tv.tv_sec) * 1000000000 + static_cast<KRVN_TIME>(tv.tv_usec) * 1000;
      if (c < next) next = c;
    }
    if (!krvn_time_is_infinite(next) && next > now_) now_ = next;
    SSL_handle_events(conn_);
    return false;
  }

  hbench::CtxPtr server_ctx_, client_ctx_;
  QUIC_ENGINE *eng_ = nullptr;
  QUIC_PORT *port_ = nullptr;
  QUIC_CHANNEL *ch_ = nullptr;
  BIO *server_bio_ = nullptr, *server_wire_ = nullptr, *client_wire_ = nullptr;
  SSL *conn_ = nullptr, *stream_ = nullptr;
  QUIC_STREAM *server_stream_ = nullptr;
  bool ready_ = false;
  KRVN_TIME now_ = 1000000000;
  uint64_t to_send_ = 0;
  std::vector<unsigned char> chunk_, read_buf_, carry_buf_ = std::vector<unsigned char>(65536);
  uint64_t packets_ = 0, datagrams_ = 0, flushes_ = 0;
  bool in_flush_ = false;
};

}  // namespace qbench::quic

#endif
