// The version-3 control slots: names and passwords that free the old value
// first, the ticket-key block, the status-request settings, the keys and
// certificate types handed out, the extra chain, the callbacks, and the
// reasons of refused commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/ctrl/ctrl_fixture.h"

namespace {

namespace c = qtest::c;
using qtest::take_reason;

// One connection goes through all the rows in order, so each row starts from the name the row
// before it left behind.
TEST(VersionThreeControl, ServerNameFreedBeforeItIsChecked) {
  qtest::Made m;
  // The two sides of the length limit: 255 characters are accepted and 256 are refused.
  const std::string long_name(256, 'a'), longest(255, 'b');
  struct Case {
    long type;
    const char *name;
    long result;
    // The reason expected in the error queue, 0 when the call queues none.
    int reason;
    // The name the connection should hold after the call, null when it should hold none.
    const char *stored;
  } const cases[] = {
      {0, "example.test", 1, 0, "example.test"},
      {1, "other.test", 0, SSL_R_SSL3_EXT_INVALID_SERVERNAME_TYPE, "example.test"},
      {0, "", 0, SSL_R_SSL3_EXT_INVALID_SERVERNAME, nullptr},
      {0, "example.test", 1, 0, "example.test"},
      {0, long_name.c_str(), 0, SSL_R_SSL3_EXT_INVALID_SERVERNAME, nullptr},
      {0, longest.c_str(), 1, 0, longest.c_str()},
      {0, nullptr, 1, 0, nullptr},
  };
  // A wrong type is refused before the old name is touched, so "example.test" survives the second
  // row. The empty name is refused only after the old one is freed, which leaves null. The fourth
  // row puts a name back so that the 256-character one again has something to lose. A null name
  // clears the field and counts as success.
  for (const Case &k : cases) {
    // Prints the length and not the name, which may be 256 characters long; a null name shows as
    // 0.
    SCOPED_TRACE(testing::Message() << "type " << k.type << " name " << (k.name ? strlen(k.name) : 0));
    ERR_clear_error();
    EXPECT_EQ(SSL_control(m.ssl, c::SET_TLSEXT_HOSTNAME, k.type, const_cast<char *>(k.name)), k.result);
    EXPECT_EQ(take_reason(), k.reason);
    if (k.stored == nullptr)
      EXPECT_EQ(m.sc()->ext.hostname, nullptr);
    else
      EXPECT_STREQ(m.sc()->ext.hostname, k.stored);
  }
}

TEST(VersionThreeControl, TicketKeyBlockRoundTrip) {
  qtest::Made m;
  unsigned char in[80], out[80] = {};
  // The values run from 1 to 238 without wrapping, so all 80 bytes differ and a part copied from
  // the wrong offset would show.
  for (int i = 0; i < 80; ++i) in[i] = static_cast<unsigned char>(i * 3 + 1);
  for (int cmd : {c::GET_TLSEXT_TICKET_KEYS, c::SET_TLSEXT_TICKET_KEYS}) {
    // A null buffer asks for the size of the block, and both commands answer 80. With a buffer,
    // any other length, such as the 48 below, is refused.
    EXPECT_EQ(SSL_CTX_control(m.ctx, cmd, 0, nullptr), 80);
    ERR_clear_error();
    EXPECT_EQ(SSL_CTX_control(m.ctx, cmd, 48, in), 0);
    EXPECT_EQ(take_reason(), SSL_R_INVALID_TICKET_KEYS_LENGTH);
  }
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLSEXT_TICKET_KEYS, 80, in), 1);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::GET_TLSEXT_TICKET_KEYS, 80, out), 1);
  EXPECT_EQ(memcmp(in, out, 80), 0);
  // the name in the record, the secrets in the secure block
  EXPECT_EQ(memcmp(m.ctx->ext.tick_key_name, in, 16), 0);
  // The block is 16 bytes of name, 32 of HMAC key and 32 of AES key, so the keys start at offsets
  // 16 and 48.
  EXPECT_EQ(memcmp(m.ctx->ext.secure->tick_hmac_key, in + 16, 32), 0);
  EXPECT_EQ(memcmp(m.ctx->ext.secure->tick_aes_key, in + 48, 32), 0);
}

