// The far end of the QUIC interop tests: the HTTP/3 example server over
// GnuTLS, started as a process on 127.0.0.1 on a folder of its own and
// stopped by its process number, and what its log says it received.
#ifndef QUORIX_TESTS_SSL_INTEROP_QUIC_PEER_H
#define QUORIX_TESTS_SSL_INTEROP_QUIC_PEER_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ssl/interop/dtls_peer.h"
#include "tests/ssl/interop/quic_peer_base.h"
#include "tests/support/temp_folder.h"

namespace qtest::interop {

// A test skips without the peers, saying so.
#define QUORIX_NEED_QUIC_PEERS()              \
  if (::qtest::interop::quic_peers_present()) { \
  } else                                        \
    GTEST_SKIP() << "the QUIC peers are missing from " QUORIX_QUIC_PEERS " (scripts/setup fetches them)"

// Content that a seed and a length give, the same on every run and every
// machine, so that a fetched file can be checked byte for byte.
inline std::vector<unsigned char> seeded_bytes(size_t length, uint32_t seed) {
  std::vector<unsigned char> out(length);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < length; i++) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<unsigned char>(x >> 24);
  }
  return out;
}

// The server, on the P-256 test pair, serving its own folder (of files
// the test puts there) and generated paths: "/N" is N zero bytes.
class QuicServer {
 public:
  QuicServer() : docs_("quorix_quic_docs") {}

  // Puts a file of seeded content into the folder; its content.
  std::vector<unsigned char> add_file(const std::string &name, size_t length, uint32_t seed) {
    std::vector<unsigned char> content = seeded_bytes(length, seed);
    std::ofstream f(docs_.path() / name, std::ios::binary);
    f.write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(content.size()));
    return content;
  }

  // Starts the server with `options` (quiet unless `verbose`, which logs
  // every frame but the stream data) and waits for its socket.
  bool start(const std::string &options = "", bool verbose = false) {
    port_ = free_udp_port();
    const std::string args = std::string(verbose ? "--no-quic-dump --no-http-dump " : "-q ") + options + " -d " +
                             docs_.path().string() + " 127.0.0.1 " + std::to_string(port_) + " " +
                             vector_path(kEcKey) + " " + vector_path(kEcCert);
    peer_ = std::make_unique<Peer>();
    if (!peer_->start(quic_peer_command("gtlsserver", args),
                      (docs_.path() / "server.log").string() + std::to_string(getpid())))
      return false;
    for (int i = 0; i < 400; i++) {
      if (udp_port_bound(port_)) return true;
      usleep(25000);
    }
    return false;
  }
  // The server's log so far (with -q only what it prints on failing).
  std::string output() const { return peer_ ? peer_->output() : std::string(); }
  // Of a verbose server: the frames of a kind ("MAX_DATA") it took from
  // us (or sent, with `sent`), and the first of them whose line holds
  // `text` once there is one, waiting up to ~10 s ("": none came).
  size_t frames_received(const std::string &frame) const { return frame_lines(frame, "", false, nullptr); }
  std::string wait_for_frame(const std::string &frame, const std::string &text = "", bool sent = false) const {
    std::string line;
    for (int i = 0; i < 400; i++) {
      if (frame_lines(frame, text, sent, &line) > 0) return line;
      usleep(25000);
    }
    return line;
  }
  unsigned short port() const { return port_; }
  const std::filesystem::path &folder() const { return docs_.path(); }
  // Stops the server now (it is also stopped when the object goes).
  void stop() { peer_.reset(); }

 private:
  size_t frame_lines(const std::string &frame, const std::string &text, bool sent, std::string *first) const {
    std::istringstream log(output());
    std::string line;
    size_t n = 0;
    while (std::getline(log, line)) {
      if (line.find(sent ? " frm tx " : " frm rx ") == std::string::npos || line.find(" " + frame + "(0x") == std::string::npos ||
          line.find(text) == std::string::npos)
        continue;
      if (n++ == 0 && first != nullptr) *first = line;
    }
    return n;
  }

  TempFolder docs_;
  std::unique_ptr<Peer> peer_;
  unsigned short port_ = 0;
};


}  // namespace qtest::interop

#endif
