// Custom extensions: which registrations are refused, what a server
// answers and a client accepts, the callbacks' results and alerts, the
// older form's contexts and records, and copies with the certificate
// record.
#include <gtest/gtest.h>

#include "tests/ssl/extensions/ext_support.h"

using namespace qtest::ext;

namespace {

// Drives custom_ext_add and custom_ext_parse directly, without a handshake, and checks which
// registrations a context takes. A Log travels as the callback argument: it scripts what the
// callbacks return and counts their calls, so a test can tell a skipped callback from one that
// ran. The exchange tests register on the context first and then call reopen(), because a
// connection works on the copy of the certificate record taken when it is made. Written bytes are
// read from a Writer, and refusal() empties the error queue as it reports, so each failure is
// checked before the next step.
struct Log {
  int adds = 0, frees = 0, parses = 0;
  // The defaults script a success. An alert of 0 makes parse_cb leave *al as the library set it;
  // add_cb looks at alert only when add_result is negative.
  int add_result = 1, parse_result = 1, alert = 0;
  unsigned char data[2] = {0xC0, 0xDE};
};

// Points *out into the Log, so the Log must outlive the write. The bytes are set even when the
// result is 0 or -1, which shows that the result alone decides: 1 writes the extension, 0 leaves
// it out, -1 fails the message.
int add_cb(SSL *, unsigned int, unsigned int, const unsigned char **out, size_t *outlen, X509 *, size_t, int *al,
           void *arg) {
  auto *log = static_cast<Log *>(arg);
  log->adds++;
  *out = log->data;
  *outlen = sizeof log->data;
  if (log->add_result < 0) *al = log->alert;
  return log->add_result;
}
// Releases nothing, since the bytes belong to the Log; only the count matters, to be held against
// the successful adds.
void free_cb(SSL *, unsigned int, unsigned int, const unsigned char *, void *arg) { static_cast<Log *>(arg)->frees++; }
int parse_cb(SSL *, unsigned int, unsigned int, const unsigned char *, size_t, X509 *, size_t, int *al, void *arg) {
  auto *log = static_cast<Log *>(arg);
  log->parses++;
  if (log->alert != 0) *al = log->alert;
  return log->parse_result;
}

// The older signature has neither a context nor a certificate. It ignores add_result and succeeds
// each time.
int old_add(SSL *, unsigned int, const unsigned char **out, size_t *outlen, int *, void *arg) {
  auto *log = static_cast<Log *>(arg);
  log->adds++;
  *out = log->data;
  *outlen = sizeof log->data;
  return 1;
}

// Both directions in one entry: the client may offer the extension and the server may answer it.
constexpr unsigned int kHellos = EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_2_SERVER_HELLO;

TEST(CustomRegistration, RefusedAndAcceptedTypes) {
  Conn conn(false, "tls12");
  SSL_CTX *ctx = conn.ctx();
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 16, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "ALPN";
  // One past 0xFFFF, the largest type that fits the two-byte field on the wire.
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 0x10000, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 1000, kHellos, nullptr, free_cb, nullptr, nullptr, nullptr), 0)
      << "a free callback without an add callback";
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 50, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 1)
      << "signature_algorithms_cert is not in the handled list";
  // Accepted while certificate transparency is off on this context. The entry stays registered and
  // is what makes SSL_CTX_enable_ct fail on ctx at the end of the test.
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 18, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(SSL_CTX_has_client_custom_ext(ctx, 18), 1);
  EXPECT_EQ(SSL_CTX_has_client_custom_ext(ctx, 19), 0);

  // With certificate transparency on, the SCT extension of a ClientHello
  // is the library's; the certificate-entry form stays free.
  Conn ct(false, "tls12");
  ASSERT_EQ(SSL_CTX_enable_ct(ct.ctx(), SSL_CT_VALIDATION_PERMISSIVE), 1);
  EXPECT_EQ(SSL_CTX_add_custom_ext(ct.ctx(), 18, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_CTX_add_custom_ext(ct.ctx(), 18, EXT_CTX_TLS1_3_CERTIFICATE, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
            1);
  // And the other way round: a client handler of 18 refuses the callback.
  EXPECT_EQ(SSL_CTX_enable_ct(ctx, SSL_CT_VALIDATION_PERMISSIVE), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_CUSTOM_EXT_HANDLER_ALREADY_INSTALLED);
  ERR_clear_error();
}

TEST(CustomRegistration, OneEntryPerTypeAndRole) {
  Conn conn(false, "tls12");
  SSL_CTX *ctx = conn.ctx();
  // A client entry and a server entry may share type 1000, but a repeat for the same role is
  // refused. An entry for both roles collides with either one, whichever came first: 1000 is
  // refused for both after the single roles, and 1001 is refused for the client after both.
  EXPECT_EQ(SSL_CTX_add_client_custom_ext(ctx, 1000, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(SSL_CTX_add_client_custom_ext(ctx, 1000, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_CTX_add_server_custom_ext(ctx, 1000, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 1000, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_CTX_add_custom_ext(ctx, 1001, kHellos, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(SSL_CTX_add_client_custom_ext(ctx, 1001, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const CUSTOM_EXT_METHODS &m = ctx->cert->custext;
  // Of the six registrations three were accepted, so a refused call leaves no row behind and the
  // rows keep the order of registration.
  ASSERT_EQ(m.meths_count, 3u);
  EXPECT_EQ(m.meths[0].context, 0x1d0u) << "the older form is TLS 1.2 hellos only, ignored on resumption";
  EXPECT_EQ(m.meths[0].role, EXT_ROLE_CLIENT);
  EXPECT_EQ(m.meths[1].role, EXT_ROLE_SERVER);
  EXPECT_EQ(m.meths[2].role, EXT_ROLE_BOTH);
}

// Server-info records become server extensions of the context.
TEST(CustomRegistration, ServerInfoRecords) {
  Conn conn(true, "tls12");
  // Each record is a four-byte context, a two-byte type, a two-byte length and the data. The first
  // is context 0x1000, type 0xFF12, no data; the second is context 0x1D0, type 0xFF13, one byte of
  // data, 7.
  const unsigned char v2[] = {0x00, 0x00, 0x10, 0x00, 0xFF, 0x12, 0x00, 0x00,
                              0x00, 0x00, 0x01, 0xD0, 0xFF, 0x13, 0x00, 0x01, 7};
  ASSERT_EQ(SSL_CTX_use_serverinfo_ex(conn.ctx(), SSL_SERVERINFOV2, v2, sizeof v2), 1);
  const CUSTOM_EXT_METHODS &m = conn.ctx()->cert->custext;
  ASSERT_EQ(m.meths_count, 2u);
  EXPECT_EQ(m.meths[0].role, EXT_ROLE_BOTH);
  EXPECT_EQ(m.meths[0].context, 0x1000u);
  EXPECT_EQ(m.meths[1].role, EXT_ROLE_SERVER);
  // The first version of the format has no context field: type 5, length 0.
  const unsigned char handled[] = {0x00, 0x05, 0x00, 0x00};
  EXPECT_EQ(SSL_CTX_use_serverinfo(conn.ctx(), handled, sizeof handled), 0) << "status_request is the library's";
  ERR_clear_error();
}

// A server answers only what the ClientHello carried.
TEST(CustomExchange, ServerAnswersAReceivedExtension) {
  Conn conn(true, "tls12");
  Log log;
  ASSERT_EQ(SSL_CTX_add_custom_ext(conn.ctx(), 1000, kHellos, add_cb, free_cb, &log, parse_cb, &log), 1);
  conn.reopen();
  {
    Writer w;
    // Nothing was received yet, so the call succeeds, writes nothing and does not even ask the add
    // callback.
    ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, w.pkt(), nullptr, 0, TLS1_2_VERSION), 1);
    EXPECT_TRUE(w.bytes().empty());
    EXPECT_EQ(log.adds, 0);
  }
  const unsigned char in[] = {1};
  // Parsing the ClientHello marks the entry as received, and that mark is what lets the next
  // custom_ext_add answer it.
  ASSERT_EQ(custom_ext_parse(conn.s(), EXT_CTX_CLIENT_HELLO, 1000, in, sizeof in, nullptr, 0), 1);
  EXPECT_EQ(log.parses, 1);
  Writer w;
  ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, w.pkt(), nullptr, 0, TLS1_2_VERSION), 1);
  // 0x03E8 is type 1000, then length 2, then the two bytes of the Log.
  EXPECT_EQ(w.bytes(), (Bytes{0x03, 0xE8, 0x00, 0x02, 0xC0, 0xDE}));
  EXPECT_EQ(log.frees, 1);
}

TEST(CustomExchange, ClientRefusesAnAnswerItDidNotAskFor) {
  Conn conn(false, "tls12");
  Log log;
  ASSERT_EQ(SSL_CTX_add_custom_ext(conn.ctx(), 1000, kHellos, add_cb, nullptr, &log, parse_cb, &log), 1);
  conn.reopen();
  // No ClientHello was written on this connection, so the entry has no sent mark and the answer is
  // refused before the parse callback is reached.
  EXPECT_EQ(custom_ext_parse(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, 1000, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(refusal(conn.s()), (Refusal{SSL_AD_UNSUPPORTED_EXTENSION, "bad extension"}));
  EXPECT_EQ(log.parses, 0);
}

// What the callbacks answer in a ClientHello.
TEST(CustomExchange, CallbackResultsInAClientHello) {
  Conn conn(false, "tls13");
  Log skip, none, fails, bad_parse;
  skip.add_result = 0;
  fails.add_result = -1;
  fails.alert = SSL_AD_HANDSHAKE_FAILURE;
  bad_parse.parse_result = 0;
  SSL_CTX *ctx = conn.ctx();
  ASSERT_EQ(SSL_CTX_add_custom_ext(ctx, 1000, kHellos, add_cb, free_cb, &skip, nullptr, nullptr), 1);
  ASSERT_EQ(SSL_CTX_add_custom_ext(ctx, 1001, kHellos, nullptr, nullptr, nullptr, parse_cb, &bad_parse), 1);
  conn.reopen();
  {
    Writer w;
    ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_CLIENT_HELLO, w.pkt(), nullptr, 0, TLS1_3_VERSION), 1);
    // 0x03E9 is type 1001 with length 0; nothing of type 1000 appears.
    EXPECT_EQ(w.bytes(), (Bytes{0x03, 0xE9, 0x00, 0x00})) << "left out, and sent empty without an add callback";
    EXPECT_EQ(skip.frees, 0) << "nothing to free for an extension left out";
    // Row 1 is type 1001, the second registered. The mark is kept in the connection's copy, and it
    // lets the answer below get as far as the parse callback.
    EXPECT_EQ(conn->cert->custext.meths[1].ext_flags, EXT_FLAG_SENT);
  }
  // The peer's answer to 1001 is refused by its parse callback, first with
  // no alert set (a fatal close_notify would tell the peer nothing), then
  // with the application's own.
  EXPECT_EQ(custom_ext_parse(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, 1001, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(refusal(conn.s()), (Refusal{SSL_AD_INTERNAL_ERROR, "bad extension"}));
  bad_parse.alert = SSL_AD_DECODE_ERROR;
  // The new connection starts from the context's unmarked entries, so the ClientHello has to be
  // written again. Without it the answer would be refused as unsolicited and the callback's alert
  // would not be seen.
  conn.reopen();
  {
    Writer w;
    ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_CLIENT_HELLO, w.pkt(), nullptr, 0, TLS1_3_VERSION), 1);
  }
  EXPECT_EQ(custom_ext_parse(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, 1001, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(refusal(conn.s()), (Refusal{SSL_AD_DECODE_ERROR, "bad extension"}));

  // A context of its own keeps the two entries above out of this message.
  Conn failing(false, "tls13");
  ASSERT_EQ(SSL_CTX_add_custom_ext(failing.ctx(), 1002, kHellos, add_cb, free_cb, &fails, nullptr, nullptr), 1);
  failing.reopen();
  Writer w;
  EXPECT_EQ(custom_ext_add(failing.s(), EXT_CTX_CLIENT_HELLO, w.pkt(), nullptr, 0, TLS1_3_VERSION), 0);
  EXPECT_EQ(refusal(failing.s()), (Refusal{SSL_AD_HANDSHAKE_FAILURE, "callback failed"}));
}

// The older form: TLS 1.2 hellos only, and its records are the entry's own
// in every copy of the certificate record.
TEST(CustomExchange, OlderFormThroughItsWrappers) {
  Conn conn(false, "tls12");
  Log log;
  ASSERT_EQ(SSL_CTX_add_client_custom_ext(conn.ctx(), 1000, old_add, nullptr, &log, nullptr, nullptr), 1);
  conn.reopen();
  const CUSTOM_EXT_METHOD &ctx_entry = conn.ctx()->cert->custext.meths[0];
  const CUSTOM_EXT_METHOD &conn_entry = conn->cert->custext.meths[0];
  // Equal pointers would mean that the connection and the context share one record. The parse side
  // has a record too, although no parse function was registered.
  EXPECT_NE(ctx_entry.add_arg, conn_entry.add_arg);
  EXPECT_NE(ctx_entry.parse_arg, conn_entry.parse_arg);
  {
    Writer w;
    // EncryptedExtensions is outside the older form's contexts, so old_add is not called; the
    // single add counted below covers both writes.
    ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS, w.pkt(), nullptr, 0, TLS1_3_VERSION), 1);
    EXPECT_TRUE(w.bytes().empty());
  }
  Writer w;
  ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_CLIENT_HELLO, w.pkt(), nullptr, 0, TLS1_3_VERSION), 1);
  EXPECT_EQ(w.bytes(), (Bytes{0x03, 0xE8, 0x00, 0x02, 0xC0, 0xDE}));
  EXPECT_EQ(log.adds, 1);
  // A missing parse function accepts the server's answer.
  EXPECT_EQ(custom_ext_parse(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, 1000, nullptr, 0, nullptr, 0), 1);
}

// Sending one extension twice in a ClientHello is the writer's fault.
TEST(CustomExchange, TwiceInOneClientHelloIsAnInternalError) {
  Conn conn(false, "tls12");
  Log log;
  ASSERT_EQ(SSL_CTX_add_custom_ext(conn.ctx(), 1000, kHellos, add_cb, free_cb, &log, nullptr, nullptr), 1);
  conn.reopen();
  Writer w;
  ASSERT_EQ(custom_ext_add(conn.s(), EXT_CTX_CLIENT_HELLO, w.pkt(), nullptr, 0, TLS1_2_VERSION), 1);
  // The first write left the sent mark, and finding it set again is the error. The add callback
  // has already run by then, so its bytes are still released, which makes two frees.
  EXPECT_EQ(custom_ext_add(conn.s(), EXT_CTX_CLIENT_HELLO, w.pkt(), nullptr, 0, TLS1_2_VERSION), 0);
  EXPECT_EQ(refusal(conn.s()), (Refusal{SSL_AD_INTERNAL_ERROR, "internal error"}));
  EXPECT_EQ(log.frees, 2);
}

}  // namespace