TEST(VersionThreeControl, StatusRequestSettings) {
  qtest::Made m;
  // Starts as a non-null marker, so that the null written by the getter can be told from an
  // untouched variable.
  unsigned char *resp = reinterpret_cast<unsigned char *>(1);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, &resp), -1);
  EXPECT_EQ(resp, nullptr);
  // Allocated with the library's allocator because the connection takes the buffer over and frees
  // it. The getter later returns this same pointer, so the test must not free it.
  auto *given = static_cast<unsigned char *>(KRVN_malloc(5));
  memcpy(given, "\x30\x03\x0a\x01\x00", 5);
  EXPECT_EQ(SSL_control(m.ssl, c::SET_TLSEXT_STATUS_REQ_OCSP_RESP, 5, given), 1);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, &resp), 5);
  EXPECT_EQ(resp, given);
  // a second response frees the first (the sanitizer sees a leak otherwise)
  EXPECT_EQ(SSL_control(m.ssl, c::SET_TLSEXT_STATUS_REQ_OCSP_RESP, 1, KRVN_malloc(1)), 1);

  // The answer is -1 until a type has been set.
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TLSEXT_STATUS_REQ_TYPE, 0, nullptr), -1);
  EXPECT_EQ(SSL_control(m.ssl, c::SET_TLSEXT_STATUS_REQ_TYPE, 1, nullptr), 1);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TLSEXT_STATUS_REQ_TYPE, 0, nullptr), 1);
  X509_EXTENSIONS *exts = sk_X509_EXTENSION_new_null(), *got = nullptr;
  // The stack is handed over as it is: the getter gives back the same pointer and the test does
  // not free it.
  EXPECT_EQ(SSL_control(m.ssl, c::SET_TLSEXT_STATUS_REQ_EXTS, 0, exts), 1);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TLSEXT_STATUS_REQ_EXTS, 0, &got), 1);
  EXPECT_EQ(got, exts);

  // The context has a status type of its own, set and read apart from the connection's.
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLSEXT_STATUS_REQ_TYPE, 1, nullptr), 1);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::GET_TLSEXT_STATUS_REQ_TYPE, 0, nullptr), 1);
  int arg = 0;
  void *got_arg = nullptr;
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLSEXT_STATUS_REQ_CB_ARG, 0, &arg), 1);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::GET_TLSEXT_STATUS_REQ_CB_ARG, 0, &got_arg), 1);
  EXPECT_EQ(got_arg, &arg);
}

TEST(VersionThreeControl, CertificateTypesAndKeys) {
  qtest::Made m;
  SSL_CONNECTION *s = m.sc();
  // The role is written straight into the connection, since no handshake runs here to settle it.
  s->server = 0;
  EXPECT_EQ(SSL_control(m.ssl, c::SET_CLIENT_CERT_TYPES, 1, const_cast<char *>("\x40")), 0);  // a client
  unsigned char types[2] = {1, 64};
  const unsigned char *got = nullptr;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_CLIENT_CERT_TYPES, 0, &got), 0);  // no request seen
  s->s3.tmp.ctype = types;
  s->s3.tmp.ctype_len = 2;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_CLIENT_CERT_TYPES, 0, &got), 2);
  EXPECT_EQ(got, types);
  // The list is still in place, but a connection in the server role gets 0 for it.
  s->server = 1;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_CLIENT_CERT_TYPES, 0, &got), 0);
  s->server = 0;
  // The list is an array on this test's stack, so it is detached before the connection is torn
  // down.
  s->s3.tmp.ctype = nullptr;

  EVP_PKEY *key = EVP_PKEY_new(), *out = nullptr;
  ASSERT_NE(key, nullptr);
  // The connection takes over the reference from EVP_PKEY_new, which is why the test frees only
  // the one it gets back through the getter.
  s->s3.peer_tmp = key;
  // The peer's key is already stored, yet the getter gives nothing until the connection has a
  // session.
  EXPECT_EQ(SSL_control(m.ssl, c::GET_PEER_TMP_KEY, 0, &out), 0);  // no session
  SSL_SESSION session{};
  s->session = &session;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TMP_KEY, 0, &out), 0);  // no own key
  EXPECT_EQ(SSL_control(m.ssl, c::GET_PEER_TMP_KEY, 0, &out), 1);
  EXPECT_EQ(out, key);
  EVP_PKEY_free(out);  // the reference taken for the caller
  // The session is a local object, so the connection must let go of it before its own cleanup
  // could try to release it.
  s->session = nullptr;
}

