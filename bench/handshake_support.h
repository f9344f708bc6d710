// What the handshake benchmarks stand on: our connections and GnuTLS
// sessions behind one small interface, so that any client can be paired
// with any server. Our connections talk through a BIO pair (stream or
// datagram); a GnuTLS session talks through push and pull functions over
// in-memory mailboxes, or over the far end of our connection's BIO pair
// when its peer is ours. Everything is non-blocking and stepped in one
// thread.
#ifndef QUORIX_BENCH_HANDSHAKE_SUPPORT_H
#define QUORIX_BENCH_HANDSHAKE_SUPPORT_H

#include <benchmark/benchmark.h>
#include <gnutls/dtls.h>
#include <gnutls/gnutls.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <vector>

#include "bench/bench_support.h"
#include "bench/handshake_ours.h"
#include "frame/task_entries.h"
#include "include/korvane/crypto.h"

namespace hbench {

using qbench::gnutls_mode;

// With QUORIX_BENCH_COUNT_ALLOCATIONS=1 in the environment the handshake
// rows also report "allocs": our allocations per handshake, every request
// of new memory through the toolkit's wrappers (a resize of nothing among
// them; GnuTLS's own are not seen). The counting functions stand in for
// the frame's pool, so such a run's times are not the rows' figures.
namespace allocations {
inline uint64_t made = 0;
inline bool counting = false;
inline void *count_malloc(uint32_t n, const char *, int) {
  if (n != 0) ++made;
  return std::malloc(n);
}
inline void *count_realloc(void *p, uint32_t n, const char *, int) {
  if (p == nullptr && n != 0) ++made;
  return std::realloc(p, n);
}
inline void count_free(void *p, const char *, int) { std::free(p); }
// Before anything of ours allocates: the wrappers take other functions
// only until their first allocation.
inline void install() {
  const char *asked = std::getenv("QUORIX_BENCH_COUNT_ALLOCATIONS");
  counting = asked != nullptr && std::string(asked) == "1" &&
             CRYPTO_set_mem_functions(count_malloc, count_realloc, count_free) == 1;
}
}  // namespace allocations


// ---- GnuTLS's side ----

// Where a GnuTLS session's records go and come from.
class Transport {
 public:
  virtual ~Transport() = default;
  // Bytes taken or given, -1 (with EAGAIN) when nothing can move.
  virtual ssize_t push(const void *p, size_t n) = 0;
  virtual ssize_t pull(void *p, size_t n) = 0;
  virtual bool waiting() const = 0;
};

// One direction of an in-memory link: chunks as written; a datagram pull
// takes one chunk, a stream pull as many bytes as fit.
struct Mailbox {
  bool datagram = false;
  std::deque<std::vector<unsigned char>> chunks;
  size_t offset = 0;  // into the front chunk, for streams
};

// One end's view of a link of two mailboxes.
class MemoryTransport : public Transport {
 public:
  MemoryTransport(Mailbox &out, Mailbox &in) : out_(out), in_(in) {}
  ssize_t push(const void *p, size_t n) override {
    const auto *b = static_cast<const unsigned char *>(p);
    out_.chunks.emplace_back(b, b + n);
    return static_cast<ssize_t>(n);
  }
  ssize_t pull(void *p, size_t n) override {
    if (in_.chunks.empty()) return -1;
    std::vector<unsigned char> &front = in_.chunks.front();
    const size_t left = front.size() - in_.offset;
    const size_t take = left < n ? left : n;
    std::memcpy(p, front.data() + in_.offset, take);
    in_.offset += take;
    if (in_.datagram || in_.offset == front.size()) {
      in_.chunks.pop_front();
      in_.offset = 0;
    }
    return static_cast<ssize_t>(take);
  }
  bool waiting() const override { return !in_.chunks.empty(); }

 private:
  Mailbox &out_, &in_;
};

// Two mailboxes and their two views.
struct MemoryLink {
  explicit MemoryLink(bool datagram) {
    a_to_b.datagram = b_to_a.datagram = datagram;
  }
  Mailbox a_to_b, b_to_a;
  MemoryTransport a{a_to_b, b_to_a}, b{b_to_a, a_to_b};
};

// The far end of our connection's BIO pair, stream or datagram alike.
class BioTransport : public Transport {
 public:
  explicit BioTransport(BIO *far) : far_(far) {}
  ~BioTransport() override { BIO_free(far_); }
  ssize_t push(const void *p, size_t n) override {
    const int w = BIO_write(far_, p, static_cast<int>(n));
    return w > 0 ? w : -1;
  }
  ssize_t pull(void *p, size_t n) override {
    const int r = BIO_read(far_, p, static_cast<int>(n));
    return r > 0 ? r : -1;
  }
  bool waiting() const override { return BIO_ctrl_pending(far_) > 0; }

