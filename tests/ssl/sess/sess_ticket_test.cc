// Received session tickets, over tickets Nettle sealed under fixed keys
// (tests/vectors/ssl/sess/tickets.txt): what each comes to with the
// context's own keys and with the application's ticket-key callbacks, the
// decrypt-ticket callback's answers, the renewal rule, and the ClientHello
// entry feeding the server's previous session.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/hmac.h"
#include "tests/ssl/sess/sess_der.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using qtest::Bytes;
using qtest::Endpoint;

using qtest::ticket;
using qtest::ticket_case;

// The ticket with one bit of byte `at` flipped; negative counts from the end.
Bytes flipped(Bytes t, long at, unsigned char bit = 1) {
  // With at = -1 the index is size() - 1. at() throws when the position lies outside the ticket.
  t.at(at < 0 ? t.size() - static_cast<size_t>(-at) : static_cast<size_t>(at)) ^= bit;
  return t;
}

// A server whose context holds the keys the tickets were sealed under.
struct Server : Endpoint {
  // Replaces the keys the context made itself. The check is an EXPECT because a constructor cannot
  // use gtest's ASSERT macros, which return from the function.
  explicit Server(const SSL_METHOD *method = tlsv1_2_server_method()) : Endpoint(method) {
    Bytes keys = qtest::ticket_key_block();
    EXPECT_EQ(SSL_CTX_control(ctx, krvn::ssl::ctrl::SET_TLSEXT_TICKET_KEYS, static_cast<long>(keys.size()),
                           keys.data()),
              1);
  }
  // Without an id the length passed is 0, and the ticket's own session id then stays in the
  // session.
  int decrypt(const Bytes &t, SSL_SESSION **sess, const Bytes &id = {}) {
    return tls_decrypt_ticket(sc, t.data(), t.size(), id.data(), id.size(), sess);
  }
};

// The session is kept only as a flag, since run frees it before it returns.
struct Outcome {
  int result;
  bool session;
  int ticket_expected;
};

// Clears ticket_expected first, so the value in the outcome comes from this decrypt and not from
// an earlier one on the same connection. The session is freed here on each result, fatal ones
// included, because a refusal can still hand one back.
Outcome run(Server &s, const Bytes &t) {
  SSL_SESSION *sess = nullptr;
  s.sc->ticket_expected = 0;
  const int r = s.decrypt(t, &sess);
  const Outcome o{r, sess != nullptr, s.sc->ticket_expected};
  SSL_SESSION_free(sess);
  return o;
}

TEST(Ticket, OwnKeysOpenAGoodTicket) {
  Server s;
  SSL_SESSION *sess = nullptr;
  const Bytes id(32, 0x5A);
  ASSERT_EQ(s.decrypt(ticket("session"), &sess, id), SSL_TICKET_SUCCESS);
  ASSERT_NE(sess, nullptr);
  EXPECT_EQ(s.sc->ticket_expected, 0) << "a good TLS 1.2 ticket is kept";
  EXPECT_EQ(Bytes(sess->session_id, sess->session_id + sess->session_id_length), id)
      << "the ClientHello's id replaces the ticket's";
  // The decrypt put the ClientHello's id into the session, so its encoding would differ from the
  // plaintext. Writing back the ticket's id, bytes 0x10 to 0x2F, makes the two comparable.
  sess->session_id_length = 32;
  for (unsigned i = 0; i < 32; ++i) sess->session_id[i] = static_cast<unsigned char>(0x10 + i);
  EXPECT_EQ(qtest::encode_session(sess), qtest::unhex(ticket_case("session").at("Plain")));
  SSL_SESSION_free(sess);

  // Without an id the ticket's own id stays.
  ASSERT_EQ(s.decrypt(ticket("every field"), &sess), SSL_TICKET_SUCCESS);
  EXPECT_EQ(qtest::encode_session(sess), qtest::unhex(ticket_case("every field").at("Plain")));
  SSL_SESSION_free(sess);
}