TEST(VersionThreeControl, RenegotiationCountersAndFlags) {
  qtest::Made m;
  // The counters are written directly, with different values so that a mix-up would show.
  m.sc()->s3.num_renegotiations = 2;
  m.sc()->s3.total_renegotiations = 5;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_CLIENT_RENEGOTIATIONS, 0, nullptr), 2);
  // Clearing returns the old count, 2, and sets it to zero. The total is a separate counter and
  // stays at 5.
  EXPECT_EQ(SSL_control(m.ssl, c::CLEAR_RENEGOTIATIONS, 0, nullptr), 2);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_CLIENT_RENEGOTIATIONS, 0, nullptr), 0);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_TOTAL_RENEGOTIATIONS, 0, nullptr), 5);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_FLAGS, 0, nullptr), static_cast<long>(m.sc()->s3.flags));
  EXPECT_EQ(SSL_control(m.ssl, 2, 0, nullptr), 0);
  EXPECT_EQ(SSL_control(m.ssl, 139, 0, nullptr), 0);
}

// The refused commands and their reasons, on both kinds of object.
TEST(VersionThreeControl, RefusedCommandsAndReasons) {
  qtest::Made m;
  // A non-null argument for the callback commands, so that their refusal cannot be put down to a
  // missing pointer.
  int dummy = 0;
  struct Case {
    // Chooses the object the command is sent to: true for the context, false for the connection.
    bool context;
    int cmd;
    void *parg;
    int reason;
  } const cases[] = {
      {false, c::SET_TMP_DH, nullptr, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)},
      {false, c::SET_TMP_ECDH, nullptr, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)},
      {false, c::SET_TMP_DH_CB, &dummy, ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED)},
      {true, c::SET_TMP_DH, nullptr, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)},
      {true, c::SET_TMP_ECDH, nullptr, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)},
      {true, c::SET_TMP_DH_CB, &dummy, ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "context " << k.context << " command " << k.cmd);
    ERR_clear_error();
    // Every row expects 0, so only the queued reason tells one refusal from another.
    EXPECT_EQ(k.context ? SSL_CTX_control(m.ctx, k.cmd, 0, k.parg) : SSL_control(m.ssl, k.cmd, 0, k.parg), 0);
    EXPECT_EQ(take_reason(), k.reason);
  }
}