 private:
  BIO *far_;
};

// A session's transport callbacks: a pull with nothing waiting says
// EAGAIN, which GnuTLS passes up as GNUTLS_E_AGAIN.
inline ssize_t gnutls_push(gnutls_transport_ptr_t t, const void *p, size_t n) {
  const ssize_t r = static_cast<Transport *>(t)->push(p, n);
  if (r < 0) errno = EAGAIN;
  return r;
}
inline ssize_t gnutls_pull(gnutls_transport_ptr_t t, void *p, size_t n) {
  const ssize_t r = static_cast<Transport *>(t)->pull(p, n);
  if (r < 0) errno = EAGAIN;
  return r;
}
inline int gnutls_pull_timeout(gnutls_transport_ptr_t t, unsigned int) {
  return static_cast<Transport *>(t)->waiting() ? 1 : 0;
}

// The credentials and ticket key one configuration's GnuTLS sessions
// share, made once.
class GnutlsShared {
 public:
  explicit GnutlsShared(const Config &c) {
    const std::string cert = vector_path(c.cred.cert), key = vector_path(c.cred.key);
    ok_ = gnutls_certificate_allocate_credentials(&server_) >= 0 &&
          gnutls_certificate_set_x509_key_file(server_, cert.c_str(), key.c_str(), GNUTLS_X509_FMT_PEM) >= 0 &&
          gnutls_certificate_allocate_credentials(&client_) >= 0 &&
          gnutls_certificate_set_x509_trust_file(client_, cert.c_str(), GNUTLS_X509_FMT_PEM) == 1 &&
          gnutls_session_ticket_key_generate(&ticket_key_) >= 0 &&
          gnutls_priority_init(&priority_, c.gnutls_priority, nullptr) >= 0;
  }
  ~GnutlsShared() {
    if (priority_ != nullptr) gnutls_priority_deinit(priority_);
    if (server_ != nullptr) gnutls_certificate_free_credentials(server_);
    if (client_ != nullptr) gnutls_certificate_free_credentials(client_);
    gnutls_free(ticket_key_.data);
  }
  GnutlsShared(const GnutlsShared &) = delete;
  GnutlsShared &operator=(const GnutlsShared &) = delete;
  bool ok() const { return ok_; }
  gnutls_certificate_credentials_t server() const { return server_; }
  gnutls_certificate_credentials_t client() const { return client_; }
  const gnutls_datum_t *ticket_key() const { return &ticket_key_; }
  // The configuration's priority, parsed once as our side's lists are set
  // once on its contexts; each session only takes it.
  gnutls_priority_t priority() const { return priority_; }

 private:
  bool ok_ = false;
  gnutls_priority_t priority_ = nullptr;
  gnutls_certificate_credentials_t server_ = nullptr, client_ = nullptr;
  gnutls_datum_t ticket_key_{nullptr, 0};
};

// A GnuTLS session over `t` (which it takes). The client verifies the
// server's certificate against the trusted one; the server issues
// tickets.
class GnutlsEnd : public End {
 public:
  GnutlsEnd(const Config &c, const GnutlsShared &shared, bool server, Transport *t,
            const gnutls_datum_t *resume = nullptr, unsigned mtu = 0)
      : t_(t) {
    const unsigned flags = (server ? GNUTLS_SERVER : GNUTLS_CLIENT) | GNUTLS_NONBLOCK |
                           (c.datagram ? GNUTLS_DATAGRAM : 0);
    ok_ = gnutls_init(&s_, flags) >= 0 && gnutls_priority_set(s_, shared.priority()) >= 0 &&
          gnutls_credentials_set(s_, GNUTLS_CRD_CERTIFICATE, server ? shared.server() : shared.client()) >= 0 &&
          (!server || gnutls_session_ticket_enable_server(s_, shared.ticket_key()) >= 0) &&
          (resume == nullptr || gnutls_session_set_data(s_, resume->data, resume->size) >= 0);
    if (!ok_) return;
    if (!server) gnutls_session_set_verify_cert(s_, nullptr, 0);
    if (mtu != 0) gnutls_dtls_set_mtu(s_, mtu);
    gnutls_transport_set_ptr(s_, t_.get());
    gnutls_transport_set_push_function(s_, gnutls_push);
    gnutls_transport_set_pull_function(s_, gnutls_pull);
    gnutls_transport_set_pull_timeout_function(s_, gnutls_pull_timeout);
  }
  ~GnutlsEnd() override {
    if (s_ != nullptr) gnutls_deinit(s_);
  }
  int step() override {
    if (!ok_) return -1;
    const int r = gnutls_handshake(s_);
    return r == 0 ? 1 : again(r) ? 0 : -1;
  }
  bool resumed() const override { return gnutls_session_is_resumed(s_) != 0; }
  bool write(const unsigned char *p, size_t n) override {
    return gnutls_record_send(s_, p, n) == static_cast<ssize_t>(n);
  }
  long read(unsigned char *p, size_t n) override {
    const ssize_t r = gnutls_record_recv(s_, p, n);
    return r > 0 ? static_cast<long>(r) : again(static_cast<int>(r)) ? 0 : -1;
  }
  // The client's resumption data once the server's ticket has been read;
  // free with gnutls_free.
  bool session_data(gnutls_datum_t *out) {
    unsigned char b[16];
    (void)read(b, sizeof b);
    return gnutls_session_get_data2(s_, out) >= 0;
  }