TEST(Ticket, OwnKeysInTls13AlwaysRenew) {
  Server s(tlsv1_3_server_method());
  // The ticket that a TLS 1.2 server keeps in the test above, so the changed result comes from the
  // protocol version.
  const Outcome o = run(s, ticket("session"));
  EXPECT_EQ(o.result, SSL_TICKET_SUCCESS_RENEW);
  EXPECT_TRUE(o.session);
  EXPECT_EQ(o.ticket_expected, 1);
}

TEST(Ticket, UnusableTicketsAskForANewOne) {
  const Bytes good = ticket("session");
  // The layout is a 16-byte name, a 16-byte IV, the ciphertext and a 32-byte MAC. So 31 bytes
  // cannot hold even name and IV, 64 bytes leave no ciphertext, byte 40 is the ninth ciphertext
  // byte, and byte 0 belongs to the key name.
  const struct {
    const char *what;
    Bytes ticket;
    int result;
  } cases[] = {
      {"empty", {}, SSL_TICKET_EMPTY},
      {"31 bytes", Bytes(good.begin(), good.begin() + 31), SSL_TICKET_NO_DECRYPT},
      {"name and IV and MAC only", Bytes(good.begin(), good.begin() + 64), SSL_TICKET_NO_DECRYPT},
      {"last byte flipped", flipped(good, -1), SSL_TICKET_NO_DECRYPT},
      {"ciphertext flipped", flipped(good, 40), SSL_TICKET_NO_DECRYPT},
      {"other key name", flipped(good, 0, 0x80), SSL_TICKET_NO_DECRYPT},
      {"broken padding", ticket("broken padding"), SSL_TICKET_NO_DECRYPT},
      {"bytes after the session", ticket("bytes after the session"), SSL_TICKET_NO_DECRYPT},
      {"not a session", ticket("not a session"), SSL_TICKET_NO_DECRYPT},
  };
  Server s;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = run(s, c.ticket);
    EXPECT_EQ(o.result, c.result);
    EXPECT_FALSE(o.session);
    EXPECT_EQ(o.ticket_expected, 1);
    // Peeking leaves the queue as it is, so an error left by one case would also show in the cases
    // after it.
    EXPECT_EQ(ERR_peek_error(), 0u) << "an unusable ticket leaves no error";
  }
}

// With a session-secret callback on TLS 1.2 that callback decides: the
// ticket is not opened and no new ticket is promised.
TEST(Ticket, SessionSecretCallbackDecidesBeforeTls13) {
  Server s;
  // The ticket is the one the server's own keys open in the first test, so the refusal comes from
  // this callback being set. The lambda captures nothing, which lets it convert to a plain
  // function pointer.
  s.sc->session_secret_cb = [](SSL *, void *, int *, KORVANE_STACK_OF(SSL_CIPHER) *, const SSL_CIPHER **, void *) {
    return 0;
  };
  const Outcome o = run(s, ticket("session"));
  EXPECT_EQ(o.result, SSL_TICKET_NO_DECRYPT);
  EXPECT_EQ(o.ticket_expected, 0);
}

// ---- the application's ticket-key callbacks ----

int g_key_calls;
// What both key callbacks return. They are plain functions and cannot capture, so the test sets
// this before each run and reads the call count after it.
int g_key_answer;

// The cipher key starts at byte 48 of the block, after 16 bytes of name and 32 of HMAC key. The
// fetched cipher is released once the context is set up; the context keeps what it needs for the
// decryption that follows the callback's return.
void load_keys(EVP_CIPHER_CTX *ctx, const unsigned char *iv) {
  const Bytes keys = qtest::ticket_key_block();
  EVP_CIPHER *aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  EXPECT_EQ(EVP_DecryptInit_ex(ctx, aes, nullptr, keys.data() + 48, iv), 1);
  EVP_CIPHER_free(aes);
}

