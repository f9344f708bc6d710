// The final callbacks over the real table: they run when their extension
// is absent, and each refusal is one fatal alert with its reason.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ssl/extensions/ext_support.h"

using namespace qtest::ext;

namespace {

// Runs the final callbacks on hand-made connection state, through tls_parse_all_extensions for the
// table of refusals and by direct call for the rest. Each test first sets the slots, session
// fields or callbacks that a real message would have left, then checks the result and the alert
// and reason. give_session replaces the session with an empty one for the cases that read or write
// session state. Objects lent to a connection from the stack are taken back before the test ends
// where the connection would otherwise keep them.
void give_session(SSL_CONNECTION *s) {
  SSL_SESSION_free(s->session);
  s->session = SSL_SESSION_new();
  ASSERT_NE(s->session, nullptr);
}

// One message without extensions (or with the slots a row marks present)
// parsed with its final callbacks.
TEST(Finals, AbsentOrInconsistentExtensions) {
  // A null setup leaves the connection as made and every slot absent. The want field holds the
  // alert and the reason together, so a right alert raised for the wrong reason still fails.
  struct Row {
    const char *name;
    bool server;
    const char *version;
    unsigned int context;
    std::function<void(Conn &, RAW_EXTENSION *)> setup;
    Refusal want;
  };
  const Row rows[] = {
      {"TLS 1.3 CertificateRequest without signature_algorithms", false, "tls13", EXT_CTX_TLS1_3_CERTIFICATE_REQUEST,
       nullptr, {SSL_AD_MISSING_EXTENSION, "missing sigalgs extension"}},
      {"HelloRetryRequest without supported_versions", false, "tls13", EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, nullptr,
       {SSL_AD_MISSING_EXTENSION, "missing supported versions extension"}},
      {"a TLS 1.2 client whose server does not know secure renegotiation", false, "tls12",
       EXT_CTX_TLS1_2_SERVER_HELLO, [](Conn &c, RAW_EXTENSION *) { give_session(c.s()); },
       {SSL_AD_HANDSHAKE_FAILURE, "unsafe legacy renegotiation disabled"}},
      {"a resumed session that had the extended master secret", false, "tls12", EXT_CTX_TLS1_2_SERVER_HELLO,
       [](Conn &c, RAW_EXTENSION *raw) {
         give_session(c.s());
         // Without this slot the refusal of the row above, legacy renegotiation, could come
         // instead of the one wanted here.
         raw[TLSEXT_IDX_renegotiate].present = 1;
         c->hit = 1;
         // The resumed session claims the extended master secret while its slot in this message
         // stays absent, and that disagreement is refused.
         c->session->flags |= SSL_SESS_FLAG_EXTMS;
       },
       {SSL_AD_HANDSHAKE_FAILURE, "inconsistent extms"}},
      {"a TLS 1.3 server answer without key_share, no PSK-only mode", false, "tls13", EXT_CTX_TLS1_3_SERVER_HELLO,
       [](Conn &, RAW_EXTENSION *raw) { raw[TLSEXT_IDX_supported_versions].present = 1; },
       {SSL_AD_ILLEGAL_PARAMETER, "no suitable key share"}},
      {"PSK-only allowed, but no resumption", false, "tls13", EXT_CTX_TLS1_3_SERVER_HELLO,
       [](Conn &c, RAW_EXTENSION *) { c->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE; },
       {SSL_AD_MISSING_EXTENSION, "no suitable key share"}},
      {"early data accepted in EncryptedExtensions that the client did not offer", false, "tls13",
       EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS,
       [](Conn &c, RAW_EXTENSION *raw) {
         give_session(c.s());
         // The server accepts early data on a connection that never offered any.
         raw[TLSEXT_IDX_early_data].present = 1;
       },
       {SSL_AD_ILLEGAL_PARAMETER, "bad early data"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A new connection for each row, since a refusal leaves its alert and a setup its flags
    // behind.
    Conn conn(r.server, r.version);
    RAW_EXTENSION raw[TLSEXT_IDX_num_builtins] = {};
    // Calling an empty std::function would throw, so rows without a setup are skipped.
    if (r.setup) r.setup(conn, raw);
    // Present slots are marked parsed, so only the finals run.
    for (RAW_EXTENSION &e : raw) e.parsed = e.present;
    EXPECT_EQ(tls_parse_all_extensions(conn.s(), static_cast<int>(r.context), raw, nullptr, 0, 1), 0);
    EXPECT_EQ(refusal(conn.s()), r.want);
  }
}

// A server that got pre_shared_key in a ClientHello without
// psk_key_exchange_modes.
TEST(Finals, PreSharedKeyNeedsItsModes) {
  Conn conn(true, "tls13");
  CLIENTHELLO_MSG hello{};
  RAW_EXTENSION raw[TLSEXT_IDX_num_builtins] = {};
  hello.pre_proc_exts = raw;
  hello.pre_proc_exts_len = TLSEXT_IDX_num_builtins;
  conn->clienthello = &hello;
  EXPECT_EQ(final_psk(conn.s(), EXT_CTX_CLIENT_HELLO, 1), 0);
  EXPECT_EQ(refusal(conn.s()), (Refusal{SSL_AD_MISSING_EXTENSION, "missing psk kex modes extension"}));
  Conn ok(true, "tls13");
  // hello points at this same array, so the one slot changed here is the whole difference between
  // refusal and acceptance.
  raw[TLSEXT_IDX_psk_kex_modes].present = 1;
  ok->clienthello = &hello;
  EXPECT_EQ(final_psk(ok.s(), EXT_CTX_CLIENT_HELLO, 1), 1);
  // Both connections must let go of the stack object before they are destroyed. conn is declared
  // before hello and so outlives it.
  ok->clienthello = nullptr;
  conn->clienthello = nullptr;
}

// The negotiated limit goes to the read layer (mode 2 is 1024 bytes), the
// connection's send limit to the write layer.
size_t read_limit = 0, write_limit = 0;
// The method tables hold plain function pointers, which cannot capture, so the limits are kept in
// file-level variables.
void set_read_limit(KRVN_RECORD_LAYER *, size_t n) { read_limit = n; }
void set_write_limit(KRVN_RECORD_LAYER *, size_t n) { write_limit = n; }

TEST(Finals, MaxFragmentLengthReachesTheRecordLayers) {
  Conn conn(false, "tls12");
  give_session(conn.s());
  // The other members are null, so the code under test may call nothing but the setter through
  // these tables.
  KRVN_RECORD_METHOD rm{}, wm{};
  rm.set_max_frag_len = set_read_limit;
  wm.set_max_frag_len = set_write_limit;
  RECORD_LAYER &rl = conn->rlayer;
  // Kept to be put back at the end: rm and wm are gone before conn is destroyed, and its teardown
  // must find the real methods.
  const KRVN_RECORD_METHOD *keep_r = rl.rrlmethod, *keep_w = rl.wrlmethod;
  rl.rrlmethod = &rm;
  rl.wrlmethod = &wm;
  conn->session->ext.max_fragment_len_mode = TLSEXT_max_fragment_length_1024;
  EXPECT_EQ(final_maxfragmentlen(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, 1), 1);
  EXPECT_EQ(read_limit, 1024u);
  EXPECT_EQ(write_limit, size_t{ssl_get_max_send_fragment(conn.s())});
  // Cleared so that the 1024 of the first call cannot be taken for a new one. With the extension
  // absent, mode 255 becomes DISABLED and the read layer is not told anything.
  read_limit = 0;
  conn->session->ext.max_fragment_len_mode = 255;
  EXPECT_EQ(final_maxfragmentlen(conn.s(), EXT_CTX_TLS1_2_SERVER_HELLO, 0), 1);
  EXPECT_EQ(conn->session->ext.max_fragment_len_mode, TLSEXT_max_fragment_length_DISABLED);
  EXPECT_EQ(read_limit, 0u);
  rl.rrlmethod = keep_r;
  rl.wrlmethod = keep_w;
}

struct NameAnswer {
  int ret;
  int alert;
};
// With alert 0 the library's preset stays in *al, which is why the second row below expects
// SSL_AD_UNRECOGNIZED_NAME.
int answer_name(SSL *, int *al, void *arg) {
  const auto *a = static_cast<const NameAnswer *>(arg);
  if (a->alert != 0) *al = a->alert;
  return a->ret;
}

// The server-name callback's answers: a fatal one carries the alert it
// chose; not acknowledging clears the accepted state.
TEST(Finals, ServerNameCallbackAnswers) {
  const struct {
    NameAnswer answer;
    int result, done;
    Refusal want;
  } rows[] = {
      {{SSL_TLSEXT_ERR_ALERT_FATAL, SSL_AD_INTERNAL_ERROR}, 0, 1, {SSL_AD_INTERNAL_ERROR, "callback failed"}},
      {{SSL_TLSEXT_ERR_ALERT_FATAL, 0}, 0, 1, {SSL_AD_UNRECOGNIZED_NAME, "callback failed"}},
      {{SSL_TLSEXT_ERR_NOACK, 0}, 1, 0, {-1, "no error"}},
      {{SSL_TLSEXT_ERR_OK, 0}, 1, 1, {-1, "no error"}},
  };
  for (const auto &r : rows) {
    Conn conn(true, "tls13");
    give_session(conn.s());
    NameAnswer a = r.answer;
    conn.ctx()->ext.servername_cb = answer_name;
    conn.ctx()->ext.servername_arg = &a;
    // Starts as accepted, so the 0 expected for NOACK can only come from the final callback
    // clearing it.
    conn->ext.servername_done = 1;
    conn->ext.hostname = KRVN_strdup("example.com");
    EXPECT_EQ(final_server_name(conn.s(), EXT_CTX_CLIENT_HELLO, 1), r.result);
    EXPECT_EQ(conn->ext.servername_done, r.done);
    EXPECT_EQ(refusal(conn.s()), r.want);
    // Only an acknowledged name is expected in the session.
    if (r.answer.ret == SSL_TLSEXT_ERR_OK) {
      EXPECT_STREQ(conn->session->ext.hostname, "example.com");
    }
  }
}

}  // namespace
