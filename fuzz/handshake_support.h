// What the handshake fuzz targets share: connections of either role made
// from a settings byte, each over memory streams it reads a part of the
// input from and whose output is thrown away, stepped once per part; and
// a fixed world for every input (a registered task, a stopped clock, one
// random stream from the same start), so that a recorded peer flight
// answers the connection's own messages as far as the transcript goes.
// fuzz/handshake_seeds.cc records the seeds with the same connections.
#ifndef QUORIX_FUZZ_HANDSHAKE_SUPPORT_H
#define QUORIX_FUZZ_HANDSHAKE_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/ssl.h"
#include "tests/support/tls_record_seal.h"

namespace qfuzz::hs {

namespace tls_seal = qtest::tls_seal;

// The settings byte. Bits 0-1 the versions (0 and 3 every version the
// method has, 1 the newest only, 2 the one before it), bit 2 an ECDSA
// certificate for the server in place of RSA, bit 3 a client certificate
// (asked for by the server, held by the client); the rest by role and
// kind:
//   TLS server (it always knows the PSK, for TLS 1.3 and for the TLS 1.2
//     key exchanges, and names an identity hint): bit 4 P-256 its only
//     group (an X25519 key share meets a HelloRetryRequest), bit 5 no
//     tickets, bit 6 early data read;
//   TLS client: bit 4 the external PSK offered, bit 6 early data written
//     under it, bit 7 only the TLS 1.2 PSK suites offered;
//   DTLS: bit 5 the server's cookie exchange, bit 7 the role (set: the
//     server).
constexpr uint8_t kNewestOnly = 1, kOlderOnly = 2, kEcdsa = 4, kClientCert = 8, kServerP256 = 0x10,
                  kClientPsk = 0x10, kNoTickets = 0x20, kCookies = 0x20, kEarlyData = 0x40, kClientPsk12 = 0x80,
                  kDtlsServer = 0x80;

// Called first for every input: the fixed world from its start. The first
// call also makes and frees one connection of each kind, so that whatever
// the toolkit sets up once has drawn its randomness before any input does.
void begin_input();
// Forgets the errors an input left behind.
void end_input();

// The random stream's position, for a program that runs two connections
// side by side and gives each the stream it would have alone.
uint64_t random_state();
void set_random_state(uint64_t state);

// A TLS part's first byte says what the rest is: 0 bytes for the wire as
// they are; any other value a content type, the rest one record's content,
// which the harness puts on the wire as the peer would: sealed, with the
// type as its inner type, under the key the connection reads with at that
// moment (TLS 1.3: the peer's early, handshake or application traffic
// secret from the key log, each with its own sequence, a KeyUpdate given
// moving to the next secret; TLS 1.2 after a ChangeCipherSpec part: the
// peer's AES-GCM key from the connection's key block), or as a plain
// record of that type while it reads without protection (and always for a
// ChangeCipherSpec). So the
// encrypted messages are fuzzed as messages, and a raw part still reaches
// the record layer itself. DTLS parts are datagrams as they are.
constexpr uint8_t kRawPart = 0;

// One connection and its streams. Each part given goes to its read stream
// (a datagram of its own in DTLS); step() then drives it as far as it
// goes: the handshake (behind early data when the settings ask), then
// reads of application data and post-handshake messages. What it writes
// is kept for taken() or dropped.
class Endpoint {
 public:
  Endpoint(bool server, bool dtls, uint8_t settings);
  ~Endpoint();
  Endpoint(const Endpoint &) = delete;
  Endpoint &operator=(const Endpoint &) = delete;

  bool ok() const { return ssl_ != nullptr; }
  // A part as the target reads it (above).
  void give(const uint8_t *data, size_t len);
  // The part that puts this whole record of the peer's on the wire: its
  // content under its inner type when it opens under the key the
  // connection reads with now, else the record raw.
  std::vector<uint8_t> part_of(const std::vector<uint8_t> &record);
  // False once the connection has failed.
  bool step();
  // What it wrote since the last call: one element per datagram in DTLS,
  // one in TLS (nothing written, none).
  std::vector<std::vector<uint8_t>> taken();
  void drop_output();
  bool done() const { return done_; }
  SSL *ssl() const { return ssl_; }

 private:
  bool early_step(int *ret);
  enum class Key { none, early, handshake, application };
  // The key the connection reads with now, made current if it changed.
  tls_seal::Tls13Protection *read_key();
  tls_seal::Tls12GcmProtection *read_key12();
  static void on_keylog(const SSL *ssl, const char *line);
  static std::map<const SSL *, Endpoint *> &by_ssl();

  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  BIO *in_ = nullptr;   // what the connection reads (TLS), or the far end of its datagram pair
  BIO *out_ = nullptr;  // what it writes (TLS)
  bool dtls_;
  bool server_;
  bool early_;
  bool early_over_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::map<std::string, tls_seal::Bytes> secrets_;  // the key log
  Key key_ = Key::none;
  tls_seal::Tls13Protection read_;
  bool early_ended_ = false;  // an EndOfEarlyData given under the early key
  bool ccs_ = false;          // TLS 1.2: a ChangeCipherSpec given
  tls_seal::Tls12GcmProtection read12_;
};

// The target's body: a settings byte, then parts (fuzz_support.h's
// Reader), each given to the connection and followed by a step. A client
// steps once before the first part, to write its ClientHello. Returns
// whether the handshake finished; a finished one without a suite, or at a
// version outside the settings, stops the program.
bool run(bool server, bool dtls, const uint8_t *data, size_t size);

}  // namespace qfuzz::hs

#endif
