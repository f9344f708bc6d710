// Records the seeds of the handshake fuzz targets: our client and our
// server, made as the targets make them (fuzz/handshake_support.h), run
// against each other in one thread, each with the random stream it would
// have alone, so that what one wrote is what the other's target meets.
// Each case writes the server's seed (the settings byte and the client's
// records as parts, the protected ones in the clear as the target's plain
// parts) and the client's (the server's records); a resumption
// writes the server's only, since the client's target holds no session.
// Every seed is replayed through the target's own body at once, and one
// that no longer finishes the handshake is reported and fails the run.
// usage: handshake_seeds <folder>   (writes <folder>/<target>/<case>)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/handshake_support.h"
#include "include/korvane/ssl.h"

namespace {

namespace hs = qfuzz::hs;
using Parts = std::vector<std::vector<uint8_t>>;

struct Case {
  const char *name;
  bool dtls;
  uint8_t server, client;
  bool resume;
};

// The settings bytes spelled out, as the targets read them.
constexpr uint8_t kTls12 = hs::kOlderOnly;
constexpr uint8_t kEc = hs::kEcdsa, kCert = hs::kClientCert;
constexpr Case kCases[] = {
    {"tls13_rsa", false, 0, 0, false},
    {"tls13_ecdsa", false, kEc, 0, false},
    {"tls13_hello_retry", false, hs::kServerP256, 0, false},
    {"tls13_client_cert", false, kEc | kCert, kCert, false},
    {"tls13_psk", false, 0, hs::kClientPsk, false},
    {"tls13_psk_early_data", false, hs::kEarlyData, hs::kClientPsk | hs::kEarlyData, false},
    {"tls13_ticket_resumed", false, 0, 0, true},
    {"tls12_rsa", false, kTls12, kTls12, false},
    {"tls12_ecdsa", false, kTls12 | kEc, kTls12, false},
    {"tls12_client_cert", false, kTls12 | kCert, kTls12 | kCert, false},
    {"tls12_no_tickets", false, kTls12 | hs::kNoTickets, kTls12, false},
    {"tls12_to_any_server", false, 0, kTls12, false},
    {"tls12_ticket_resumed", false, kTls12, kTls12, true},
    {"tls12_psk", false, kTls12, kTls12 | hs::kClientPsk12, false},
    {"dtls12_rsa", true, hs::kDtlsServer, 0, false},
    {"dtls12_ecdsa", true, hs::kDtlsServer | kEc, 0, false},
    {"dtls12_cookie", true, hs::kDtlsServer | hs::kCookies, 0, false},
    {"dtls12_client_cert", true, hs::kDtlsServer | kCert, kCert, false},
};

// One connection with its own random stream and the parts it read.
struct Side {
  std::unique_ptr<hs::Endpoint> e;
  uint64_t rand;
  Parts got;
};

template <typename F>
auto as(Side &side, F f) {
  hs::set_random_state(side.rand);
  struct Save {
    Side &s;
    ~Save() { s.rand = hs::random_state(); }
  } save{side};
  return f();
}

Side make(bool server, bool dtls, uint8_t settings, uint64_t rand, SSL_SESSION *resume) {
  Side side{nullptr, rand, {}};
  as(side, [&] {
    side.e = std::make_unique<hs::Endpoint>(server, dtls, settings);
    if (resume != nullptr && side.e->ok()) SSL_set_session(side.e->ssl(), resume);
  });
  return side;
}

// The records of a TLS stream, each whole.
Parts records(const std::vector<uint8_t> &stream) {
  Parts out;
  for (size_t at = 0; at + 5 <= stream.size();) {
    const size_t end = std::min(stream.size(), at + 5 + (size_t{stream[at + 3]} << 8 | stream[at + 4]));
    out.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end));
    at = end;
  }
  return out;
}

// Whatever `from` wrote goes to `to`: in DTLS a part for each datagram, in
// TLS one for each record, its content when `to` can open it (so that the
// seeds carry the encrypted messages in the clear); false when nothing
// moved.
bool carry(Side &from, Side &to, bool dtls) {
  const Parts out = as(from, [&] { return from.e->taken(); });
  for (const auto &piece : out) {
    for (const auto &r : dtls ? Parts{piece} : records(piece)) {
      const std::vector<uint8_t> part = dtls ? r : to.e->part_of(r);
      to.got.push_back(part);
      as(to, [&] {
        to.e->give(part.data(), part.size());
        return to.e->step();
      });
    }
  }
  return !out.empty();
}

