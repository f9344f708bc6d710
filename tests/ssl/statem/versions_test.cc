// Version negotiation: the enabled range, the client's offer and its
// acceptance of the server's version with the downgrade sentinels, the
// server's choice from a ClientHello, the server's TLS 1.3 capability,
// the version bounds and the downgrade check.
#include <cstring>

#include "tests/ssl/statem/statem_fixture.h"

namespace {

using qtest::hs::Bytes;
using qtest::hs::Conn;

// The options that disable one version (the method rows' masks).
constexpr uint64_t kNoTls1 = 0x04000000;
// The bits do not follow the version order: TLS 1.2 has this one and TLS 1.1 the next higher, so a
// mask has to be picked by its name and not by shifting its neighbour.
constexpr uint64_t kNoTls1_2 = 0x08000000;
constexpr uint64_t kNoTls1_1 = 0x10000000;
constexpr uint64_t kNoTls1_3 = 0x20000000;

// A connection whose versions only its settings limit.
struct Versioned : Conn {
  // Level 0 lifts the security level's own limit on versions. At a stricter level the cases that
  // expect TLS 1.0 or 1.1 could find them refused before the options or the bound had any say.
  explicit Versioned(const SSL_METHOD *m) : Conn(m) { SSL_set_security_level(ssl(), 0); }
};

TEST(Versions, TheRangeIsTheTopOfTheLowestContiguousRun) {
  struct Case {
    const char *name;
    const SSL_METHOD *(*method)(void);
    uint64_t options;
    // Copied to max_proto_version as it is; 0 sets no upper bound.
    int max_bound;
    // A reason of 0 is success. With any other reason the three versions are not compared, so the
    // zeros in the "none" row are fillers.
    int reason, min, max, real_max;
  } cases[] = {
      {"all", TLS_any_version_client_method, 0, 0, 0, TLS1_VERSION, TLS1_3_VERSION, TLS1_3_VERSION},
      {"no 1.1", TLS_any_version_client_method, kNoTls1_1, 0, 0, TLS1_VERSION, TLS1_VERSION, TLS1_3_VERSION},
      {"no 1.3", TLS_any_version_client_method, kNoTls1_3, 0, 0, TLS1_VERSION, TLS1_2_VERSION, TLS1_3_VERSION},
      {"bounded at 1.2", TLS_any_version_client_method, 0, TLS1_2_VERSION, 0, TLS1_VERSION, TLS1_2_VERSION,
       TLS1_3_VERSION},
      {"none", TLS_any_version_client_method, kNoTls1 | kNoTls1_1 | kNoTls1_2 | kNoTls1_3, 0,
       SSL_R_NO_PROTOCOLS_AVAILABLE, 0, 0, 0},
      {"DTLS", DTLS_any_version_client_method, 0, 0, 0, DTLS1_BAD_VER, DTLS1_2_VERSION, DTLS1_2_VERSION},
  };
  for (const Case &k : cases) {
    Versioned c(k.method());
    c->options |= k.options;
    c->max_proto_version = k.max_bound;
    int lo = 0, hi = 0, real = 0;
    EXPECT_EQ(ssl_get_min_max_version(c.c(), &lo, &hi, &real), k.reason) << k.name;
    if (k.reason != 0) continue;
    EXPECT_EQ(lo, k.min) << k.name;
    EXPECT_EQ(hi, k.max) << k.name;
    EXPECT_EQ(real, k.real_max) << k.name;
  }
  // A fixed-version method is its version; it has no real maximum.
  Versioned f(tlsv1_2_client_method());
  int lo = 0, hi = 0, real = 0;
  EXPECT_EQ(ssl_get_min_max_version(f.c(), &lo, &hi, nullptr), 0);
  EXPECT_EQ(lo, TLS1_2_VERSION);
  EXPECT_EQ(hi, TLS1_2_VERSION);
  // This differs from the call above only in asking for the real maximum, so a caller with a
  // fixed-version method must pass null there.
  EXPECT_NE(ssl_get_min_max_version(f.c(), &lo, &hi, &real), 0);
}

// The maximum goes to version and the legacy field to client_version. TLS 1.3 is offered through
// an extension, so the legacy field stops at 1.2 while version says 1.3.
TEST(Versions, AClientOffersItsMaximumWithTheLegacyFieldAtMostTls12) {
  Versioned c(TLS_any_version_client_method());
  ASSERT_EQ(ssl_set_client_hello_version(c.c()), 0);
  EXPECT_EQ(c->version, TLS1_3_VERSION);
  EXPECT_EQ(c->client_version, TLS1_2_VERSION);
  Versioned low(TLS_any_version_client_method());
  // Without 1.2 the lowest run is 1.0 to 1.1, so the legacy field says 1.1 although 1.3 is still
  // enabled.
  low->options |= kNoTls1_2;
  ASSERT_EQ(ssl_set_client_hello_version(low.c()), 0);
  EXPECT_EQ(low->client_version, TLS1_1_VERSION);
  // The pre-standard DTLS version reaches the record layers at once; when
  // they cannot take it the offer fails.
  for (const bool layers : {true, false}) {
    Versioned d(DTLS_any_version_client_method());
    // This is the lowest DTLS version, so as an upper bound it leaves a range of just that one.
    d->max_proto_version = DTLS1_BAD_VER;
    if (!layers) RECORD_LAYER_clear(&d->rlayer);
    EXPECT_EQ(ssl_set_client_hello_version(d.c()), layers ? 0 : ERR_R_INTERNAL_ERROR);
    // Checked in both rounds: a failed call still leaves the pre-standard version in place, so the
    // version does not tell a caller whether the offer went through.
    EXPECT_EQ(d->version, DTLS1_BAD_VER);
  }
  // A renegotiating client says again what it said before.
  Versioned again(TLS_any_version_client_method());
  // Lengths for both Finished values mark a first handshake as complete; 12 bytes is the size of
  // that value up to TLS 1.2. With zeros here the call would choose afresh and client_version
  // would be 1.2, as in the first case of this test.
  again->s3.tmp.finish_md_len = again->s3.tmp.peer_finish_md_len = 12;
  again->version = again->client_version = TLS1_1_VERSION;
  ASSERT_EQ(ssl_set_client_hello_version(again.c()), 0);
  EXPECT_EQ(again->client_version, TLS1_1_VERSION);
}

// The ServerHello's version on a client; 1, or the reason of its fatal error.
struct ClientCase {
  const char *name;
  const SSL_METHOD *(*method)(void);
  int max_bound;
  // Sets the mode in which a client declares that it is retrying with a lower version than it
  // supports.
  bool fallback;
  int hrr;
  int version;
  const char *sentinel;  // the end of the server random, or null
  int result;
};

// A sentinel counts only if the client could have gone higher. The same TLS 1.2 mark is refused by
// a client up to 1.3 and accepted by one bounded at 1.2. When falling back, the real maximum is
// compared instead of the bounded one: 1.3 is above 1.2, so the mark is refused again.
TEST(Versions, AClientAcceptsTheServersVersionUnlessItSignalsADowngrade) {
  // Eight bytes of each string are used: seven letters and a last byte, which is 1 for TLS 1.2 and
  // 0 for TLS 1.1.
  const char *to12 = "DOWNGRD\x01";
  const char *to11 = "DOWNGRD";  // with its terminating 0
  const ClientCase cases[] = {
      {"TLS 1.2 marked, client up to 1.3", TLS_any_version_client_method, 0, false, 0, TLS1_2_VERSION, to12,
       SSL_R_INAPPROPRIATE_FALLBACK},
      {"TLS 1.1 marked, client up to 1.3", TLS_any_version_client_method, 0, false, 0, TLS1_1_VERSION, to11,
       SSL_R_INAPPROPRIATE_FALLBACK},
      {"TLS 1.2 marked, client up to 1.2", TLS_any_version_client_method, TLS1_2_VERSION, false, 0, TLS1_2_VERSION,
       to12, 1},
      // A client that says it falls back knows of the versions above.
      {"TLS 1.2 marked, falling back to 1.2", TLS_any_version_client_method, TLS1_2_VERSION, true, 0,
       TLS1_2_VERSION, to12, SSL_R_INAPPROPRIATE_FALLBACK},
      {"TLS 1.2 unmarked", TLS_any_version_client_method, 0, false, 0, TLS1_2_VERSION, nullptr, 1},
      {"above the bound", TLS_any_version_client_method, TLS1_1_VERSION, false, 0, TLS1_2_VERSION, nullptr,
       SSL_R_UNSUPPORTED_PROTOCOL},
      {"TLS 1.2 after a HelloRetryRequest", TLS_any_version_client_method, 0, false, SSL_HRR_PENDING,
       TLS1_2_VERSION, nullptr, SSL_R_WRONG_SSL_VERSION},
      {"other than the fixed method's", tlsv1_2_client_method, 0, false, 0, TLS1_1_VERSION, nullptr,
       SSL_R_WRONG_SSL_VERSION},
      {"the fixed method's", tlsv1_2_client_method, 0, false, 0, TLS1_2_VERSION, nullptr, 1},
  };
  for (const ClientCase &k : cases) {
    Versioned c(k.method());
    c->max_proto_version = k.max_bound;
    if (k.fallback) c->mode |= SSL_MODE_SEND_FALLBACK_SCSV;
    c->hello_retry_request = k.hrr;
    SSL_CONNECTION *sc = c.c();
    ASSERT_NE(sc, nullptr);
    // The sentinel takes the last 8 of the random's 32 bytes, offsets 24 to 31.
    if (k.sentinel != nullptr) memcpy(sc->s3.server_random + SSL3_RANDOM_SIZE - 8, k.sentinel, 8);
    const int before = c->version;
    // The entries are zeroed, so no supported_versions extension is present and the version
    // argument alone decides.
    std::vector<RAW_EXTENSION> exts(TLSEXT_IDX_num_builtins);
    const int r = ssl_choose_client_version(c.c(), k.version, exts.data());
    if (k.result == 1) {
      EXPECT_EQ(r, 1) << k.name;
      EXPECT_EQ(c->version, k.version) << k.name;
      // Accepting a version also moves the connection from the flexible method to that version's
      // own; setting the version number alone would fail here.
      EXPECT_EQ(c->ssl.method->version, static_cast<uint32_t>(k.version)) << k.name;
      continue;
    }
    EXPECT_EQ(r, 0) << k.name;
    // A refusal must not leave the server's version behind on the connection.
    EXPECT_EQ(c->version, before) << k.name;
    EXPECT_EQ(qtest::hs::first_reason(), k.result) << k.name;
    // A downgrade mark is a forbidden value in an otherwise readable message, hence
    // illegal_parameter; the other refusals in this table concern the version itself.
    const int alert = k.result == SSL_R_INAPPROPRIATE_FALLBACK ? SSL_AD_ILLEGAL_PARAMETER : SSL_AD_PROTOCOL_VERSION;
    EXPECT_EQ(c.written().back().body, Bytes({SSL3_AL_FATAL, static_cast<unsigned char>(alert)})) << k.name;
  }
}

// Reports success but hands back no session. The cases below need a callback to be set, not a PSK
// from it.
int no_session(SSL *, const unsigned char *, size_t, SSL_SESSION **) { return 1; }

struct ServerCase {
  const char *name;
  const SSL_METHOD *(*method)(void);
  unsigned int legacy;
  // The first byte is the length of the list in bytes, then come two bytes per version: {6, 0x7f,
  // 0x1c, 3, 4, 3, 3} lists 0x7f1c, 0x0304 and 0x0303.
  std::vector<unsigned char> versions;  // supported_versions' data; empty: not sent
  int hrr;
  uint64_t options;
  // A version of 0 means that the connection's version must stay as it was: so in the refusals and
  // in the second ClientHello that keeps 1.3. The downgrade mark is not compared in those rows.
  int reason, version, dgrd;
};

// With TLS a list that is present decides, and unknown entries such as 0x7f1c are passed over.
// Without a list the legacy field decides, but never above 1.2. With 1.2 disabled the server's
// range ends at 1.1, so choosing 1.1 is its best and needs no downgrade mark; with everything
// enabled the same choice is marked.
TEST(Versions, AServerChoosesFromSupportedVersionsOrTheLegacyField) {
  // Two rows damage the lengths: {5, 3, 4, 3, 3, 3} announces an odd number of bytes, and {6, 3,
  // 4, 3, 3} two more than follow. Both are refused although TLS 1.3 stands first in the list.
  const ServerCase cases[] = {
      {"the best known", TLS_any_version_server_method, 0x0303, {6, 0x7f, 0x1c, 3, 4, 3, 3}, 0, 0, 0,
       TLS1_3_VERSION, DOWNGRADE_NONE},
      {"TLS 1.2 with 1.3 enabled", TLS_any_version_server_method, 0x0303, {2, 3, 3}, 0, 0, 0, TLS1_2_VERSION,
       DOWNGRADE_TO_1_2},
      {"a dangling byte", TLS_any_version_server_method, 0x0303, {5, 3, 4, 3, 3, 3}, 0, 0, SSL_R_LENGTH_MISMATCH, 0,
       0},
      {"a wrong length byte", TLS_any_version_server_method, 0x0303, {6, 3, 4, 3, 3}, 0, 0, SSL_R_LENGTH_MISMATCH, 0,
       0},
      {"legacy SSL 3.0", TLS_any_version_server_method, 0x0300, {2, 3, 4}, 0, 0, SSL_R_BAD_LEGACY_VERSION, 0, 0},
      {"nothing known", TLS_any_version_server_method, 0x0303, {2, 0x7f, 0x1c}, 0, 0, SSL_R_UNSUPPORTED_PROTOCOL, 0,
       0},
      {"legacy 1.3 alone", TLS_any_version_server_method, 0x0304, {}, 0, 0, 0, TLS1_2_VERSION, DOWNGRADE_TO_1_2},
      {"legacy 1.1", TLS_any_version_server_method, 0x0302, {}, 0, 0, 0, TLS1_1_VERSION, DOWNGRADE_TO_1_1},
      {"legacy 1.2, 1.2 disabled", TLS_any_version_server_method, 0x0303, {}, 0, kNoTls1_2, 0, TLS1_1_VERSION,
       DOWNGRADE_NONE},
      {"below every version", TLS_any_version_server_method, 0x0200, {}, 0, 0, SSL_R_VERSION_TOO_LOW, 0, 0},
      {"all below disabled", TLS_any_version_server_method, 0x0302, {}, 0, kNoTls1 | kNoTls1_1,
       SSL_R_UNSUPPORTED_PROTOCOL, 0, 0},
      {"second ClientHello keeps 1.3", TLS_any_version_server_method, 0x0303, {2, 3, 4}, SSL_HRR_PENDING, 0, 0, 0,
       0},
      {"second ClientHello without 1.3", TLS_any_version_server_method, 0x0303, {2, 3, 3}, SSL_HRR_PENDING, 0,
       SSL_R_UNSUPPORTED_PROTOCOL, 0, 0},
      {"second ClientHello without the list", TLS_any_version_server_method, 0x0303, {}, SSL_HRR_PENDING, 0,
       SSL_R_UNSUPPORTED_PROTOCOL, 0, 0},
      {"DTLS ignores the list", DTLS_any_version_server_method, DTLS1_2_VERSION, {2, 3, 4}, 0, 0, 0,
       DTLS1_2_VERSION, DOWNGRADE_NONE},
      {"older than a fixed method", tlsv1_2_server_method, 0x0302, {}, 0, 0, SSL_R_WRONG_SSL_VERSION, 0, 0},
  };
  for (const ServerCase &k : cases) {
    Versioned c(k.method());
    // A way to a TLS 1.3 key without a certificate here.
    c->psk_find_session_cb = no_session;
    c->hello_retry_request = k.hrr;
    c->options |= k.options;
    std::vector<RAW_EXTENSION> exts(TLSEXT_IDX_num_builtins);
    RAW_EXTENSION &sv = exts[TLSEXT_IDX_supported_versions];
    sv.present = k.versions.empty() ? 0 : 1;
    packet_buf_init(&sv.data, k.versions.data(), k.versions.size());
    CLIENTHELLO_MSG hello{};
    hello.legacy_version = k.legacy;
    hello.pre_proc_exts = exts.data();
    hello.pre_proc_exts_len = exts.size();
    const int before = c->version;
    // Starting at -1 keeps a call that never wrote the mark from passing for one that wrote
    // DOWNGRADE_NONE.
    int dgrd = -1;
    EXPECT_EQ(ssl_choose_server_version(c.c(), &hello, &dgrd), k.reason) << k.name;
    // Holds for the refusals as well: the legacy field is recorded whatever the outcome.
    EXPECT_EQ(c->client_version, static_cast<int>(k.legacy)) << k.name;
    if (k.reason != 0 || k.version == 0) {
      EXPECT_EQ(c->version, before) << k.name;
      continue;
    }
    EXPECT_EQ(c->version, k.version) << k.name;
    EXPECT_EQ(c->ssl.method->version, static_cast<uint32_t>(k.version)) << k.name;
    EXPECT_EQ(dgrd, k.dgrd) << k.name;
  }
}

// Stand-ins for a key and a certificate: only their presence is asked.
EVP_PKEY *const kSomeKey = reinterpret_cast<EVP_PKEY *>(0x1000);
X509 *const kSomeCert = reinterpret_cast<X509 *>(0x2000);

// A TLS 1.3 server needs a way to authenticate itself. DSA and GOST keys do not count, since the
// protocol has no signature scheme for them; an RSA key does, and a PSK callback serves instead of
// a certificate. TLS 1.2 is supported in every row, so its answer does not depend on the keys.
TEST(Versions, AServerOffersTls13OnlyWithAKeyThatCanSignInIt) {
  struct Case {
    const char *name;
    size_t slot;  // SIZE_MAX: no key
    bool psk_callback;
    int supported;
  } cases[] = {
      {"nothing", SIZE_MAX, false, 0},
      {"a DSA certificate", SSL_PKEY_DSA_SIGN, false, 0},
      {"a GOST certificate", SSL_PKEY_GOST12_256, false, 0},
      {"an RSA certificate", SSL_PKEY_RSA, false, 1},
      {"a PSK callback", SIZE_MAX, true, 1},
  };
  for (const Case &k : cases) {
    Versioned c(TLS_any_version_server_method());
    if (k.psk_callback) c->psk_find_session_cb = no_session;
    CERT_PKEY *slot = k.slot == SIZE_MAX ? nullptr : &c->cert->pkeys[k.slot];
    if (slot != nullptr) {
      slot->privatekey = kSomeKey;
      slot->x509 = kSomeCert;
    }
    EXPECT_EQ(ssl_version_supported(c.c(), TLS1_3_VERSION, nullptr), k.supported) << k.name;
    EXPECT_EQ(ssl_version_supported(c.c(), TLS1_2_VERSION, nullptr), 1) << k.name;
    // The two pointers are no real objects. They must be out of the slot before the connection is
    // destroyed, or freeing its certificates would follow them.
    if (slot != nullptr) slot->privatekey = nullptr, slot->x509 = nullptr;
  }
  // A client asks nothing of its keys.
  Versioned client(TLS_any_version_client_method());
  const SSL_METHOD *m = nullptr;
  // A pointer in the third argument receives the method that fits both the version and the
  // connection's role.
  EXPECT_EQ(ssl_version_supported(client.c(), TLS1_3_VERSION, &m), 1);
  EXPECT_EQ(m, tlsv1_3_client_method());
  // A fixed method's one version is its own method's.
  Versioned fixed(tlsv1_3_server_method());
  // Reset so that the check after the refused version shows that a refusal writes no method.
  m = nullptr;
  EXPECT_EQ(ssl_version_supported(fixed.c(), TLS1_2_VERSION, &m), 0);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(ssl_version_supported(fixed.c(), TLS1_3_VERSION, &m), 1);
  EXPECT_EQ(m, tlsv1_3_server_method());
}

TEST(Versions, BoundsComparisonsAndTheDowngradeCheck) {
  int bound = 7;
  // A DTLS bound need not name a real version: 0xFEFE lies between DTLS 1.0 (0xFEFF) and DTLS 1.2
  // (0xFEFD) and is stored as given.
  EXPECT_EQ(ssl_set_version_bound(DTLS_ANY_VERSION, 0xFEFE, &bound), 1);
  EXPECT_EQ(bound, 0xFEFE);
  EXPECT_EQ(ssl_set_version_bound(TLS_ANY_VERSION, 0x0305, &bound), 0);
  // A bound from the other family reports success but changes nothing, so the return value alone
  // does not show that a bound was taken.
  EXPECT_EQ(ssl_set_version_bound(TLS_ANY_VERSION, DTLS1_2_VERSION, &bound), 1);
  EXPECT_EQ(bound, 0xFEFE);
  // 0 is accepted for any family and removes the bound.
  EXPECT_EQ(ssl_set_version_bound(TLS_ANY_VERSION, 0, &bound), 1);
  EXPECT_EQ(bound, 0);

  Versioned d(DTLS_any_version_server_method());
  // DTLS numbers fall as versions rise, so 0xFEFD is newer than 0xFEFF and a plain integer
  // comparison would give the opposite answer. The pre-standard version sorts below both.
  EXPECT_EQ(ssl_version_cmp(d.c(), DTLS1_2_VERSION, DTLS1_VERSION), 1);
  EXPECT_EQ(ssl_version_cmp(d.c(), DTLS1_BAD_VER, DTLS1_VERSION), -1);
  Versioned t(TLS_any_version_server_method());
  EXPECT_EQ(ssl_version_cmp(t.c(), TLS1_VERSION, TLS1_2_VERSION), -1);

  // Without the callback this server has no key for TLS 1.3. Then 1.2 would be its best version
  // and the refusal below would not come about.
  t->psk_find_session_cb = no_session;
  t->version = TLS1_3_VERSION;
  EXPECT_EQ(ssl_check_version_downgrade(t.c()), 1);
  t->version = TLS1_2_VERSION;
  EXPECT_EQ(ssl_check_version_downgrade(t.c()), 0);
  // The check asks whether the current version is the best one enabled. 1.2 fails while 1.3 is on
  // and passes once 1.3 is off.
  t->options |= kNoTls1_3;
  EXPECT_EQ(ssl_check_version_downgrade(t.c()), 1);
}

}  // namespace