// Runs while a ticket is being opened, so enc must be 0 and the name must be the one stored in the
// ticket. An answer of 0 or below returns before either context is set up; 1 and 2 need both the
// MAC and the cipher ready.
int evp_key_cb(SSL *, unsigned char name[16], unsigned char iv[16], EVP_CIPHER_CTX *ctx, EVP_MAC_CTX *hctx,
               int enc) {
  ++g_key_calls;
  EXPECT_EQ(enc, 0);
  EXPECT_EQ(Bytes(name, name + 16), qtest::unhex(ticket_case("keys").at("KeyName")));
  if (g_key_answer <= 0) return g_key_answer;
  Bytes keys = qtest::ticket_key_block();
  // A writable array, because the parameter constructor takes a non-const char pointer. The length
  // 0 in the next line makes it measure the string itself.
  char digest[] = "SHA256";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("digest", digest, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_MAC_init(hctx, keys.data() + 16, 32, params), 1);
  load_keys(ctx, iv);
  return g_key_answer;
}

// The older callback shape, which receives an HMAC_CTX in place of the EVP_MAC_CTX. The answers
// mean the same as in evp_key_cb, so one table serves both.
int legacy_key_cb(SSL *, unsigned char *, unsigned char *iv, EVP_CIPHER_CTX *ctx, HMAC_CTX *hctx, int) {
  ++g_key_calls;
  if (g_key_answer <= 0) return g_key_answer;
  const Bytes keys = qtest::ticket_key_block();
  EXPECT_EQ(HMAC_Init_ex(hctx, keys.data() + 16, 32, EVP_get_digestbyname("SHA256"), nullptr), 1);
  load_keys(ctx, iv);
  return g_key_answer;
}

TEST(Ticket, ApplicationKeysThroughEitherCallback) {
  // The callback's answer decides more than the keys: 1 accepts, 2 accepts and asks for renewal, 0
  // counts as a key that is not known, and a negative value is fatal.
  const struct {
    int answer;
    int result;
  } answers[] = {
      {1, SSL_TICKET_SUCCESS},
      {2, SSL_TICKET_SUCCESS_RENEW},
      {0, SSL_TICKET_NO_DECRYPT},
      {-1, SSL_TICKET_FATAL_ERR_OTHER},
  };
  for (bool legacy : {false, true}) {
    Server s;
    // The context's own keys must not be the ones that open the ticket.
    s.ctx->ext.tick_key_name[0] ^= 1;
    // The older callback is written straight into the context through the generic function type,
    // while the newer one goes through its setter. Each server gets just one of them.
    if (legacy)
      s.ctx->ext.ticket_key_cb = reinterpret_cast<krvn_ssl_generic_cb>(legacy_key_cb);
    else
      ASSERT_EQ(SSL_CTX_set_tlsext_ticket_key_evp_cb(s.ctx, evp_key_cb), 1);
    for (const auto &a : answers) {
      SCOPED_TRACE(std::string(legacy ? "legacy " : "envelope ") + std::to_string(a.answer));
      g_key_calls = 0;
      g_key_answer = a.answer;
      const Outcome o = run(s, ticket("session"));
      EXPECT_EQ(o.result, a.result);
      // Relies on the two success codes being the highest results used here, so the comparison is
      // true for exactly the rows that yield a session.
      EXPECT_EQ(o.session, a.result >= SSL_TICKET_SUCCESS);
      EXPECT_EQ(g_key_calls, 1);
    }
    // Too short for a ticket: no callback, no cryptography.
    g_key_calls = 0;
    // 31 bytes is one short of key name plus IV, so there is nothing complete to hand to a
    // callback.
    EXPECT_EQ(run(s, Bytes(31, 0x31)).result, SSL_TICKET_NO_DECRYPT);
    EXPECT_EQ(g_key_calls, 0);
  }
}

// ---- the decrypt-ticket callback ----

struct Decision {
  // The only input; the test sets it before a run. The seen fields are written by decide for the
  // test to read afterwards.
  int answer;
  int seen_status;
  bool seen_session;
  size_t seen_keyname_length;
};

