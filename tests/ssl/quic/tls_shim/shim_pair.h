// Two TLS connections of the whole-handshake tests' contexts (the P-256
// server certificate, verified by the client), each run by a shim whose
// recorder hands what it sends to the other's receive queue of the same
// level: one QUIC handshake in memory, without packets.
#ifndef QUORIX_TESTS_SSL_QUIC_TLS_SHIM_SHIM_PAIR_H
#define QUORIX_TESTS_SSL_QUIC_TLS_SHIM_SHIM_PAIR_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/ssl/handshake/stepped_pair.h"
#include "tests/ssl/quic/tls_shim/shim_recorder.h"
#include "tests/support/err_records.h"

namespace qtest::qtls {

// How the server's ALPN callback answers.
enum class Alpn { kSelectH3, kNoAck, kFatal };

inline int select_alpn(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in,
                       unsigned int inlen, void *arg) {
  const Alpn mode = *static_cast<const Alpn *>(arg);
  if (mode == Alpn::kNoAck) return SSL_TLSEXT_ERR_NOACK;
  if (mode == Alpn::kFatal) return SSL_TLSEXT_ERR_ALERT_FATAL;
  for (unsigned int i = 0; i < inlen; i += 1u + in[i]) {
    if (in[i] == 2 && i + 3 <= inlen && std::memcmp(in + i + 1, "h3", 2) == 0) {
      *out = in + i + 1;
      *outlen = 2;
      return SSL_TLSEXT_ERR_OK;
    }
  }
  return SSL_TLSEXT_ERR_ALERT_FATAL;
}

struct ShimPair {
  hs::Contexts ctx{hs::kEcCert, hs::kEcKey};
  Alpn alpn = Alpn::kSelectH3;
  // The connections go first: a record they still hold is released
  // through the shim's layer to the recorder.
  Recorder crec, srec;
  std::unique_ptr<QUIC_TLS, ShimFree> cq, sq;
  hs::SslPtr client, server;
  Bytes client_params{0x01, 0x04, 0x80, 0x00, 0x75, 0x30, 0x04, 0x01, 0x40};
  Bytes server_params{0x03, 0x02, 0x44, 0xb0, 0x0e, 0x01, 0x02, 0x00, 0x00};

  // The suite both offer (null: any); the client offers ALPN "h3" unless
  // told not to, the server has its selection callback unless told not.
  explicit ShimPair(const char *suite = nullptr, bool client_alpn = true, bool server_alpn_cb = true) {
    if (suite != nullptr) {
      EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.client.get(), suite), 1);
      EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.server.get(), suite), 1);
    }
    if (server_alpn_cb) SSL_CTX_set_alpn_select_cb(ctx.server.get(), select_alpn, &alpn);
    client.reset(SSL_new(ctx.client.get()));
    server.reset(SSL_new(ctx.server.get()));
    EXPECT_TRUE(client && server);
    static const unsigned char h3[] = {2, 'h', '3'};
    if (client_alpn) {
      EXPECT_EQ(SSL_set_alpn_protos(client.get(), h3, sizeof h3), 0);
    }
    crec.peer = &srec;
    srec.peer = &crec;
    const QUIC_TLS_ARGS ca = crec.args(client.get(), false), sa = srec.args(server.get(), true);
    cq.reset(krvn_quic_tls_new(&ca));
    sq.reset(krvn_quic_tls_new(&sa));
    EXPECT_TRUE(cq && sq);
    krvn_quic_tls_set_transport_params(cq.get(), client_params.data(), client_params.size());
    krvn_quic_tls_set_transport_params(sq.get(), server_params.data(), server_params.size());
  }

  // Both shims ticked in turn until both completed or one failed; the
  // results of their last ticks.
  struct Result {
    int client = 1, server = 1;
  };
  Result run(int rounds = 16) {
    Result r;
    for (int i = 0; i < rounds && r.client == 1 && r.server == 1; i++) {
      if (crec.completions != 0 && srec.completions != 0) break;
      r.client = krvn_quic_tls_tick(cq.get());
      if (r.client == 1) r.server = krvn_quic_tls_tick(sq.get());
    }
    return r;
  }
};

// A shim's kept error: its code, message, and the errors of its state
// (the state put back on the queue and drained).
struct KeptError {
  uint64_t code = 0;
  std::string msg;
  std::vector<ErrRecord> errors;
};
inline KeptError kept_error(QUIC_TLS *q) {
  KeptError k;
  const char *msg = nullptr;
  ERR_STATE *state = nullptr;
  if (krvn_quic_tls_get_error(q, &k.code, &msg, &state) != 1) return k;
  k.msg = msg != nullptr ? msg : "";
  ERR_set_mark();
  KRVN_ERR_STATE_restore(state);
  std::vector<ErrRecord> all;
  const char *file = nullptr, *func = nullptr, *data = nullptr;
  int line = 0, flags = 0;
  while (ERR_count_to_mark() > 0) {
    const uint32_t code = ERR_peek_last_error_all(&file, &line, &func, &data, &flags);
    all.insert(all.begin(), {code, file != nullptr ? file : "", func != nullptr ? func : "",
                             (flags & ERR_TXT_STRING) != 0 && data != nullptr ? data : "", line});
    ERR_pop();
  }
  ERR_pop_to_mark();
  k.errors = all;
  return k;
}

}  // namespace qtest::qtls

#endif
