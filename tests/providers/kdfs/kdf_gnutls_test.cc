// HKDF and PBKDF2 against GnuTLS's own derivation calls on random inputs of
// random lengths, over every SHA-1 and SHA-2 digest both know; and the
// TLS 1.2 PRF against the one of a GnuTLS session, which it exposes only
// over a session's master secret: two GnuTLS sessions shake hands in
// memory and the client's PRF answers random labels and seeds.
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>

#include "kdf_support.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using kdftest::random_bytes;

constexpr struct {
  const char *name;
  gnutls_mac_algorithm_t mac;
} kDigests[] = {
    {"SHA1", GNUTLS_MAC_SHA1},     {"SHA224", GNUTLS_MAC_SHA224}, {"SHA256", GNUTLS_MAC_SHA256},
    {"SHA384", GNUTLS_MAC_SHA384}, {"SHA512", GNUTLS_MAC_SHA512},
};

gnutls_datum_t datum(const Bytes &b) {
  static unsigned char none[1];
  return {b.empty() ? none : const_cast<unsigned char *>(b.data()), static_cast<unsigned>(b.size())};
}

TEST(HkdfGnutls, RandomInputs) {
  std::mt19937 g(5870);
  for (int round = 0; round < 150; ++round) {
    const auto &d = kDigests[round % 5];
    const size_t mdlen = gnutls_hmac_get_len(d.mac);
    const Bytes salt = random_bytes(g, 0, 130), ikm = random_bytes(g, 0, 100), info = random_bytes(g, 0, 60);
    // Up to the limit of 255 blocks, and short outputs more often.
    const size_t len = round % 3 == 0 ? 1 + g() % (255 * mdlen) : 1 + g() % (3 * mdlen);
    Bytes prk(mdlen), want(len);
    const gnutls_datum_t k = datum(ikm), s = datum(salt), i = datum(info);
    ASSERT_EQ(gnutls_hkdf_extract(d.mac, &k, &s, prk.data()), 0) << round;
    const gnutls_datum_t p = datum(prk);
    ASSERT_EQ(gnutls_hkdf_expand(d.mac, &p, &i, want.data(), len), 0) << round;

    Kdf kdf("HKDF");
    Params params;
    params.text(KRVN_KDF_PARAM_DIGEST, d.name).bytes(KRVN_KDF_PARAM_KEY, ikm);
    params.bytes(KRVN_KDF_PARAM_SALT, salt).bytes(KRVN_KDF_PARAM_INFO, info);
    EXPECT_EQ(kdf.derive(len, params.get()), qtest::hex(want.data(), len)) << d.name << " round " << round;
  }
}

TEST(Pbkdf2Gnutls, RandomInputs) {
  std::mt19937 g(8019);
  for (int round = 0; round < 100; ++round) {
    const auto &d = kDigests[round % 5];
    const Bytes pass = random_bytes(g, 1, 70), salt = random_bytes(g, 1, 40);
    // Passwords beyond the digest's block are hashed first; outputs of
    // several blocks and a short last one.
    uint64_t iter = 1 + g() % 60;
    const size_t len = 1 + g() % 200;
    Bytes want(len);
    const gnutls_datum_t k = datum(pass), s = datum(salt);
    ASSERT_EQ(gnutls_pbkdf2(d.mac, &k, &s, static_cast<unsigned>(iter), want.data(), len), 0) << round;

    Kdf kdf("PBKDF2");
    Params params;
    params.text(KRVN_KDF_PARAM_DIGEST, d.name).bytes(KRVN_KDF_PARAM_PASSWORD, pass);
    params.bytes(KRVN_KDF_PARAM_SALT, salt).uint64(KRVN_KDF_PARAM_ITER, &iter);
    EXPECT_EQ(kdf.derive(len, params.get()), qtest::hex(want.data(), len)) << d.name << " round " << round;
  }
}

// One end of a TLS connection held in memory: what it reads is what the
// other end wrote.
struct End {
  gnutls_session_t session = nullptr;
  std::deque<unsigned char> *in = nullptr, *out = nullptr;
  Bytes master;  // from the key log
};

ssize_t push(gnutls_transport_ptr_t p, const void *data, size_t n) {
  auto *end = static_cast<End *>(p);
  const auto *b = static_cast<const unsigned char *>(data);
  end->out->insert(end->out->end(), b, b + n);
  return static_cast<ssize_t>(n);
}

ssize_t pull(gnutls_transport_ptr_t p, void *data, size_t n) {
  auto *end = static_cast<End *>(p);
  if (end->in->empty()) {
    gnutls_transport_set_errno(end->session, EAGAIN);
    return -1;
  }
  size_t m = std::min(n, end->in->size());
  std::copy_n(end->in->begin(), m, static_cast<unsigned char *>(data));
  end->in->erase(end->in->begin(), end->in->begin() + static_cast<std::ptrdiff_t>(m));
  return static_cast<ssize_t>(m);
}

int keylog(gnutls_session_t session, const char *label, const gnutls_datum_t *secret) {
  if (std::strcmp(label, "CLIENT_RANDOM") == 0) {
    auto *end = static_cast<End *>(gnutls_session_get_ptr(session));
    end->master.assign(secret->data, secret->data + secret->size);
  }
  return 0;
}

