// A client connection on a real context (its suites, groups and digests
// loaded), with a memory stream for the alert a fatal error sends, a
// session, and helpers to run a constructor or a parser over bytes.
#ifndef QUORIX_TESTS_SSL_CLNT_HELLO_CLNT_FIXTURE_H
#define QUORIX_TESTS_SSL_CLNT_HELLO_CLNT_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/kat_file.h"

namespace clnt {

using Bytes = std::vector<unsigned char>;

class Client : public qtest::RealConnection {
 public:
  explicit Client(const SSL_METHOD *method = TLS_any_version_client_method()) : RealConnection(method) {
    SSL_set_connect_state(ssl());
    get()->session = SSL_SESSION_new();
    ERR_clear_error();
  }
  // A TLS 1.3 suite by its standard name, made the pending one.
  const SSL_CIPHER *suite(const char *name) const { return ssl3_get_cipher_by_std_name(name); }
};

// Record layers that take what is written and hold nothing more to read,
// or (holding) still hold the next record's data.
inline int set_version(KRVN_RECORD_LAYER *, int) { return 1; }
inline int holds_nothing(KRVN_RECORD_LAYER *) { return 0; }
inline int holds_more(KRVN_RECORD_LAYER *) { return 1; }
constexpr KRVN_RECORD_METHOD layer_method(bool holding) {
  KRVN_RECORD_METHOD m = qtest::scripted::make_method();
  m.set_protocol_version = set_version;
  m.processed_read_pending = holding ? holds_more : holds_nothing;
  return m;
}
inline constexpr KRVN_RECORD_METHOD kQuiet = layer_method(false);
inline constexpr KRVN_RECORD_METHOD kHolding = layer_method(true);

// A client whose record layers are the test's (the key schedules'
// recording install makes none); the layer outlives it.
struct Flow {
  qtest::ScriptedLayer layer;
  Client c;
  explicit Flow(const KRVN_RECORD_METHOD *m = &kQuiet, const SSL_METHOD *method = TLS_any_version_client_method())
      : c(method) {
    layer.install(c.get());
    c->rlayer.wrlmethod = m;
    qtest::drop_layer(c->rlayer.rrlmethod, c->rlayer.rrl);
    c->rlayer.rrlmethod = m;
    c->rlayer.rrl = c->rlayer.wrl;
  }
};

// The clock runs only for a registered task.
class TaskClock {
 public:
  TaskClock() { EXPECT_EQ(frame_task_init(nullptr, nullptr), 0); }
  ~TaskClock() { frame_task_cleanup(nullptr); }
  TaskClock(const TaskClock &) = delete;
  TaskClock &operator=(const TaskClock &) = delete;
};

// A growing writer; bytes() is what was written (lengths filled in).
using Writer = qtest::Written;

inline PACKET reader(const Bytes &b) {
  PACKET p;
  packet_buf_init(&p, b.data(), b.size());
  return p;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr uint16_t kX25519 = 29;
constexpr uint16_t kP256 = 23;

// The client's own supported groups, in order.
inline void set_groups(Client &c, std::initializer_list<uint16_t> groups) {
  auto *list = static_cast<uint16_t *>(KRVN_malloc(groups.size() * sizeof(uint16_t)));
  std::copy(groups.begin(), groups.end(), list);
  KRVN_free(c->ext.supportedgroups);
  c->ext.supportedgroups = list;
  c->ext.supportedgroups_len = groups.size();
}

inline Bytes u16(unsigned v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }

// The reason of the oldest error of this library, the queue emptied (the
// clock of a test without a task records a system error first).
inline int reason() {
  int r = 0;
  for (uint32_t e = ERR_get_error(); e != 0; e = ERR_get_error())
    if (r == 0 && ERR_GET_LIB(e) != ERR_LIB_SYS) r = ERR_GET_REASON(e);
  return r;
}

// Every error on the queue, for a failure's message; the queue emptied.
inline std::string errors() {
  std::string out;
  const char *file = nullptr, *func = nullptr, *data = nullptr;
  int line = 0, flags = 0;
  for (uint32_t e = ERR_get_error_all(&file, &line, &func, &data, &flags); e != 0;
       e = ERR_get_error_all(&file, &line, &func, &data, &flags))
    out += std::string(func != nullptr ? func : "?") + ":" + std::to_string(line) + " reason " +
           std::to_string(ERR_GET_REASON(e)) + "; ";
  return out;
}

}  // namespace clnt

#endif
