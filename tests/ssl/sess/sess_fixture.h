// What the session tests stand on: a real context and connection whose
// write side is the scripted layer (so a fatal alert is kept, not sent
// into a missing stream), and sessions with chosen ids and times.
#ifndef QUORIX_TESTS_SSL_SESS_SESS_FIXTURE_H
#define QUORIX_TESTS_SSL_SESS_SESS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>

#include "frame/task_entries.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/ssl_fixture.h"

namespace qtest {

// Sessions read the clock, which answers a registered task only.
class RegisteredTask : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(frame_task_init(nullptr, nullptr), 0); }
  void TearDown() override { frame_task_cleanup(nullptr); }
};
inline ::testing::Environment *const kRegisteredTask = ::testing::AddGlobalTestEnvironment(new RegisteredTask);

class Endpoint {
 public:
  explicit Endpoint(const SSL_METHOD *method) {
    ctx = SSL_CTX_new(method);
    EXPECT_NE(ctx, nullptr);
    ssl = SSL_new(ctx);
    EXPECT_NE(ssl, nullptr);
    sc = conn(ssl);
    layer.install(sc);
    ERR_clear_error();
  }
  ~Endpoint() {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  Endpoint(const Endpoint &) = delete;
  Endpoint &operator=(const Endpoint &) = delete;
  // The fatal alert the connection sent, -1 for none.
  int alert() const { return layer.written.empty() ? -1 : layer.written.back().data.at(1); }

  SSL_CTX *ctx = nullptr;
  SSL *ssl = nullptr;
  SSL_CONNECTION *sc = nullptr;
  ScriptedLayer layer;
};

// A session of the version with an id whose first byte is `tag` (32
// bytes, or `len`), made now with the given timeout in seconds.
inline SSL_SESSION *session_with_id(int version, unsigned char tag, unsigned int len = 32, long timeout = 300) {
  SSL_SESSION *s = SSL_SESSION_new();
  if (s == nullptr) return nullptr;
  unsigned char id[32] = {};
  id[0] = tag;
  id[31] = static_cast<unsigned char>(~tag);
  SSL_SESSION_set1_id(s, id, len);
  SSL_SESSION_set_protocol_version(s, version);
  SSL_SESSION_set_timeout(s, timeout);
  return s;
}

}  // namespace qtest

#endif
