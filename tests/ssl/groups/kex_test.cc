// The key-exchange helpers between two test connections: equal secrets for
// each kind of group, RFC 8448's X25519 exchange to its handshake secret,
// the padded finite-field secret of TLS 1.3, the PSK premaster, the fatal
// paths and the certificate types of a request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/params.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_method.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Lets a unique_ptr release keys through the library, so a failed ASSERT that leaves a test early
// does not leak them.
struct KeyDeleter {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// One side of an exchange: a connection on a real context, with a session
// and a pending suite.
class Side : public qtest::RealConnection {
 public:
  // The role follows from the method: the two server methods used here make a server, any other a
  // client. It has to be right before a helper runs, since some of them treat the two roles
  // differently.
  Side(const SSL_METHOD *method, int version, const char *suite) : RealConnection(method, version, suite) {
    get()->server = method == tlsv1_3_server_method() || method == tlsv1_2_server_method();
  }
};

using qtest::encoded_public;

// Each side makes its key for the group; the client learns the server's
// share as a TLS 1.3 peer would (parameters of the group, then the
// encoded share); both derive the same secret.
TEST(KeyExchange, BothSidesOfEachKindOfGroupReachOneSecret) {
  // The secret is as long as the group's shared value: 521 bits of P-521 need 66 bytes, and the
  // 2048-bit prime of group 256 gives 256.
  struct Group {
    uint16_t id;
    size_t secret_len;
  } const groups[] = {{29, 32}, {30, 56}, {23, 32}, {24, 48}, {25, 66}, {256, 256}};
  for (const Group &g : groups) {
    SCOPED_TRACE(g.id);
    // Fresh sides for each group keep one group's secret from being taken for the next one's.
    Side client(tlsv1_3_client_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
    Side server(tlsv1_3_server_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
    KeyPtr ckey(ssl_generate_pkey_group(client.get(), g.id));
    KeyPtr skey(ssl_generate_pkey_group(server.get(), g.id));
    ASSERT_NE(ckey, nullptr);
    ASSERT_NE(skey, nullptr);
    // This key has the group's parameters but no public value yet; the server's encoded share is
    // put into it next. Without the parameters the share could not be interpreted.
    KeyPtr peer(ssl_generate_param_group(client.get(), g.id));
    ASSERT_NE(peer, nullptr);
    const Bytes share = encoded_public(skey.get());
    ASSERT_EQ(tls13_set_encoded_pub_key(peer.get(), share.data(), share.size()), 1);

    // The last argument 0 stops after the shared secret and keeps it as the premaster, where the
    // two sides can be compared. With 1 the TLS 1.3 secrets would be made from it instead.
    ASSERT_EQ(ssl_derive(client.get(), ckey.get(), peer.get(), 0), 1);
    // The server is given the client's key object directly; only its public half takes part in the
    // derivation.
    ASSERT_EQ(ssl_derive(server.get(), skey.get(), ckey.get(), 0), 1);
    EXPECT_EQ(client.pms().size(), g.secret_len);
    EXPECT_EQ(client.pms(), server.pms());

    // A key made like another has its group.
    KeyPtr like(ssl_generate_pkey(server.get(), skey.get()));
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(like.get()), EVP_PKEY_get_bits(skey.get()));
    // Only the group is taken over from the template. An equal share would mean that the key
    // itself had been copied.
    EXPECT_NE(encoded_public(like.get()), share);
  }
  // Checked after the loop, so it covers the errors that any of the groups could have left behind.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(KeyExchange, Rfc8448X25519ToTheHandshakeSecret) {
  const auto kat = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/groups/rfc8448_x25519.txt").at(0);
  // Builds an X25519 key from bare bytes, as a private or a public key, so that both sides use the
  // published values instead of random ones.
  auto raw = [](const char *type, bool priv, const Bytes &b) {
    return KeyPtr(priv ? EVP_PKEY_new_raw_private_key_ex(nullptr, type, nullptr, b.data(), b.size())
                       : EVP_PKEY_new_raw_public_key_ex(nullptr, type, nullptr, b.data(), b.size()));
  };
  KeyPtr spriv = raw("X25519", true, qtest::unhex(kat["ServerPriv"]));
  KeyPtr cpub = raw("X25519", false, qtest::unhex(kat["ClientPub"]));
  ASSERT_NE(spriv, nullptr);
  ASSERT_NE(cpub, nullptr);
  Side server(tlsv1_3_server_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
  // With the last argument 1 the call goes on through the TLS 1.3 key schedule: the early secret
  // first, then the handshake secret from it and the shared secret.
  ASSERT_EQ(ssl_derive(server.get(), spriv.get(), cpub.get(), 1), 1);
  // The suite hashes with SHA-256, so each secret is 32 bytes long.
  EXPECT_EQ(qtest::hex(server->early_secret, 32), kat["EarlySecret"]);
  EXPECT_EQ(qtest::hex(server->handshake_secret, 32), kat["HandshakeSecret"]);
  // Once the handshake secret exists the shared secret is no longer kept on the connection.
  EXPECT_EQ(server->s3.tmp.pms, nullptr);

  // Without the secret step the shared secret waits as the premaster.
  Side client(tlsv1_3_client_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
  KeyPtr cpriv = raw("X25519", true, qtest::unhex(kat["ClientPriv"]));
  KeyPtr spub = raw("X25519", false, qtest::unhex(kat["ServerPub"]));
  ASSERT_EQ(ssl_derive(client.get(), cpriv.get(), spub.get(), 0), 1);
  EXPECT_EQ(qtest::hex(client->s3.tmp.pms, client->s3.tmp.pmslen), kat["Shared"]);
}

// A finite-field secret keeps its leading zero bytes in TLS 1.3 and loses
// them before it.
TEST(KeyExchange, FiniteFieldSecretIsPaddedInTls13Only) {
  const auto kat = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/groups/ffdhe_zero.txt").at(0);
  // Makes either the own key pair or a key with just the peer's public value, both in the group
  // the vector names.
  auto key = [&](bool with_private) {
    const Bytes priv = qtest::unhex(kat["Priv"]), pub = qtest::unhex(with_private ? kat["Pub"] : kat["PeerPub"]);
    // Both numbers are made in either case, which leaves a single clean-up path; the private one
    // is simply not pushed for the peer.
    BIGNUM *bpriv = BN_bin2bn(priv.data(), static_cast<int>(priv.size()), nullptr);
    BIGNUM *bpub = BN_bin2bn(pub.data(), static_cast<int>(pub.size()), nullptr);
    KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
    KRVN_PARAM_BLD_push_utf8_string(bld, "group", kat["Group"].c_str(), 0);
    KRVN_PARAM_BLD_push_BN(bld, "pub", bpub);
    if (with_private) KRVN_PARAM_BLD_push_BN(bld, "priv", bpriv);
    // The builder refers to the numbers until the parameters are made from it, so they must not be
    // freed before this call.
    KRVN_PARAM *params = KRVN_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY *k = nullptr;
    EXPECT_EQ(EVP_PKEY_fromdata_init(pctx), 1);
    // The import has to ask for what the parameters hold: everything for the own key, but only the
    // public value and the group for the peer's.
    EXPECT_EQ(EVP_PKEY_fromdata(pctx, &k, with_private ? KRVN_KEYMGMT_SELECT_ALL : KRVN_KEYMGMT_SELECT_PUBLIC_KEY |
                                                                                   KRVN_KEYMGMT_SELECT_ALL_PARAMETERS,
                                params),
              1);
    EVP_PKEY_CTX_free(pctx);
    KRVN_PARAM_free(params);
    KRVN_PARAM_BLD_free(bld);
    BN_free(bpriv);
    BN_free(bpub);
    return KeyPtr(k);
  };
  KeyPtr own = key(true), peer = key(false);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(peer, nullptr);
  const Bytes secret = qtest::unhex(kat["Secret"]);
  // Without a leading zero byte both versions would give the same secret and the test would show
  // nothing.
  ASSERT_EQ(secret[0], 0);

  Side tls13(tlsv1_3_client_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl_derive(tls13.get(), own.get(), peer.get(), 0), 1);
  EXPECT_EQ(tls13.pms(), secret);

  Side tls12(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl_derive(tls12.get(), own.get(), peer.get(), 0), 1);
  // Counts the leading zeros that TLS 1.2 drops: a secret 00 5A 17 would be fed on as 5A 17, one
  // byte shorter. The loop relies on the vector having a byte that is not zero.
  size_t zeros = 0;
  while (secret[zeros] == 0) ++zeros;
  EXPECT_EQ(tls12.pms(), Bytes(secret.begin() + static_cast<long>(zeros), secret.end()));
}

// The premaster of a PSK suite, fed to the master-secret derivation
// directly, must give the master secret the helper makes; the key is gone.
TEST(MasterSecret, PskPremasterOfEachKind) {
  struct Case {
    const char *suite;
    Bytes other;      // the key exchange's own secret, none for plain PSK
    Bytes premaster;  // what the derivation must be fed
  };
  const Bytes psk(16, 0xA5);
  // Builds the expected premaster: a two-byte length and the other secret, then a two-byte length
  // and the key. The high length bytes are written as 0, so neither part may exceed 255 bytes.
  auto premaster = [&](const Bytes &other) {
    Bytes p = {0, static_cast<unsigned char>(other.size())};
    p.insert(p.end(), other.begin(), other.end());
    p.insert(p.end(), {0, 16});
    p.insert(p.end(), psk.begin(), psk.end());
    return p;
  };
  const Case cases[] = {
      {"TLS_PSK_WITH_AES_128_GCM_SHA256", {}, premaster(Bytes(16, 0))},
      {"TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", Bytes(5, 0x3C), premaster(Bytes(5, 0x3C))},
  };
  // Plain PSK puts as many zero bytes as the key has in place of the other secret: 2 + 16 + 2 + 16
  // = 36. The DHE row has 2 + 5 + 2 + 16 = 25.
  ASSERT_EQ(cases[0].premaster.size(), 36u);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.suite);
    Side s(tlsv1_2_server_method(), TLS1_2_VERSION, k.suite);
    // The reference side skips the helper and is fed the finished premaster. The results can agree
    // only if both sides hold the same randoms.
    Side ref(tlsv1_2_server_method(), TLS1_2_VERSION, k.suite);
    // The key must be a heap copy, because the helper disposes of it and clears the pointer and
    // length checked below.
    s->s3.tmp.psk = static_cast<unsigned char *>(KRVN_memdup(psk.data(), psk.size()));
    s->s3.tmp.psklen = psk.size();
    // The extra byte keeps the allocation from being of size 0 for plain PSK, so the null check
    // stays meaningful.
    auto *other = static_cast<unsigned char *>(KRVN_malloc(k.other.size() + 1));
    ASSERT_NE(other, nullptr);
    if (!k.other.empty()) memcpy(other, k.other.data(), k.other.size());
    // Plain PSK passes null and length 0, and the helper supplies the zero bytes itself. The last
    // argument 0 leaves the buffer to the caller, who can then see that it was wiped.
    ASSERT_EQ(ssl_generate_master_secret(s.get(), k.other.empty() ? nullptr : other, k.other.size(), 0), 1);
    EXPECT_EQ(Bytes(other, other + k.other.size()), Bytes(k.other.size(), 0));  // wiped, not freed
    KRVN_free(other);
    EXPECT_EQ(s->s3.tmp.psk, nullptr);
    EXPECT_EQ(s->s3.tmp.psklen, 0u);

    // The derivation takes a writable buffer, so it gets a copy and the const table stays as it
    // is.
    Bytes fed = k.premaster;
    ASSERT_EQ(tls1_generate_master_secret(ref.get(), ref->session->master_key, fed.data(), fed.size(),
                                          &ref->session->master_key_length),
              1);
    // The length is asserted first because the next check reads 48 bytes of each master key.
    ASSERT_EQ(s->session->master_key_length, 48u);
    EXPECT_EQ(qtest::hex(s->session->master_key, 48), qtest::hex(ref->session->master_key, 48));
  }
}

// A client's pending premaster is the caller's: the helper forgets it.
TEST(MasterSecret, ClientForgetsThePendingPremaster) {
  Side c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  auto *pms = static_cast<unsigned char *>(KRVN_malloc(32));
  memset(pms, 0x11, 32);
  c->s3.tmp.pms = pms;
  c->s3.tmp.pmslen = 32;
  // The last argument 1 hands the buffer over to be freed, so the test does not free it. The
  // connection still points to the same memory and would free it a second time if the pointer were
  // not cleared.
  ASSERT_EQ(ssl_generate_master_secret(c.get(), pms, 32, 1), 1);
  EXPECT_EQ(c->s3.tmp.pms, nullptr);
  EXPECT_EQ(c->s3.tmp.pmslen, 0u);
}

TEST(KeyExchange, FatalPathsSendInternalError) {
  struct Case {
    const char *what;
    // The lambdas capture nothing and so convert to plain function pointers; whatever a call needs
    // it makes itself from the connection.
    int (*call)(SSL_CONNECTION *);
    int reason;
  } const cases[] = {
      {"encapsulate to no key",
       [](SSL_CONNECTION *s) {
         unsigned char *ct = nullptr;
         size_t n = 0;
         return ssl_encapsulate(s, nullptr, &ct, &n, 1);
       },
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
      {"decapsulate with no key", [](SSL_CONNECTION *s) { return ssl_decapsulate(s, nullptr, nullptr, 0, 1); },
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
      {"derive with no key", [](SSL_CONNECTION *s) { return ssl_derive(s, nullptr, nullptr, 1); },
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
      {"key of an unknown group",
       [](SSL_CONNECTION *s) { return ssl_generate_pkey_group(s, 0x1234) != nullptr ? 1 : 0; },
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
      {"encapsulate to a key that cannot",
       [](SSL_CONNECTION *s) {
         KeyPtr k(ssl_generate_pkey_group(s, 23));
         unsigned char *ct = nullptr;
         size_t n = 0;
         // If the key cannot be made the row returns -1, which differs from the expected 0, so a
         // broken setup does not pass for the failure under test.
         return k != nullptr ? ssl_encapsulate(s, k.get(), &ct, &n, 1) : -1;
       },
       ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ERR_clear_error();
    // Each row needs a new connection, as the alert of an earlier row would otherwise satisfy the
    // check.
    Side s(tlsv1_3_server_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
    EXPECT_EQ(k.call(s.get()), 0);
    EXPECT_EQ(s.alert(), SSL_AD_INTERNAL_ERROR);
    // The last error is taken because lower layers may have queued their own before the helper
    // reported its failure.
    EXPECT_EQ(qtest::take_last_reason(), k.reason);
  }
  // Quiet failures: no template, and the parameters of an unknown group.
  Side s(tlsv1_3_server_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(ssl_generate_pkey(s.get(), nullptr), nullptr);
  EXPECT_EQ(ssl_generate_param_group(s.get(), 0x1234), nullptr);
  // -1 stands for no alert sent: these two leave it to the caller to decide whether the failure is
  // fatal.
  EXPECT_EQ(s.alert(), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(KeyShare, EncodedShareShapes) {
  Side s(tlsv1_3_client_method(), TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256");
  KeyPtr ec(ssl_generate_param_group(s.get(), 23)), dh(ssl_generate_param_group(s.get(), 256));
  ASSERT_NE(ec, nullptr);
  ASSERT_NE(dh, nullptr);
  // The first byte 02 marks a compressed point and the other 32 are zero. TLS 1.3 allows only the
  // uncompressed form, so the share is refused at its full compressed length and also when cut to
  // two bytes.
  const unsigned char compressed[33] = {0x02};
  EXPECT_EQ(tls13_set_encoded_pub_key(ec.get(), compressed, sizeof compressed), 0);
  EXPECT_EQ(tls13_set_encoded_pub_key(ec.get(), compressed, 2), 0);
  // A share in group 256 has to be as long as its 2048-bit prime, 256 bytes; this one is a byte
  // short.
  const Bytes short_share(255, 1);
  EXPECT_EQ(tls13_set_encoded_pub_key(dh.get(), short_share.data(), short_share.size()), 0);
  ERR_clear_error();
}

// The prime of a DHE server's automatic parameters follows the strength
// the suite or the certificate's key needs, raised to the security level.
TEST(AutoDh, PrimeByStrength) {
  struct Case {
    const char *suite;
    // Setting 2 starts from the 1024-bit prime whatever the suite. Setting 1 goes by the cipher
    // for PSK suites, where AES-256 asks for 3072 bits, and by the certificate's key for the
    // others.
    int auto_setting;
    // The level can only raise the strength. With a P-224 key, worth 112 bits, level 3 demands 128
    // and the prime grows to 3072 bits; level 4 demands 192 and leads to 8192.
    int level;
    const char *cert_curve;  // the chosen key's curve, null for none chosen
    // 0 means that no key is made: setting 1 with a certificate suite has nothing to measure when
    // no certificate was chosen.
    int prime_bits;
  } const cases[] = {
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 2, 0, nullptr, 1024},
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 2, 2, nullptr, 2048},
      {"TLS_DHE_PSK_WITH_AES_256_GCM_SHA384", 1, 0, nullptr, 3072},
      {"TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", 1, 0, nullptr, 1024},
      {"TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", 1, 4, nullptr, 8192},
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 1, 0, "P-256", 3072},
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 1, 0, "P-384", 8192},
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 1, 3, "P-224", 3072},
      {"TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", 1, 0, nullptr, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.suite << " auto " << k.auto_setting << " level " << k.level);
    Side s(tlsv1_2_server_method(), TLS1_2_VERSION, k.suite);
    s->cert->dh_tmp_auto = k.auto_setting;
    s->cert->sec_level = k.level;
    // Declared outside the branch because the certificate entry only borrows the key, which must
    // live until the parameters have been made.
    KeyPtr cert_key;
    CERT_PKEY chosen{};
    if (k.cert_curve != nullptr) {
      cert_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", k.cert_curve));
      ASSERT_NE(cert_key, nullptr);
      chosen.privatekey = cert_key.get();
      s->s3.tmp.cert = &chosen;
    }
    KeyPtr dh(ssl_get_auto_dh(s.get()));
    // The connection must not keep a pointer to the local entry, which is destroyed before it.
    // Clearing it here covers every way out of the loop body below.
    s->s3.tmp.cert = nullptr;
    if (k.prime_bits == 0) {
      EXPECT_EQ(dh, nullptr);
      continue;
    }
    ASSERT_NE(dh, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(dh.get()), k.prime_bits);
    EXPECT_TRUE(EVP_PKEY_is_a(dh.get(), "DH"));
  }
}

TEST(CertificateRequest, TypesBySuiteVersionAndMask) {
  struct Case {
    const char *suite;
    int version;
    // The authentication kinds to leave out. Masking DSS drops its signing type 2 and, for a DHE
    // suite in SSL 3.0, type 6 as well. The GOST types come from the suite and stay even with RSA,
    // DSS and ECDSA all masked.
    uint32_t masked;
    Bytes types;
  } const cases[] = {
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", TLS1_2_VERSION, SSL_aDSS, {1, 64}},
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", TLS1_2_VERSION, 0, {1, 2, 64}},
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", TLS1_2_VERSION, SSL_aRSA | SSL_aDSS | SSL_aECDSA, {}},
      {"TLS_GOSTR341001_WITH_28147_CNT_IMIT", TLS1_2_VERSION, SSL_aRSA | SSL_aDSS | SSL_aECDSA, {22, 67, 68, 238, 239}},
      {"TLS_DHE_RSA_WITH_AES_128_CBC_SHA", SSL3_VERSION, SSL_aDSS, {5, 1}},
      {"TLS_DHE_RSA_WITH_AES_128_CBC_SHA", SSL3_VERSION, 0, {5, 6, 1, 2}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.suite << " " << k.version << " " << k.masked);
    // The method stays that of TLS 1.2 even for the SSL 3.0 rows; the version given beside it is
    // what selects the types.
    Side s(tlsv1_2_server_method(), k.version, k.suite);
    BUF_MEM *buf = BUF_MEM_new();
    WPACKET pkt;
    ASSERT_EQ(wpacket_init(&pkt, buf), 1);
    EXPECT_EQ(krvn::ssl::write_req_cert_types(s.get(), &pkt, k.masked), 1);
    size_t n = 0;
    // The number of bytes written marks the end of the types in the buffer, so it is read while
    // the packet is still open.
    ASSERT_EQ(wpacket_get_total_written(&pkt, &n), 1);
    EXPECT_EQ(Bytes(buf->data, buf->data + n), k.types);
    // The packet refers to the buffer, so it is closed before the buffer is freed.
    wpacket_cleanup(&pkt);
    BUF_MEM_free(buf);
  }
  // Types the application set are written as they are.
  Side s(tlsv1_2_server_method(), TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  const unsigned char own[] = {64, 1};
  // The connection owns its type list, hence the heap copy. The order 64, 1 is the reverse of the
  // built-in one, so a list made from the suite could not pass for it.
  s->cert->ctype = static_cast<unsigned char *>(KRVN_memdup(own, 2));
  s->cert->ctype_len = 2;
  BUF_MEM *buf = BUF_MEM_new();
  WPACKET pkt;
  ASSERT_EQ(wpacket_init(&pkt, buf), 1);
  EXPECT_EQ(ssl3_get_req_cert_type(s.get(), &pkt), 1);
  size_t n = 0;
  ASSERT_EQ(wpacket_get_total_written(&pkt, &n), 1);
  EXPECT_EQ(Bytes(buf->data, buf->data + n), Bytes(own, own + 2));
  wpacket_cleanup(&pkt);
  BUF_MEM_free(buf);

  // Without them the own signature schemes decide: RSA and ECDSA schemes
  // only leave the DSS type out.
  KRVN_free(s->cert->ctype);
  // Pointer and length are reset together: a stale pointer would be freed again with the
  // connection, and a null list is what sends the next call to the signature schemes.
  s->cert->ctype = nullptr;
  s->cert->ctype_len = 0;
  // The control call takes an untyped, writable pointer, which is why the const of the text is
  // cast away.
  ASSERT_EQ(SSL_control(s.ssl(), krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, const_cast<char *>("RSA+SHA256:ECDSA+SHA256")), 1);
  buf = BUF_MEM_new();
  ASSERT_EQ(wpacket_init(&pkt, buf), 1);
  // Here the mask is worked out from the schemes instead of being passed in as in the table above.
  // RSA and ECDSA are both present and DSS is not, which matches the row that masks DSS alone.
  EXPECT_EQ(ssl3_get_req_cert_type(s.get(), &pkt), 1);
  ASSERT_EQ(wpacket_get_total_written(&pkt, &n), 1);
  EXPECT_EQ(Bytes(buf->data, buf->data + n), (Bytes{1, 64}));
  wpacket_cleanup(&pkt);
  BUF_MEM_free(buf);
}

}  // namespace
