// The server's application callbacks after the ClientHello, through whole
// handshakes between our client and our server: the certificate callback
// choosing the certificate, asking to be called again, refusing; OCSP
// stapling from the server's status callback to the client's; ALPN
// selection with and without overlap; the SRP user-name callback setting
// the user's verifier; the client-hello callback asking again and failing;
// and callbacks of both sides written as 68k code, run in the emulation.
// Each row ends in a finished handshake or in the alert and reason it
// names; a pause is a stop with the kind the application is told, and the
// next call resumes where it stopped.
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/crypto_str.h"
#include "include/korvane/srp.h"
#include "include/korvane/sslerr.h"
#include "platform/exec/exec_control.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/handshake/stepped_pair.h"

namespace {

using namespace qtest::hs;
namespace c = krvn::ssl::ctrl;

// Shared fixture for the rows below. It adds an empty error queue to the runtime set-up, so that
// an entry left by an earlier test is not taken for the reason a handshake failed here.
class Callbacks : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
  }
};

// `none` stands for a handshake that both sides finish; the other two name the side that must
// fail.
enum class Side { none, client, server };

// What a row ends in: the pauses the server made (each with `pause_kind`),
// then either both sides done or one side failed with its reason, having
// sent the alert the other side read.
struct Expected {
  // Stops of the row's pause kind before the final outcome; it must be 0 when the test passes
  // kNoPause.
  int pauses;
  Side failing;
  int reason;
  // Compared only when a side fails. Rows that succeed write -1 here and 0 for the reason, and
  // run_and_check returns before looking at either.
  int alert;
};
// Passed as the pause kind by tests that expect no pause: the loop in run_and_check then ends at
// the first stop, whatever its kind.
constexpr int kNoPause = SSL_ERROR_NONE;

// Drives the pair from stop to stop, counting the stops at which the server reports `pause_kind`,
// and compares the last outcome with the row. With answers {-1, -1, 1} the first two runs stop in
// a pause and the third finishes, so the count is 2.
void run_and_check(Pair &p, int pause_kind, const Expected &e) {
  // Both sides must be watched before the first step, or an alert sent during the handshake would
  // be missed.
  AlertLog::watch(p.client());
  AlertLog::watch(p.server());
  Outcome o;
  int pauses = 0;
  for (;;) {
    run_until_stop(p.client(), p.server(), o);
    // The cap ends a run whose callback keeps asking: the ninth pause is still counted, the next
    // stop breaks out, and the comparison of the counts then fails instead of the test hanging.
    if (pause_kind == kNoPause || o.server.kind != pause_kind || pauses > 8) break;
    pauses++;
  }
  EXPECT_EQ(pauses, e.pauses);
  // Taken before the log forgets the two connections, and ahead of the early return below, so that
  // success and failure both leave no entry behind for a connection about to be freed.
  const AlertLog::Seen cs = AlertLog::of(p.client()), ss = AlertLog::of(p.server());
  AlertLog::forget(p.client());
  AlertLog::forget(p.server());
  if (e.failing == Side::none) {
    EXPECT_TRUE(o.client.done && o.server.done) << "client kind " << o.client.kind << " reason " << o.client.reason
                                                << ", server kind " << o.server.kind << " reason " << o.server.reason;
    // EXPECT_TRUE does not leave the function, so the condition is tested again: application data
    // can be exchanged only over a finished handshake.
    if (o.client.done && o.server.done) {
      EXPECT_TRUE(p.exchange());
    }
    return;
  }
  // From here one side must have failed. `failed` is the side the row names and `other` its peer,
  // which must have read the alert and must not believe itself done.
  const SideState &failed = e.failing == Side::client ? o.client : o.server;
  const SideState &other = e.failing == Side::client ? o.server : o.client;
  EXPECT_EQ(failed.kind, SSL_ERROR_SSL);
  // The outcome holds a bare reason code; packing it with the SSL library number makes it a full
  // error code whose text can be printed.
  EXPECT_EQ(failed.reason, e.reason) << ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, failed.reason));
  // The alert is checked at both ends: as sent by the failing side here, and as read by the peer
  // on the next line.
  EXPECT_EQ((e.failing == Side::client ? cs : ss).sent, e.alert);
  EXPECT_EQ((e.failing == Side::client ? ss : cs).read, e.alert);
  EXPECT_FALSE(other.done);
}

const char *version_name(int v) { return v == TLS1_3_VERSION ? "TLS 1.3" : "TLS 1.2"; }

