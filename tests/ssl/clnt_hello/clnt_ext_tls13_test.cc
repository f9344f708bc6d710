// The client's TLS 1.3 extensions called directly: padding sizes, the one
// key share and what a HelloRetryRequest or ServerHello may say of it, the
// cookie used once, the PSK modes, early data and its consistency checks,
// and the server's choice among the PSK identities.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/sslerr.h"
#include "ssl/statem/extensions.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/clnt_hello/clnt_fixture.h"

namespace {

using namespace clnt;

// A group that the tests below treat as usable up to TLS 1.2 only: it may be in the configured
// list but must not get a TLS 1.3 key share.
constexpr uint16_t kBrainpool256Tls12 = 26;

// --- padding ---

struct PadCase {
  // Bytes already in the packet when the padding constructor runs; they stand for the ClientHello
  // built so far.
  size_t written;
  size_t ticklen;  // a TLS 1.3 resumption ticket of SHA-256 follows when nonzero
  int pad;         // zero bytes of padding, -1 for no extension
};

TEST(ClientPadding, TakesTheHelloTo512BytesOnlyFrom256To511) {
  // The padding's own four header bytes count, so 300 bytes need 512 - 300 - 4 = 208 zeros. With
  // 507 written exactly one zero fits. From 508 on there is no room for a header and a byte, and
  // one zero is still written, which takes 508 to 513. At 255 and 600 nothing is added.
  const PadCase cases[] = {
      {300, 0, 208}, {200, 0, -1}, {600, 0, -1}, {509, 0, 1}, {255, 0, -1}, {256, 0, 252},
      {511, 0, 1},   {507, 0, 1},  {508, 0, 1},
      // 150 + 15 + 100 + 32 = 297 with the pre_shared_key that follows
      {150, 100, 211},
  };
  for (const PadCase &pc : cases) {
    Client c;
    c->options |= SSL_OP_TLSEXT_PADDING;
    if (pc.ticklen != 0) {
      // The padding has to foresee the pre_shared_key that comes after it. The ticket's length and
      // the hash of the session's suite decide how long that will be: 512 - 297 - 4 = 211 for the
      // last row.
      c->session->ssl_version = TLS1_3_VERSION;
      c->session->cipher = c.suite("TLS_AES_128_GCM_SHA256");
      c->session->ext.tick = static_cast<unsigned char *>(KRVN_zalloc(pc.ticklen));
      c->session->ext.ticklen = pc.ticklen;
    }
    Writer w;
    // The filler is not zero, so it cannot be mistaken for padding when the tail of the output is
    // compared.
    ASSERT_EQ(wpacket_memset(w.pkt(), 0xAA, pc.written), 1);
    // The result is EXTRET_SENT even in rows where no extension is written; for those the size of
    // the output is the real check.
    EXPECT_EQ(tls_construct_ctos_padding(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_SENT)
        << pc.written;
    const Bytes out = w.bytes();
    if (pc.pad < 0) {
      EXPECT_EQ(out.size(), pc.written) << pc.written;
      continue;
    }
    ASSERT_EQ(out.size(), pc.written + 4 + static_cast<size_t>(pc.pad)) << pc.written;
    EXPECT_EQ(Bytes(out.begin() + pc.written, out.begin() + pc.written + 4),
              clnt::cat({u16(TLSEXT_TYPE_padding), u16(static_cast<unsigned>(pc.pad))}));
    EXPECT_EQ(Bytes(out.begin() + pc.written + 4, out.end()), Bytes(static_cast<size_t>(pc.pad), 0));
  }
}

TEST(ClientPadding, NotWrittenWithoutTheOption) {
  Client c;
  Writer w;
  wpacket_memset(w.pkt(), 0, 300);
  EXPECT_EQ(tls_construct_ctos_padding(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);
  EXPECT_EQ(w.bytes().size(), 300u);
}

// --- key_share ---

Bytes key_share(Client &c) {
  // Returns the whole extension, header included. It also leaves the new private key and its group
  // on the connection, and several tests below call it for that effect alone.
  Writer w;
  EXPECT_EQ(tls_construct_ctos_key_share(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_SENT);
  return w.bytes();
}

TEST(ClientKeyShare, OneShareForTheFirstGroupTls13Allows) {
  Client c;
  // The first group is skipped as unusable in TLS 1.3, so X25519 gets the share, and P-256 behind
  // it gets none.
  set_groups(c, {kBrainpool256Tls12, kX25519, kP256});
  const Bytes ext = key_share(c);
  // type 51, length 38, list length 36, group 29, key length 32
  ASSERT_EQ(ext.size(), 4u + 2 + 2 + 2 + 32);
  // The total of 42 bytes less the 4 of the header gives 38, and less the list length 36, which is
  // the group, the key length and the 32 key bytes.
  EXPECT_EQ(Bytes(ext.begin(), ext.begin() + 10), clnt::cat({u16(51), u16(38), u16(36), u16(kX25519), u16(32)}));
  EXPECT_EQ(c->s3.group_id, kX25519);
  EXPECT_NE(c->s3.tmp.pkey, nullptr);

  // When no configured group can be used in TLS 1.3 the constructor must fail, not send an empty
  // list.
  Client none;
  set_groups(none, {kBrainpool256Tls12});
  Writer w;
  EXPECT_EQ(tls_construct_ctos_key_share(none.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_FAIL);
  EXPECT_EQ(clnt::reason(), SSL_R_NO_SUITABLE_KEY_SHARE);
  EXPECT_EQ(none.alert(), SSL_AD_INTERNAL_ERROR);
}

TEST(ClientKeyShare, ACookieOnlyRetrySendsTheSameShareAgain) {
  Client c;
  set_groups(c, {kX25519});
  const Bytes first = key_share(c);
  c->hello_retry_request = SSL_HRR_PENDING;
  // Equal bytes mean an equal public key, so the key pair of the first ClientHello was reused and
  // no new one was made.
  EXPECT_EQ(key_share(c), first);

  // A key kept without a HelloRetryRequest is an internal fault.
  c->hello_retry_request = SSL_HRR_NONE;
  Writer w;
  EXPECT_EQ(tls_construct_ctos_key_share(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_FAIL);
  EXPECT_EQ(clnt::reason(), ERR_R_INTERNAL_ERROR);
}

struct ShareCase {
  const char *name;
  unsigned int context;
  // A HelloRetryRequest names just a group. A ServerHello gives the group, a two-byte key length
  // and the key.
  Bytes body;
  int alert;  // -1: accepted
  int reason;
};

TEST(ClientKeyShare, WhatAHelloRetryRequestOrServerHelloMayAnswer) {
  const unsigned hrr = EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST;
  const unsigned sh = EXT_CTX_TLS1_3_SERVER_HELLO;
  const ShareCase cases[] = {
      {"retry for the group sent", hrr, u16(kX25519), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE},
      {"retry for a group not offered", hrr, u16(24), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE},
      {"retry for a TLS 1.2 group", hrr, u16(kBrainpool256Tls12), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE},
      {"retry with a share", hrr, clnt::cat({u16(kP256), u16(0)}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"one byte", sh, {0x00}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"another group", sh, clnt::cat({u16(kP256), u16(1), {4}}), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE},
      {"empty key exchange", sh, clnt::cat({u16(kX25519), u16(0)}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"short key exchange", sh, clnt::cat({u16(kX25519), u16(32), {1, 2}}), SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"retry for P-256", hrr, u16(kP256), -1, 0},
  };
  for (const ShareCase &sc : cases) {
    Client c;
    // Sets up three kinds of group: X25519 is the one sent, P-256 is offered without a share and
    // so is a valid retry, and the last is offered but unusable in TLS 1.3. Group 24 is missing
    // from the list and counts as not offered.
    set_groups(c, {kX25519, kP256, kBrainpool256Tls12});
    key_share(c);
    PACKET p = reader(sc.body);
    const int ok = tls_parse_stoc_key_share(c.get(), &p, sc.context, nullptr, 0);
    if (sc.alert < 0) {
      EXPECT_EQ(ok, 1) << sc.name;
      // The next ClientHello makes a key for the group asked for.
      EXPECT_EQ(c->s3.group_id, kP256);
      // The old key must be gone, because the constructor takes a key that is still held during a
      // retry as the one to send again.
      EXPECT_EQ(c->s3.tmp.pkey, nullptr);
      continue;
    }
    EXPECT_EQ(ok, 0) << sc.name;
    EXPECT_EQ(c.alert(), sc.alert) << sc.name;
    EXPECT_EQ(clnt::reason(), sc.reason) << sc.name;
  }
}

TEST(ClientKeyShare, AServerShareWithoutAKeyOfOursIsAnInternalFault) {
  Client c;
  // The group matches the server's share, so the refusal can come only from the missing private
  // key.
  c->s3.group_id = kX25519;
  const Bytes body = clnt::cat({u16(kX25519), u16(32), Bytes(32, 9)});
  PACKET p = reader(body);
  EXPECT_EQ(tls_parse_stoc_key_share(c.get(), &p, EXT_CTX_TLS1_3_SERVER_HELLO, nullptr, 0), 0);
  EXPECT_EQ(clnt::reason(), ERR_R_INTERNAL_ERROR);
}

// A resumed session is shared: the group of this handshake goes into a copy.
TEST(ClientKeyShare, AResumedSessionWithAnotherGroupIsCopied) {
  // Both directions are tested: with the same group the session object must stay, and with another
  // group it must be replaced by a copy.
  for (bool same : {false, true}) {
    Client c;
    set_groups(c, {kX25519});
    key_share(c);
    c->hit = 1;
    c->s3.tmp.new_cipher = c.suite("TLS_AES_128_GCM_SHA256");
    c->session->ssl_version = TLS1_3_VERSION;
    c->session->cipher = c->s3.tmp.new_cipher;
    c->session->kex_group = same ? kX25519 : kP256;
    SSL_SESSION *old = c->session;
    // The parser may drop the connection's reference when it swaps the session. This extra one
    // keeps the old object readable for the checks below and is released at the end of the loop.
    SSL_SESSION_up_ref(old);
    // The server's X25519 public key of RFC 8448's trace.
    const Bytes body = clnt::cat(
        {u16(kX25519), u16(32), qtest::unhex("c9828876112095fe66762bdbf7c672e156d6cc253b833df1dd69b1b04e751f0f")});
    PACKET p = reader(body);
    ASSERT_EQ(tls_parse_stoc_key_share(c.get(), &p, EXT_CTX_TLS1_3_SERVER_HELLO, nullptr, 0), 1) << clnt::reason();
    EXPECT_EQ(c->session == old, same);
    EXPECT_EQ(c->session->kex_group, kX25519);
    // The original must keep its own group, since other connections may hold the same session.
    EXPECT_EQ(old->kex_group, same ? kX25519 : kP256);
    EXPECT_EQ(c->s3.did_kex, 1);
    EXPECT_NE(c->s3.peer_tmp, nullptr);
    SSL_SESSION_free(old);
  }
}

// --- cookie ---

TEST(ClientCookie, StoredFromTheRetryAndSentOnce) {
  Client c;
  Writer none;
  EXPECT_EQ(tls_construct_ctos_cookie(c.get(), none.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);

  const Bytes cookie = {1, 2, 3, 4, 5};
  // The body is a two-byte length of 5 and the cookie. When it is sent back, the extension length
  // is 2 + 5 = 7 and the same inner length is written again.
  const Bytes body = clnt::cat({u16(5), cookie});
  PACKET p = reader(body);
  ASSERT_EQ(tls_parse_stoc_cookie(c.get(), &p, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, nullptr, 0), 1);
  Writer w;
  EXPECT_EQ(tls_construct_ctos_cookie(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_SENT);
  EXPECT_EQ(w.bytes(), clnt::cat({u16(44), u16(7), u16(5), cookie}));
  // Sending the cookie also releases it, which is why the third call finds nothing to send.
  EXPECT_EQ(c->ext.tls13_cookie, nullptr);
  EXPECT_EQ(c->ext.tls13_cookie_len, 0u);
  Writer again;
  EXPECT_EQ(tls_construct_ctos_cookie(c.get(), again.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);

  // The inner length claims 6 bytes where 5 follow.
  const Bytes bad = clnt::cat({u16(6), cookie});
  PACKET q = reader(bad);
  EXPECT_EQ(tls_parse_stoc_cookie(c.get(), &q, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, nullptr, 0), 0);
  EXPECT_EQ(c.alert(), SSL_AD_DECODE_ERROR);
  EXPECT_EQ(clnt::reason(), SSL_R_LENGTH_MISMATCH);
}

// --- psk_key_exchange_modes ---

TEST(ClientPskModes, DheAlwaysAndPskOnlyWhenAllowed) {
  for (bool no_dhe : {false, true}) {
    Client c;
    if (no_dhe) c->options |= SSL_OP_ALLOW_NO_DHE_KEX;
    Writer w;
    EXPECT_EQ(tls_construct_ctos_psk_kex_modes(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_SENT);
    // With the option the extension has length 3: a count of 2, then mode 1, which includes a
    // Diffie-Hellman exchange, then mode 0, the key alone. Without it just mode 1 is listed.
    const Bytes want = no_dhe ? Bytes{0, 45, 0, 3, 2, 1, 0} : Bytes{0, 45, 0, 2, 1, 1};
    EXPECT_EQ(w.bytes(), want);
    // The connection remembers the offer as a bit mask, 2 for the mode with Diffie-Hellman and 1
    // for the key alone, so both together read 3.
    EXPECT_EQ(c->ext.psk_kex_mode, no_dhe ? 3 : 2);
  }
}

// --- supported_versions ---

TEST(ClientSupportedVersions, OnlyTls13IsAcceptedFromTheServer) {
  struct Case {
    Bytes body;
    int alert;
    int reason;
  } cases[] = {
      {{0x03, 0x04, 0x00}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {{0x03}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {{0x03, 0x03}, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PROTOCOL_VERSION_NUMBER},
  };
  for (const Case &k : cases) {
    Client c;
    PACKET p = reader(k.body);
    EXPECT_EQ(tls_parse_stoc_supported_versions(c.get(), &p, EXT_CTX_TLS1_3_SERVER_HELLO, nullptr, 0), 0);
    EXPECT_EQ(c.alert(), k.alert);
    EXPECT_EQ(clnt::reason(), k.reason);
  }
  // A HelloRetryRequest's answer leaves the version to the ServerHello.
  Client c;
  // Remembered because the parser must accept the retry's TLS 1.3 answer without changing the
  // connection's version.
  const int before = c->version;
  const Bytes v13 = {0x03, 0x04};
  PACKET p = reader(v13);
  EXPECT_EQ(tls_parse_stoc_supported_versions(c.get(), &p, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, nullptr, 0), 1);
  EXPECT_EQ(c->version, before);
}

// --- early_data ---

SSL_SESSION *early_data_session(Client &c, uint32_t max, const char *host, const char *alpn) {
  // Edits the session the connection already holds; the returned pointer is borrowed. A null host
  // or protocol leaves the field unset, which stands for a session made without one.
  SSL_SESSION *ss = c->session;
  ss->ssl_version = TLS1_3_VERSION;
  ss->cipher = c.suite("TLS_AES_128_GCM_SHA256");
  ss->ext.max_early_data = max;
  if (host != nullptr) ss->ext.hostname = KRVN_strdup(host);
  if (alpn != nullptr) {
    // The session keeps the chosen protocol as a bare name. The connection's list in set_alpn is
    // in wire form, with a length byte before each name, so the two cannot be compared byte for
    // byte.
    ss->ext.alpn_selected = static_cast<unsigned char *>(KRVN_memdup(alpn, std::strlen(alpn)));
    ss->ext.alpn_selected_len = std::strlen(alpn);
  }
  return ss;
}

// Takes the list in wire form and frees the previous one before replacing it.
void set_alpn(Client &c, const Bytes &wire) {
  KRVN_free(c->ext.alpn);
  c->ext.alpn = static_cast<unsigned char *>(KRVN_memdup(wire.data(), wire.size()));
  c->ext.alpn_len = wire.size();
}

TEST(ClientEarlyData, OfferedOnlyWhileTheApplicationWritesEarlyData) {
  Client c;
  early_data_session(c, 16384, nullptr, nullptr);
  // An arbitrary old value, preset so that the reset to 0 is visible when nothing is offered.
  c->max_early_data = 77;
  Writer w;
  EXPECT_EQ(tls_construct_ctos_early_data(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);
  EXPECT_EQ(c->max_early_data, 0u);

  // This state says that the application has begun to write early data. The session's own limit is
  // not enough for an offer, as the first call shows.
  c->early_data_state = SSL_EARLY_DATA_CONNECTING;
  Writer sent;
  EXPECT_EQ(tls_construct_ctos_early_data(c.get(), sent.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_SENT);
  EXPECT_EQ(sent.bytes(), (Bytes{0, 42, 0, 0}));
  EXPECT_EQ(c->max_early_data, 16384u);
  // The status starts as rejected and changes only when the server accepts, so a server that stays
  // silent needs no handling of its own.
  EXPECT_EQ(c->early_data_status, KRVN_EARLY_DATA_REJECTED);
  EXPECT_EQ(c->ext.early_data_ok, 1);
}

TEST(ClientEarlyData, TheSessionsNameAndProtocolMustStillBeAsked) {
  // The last refusals and the accepted row share this list. "http" is a prefix of "http/1.1" and
  // must still be refused, so the comparison has to include the length.
  const Bytes h2_and_http = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  struct Case {
    const char *name;
    const char *session_host;
    const char *host;
    const char *session_alpn;
    Bytes alpn;
    int reason;  // 0: sent
  } cases[] = {
      {"another name", "a.example", "b.example", nullptr, {}, SSL_R_INCONSISTENT_EARLY_DATA_SNI},
      {"no name asked", "a.example", nullptr, nullptr, {}, SSL_R_INCONSISTENT_EARLY_DATA_SNI},
      {"no protocols", nullptr, nullptr, "h2", {}, SSL_R_INCONSISTENT_EARLY_DATA_ALPN},
      {"protocol not asked", nullptr, nullptr, "h3", h2_and_http, SSL_R_INCONSISTENT_EARLY_DATA_ALPN},
      {"prefix of one asked", nullptr, nullptr, "http", h2_and_http, SSL_R_INCONSISTENT_EARLY_DATA_ALPN},
      {"same name and protocol", "a.example", "a.example", "http/1.1", h2_and_http, 0},
  };
  for (const Case &k : cases) {
    Client c;
    early_data_session(c, 1000, k.session_host, k.session_alpn);
    if (k.host != nullptr) c->ext.hostname = KRVN_strdup(k.host);
    // An empty list in the table means that ALPN is not configured at all.
    if (!k.alpn.empty()) set_alpn(c, k.alpn);
    c->early_data_state = SSL_EARLY_DATA_CONNECTING;
    Writer w;
    const int r = tls_construct_ctos_early_data(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0);
    if (k.reason == 0) {
      EXPECT_EQ(r, EXTRET_SENT) << k.name;
      continue;
    }
    EXPECT_EQ(r, EXTRET_FAIL) << k.name;
    EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR) << k.name;
    EXPECT_EQ(clnt::reason(), k.reason) << k.name;
  }
}

TEST(ClientEarlyData, TheServersAnswers) {
  const unsigned ee = EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS;
  const unsigned nst = EXT_CTX_TLS1_3_NEW_SESSION_TICKET;
  struct Case {
    const char *name;
    unsigned context;
    Bytes body;
    // Seeds early_data_ok, which counts as the client's permission for the server to accept.
    int ok;
    int hit;
    bool quic;
    int alert;
    int reason;
  } cases[] = {
      {"accepted", ee, {}, 1, 1, false, -1, 0},
      {"with a body", ee, {0}, 1, 1, false, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION},
      // cleared: not offered, or a PSK other than the first was chosen
      {"not allowed", ee, {}, 0, 1, false, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION},
      {"not resumed", ee, {}, 1, 0, false, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION},
      {"ticket limit", nst, {0, 0, 0x40, 0}, 0, 0, false, -1, 0},
      {"ticket limit of 3 bytes", nst, {0, 0x40, 0}, 0, 0, false, SSL_AD_DECODE_ERROR, SSL_R_INVALID_MAX_EARLY_DATA},
      {"QUIC ticket of 16384", nst, {0, 0, 0x40, 0}, 0, 0, true, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_INVALID_MAX_EARLY_DATA},
      {"QUIC ticket of all ones", nst, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, true, -1, 0},
  };
  for (const Case &k : cases) {
    Client c;
    // Acceptance in EncryptedExtensions needs both early_data_ok and a resumed session; the rows
    // clear one at a time. In a NewSessionTicket neither is set, and the parser reads the limit
    // all the same: 0, 0, 0x40, 0 is 16384.
    c->ext.early_data_ok = k.ok;
    c->hit = k.hit;
    // For QUIC the limit in a ticket has to be all ones, so the 16384 that plain TLS accepts is
    // refused here.
    if (k.quic) c->s3.flags |= TLS1_FLAGS_QUIC;
    PACKET p = reader(k.body);
    const int r = tls_parse_stoc_early_data(c.get(), &p, k.context, nullptr, 0);
    if (k.alert < 0) {
      EXPECT_EQ(r, 1) << k.name;
      // The context decides what an accepted answer changes: the status of this connection, or the
      // limit in the session for a later one.
      if (k.context == ee) {
        EXPECT_EQ(c->early_data_status, KRVN_EARLY_DATA_ACCEPTED) << k.name;
      } else {
        EXPECT_EQ(c->session->ext.max_early_data, k.quic ? 0xFFFFFFFFu : 16384u) << k.name;
      }
      continue;
    }
    EXPECT_EQ(r, 0) << k.name;
    EXPECT_EQ(c.alert(), k.alert) << k.name;
    EXPECT_EQ(clnt::reason(), k.reason) << k.name;
    // A refused QUIC limit still reads as present.
    if (k.quic) {
      EXPECT_EQ(c->session->ext.max_early_data, 1u);
    }
  }
}

// The external PSK is found while early_data is built: the PSK-use-session
// callback first, else the older callback that gives only a key.
unsigned int old_psk_len = 0;
// TLS 1.3 servers send no identity hint, hence the null. The buffer sizes are checked because the
// identity is copied in without a bound of its own.
unsigned int old_psk_cb(SSL *, const char *hint, char *identity, unsigned int max_identity, unsigned char *psk,
                        unsigned int max_psk) {
  EXPECT_EQ(hint, nullptr);
  EXPECT_EQ(max_identity, 256u);
  EXPECT_EQ(max_psk, 512u);
  std::strcpy(identity, "client-7");
  // Writes at most max_psk bytes even when old_psk_len is larger, so the row with 513 tests the
  // returned length and does not overrun the buffer.
  std::memset(psk, 0x42, std::min(old_psk_len, max_psk));
  return old_psk_len;
}
// A global, because the callback is a plain function and has no parameter through which the test
// could pass the version.
int session_version = TLS1_3_VERSION;
int use_session_cb(SSL *, const EVP_MD *, const unsigned char **id, size_t *idlen, SSL_SESSION **sess) {
  // Static, because the caller receives a pointer to it and reads it after the callback has
  // returned. The new session is handed over to the caller as well.
  static const unsigned char kId[] = {'e', 'x', 't'};
  SSL_SESSION *ss = SSL_SESSION_new();
  ss->ssl_version = session_version;
  *sess = ss;
  *id = kId;
  *idlen = sizeof kId;
  return 1;
}

TEST(ClientExternalPsk, FoundThroughEitherCallback) {
  {
    Client c;
    old_psk_len = 32;
    c->psk_client_callback = old_psk_cb;
    Writer w;
    // No early data is sent, since the connection is not in the early data state, but the call
    // still looks up the key and leaves it in psksession.
    EXPECT_EQ(tls_construct_ctos_early_data(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);
    ASSERT_NE(c->psksession, nullptr);
    EXPECT_EQ(c->psksession->ssl_version, TLS1_3_VERSION);
    // The older callback gives a bare key and names no suite, so the key is wrapped in a TLS 1.3
    // session with this suite and becomes its master key.
    EXPECT_EQ(c->psksession->cipher, c.suite("TLS_AES_128_GCM_SHA256"));
    EXPECT_EQ(Bytes(c->psksession->master_key, c->psksession->master_key + c->psksession->master_key_length),
              Bytes(32, 0x42));
    EXPECT_EQ(Bytes(c->psksession_id, c->psksession_id + c->psksession_id_len),
              (Bytes{'c', 'l', 'i', 'e', 'n', 't', '-', '7'}));
  }
  {
    Client c;
    // One byte more than the 512 the callback was told it may write. The length must be refused
    // before it is used to copy the key.
    old_psk_len = 513;
    c->psk_client_callback = old_psk_cb;
    Writer w;
    EXPECT_EQ(tls_construct_ctos_early_data(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_FAIL);
    EXPECT_EQ(c.alert(), SSL_AD_HANDSHAKE_FAILURE);
    EXPECT_EQ(clnt::reason(), ERR_R_INTERNAL_ERROR);
    EXPECT_EQ(c->psksession, nullptr);
  }
  // The same callback is run with a session of each version; a TLS 1.2 session cannot serve as a
  // TLS 1.3 key and must not stay on the connection.
  for (int version : {TLS1_3_VERSION, TLS1_2_VERSION}) {
    Client c;
    session_version = version;
    c->psk_use_session_cb = use_session_cb;
    // The older callback is not asked once a session came.
    old_psk_len = 32;
    c->psk_client_callback = old_psk_cb;
    Writer w;
    const int r = tls_construct_ctos_early_data(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0);
    if (version == TLS1_3_VERSION) {
      EXPECT_EQ(r, EXTRET_NOT_SENT);
      ASSERT_NE(c->psksession, nullptr);
      // The identity tells which callback supplied the key: "ext" comes from the session callback,
      // "client-7" would come from the older one.
      EXPECT_EQ(Bytes(c->psksession_id, c->psksession_id + c->psksession_id_len), (Bytes{'e', 'x', 't'}));
      continue;
    }
    EXPECT_EQ(r, EXTRET_FAIL);
    EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR);
    EXPECT_EQ(clnt::reason(), SSL_R_BAD_PSK);
    EXPECT_EQ(c->psksession, nullptr);
  }
}

// --- pre_shared_key ---

TEST(ClientPsk, TheServersChoiceOfIdentity) {
  struct Case {
    const char *name;
    // Number of identities in the ClientHello. A ticket takes index 0 and an external key the
    // next, so an external key alone has index 0.
    int identities;
    bool external;
    Bytes body;
    int alert;  // -1: accepted
    int reason;
    bool external_taken;
  } cases[] = {
      {"index 2 of two", 2, true, u16(2), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PSK_IDENTITY, false},
      {"index 1 of one", 1, false, u16(1), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PSK_IDENTITY, false},
      {"three bytes", 1, false, {0, 0, 0}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH, false},
      {"the ticket", 1, false, u16(0), -1, 0, false},
      {"the ticket before an external PSK", 2, true, u16(0), -1, 0, false},
      {"the external PSK after a ticket", 2, true, u16(1), -1, 0, true},
      {"the external PSK alone", 1, true, u16(0), -1, 0, true},
  };
  for (const Case &k : cases) {
    Client c;
    c->ext.tick_identity = k.identities;
    // Preset so that the test can see it cleared when the second identity is chosen.
    c->ext.early_data_ok = 1;
    SSL_SESSION *psk = nullptr;
    if (k.external) {
      psk = SSL_SESSION_new();
      // A recognisable pattern that must turn up in the connection's early secret when the server
      // picks the external key.
      std::memset(psk->early_secret, 0x5A, sizeof psk->early_secret);
      c->psksession = psk;
      // Clears what creating the session may have queued, so the reason read below is the parser's
      // own.
      ERR_clear_error();
    }
    PACKET p = reader(k.body);
    const int r = tls_parse_stoc_psk(c.get(), &p, EXT_CTX_TLS1_3_SERVER_HELLO, nullptr, 0);
    if (k.alert >= 0) {
      EXPECT_EQ(r, 0) << k.name;
      EXPECT_EQ(c.alert(), k.alert) << k.name;
      EXPECT_EQ(clnt::reason(), k.reason) << k.name;
      continue;
    }
    EXPECT_EQ(r, 1) << k.name;
    EXPECT_EQ(c->hit, 1) << k.name;
    // The field ends up empty in both cases: a chosen external key has become the connection's
    // session, and one passed over has been dropped. From here on psk is compared only as an
    // address, since its object may be gone.
    EXPECT_EQ(c->psksession, nullptr) << k.name;
    EXPECT_EQ(c->session == psk, k.external_taken) << k.name;
    if (k.external_taken) {
      EXPECT_EQ(c->early_secret[0], 0x5A) << k.name;
    }
    // Early data goes only with the first identity.
    EXPECT_EQ(c->ext.early_data_ok, k.body == u16(1) ? 0 : 1) << k.name;
  }
}

TEST(ClientPsk, ATicketOlderThanItsLifetimeIsNotOffered) {
  // Stands up the clock, as the ages below are worked out from the current time.
  clnt::TaskClock clock;
  Client c;
  SSL_SESSION *ss = c->session;
  ss->ssl_version = TLS1_3_VERSION;
  ss->cipher = c.suite("TLS_AES_128_GCM_SHA256");
  ss->ext.tick = static_cast<unsigned char *>(KRVN_zalloc(16));
  ss->ext.ticklen = 16;
  ss->ext.tick_lifetime_hint = 10;
  const KRVN_TIME now = krvn_time_now();
  // Guards the subtraction in the next step: times are in nanoseconds, and a clock with less than
  // 100 seconds on it could not be set back that far.
  ASSERT_GT(now, UINT64_C(100) * 1000000000);
  ss->time = now - UINT64_C(100) * 1000000000;
  Writer w;
  EXPECT_EQ(tls_construct_ctos_psk(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);
  EXPECT_EQ(w.bytes().size(), 0u);
  // With no identity counted, any index the server answers with would be out of range.
  EXPECT_EQ(c->ext.tick_identity, 0);

  // Nor any ticket of a TLS 1.2 session.
  ss->ssl_version = TLS1_2_VERSION;
  // The time is set back to now so that the version is the one remaining reason to hold the ticket
  // back.
  ss->time = krvn_time_now();
  EXPECT_EQ(tls_construct_ctos_psk(c.get(), w.pkt(), EXT_CTX_CLIENT_HELLO, nullptr, 0), EXTRET_NOT_SENT);
}

}  // namespace
