// The server's TLS 1.3 extensions: key-exchange modes, key shares in the
// client's order and after a HelloRetryRequest, the server's key share
// against the client's derivation, pre-shared keys from the application
// and from tickets, and the early-data request and answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_common.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/srvr_ext/srvr_ext_support.h"

namespace {

using namespace qtest::srvr_ext;
using qtest::encoded_public;

// Lets KeyPtr release a key with EVP_PKEY_free, so a key made by a test is freed even when a
// failed ASSERT leaves the test early.
struct KeyDeleter {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Big-endian, with bits above the low 16 dropped: 256 gives 01 00. Lengths passed here must stay
// below 65536.
Bytes u16(size_t v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }
// One key-share entry: group, key length, key. A 32-byte key for group 29 gives 00 1d 00 20 and
// the key, 36 bytes in all.
Bytes share(uint16_t group, const Bytes &key) { return cat({u16(group), u16(key.size()), key}); }
// The prefix counts bytes, not entries: an x25519 entry of 36 bytes and a P-256 entry of 69 give
// 105, written 00 69.
Bytes list16(std::initializer_list<Bytes> entries) {
  Bytes body = cat(entries);
  return cat({u16(body.size()), body});
}

// A TLS 1.3 server with TLS_AES_128_GCM_SHA256 pending.
struct Tls13Server : Server {
  // The suite's hash is SHA-256, which makes the handshake secrets 32 bytes long, the length
  // compared in the tests below.
  Tls13Server() : Server(TLS1_3_VERSION) { set_suite("TLS_AES_128_GCM_SHA256"); }
  void own_groups(std::initializer_list<uint16_t> ids) { fill(&get()->ext.supportedgroups, &get()->ext.supportedgroups_len, ids); }
  void client_groups(std::initializer_list<uint16_t> ids) {
    fill(&get()->ext.peer_supportedgroups, &get()->ext.peer_supportedgroups_len, ids);
  }