// --- The certificate callback ---------------------------------------------

// Each call takes the next answer; an answer of 1 installs the certificate
// the row chose on the connection.
struct CertChoice {
  // Scripted return values, one for each call: 1 goes on, 0 refuses, -1 pauses the handshake so
  // that the callback is called again.
  std::vector<int> answers;
  // Borrowed, like the key: the test's own smart pointers keep both alive for longer than the
  // connections.
  X509 *cert = nullptr;
  EVP_PKEY *key = nullptr;
  size_t calls = 0;
};

// Plays the script from `arg`. The call is counted before any return, so pauses and refusals count
// too, and nothing is installed on the connection unless the answer is 1.
int choose_certificate(SSL *s, void *arg) {
  auto *c = static_cast<CertChoice *>(arg);
  // Calls beyond the end of the script get 1, so an unexpected extra call does not read past the
  // vector; it shows up in the call count instead.
  const int answer = c->calls < c->answers.size() ? c->answers[c->calls] : 1;
  c->calls++;
  if (answer != 1) return answer;
  // Success needs both the certificate and its key in place; if either is not accepted the
  // callback answers 0, which the handshake treats as a refusal.
  return SSL_use_certificate(s, c->cert) == 1 && SSL_use_PrivateKey(s, c->key) == 1 ? 1 : 0;
}

struct CertRow {
  const char *name;
  std::vector<int> answers;
  Expected expected;
};

// The server has no certificate of its own: what the client verifies is the
// one the callback installed.
TEST_F(Callbacks, CertificateCallbackChoosesPausesAndRefuses) {
  // A refusal gives the same reason and alert whether it comes at once or after a pause; what
  // differs between those two rows is the pause count.
  const CertRow rows[] = {
      {"installs the ECDSA certificate", {1}, {0, Side::none, 0, -1}},
      {"asks twice to be called again", {-1, -1, 1}, {2, Side::none, 0, -1}},
      {"refuses", {0}, {0, Side::server, SSL_R_CERT_CB_ERROR, SSL_AD_INTERNAL_ERROR}},
      {"asks again, then refuses", {-1, 0}, {1, Side::server, SSL_R_CERT_CB_ERROR, SSL_AD_INTERNAL_ERROR}},
  };
  X509Ptr cert(read_cert(kEcCert));
  KeyPtr key(read_key(kEcKey));
  ASSERT_TRUE(cert && key);
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    for (const CertRow &row : rows) {
      SCOPED_TRACE(std::string(version_name(version)) + ": " + row.name);
      // No certificate and key are given here, so a handshake that finishes proves that the
      // callback's choice was used.
      Contexts x(nullptr, nullptr);
      x.both(set_version, version);
      // The client trusts the very certificate the callback will install; without this the verify
      // result checked at the end could not be X509_V_OK.
      EXPECT_TRUE(trust(x.client.get(), kEcCert));
      CertChoice choice{row.answers, cert.get(), key.get()};
      // The context is given the address of `choice`, which therefore has to outlive the pair; it
      // is declared before `p` and so destroyed after it.
      SSL_CTX_set_cert_cb(x.server.get(), choose_certificate, &choice);
      Pair p(x.client.get(), x.server.get());
      run_and_check(p, SSL_ERROR_WANT_X509_LOOKUP, row.expected);
      // A pause costs one call and the deciding answer one more: {-1, -1, 1} makes 2 pauses and 3
      // calls, {0} makes 0 pauses and 1 call.
      EXPECT_EQ(choice.calls, row.expected.pauses + 1u);
      if (row.expected.failing != Side::none) continue;
      X509Ptr peer(SSL_get1_peer_certificate(p.client()));
      ASSERT_NE(peer, nullptr);
      // The peer's certificate was parsed from the handshake and is another object than `cert`, so
      // the encodings are compared, not the pointers.
      EXPECT_EQ(der_of(peer.get()), der_of(cert.get()));
      EXPECT_EQ(SSL_get_verify_result(p.client()), X509_V_OK);
    }
  }
}

// --- OCSP stapling ------------------------------------------------------------

const std::vector<unsigned char> kResponse = {0x30, 0x03, 0x0a, 0x01, 0x00, 's', 't', 'a', 'p', 'l', 'e', 'd'};