// Stores what it was told and returns the prepared answer. It does not free the session, not even
// when the answer is to ignore the ticket.
int decide(SSL *, SSL_SESSION *ss, const unsigned char *, size_t keyname_length, int status, void *arg) {
  auto *d = static_cast<Decision *>(arg);
  d->seen_status = status;
  d->seen_session = ss != nullptr;
  d->seen_keyname_length = keyname_length;
  return d->answer;
}

TEST(Ticket, DecryptCallbackAnswers) {
  // Only the MAC's last byte differs, so the key name is intact and the failure comes from the
  // MAC.
  const Bytes undecryptable = flipped(ticket("session"), -1);
  // Each row holds the outcome for a ticket that opens and for one that does not. Abort on a good
  // ticket still hands the session to the caller, who must free it. Either use answer is fatal for
  // the bad ticket, as there is no session to use. The last row is a value that is none of the
  // named answers, and it ends as abort does.
  const struct {
    int answer;
    Outcome good;
    Outcome bad;
  } cases[] = {
      {SSL_TICKET_RETURN_ABORT, {SSL_TICKET_FATAL_ERR_OTHER, true, 0}, {SSL_TICKET_FATAL_ERR_OTHER, false, 0}},
      {SSL_TICKET_RETURN_IGNORE, {SSL_TICKET_NONE, false, 0}, {SSL_TICKET_NONE, false, 0}},
      {SSL_TICKET_RETURN_IGNORE_RENEW, {SSL_TICKET_NO_DECRYPT, false, 1}, {SSL_TICKET_NO_DECRYPT, false, 1}},
      {SSL_TICKET_RETURN_USE, {SSL_TICKET_SUCCESS, true, 0}, {SSL_TICKET_FATAL_ERR_OTHER, false, 0}},
      {SSL_TICKET_RETURN_USE_RENEW, {SSL_TICKET_SUCCESS_RENEW, true, 1}, {SSL_TICKET_FATAL_ERR_OTHER, false, 0}},
      {7, {SSL_TICKET_FATAL_ERR_OTHER, true, 0}, {SSL_TICKET_FATAL_ERR_OTHER, false, 0}},
  };
  Server s;
  Decision d{};
  s.ctx->decrypt_ticket_cb = decide;
  // The context keeps the address of d, so d has to outlive the runs; the loop assigns new values
  // to the same object.
  s.ctx->ticket_cb_data = &d;
  for (const auto &c : cases) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    // The seen fields start with values the callback must change, so a callback that was not
    // called fails the checks. For the bad ticket below, seen_session starts as true for the same
    // reason.
    d = Decision{c.answer, -1, false, 0};
    Outcome o = run(s, ticket("session"));
    EXPECT_EQ(d.seen_status, SSL_TICKET_SUCCESS);
    EXPECT_TRUE(d.seen_session);
    EXPECT_EQ(d.seen_keyname_length, 16u);
    EXPECT_EQ(o.result, c.good.result);
    EXPECT_EQ(o.session, c.good.session);
    EXPECT_EQ(o.ticket_expected, c.good.ticket_expected);

    d = Decision{c.answer, -1, true, 0};
    o = run(s, undecryptable);
    EXPECT_EQ(d.seen_status, SSL_TICKET_NO_DECRYPT);
    EXPECT_FALSE(d.seen_session);
    EXPECT_EQ(o.result, c.bad.result);
    EXPECT_EQ(o.session, c.bad.session);
    EXPECT_EQ(o.ticket_expected, c.bad.ticket_expected);
  }
  // An empty ticket is put to the callback too, with no key name.
  d = Decision{SSL_TICKET_RETURN_IGNORE_RENEW, -1, true, 99};
  // The answer that turned the other tickets into SSL_TICKET_NO_DECRYPT leaves an empty one as
  // SSL_TICKET_EMPTY.
  EXPECT_EQ(run(s, {}).result, SSL_TICKET_EMPTY);
  EXPECT_EQ(d.seen_status, SSL_TICKET_EMPTY);
  EXPECT_EQ(d.seen_keyname_length, 0u);
}

