// The TLS 1.3 schedule: RFC 8448's full handshake replayed through the
// transcript on the server side (every secret, key, IV, Finished value and
// key-log line), section 4's early secrets on the client side, two key
// updates, the lengths each kind of suite gets (the integrity-only suites
// keep their HMAC across a key update), label limits and the exporter.
#include <cstring>

#include "tests/ssl/keysched/keysched_fixture.h"
#include "tests/support/err_records.h"

namespace {

using qtest::Bytes;
using qtest::KatCase;
using qtest::KsConnection;
using qtest::unhex;

// The vector file is read on each call and the matching case is returned by value. An unknown name
// throws with that name in the text, so a misspelt case cannot pass as an empty one.
KatCase rfc8448(const std::string &name) {
  for (const KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/keysched/rfc8448.txt"))
    if (k["Name"] == name) return k;
  throw qtest::KatError("rfc8448.txt has no case " + name);
}

void feed(SSL_CONNECTION *s, const KatCase &k, const char *message) {
  const Bytes m = unhex(k[message]);
  ASSERT_EQ(ssl3_finish_mac(s, m.data(), m.size()), 1) << message;
}

Bytes first(const unsigned char *p, size_t n = 32) { return Bytes(p, p + n); }

// secret is a whole field name while keys is a prefix: "server_handshake" reads
// server_handshake_key and server_handshake_iv. The fixed checks below hold for an AEAD suite on
// SHA-256 with a 16-byte tag, which has no MAC key.
void expect_install(const qtest::Install &in, const KatCase &k, const std::string &secret, const std::string &keys,
                    int direction, int level) {
  SCOPED_TRACE(secret);
  EXPECT_EQ(in.secret, unhex(k[secret]));
  EXPECT_EQ(in.key, unhex(k[keys + "_key"]));
  EXPECT_EQ(in.iv, unhex(k[keys + "_iv"]));
  EXPECT_EQ(in.direction, direction);
  EXPECT_EQ(in.level, level);
  EXPECT_EQ(in.taglen, 16u);
  EXPECT_TRUE(in.mackey.empty());
  EXPECT_EQ(in.version, TLS1_3_VERSION);
  EXPECT_TRUE(EVP_MD_is_a(in.kdfdigest, "SHA256"));
}

// server picks whose Finished is computed, not the role of s. The transcript is hashed as it
// stands, so the call must come before that Finished message itself is fed. out needs room for the
// digest; the callers give 128 bytes.
size_t finish_mac(SSL_CONNECTION *s, bool server, unsigned char *out) {
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  return server ? enc->final_finish_mac(s, enc->server_finished_label, enc->server_finished_label_len, out)
                : enc->final_finish_mac(s, enc->client_finished_label, enc->client_finished_label_len, out);
}

// This flag names the local role, and READ or WRITE then settles whose secret is used: server plus
// WRITE installs the server's traffic secret, server plus READ the client's.
constexpr int kServer = SSL3_CC_SERVER;

TEST(Tls13Rfc8448, FullHandshakeScheduleOnTheServer) {
  const KatCase k = rfc8448("simple 1-RTT");
  KsConnection c(tlsv1_3_server_method(), TLS1_3_VERSION);
  SSL_CONNECTION *s = c.get();
  s->server = 1;
  c.log_keys();
  c.use_suite("TLS_AES_128_GCM_SHA256");
  c.set_randoms(unhex(k["ClientRandom"]), {});
  ASSERT_EQ(ssl3_init_finished_mac(s), 1);
  feed(s, k, "ClientHello");
  feed(s, k, "ServerHello");
  ASSERT_EQ(tls13_setup_key_block(s), 1);

  // No PSK: the null input secret stands for a string of zeros as long as the digest, and the null
  // previous secret marks the first extract of the chain.
  ASSERT_EQ(tls13_generate_secret(s, ssl_handshake_md(s), nullptr, nullptr, 0, s->early_secret), 1);
  EXPECT_EQ(first(s->early_secret), unhex(k["early_secret"]));
  const Bytes ecdhe = unhex(k["ecdhe_shared_secret"]);
  ASSERT_EQ(tls13_generate_handshake_secret(s, ecdhe.data(), ecdhe.size()), 1);
  EXPECT_EQ(first(s->handshake_secret), unhex(k["handshake_secret"]));

  ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_HANDSHAKE | kServer | SSL3_CC_WRITE), 1);
  expect_install(qtest::installs().back(), k, "server_handshake_traffic_secret", "server_handshake",
                 KRVN_RL_DIR_WRITE, KRVN_RL_LEVEL_HANDSHAKE);
  ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_HANDSHAKE | kServer | SSL3_CC_READ), 1);
  expect_install(qtest::installs().back(), k, "client_handshake_traffic_secret", "client_handshake", KRVN_RL_DIR_READ,
                 KRVN_RL_LEVEL_HANDSHAKE);

  feed(s, k, "EncryptedExtensions");
  feed(s, k, "Certificate");
  feed(s, k, "CertificateVerify");
  unsigned char mac[128];
  // The server's Finished covers the messages through CertificateVerify and is keyed from the
  // handshake traffic secret installed above. Its own message is fed only afterwards; feeding it
  // first would change the MAC.
  ASSERT_EQ(finish_mac(s, true, mac), 32u);
  EXPECT_EQ(first(mac), unhex(k["server_finished_verify_data"]));
  feed(s, k, "ServerFinishedMessage");

  size_t master_len = 0;
  // The 0 is the length given for the previous secret, yet the result must still be the 32-byte
  // RFC value, so the length used cannot come from this argument.
  ASSERT_EQ(tls13_generate_master_secret(s, s->master_secret, s->handshake_secret, 0, &master_len), 1);
  EXPECT_EQ(master_len, 32u);
  EXPECT_EQ(first(s->master_secret), unhex(k["master_secret"]));
  // At this point the transcript ends with the server's Finished. The one call gives the server's
  // application secret and, on the way, the exporter master secret checked below.
  ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_APPLICATION | kServer | SSL3_CC_WRITE), 1);
  expect_install(qtest::installs().back(), k, "server_application_traffic_secret_0", "server_application",
                 KRVN_RL_DIR_WRITE, KRVN_RL_LEVEL_APPLICATION);
  EXPECT_EQ(first(s->exporter_master_secret), unhex(k["exporter_master_secret"]));

  ASSERT_EQ(finish_mac(s, false, mac), 32u);
  EXPECT_EQ(first(mac), unhex(k["client_finished_verify_data"]));
  feed(s, k, "ClientFinishedMessage");
  // The client's application secret is bound to the transcript up to the server's Finished,
  // although the client's is already fed, so the hash from that earlier point must have been kept.
  // The resumption master secret, made in the same call, does cover the client's Finished and
  // needs it fed first.
  ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_APPLICATION | kServer | SSL3_CC_READ), 1);
  expect_install(qtest::installs().back(), k, "client_application_traffic_secret_0", "client_application",
                 KRVN_RL_DIR_READ, KRVN_RL_LEVEL_APPLICATION);
  EXPECT_EQ(first(s->resumption_master_secret), unhex(k["resumption_master_secret"]));

  const std::string random = " " + k["ClientRandom"] + " ";
  // A line is label, client random and secret in hex. The order is that of derivation, with the
  // exporter secret ahead of the server's application secret, and the lists are compared whole, so
  // a missing, extra or reordered line fails.
  const std::vector<std::string> expected = {
      "SERVER_HANDSHAKE_TRAFFIC_SECRET" + random + k["server_handshake_traffic_secret"],
      "CLIENT_HANDSHAKE_TRAFFIC_SECRET" + random + k["client_handshake_traffic_secret"],
      "EXPORTER_SECRET" + random + k["exporter_master_secret"],
      "SERVER_TRAFFIC_SECRET_0" + random + k["server_application_traffic_secret_0"],
      "CLIENT_TRAFFIC_SECRET_0" + random + k["client_application_traffic_secret_0"],
  };
  EXPECT_EQ(qtest::keylog_lines(), expected);
}

