// The QUIC calls on objects that are not QUIC: a TLS connection (and a
// null object) is its own connection with no streams and no QUIC values,
// and waits for no event.
#include <gtest/gtest.h>

#include <sys/time.h>

#include "tests/ssl/sess/sess_fixture.h"

namespace {

TEST(QuicCalls, ATlsConnectionHasNoStreams) {
  qtest::Endpoint e(TLS_any_version_client_method());
  uint64_t code = 7;
  for (SSL *s : {e.ssl, static_cast<SSL *>(nullptr)}) {
    EXPECT_EQ(SSL_get_stream_type(s), SSL_STREAM_TYPE_BIDI);
    EXPECT_EQ(SSL_get_stream_id(s), UINT64_MAX);
    EXPECT_EQ(SSL_get0_connection(s), s);
    EXPECT_EQ(SSL_is_connection(s), 1);
    EXPECT_EQ(SSL_new_stream(s, 0), nullptr);
    EXPECT_EQ(SSL_accept_stream(s, 0), nullptr);
    EXPECT_EQ(SSL_get_accept_stream_queue_len(s), 0u);
    EXPECT_EQ(SSL_is_stream_local(s), -1);
    EXPECT_EQ(SSL_get_blocking_mode(s), -1);
    EXPECT_EQ(SSL_set_blocking_mode(s, 1), 0);
    EXPECT_EQ(SSL_stream_conclude(s, 0), 0);
    EXPECT_EQ(SSL_stream_reset(s, nullptr, 0), 0);
    EXPECT_EQ(SSL_get_stream_read_state(s), 0);
    EXPECT_EQ(SSL_get_stream_write_state(s), 0);
    EXPECT_EQ(SSL_get_stream_read_error_code(s, &code), -1);
    EXPECT_EQ(SSL_get_stream_write_error_code(s, &code), -1);
    EXPECT_EQ(SSL_get_conn_close_info(s, nullptr, 0), -1);
    EXPECT_EQ(SSL_set_default_stream_mode(s, 1), 0);
    EXPECT_EQ(SSL_set_incoming_stream_policy(s, 1, 0), 0);
    EXPECT_EQ(SSL_set1_initial_peer_addr(s, nullptr), 0);
    EXPECT_EQ(SSL_handle_events(s), 1);
  }
  EXPECT_EQ(code, 7u);
  // Only the value calls record why they refuse.
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(SSL_get_value_uint(e.ssl, 0, 0, &code), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(SSL_set_value_uint(e.ssl, 0, 0, 1), 0);
  EXPECT_EQ(qtest::take_reason(), SSL_R_UNSUPPORTED_PROTOCOL);
}

// Without QUIC the extended shutdown is the plain one, with its answer
// and its reason; the flags and arguments are not looked at.
TEST(QuicCalls, ATlsConnectionsExtendedShutdownIsThePlainOne) {
  qtest::Endpoint a(TLS_any_version_client_method()), b(TLS_any_version_client_method());
  ERR_clear_error();
  const int plain = SSL_shutdown(a.ssl);
  const unsigned long plain_err = ERR_get_error();
  ERR_clear_error();
  EXPECT_EQ(SSL_shutdown_ex(b.ssl, ~uint64_t{0}, nullptr, 99), plain);
  const unsigned long ex_err = ERR_get_error();
  EXPECT_EQ(ERR_GET_REASON(ex_err), ERR_GET_REASON(plain_err));
}

TEST(QuicCalls, ATlsConnectionsEventTimeoutIsInfinite) {
  qtest::Endpoint e(TLS_any_version_client_method());
  for (SSL *s : {e.ssl, static_cast<SSL *>(nullptr)}) {
    struct timeval tv = {5, 5};
    int infinite = 0;
    EXPECT_EQ(SSL_get_event_timeout(s, &tv, &infinite), 1);
    EXPECT_EQ(infinite, 1);
    EXPECT_EQ(tv.tv_sec, 1000000);
    EXPECT_EQ(tv.tv_usec, 0);
  }
}

TEST(QuicCalls, PollDescriptorsComeFromTheConnectionsStreams) {
  qtest::Endpoint e(TLS_any_version_client_method());
  BIO_POLL_DESCRIPTOR d{};
  EXPECT_EQ(SSL_get_rpoll_descriptor(e.ssl, &d), 0) << "no stream yet";
  EXPECT_EQ(SSL_get_wpoll_descriptor(e.ssl, &d), 0);
  EXPECT_EQ(SSL_get_rpoll_descriptor(nullptr, &d), 0);
  BIO *sock = BIO_new(BIO_s_socket());
  ASSERT_NE(sock, nullptr);
  BIO_set_fd(sock, 5, BIO_NOCLOSE);
  SSL_set_bio(e.ssl, sock, sock);
  EXPECT_EQ(SSL_get_rpoll_descriptor(e.ssl, &d), 1);
  EXPECT_EQ(d.type, BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD);
  EXPECT_EQ(d.value.fd, 5);
  d = {};
  EXPECT_EQ(SSL_get_wpoll_descriptor(e.ssl, &d), 1);
  EXPECT_EQ(d.value.fd, 5);
}

}  // namespace