// One object serves both callbacks of a handshake: the script for each side, the call counts, and
// what reached the client.
struct Stapling {
  Stapling(int server, int client) : server_answer(server), client_answer(client) {}
  int server_answer;  // what the server's callback returns
  int client_answer;  // and the client's
  int server_calls = 0, client_calls = 0;
  std::vector<unsigned char> seen;  // the response the client's callback read
  // Set by client_status on its call; it means nothing until client_calls is at least 1.
  bool seen_none = false;
};

// Attaches kResponse to the connection only when the scripted answer is SSL_TLSEXT_ERR_OK; for the
// other answers it sets no response and just returns the answer.
int server_status(SSL *s, void *arg) {
  auto *st = static_cast<Stapling *>(arg);
  st->server_calls++;
  if (st->server_answer == SSL_TLSEXT_ERR_OK) {
    // The response is handed over as a heap copy made with the library's allocator, since
    // kResponse itself is a constant shared by the tests. Nothing here frees the copy after a
    // successful call.
    void *copy = KRVN_memdup(kResponse.data(), kResponse.size());
    if (SSL_control(s, c::SET_TLSEXT_STATUS_REQ_OCSP_RESP, static_cast<long>(kResponse.size()), copy) != 1) return -1;
  }
  return st->server_answer;
}

// Records what was stapled, then returns the scripted verdict: 1 accepts, 0 refuses the response,
// and a negative value reports that the callback itself failed.
int client_status(SSL *s, void *arg) {
  auto *st = static_cast<Stapling *>(arg);
  st->client_calls++;
  unsigned char *resp = nullptr;
  const long n = SSL_control(s, c::GET_TLSEXT_STATUS_REQ_OCSP_RESP, 0, &resp);
  // A negative length or a null pointer both count as no response. The test must come before the
  // copy below, which uses `n` as a length.
  st->seen_none = n < 0 || resp == nullptr;
  if (!st->seen_none) st->seen.assign(resp, resp + n);
  return st->client_answer;
}

// The callback and its argument are installed by two separate controls. The function goes through
// the callback variant, cast to the generic function type, because the plain control takes a data
// pointer.
void set_status_cb(SSL_CTX *ctx, int (*cb)(SSL *, void *), Stapling *arg) {
  EXPECT_EQ(SSL_CTX_callback_ctrl(ctx, c::SET_TLSEXT_STATUS_REQ_CB, reinterpret_cast<void (*)(void)>(cb)), 1);
  EXPECT_EQ(SSL_CTX_control(ctx, c::SET_TLSEXT_STATUS_REQ_CB_ARG, 0, arg), 1);
}

struct StatusRow {
  const char *name;
  int server_answer, client_answer;
  bool stapled;  // what the client's callback sees
  Expected expected;
};

// The two answers vary independently of each other, so the rows separate a response refused by the
// client from a callback that fails on either side. When the server has none, the client's
// callback still runs and its answer of 1 lets the handshake finish.
TEST_F(Callbacks, StatusCallbackStaplesTheResponseTheClientJudges) {
  const StatusRow rows[] = {
      {"stapled and accepted", SSL_TLSEXT_ERR_OK, 1, true, {0, Side::none, 0, -1}},
      {"stapled and refused", SSL_TLSEXT_ERR_OK, 0, true,
       {0, Side::client, SSL_R_INVALID_STATUS_RESPONSE, SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE}},
      {"client callback fails", SSL_TLSEXT_ERR_OK, -1, true,
       {0, Side::client, SSL_R_OCSP_CALLBACK_FAILURE, SSL_AD_INTERNAL_ERROR}},
      {"server has none", SSL_TLSEXT_ERR_NOACK, 1, false, {0, Side::none, 0, -1}},
      {"server callback fails", SSL_TLSEXT_ERR_ALERT_FATAL, 1, false,
       {0, Side::server, SSL_R_CLIENTHELLO_TLSEXT, SSL_AD_INTERNAL_ERROR}},
  };
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    for (const StatusRow &row : rows) {
      SCOPED_TRACE(std::string(version_name(version)) + ": " + row.name);
      Contexts x(kRsaCert, kRsaKey);
      x.both(set_version, version);
      Stapling st(row.server_answer, row.client_answer);
      set_status_cb(x.server.get(), server_status, &st);
      set_status_cb(x.client.get(), client_status, &st);
      Pair p(x.client.get(), x.server.get());
      // The request is made on the connection, before the first step, so that it goes out in the
      // ClientHello.
      EXPECT_EQ(SSL_control(p.client(), c::SET_TLSEXT_STATUS_REQ_TYPE, TLSEXT_STATUSTYPE_ocsp, nullptr), 1);
      run_and_check(p, kNoPause, row.expected);
      EXPECT_EQ(st.server_calls, 1);
      // When the server's callback fails, the handshake ends on the server's side, so nothing is
      // asserted about the client's callback.
      if (row.expected.failing == Side::server) continue;
      EXPECT_EQ(st.client_calls, 1);
      EXPECT_EQ(st.seen_none, !row.stapled);
      if (row.stapled) {
        EXPECT_EQ(st.seen, kResponse);
      }
    }
  }
}