TEST(Tls13Rfc8448, ResumptionEarlySecretsOnTheClient) {
  const KatCase k = rfc8448("resumed 0-RTT");
  KsConnection c(tlsv1_3_client_method(), TLS1_3_VERSION);
  SSL_CONNECTION *s = c.get();
  c.log_keys();
  // Early data goes out before a ServerHello has chosen a suite, so the suite comes from the
  // session being resumed and the digest is looked up from that suite's algorithm2.
  const SSL_CIPHER *suite = ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256");
  s->session->cipher = suite;
  s->session->ext.max_early_data = 16384;
  c.set_randoms(unhex(k["ClientRandom"]), {});
  const Bytes psk = unhex(k["psk"]);
  const EVP_MD *md = ssl_md(c.ctx(), static_cast<int>(suite->algorithm2));
  ASSERT_EQ(tls13_generate_secret(s, md, nullptr, psk.data(), psk.size(), s->early_secret), 1);
  EXPECT_EQ(first(s->early_secret), unhex(k["early_secret"]));

  ASSERT_EQ(ssl3_init_finished_mac(s), 1);
  feed(s, k, "ClientHello");
  ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_EARLY | SSL3_CC_CLIENT | SSL3_CC_WRITE), 1);
  const qtest::Install &in = qtest::installs().back();
  EXPECT_EQ(in.secret, unhex(k["client_early_traffic_secret"]));
  EXPECT_EQ(in.level, KRVN_RL_LEVEL_EARLY);
  EXPECT_EQ(in.direction, KRVN_RL_DIR_WRITE);
  EXPECT_EQ(in.key.size(), 16u);
  EXPECT_EQ(in.iv.size(), 12u);
  EXPECT_EQ(first(s->early_exporter_master_secret), unhex(k["early_exporter_master_secret"]));
  const std::string random = " " + k["ClientRandom"] + " ";
  const std::vector<std::string> expected = {
      "EARLY_EXPORTER_SECRET" + random + k["early_exporter_master_secret"],
      "CLIENT_EARLY_TRAFFIC_SECRET" + random + k["client_early_traffic_secret"],
  };
  EXPECT_EQ(qtest::keylog_lines(), expected);
}