// The group rows: lists set from numbers and text on both kinds of object,
// the peer's list, the shared and the negotiated group and their names.
TEST(VersionThreeControl, GroupCommands) {
  qtest::Made m;
  SSL_CONNECTION *s = m.sc();
  int nids[] = {1035, 415};  // X448, prime256v1
  // The count goes in the number argument and the library's own curve numbers in the array. They
  // are stored as TLS group ids in the order given: 1035 becomes 30 and 415 becomes 23.
  EXPECT_EQ(SSL_control(m.ssl, c::SET_GROUPS, 2, nids), 1);
  EXPECT_EQ(std::vector<uint16_t>(s->ext.supportedgroups, s->ext.supportedgroups + s->ext.supportedgroups_len),
            (std::vector<uint16_t>{30, 23}));
  // A text list replaces the earlier one whole and keeps its order: ffdhe3072 is 257 and x25519 is
  // 29. The shared-group checks further down rely on this list.
  EXPECT_EQ(SSL_control(m.ssl, c::SET_GROUPS_LIST, 0, const_cast<char *>("ffdhe3072:x25519")), 1);
  EXPECT_EQ(std::vector<uint16_t>(s->ext.supportedgroups, s->ext.supportedgroups + s->ext.supportedgroups_len),
            (std::vector<uint16_t>{257, 29}));
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_GROUPS, 1, nids), 1);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_GROUPS_LIST, 0, const_cast<char *>("P-384")), 1);
  ASSERT_EQ(m.ctx->ext.supportedgroups_len, 1u);
  EXPECT_EQ(m.ctx->ext.supportedgroups[0], 24);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_GROUPS_LIST, 0, const_cast<char *>("P-385")), 0);
  EXPECT_EQ(m.ctx->ext.supportedgroups[0], 24);  // the old list stays
  // Without a context the default library context's groups are the names known.
  EXPECT_EQ(SSL_CTX_control(nullptr, c::SET_GROUPS_LIST, 0, const_cast<char *>("P-256")), 1);
  EXPECT_EQ(SSL_CTX_control(nullptr, c::SET_GROUPS_LIST, 0, const_cast<char *>("P-255")), 0);
  ERR_clear_error();

  // Two known groups around an id that the library has no entry for.
  const uint16_t peer[] = {24, 0x1234, 29};
  // Copied with the library's allocator because the connection owns the list from here on.
  s->ext.peer_supportedgroups = static_cast<uint16_t *>(KRVN_memdup(peer, sizeof peer));
  s->ext.peer_supportedgroups_len = 3;
  int got[3] = {};
  EXPECT_EQ(SSL_control(m.ssl, c::GET_GROUPS, 0, got), 0);  // no session yet
  const uint16_t *raw = nullptr;
  // The raw list needs no session. It is lent out as the connection's own pointer, not copied.
  EXPECT_EQ(SSL_control(m.ssl, c::GET_IANA_GROUPS, 0, &raw), 3);
  EXPECT_EQ(raw, s->ext.peer_supportedgroups);
  SSL_SESSION session{};
  s->session = &session;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_GROUPS, 0, got), 3);
  // Known ids come back as library numbers, 24 as 715 and 29 as 1034. The unknown one keeps its id
  // with a marker bit added: 0x1000000 | 0x1234 = 0x1001234.
  EXPECT_EQ(std::vector<int>(got, got + 3), (std::vector<int>{715, 0x1001234, 1034}));

  s->server = 1;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_SHARED_GROUP, -1, nullptr), 1);  // x25519 alone is in both
  // An index of 0 or more picks one shared group where -1 asked for their number. Index 1 is past
  // the only match and gives 0.
  EXPECT_EQ(SSL_control(m.ssl, c::GET_SHARED_GROUP, 0, nullptr), 1034);
  EXPECT_EQ(SSL_control(m.ssl, c::GET_SHARED_GROUP, 1, nullptr), 0);

  session.kex_group = 30;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_NEGOTIATED_GROUP, 0, nullptr), 1035);
  EXPECT_STREQ(SSL_get0_group_name(m.ssl), "x448");
  // An unknown id still yields a marked number, but there is no name to go with it.
  session.kex_group = 0x1234;
  EXPECT_EQ(SSL_control(m.ssl, c::GET_NEGOTIATED_GROUP, 0, nullptr), 0x1001234);
  EXPECT_EQ(SSL_get0_group_name(m.ssl), nullptr);
  s->session = nullptr;
  EXPECT_EQ(SSL_get0_group_name(nullptr), nullptr);

  EXPECT_STREQ(SSL_group_to_name(m.ssl, 1126), "ffdhe2048");
  // Names can be asked for by library number, as above, or by TLS id with the marker bit, as here.
  EXPECT_STREQ(SSL_group_to_name(m.ssl, 0x1000000 | 25), "secp521r1");
  EXPECT_EQ(SSL_group_to_name(m.ssl, 0x1000000 | 0x1234), nullptr);
  EXPECT_EQ(SSL_group_to_name(m.ssl, 6), nullptr);
}

