// The protocol method rows, their getters, the operations records, the
// common header and the switch of a connection's method.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/sslerr.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/ssl/ssl_fixture.h"

namespace {

using namespace krvn::ssl;
using qtest::Connection;
using qtest::take_reason;

// Which of ssl_accept and ssl_connect a row implements; the one it lacks is
// ssl_undefined_function.
enum Role { kBoth, kServer, kClient };

struct RowCase {
  uint32_t version;
  uint32_t flags;
  uint64_t mask;
  const SSL_ENC_METHOD *enc;
  Role role;
};

// Order matters, as the tests address rows by position: indexes 0 to 14 are TLS and 15 to 24 DTLS,
// each split into both roles, server, client. The 0x0100 row exists for the client only, so that
// DTLS group has four rows, not three. A row left out would be zero-filled at the end and fail on
// its null record.
const RowCase kRows[kMethodRows] = {
    {0x10000, 0, 0, &tls12_enc_method, kBoth},
    {0x0304, 0, 0x20000000, &tls13_enc_method, kBoth},
    {0x0303, 0, 0x08000000, &tls12_enc_method, kBoth},
    {0x0302, 2, 0x10000000, &tls11_enc_method, kBoth},
    {0x0301, 2, 0x04000000, &tls1_enc_method, kBoth},
    {0x10000, 0, 0, &tls12_enc_method, kServer},
    {0x0304, 0, 0x20000000, &tls13_enc_method, kServer},
    {0x0303, 0, 0x08000000, &tls12_enc_method, kServer},
    {0x0302, 2, 0x10000000, &tls11_enc_method, kServer},
    {0x0301, 2, 0x04000000, &tls1_enc_method, kServer},
    {0x10000, 0, 0, &tls12_enc_method, kClient},
    {0x0304, 0, 0x20000000, &tls13_enc_method, kClient},
    {0x0303, 0, 0x08000000, &tls12_enc_method, kClient},
    {0x0302, 2, 0x10000000, &tls11_enc_method, kClient},
    {0x0301, 2, 0x04000000, &tls1_enc_method, kClient},
    {0xFEFF, 2, 0x04000000, &dtls1_enc_method, kBoth},
    {0xFEFD, 0, 0x08000000, &dtls12_enc_method, kBoth},
    {0x1FFFF, 0, 0, &dtls12_enc_method, kBoth},
    {0xFEFF, 2, 0x04000000, &dtls1_enc_method, kServer},
    {0xFEFD, 0, 0x08000000, &dtls12_enc_method, kServer},
    {0x1FFFF, 0, 0, &dtls12_enc_method, kServer},
    {0xFEFF, 2, 0x04000000, &dtls1_enc_method, kClient},
    {0x0100, 2, 0x04000000, &dtls1_enc_method, kClient},
    {0xFEFD, 0, 0x08000000, &dtls12_enc_method, kClient},
    {0x1FFFF, 0, 0, &dtls12_enc_method, kClient},
};

// A row with what may differ between rows of one kind set to that of the
// first row of its kind.
SSL_METHOD slots_of(const SSL_METHOD *m, const SSL_METHOD *first) {
  // This works on a copy, as the real rows are shared. Only the fields overwritten here may differ
  // within a kind, so a field added to SSL_METHOD is compared until it is listed here too.
  SSL_METHOD c = *m;
  c.version = first->version;
  c.flags = first->flags;
  c.mask = first->mask;
  c.ssl3_enc = first->ssl3_enc;
  c.ssl_accept = first->ssl_accept;
  c.ssl_connect = first->ssl_connect;
  return c;
}

TEST(MethodRows, EveryRowHasItsVersionFlagsMaskRecordAndRoles) {
  const SSL_METHOD *first_tls = method_row(0);
  const SSL_METHOD *first_dtls = method_row(15);
  for (size_t i = 0; i < kMethodRows; ++i) {
    const SSL_METHOD *m = method_row(i);
    const RowCase &c = kRows[i];
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    EXPECT_EQ(m->version, c.version);
    EXPECT_EQ(m->flags, c.flags);
    EXPECT_EQ(m->mask, c.mask);
    EXPECT_EQ(m->ssl3_enc, c.enc);
    // Comparing two truth values checks both ways: accept is undefined in client rows and in no
    // others, and connect likewise in server rows.
    EXPECT_EQ(m->ssl_accept == ssl_undefined_function, c.role == kClient);
    EXPECT_EQ(m->ssl_connect == ssl_undefined_function, c.role == kServer);
    EXPECT_EQ(m->ssl_version, ssl_undefined_void_function);
    EXPECT_EQ(method_is_dtls(m), i >= 15);
    // Beyond those, the rows of a kind share every slot.
    SSL_METHOD a = slots_of(m, i < 15 ? first_tls : first_dtls);
    const SSL_METHOD *first = i < 15 ? first_tls : first_dtls;
    // memcmp covers the whole structure at once, including slots this test never names.
    EXPECT_EQ(std::memcmp(&a, first, sizeof a), 0);
  }
  EXPECT_EQ(method_row(kMethodRows), nullptr);
  // The two kinds differ in the version state, shutdown, record reads and
  // writes, alert dispatch, control and the session lifetime.
  EXPECT_EQ(first_tls->ssl_init, tls1_new);
  EXPECT_EQ(first_tls->ssl_deinit, tls1_free);
  EXPECT_EQ(first_tls->ssl_clear, tls1_clear);
  EXPECT_EQ(first_tls->ssl_shutdown, ssl3_shutdown);
  EXPECT_EQ(first_tls->ssl_dispatch_alert, ssl3_dispatch_alert);
  EXPECT_EQ(first_tls->get_timeout, tls1_default_timeout);
  for (bool differs : {first_dtls->ssl_init != first_tls->ssl_init, first_dtls->ssl_clear != first_tls->ssl_clear,
                       first_dtls->ssl_deinit != first_tls->ssl_deinit,
                       first_dtls->ssl_shutdown != first_tls->ssl_shutdown,
                       first_dtls->ssl_dispatch_alert != first_tls->ssl_dispatch_alert,
                       first_dtls->get_timeout != first_tls->get_timeout})
    EXPECT_TRUE(differs);
  EXPECT_EQ(first_dtls->ssl_read, ssl3_read);
  EXPECT_EQ(first_dtls->ssl_renegotiate_check, ssl3_renegotiate_check);
}

TEST(MethodRows, GettersReturnTheirRows) {
  struct Getter {
    const SSL_METHOD *(*fn)(void);
    // Rows count from 1 here, like the row numbers in the failure texts: 23 is index 22, the
    // 0x0100 client row.
    size_t row;
  };
  const Getter getters[] = {
      {TLS_any_version_method, 1},        {TLS_any_version_server_method, 6}, {TLS_any_version_client_method, 11},
      {DTLS_any_version_method, 18},      {DTLS_any_version_server_method, 21},
      {DTLS_any_version_client_method, 25}, {TLSv1_method, 5},              {TLSv1_server_method, 10},
      {TLSv1_client_method, 15},          {tlsv1_3_server_method, 7},         {tlsv1_2_server_method, 8},
      {tlsv1_1_server_method, 9},         {tlsv1_server_method, 10},          {tlsv1_3_client_method, 12},
      {tlsv1_2_client_method, 13},        {tlsv1_1_client_method, 14},        {tlsv1_client_method, 15},
      {dtlsv1_server_method, 19},         {dtlsv1_2_server_method, 20},       {dtlsv1_client_method, 22},
      {dtls_bad_ver_client_method, 23},   {dtlsv1_2_client_method, 24},
  };
  // Pointers are compared: a getter must return the table's own row and not an equal copy, since
  // other tests identify a method by its address.
  for (const Getter &g : getters) EXPECT_EQ(g.fn(), method_row(g.row - 1)) << "row " << g.row;
}

TEST(MethodRows, UndefinedOperationsRecordCalledAFunctionYouShouldNotCall) {
  ERR_clear_error();
  EXPECT_EQ(ssl_undefined_function(nullptr), 0);
  EXPECT_EQ(take_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(ssl_undefined_void_function(), nullptr);
  EXPECT_EQ(take_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  // The constant carries flag bits above the plain reason: 0xC0101 is 0xC0000 with 0x101, which is
  // 257. ERR_GET_REASON keeps the flags, so the comparisons use the whole constant.
  EXPECT_EQ(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0xC0101);

  const SSL_ENC_METHOD &u = undefined_enc_method;
  EXPECT_EQ(u.setup_key_block(nullptr), 0);
  EXPECT_EQ(u.alert_value(0), 0);
  EXPECT_EQ(u.export_keying_material(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0), 0);
  unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SSL);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  ERR_clear_error();
  EXPECT_EQ(u.client_finished_label, nullptr);
  EXPECT_EQ(u.server_finished_label_len, 0u);
  EXPECT_EQ(u.enc_flags, 0u);
  // This slot is null as well, not a function that records an error, so it must not be called
  // through this record.
  EXPECT_EQ(u.set_handshake_header, nullptr);
}

TEST(OperationsRecords, LabelsFlagsAndAlertMappings) {
  struct Case {
    const SSL_ENC_METHOD *enc;
    const char *client, *server;
    // The DTLS records have their TLS counterpart's flags plus 0x08: 0x16 + 0x08 = 0x1E for
    // dtls12, and 0x00 + 0x08 = 0x08 for dtls1.
    uint32_t flags;
    int (*alert)(int);
  };
  const Case cases[] = {
      {&tls13_enc_method, "client finished", "server finished", 0x06, tls13_alert_code},
      {&tls12_enc_method, "client finished", "server finished", 0x16, tls1_alert_code},
      {&tls11_enc_method, "client finished", "server finished", 0x00, tls1_alert_code},
      {&tls1_enc_method, "client finished", "server finished", 0x00, tls1_alert_code},
      {&dtls12_enc_method, "client finished", "server finished", 0x1E, tls1_alert_code},
      {&dtls1_enc_method, "client finished", "server finished", 0x08, tls1_alert_code},
      {&ssl3_enc_method, "CLNT", "SRVR", 0x00, ssl3_alert_code},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.client);
    EXPECT_STREQ(c.enc->client_finished_label, c.client);
    EXPECT_EQ(c.enc->client_finished_label_len, std::strlen(c.client));
    EXPECT_STREQ(c.enc->server_finished_label, c.server);
    EXPECT_EQ(c.enc->server_finished_label_len, std::strlen(c.server));
    EXPECT_EQ(c.enc->enc_flags, c.flags);
    EXPECT_EQ(c.enc->alert_value, c.alert);
  }
  EXPECT_EQ(tls1_enc_method.set_handshake_header, ssl3_set_handshake_header);
  // A DTLS handshake header also carries a message sequence number and fragment fields, so it
  // needs its own writer.
  EXPECT_NE(dtls1_enc_method.set_handshake_header, ssl3_set_handshake_header);
  // The method's timeout is in nanoseconds, 7200 seconds times 10^9, while SSL_get_default_timeout
  // answers in seconds.
  EXPECT_EQ(tls1_default_timeout(), UINT64_C(7200000000000));
}

TEST(OperationsRecords, AlertMappingsOfEachVersion) {
  struct Case {
    // -1 means the version has no alert to send for this code.
    int code, tls1, tls13, ssl3;
  };
  // Codes a version lacks fall back to a near one or to -1. 109 stays 109 in TLS 1.3 but becomes
  // 40 in the other two; 48 becomes 42 in SSL 3; 100 has no SSL 3 counterpart; 41 exists only in
  // SSL 3. Codes 1 and 255 are unknown to all three.
  const Case cases[] = {
      {0, 0, 0, 0},       {10, 10, 10, 10},   {20, 20, 20, 20},     {21, 21, 21, 20},   {22, 22, 22, 20},
      {40, 40, 40, 40},   {41, -1, -1, 41},   {42, 42, 42, 42},     {48, 48, 48, 42},   {51, 51, 51, 40},
      {70, 70, 70, 40},   {86, 86, 86, 86},   {100, 100, 100, -1},  {109, 40, 109, 40}, {115, 115, 115, 115},
      {116, 40, 116, 40}, {120, 120, 120, 120}, {255, -1, -1, -1},  {-1, -1, -1, -1},   {1, -1, -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(tls1_alert_code(c.code), c.tls1) << c.code;
    EXPECT_EQ(tls13_alert_code(c.code), c.tls13) << c.code;
    EXPECT_EQ(ssl3_alert_code(c.code), c.ssl3) << c.code;
  }
}

TEST(Header, NewRefusesAMissingContextOrMethod) {
  ERR_clear_error();
  EXPECT_EQ(SSL_new(nullptr), nullptr);
  EXPECT_EQ(take_reason(), SSL_R_NULL_SSL_CTX);
  // A context without a method can be made; the refusal comes only when a connection is asked of
  // it.
  SSL_CTX *ctx = qtest::new_test_ctx(nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_new(ctx), nullptr);
  EXPECT_EQ(take_reason(), SSL_R_SSL_CTX_HAS_NO_DEFAULT_SSL_VERSION);
  SSL_CTX_free(ctx);
}

TEST(Header, ANewConnectionHoldsItsContextAndStartsOnItsMethod) {
  SSL_CTX *ctx = qtest::new_test_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  SSL *s = SSL_new(ctx);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, 0);
  EXPECT_EQ(SSL_get_SSL_CTX(s), ctx);
  EXPECT_EQ(SSL_get_ssl_method(s), TLS_any_version_method());
  EXPECT_EQ(SSL_CTX_get_ssl_method(ctx), TLS_any_version_method());
  EXPECT_EQ(s->default_method, s->method);
  EXPECT_EQ(s->references, 1);
  // The header's reference and the session context's.
  EXPECT_EQ(ctx->references, 3);
  SSL_CONNECTION *sc = qtest::conn(s);
  EXPECT_EQ(sc->user_ssl, s);
  EXPECT_EQ(sc->server, 1) << "a both-roles row may accept";
  EXPECT_EQ(sc->version, TLS1_3_VERSION) << "any version starts as the newest";
  EXPECT_EQ(SSL_in_init(s), 1);
  EXPECT_EQ(SSL_in_before(s), 1);

  EXPECT_EQ(SSL_up_ref(s), 1);
  // Two references are held here, so s can still be read after this call. The second SSL_free
  // below destroys the connection and gives back both of its context references.
  SSL_free(s);
  EXPECT_EQ(s->references, 1) << "the first free only drops a reference";
  EXPECT_EQ(ctx->references, 3);
  SSL_free(s);
  EXPECT_EQ(ctx->references, 1);
  SSL_CTX_free(ctx);
  SSL_free(nullptr);
}

TEST(Header, AFailureAtEveryStepOfANewConnectionLeavesNothing) {
  SSL_CTX *ctx = qtest::new_test_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  // What a first connection and a first error make once (the task's error
  // state, the ex-data class) is not the constructor's to undo.
  SSL_free(SSL_new(ctx));
  EXPECT_EQ(SSL_new(nullptr), nullptr);
  // Each pass makes a different step fail, counting from 0, until a pass in which the fault never
  // fires. That pass has gone through the whole constructor, so it must succeed, and it ends the
  // loop.
  for (long step = 0;; ++step) {
    ERR_clear_error();
    // Counted with the error queue empty, as it is again at the comparison below, so error records
    // do not disturb the balance.
    const long before = qx_exec_live_objects();
    qx_fault_arm(step);
    SSL *s = SSL_new(ctx);
    const bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    // The newest record is the one the outermost failing step left; a deeper cause may be queued
    // before it.
    const uint32_t last = ERR_peek_last_error();
    ERR_clear_error();
    if (!fired) {
      EXPECT_NE(s, nullptr);
      EXPECT_GE(step, 2) << "the object and its lock at least";
      SSL_free(s);
      break;
    }
    EXPECT_EQ(s, nullptr) << step;
    // Only the object itself fails without a reason; the verification
    // parameters fail as the ASN.1 library, the TLS 1.3 suites' copy as
    // the CRYPTO library, every other step as TLS.
    if (step > 0) {
      const int reason = ERR_GET_REASON(last);
      EXPECT_TRUE(reason == ERR_R_SSL_LIB || reason == ERR_R_ASN1_LIB || reason == ERR_R_CRYPTO_LIB)
          << step << ": " << reason;
    }
    EXPECT_EQ(ctx->references, 1) << step;
    // An equal count means that whatever was made before the failing step has been released.
    // qx_fault_last is printed to help find that step.
    EXPECT_EQ(qx_exec_live_objects(), before) << step << " (" << qx_fault_last() << ")";
  }
  ERR_clear_error();
  SSL_CTX_free(ctx);
}

TEST(Header, AServerOnlyRowRefusesToConnect) {
  Connection c(TLS_any_version_server_method());
  ASSERT_NE(c.ssl(), nullptr);
  EXPECT_EQ(c->server, 1);
  ERR_clear_error();
  // The call goes through the method's slot, which in a server row is ssl_undefined_function.
  EXPECT_EQ(c.ssl()->method->ssl_connect(c.ssl()), 0);
  unsigned long e = ERR_get_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SSL);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  ERR_clear_error();
  Connection client(TLS_any_version_client_method());
  EXPECT_EQ(client->server, 0);
}

