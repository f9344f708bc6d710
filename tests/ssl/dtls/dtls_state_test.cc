// The DTLS state of a connection: the session lifetime of DTLS contexts,
// what clearing keeps and what it resets, the version a cleared connection
// starts at, the queued fragments freed (with an old epoch's write layer,
// never the current one), and the checks of an application-data write.
#include "tests/ssl/dtls/dtls_fixture.h"

#include <vector>

#include "include/korvane/sslerr.h"

namespace qtest {
namespace {

// Drives DTLS connections without a peer by writing their state directly and calling the library
// on it. The tests cover the timeout of new contexts, what SSL_clear resets or keeps, the emptying
// of the message queues, and the refusals of an application-data write. The queue test uses
// made-up write layers that a counting free function records, and the write test swaps in a
// handshake function whose result it sets beforehand.
TEST_F(DtlsTest, DtlsContextsKeepSessionsTwoHours) {
  for (const SSL_METHOD *m : {DTLS_any_version_method(), DTLS_any_version_server_method(), dtlsv1_client_method()}) {
    ERR_clear_error();
    SSL_CTX *ctx = SSL_CTX_new(m);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(SSL_CTX_get_timeout(ctx), 7200);
    EXPECT_EQ(ERR_peek_error(), 0u);
    SSL_CTX_free(ctx);
  }
}

// A function with an address of its own, so the test can see that the timer callback pointer
// itself survives the clear.
unsigned int fixed_interval(SSL *, unsigned int) { return 400000; }

TEST_F(DtlsTest, ClearKeepsQueuesTimerFunctionAndMtusOnlyWhenNotQueried) {
  // With no option set both MTUs fall to 0; with SSL_OP_NO_QUERY_MTU they keep 1200 and 1300,
  // since the connection may not ask the path for a new value.
  for (uint64_t options : {uint64_t{0}, uint64_t{SSL_OP_NO_QUERY_MTU}}) {
    SCOPED_TRACE(options);
    make(DTLS_any_version_server_method());
    SSL_set_options(ssl_, options);
    DTLS_set_timer_cb(ssl_, fixed_interval);
    // The queue pointers are kept so that the same queue objects, not new empty ones, are found
    // after the clear.
    pqueue *buffered = d1()->buffered_messages, *sent = d1()->sent_messages;
    d1()->mtu = 1200;
    d1()->link_mtu = 1300;
    d1()->handshake_read_seq = 4;
    d1()->cookie_len = 12;
    d1()->next_timeout = 99;
    ASSERT_EQ(SSL_clear(ssl_), 1);
    EXPECT_EQ(d1()->buffered_messages, buffered);
    EXPECT_EQ(d1()->sent_messages, sent);
    EXPECT_EQ(d1()->timer_cb, fixed_interval);
    EXPECT_EQ(d1()->mtu, options != 0 ? 1200u : 0u);
    EXPECT_EQ(d1()->link_mtu, options != 0 ? 1300u : 0u);
    EXPECT_EQ(d1()->handshake_read_seq, 0);
    EXPECT_EQ(d1()->next_timeout, 0u);
    EXPECT_EQ(d1()->cookie_len, 255u) << "a server's cookie may be of any length";
    // The next round's make builds a new pair, so this one is released here; the null pointers
    // keep a stale address from being used after the last round.
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
  }
}

TEST_F(DtlsTest, ClearedConnectionStartsAtItsMethodsVersion) {
  const struct {
    const SSL_METHOD *(*method)(void);
    uint64_t options;
    int version;
    int client_version;
    uint32_t cookie_len;
  } cases[] = {
      {DTLS_any_version_client_method, 0, DTLS1_2_VERSION, 0, 0},
      {DTLS_any_version_method, SSL_OP_CISCO_ANYCONNECT, DTLS1_2_VERSION, 0, 255},
      {dtlsv1_2_client_method, 0, DTLS1_2_VERSION, 0, 0},
      {dtlsv1_client_method, 0, DTLS1_VERSION, 0, 0},
      {dtlsv1_client_method, SSL_OP_CISCO_ANYCONNECT, DTLS1_BAD_VER, DTLS1_BAD_VER, 0},
      {dtls_bad_ver_client_method, 0, DTLS1_BAD_VER, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    make(c.method());
    SSL_set_options(ssl_, c.options);
    ASSERT_EQ(SSL_clear(ssl_), 1);
    EXPECT_EQ(sc()->version, c.version);
    // A 0 in the table means that the row makes no claim about client_version. Only the row of
    // dtlsv1_client_method with SSL_OP_CISCO_ANYCONNECT checks it.
    if (c.client_version != 0) {
      EXPECT_EQ(sc()->client_version, c.client_version);
    }
    EXPECT_EQ(d1()->cookie_len, c.cookie_len);
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
  }
}

// Write layers of a record method that only frees, counting what it frees.
std::vector<KRVN_RECORD_LAYER *> &freed_layers() {
  // The function static lives as long as the program, so the test empties it before it counts.
  static std::vector<KRVN_RECORD_LAYER *> v;
  return v;
}
int count_free(KRVN_RECORD_LAYER *rl) {
  // Only the address is recorded and nothing behind it is read, which lets the test pass handles
  // that are not real layers.
  freed_layers().push_back(rl);
  return 1;
}

hm_fragment *fragment(unsigned int is_ccs, const KRVN_RECORD_METHOD *m, KRVN_RECORD_LAYER *wrl) {
  // The fragment and its two buffers come from the library's allocator because the library frees
  // them when a queue is emptied; zeroed memory leaves the remaining fields at 0.
  auto *f = static_cast<hm_fragment *>(CRYPTO_zalloc(sizeof(hm_fragment), __FILE__, __LINE__));
  f->fragment = static_cast<unsigned char *>(CRYPTO_malloc(64, __FILE__, __LINE__));
  f->reassembly = static_cast<unsigned char *>(CRYPTO_malloc(8, __FILE__, __LINE__));
  f->msg_header.is_ccs = is_ccs;
  f->msg_header.saved_retransmit_state = {m, wrl, 0};
  return f;
}

void queue(pqueue *q, unsigned char key, hm_fragment *f) {
  // The key is the last of the eight priority bytes, so 1, 2 and 3 queue in that order. Each
  // insertion into the same queue uses a key of its own.
  const unsigned char prio[8] = {0, 0, 0, 0, 0, 0, 0, key};
  ASSERT_NE(pqueue_insert(q, pitem_new(prio, f)), nullptr);
}

TEST_F(DtlsTest, EmptyingTheQueuesFreesFragmentsAndOldEpochLayers) {
  make(DTLS_any_version_client_method());
  KRVN_RECORD_METHOD method{};
  method.free = count_free;
  // Both layers are just the addresses of two different live objects, used to tell one from the
  // other and never read as layers.
  auto *old_layer = reinterpret_cast<KRVN_RECORD_LAYER *>(&method);
  auto *current = reinterpret_cast<KRVN_RECORD_LAYER *>(&freed_layers());
  freed_layers().clear();
  queue(d1()->buffered_messages, 1, fragment(0, nullptr, nullptr));
  queue(d1()->sent_messages, 1, fragment(0, nullptr, nullptr));
  queue(d1()->sent_messages, 2, fragment(1, &method, old_layer));
  queue(d1()->sent_messages, 3, fragment(1, &method, current));
  // The third sent fragment names this same layer. Emptying the queue must free old_layer alone,
  // since the connection still writes through the current one.
  sc()->rlayer.wrl = current;
  dtls1_clear_sent_buffer(sc());
  // The made-up layer is taken out again before teardown, so that freeing the connection does not
  // treat it as a real one.
  sc()->rlayer.wrl = nullptr;
  EXPECT_EQ(freed_layers(), std::vector<KRVN_RECORD_LAYER *>{old_layer}) << "the current write layer stays";
  EXPECT_EQ(pqueue_size(d1()->sent_messages), 0u);
  EXPECT_EQ(pqueue_size(d1()->buffered_messages), 1u);
  // What is still queued goes with the connection (the leak check holds it).
  queue(d1()->sent_messages, 4, fragment(0, nullptr, nullptr));
}

// The handshake function receives only the connection, so its scripted result passes through this
// variable and must be set before the write.
int handshake_result;
int scripted_handshake(SSL *) { return handshake_result; }

TEST_F(DtlsTest, ApplicationDataWriteChecksHandshakeAndLength) {
  make(DTLS_any_version_client_method());
  const struct {
    // While in_init is 1 the write runs the handshake first: a result of 0 becomes a handshake
    // failure, and -1 is passed on with no error recorded. With in_init 0 the length check is
    // reached, and 16385 is one byte over the 16384 a record may carry.
    int in_init;
    int handshake;
    size_t len;
    int reason;
  } cases[] = {
      {1, 0, 10, SSL_R_SSL_HANDSHAKE_FAILURE},
      {1, -1, 10, 0},
      {0, 0, 16385, SSL_R_DTLS_MESSAGE_TOO_BIG},
  };
  // As large as the longest row, so every length passed lies inside the buffer.
  static unsigned char data[16385];
  for (const auto &c : cases) {
    SCOPED_TRACE(c.len);
    ERR_clear_error();
    sc()->statem.in_init = c.in_init;
    sc()->handshake_func = scripted_handshake;
    handshake_result = c.handshake;
    size_t written = 0;
    EXPECT_EQ(ssl_->method->ssl_write_bytes(ssl_, SSL3_RT_APPLICATION_DATA, data, c.len, &written), -1);
    EXPECT_EQ(first_reason(), c.reason);
  }
}

}  // namespace
}  // namespace qtest