TEST(VersionThreeControl, SrpSettingsOfTheContext) {
  qtest::Made m;
  auto &srp = m.ctx->srp_ctx;
  const std::string long_name(256, 'u');
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLS_EXT_SRP_USERNAME, 0, const_cast<char *>("alice")), 1);
  EXPECT_STREQ(srp.login, "alice");
  // Setting the user name also turns on SRP key exchange for the context.
  EXPECT_EQ(srp.srp_Mask, SSL_kSRP);
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLS_EXT_SRP_USERNAME, 0, const_cast<char *>(long_name.c_str())), 0);
  EXPECT_EQ(take_reason(), SSL_R_INVALID_SRP_USERNAME);
  // The old name is freed before the new one is checked, so the refusal leaves none and "alice" is
  // gone.
  EXPECT_EQ(srp.login, nullptr);

  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLS_EXT_SRP_PASSWORD, 0, nullptr), 0);
  EXPECT_EQ(take_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLS_EXT_SRP_PASSWORD, 0, const_cast<char *>("secret")), 1);
  // Storing a password also installs a callback that hands it out.
  ASSERT_NE(srp.SRP_give_srp_client_pwd_callback, nullptr);
  // The callback answers with the password a connection copied when made.
  SSL *later = SSL_new(m.ctx);
  ASSERT_NE(later, nullptr);
  char *pwd = srp.SRP_give_srp_client_pwd_callback(later, nullptr);
  EXPECT_STREQ(pwd, "secret");
  // The callback returns a copy that belongs to its caller.
  KRVN_free(pwd);
  // The fixture's connection was made before the password was set, so it has no copy to give.
  EXPECT_EQ(srp.SRP_give_srp_client_pwd_callback(m.ssl, nullptr), nullptr);
  SSL_free(later);

  int arg = 0;
  // Cleared so that the last check shows the slot itself turning SRP on again.
  srp.srp_Mask = 0;
  // through the context call 78 clears mode bits; only the slot sets the argument
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_SRP_ARG, 0, &arg), 4);
  EXPECT_EQ(srp.SRP_cb_arg, nullptr);
  EXPECT_EQ(ssl3_ctx_ctrl(m.ctx, c::SET_SRP_ARG, 0, &arg), 1);
  EXPECT_EQ(srp.SRP_cb_arg, &arg);
  EXPECT_EQ(srp.srp_Mask, SSL_kSRP);
}

TEST(VersionThreeControl, ExtraChainCertificates) {
  qtest::Made m;
  X509 *cert = X509_new();
  ASSERT_NE(cert, nullptr);
  KORVANE_STACK_OF(X509) *chain = nullptr;
  // Having no extra chain is not a failure: the call succeeds and the pointer stays null.
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::GET_EXTRA_CHAIN_CERTS, 1, &chain), 1);
  EXPECT_EQ(chain, nullptr);
  // The context takes the certificate over without copying it, so the test never frees it and must
  // not use it once the chain is cleared.
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::EXTRA_CHAIN_CERT, 0, cert), 1);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::GET_EXTRA_CHAIN_CERTS, 0, &chain), 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(sk_X509_num(chain), 1);
  EXPECT_EQ(sk_X509_value(chain, 0), cert);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::CLEAR_EXTRA_CHAIN_CERTS, 0, nullptr), 1);
  EXPECT_EQ(m.ctx->extra_certs, nullptr);
}