// A client that asks for no status never makes the server's callback run.
TEST_F(Callbacks, StatusCallbackNotAskedWithoutARequest) {
  Contexts x(kRsaCert, kRsaKey);
  Stapling st(SSL_TLSEXT_ERR_OK, 1);
  set_status_cb(x.server.get(), server_status, &st);
  // The same server callback as above is installed, but the client's connection is left without a
  // status type, and that is the difference under test.
  Pair p(x.client.get(), x.server.get());
  run_and_check(p, kNoPause, {0, Side::none, 0, -1});
  EXPECT_EQ(st.server_calls, 0);
}

// --- ALPN selection -------------------------------------------------------------

const unsigned char kClientProtos[] = "\x02h2\x08http/1.1";

// The server's preferences and what to answer when the client offers none of them: a fatal alert,
// or going on without a protocol.
struct AlpnChoice {
  std::string server_protos;  // in wire form
  int on_no_overlap;
  int calls = 0;
};

// Passes the server's list first, so its order decides. With spdy/3 then http/1.1 against the
// client's h2 then http/1.1, spdy/3 finds no match and http/1.1 is chosen, with length 8.
int select_alpn(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in, unsigned int inlen,
                void *arg) {
  auto *a = static_cast<AlpnChoice *>(arg);
  a->calls++;
  unsigned char *chosen = nullptr;
  const auto *server = reinterpret_cast<const unsigned char *>(a->server_protos.data());
  // The return value tells whether there was an overlap, so `out` is left alone until it has been
  // checked.
  if (SSL_select_next_proto(&chosen, outlen, server, static_cast<unsigned int>(a->server_protos.size()), in, inlen) !=
      KORVANE_NPN_NEGOTIATED)
    return a->on_no_overlap;
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

struct AlpnRow {
  const char *name;
  std::string server_protos;
  int on_no_overlap;
  const char *selected;  // null: none
  Expected expected;
};

// Lists are in wire form, a length byte before each name: spdy/3 and http/1.1 take 1 + 6 + 1 + 8 =
// 16 bytes, and spdy/3 alone takes 7, the lengths given in the rows.
TEST_F(Callbacks, AlpnSelectCallbackChoosesOrRefuses) {
  const AlpnRow rows[] = {
      {"second of the client's", std::string("\x06spdy/3\x08http/1.1", 16), SSL_TLSEXT_ERR_ALERT_FATAL, "http/1.1",
       {0, Side::none, 0, -1}},
      {"no overlap, fatal", std::string("\x06spdy/3", 7), SSL_TLSEXT_ERR_ALERT_FATAL, nullptr,
       {0, Side::server, SSL_R_NO_APPLICATION_PROTOCOL, SSL_AD_NO_APPLICATION_PROTOCOL}},
      {"no overlap, not acknowledged", std::string("\x06spdy/3", 7), SSL_TLSEXT_ERR_NOACK, nullptr,
       {0, Side::none, 0, -1}},
  };
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    for (const AlpnRow &row : rows) {
      SCOPED_TRACE(std::string(version_name(version)) + ": " + row.name);
      Contexts x(kRsaCert, kRsaKey);
      x.both(set_version, version);
      AlpnChoice choice{row.server_protos, row.on_no_overlap};
      SSL_CTX_set_alpn_select_cb(x.server.get(), select_alpn, &choice);
      // Here 0 means success, unlike in most setters of this library. The size leaves out the
      // literal's closing NUL: 1 + 2 + 1 + 8 = 12 bytes.
      EXPECT_EQ(SSL_CTX_set_alpn_protos(x.client.get(), kClientProtos, sizeof kClientProtos - 1), 0);
      Pair p(x.client.get(), x.server.get());
      run_and_check(p, kNoPause, row.expected);
      EXPECT_EQ(choice.calls, 1);
      if (row.expected.failing != Side::none) continue;
      // Both ends must report the same choice, or none at all when the server did not acknowledge
      // the extension.
      for (SSL *s : {p.client(), p.server()}) {
        const unsigned char *sel = nullptr;
        unsigned int len = 0;
        SSL_get0_alpn_selected(s, &sel, &len);
        // The selected name is not NUL-terminated, so the string is built from pointer and length;
        // a null pointer is read as no protocol.
        const std::string got = sel == nullptr ? "" : std::string(reinterpret_cast<const char *>(sel), len);
        EXPECT_EQ(got, row.selected == nullptr ? "" : row.selected);
      }
    }
  }
}