unsigned char kPsk[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

int server_psk(gnutls_session_t, const char *, gnutls_datum_t *key) {
  key->data = static_cast<unsigned char *>(gnutls_malloc(sizeof kPsk));
  if (key->data == nullptr) return -1;
  std::memcpy(key->data, kPsk, sizeof kPsk);
  key->size = sizeof kPsk;
  return 0;
}

// A TLS 1.2 pre-shared-key connection in memory whose cipher suite's PRF
// digest is SHA-256 (AES-128-GCM) or SHA-384 (AES-256-GCM).
class Tls12Pair {
 public:
  explicit Tls12Pair(const char *cipher) {
    const std::string prio = std::string("NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+") + cipher;
    const gnutls_datum_t psk = {kPsk, sizeof kPsk};
    EXPECT_EQ(gnutls_psk_allocate_client_credentials(&client_cred_), 0);
    EXPECT_EQ(gnutls_psk_set_client_credentials(client_cred_, "test", &psk, GNUTLS_PSK_KEY_RAW), 0);
    EXPECT_EQ(gnutls_psk_allocate_server_credentials(&server_cred_), 0);
    gnutls_psk_set_server_credentials_function(server_cred_, server_psk);
    client_.in = &to_client_;
    client_.out = &to_server_;
    server_.in = &to_server_;
    server_.out = &to_client_;
    EXPECT_EQ(gnutls_init(&client_.session, GNUTLS_CLIENT | GNUTLS_NONBLOCK), 0);
    EXPECT_EQ(gnutls_init(&server_.session, GNUTLS_SERVER | GNUTLS_NONBLOCK), 0);
    EXPECT_EQ(gnutls_credentials_set(client_.session, GNUTLS_CRD_PSK, client_cred_), 0);
    EXPECT_EQ(gnutls_credentials_set(server_.session, GNUTLS_CRD_PSK, server_cred_), 0);
    for (End *e : {&client_, &server_}) {
      EXPECT_EQ(gnutls_priority_set_direct(e->session, prio.c_str(), nullptr), 0) << prio;
      gnutls_transport_set_ptr(e->session, e);
      gnutls_transport_set_push_function(e->session, push);
      gnutls_transport_set_pull_function(e->session, pull);
      gnutls_session_set_ptr(e->session, e);
    }
    gnutls_session_set_keylog_function(client_.session, keylog);
  }
  ~Tls12Pair() {
    gnutls_deinit(client_.session);
    gnutls_deinit(server_.session);
    gnutls_psk_free_client_credentials(client_cred_);
    gnutls_psk_free_server_credentials(server_cred_);
  }
  Tls12Pair(const Tls12Pair &) = delete;
  Tls12Pair &operator=(const Tls12Pair &) = delete;

  bool handshake() {
    int c = GNUTLS_E_AGAIN, s = GNUTLS_E_AGAIN;
    for (int step = 0; step < 100 && (c != 0 || s != 0); ++step) {
      if (c != 0) c = gnutls_handshake(client_.session);
      if (s != 0) s = gnutls_handshake(server_.session);
      if ((c != 0 && c != GNUTLS_E_AGAIN) || (s != 0 && s != GNUTLS_E_AGAIN)) {
        ADD_FAILURE() << "handshake: " << gnutls_strerror(c != 0 && c != GNUTLS_E_AGAIN ? c : s);
        return false;
      }
    }
    return c == 0 && s == 0 && gnutls_protocol_get_version(client_.session) == GNUTLS_TLS1_2;
  }
  gnutls_session_t client() const { return client_.session; }
  const Bytes &master() const { return client_.master; }

 private:
  gnutls_psk_client_credentials_t client_cred_ = nullptr;
  gnutls_psk_server_credentials_t server_cred_ = nullptr;
  std::deque<unsigned char> to_client_, to_server_;
  End client_, server_;
};

TEST(Tls1PrfGnutls, SessionPrfOnRandomLabelsAndSeeds) {
  std::mt19937 g(5246);
  const struct {
    const char *cipher, *digest;
    gnutls_digest_algorithm_t prf;
  } suites[] = {{"AES-128-GCM", "SHA256", GNUTLS_DIG_SHA256}, {"AES-256-GCM", "SHA384", GNUTLS_DIG_SHA384}};
  for (const auto &suite : suites) {
    Tls12Pair pair(suite.cipher);
    ASSERT_TRUE(pair.handshake()) << suite.cipher;
    ASSERT_EQ(gnutls_prf_hash_get(pair.client()), suite.prf) << suite.cipher;
    ASSERT_EQ(pair.master().size(), 48u) << "the key log gave no master secret";
    for (int round = 0; round < 40; ++round) {
      Bytes label = random_bytes(g, 1, 30), seed = random_bytes(g, 0, 80);
      for (auto &ch : label) ch = static_cast<unsigned char>('a' + ch % 26);
      const size_t len = 1 + g() % 300;
      Bytes want(len);
      ASSERT_EQ(gnutls_prf_raw(pair.client(), label.size(), reinterpret_cast<const char *>(label.data()),
                               seed.size(), reinterpret_cast<const char *>(seed.data()), len,
                               reinterpret_cast<char *>(want.data())),
                0);
      Kdf kdf("TLS1-PRF");
      Params p;
      p.text(KRVN_KDF_PARAM_DIGEST, suite.digest).bytes(KRVN_KDF_PARAM_SECRET, pair.master());
      p.bytes(KRVN_KDF_PARAM_SEED, label).bytes(KRVN_KDF_PARAM_SEED, seed);
      EXPECT_EQ(kdf.derive(len, p.get()), qtest::hex(want.data(), len)) << suite.digest << " round " << round;
    }
  }
}

}  // namespace