void pump(Side &client, Side &server, bool dtls) {
  for (int round = 0; round < 32; round++) {
    const bool a = carry(client, server, dtls);
    const bool b = carry(server, client, dtls);
    if (!a && !b) return;
  }
}

// After the handshake: a message each way and, in TLS 1.3, a key update
// asked of the server, so that the seeds carry records of every later kind.
void talk(Side &client, Side &server, bool dtls) {
  static const char kPing[] = "ping", kPong[] = "pong";
  as(client, [&] {
    if (SSL_version(client.e->ssl()) == TLS1_3_VERSION) SSL_key_update(client.e->ssl(), SSL_KEY_UPDATE_REQUESTED);
    return SSL_write(client.e->ssl(), kPing, sizeof kPing - 1);
  });
  pump(client, server, dtls);
  as(server, [&] { return SSL_write(server.e->ssl(), kPong, sizeof kPong - 1); });
  pump(client, server, dtls);
  // What the reads wrote (a key update's answer) still reaches the peer.
  as(client, [&] { return client.e->step(); });
  pump(client, server, dtls);
}

bool write_seed(const std::filesystem::path &folder, const char *name, uint8_t settings, const Parts &parts) {
  std::vector<uint8_t> bytes{settings};
  for (const auto &p : parts) {
    if (p.size() > 0xffff) return false;
    bytes.push_back(static_cast<uint8_t>(p.size() >> 8));
    bytes.push_back(static_cast<uint8_t>(p.size()));
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  return true;
}

std::vector<uint8_t> read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the seed, then replays it as the target does.
bool keep(const std::filesystem::path &root, const Case &c, bool server, uint8_t settings, const Parts &parts) {
  const char *target = c.dtls ? "dtls_handshake" : server ? "tls_server" : "tls_client";
  const std::string name = std::string(server ? "server_" : "client_") + c.name;
  if (!write_seed(root / target, name.c_str(), settings, parts)) {
    std::fprintf(stderr, "%s/%s: a part is too long\n", target, name.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = read_file(root / target / name);
  const bool finished = hs::run(server, c.dtls, bytes.data(), bytes.size());
  std::printf("%-16s %-32s %zu parts, %zu bytes: %s\n", target, name.c_str(), parts.size(), bytes.size(),
              finished ? "finishes" : "DOES NOT FINISH");
  return finished;
}

bool record(const std::filesystem::path &root, const Case &c) {
  hs::begin_input();
  const uint64_t start = hs::random_state();
  Side server = make(true, c.dtls, c.server, start, nullptr);
  Side client = make(false, c.dtls, c.client, start, nullptr);
  as(client, [&] { return client.e->step(); });
  pump(client, server, c.dtls);
  if (!client.e->done() || !server.e->done()) {
    std::fprintf(stderr, "%s: the handshake did not finish\n", c.name);
    return false;
  }
  talk(client, server, c.dtls);
  if (!c.resume) return keep(root, c, true, c.server, server.got) && keep(root, c, false, c.client, client.got);

  SSL_SESSION *sess = as(client, [&] { return SSL_get1_session(client.e->ssl()); });
  const uint64_t client_rand = client.rand;
  as(client, [&] { return SSL_shutdown(client.e->ssl()); });
  as(server, [&] { return SSL_shutdown(server.e->ssl()); });
  client = Side{};
  server = Side{};
  // The resumed server starts from the stream's start, as the target's
  // does; the client goes on with its own.
  hs::begin_input();
  Side server2 = make(true, c.dtls, c.server, start, nullptr);
  Side client2 = make(false, c.dtls, c.client, client_rand, sess);
  SSL_SESSION_free(sess);
  as(client2, [&] { return client2.e->step(); });
  pump(client2, server2, c.dtls);
  const bool reused = server2.e->done() && SSL_session_reused(server2.e->ssl()) == 1;
  if (!reused) std::fprintf(stderr, "%s: the session was not resumed\n", c.name);
  talk(client2, server2, c.dtls);
  return keep(root, c, true, c.server, server2.got) && reused;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  bool ok = true;
  for (const Case &c : kCases) ok = record(argv[1], c) && ok;
  return ok ? 0 : 1;
}