// These callbacks do nothing; the tests check only that their addresses are stored.
void debug_cb(SSL *, int, int, const unsigned char *, int, void *) {}
int servername_cb(SSL *, int *, void *) { return 0; }
int status_cb(SSL *, void *) { return 0; }
int ticket_evp_cb(SSL *, unsigned char *, unsigned char *, EVP_CIPHER_CTX *, EVP_MAC_CTX *, int) { return 0; }
// Turns a callback of any signature into the plain function pointer that the callback commands
// take. Such a pointer must be cast back to its real type before it is called.
template <class F>
void (*generic(F f))(void) {
  return reinterpret_cast<void (*)(void)>(f);
}

TEST(VersionThreeControl, CallbacksStored) {
  qtest::Made m;
  EXPECT_EQ(SSL_callback_ctrl(m.ssl, c::SET_TLSEXT_DEBUG_CB, generic(debug_cb)), 1);
  EXPECT_EQ(m.sc()->ext.debug_cb, debug_cb);
  int arg = 0;
  // The argument is a data pointer, so it goes through the ordinary control call, while the
  // function itself needs the callback one.
  EXPECT_EQ(SSL_control(m.ssl, c::SET_TLSEXT_DEBUG_ARG, 0, &arg), 1);
  EXPECT_EQ(m.sc()->ext.debug_arg, &arg);
  EXPECT_EQ(SSL_control(m.ssl, c::SET_MSG_CALLBACK_ARG, 0, &arg), 1);
  EXPECT_EQ(m.sc()->msg_callback_arg, &arg);

  EXPECT_EQ(SSL_CTX_callback_ctrl(m.ctx, c::SET_TLSEXT_SERVERNAME_CB, generic(servername_cb)), 1);
  EXPECT_EQ(m.ctx->ext.servername_cb, servername_cb);
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::SET_TLSEXT_SERVERNAME_ARG, 0, &arg), 1);
  EXPECT_EQ(m.ctx->ext.servername_arg, &arg);
  EXPECT_EQ(SSL_CTX_callback_ctrl(m.ctx, c::SET_TLSEXT_STATUS_REQ_CB, generic(status_cb)), 1);
  krvn_ssl_status_cb got = nullptr;
  EXPECT_EQ(SSL_CTX_control(m.ctx, c::GET_TLSEXT_STATUS_REQ_CB, 0, &got), 1);
  EXPECT_EQ(got, status_cb);
  // A function of another signature will do here, since the pointer is only stored and compared.
  EXPECT_EQ(SSL_CTX_callback_ctrl(m.ctx, c::SET_TLSEXT_TICKET_KEY_CB, generic(status_cb)), 1);
  EXPECT_EQ(m.ctx->ext.ticket_key_cb, generic(status_cb));
  EXPECT_EQ(SSL_CTX_set_tlsext_ticket_key_evp_cb(m.ctx, ticket_evp_cb), 1);
  EXPECT_EQ(m.ctx->ext.ticket_key_evp_cb, generic(ticket_evp_cb));
  for (int cmd : {c::SET_SRP_USERNAME_CB, c::SET_SRP_VERIFY_PARAM_CB, c::SET_SRP_GIVE_CLIENT_PWD_CB}) {
    // Cleared on every pass, so each of the three setters has to turn SRP on by itself.
    m.ctx->srp_ctx.srp_Mask = 0;
    EXPECT_EQ(SSL_CTX_callback_ctrl(m.ctx, cmd, generic(status_cb)), 1);
    EXPECT_EQ(m.ctx->srp_ctx.srp_Mask, SSL_kSRP);
  }
  // A command number that no slot knows is answered with 0.
  EXPECT_EQ(SSL_CTX_callback_ctrl(m.ctx, 9999, generic(status_cb)), 0);
}

}  // namespace
