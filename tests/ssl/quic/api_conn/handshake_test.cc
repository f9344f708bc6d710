// The handshake of a QUIC client connection object, run without blocking
// against a server channel over a memory datagram pair.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::quic {
namespace {

class QuicConnHandshake : public RuntimeTest {};

// Each call before the end asks to be called again after reading; the
// end is the same connection on both sides, and a completed handshake
// answers 1 again.
TEST_F(QuicConnHandshake, NonBlockingHandshakeCompletesWithWantReadUntilThen) {
  ConnEnv env;
  int first = 0;
  ASSERT_TRUE(env.run([&] {
    const int r = SSL_do_handshake(env.client);
    if (r == 1) return true;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(SSL_get_error_kind(env.client, r), SSL_ERROR_WANT_READ);
    EXPECT_EQ(SSL_want(env.client), SSL_READING);
    ++first;
    return false;
  })) << env.describe();
  EXPECT_GT(first, 0);
  EXPECT_TRUE(env.run([&] { return krvn_quic_channel_is_handshake_confirmed(env.server_ch) != 0; }))
      << env.describe();
  EXPECT_EQ(SSL_do_handshake(env.client), 1);
  EXPECT_EQ(SSL_connect(env.client), 1);
  EXPECT_TRUE(krvn_quic_channel_is_active(env.client_ch()));
}

}  // namespace
}  // namespace qtest::quic