 private:
  static bool again(int r) { return r == GNUTLS_E_AGAIN || r == GNUTLS_E_INTERRUPTED; }
  std::unique_ptr<Transport> t_;
  gnutls_session_t s_ = nullptr;
  bool ok_ = false;
};

// ---- pairs of any two ends ----

enum class Who { kOurs, kGnutls };
inline const char *name_of(Who w) { return w == Who::kOurs ? "ours" : "gnutls"; }

// A client and a server, each ours or GnuTLS's, and a session to resume
// from (ours or GnuTLS's, as the client is).
struct Resume {
  SSL_SESSION *ours = nullptr;
  const gnutls_datum_t *gnutls = nullptr;
};

// Contexts and credentials of one configuration, for every pairing.
class Sides {
 public:
  explicit Sides(const Config &c)
      : config_(c), server_ctx_(our_server_ctx(c)), client_ctx_(our_client_ctx(c)), gnutls_(c) {}
  bool ok() const { return server_ctx_ && client_ctx_ && gnutls_.ok(); }

  // A new client and server over a new link; mtu 0 for streams.
  struct Pair {
    std::unique_ptr<End> client, server;
  };
  Pair connect(Who client, Who server, const Resume &resume, long mtu = 0) const {
    Pair p;
    if (client == Who::kGnutls && server == Who::kGnutls) {
      auto link = std::make_shared<MemoryLink>(config_.datagram);
      // The link lives as long as either end: each end's transport holds
      // a share of it.
      p.client = std::make_unique<GnutlsEnd>(config_, gnutls_, false, new SharedView(link, &link->a), resume.gnutls,
                                             static_cast<unsigned>(mtu));
      p.server = std::make_unique<GnutlsEnd>(config_, gnutls_, true, new SharedView(link, &link->b), nullptr,
                                             static_cast<unsigned>(mtu));
      return p;
    }
    BIO *a = nullptr, *b = nullptr;
    if (!new_bio_pair(config_.datagram, &a, &b)) return p;
    // Ours always sits on end a; the other end is ours too or GnuTLS's
    // transport.
    auto other = [&](bool server_side, const gnutls_datum_t *r) -> std::unique_ptr<End> {
      if ((server_side ? server : client) == Who::kOurs)
        return std::make_unique<OurEnd>(server_side ? server_ctx_.get() : client_ctx_.get(), server_side, b,
                                        server_side ? nullptr : resume.ours, mtu);
      return std::make_unique<GnutlsEnd>(config_, gnutls_, server_side, new BioTransport(b), r,
                                         static_cast<unsigned>(mtu));
    };
    if (client == Who::kOurs) {
      p.client = std::make_unique<OurEnd>(client_ctx_.get(), false, a, resume.ours, mtu);
      p.server = other(true, nullptr);
    } else {
      p.server = std::make_unique<OurEnd>(server_ctx_.get(), true, a, nullptr, mtu);
      p.client = other(false, resume.gnutls);
    }
    return p;
  }

 private:
  // A view of a shared link, as a transport a GnuTLS end owns.
  class SharedView : public Transport {
   public:
    SharedView(std::shared_ptr<MemoryLink> link, MemoryTransport *view) : link_(std::move(link)), view_(view) {}
    ssize_t push(const void *p, size_t n) override { return view_->push(p, n); }
    ssize_t pull(void *p, size_t n) override { return view_->pull(p, n); }
    bool waiting() const override { return view_->waiting(); }