 private:
  // Frees the list already held before replacing it, so a second call does not leak. The copy
  // comes from KRVN_malloc, the allocator that matches the KRVN_free used on the field.
  static void fill(uint16_t **list, size_t *len, std::initializer_list<uint16_t> ids) {
    KRVN_free(*list);
    *list = static_cast<uint16_t *>(KRVN_malloc(ids.size() * sizeof(uint16_t)));
    std::copy(ids.begin(), ids.end(), *list);
    *len = ids.size();
  }
};

// The body is a one-byte length and then one byte per mode, 0 for psk_ke and 1 for psk_dhe_ke. "02
// 00 01" thus offers both, while "02 01" announces two modes and carries one. A mode that is
// unknown or not permitted leaves no flag but is no error; a malformed list is refused and leaves
// the flags at 0.
TEST(ServerTls13, PskKeyExchangeModes) {
  struct Case {
    const char *name;
    const char *body;
    uint64_t options;
    int alert;  // -1: accepted
    int modes;
  } const cases[] = {
      {"psk_dhe_ke", "01 01", 0, -1, TLSEXT_KEX_MODE_FLAG_KE_DHE},
      {"psk_ke alone is ignored", "01 00", 0, -1, 0},
      {"psk_ke allowed", "01 00", SSL_OP_ALLOW_NO_DHE_KEX, -1, TLSEXT_KEX_MODE_FLAG_KE},
      {"both allowed", "02 00 01", SSL_OP_ALLOW_NO_DHE_KEX, -1, TLSEXT_KEX_MODE_FLAG_KE | TLSEXT_KEX_MODE_FLAG_KE_DHE},
      {"both, PSK-only preferred", "02 00 01", SSL_OP_ALLOW_NO_DHE_KEX | SSL_OP_PREFER_NO_DHE_KEX, -1,
       TLSEXT_KEX_MODE_FLAG_KE},
      {"an unknown mode", "01 02", 0, -1, 0},
      {"empty list", "00", 0, SSL_AD_DECODE_ERROR, 0},
      {"list beyond the body", "02 01", 0, SSL_AD_DECODE_ERROR, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tls13Server srv;
    // The options must be in place before the parse, because they decide whether psk_ke counts and
    // whether it displaces psk_dhe_ke.
    SSL_set_options(srv.ssl(), c.options);
    const auto o = srv.parse(tls_parse_ctos_psk_kex_modes, bytes(c.body));
    if (c.alert == -1)
      expect_ok(o);
    else
      expect_refused(o, c.alert, SSL_R_BAD_EXTENSION);
    EXPECT_EQ(srv->ext.psk_kex_mode, c.modes);
  }
}

TEST(ServerTls13, EarlyDataRequest) {
  {
    Tls13Server srv;
    expect_ok(srv.parse(tls_parse_ctos_early_data, bytes("")));
  }
  {
    Tls13Server srv;
    expect_refused(srv.parse(tls_parse_ctos_early_data, bytes("00")), SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  }
  {
    Tls13Server srv;
    // This state stands for a second ClientHello. The body is the one accepted in the first block,
    // so only the state can cause the refusal, and the alert is illegal_parameter rather than
    // decode_error.
    srv->hello_retry_request = SSL_HRR_COMPLETE;
    expect_refused(srv.parse(tls_parse_ctos_early_data, bytes("")), SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION);
  }
}

TEST(ServerTls13, KeyShareInTheClientsOrder) {
  const Bytes x25519(32, 0x42);
  // This connection only serves to generate a key. The P-256 share has to be a real point because
  // the parser checks it against the curve, whereas x25519 takes any 32 bytes.
  Tls13Server maker;
  KeyPtr p256_key(ssl_generate_pkey_group(maker.get(), 23));
  ASSERT_NE(p256_key, nullptr);
  const Bytes p256 = encoded_public(p256_key.get());
  // The leading 04 and the length of 1 + 32 + 32 are right for an uncompressed P-256 point, so the
  // form passes and the curve check itself has to refuse it.
  Bytes bad_point(65, 0);
  bad_point[0] = 4;

  struct Case {
    const char *name;
    Bytes body;
    std::vector<uint16_t> client;  // supported_groups
    uint16_t asked;                // group of a HelloRetryRequest, 0 none
    int alert;
    int reason;
    // The group_id expected after the parse, on refusals too. A later malformed entry still leaves
    // 29, since the first share was chosen before the rest of the list was read.
    uint16_t chosen;
  };
  // The raw entries are cut at chosen places: "001d 0000" is group 29 with a key of length zero,
  // "0017 00" stops inside the key length of group 23, and "0008 001d" claims eight bytes where
  // two follow.
  const std::vector<Case> cases = {
      {"x25519 before the server's P-256", list16({share(29, x25519), share(23, p256)}), {29, 23}, 0, -1, 0, 29},
      {"a group the server lacks is passed over", list16({share(256, Bytes(256, 1)), share(23, p256)}),
       {256, 23},
       0,
       -1,
       0,
       23},
      {"a group the client did not list", list16({share(23, p256)}), {29}, 0, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_KEY_SHARE, 0},
      {"the asked group after a HelloRetryRequest", list16({share(23, p256)}), {29, 23}, 23, -1, 0, 23},
      {"more than the asked group", list16({share(23, p256), share(29, x25519)}), {29, 23}, 23,
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE, 23},
      {"another group than asked", list16({share(29, x25519)}), {29, 23}, 23, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_KEY_SHARE, 23},
      {"nothing after a HelloRetryRequest", bytes("0000"), {29, 23}, 23, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_KEY_SHARE, 23},
      {"no share at all before one", bytes("0000"), {29, 23}, 0, -1, 0, 0},
      {"no supported_groups", list16({share(29, x25519)}), {}, 0, SSL_AD_MISSING_EXTENSION,
       SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION, 0},
      {"an empty key", list16({bytes("001d 0000")}), {29}, 0, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH, 0},
      {"a later malformed entry", list16({share(29, x25519), bytes("0017 00")}), {29, 23}, 0, SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH, 29},
      {"list beyond the body", bytes("0008 001d"), {29}, 0, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH, 0},
      {"a point off the curve", list16({share(23, bad_point)}), {23}, 0, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_ECPOINT,
       23},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tls13Server srv;
    // The server's order is the reverse of the client's 29, 23, so choosing 29 in the first case
    // shows that the client's order decides.
    srv.own_groups({23, 29});
    // With no groups given the field stays untouched, which is how the case without
    // supported_groups reaches the missing_extension alert.
    if (!c.client.empty()) {
      auto *list = static_cast<uint16_t *>(KRVN_malloc(c.client.size() * sizeof(uint16_t)));
      std::copy(c.client.begin(), c.client.end(), list);
      srv->ext.peer_supportedgroups = list;
      srv->ext.peer_supportedgroups_len = c.client.size();
    }
    // The field is both input and result: it holds the asked group before the parse and the chosen
    // one after. Refusals after a HelloRetryRequest therefore still show 23.
    srv->s3.group_id = c.asked;
    const auto o = srv.parse(tls_parse_ctos_key_share, c.body);
    if (c.alert == -1) {
      expect_ok(o);
      // An accepted hello without a usable share leaves both the group and the peer key unset.
      // Refusals are left out here, as a group may be recorded before the parse fails.
      EXPECT_EQ(srv->s3.peer_tmp != nullptr, c.chosen != 0);
    } else {
      expect_refused(o, c.alert, c.reason);
    }
    EXPECT_EQ(srv->s3.group_id, c.chosen);
  }

  // A resumption without psk_dhe_ke takes no share.
  Tls13Server resumed;
  resumed->hit = 1;
  resumed->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE;
  // The body claims 65535 bytes and has none, so it would be refused if read. Success shows that
  // the parser returns before looking at the list.
  expect_ok(resumed.parse(tls_parse_ctos_key_share, bytes("ffff")));
  EXPECT_EQ(resumed->s3.peer_tmp, nullptr);
}

// The server's share, read back by a client, gives both the same
// handshake secret.
TEST(ServerTls13, KeyShareAnswerMeetsTheClient) {
  // The three groups cover x25519, an elliptic curve and a finite-field group, whose public values
  // are 32, 65 and 256 bytes long.
  for (uint16_t group : {uint16_t{29}, uint16_t{23}, uint16_t{256}}) {
    SCOPED_TRACE(group);
    Tls13Server srv;
    // The Server class only supplies a connection with a suite here; it plays the client by
    // deriving from its own private key and the server's public one.
    Server client(TLS1_3_VERSION);
    client.set_suite("TLS_AES_128_GCM_SHA256");
    KeyPtr ckey(ssl_generate_pkey_group(client.get(), group));
    ASSERT_NE(ckey, nullptr);
    srv->s3.group_id = group;
    // This and the next steps put in place what parsing the client's share would leave: the
    // group's parameters, then the client's public value set into them.
    srv->s3.peer_tmp = ssl_generate_param_group(srv.get(), group);
    const Bytes cpub = encoded_public(ckey.get());
    ASSERT_EQ(tls13_set_encoded_pub_key(srv->s3.peer_tmp, cpub.data(), cpub.size()), 1);

    Bytes out;
    const auto o = srv.construct(tls_construct_stoc_key_share, &out, EXT_CTX_TLS1_3_SERVER_HELLO);
    ASSERT_EQ(o.ret, EXTRET_SENT);
    EXPECT_EQ(srv->s3.did_kex, 1);
    ASSERT_NE(srv->s3.tmp.pkey, nullptr);
    const Bytes spub = encoded_public(srv->s3.tmp.pkey);
    // A ServerHello carries a single share without a list length, so the extension length is the
    // key plus 4 bytes for group and key length. For x25519 that is 36, giving 0033 0024 001d 0020
    // and the key.
    EXPECT_EQ(hex_of(out), hex_of(cat({bytes("0033"), u16(spub.size() + 4),
                                                                           share(group, spub)})));

    KeyPtr speer(ssl_generate_param_group(client.get(), group));
    ASSERT_EQ(tls13_set_encoded_pub_key(speer.get(), spub.data(), spub.size()), 1);
    // The derivation leaves its result in the client's handshake_secret, which must match the one
    // the constructor left on the server.
    ASSERT_EQ(ssl_derive(client.get(), ckey.get(), speer.get(), 1), 1);
    EXPECT_EQ(qtest::hex(client->handshake_secret, 32), qtest::hex(srv->handshake_secret, 32));
  }
}

TEST(ServerTls13, KeyShareAnswerCases) {
  Bytes out;
  {
    // A HelloRetryRequest names the group it wants.
    Tls13Server srv;
    srv->hello_retry_request = SSL_HRR_PENDING;
    srv->s3.group_id = 23;
    EXPECT_EQ(srv.construct(tls_construct_stoc_key_share, &out, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST).ret, EXTRET_SENT);
    // Type 0033, length 2 and group 0017, which is 23; no key follows.
    EXPECT_EQ(hex_of(out), "003300020017");
  }
  {
    // ... unless the share that came fitted (a stateless start).
    Tls13Server srv;
    srv->hello_retry_request = SSL_HRR_PENDING;
    srv->s3.group_id = 29;
    srv->s3.peer_tmp = ssl_generate_pkey_group(srv.get(), 29);
    EXPECT_EQ(srv.construct(tls_construct_stoc_key_share, &out, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST).ret,
              EXTRET_NOT_SENT);
  }
  {
    // PSK-only: no share, the handshake secret without a key exchange.
    Tls13Server srv;
    srv->hit = 1;
    srv->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE;
    EXPECT_EQ(srv.construct(tls_construct_stoc_key_share, &out, EXT_CTX_TLS1_3_SERVER_HELLO).ret, EXTRET_NOT_SENT);
    // Though nothing was written, the constructor must still have advanced the key schedule, since
    // the later TLS 1.3 secrets build on this one.
    EXPECT_NE(qtest::hex(srv->handshake_secret, 32), std::string(64, '0'));
  }
  {
    // A resumption that kept a share but does not use it.
    Tls13Server srv;
    srv->hit = 1;
    srv->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE;
    // The only difference from the block before is the share being present, so the mode and not
    // the share decides that nothing is sent.
    srv->s3.peer_tmp = ssl_generate_pkey_group(srv.get(), 29);
    EXPECT_EQ(srv.construct(tls_construct_stoc_key_share, &out, EXT_CTX_TLS1_3_SERVER_HELLO).ret, EXTRET_NOT_SENT);
  }
  {
    // No share and no resumption.
    Tls13Server srv;
    const auto o = srv.construct(tls_construct_stoc_key_share, &out, EXT_CTX_TLS1_3_SERVER_HELLO);
    // expect_refused wants a result of 0, which for a constructor is the failure value and
    // distinct from EXTRET_NOT_SENT.
    expect_refused(o, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
}

// One early-data constructor serves two messages: in EncryptedExtensions the body is empty, 002a
// 0000, while a ticket carries the limit in four bytes, so 16384 becomes 002a 0004 00004000. The
// pre_shared_key answer is the index of the chosen identity, here 0001.
TEST(ServerTls13, PskAndEarlyDataAnswers) {
  struct Case {
    const char *name;
    std::function<void(Tls13Server &)> before;
    ConstructFn fn;
    unsigned int context;
    const char *out;  // "" not sent
  } const cases[] = {
      {"chosen identity", [](Tls13Server &s) { s->hit = 1, s->ext.tick_identity = 1; }, tls_construct_stoc_psk,
       EXT_CTX_TLS1_3_SERVER_HELLO, "002900020001"},
      {"no resumption", [](Tls13Server &) {}, tls_construct_stoc_psk, EXT_CTX_TLS1_3_SERVER_HELLO, ""},
      {"early data accepted", [](Tls13Server &s) { s->early_data_status = KRVN_EARLY_DATA_ACCEPTED; },
       tls_construct_stoc_early_data, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS, "002a0000"},
      {"early data rejected", [](Tls13Server &s) { s->early_data_status = KRVN_EARLY_DATA_REJECTED; },
       tls_construct_stoc_early_data, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS, ""},
      {"ticket allowing early data", [](Tls13Server &s) { s->max_early_data = 16384; }, tls_construct_stoc_early_data,
       EXT_CTX_TLS1_3_NEW_SESSION_TICKET, "002a000400004000"},
      {"ticket without early data", [](Tls13Server &s) { s->max_early_data = 0; }, tls_construct_stoc_early_data,
       EXT_CTX_TLS1_3_NEW_SESSION_TICKET, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tls13Server srv;
    c.before(srv);
    Bytes out;
    const auto o = srv.construct(c.fn, &out, c.context);
    // The expected bytes also give the expected result. construct clears the output when nothing
    // is sent, so the comparison with "" holds in those cases.
    EXPECT_EQ(o.ret, *c.out != '\0' ? EXTRET_SENT : EXTRET_NOT_SENT);
    EXPECT_EQ(hex_of(out), c.out);
  }
}

// Identities that cannot be used leave the handshake without resumption
// and without an alert; a malformed list is refused.
TEST(ServerTls13, PreSharedKeyWithoutUsableIdentity) {
  // A well-formed body: the identity entry is 2 + 40 + 4 = 46 bytes and the binder entry 1 + 32 =
  // 33. The binder only completes the form, because without a session the parse succeeds before
  // any binder is verified.
  const Bytes one_identity = cat({list16({cat({u16(40), Bytes(40, 0x7e), bytes("00000000")})}),
                                  list16({cat({bytes("20"), Bytes(32, 0)})})});
  struct Case {
    const char *name;
    Bytes body;
    int modes;
    uint64_t options;
    int alert;
    // Becomes 1 once an identity and its age have been read, so the empty identity sets it despite
    // being refused, while the two lists that break off earlier leave it at 0.
    int ticket_expected;  // a fresh ticket will replace what came
  } const cases[] = {
      {"no key-exchange mode", bytes("ff"), 0, 0, -1, 0},
      {"a ticket that does not open", one_identity, TLSEXT_KEX_MODE_FLAG_KE_DHE, 0, -1, 1},
      {"stateful, no such session", one_identity, TLSEXT_KEX_MODE_FLAG_KE_DHE, SSL_OP_NO_TICKET, -1, 1},
      {"stateful, an empty identity", cat({list16({bytes("0000 00000000")}), bytes("0000")}),
       TLSEXT_KEX_MODE_FLAG_KE_DHE, SSL_OP_NO_TICKET, SSL_AD_DECODE_ERROR, 1},
      {"identity beyond the list", bytes("0004 0010 00"), TLSEXT_KEX_MODE_FLAG_KE_DHE, 0, SSL_AD_DECODE_ERROR, 0},
      {"no age", bytes("0004 0002 abcd"), TLSEXT_KEX_MODE_FLAG_KE_DHE, 0, SSL_AD_DECODE_ERROR, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tls13Server srv;
    // Resuming replaces the connection's session, so an unchanged pointer after the parse proves
    // that none was taken, on refusals as well.
    SSL_SESSION *before = srv->session;
    srv->ext.psk_kex_mode = c.modes;
    // SSL_OP_NO_TICKET makes the parser look the identity up as a session id instead of opening it
    // as a ticket.
    SSL_set_options(srv.ssl(), c.options);
    const auto o = srv.parse(tls_parse_ctos_psk, c.body);
    if (c.alert == -1)
      expect_ok(o);
    else
      expect_refused(o, c.alert, SSL_R_BAD_EXTENSION);
    EXPECT_EQ(srv->session, before);
    EXPECT_EQ(srv->ticket_expected, c.ticket_expected);
  }
}

}  // namespace