// ---- the ClientHello entry and the previous session ----

struct Hello {
  // Copies the ticket into body, then points the extension at that copy and the message at exts.
  // These pointers lead into the object itself, so a Hello must not be copied or moved.
  explicit Hello(const Bytes &t, bool present = true) : body(t) {
    packet_buf_init(&exts[TLSEXT_IDX_session_ticket].data, body.data(), body.size());
    exts[TLSEXT_IDX_session_ticket].present = present ? 1 : 0;
    msg.pre_proc_exts = exts;
    // Must equal the length of exts, which is indexed by the TLSEXT_IDX values.
    msg.pre_proc_exts_len = 29;
  }
  Bytes body;
  RAW_EXTENSION exts[29] = {};
  CLIENTHELLO_MSG msg{};
};

TEST(Ticket, FromTheClientHello) {
  Server s;
  SSL_SESSION *sess = nullptr;
  {
    Hello absent(ticket("session"), false);
    // Preset to 1 to show that a missing extension clears the flag and does not just leave it
    // alone.
    s.sc->ticket_expected = 1;
    EXPECT_EQ(tls_get_ticket_from_client(s.sc, &absent.msg, &sess), SSL_TICKET_NONE);
    EXPECT_EQ(s.sc->ticket_expected, 0);
  }
  Hello hello(ticket("session"));
  // Each refusal below is set up alone and undone before the next. The final call with everything
  // restored succeeds, so each refusal came from its own setting.
  s.sc->options |= SSL_OP_NO_TICKET;
  EXPECT_EQ(tls_get_ticket_from_client(s.sc, &hello.msg, &sess), SSL_TICKET_NONE);
  s.sc->options &= ~SSL_OP_NO_TICKET;
  // From security level 3 the default callback refuses tickets.
  s.sc->cert->sec_level = 3;
  EXPECT_EQ(tls_get_ticket_from_client(s.sc, &hello.msg, &sess), SSL_TICKET_NONE);
  s.sc->cert->sec_level = 2;
  s.sc->version = SSL3_VERSION;
  EXPECT_EQ(tls_get_ticket_from_client(s.sc, &hello.msg, &sess), SSL_TICKET_NONE);
  s.sc->version = TLS1_2_VERSION;
  EXPECT_EQ(tls_get_ticket_from_client(s.sc, &hello.msg, &sess), SSL_TICKET_SUCCESS);
  ASSERT_NE(sess, nullptr);
  SSL_SESSION_free(sess);
}

TEST(Ticket, PreviousSessionResumesFromTicket) {
  Server s;
  // Says the client sent no extended master secret. In TLS 1.2 a session resumes only if old and
  // new handshake agree on that extension.
  s.sc->s3.flags &= ~TLS1_FLAGS_RECEIVED_EXTMS;
  // The ticket's session fits the connection (version, empty id context)
  // but has expired; the host's Nettle test resumes a fresh one.
  Hello hello(ticket("session"));
  const int r = ssl_get_prev_session(s.sc, &hello.msg);
  // The fixture's session started in 2023 with two hours to live: expired,
  // so a full handshake with a fresh ticket follows.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s.sc->ticket_expected, 1);
  EXPECT_EQ(s.ctx->stats.sess_timeout, 1);

  // A ticket the application refuses as fatal ends the handshake.
  Decision d{SSL_TICKET_RETURN_ABORT, -1, false, 0};
  s.ctx->decrypt_ticket_cb = decide;
  s.ctx->ticket_cb_data = &d;
  // The same expired ticket gave 0 above and gives -1 here: the callback's abort comes before the
  // expiry check and ends the handshake with an alert.
  EXPECT_EQ(ssl_get_prev_session(s.sc, &hello.msg), -1);
  EXPECT_EQ(s.alert(), SSL_AD_INTERNAL_ERROR);
  // Empties the error queue, since a later test in this process may check that no error is
  // present.
  ERR_clear_error();
}

}  // namespace
