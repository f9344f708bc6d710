// The handshake of a QUIC client connection object, run without blocking
// against a server channel over a memory datagram pair; the role, the
// BIOs and the first peer address it needs, blocking mode, the events and
// their timeout, and the error kind after a network failure.
#include <gtest/gtest.h>

#include <cstring>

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
  EXPECT_TRUE(env.run([&] { return krvn_quic_channel_is_handshake_confirmed(env.server_ch) != 0; })) << env.describe();
  EXPECT_EQ(SSL_do_handshake(env.client), 1);
  EXPECT_EQ(SSL_connect(env.client), 1);
  EXPECT_TRUE(krvn_quic_channel_is_active(env.client_ch()));
}

// Counts every operation on the BIOs it is set on.
int bio_calls = 0;
long count_bio_call(BIO *, int, const char *, size_t, int, long, int ret, size_t *) {
  ++bio_calls;
  return ret;
}

TEST_F(QuicConnHandshake, ACompleteHandshakeTouchesNoBio) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  BIO_set_callback_ex(SSL_get_rbio(env.client), count_bio_call);
  bio_calls = 0;
  EXPECT_EQ(SSL_do_handshake(env.client), 1);
  EXPECT_EQ(SSL_connect(env.client), 1);
  EXPECT_EQ(bio_calls, 0);
  BIO_set_callback_ex(SSL_get_rbio(env.client), nullptr);
}

// The role is the client's: an accept state chosen before the start fails
// the handshake; after the start the role no longer changes.
TEST_F(QuicConnHandshake, AcceptStateFailsTheHandshake) {
  ConnEnv env;
  SSL_set_accept_state(env.client);
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_INVALID_ARGUMENT, "quic_do_handshake"));
  EXPECT_EQ(SSL_get_error_kind(env.client, -1), SSL_ERROR_SSL);
  EXPECT_EQ(env.qc()->started, 0u);
  EXPECT_EQ(SSL_accept(env.client), 0);  // the method's accept slot refuses
  ERR_clear_error();
  SSL_set_connect_state(env.client);
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL_set_accept_state(env.client);
  EXPECT_EQ(env.qc()->as_server_state, 0u);
  EXPECT_EQ(SSL_do_handshake(env.client), 1);
}

TEST_F(QuicConnHandshake, WithoutBothBiosNothingStarts) {
  ConnEnv::Options o;
  o.wire = false;
  ConnEnv env(o);
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_BIO_NOT_SET, "quic_do_handshake"));
  BIO *a = nullptr, *b = nullptr;
  ASSERT_EQ(BIO_new_bio_dgram_pair(&a, 0, &b, 0), 1);
  SSL_set0_rbio(env.client, a);
  EXPECT_EQ(SSL_get_rbio(env.client), a);
  EXPECT_EQ(SSL_get_wbio(env.client), nullptr);
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_BIO_NOT_SET, "quic_do_handshake"));
  EXPECT_EQ(env.qc()->started, 0u);
  BIO_free(b);
}

// A write BIO that takes a destination with each datagram needs a peer
// address: none known fails before the start; one set first is used, and
// after the start it can no longer be set.
TEST_F(QuicConnHandshake, AddressedWriteBioNeedsAPeerAddress) {
  ConnEnv env;
  for (BIO *b : {SSL_get_wbio(env.client), env.server_net})
    ASSERT_EQ(BIO_ctrl(b, BIO_CTRL_DGRAM_SET_CAPS, BIO_DGRAM_CAP_HANDLES_DST_ADDR, nullptr), 1);
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_REMOTE_PEER_ADDRESS_NOT_SET, "quic_do_handshake"));
  EXPECT_EQ(env.qc()->started, 0u);
  EXPECT_EQ(env.qc()->addressed_mode_w, 1u);

  BIO_ADDR peer;
  const unsigned char addr[4] = {192, 0, 2, 7};
  ASSERT_EQ(BIO_ADDR_rawmake(&peer, BSD_AF_INET, addr, 4, 4433), 1);
  EXPECT_EQ(SSL_set1_initial_peer_addr(env.client, &peer), 1);
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(env.qc()->started, 1u);
  BIO_ADDR used;
  ASSERT_EQ(krvn_quic_channel_get_peer_addr(env.client_ch(), &used), 1);
  EXPECT_EQ(memcmp(&used, &peer, sizeof peer), 0);
  EXPECT_EQ(SSL_set1_initial_peer_addr(env.client, nullptr), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "krvn_quic_conn_set_initial_peer_addr"));
}