// A connection after RFC 8448's handshake: application secrets in place.
struct AfterHandshake {
  KsConnection c{tlsv1_3_server_method(), TLS1_3_VERSION};
  // Checks here are EXPECT, because an ASSERT returns from its function and cannot be used in a
  // constructor. No transcript is started; a test that needs one calls ssl3_init_finished_mac
  // itself.
  explicit AfterHandshake(const char *suite) {
    const KatCase k = rfc8448("simple 1-RTT");
    c->server = 1;
    c.use_suite(suite);
    EXPECT_EQ(tls13_setup_key_block(c.get()), 1);
    const Bytes ca = unhex(k["client_application_traffic_secret_0"]);
    const Bytes sa = unhex(k["server_application_traffic_secret_0"]);
    memcpy(c->client_app_traffic_secret, ca.data(), ca.size());
    memcpy(c->server_app_traffic_secret, sa.data(), sa.size());
    // The temporary from unhex lives until the end of the full expression, so memcpy reads it in
    // time.
    memcpy(c->exporter_master_secret, unhex(k["exporter_master_secret"]).data(), 32);
  }
};

TEST(Tls13KeyUpdate, TwoUpdatesGiveTheSecondGeneration) {
  const KatCase k = rfc8448("key updates");
  AfterHandshake h("TLS_AES_128_GCM_SHA256");
  SSL_CONNECTION *s = h.c.get();
  h.c.log_keys();
  // 1 updates the sending side, here the server's secret, and 0 the receiving side, the client's.
  // Two updates go from generation 0 through 1 to 2; only 2 is compared, but an error in the first
  // step would carry into it.
  for (int sending : {1, 0}) {
    SCOPED_TRACE(sending);
    ASSERT_EQ(tls13_update_key(s, sending), 1);
    ASSERT_EQ(tls13_update_key(s, sending), 1);
    const char *side = sending != 0 ? "server" : "client";
    const unsigned char *now = sending != 0 ? s->server_app_traffic_secret : s->client_app_traffic_secret;
    EXPECT_EQ(first(now), unhex(k[std::string(side) + "_application_traffic_secret_2"]));
    EXPECT_EQ(qtest::installs().back().secret, first(now));
    EXPECT_EQ(qtest::installs().back().direction, sending != 0 ? KRVN_RL_DIR_WRITE : KRVN_RL_DIR_READ);
  }
  ASSERT_EQ(qtest::keylog_lines().size(), 4u);
  EXPECT_EQ(qtest::keylog_lines()[1].rfind("SERVER_TRAFFIC_SECRET_N ", 0), 0u);
  EXPECT_EQ(qtest::keylog_lines()[3].rfind("CLIENT_TRAFFIC_SECRET_N ", 0), 0u);
}