// --- The SRP user-name callback -------------------------------------------------

struct SrpUsers {
  std::vector<int> retries_first;  // answers before the lookup: -1 asks again
  size_t calls = 0;
};

// The server knows one user; it derives her verifier from her password.
int look_up_user(SSL *s, int *ad, void *arg) {
  auto *u = static_cast<SrpUsers *>(arg);
  // The scripted answers are used up before any lookup. With {-1} the first call pauses and the
  // second looks the user up, which makes 2 calls in all.
  if (u->calls < u->retries_first.size()) return u->retries_first[u->calls++];
  u->calls++;
  const char *user = SSL_get_srp_username(s);
  // A missing name is treated like an unknown one: both set the alert and end the handshake.
  if (user == nullptr || std::strcmp(user, "alice") != 0) {
    *ad = SSL_AD_UNKNOWN_PSK_IDENTITY;
    return SSL3_AL_FATAL;
  }
  // The lookup's answers are not those of the other callbacks: success is SSL_ERROR_NONE, not 1.
  return SSL_set_srp_server_param_pw(s, user, "password123", "1024") == 1 ? SSL_ERROR_NONE : SSL3_AL_FATAL;
}

// The TLS alert number of bad_record_mac, which the server must send when the client's Finished
// does not decrypt.
constexpr int kBadRecordMac = 20;

struct SrpRow {
  const char *name;
  const char *user, *password;
  std::vector<int> retries_first;
  Expected expected;
};

// The last row shows that a wrong password is not noticed by the callback: the lookup succeeds,
// and the handshake fails later, on the server, when the two sides' keys turn out to differ.
TEST_F(Callbacks, SrpUserNameCallbackSetsTheVerifier) {
  const SrpRow rows[] = {
      {"known user", "alice", "password123", {}, {0, Side::none, 0, -1}},
      {"known user, asked again first", "alice", "password123", {-1}, {1, Side::none, 0, -1}},
      {"unknown user", "bob", "password123", {},
       {0, Side::server, SSL_R_PSK_IDENTITY_NOT_FOUND, SSL_AD_UNKNOWN_PSK_IDENTITY}},
      // The verifier was the server's: with a wrong password the client's
      // Finished comes under keys of another premaster.
      {"wrong password", "alice", "password124", {},
       {0, Side::server, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC, kBadRecordMac}},
  };
  for (const SrpRow &row : rows) {
    SCOPED_TRACE(row.name);
    // No certificates are needed, since the suite set below authenticates by the password; SRP
    // suites do not exist in TLS 1.3, hence the fixed version.
    Contexts x(nullptr, nullptr);
    x.both(set_version, TLS1_2_VERSION);
    for (SSL_CTX *ctx : {x.client.get(), x.server.get()})
      EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, "SRP-AES-128-CBC-SHA"), 1);
    EXPECT_EQ(SSL_CTX_set_srp_username(x.client.get(), const_cast<char *>(row.user)), 1);
    EXPECT_EQ(SSL_CTX_set_srp_password(x.client.get(), const_cast<char *>(row.password)), 1);
    SrpUsers users{row.retries_first};
    EXPECT_EQ(SSL_CTX_set_srp_username_callback(x.server.get(), look_up_user), 1);
    EXPECT_EQ(SSL_CTX_set_srp_cb_arg(x.server.get(), &users), 1);
    Pair p(x.client.get(), x.server.get());
    // A pause in the user-name callback is reported with the same kind as one in the certificate
    // callback.
    run_and_check(p, SSL_ERROR_WANT_X509_LOOKUP, row.expected);
    EXPECT_EQ(users.calls, row.retries_first.size() + 1);
    if (row.expected.failing != Side::none) continue;
    EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(p.server())), "SRP-AES-128-CBC-SHA");
    EXPECT_STREQ(SSL_get_srp_username(p.server()), "alice");
  }
}

// --- The client-hello callback --------------------------------------------------

