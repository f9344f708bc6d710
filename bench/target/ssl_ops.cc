// The handshake operations: one whole handshake between our client and
// our server over a BIO pair, stepped in one thread, connections made and
// freed each time (the contexts, with the certificate and key read, are
// the set-up): TLS 1.3 with X25519 and an ECDSA P-256 or an RSA-2048
// certificate, and TLS 1.2 ECDHE-RSA (X25519, RSA-2048), AES-128-GCM, the
// client verifying the server's certificate, as the host benchmark's
// ours-ours rows do; and the TLS 1.3 P-256 and TLS 1.2 ones resumed by the
// ticket of a handshake made in the set-up. And one 1-RTT QUIC packet of
// 1200 bytes protected by the packet sender under AES-128-GCM and taken
// off its queue, the sender keyed in the set-up.
#include "bench/handshake_ours.h"
#include "bench/quic_packets.h"
#include "bench/target/target_bench.h"
#include "frame/task_entries.h"

namespace tbench {
namespace {

constexpr hbench::Config kTls13P256 = {"tls13", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519",
                                       hbench::kEcdsaP256, ""};
constexpr hbench::Config kTls13Rsa = {"tls13", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519",
                                      hbench::kRsa2048, ""};
constexpr hbench::Config kTls12Rsa = {"tls12", false, TLS1_2_VERSION, "", "ECDHE-RSA-AES128-GCM-SHA256", "X25519",
                                      hbench::kRsa2048, ""};

// One handshake over a fresh BIO pair, the client offering `resume` when
// it is given and keeping its session in `*keep` when that is given; the
// negotiated version.
uint32_t one_handshake(SSL_CTX *server, SSL_CTX *client, SSL_SESSION *resume, bool &ok,
                       hbench::SessPtr *keep = nullptr) {
  BIO *a = nullptr, *b = nullptr;
  if (!hbench::new_bio_pair(false, &a, &b)) {
    ok = false;
    return 0u;
  }
  hbench::OurEnd c(client, false, a, resume), s(server, true, b);
  if (!hbench::handshake(c, s) || (resume != nullptr && !c.resumed())) ok = false;
  if (ok && keep != nullptr) ok = (keep->reset(c.session()), *keep != nullptr);
  return static_cast<uint32_t>(SSL_version(c.ssl()));
}

template <const hbench::Config &C, bool Resumed>
uint32_t handshake(unsigned long repeats, bool &ok) {
  // The random services answer registered tasks, as a program's main task
  // is.
  frame_task_init(nullptr, nullptr);
  hbench::CtxPtr server(hbench::our_server_ctx(C)), client(hbench::our_client_ctx(C));
  ok = server && client;
  hbench::SessPtr saved;
  if (ok && Resumed) one_handshake(server.get(), client.get(), nullptr, ok, &saved);
  return !ok ? 0 : fold(repeats, [&] { return one_handshake(server.get(), client.get(), saved.get(), ok); });
}

uint32_t quic_protect(unsigned long repeats, bool &ok) {
  qbench::quic::Sender tx(KRVN_QRL_SUITE_AES128GCM);
  ok = tx.ok();
  return !ok ? 0 : fold(repeats, [&] {
    const BIO_MSG *m = tx.send();
    if (m == nullptr) {
      ok = false;
      return 0u;
    }
    return word_of(static_cast<const uint8_t *>(m->data) + m->data_len - 4);
  });
}

constexpr Operation kOperations[] = {
    {"tls13-handshake-x25519-p256", handshake<kTls13P256, false>},
    {"tls13-handshake-x25519-rsa2048", handshake<kTls13Rsa, false>},
    {"tls13-resumed-x25519-p256", handshake<kTls13P256, true>},
    {"tls12-handshake-ecdhe-rsa2048", handshake<kTls12Rsa, false>},
    {"tls12-resumed-ecdhe-rsa2048", handshake<kTls12Rsa, true>},
    {"quic-protect-1200-aes128gcm", quic_protect},
};

}  // namespace

std::span<const Operation> ssl_operations() { return kOperations; }

}  // namespace tbench