TEST(Tls13Lengths, EachSuiteKindBeforeAndAfterAKeyUpdate) {
  struct Case {
    const char *suite;
    size_t key, iv, tag;
    const char *mac_digest;  // null: an AEAD, no MAC
  };
  const Case cases[] = {
      {"TLS_AES_128_GCM_SHA256", 16, 12, 16, nullptr},
      {"TLS_CHACHA20_POLY1305_SHA256", 32, 12, 16, nullptr},
      {"TLS_AES_128_CCM_SHA256", 16, 12, 16, nullptr},
      {"TLS_AES_128_CCM_8_SHA256", 16, 12, 8, nullptr},
      // Integrity only: the key is the MAC secret, IV and tag the MAC's size.
      {"TLS_SHA256_SHA256", 32, 32, 32, "SHA256"},
      {"TLS_SHA384_SHA384", 48, 48, 48, "SHA384"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.suite);
    AfterHandshake h(k.suite);
    SSL_CONNECTION *s = h.c.get();
    ASSERT_NE(s->s3.tmp.new_sym_enc, nullptr);
    ASSERT_EQ(ssl3_init_finished_mac(s), 1);
    // A handshake header of type 1 and length 0. Its content does not matter, but something must
    // be fed, as an empty transcript is refused.
    const unsigned char msg[4] = {1, 0, 0, 0};
    ASSERT_EQ(ssl3_finish_mac(s, msg, sizeof msg), 1);
    ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_APPLICATION | kServer | SSL3_CC_WRITE), 1);
    ASSERT_EQ(tls13_update_key(s, 1), 1);
    for (const qtest::Install &in : qtest::installs()) {
      EXPECT_EQ(in.key.size(), k.key);
      EXPECT_EQ(in.iv.size(), k.iv);
      EXPECT_EQ(in.taglen, k.tag);
      EXPECT_EQ(in.cipher, s->s3.tmp.new_sym_enc);
      // After the update as at the first install: the MAC digest and type.
      if (k.mac_digest != nullptr) {
        EXPECT_TRUE(in.md != nullptr && EVP_MD_is_a(in.md, k.mac_digest));
        EXPECT_EQ(in.mactype, KRVN_EVP_PKEY_HMAC);
      }
    }
    // One install from the cipher change and one from the key update. This also guards the loop
    // above, which would check nothing on an empty list.
    EXPECT_EQ(qtest::installs().size(), 2u);
  }
}