struct HelloAnswers {
  std::vector<int> answers;
  // Used only with an answer of 0; a row without one leaves it at 0.
  int alert;
  size_t calls = 0;
};

// Plays the script as choose_certificate does, and writes the alert just when it fails, so the
// alert the client reads is the one the row chose.
int on_client_hello(SSL *, int *al, void *arg) {
  auto *h = static_cast<HelloAnswers *>(arg);
  const int answer = h->calls < h->answers.size() ? h->answers[h->calls] : 1;
  h->calls++;
  if (answer == 0) *al = h->alert;
  return answer;
}

struct HelloRow {
  const char *name;
  std::vector<int> answers;
  int alert;
  Expected expected;
};

TEST_F(Callbacks, ClientHelloCallbackAsksAgainOrFails) {
  const HelloRow rows[] = {
      {"asks twice to be called again", {-1, -1, 1}, 0, {2, Side::none, 0, -1}},
      {"fails with its alert", {0}, SSL_AD_HANDSHAKE_FAILURE,
       {0, Side::server, SSL_R_CALLBACK_FAILED, SSL_AD_HANDSHAKE_FAILURE}},
      {"asks again, then fails", {-1, 0}, SSL_AD_UNKNOWN_CA,
       {1, Side::server, SSL_R_CALLBACK_FAILED, SSL_AD_UNKNOWN_CA}},
  };
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    for (const HelloRow &row : rows) {
      SCOPED_TRACE(std::string(version_name(version)) + ": " + row.name);
      Contexts x(kRsaCert, kRsaKey);
      x.both(set_version, version);
      HelloAnswers h{row.answers, row.alert};
      SSL_CTX_set_client_hello_cb(x.server.get(), on_client_hello, &h);
      Pair p(x.client.get(), x.server.get());
      run_and_check(p, SSL_ERROR_WANT_CLIENT_HELLO_CB, row.expected);
      // The rows end their script with the deciding answer, so the calls equal its length: {-1, 0}
      // is one pause, then one failure.
      EXPECT_EQ(h.calls, row.answers.size());
    }
  }
}

// --- Callbacks written as 68k code -----------------------------------------

// An application's callback may be 68k code: each runs in the emulation,
// its arguments as words on the 68k stack. These count their calls and
// answer as the native ones above would.
QX_WORD count_and_accept(const QX_WORD *, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  return 1;
}
QX_WORD count_and_decline(const QX_WORD *, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  return 0;
}
// Arguments are read from the stack words in their C order, so word 0 is the connection. The
// callback's own last argument is not read; the state comes from `user`, given at registration.
QX_WORD staple_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  return static_cast<QX_WORD>(server_status(reinterpret_cast<SSL *>(stack[0]), user));
}
QX_WORD judge_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  return static_cast<QX_WORD>(client_status(reinterpret_cast<SSL *>(stack[0]), user));
}
// Words 0 to 4 are the connection, the two output pointers, the client's list and its length;
// select_alpn then writes its choice directly through words 1 and 2.
QX_WORD select_alpn_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  return static_cast<QX_WORD>(select_alpn(
      reinterpret_cast<SSL *>(stack[0]), reinterpret_cast<const unsigned char **>(stack[1]),
      reinterpret_cast<unsigned char *>(stack[2]), reinterpret_cast<const unsigned char *>(stack[3]),
      static_cast<unsigned int>(stack[4]), user));
}

// Routines registered with the emulation for one test, unregistered after.
class EmulatedCode {
 public:
  // Registers a routine and returns its emulated address as the callback type `F`, so it can be
  // passed to a setter just like a native function.
  template <class F>
  F add(QxEmulRoutine routine, void *user) {
    codes_.push_back(qx_emul_register(routine, user));
    return reinterpret_cast<F>(codes_.back());
  }
  // The addresses are dead after this, so an EmulatedCode must outlive the contexts and pairs that
  // call into it; the tests declare it first for that reason.
  ~EmulatedCode() {
    for (APTR c : codes_) qx_emul_unregister(c);
  }

 private:
  std::vector<APTR> codes_;
};

using ArgCb = int (*)(SSL *, void *);