// Memory BIOs offer nothing to wait on, so blocking is refused and stays
// off, for the connection as for no BIOs at all; the descriptors are the
// BIOs' own.
TEST_F(QuicConnHandshake, BlockingNeedsPollDescriptors) {
  ConnEnv::Options o;
  o.wire = false;
  ConnEnv bare(o);
  ConnEnv env;
  for (ConnEnv *e : {&bare, &env}) {
    EXPECT_EQ(SSL_set_blocking_mode(e->client, 1), 0);
    EXPECT_EQ(take_raised(), quic_error(ERR_R_UNSUPPORTED, "krvn_quic_conn_set_blocking_mode"));
    EXPECT_EQ(SSL_get_blocking_mode(e->client), 0);
    EXPECT_EQ(SSL_set_blocking_mode(e->client, 0), 1);
    EXPECT_EQ(e->qc()->desires_blocking, 0u);
  }
  BIO_POLL_DESCRIPTOR d;
  EXPECT_EQ(SSL_get_rpoll_descriptor(bare.client, &d), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_INVALID_ARGUMENT, "krvn_quic_get_rpoll_descriptor"));
  EXPECT_EQ(SSL_get_wpoll_descriptor(env.client, nullptr), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_INVALID_ARGUMENT, "krvn_quic_get_wpoll_descriptor"));
  BIO_POLL_DESCRIPTOR own;
  EXPECT_EQ(SSL_get_wpoll_descriptor(env.client, &d), BIO_get_wpoll_descriptor(SSL_get_wbio(env.client), &own));
}

// Before the start nothing is due: infinite, read as a million seconds,
// and event handling does nothing. Started, the timeout is the reactor's
// deadline less the connection's clock, in whole microseconds.
TEST_F(QuicConnHandshake, EventTimeoutAndHandling) {
  ConnEnv env;
  struct timeval tv;
  int infinite = 0;
  EXPECT_EQ(SSL_get_event_timeout(env.client, &tv, &infinite), 1);
  EXPECT_EQ(infinite, 1);
  long words[2];
  memcpy(words, &tv, sizeof words);
  EXPECT_EQ(words[0], 1000000);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(SSL_handle_events(env.client), 1);
  EXPECT_EQ(env.qc()->started, 0u);
  EXPECT_EQ(SSL_net_read_desired(env.client), 0);

  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(SSL_net_read_desired(env.client), 1);
  const KRVN_TIME deadline = krvn_quic_reactor_get_tick_deadline(krvn_quic_engine_get0_reactor(env.qc()->engine));
  ASSERT_FALSE(krvn_time_is_infinite(deadline));
  ASSERT_GT(deadline, env.now);
  env.now = deadline - 1500001;  // 1.500001 ms before, rounds up to 1501 us
  ASSERT_EQ(SSL_get_event_timeout(env.client, &tv, &infinite), 1);
  EXPECT_EQ(infinite, 0);
  memcpy(words, &tv, sizeof words);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], 1501);
  env.now = deadline + 5;
  ASSERT_EQ(SSL_get_event_timeout(env.client, &tv, &infinite), 1);
  memcpy(words, &tv, sizeof words);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], 0);
}

// After a network failure the kind is a system call error whatever the
// last call left.
TEST_F(QuicConnHandshake, NetworkErrorReadsAsSyscall) {
  ConnEnv env;
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(SSL_get_error_kind(env.client, -1), SSL_ERROR_WANT_READ);
  krvn_quic_channel_raise_net_error(env.client_ch());
  ERR_clear_error();
  EXPECT_EQ(SSL_get_error_kind(env.client, -1), SSL_ERROR_SYSCALL);
  EXPECT_EQ(SSL_want(env.client), SSL_READING);
  EXPECT_EQ(SSL_do_handshake(env.client), 0);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_PROTOCOL_IS_SHUTDOWN, "quic_do_handshake"));
  EXPECT_EQ(SSL_get_error_kind(env.client, 0), SSL_ERROR_SYSCALL);
}

// A BIO given again changes nothing; a new one replaces the old, which
// goes (the sanitizers see a leak or a double free).
TEST_F(QuicConnHandshake, NetworkBiosAreReplaced) {
  ConnEnv env;
  BIO *old = SSL_get_rbio(env.client);
  SSL_set0_rbio(env.client, old);
  EXPECT_EQ(SSL_get_rbio(env.client), old);
  BIO *a = nullptr, *b = nullptr;
  ASSERT_EQ(BIO_new_bio_dgram_pair(&a, 0, &b, 0), 1);
  SSL_set0_wbio(env.client, a);
  EXPECT_EQ(SSL_get_wbio(env.client), a);
  EXPECT_EQ(SSL_get_rbio(env.client), old);
  EXPECT_EQ(krvn_quic_port_get_net_wbio(env.qc()->port), a);
  BIO_free(b);
}

}  // namespace
}  // namespace qtest::quic