   private:
    std::shared_ptr<MemoryLink> link_;
    MemoryTransport *view_;
  };

  Config config_;
  CtxPtr server_ctx_, client_ctx_;
  GnutlsShared gnutls_;
};

// The client's session from one full handshake with this server, kept for
// the resumed rows.
class SavedSession {
 public:
  SavedSession(const Sides &sides, Who client, Who server, long mtu) {
    Sides::Pair p = sides.connect(client, server, {}, mtu);
    if (!p.client || !p.server || !handshake(*p.client, *p.server)) return;
    if (client == Who::kOurs) {
      ours_.reset(static_cast<OurEnd &>(*p.client).session());
      ok_ = ours_ != nullptr;
    } else {
      ok_ = static_cast<GnutlsEnd &>(*p.client).session_data(&gnutls_);
    }
  }
  ~SavedSession() { gnutls_free(gnutls_.data); }
  SavedSession(const SavedSession &) = delete;
  SavedSession &operator=(const SavedSession &) = delete;
  bool ok() const { return ok_; }
  Resume resume() const { return {ours_.get(), gnutls_.data != nullptr ? &gnutls_ : nullptr}; }

 private:
  bool ok_ = false;
  SessPtr ours_;
  gnutls_datum_t gnutls_{nullptr, 0};
};

// One row: handshakes per second, full or resumed; mtu 0 for streams.
inline void handshakes(benchmark::State &state, const Config &c, Who client, Who server, bool resumed, long mtu) {
  Sides sides(c);
  if (!sides.ok()) return state.SkipWithError(failure("set-up failed").c_str());
  std::unique_ptr<SavedSession> saved;
  if (resumed && !(saved = std::make_unique<SavedSession>(sides, client, server, mtu))->ok())
    return state.SkipWithError(failure("no session to resume").c_str());
  const Resume from = resumed ? saved->resume() : Resume{};
  const uint64_t allocated_before = allocations::made;
  for (auto _ : state) {
    Sides::Pair p = sides.connect(client, server, from, mtu);
    if (!p.client || !p.server || !handshake(*p.client, *p.server))
      return state.SkipWithError(failure("handshake failed").c_str());
    if (p.client->resumed() != resumed) return state.SkipWithError(resumed ? "not resumed" : "resumed");
  }
  state.SetItemsProcessed(state.iterations());
  if (allocations::counting)
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations::made - allocated_before),
                                                  benchmark::Counter::kAvgIterations);
}

// One row: `total` bytes a repeat from client to server in writes of
// `chunk` bytes, on one connection.
inline void bulk(benchmark::State &state, const Config &c, Who client, Who server, size_t chunk, size_t total,
                 long mtu) {
  Sides sides(c);
  if (!sides.ok()) return state.SkipWithError(failure("set-up failed").c_str());
  Sides::Pair p = sides.connect(client, server, {}, mtu);
  if (!p.client || !p.server || !handshake(*p.client, *p.server))
    return state.SkipWithError(failure("handshake failed").c_str());
  std::vector<unsigned char> data(chunk, 0x5A);
  for (auto _ : state)
    if (!send_through(*p.client, *p.server, data, chunk, total))
      return state.SkipWithError(failure("transfer failed").c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}

// Registers a row for every pairing of client and server, named
// <configuration>/<what>/<client>-<server>.
template <class F>
void each_pairing(const Config &c, const char *what, F row) {
  for (Who client : {Who::kOurs, Who::kGnutls})
    for (Who server : {Who::kOurs, Who::kGnutls})
      benchmark::RegisterBenchmark(
          (std::string(c.name) + "/" + what + "/" + name_of(client) + "-" + name_of(server)).c_str(),
          [=](benchmark::State &state) { row(state, client, server); })
          ->Unit(benchmark::kMicrosecond);
}

// What both programs do first: a registered task for the random
// services, as a program's main task is; GnuTLS started; the run's GnuTLS
// mode in its context.
inline void start() {
  frame_task_init(nullptr, nullptr);
  gnutls_global_init();
  benchmark::AddCustomContext("gnutls", gnutls_mode());
}

// The programs' main: the shared interleaved run, with our allocations
// counted when the environment asks.
inline int run_interleaved(int argc, char **argv, void (*register_all)()) {
  allocations::install();
  return qbench::run_interleaved(argc, argv, register_all);
}

}  // namespace hbench

#endif