// A handshake with the server's certificate, client-hello, status and ALPN
// callbacks and the client's certificate and status callbacks all 68k code;
// then one where the client has no certificate and its client-certificate
// callback, 68k code, declines to give one.
TEST_F(Callbacks, SixtyEightKCallbacksRunThroughTheEmulation) {
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    SCOPED_TRACE(version_name(version));
    EmulatedCode code;
    Contexts x(kRsaCert, kRsaKey);
    x.both(set_version, version);
    // SSL_VERIFY_PEER makes the server ask for a client certificate but, without the flag that
    // demands one, lets the handshake go on if none comes. The second handshake below depends on
    // that.
    SSL_CTX_set_verify(x.server.get(), SSL_VERIFY_PEER, nullptr);
    EXPECT_TRUE(trust(x.server.get(), "handshake/client_ca.pem"));
    EXPECT_TRUE(use_cert(x.client.get(), "handshake/client_cert.pem", "handshake/client_key.pem"));
    int server_cert_calls = 0, hello_calls = 0, client_cert_calls = 0;
    // The callback argument is null because the counter travels as the registration's user
    // pointer.
    SSL_CTX_set_cert_cb(x.server.get(), code.add<ArgCb>(count_and_accept, &server_cert_calls), nullptr);
    SSL_CTX_set_client_hello_cb(x.server.get(), code.add<SSL_client_hello_cb_fn>(count_and_accept, &hello_calls),
                                nullptr);
    SSL_CTX_set_cert_cb(x.client.get(), code.add<ArgCb>(count_and_accept, &client_cert_calls), nullptr);
    Stapling st(SSL_TLSEXT_ERR_OK, 1);
    set_status_cb(x.server.get(), code.add<ArgCb>(staple_68k, &st), &st);
    set_status_cb(x.client.get(), code.add<ArgCb>(judge_68k, &st), &st);
    // One name, 1 + 2 = 3 bytes, which the client also offers; an overlap is certain, so the fatal
    // answer is not reached.
    AlpnChoice alpn{std::string("\x02h2", 3), SSL_TLSEXT_ERR_ALERT_FATAL};
    SSL_CTX_set_alpn_select_cb(x.server.get(), code.add<SSL_CTX_alpn_select_cb_func>(select_alpn_68k, &alpn),
                               nullptr);
    EXPECT_EQ(SSL_CTX_set_alpn_protos(x.client.get(), kClientProtos, sizeof kClientProtos - 1), 0);
    {
      // The block frees this pair before the counts are read and the second pair is made.
      Pair p(x.client.get(), x.server.get());
      EXPECT_EQ(SSL_control(p.client(), c::SET_TLSEXT_STATUS_REQ_TYPE, TLSEXT_STATUSTYPE_ocsp, nullptr), 1);
      run_and_check(p, kNoPause, {0, Side::none, 0, -1});
      EXPECT_EQ(SSL_get_verify_result(p.server()), X509_V_OK);
    }
    EXPECT_EQ(server_cert_calls, 1);
    EXPECT_EQ(hello_calls, 1);
    EXPECT_EQ(client_cert_calls, 1);
    EXPECT_EQ(st.server_calls, 1);
    EXPECT_EQ(st.client_calls, 1);
    EXPECT_EQ(st.seen, kResponse);
    EXPECT_EQ(alpn.calls, 1);

    Contexts bare(kRsaCert, kRsaKey);
    bare.both(set_version, version);
    SSL_CTX_set_verify(bare.server.get(), SSL_VERIFY_PEER, nullptr);
    int declined = 0;
    // An answer of 0 means the client has no certificate to give, which is different from an
    // error.
    SSL_CTX_set_client_cert_cb(bare.client.get(), code.add<SSL_client_cert_cb_fn>(count_and_decline, &declined));
    Pair p(bare.client.get(), bare.server.get());
    run_and_check(p, kNoPause, {0, Side::none, 0, -1});
    EXPECT_EQ(declined, 1);
    X509Ptr none(SSL_get1_peer_certificate(p.server()));
    EXPECT_EQ(none, nullptr);
  }
}

// Both PSK callbacks as 68k code: the client's names its identity and
// gives the key, the server's finds the key by the identity.
const unsigned char kPsk[16] = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                                0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};

// Words 2 and 3 are the identity buffer and its size, 4 and 5 the key buffer and its size. The
// return value is the key length, and 0 means no key.
QX_WORD client_psk_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  char *identity = reinterpret_cast<char *>(stack[2]);
  auto *psk = reinterpret_cast<unsigned char *>(stack[4]);
  // The identity takes 8 bytes, seven characters and the closing NUL; both buffers are checked
  // before either is written.
  if (stack[3] < 8 || stack[5] < sizeof kPsk) return 0;
  std::memcpy(identity, "client1", 8);
  std::memcpy(psk, kPsk, sizeof kPsk);
  return sizeof kPsk;
}
// The server's callback has fewer arguments, so the positions shift: word 1 is the identity
// received, 2 the key buffer and 3 its size. An unknown identity yields length 0.
QX_WORD server_psk_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  const char *identity = reinterpret_cast<const char *>(stack[1]);
  if (identity == nullptr || std::strcmp(identity, "client1") != 0 || stack[3] < sizeof kPsk) return 0;
  std::memcpy(reinterpret_cast<unsigned char *>(stack[2]), kPsk, sizeof kPsk);
  return sizeof kPsk;
}