TEST(Header, KindQuestionsAndTheDefaultTimeout) {
  Connection tls(TLSv1_method());
  EXPECT_EQ(SSL_is_tls(tls.ssl()), 1);
  EXPECT_EQ(SSL_is_dtls(tls.ssl()), 0);
  EXPECT_EQ(SSL_is_quic(tls.ssl()), 0);
  EXPECT_EQ(SSL_get_default_timeout(tls.ssl()), 7200);
  for (int (*q)(const SSL *) : {SSL_is_tls, SSL_is_dtls, SSL_is_quic}) EXPECT_EQ(q(nullptr), 0);

  // QUIC objects: only their header and the inner connection's place.
  krvn_quic_conn_head quic{};
  // Both QUIC objects live on the stack with little more than their type set, so they may be
  // queried but never given to SSL_free.
  quic.ssl.type = KRVN_SSL_TYPE_QUIC_CONNECTION;
  quic.ssl.method = TLS_any_version_method();
  SSL stream{};
  stream.type = KRVN_SSL_TYPE_QUIC_XSO;
  for (SSL *q : {&quic.ssl, &stream}) {
    EXPECT_EQ(SSL_is_quic(q), 1);
    EXPECT_EQ(SSL_is_tls(q), 0);
    EXPECT_EQ(SSL_is_dtls(q), 0);
    // quic.tls is still null here, so the QUIC connection has no inner object to give; it is set
    // below.
    EXPECT_EQ(connection_of(q), nullptr);
  }
  quic.tls = tls.ssl();
  EXPECT_EQ(connection_of(&quic.ssl), qtest::conn(tls.ssl()));
  EXPECT_EQ(SSL_in_init(&quic.ssl), 1) << "the inner connection answers";
  // The QUIC connection accepts the method it already has and refuses another; the stream and the
  // null object are refused outright.
  EXPECT_EQ(SSL_set_ssl_method(&quic.ssl, TLS_any_version_method()), 1);
  EXPECT_EQ(SSL_set_ssl_method(&quic.ssl, TLSv1_method()), 0);
  EXPECT_EQ(SSL_set_ssl_method(&stream, TLS_any_version_method()), 0);
  EXPECT_EQ(SSL_set_ssl_method(nullptr, TLS_any_version_method()), 0);
}

