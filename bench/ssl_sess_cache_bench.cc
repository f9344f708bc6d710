// A context's session cache holding 20480 sessions: a lookup that hits
// (one probe on the first four id bytes), one that misses, and an add of a
// new session to the full cache, which evicts the session expiring first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"

namespace {

constexpr size_t kCached = 20480;

uint64_t mix(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

SSL_SESSION *random_session(uint64_t &state) {
  SSL_SESSION *s = SSL_SESSION_new();
  unsigned char id[32];
  for (size_t i = 0; i < sizeof id; i += 8) {
    const uint64_t r = mix(state);
    for (size_t j = 0; j < 8; ++j) id[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  SSL_SESSION_set1_id(s, id, sizeof id);
  SSL_SESSION_set_protocol_version(s, TLS1_2_VERSION);
  return s;
}

// A server context with a full cache, a connection to look up with, and
// as many sessions again that the cache does not hold.
class FullCache {
 public:
  FullCache() {
    frame_task_init(nullptr, nullptr);
    ctx = SSL_CTX_new(tlsv1_2_server_method());
    ssl = SSL_new(ctx);
    uint64_t state = 1;
    for (size_t i = 0; i < kCached; ++i) {
      cached.push_back(random_session(state));
      SSL_CTX_add_session(ctx, cached.back());
    }
    for (size_t i = 0; i < kCached; ++i) others.push_back(random_session(state));
  }
  ~FullCache() {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    for (SSL_SESSION *s : cached) SSL_SESSION_free(s);
    for (SSL_SESSION *s : others) SSL_SESSION_free(s);
    frame_task_cleanup(nullptr);
  }
  bool ready() const { return ssl != nullptr && SSL_CTX_control(ctx, 20, 0, nullptr) == static_cast<long>(kCached); }

  SSL_CTX *ctx = nullptr;
  SSL *ssl = nullptr;
  std::vector<SSL_SESSION *> cached;
  std::vector<SSL_SESSION *> others;
};

void lookup(benchmark::State &state, bool hit) {
  FullCache c;
  if (!c.ready()) {
    state.SkipWithError("no full cache");
    return;
  }
  SSL_CONNECTION *sc = krvn::ssl::connection_of(c.ssl);
  const std::vector<SSL_SESSION *> &pool = hit ? c.cached : c.others;
  size_t i = 0;
  for (auto _ : state) {
    SSL_SESSION *got = lookup_sess_in_cache(sc, pool[i]->session_id, 32);
    benchmark::DoNotOptimize(got);
    SSL_SESSION_free(got);
    if (++i == pool.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void quorix_lookup_hit(benchmark::State &state) { lookup(state, true); }
void quorix_lookup_miss(benchmark::State &state) { lookup(state, false); }

// Each add is a session made now, as a server's new sessions are: it
// expires last, goes to the head of the list and evicts the tail. The
// sessions take turns from a ring twice the cache's size, so each comes
// back only after it was evicted.
void quorix_add_to_full_cache(benchmark::State &state) {
  FullCache c;
  if (!c.ready()) {
    state.SkipWithError("no full cache");
    return;
  }
  std::vector<SSL_SESSION *> ring = c.others;
  ring.insert(ring.end(), c.cached.begin(), c.cached.end());
  KRVN_TIME now = c.others.back()->time;
  size_t i = 0;
  for (auto _ : state) {
    SSL_SESSION *s = ring[i];
    s->time = ++now;
    ssl_session_calculate_timeout(s);
    benchmark::DoNotOptimize(SSL_CTX_add_session(c.ctx, s));
    if (++i == ring.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(quorix_lookup_hit);
BENCHMARK(quorix_lookup_miss);
BENCHMARK(quorix_add_to_full_cache);

}  // namespace
