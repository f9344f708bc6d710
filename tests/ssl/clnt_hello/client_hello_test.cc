// The ClientHello body as a server reads it: parsed back field by field
// and extension by extension, for the offers that change its shape (the
// versions, middlebox compatibility and a HelloRetryRequest's repeat, the
// session offered, the signalling suites, the compression list), and the
// refusal of a suite list with nothing for the highest version.
#include <gtest/gtest.h>

#include <map>

#include "include/korvane/sslerr.h"
#include "ssl/d1_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_hello/clnt_fixture.h"

namespace {

using clnt::Bytes;
using clnt::Client;
using clnt::Flow;
using clnt::Writer;

// Extensions are held twice: order keeps the types as they came on the wire, for checks of
// position, and ext gives the body by type. All fields stay empty when there was no body to parse.
struct Hello {
  unsigned version = 0;
  Bytes random, session_id, cookie;
  std::vector<unsigned> suites;
  Bytes compression;
  std::vector<unsigned> order;
  std::map<unsigned, Bytes> ext;
};

// A server's reading of the body; fails the test on any malformed field.
Hello parse(const Bytes &body, bool dtls = false) {
  Hello h;
  // The least a body must have is 2 bytes of version, 32 of random and 1 of session id length. An
  // empty body from a failed construct ends here with the queued errors in the message.
  if (body.size() < 2 + 32 + 1) {
    ADD_FAILURE() << "no ClientHello: " << clnt::errors();
    return h;
  }
  PACKET p = clnt::reader(body), sub{};
  uint32_t v = 0;
  EXPECT_EQ(packet_get_net_2(&p, &v), 1);
  h.version = v;
  // The pointer leads into body, so the random is copied out, and the resulting Hello can outlive
  // the bytes it was read from.
  const unsigned char *r = nullptr;
  EXPECT_EQ(packet_get_bytes(&p, &r, 32), 1);
  h.random.assign(r, r + 32);
  EXPECT_EQ(packet_get_length_prefixed_1(&p, &sub), 1);
  h.session_id.assign(packet_data(&sub), packet_end(&sub));
  // DTLS puts a cookie with a one-byte length between the session id and the suites. The caller
  // must pass the right flag, or each field after this point is read from the wrong place.
  if (dtls) {
    EXPECT_EQ(packet_get_length_prefixed_1(&p, &sub), 1);
    h.cookie.assign(packet_data(&sub), packet_end(&sub));
  }
  EXPECT_EQ(packet_get_length_prefixed_2(&p, &sub), 1);
  while (packet_get_net_2(&sub, &v) != 0) h.suites.push_back(v);
  EXPECT_EQ(packet_get_length_prefixed_1(&p, &sub), 1);
  h.compression.assign(packet_data(&sub), packet_end(&sub));
  PACKET exts{}, data{};
  // A ClientHello without extensions may end here.
  if (packet_remaining(&p) == 0) return h;
  EXPECT_EQ(packet_as_length_prefixed_2(&p, &exts), 1);
  while (packet_get_net_2(&exts, &v) != 0) {
    EXPECT_EQ(packet_get_length_prefixed_2(&exts, &data), 1);
    // A second copy would silently overwrite the first in the map, so duplicates are caught before
    // the body is stored.
    EXPECT_EQ(h.ext.count(v), 0u) << "extension " << v << " twice";
    h.order.push_back(v);
    h.ext[v] = Bytes(packet_data(&data), packet_end(&data));
  }
  // The loop above stops as soon as fewer than two bytes are left. This check catches a stray byte
  // at the end that the loop would pass over.
  EXPECT_EQ(packet_remaining(&exts), 0u);
  return h;
}

// The body a connection writes now; empty when construction failed.
Bytes construct(Client &c) {
  // Each call runs the real constructor on the connection's present state, so a second call on the
  // same client yields the second ClientHello of that handshake.
  Writer w;
  if (tls_construct_client_hello(c.get(), w.pkt()) != KRVN_CONSTRUCT_SUCCESS) return {};
  return w.bytes();
}

// A client offering TLS 1.2 and 1.3 only.
void offer_12_13(Client &c) {
  // Switching middlebox compatibility off keeps the session id empty unless a session supplies
  // one, so tests that want the random id turn the option on again after this call.
  c->min_proto_version = TLS1_2_VERSION;
  c->max_proto_version = TLS1_3_VERSION;
  c->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
}

TEST(ClientHelloBody, Tls13OfferIsCarriedBySupportedVersions) {
  Flow f_c;
  Client &c = f_c.c;
  offer_12_13(c);
  const Hello h = parse(construct(c));
  // The version field stays at TLS 1.2 and the real offer is in extension 43: a list length of 4,
  // then 3,4 for TLS 1.3 and 3,3 for TLS 1.2.
  EXPECT_EQ(h.version, 0x0303u);
  EXPECT_EQ(h.ext.at(43), (Bytes{4, 3, 4, 3, 3}));
  EXPECT_TRUE(h.session_id.empty());
  EXPECT_EQ(h.compression, Bytes{0});
  for (unsigned t : {51u, 45u}) EXPECT_EQ(h.ext.count(t), 1u) << t;
  // One key share: group, then the key with its length.
  const Bytes &ks = h.ext.at(51);
  // Bytes 0 and 1 hold the list length, 2 and 3 the group, 4 and 5 the key length. The key can
  // fill exactly the rest, size minus 6, only if no second share follows.
  ASSERT_GE(ks.size(), 6u);
  EXPECT_EQ(static_cast<size_t>(ks[0] << 8 | ks[1]), ks.size() - 2);
  EXPECT_EQ(static_cast<size_t>(ks[4] << 8 | ks[5]), ks.size() - 6);
}

// The order a server sees, whatever the configuration: a subsequence of
// the table's, padding and pre_shared_key last.
TEST(ClientHelloBody, ExtensionsComeInTableOrder) {
  // Lists types that this client may leave out as well, since the test asks for a subsequence and
  // not for an exact match.
  const std::vector<unsigned> table = {65281, 0,  1,  12, 11, 10, 35, 5,  13172, 16, 14, 22, 18, 23,
                                       49,    19, 20, 13, 43, 45, 51, 44, 42,    47, 21, 41};
  Flow f_c;
  Client &c = f_c.c;
  offer_12_13(c);
  c->options |= SSL_OP_TLSEXT_PADDING;
  c->ext.hostname = KRVN_strdup("server.example");
  const Hello h = parse(construct(c));
  // The position moves forward only. For the types 65281, 0, 11 it goes 0, 1, 4. A type that is
  // unknown or comes too early runs it to the end, and the types after that fail too. A repeated
  // type would pass here, but parse already reports it.
  size_t at = 0;
  for (unsigned t : h.order) {
    while (at < table.size() && table[at] != t) ++at;
    EXPECT_LT(at, table.size()) << "extension " << t << " out of order";
  }
}

TEST(ClientHelloBody, MiddleboxIdAndRandomAreRepeatedAfterARetry) {
  Flow f_c;
  Client &c = f_c.c;
  offer_12_13(c);
  c->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  const Hello first = parse(construct(c));
  ASSERT_EQ(first.session_id.size(), 32u);
  EXPECT_NE(first.session_id, Bytes(32, 0));
  // The id is also kept on the connection, because the server's echo has to be compared with it
  // later.
  EXPECT_EQ(Bytes(c->tmp_session_id, c->tmp_session_id + c->tmp_session_id_len), first.session_id);

  // The pending retry is what makes the constructor reuse the random and the id; the fresh
  // connection below shows that both are otherwise drawn at random.
  c->hello_retry_request = SSL_HRR_PENDING;
  const Hello second = parse(construct(c));
  EXPECT_EQ(second.session_id, first.session_id);
  EXPECT_EQ(second.random, first.random);

  // A fresh connection draws both anew.
  Flow f_other;
  Client &other = f_other.c;
  offer_12_13(other);
  other->options |= SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  const Hello third = parse(construct(other));
  EXPECT_NE(third.session_id, first.session_id);
  EXPECT_NE(third.random, first.random);
}

// Fills in the session the connection already holds, so the returned pointer is borrowed and must
// not be freed. A TLS 1.3 session also gets a ticket, a lifetime and a key length. The id is
// written for both versions, which lets the test show that the TLS 1.3 one is held back.
SSL_SESSION *resumable(Client &c, int version) {
  SSL_SESSION *ss = c->session;
  ss->ssl_version = version;
  ss->cipher = c.suite(version == TLS1_3_VERSION ? "TLS_AES_128_GCM_SHA256" : "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  ss->cipher_id = ss->cipher->id;
  if (version == TLS1_3_VERSION) {
    ss->ext.tick = static_cast<unsigned char *>(KRVN_zalloc(40));
    ss->ext.ticklen = 40;
    ss->ext.tick_lifetime_hint = 7200;
    ss->master_key_length = 32;
  }
  ss->session_id_length = 32;
  for (size_t i = 0; i < 32; ++i) ss->session_id[i] = static_cast<unsigned char>(0xA0 + i);
  return ss;
}

TEST(ClientHelloBody, ATls12SessionOffersItsIdATls13OneNever) {
  Flow f_c12;
  Client &c12 = f_c12.c;
  offer_12_13(c12);
  const SSL_SESSION *ss = resumable(c12, TLS1_2_VERSION);
  const Bytes id(ss->session_id, ss->session_id + 32);
  const Hello h = parse(construct(c12));
  EXPECT_EQ(h.session_id, id);
  // The ServerHello of a TLS 1.3 answer must echo it.
  EXPECT_EQ(Bytes(c12->tmp_session_id, c12->tmp_session_id + c12->tmp_session_id_len), id);
  // Building the ClientHello must keep the session, not swap it for a new one, or resumption would
  // be lost.
  EXPECT_EQ(c12->session, ss);

  Flow f_c13;

  Client &c13 = f_c13.c;
  offer_12_13(c13);
  resumable(c13, TLS1_3_VERSION);
  const Hello h13 = parse(construct(c13));
  EXPECT_TRUE(h13.session_id.empty());
}

TEST(ClientHelloBody, SignallingSuitesAtTheEnd) {
  struct Case {
    const char *name;
    const SSL_METHOD *method;
    uint32_t mode;
    int renegotiate;
    int level;
    int min_version;
    // An empty tail means that the last suite must be a real one.
    std::vector<unsigned> tail;  // after the last real suite
  } cases[] = {
      {"TLS 1.0 allowed", TLS_any_version_client_method(), 0, 0, 0, 0, {0x00FF}},
      {"fallback", TLS_any_version_client_method(), SSL_MODE_SEND_FALLBACK_SCSV, 0, 0, 0, {0x00FF, 0x5600}},
      {"renegotiating", TLS_any_version_client_method(), 0, 1, 0, 0, {}},
      {"renegotiating with fallback", TLS_any_version_client_method(), SSL_MODE_SEND_FALLBACK_SCSV, 1, 0, 0,
       {0x5600}},
      // renegotiation_info is the extension then
      {"security level refusing TLS 1.0", TLS_any_version_client_method(), 0, 0, 2, 0, {}},
      {"minimum TLS 1.1", TLS_any_version_client_method(), 0, 0, 0, TLS1_1_VERSION, {}},
  };
  for (const Case &k : cases) {
    Flow f_c{&clnt::kQuiet, k.method};
    Client &c = f_c.c;
    c->options &= ~SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
    c->cert->sec_level = k.level;
    c->min_proto_version = k.min_version;
    c->mode |= k.mode;
    c->renegotiate = k.renegotiate;
    const Bytes body = construct(c);
    ASSERT_FALSE(body.empty()) << k.name << " " << clnt::reason();
    const Hello h = parse(body);
    // Both index calculations below subtract the tail's length from the number of suites, so there
    // must be at least one suite more than the tail.
    ASSERT_GT(h.suites.size(), k.tail.size()) << k.name;
    const std::vector<unsigned> tail(h.suites.end() - static_cast<long>(k.tail.size()), h.suites.end());
    EXPECT_EQ(tail, k.tail) << k.name;
    // With a tail of two this is the third suite from the end. Checking it catches a signalling
    // suite in front of the expected ones, and with an empty tail it catches one that should not
    // be there.
    const unsigned last_real = h.suites[h.suites.size() - k.tail.size() - 1];
    EXPECT_NE(last_real, 0x00FFu) << k.name;
    EXPECT_NE(last_real, 0x5600u) << k.name;
  }
}

TEST(ClientHelloBody, DtlsSendsAnEmptyCookieAndNoRenegotiationSuite) {
  Flow f_c{&clnt::kQuiet, DTLS_any_version_client_method()};
  Client &c = f_c.c;
  const Bytes body = construct(c);
  ASSERT_FALSE(body.empty()) << clnt::reason();
  const Hello h = parse(body, true);
  EXPECT_TRUE(h.cookie.empty());
  EXPECT_EQ(std::count(h.suites.begin(), h.suites.end(), 0x00FFu), 0);
  // Repeated after HelloVerifyRequest: the same random, the server's cookie.
  const Bytes cookie = {9, 8, 7};
  // The cookie is placed straight into the DTLS state, as if a HelloVerifyRequest had been read.
  // No retry flag is set, yet the random has to stay the same.
  std::memcpy(c->d1->cookie, cookie.data(), cookie.size());
  c->d1->cookie_len = 3;
  const Hello again = parse(construct(c), true);
  EXPECT_EQ(again.random, h.random);
  EXPECT_EQ(again.cookie, cookie);
}

TEST(ClientHelloBody, ATls12MaximumSendsNoTls13Extension) {
  Flow f_c;
  Client &c = f_c.c;
  c->max_proto_version = TLS1_2_VERSION;
  const Hello h = parse(construct(c));
  EXPECT_EQ(h.version, 0x0303u);
  // These types belong to TLS 1.3, so with TLS 1.2 as the maximum none of them may appear, and the
  // version field above is the true maximum.
  for (unsigned t : {43u, 51u, 45u, 44u, 42u, 41u}) EXPECT_EQ(h.ext.count(t), 0u) << t;
  EXPECT_EQ(h.compression, Bytes{0});
}

TEST(ClientHelloBody, OnlyTls13SuitesUnderATls12Maximum) {
  Flow f_c;
  Client &c = f_c.c;
  c->max_proto_version = TLS1_2_VERSION;
  // Freeing the old stack releases the list but not the suites in it. The new stack then belongs
  // to the connection and is not freed here.
  KORVANE_STACK_OF(SSL_CIPHER) *only13 = sk_SSL_CIPHER_new_null();
  sk_SSL_CIPHER_push(only13, c.suite("TLS_AES_128_GCM_SHA256"));
  sk_SSL_CIPHER_free(c->cipher_list);
  c->cipher_list = only13;
  EXPECT_TRUE(construct(c).empty());
  EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR);
  const char *data = nullptr;
  int flags = 0;
  // The clock of a test without a task may have failed first.
  while (ERR_peek_error() != 0 && ERR_GET_LIB(ERR_peek_error()) != ERR_LIB_SSL) ERR_get_error();
  // Peeking leaves the entry on the queue, and data points into it, so the queue may be cleared
  // only after the text has been compared.
  const uint32_t e = ERR_peek_error_data(&data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), SSL_R_NO_CIPHERS_AVAILABLE);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "No ciphers enabled for max supported SSL/TLS version");
  ERR_clear_error();
}

}  // namespace
