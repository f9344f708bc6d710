// DTLS 1.2 handshakes per second and 1200-byte datagram throughput, ours
// beside GnuTLS, in one run: every row pairs a client and a server, each
// ours or GnuTLS's, in process over datagram pairs (ours over a datagram
// BIO pair, GnuTLS's over push and pull functions on in-memory datagram
// queues, a mixed pair over our end's pair), stepped in one thread with
// nothing lost. Both sides use a 1200-byte MTU, set rather than queried,
// so the handshake's flights are fragmented to it too; no cookie
// exchange. Rows are named <configuration>/<full|datagrams>/<client>-<server>:
//   dtls12-ecdhe-p256, dtls12-ecdhe-rsa2048   ECDHE (X25519) with the
//                                             certificate's signature, AES-128-GCM
// The throughput rows send datagrams whose single record fills the MTU
// (1163 bytes of data under AES-128-GCM), 14 of them a repeat.
//
// Run it twice, for GnuTLS's default build and with its acceleration
// off (read when the library loads):
//   taskset -c 2 build/release/bench/dtls_handshake_bench
//   GNUTLS_CPUID_OVERRIDE=0x1 NETTLE_FAT_OVERRIDE=none taskset -c 2 build/release/bench/dtls_handshake_bench
#include "bench/bench_support.h"
#include "bench/handshake_support.h"

namespace {

using namespace hbench;

constexpr long kMtu = 1200;
// Record header 13, explicit nonce 8, tag 16.
constexpr size_t kDatagramData = kMtu - 13 - 8 - 16;
constexpr size_t kDatagramsARepeat = 14;

constexpr Config kConfigs[] = {
    // The certificate's curve must be among the client's groups in (D)TLS 1.2;
    // X25519 first, for the key exchange.
    {"dtls12-ecdhe-p256", true, DTLS1_2_VERSION, "", "ECDHE-ECDSA-AES128-GCM-SHA256", "X25519:P-256", kEcdsaP256,
     "NORMAL:-VERS-ALL:+VERS-DTLS1.2:-CIPHER-ALL:+AES-128-GCM:-KX-ALL:+ECDHE-ECDSA:-GROUP-ALL:+GROUP-X25519:"
     "+GROUP-SECP256R1"},
    {"dtls12-ecdhe-rsa2048", true, DTLS1_2_VERSION, "", "ECDHE-RSA-AES128-GCM-SHA256", "X25519", kRsa2048,
     "NORMAL:-VERS-ALL:+VERS-DTLS1.2:-CIPHER-ALL:+AES-128-GCM:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X25519"},
};

void register_all() {
  start();
  for (const Config &c : kConfigs)
    each_pairing(c, "full", [&c](benchmark::State &s, Who client, Who server) {
      handshakes(s, c, client, server, false, kMtu);
    });
  each_pairing(kConfigs[0], "datagrams", [](benchmark::State &s, Who client, Who server) {
    bulk(s, kConfigs[0], client, server, kDatagramData, kDatagramData * kDatagramsARepeat, kMtu);
  });
}

}  // namespace

int main(int argc, char **argv) { return run_interleaved(argc, argv, register_all); }