TEST_F(Callbacks, SixtyEightKPskCallbacks) {
  EmulatedCode code;
  Contexts x(nullptr, nullptr);
  x.both(set_version, TLS1_2_VERSION);
  for (SSL_CTX *ctx : {x.client.get(), x.server.get()})
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, "PSK-AES128-GCM-SHA256"), 1);
  int client_calls = 0, server_calls = 0;
  SSL_CTX_set_psk_client_callback(x.client.get(), code.add<SSL_psk_client_cb_func>(client_psk_68k, &client_calls));
  SSL_CTX_set_psk_server_callback(x.server.get(), code.add<SSL_psk_server_cb_func>(server_psk_68k, &server_calls));
  Pair p(x.client.get(), x.server.get());
  run_and_check(p, kNoPause, {0, Side::none, 0, -1});
  EXPECT_EQ(client_calls, 1);
  EXPECT_EQ(server_calls, 1);
  EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(p.client())), "PSK-AES128-GCM-SHA256");
}

// TLS 1.2's next-protocol choice and the client's view of the server's
// session_ticket extension, both 68k code on the client.
const unsigned char kAdvertised[] = "\x06spdy/3\x08http/1.1";

// Gives the server's list as a pointer to static storage, which stays valid after the return; the
// length is 16, without the literal's NUL.
int advertise(SSL *, const unsigned char **out, unsigned int *outlen, void *) {
  *out = kAdvertised;
  *outlen = sizeof kAdvertised - 1;
  return SSL_TLSEXT_ERR_OK;
}
QX_WORD choose_next_proto_68k(const QX_WORD *stack, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  // Static because the selected name may point into this list after the routine has returned.
  static const unsigned char mine[] = "\x08http/1.1";
  // Here the client chooses: its own list goes in the first place and the server's advertised one,
  // words 3 and 4, in the second. Without an overlap the answer is fatal.
  return static_cast<QX_WORD>(SSL_select_next_proto(
      reinterpret_cast<unsigned char **>(stack[1]), reinterpret_cast<unsigned char *>(stack[2]), mine,
      sizeof mine - 1, reinterpret_cast<const unsigned char *>(stack[3]), static_cast<unsigned int>(stack[4])) ==
              KORVANE_NPN_NEGOTIATED
          ? SSL_TLSEXT_ERR_OK
          : SSL_TLSEXT_ERR_ALERT_FATAL);
}

TEST_F(Callbacks, SixtyEightKNextProtocolAndTicketExtensionCallbacks) {
  EmulatedCode code;
  Contexts x(kRsaCert, kRsaKey);
  x.both(set_version, TLS1_2_VERSION);
  int npn_calls = 0, ticket_calls = 0;
  SSL_CTX_set_next_protos_advertised_cb(x.server.get(), advertise, nullptr);
  SSL_CTX_set_next_proto_select_cb(x.client.get(),
                                   code.add<SSL_CTX_npn_select_cb_func>(choose_next_proto_68k, &npn_calls), nullptr);
  Pair p(x.client.get(), x.server.get());
  // This callback is set on the connection, not on the context, so it has to come after the pair
  // is made and before the handshake runs.
  EXPECT_EQ(SSL_set_session_ticket_ext_cb(p.client(), code.add<tls_session_ticket_ext_cb_fn>(count_and_accept,
                                                                                              &ticket_calls),
                                          nullptr),
            1);
  run_and_check(p, kNoPause, {0, Side::none, 0, -1});
  EXPECT_EQ(npn_calls, 1);
  EXPECT_EQ(ticket_calls, 1);
  const unsigned char *proto = nullptr;
  unsigned int len = 0;
  // Read on the server, so it also shows that the client's choice was sent across; http/1.1 is the
  // second name the server advertised.
  SSL_get0_next_proto_negotiated(p.server(), &proto, &len);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(proto), len), "http/1.1");
}

}  // namespace
