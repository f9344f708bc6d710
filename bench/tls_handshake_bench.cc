// TLS handshakes per second and bulk throughput, ours beside GnuTLS, in
// one run: every row pairs a client and a server, each ours or GnuTLS's,
// in process over memory transports (ours over a BIO pair, GnuTLS's over
// push and pull functions on in-memory queues, a mixed pair over our end's
// BIO pair), all stepped in one thread. Rows are named
// <configuration>/<full|resumed|bulk>/<client>-<server>:
//   tls13-x25519-p256, tls13-x25519-rsa2048   TLS 1.3, AES-128-GCM
//   tls12-ecdhe-rsa2048                       TLS 1.2 ECDHE-RSA, X25519, AES-128-GCM
//   tls13-aes128gcm, tls13-chacha20           16 KiB writes, client to server
// The client verifies the server's self-signed certificate; resumption is
// by ticket (each server sends two after a TLS 1.3 handshake). A handshake's time
// includes making and freeing both connections (not the contexts).
//
// GnuTLS's figures depend on its processor-specific code, which it and
// Nettle choose when the library loads. Run the program twice, one core
// pinned, for the default build and for GnuTLS without AES-NI, PCLMUL,
// SHA-NI and SSSE3 (Nettle's and GMP's other assembly stays):
//   taskset -c 2 build/release/bench/tls_handshake_bench
//   GNUTLS_CPUID_OVERRIDE=0x1 NETTLE_FAT_OVERRIDE=none taskset -c 2 build/release/bench/tls_handshake_bench
// The run's context line "gnutls" says which mode it measured. Rows run in
// random order (--benchmark_enable_random_interleaving, set unless the
// command line says otherwise) and are timed in CPU time. GnuTLS's
// priority is parsed once per configuration, as our contexts are set up
// once.
#include "bench/bench_support.h"
#include "bench/handshake_support.h"

namespace {

using namespace hbench;

constexpr const char *kTls13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:-GROUP-ALL:+GROUP-X25519";
constexpr Config kHandshakes[] = {
    {"tls13-x25519-p256", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519", kEcdsaP256, kTls13},
    {"tls13-x25519-rsa2048", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519", kRsa2048, kTls13},
    // Both sides sign with RSA-PSS over SHA-256, which each would otherwise
    // choose differently.
    {"tls12-ecdhe-rsa2048", false, TLS1_2_VERSION, "", "ECDHE-RSA-AES128-GCM-SHA256", "X25519", kRsa2048,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X25519:"
     "-SIGN-ALL:+SIGN-RSA-PSS-RSAE-SHA256",
     "rsa_pss_rsae_sha256"},
};
constexpr Config kBulk[] = {
    {"tls13-aes128gcm", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519", kEcdsaP256, kTls13},
    {"tls13-chacha20", false, TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256", "", "X25519", kEcdsaP256,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+CHACHA20-POLY1305:-GROUP-ALL:+GROUP-X25519"},
};
constexpr size_t kBulkWrite = 16384;

void register_all() {
  start();
  for (const Config &c : kHandshakes)
    for (bool resumed : {false, true})
      each_pairing(c, resumed ? "resumed" : "full",
                   [&c, resumed](benchmark::State &s, Who client, Who server) {
                     handshakes(s, c, client, server, resumed, 0);
                   });
  for (const Config &c : kBulk)
    each_pairing(c, "bulk", [&c](benchmark::State &s, Who client, Who server) {
      bulk(s, c, client, server, kBulkWrite, kBulkWrite, 0);
    });
}

}  // namespace

int main(int argc, char **argv) { return run_interleaved(argc, argv, register_all); }
