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
// by ticket, one a handshake from either server. A handshake's time
// includes making and freeing both connections (not the contexts).
//
// GnuTLS's figures depend on its processor-specific code, which it and
// Nettle choose when the library loads. Run the program twice, one core
// pinned, for the default build and for acceleration off:
//   taskset -c 2 build/release/bench/tls_handshake_bench
//   GNUTLS_CPUID_OVERRIDE=0x1 NETTLE_FAT_OVERRIDE=none taskset -c 2 build/release/bench/tls_handshake_bench
// The run's context line "gnutls" says which mode it measured.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/handshake_support.h"
#include "frame/task_entries.h"

namespace {

using namespace hbench;

constexpr const char *kTls13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:-GROUP-ALL:+GROUP-X25519";
constexpr Config kHandshakes[] = {
    {"tls13-x25519-p256", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519", kEcdsaP256, kTls13},
    {"tls13-x25519-rsa2048", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519", kRsa2048, kTls13},
    {"tls12-ecdhe-rsa2048", false, TLS1_2_VERSION, "", "ECDHE-RSA-AES128-GCM-SHA256", "X25519", kRsa2048,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM:-KX-ALL:+ECDHE-RSA:-GROUP-ALL:+GROUP-X25519"},
};
constexpr Config kBulk[] = {
    {"tls13-aes128gcm", false, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", "", "X25519", kEcdsaP256, kTls13},
    {"tls13-chacha20", false, TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256", "", "X25519", kEcdsaP256,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+CHACHA20-POLY1305:-GROUP-ALL:+GROUP-X25519"},
};
constexpr size_t kBulkWrite = 16384;

constexpr Who kWho[] = {Who::kOurs, Who::kGnutls};

// The client's session from one full handshake with this server, kept for
// the resumed rows.
class SavedSession {
 public:
  SavedSession(const Sides &sides, Who client, Who server) {
    Sides::Pair p = sides.connect(client, server, {});
    if (!p.client || !p.server || !handshake(*p.client, *p.server)) return;
    if (client == Who::kOurs) {
      ours_.reset(static_cast<OurEnd &>(*p.client).session());
      ok_ = ours_ != nullptr;
    } else {
      ok_ = static_cast<GnutlsEnd &>(*p.client).session_data(&gnutls_);
    }
  }
  ~SavedSession() { gnutls_free(gnutls_.data); }
  bool ok() const { return ok_; }
  Resume resume() const { return {ours_.get(), gnutls_.data != nullptr ? &gnutls_ : nullptr}; }

 private:
  bool ok_ = false;
  SessPtr ours_;
  gnutls_datum_t gnutls_{nullptr, 0};
};

void Handshakes(benchmark::State &state, const Config &c, Who client, Who server, bool resumed) {
  Sides sides(c);
  if (!sides.ok()) return state.SkipWithError(failure("set-up failed").c_str());
  SavedSession saved(sides, client, server);
  if (resumed && !saved.ok()) return state.SkipWithError("no session to resume");
  const Resume from = resumed ? saved.resume() : Resume{};
  for (auto _ : state) {
    Sides::Pair p = sides.connect(client, server, from);
    if (!p.client || !p.server || !handshake(*p.client, *p.server)) return state.SkipWithError(failure("handshake failed").c_str());
    if (p.client->resumed() != resumed) return state.SkipWithError(resumed ? "not resumed" : "resumed");
  }
  state.SetItemsProcessed(state.iterations());
}

void Bulk(benchmark::State &state, const Config &c, Who client, Who server) {
  Sides sides(c);
  if (!sides.ok()) return state.SkipWithError(failure("set-up failed").c_str());
  Sides::Pair p = sides.connect(client, server, {});
  if (!p.client || !p.server || !handshake(*p.client, *p.server)) return state.SkipWithError(failure("handshake failed").c_str());
  std::vector<unsigned char> data(kBulkWrite, 0x5A);
  for (auto _ : state)
    if (!send_through(*p.client, *p.server, data, kBulkWrite, kBulkWrite)) return state.SkipWithError("transfer failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBulkWrite));
}

// The random services answer registered tasks, as a program's main task is.
void register_all() {
  frame_task_init(nullptr, nullptr);
  gnutls_global_init();
  benchmark::AddCustomContext("gnutls", gnutls_mode());
  for (const Config &c : kHandshakes)
    for (bool resumed : {false, true})
      for (Who client : kWho)
        for (Who server : kWho)
          benchmark::RegisterBenchmark((std::string(c.name) + (resumed ? "/resumed/" : "/full/") + name_of(client) +
                                        "-" + name_of(server))
                                           .c_str(),
                                       Handshakes, c, client, server, resumed)
              ->Unit(benchmark::kMicrosecond);
  for (const Config &c : kBulk)
    for (Who client : kWho)
      for (Who server : kWho)
        benchmark::RegisterBenchmark(
            (std::string(c.name) + "/bulk/" + name_of(client) + "-" + name_of(server)).c_str(), Bulk, c, client, server)
            ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_registered(argc, argv, register_all); }