TEST(SetMethod, EqualVersionsSwapWithoutTheVersionState) {
  Connection c(TLS_any_version_method());
  SSL *s = c.ssl();
  c->handshake_func = s->method->ssl_accept;
  c->s3.num_renegotiations = 5;  // survives only when deinit and init are not run
  // Both rows are any-version ones, so the versions are equal and the method is swapped in place.
  // The handshake function follows its role: it was the accept function, and the client row's
  // accept slot is ssl_undefined_function.
  ASSERT_EQ(SSL_set_ssl_method(s, TLS_any_version_client_method()), 1);
  EXPECT_EQ(s->method, TLS_any_version_client_method());
  EXPECT_EQ(c->s3.num_renegotiations, 5);
  EXPECT_EQ(c->handshake_func, ssl_undefined_function) << "a server stays a server";
  EXPECT_EQ(SSL_set_ssl_method(s, TLS_any_version_client_method()), 1) << "the same method";
}

TEST(SetMethod, AnyVersionToTls13RunsDeinitAndInitAndMovesTheHandshake) {
  Connection c(TLS_any_version_method());
  SSL *s = c.ssl();
  c->handshake_func = s->method->ssl_connect;
  c->s3.num_renegotiations = 5;
  // The version goes from 0x10000 to 0x0304, so the old method's deinit and the new one's init
  // run. The connect role is kept though the new row is a server's, so handshake_func ends up as
  // that row's undefined ssl_connect.
  ASSERT_EQ(SSL_set_ssl_method(s, tlsv1_3_server_method()), 1);
  EXPECT_EQ(s->method, tlsv1_3_server_method());
  EXPECT_EQ(c->s3.num_renegotiations, 0) << "the version state was made anew";
  EXPECT_EQ(c->version, TLS1_3_VERSION);
  EXPECT_EQ(c->handshake_func, tlsv1_3_server_method()->ssl_connect);
  EXPECT_EQ(s->default_method, TLS_any_version_method());
}