TEST(Tls13Labels, LongestLabelIsExpandedOneMoreIsRefused) {
  KsConnection c(tlsv1_3_server_method(), TLS1_3_VERSION);
  const EVP_MD *md = ssl_md(c.ctx(), static_cast<int>(ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256")->algorithm2));
  const unsigned char secret[32] = {7};
  // HkdfLabel gives the label a single length byte, and the prefix "tls13 " takes 6 of the 255:
  // 249 + 6 = 255 fits, 250 + 6 = 256 does not.
  const Bytes label(250, 'x');
  unsigned char out[16];
  SSL_CTX *ctx = c.ctx();
  ERR_clear_error();
  EXPECT_EQ(tls13_hkdf_expand_ex(ctx->libctx, ctx->propq, md, secret, label.data(), 249, nullptr, 0, out, 16, 1), 1);
  EXPECT_EQ(tls13_hkdf_expand_ex(ctx->libctx, ctx->propq, md, secret, label.data(), 250, nullptr, 0, out, 16, 1), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_TLS_ILLEGAL_EXPORTER_LABEL, ""}));
  // The last argument chooses whether a refusal is recorded: with 0 the call fails silently. The
  // empty queue checked next relies on one_error having taken the previous record.
  EXPECT_EQ(tls13_hkdf_expand_ex(ctx->libctx, ctx->propq, md, secret, label.data(), 250, nullptr, 0, out, 16, 0), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Tls13Export, KeyingMaterialAndNoContextIsTheEmptyContext) {
  const KatCase k = rfc8448("exporter");
  AfterHandshake h("TLS_AES_128_GCM_SHA256");
  SSL_CONNECTION *s = h.c.get();
  const Bytes label = unhex(k["label"]);
  const Bytes context = unhex(k["context"]);
  // Until the server's Finished is known nothing is exported.
  Bytes early(42);
  EXPECT_EQ(tls13_export_keying_material(s, early.data(), early.size(), reinterpret_cast<const char *>(label.data()),
                                         label.size(), nullptr, 0, 0),
            0);
  // AfterHandshake leaves this length at 0, which is why the export above is refused. Setting the
  // length alone is enough; no Finished bytes are filled in.
  s->s3.previous_server_finished_len = 32;
  auto exported = [&](const unsigned char *ctx, size_t len, int use) {
    // 42 bytes is more than one SHA-256 output, so the expansion needs a second block: 32 + 10.
    Bytes out(42);
    EXPECT_EQ(tls13_export_keying_material(s, out.data(), out.size(), reinterpret_cast<const char *>(label.data()),
                                           label.size(), ctx, len, use),
              1);
    return out;
  };
  EXPECT_EQ(exported(context.data(), context.size(), 1), unhex(k["export_with_context"]));
  EXPECT_EQ(exported(nullptr, 0, 1), unhex(k["export_empty_context"]));
  // With use 0 the context passed in is ignored, and the result equals that of an empty context.
  EXPECT_EQ(exported(context.data(), context.size(), 0), unhex(k["export_empty_context"]));
}

TEST(Tls13Early, ClientWithAnExternalPskTakesItsSuite) {
  struct Case {
    const char *name;
    uint32_t psk_max_early_data;
    int result;
  };
  const Case cases[] = {
      {"the PSK allows as much early data", 1024, 1},
      {"the PSK allows another amount", 512, 0},
  };
  const KatCase k = rfc8448("resumed 0-RTT");
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    KsConnection c(tlsv1_3_client_method(), TLS1_3_VERSION);
    SSL_CONNECTION *s = c.get();
    // The resumed session allows no early data; the external PSK's does.
    s->early_data_state = SSL_EARLY_DATA_CONNECTING;
    s->max_early_data = 1024;
    s->psksession = SSL_SESSION_new();
    ASSERT_NE(s->psksession, nullptr);
    s->psksession->cipher = ssl3_get_cipher_by_std_name("TLS_AES_256_GCM_SHA384");
    s->psksession->ext.max_early_data = t.psk_max_early_data;
    ASSERT_EQ(ssl3_init_finished_mac(s), 1);
    feed(s, k, "ClientHello");
    ERR_clear_error();
    ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_EARLY | SSL3_CC_CLIENT | SSL3_CC_WRITE), t.result);
    if (t.result == 1) {
      // The SHA-384 suite of the PSK: its secret length and AES-256 key.
      EXPECT_EQ(qtest::installs().back().secret.size(), 48u);
      EXPECT_EQ(qtest::installs().back().key.size(), 32u);
    } else {
      EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
      EXPECT_TRUE(qtest::installs().empty());
    }
  }
}

TEST(Tls13Finished, AfterTheHandshakeTheClientKeyComesFromTheApplicationSecret) {
  AfterHandshake h("TLS_AES_128_GCM_SHA256");
  SSL_CONNECTION *s = h.c.get();
  ASSERT_EQ(ssl3_init_finished_mac(s), 1);
  // Type 13 is CertificateRequest, the message that starts authentication after the handshake.
  const unsigned char msg[4] = {13, 0, 0, 0};
  ASSERT_EQ(ssl3_finish_mac(s, msg, sizeof msg), 1);
  ASSERT_EQ(ssl3_digest_cached_records(s, 0), 1);
  // A marker in place of the handshake's finished key: were it used after the handshake, post
  // would not match with_key.
  memset(s->client_finished_secret, 0xEE, 32);
  // Nonzero lengths on both sides mean the first handshake is over.
  s->s3.tmp.finish_md_len = s->s3.tmp.peer_finish_md_len = 32;
  unsigned char post[128], with_key[128];
  ASSERT_EQ(finish_mac(s, false, post), 32u);

  // The same MAC as a first handshake whose finished key is the one
  // derived from the application secret.
  ASSERT_EQ(tls13_derive_finished_key(s, ssl_handshake_md(s), s->client_app_traffic_secret, s->client_finished_secret,
                                      32),
            1);
  // Zeroing one length is enough to count as a first handshake again, so the stored
  // client_finished_secret, overwritten just above, is used.
  s->s3.tmp.finish_md_len = 0;
  ASSERT_EQ(finish_mac(s, false, with_key), 32u);
  EXPECT_EQ(first(post), first(with_key));
}

}  // namespace