// A method whose version state cannot be made: its init fails.
int failing_init(SSL *) { return 0; }

TEST(SetMethod, AFailingInitLeavesTheConnectionOnItsOldMethod) {
  // A copy, because the table's row is shared. It is declared before c and so outlives the
  // connection that is asked to switch to it.
  SSL_METHOD broken = *tlsv1_2_client_method();
  broken.ssl_init = failing_init;
  Connection c(TLS_any_version_method());
  SSL *s = c.ssl();
  c->handshake_func = s->method->ssl_connect;
  // The versions differ, so the old state is torn down before the new init fails. To leave the
  // connection usable, the old method's state has to be built again, with method and
  // handshake_func still the old ones.
  EXPECT_EQ(SSL_set_ssl_method(s, &broken), 0);
  EXPECT_EQ(s->method, TLS_any_version_method());
  EXPECT_EQ(c->handshake_func, TLS_any_version_method()->ssl_connect);
  EXPECT_EQ(c->version, TLS1_3_VERSION) << "the old method's state was made again";
  // The connection works on: what its state holds is released by its own
  // method, and a later switch succeeds.
  c->s3.alpn_selected = static_cast<unsigned char *>(CRYPTO_malloc(4, __FILE__, __LINE__));
  // alpn_selected is heap memory owned by the version state, and the old method's deinit releases
  // it during this switch. The null afterwards shows a fresh state and not a stale pointer.
  EXPECT_EQ(SSL_set_ssl_method(s, tlsv1_2_client_method()), 1);
  EXPECT_EQ(c->s3.alpn_selected, nullptr);
  EXPECT_EQ(c->version, TLS1_2_VERSION);
}

}  // namespace
