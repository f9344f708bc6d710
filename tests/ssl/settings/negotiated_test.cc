// What a handshake negotiated, read from connections whose fields are
// filled by hand (the handshake that fills them comes later), the cipher
// lists, the protocol choice from its case file, and the ClientHello
// accessors over a hand-built record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/crypto_str.h"
#include "tests/ssl/settings/settings_support.h"
#include "tests/support/err_records.h"

using namespace qtest::settings;

namespace {

// Lets a unique_ptr drop the session reference on each way out of a test, including a failed
// ASSERT.
struct SessionFree {
  void operator()(SSL_SESSION *s) const { SSL_SESSION_free(s); }
};

using Negotiated = SettingsTest;

TEST_F(Negotiated, VersionsAndRoles) {
  // sc() is the connection behind both ssl_ and quic_conn(), so a field set once can be read
  // through either object. quic_stream() stands for the object most of these getters refuse.
  sc()->version = TLS1_2_VERSION;
  sc()->client_version = TLS1_3_VERSION;
  sc()->hit = 1;
  EXPECT_EQ(SSL_version(ssl_), TLS1_2_VERSION);
  EXPECT_EQ(SSL_client_version(ssl_), TLS1_3_VERSION);
  EXPECT_EQ(SSL_session_reused(quic_conn()), 1);
  // QUIC objects answer QUIC version 1 whatever their inner connection says.
  EXPECT_EQ(SSL_version(quic_conn()), 1);
  EXPECT_EQ(SSL_client_version(quic_stream()), 1);
  EXPECT_EQ(SSL_version(nullptr), 0);
  EXPECT_EQ(SSL_is_server(quic_stream()), 0);
  // Comes last because it turns the connection into a server, while the checks above run on it
  // before it has that role.
  SSL_set_accept_state(ssl_);
  EXPECT_EQ(SSL_is_server(ssl_), 1);
}

TEST_F(Negotiated, HandshakeRoundTripTime) {
  uint64_t rtt = 77;
  // With either time still missing the answer is 0, and -1 once the read time lies before the
  // write time.
  EXPECT_EQ(SSL_get_handshake_rtt(ssl_, &rtt), 0);
  sc()->handshake_write_time = 5'000'000;
  EXPECT_EQ(SSL_get_handshake_rtt(ssl_, &rtt), 0);
  sc()->handshake_read_time = 4'000'000;
  EXPECT_EQ(SSL_get_handshake_rtt(ssl_, &rtt), -1);
  sc()->handshake_read_time = 6'500'999;
  EXPECT_EQ(SSL_get_handshake_rtt(ssl_, &rtt), 1);
  // The difference is 1,500,999 and the result is that divided by 1000 with the rest dropped, so
  // 1500.
  EXPECT_EQ(rtt, 1500u);
  EXPECT_EQ(SSL_get_handshake_rtt(quic_stream(), &rtt), -1);
}

TEST_F(Negotiated, RandomsFinishedAndMasterKey) {
  for (int i = 0; i < 32; i++) {
    sc()->s3.client_random[i] = static_cast<unsigned char>(i);
    sc()->s3.server_random[i] = static_cast<unsigned char>(0x80 + i);
  }
  unsigned char out[40] = {};
  // A size of 0 only asks for the length and copies nothing.
  EXPECT_EQ(SSL_get_client_random(ssl_, out, 0), 32u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(SSL_get_client_random(ssl_, out, 5), 5u);
  EXPECT_EQ(out[4], 4);
  // Byte 5 of the random is 5, so a zero here shows that the copy stopped after five bytes.
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(SSL_get_server_random(quic_conn(), out, sizeof out), 32u);
  // The last byte of the server random: 0x80 + 31 is 0x9F.
  EXPECT_EQ(out[31], 0x9F);
  EXPECT_EQ(SSL_get_server_random(quic_stream(), out, sizeof out), 0u);

  memset(sc()->s3.tmp.finish_md, 0xAB, 12);
  sc()->s3.tmp.finish_md_len = 12;
  sc()->s3.tmp.peer_finish_md_len = 36;
  memset(out, 0, sizeof out);
  // Returns the full length of the Finished value, 12, though only 4 bytes fit; the caller must
  // not take the result as the number of bytes copied.
  EXPECT_EQ(SSL_get_finished(ssl_, out, 4), 12u);
  EXPECT_EQ(out[3], 0xAB);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(SSL_get_peer_finished(ssl_, out, 0), 36u);

  std::unique_ptr<SSL_SESSION, SessionFree> ss(SSL_SESSION_new());
  ASSERT_NE(ss, nullptr);
  std::vector<unsigned char> key(513, 0x5A);
  // A master key may have up to 512 bytes. The refused 513 is followed by two accepted lengths,
  // and the last one, 48, is what the getter reports.
  EXPECT_EQ(SSL_SESSION_set1_master_key(ss.get(), key.data(), 513), 0);
  EXPECT_EQ(SSL_SESSION_set1_master_key(ss.get(), key.data(), 512), 1);
  EXPECT_EQ(SSL_SESSION_set1_master_key(ss.get(), key.data(), 48), 1);
  EXPECT_EQ(SSL_SESSION_get_master_key(ss.get(), nullptr, 0), 48u);
  // Unlike SSL_get_finished, this returns what it copied: 40 of the 48 bytes, the size of the
  // buffer.
  EXPECT_EQ(SSL_SESSION_get_master_key(ss.get(), out, sizeof out), sizeof out);
  EXPECT_EQ(out[39], 0x5A);
}

TEST_F(Negotiated, PeerFromTheSession) {
  EXPECT_EQ(SSL_get0_peer_certificate(ssl_), nullptr);
  EXPECT_EQ(SSL_get_current_cipher(ssl_), nullptr);
  EXPECT_EQ(SSL_get_peer_cert_chain(nullptr), nullptr);
  EXPECT_EQ(SSL_get_psk_identity(quic_stream()), nullptr);
  SSL_SESSION *ss = SSL_SESSION_new();
  ASSERT_NE(ss, nullptr);
  // The session takes over this reference and releases the certificate along with itself.
  ss->peer = X509_new();
  ss->cipher = ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256");
  ASSERT_EQ(SSL_set_session(ssl_, ss), 1);
  // Drops only the test's reference. The connection holds its own, so ss->peer may still be read
  // below.
  SSL_SESSION_free(ss);
  // A get1 call: the caller receives its own reference and has to free it.
  X509 *peer = SSL_get1_peer_certificate(quic_conn());
  ASSERT_EQ(peer, ss->peer);
  EXPECT_EQ(SSL_get0_peer_certificate(ssl_), peer);
  // Our reference outlives the session's.
  SSL_set_session(ssl_, nullptr);
  EXPECT_EQ(X509_add_ref(peer), 1);
  // Two frees for two references, the one from SSL_get1_peer_certificate and the one just added.
  X509_free(peer);
  X509_free(peer);
}

TEST_F(Negotiated, ServerNameByRoleAndStage) {
  SSL_SESSION *ss = SSL_SESSION_new();
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(SSL_SESSION_set1_hostname(ss, "session.example"), 1);
  // The getter below treats a session from before TLS 1.3 differently from a TLS 1.3 one, so the
  // version is set explicitly and changed later through the same pointer.
  ss->ssl_version = TLS1_2_VERSION;
  ASSERT_EQ(SSL_set_session(ssl_, ss), 1);
  SSL_SESSION_free(ss);
  // Sets or clears the connection's own name. It frees the previous one and copies with the
  // library's allocator, because the field is released with KRVN_free.
  auto set_own = [&](const char *name) {
    KRVN_free(sc()->ext.hostname);
    sc()->ext.hostname = name != nullptr ? KRVN_strdup(name) : nullptr;
  };

  // A client before its handshake: its own name, else the session's.
  EXPECT_STREQ(SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name), "session.example");
  set_own("own.example");
  EXPECT_STREQ(SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name), "own.example");
  // Type 1 is not the host name type, and other types have no answer even when a name is set.
  EXPECT_EQ(SSL_get_servername(ssl_, 1), nullptr);
  set_own(nullptr);
  // With no name of its own, a client does not take one from a TLS 1.3 session. The session still
  // exists here because the connection holds a reference.
  ss->ssl_version = TLS1_3_VERSION;
  EXPECT_EQ(SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name), nullptr);
  EXPECT_EQ(SSL_get_servername_type(ssl_), -1);

  // Later a resumed pre-1.3 handshake answers the session's name.
  set_own("own.example");
  // Takes the connection out of its before-handshake state. From here the negotiated version and
  // the hit flag choose the name.
  sc()->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
  sc()->version = TLS1_2_VERSION;
  sc()->hit = 1;
  EXPECT_STREQ(SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name), "session.example");
  sc()->version = TLS1_3_VERSION;
  EXPECT_STREQ(SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name), "own.example");

  // A server answers what the client asked for unless it resumed below 1.3.
  SSL_set_accept_state(ssl_);
  // The version is still TLS 1.3 from the step above, so the hit flag does not bring in the
  // session's name until the version is lowered below.
  EXPECT_STREQ(SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name), "own.example");
  sc()->version = TLS1_2_VERSION;
  EXPECT_STREQ(SSL_get_servername(quic_conn(), TLSEXT_NAMETYPE_host_name), "session.example");
  EXPECT_EQ(SSL_get_servername_type(ssl_), TLSEXT_NAMETYPE_host_name);
  EXPECT_EQ(SSL_get_servername(quic_stream(), TLSEXT_NAMETYPE_host_name), nullptr);
  EXPECT_EQ(SSL_get_servername(nullptr, TLSEXT_NAMETYPE_host_name), nullptr);
  EXPECT_EQ(SSL_get_servername_type(nullptr), -1);
}

TEST_F(Negotiated, SelectedProtocols) {
  // A non-null pointer and a length of 9 go in, so the null and 0 that come out must have been
  // written by the getter.
  const unsigned char *data = reinterpret_cast<const unsigned char *>("x");
  unsigned int len = 9;
  SSL_get0_alpn_selected(ssl_, &data, &len);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(len, 0u);
  // Allocated by the library, since the field belongs to the connection.
  sc()->s3.alpn_selected = static_cast<unsigned char *>(KRVN_memdup("h2", 2));
  sc()->s3.alpn_selected_len = 2;
  SSL_get0_alpn_selected(quic_conn(), &data, &len);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), len), "h2");
  SSL_get0_next_proto_negotiated(quic_stream(), &data, &len);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(len, 0u);
  sc()->negotiated_server_cert_type = TLSEXT_cert_type_rpk;
  EXPECT_EQ(SSL_get_negotiated_server_cert_type(ssl_), TLSEXT_cert_type_rpk);
  // The client's type was not touched, so it reads as X.509, the default, and shows that the two
  // directions are stored apart.
  EXPECT_EQ(SSL_get_negotiated_client_cert_type(ssl_), TLSEXT_cert_type_x509);
}

TEST_F(Negotiated, CertificateTypeLists) {
  // Types 0 and 2 are accepted in either order, each at most once. So {2, 2} and {0, 2, 0} fail
  // for the repeat, and {1} and {0, 3} for a type that is not supported.
  struct {
    std::vector<unsigned char> list;
    int result;
  } rows[] = {
      {{0, 2}, 1}, {{2}, 1}, {{2, 0}, 1}, {{2, 2}, 0}, {{1}, 0}, {{0, 2, 0}, 0}, {{0, 3}, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(qtest::hex(r.list.data(), r.list.size()));
    static const unsigned char kept[] = {0};
    // Puts a known list in place before each row. A refused list has to leave this one standing,
    // which the want value below depends on.
    ASSERT_EQ(SSL_set1_client_cert_type(ssl_, kept, 1), 1);
    ASSERT_EQ(SSL_CTX_set1_server_cert_type(ctx_, kept, 1), 1);
    EXPECT_EQ(SSL_set1_client_cert_type(ssl_, r.list.data(), r.list.size()), r.result);
    EXPECT_EQ(SSL_CTX_set1_server_cert_type(ctx_, r.list.data(), r.list.size()), r.result);
    unsigned char *t = nullptr;
    size_t len = 0;
    ASSERT_EQ(SSL_get0_client_cert_type(ssl_, &t, &len), 1);
    const auto want = r.result == 1 ? r.list : std::vector<unsigned char>{0};
    EXPECT_EQ(std::vector<unsigned char>(t, t + len), want);
    ASSERT_EQ(SSL_CTX_get0_server_cert_type(ctx_, &t, &len), 1);
    EXPECT_EQ(std::vector<unsigned char>(t, t + len), want);
  }
  static const unsigned char x509[] = {0};
  // A null list with a length and a list with length 0 are both refused. Null together with 0 is
  // the way to clear the setting.
  EXPECT_EQ(SSL_set1_client_cert_type(ssl_, nullptr, 1), 0);
  EXPECT_EQ(SSL_set1_client_cert_type(ssl_, x509, 0), 0);
  EXPECT_EQ(SSL_set1_client_cert_type(ssl_, nullptr, 0), 1);
  // A made-up pointer that is not followed; it shows that a cleared setting is reported by writing
  // null.
  unsigned char *t = reinterpret_cast<unsigned char *>(1);
  size_t len = 9;
  ASSERT_EQ(SSL_get0_client_cert_type(quic_conn(), &t, &len), 1);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(len, 0u);
  // Both outputs are required, so leaving out either one fails.
  EXPECT_EQ(SSL_get0_server_cert_type(ssl_, nullptr, &len), 0);
  EXPECT_EQ(SSL_CTX_get0_client_cert_type(ctx_, &t, nullptr), 0);
  EXPECT_EQ(SSL_get0_server_cert_type(quic_stream(), &t, &len), 0);
}

TEST_F(Negotiated, ExporterRefusals) {
  unsigned char out[16];
  const char label[] = "EXPERIMENTAL";
  EXPECT_EQ(SSL_export_keying_material(quic_stream(), out, sizeof out, label, 12, nullptr, 0, 0), -1);
  // No session has been set yet, and there is nothing to export from without one.
  EXPECT_EQ(SSL_export_keying_material(ssl_, out, sizeof out, label, 12, nullptr, 0, 0), -1);
  SSL_SESSION *ss = SSL_SESSION_new();
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(SSL_set_session(ssl_, ss), 1);
  SSL_SESSION_free(ss);
  // Starts with an empty queue, so the check at the end covers the refusals that follow.
  ERR_clear_error();
  sc()->version = SSL3_VERSION;
  // A session is present now, so this refusal is due to the version: SSL 3.0 has no exporter.
  EXPECT_EQ(SSL_export_keying_material(ssl_, out, sizeof out, label, 12, nullptr, 0, 0), -1);
  EXPECT_EQ(SSL_export_keying_material_early(quic_stream(), out, sizeof out, label, 12, nullptr, 0), -1);
  sc()->version = TLS1_2_VERSION;
  // The early exporter reports failure as 0, not as -1, for a connection that can do it in
  // principle; the stream object gets -1 above.
  EXPECT_EQ(SSL_export_keying_material_early(ssl_, out, sizeof out, label, 12, nullptr, 0), 0);
  // TLS 1.3: the early exporter of the session's suite once early data
  // was sent; none without a suite.
  sc()->version = TLS1_3_VERSION;
  sc()->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  EXPECT_EQ(SSL_export_keying_material_early(ssl_, out, sizeof out, label, 12, nullptr, 0), 0);
  static const unsigned char kAes128GcmSha256[] = {0x13, 0x01};
  // Finds the suite by its two bytes on the wire, 0x13 0x01. The exporter needs it to know which
  // hash to use.
  sc()->session->cipher = SSL_CIPHER_find(ssl_, kAes128GcmSha256);
  ASSERT_NE(sc()->session->cipher, nullptr);
  EXPECT_EQ(SSL_export_keying_material_early(ssl_, out, sizeof out, label, 12, nullptr, 0), 1);
  // The suite stays set, so only the early-data status can cause this refusal.
  sc()->early_data_status = KRVN_EARLY_DATA_NOT_SENT;
  EXPECT_EQ(SSL_export_keying_material_early(ssl_, out, sizeof out, label, 12, nullptr, 0), 0);
  EXPECT_EQ(qtest::drain_errors().size(), 0u);
}

// Past the refusals the method's operations record exports, with every
// argument as given; the pre-standard DTLS version counts as one that can.
TEST_F(Negotiated, ExporterIsTheMethodsOperation) {
  // Static because the replacing lambda must convert to a plain function pointer and so cannot
  // capture a local.
  static struct {
    SSL_CONNECTION *s;
    size_t olen, llen, contextlen;
    int use_context;
  } seen;
  // The shared tables are const, so the test changes copies: one operation in enc, and a method
  // whose ssl3_enc points to it.
  SSL_ENC_METHOD enc = *ssl_->method->ssl3_enc;
  enc.export_keying_material = [](SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *, size_t llen,
                                  const unsigned char *, size_t contextlen, int use_context) {
    seen = {s, olen, llen, contextlen, use_context};
    memset(out, 0x42, olen);
    return 1;
  };
  SSL_METHOD method = *ssl_->method;
  method.ssl3_enc = &enc;
  SSL_SESSION *ss = SSL_SESSION_new();
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(SSL_set_session(ssl_, ss), 1);
  SSL_SESSION_free(ss);
  // After the session, which may choose the connection's method itself.
  const SSL_METHOD *own = ssl_->method;
  // From here until the method is put back, the connection points at a local object. The checks
  // between are EXPECTs, since an ASSERT would return early and leave that pointer behind.
  ssl_->method = &method;
  unsigned char out[20] = {};
  const unsigned char context[3] = {1, 2, 3};
  for (int version : {TLS1_2_VERSION, DTLS1_BAD_VER}) {
    sc()->version = version;
    // Cleared for each version, so values recorded in the first round cannot satisfy the second.
    seen = {};
    EXPECT_EQ(SSL_export_keying_material(quic_conn(), out, sizeof out, "label", 5, context, 3, 1), 1);
    EXPECT_EQ(seen.s, sc());
    EXPECT_EQ(seen.olen, sizeof out);
    EXPECT_EQ(seen.llen, 5u);
    EXPECT_EQ(seen.contextlen, 3u);
    EXPECT_EQ(seen.use_context, 1);
    EXPECT_EQ(out[19], 0x42);
  }
  // Must happen before method and enc go out of scope, as the connection is used again when the
  // fixture is taken down.
  ssl_->method = own;
}

TEST_F(Negotiated, CipherListSetters) {
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_, "AES128-SHA:AES256-SHA"), 1);
  KORVANE_STACK_OF(SSL_CIPHER) *list = SSL_CTX_get_ciphers(ctx_);
  ASSERT_NE(list, nullptr);
  // The chosen suites are counted from the end because the TLS 1.3 suites stand before them in the
  // list.
  const int n = sk_SSL_CIPHER_num(list);
  EXPECT_STREQ(SSL_get_cipher_list(ssl_, n - 1), "AES256-SHA");
  EXPECT_STREQ(SSL_get_cipher_list(ssl_, n - 2), "AES128-SHA");
  EXPECT_EQ(SSL_get_cipher_list(ssl_, n), nullptr);
  EXPECT_EQ(SSL_get_cipher_list(ssl_, -1), nullptr);
  // The connection has no list of its own yet, so it answers with the context's list, the very
  // same object.
  EXPECT_EQ(SSL_get_ciphers(ssl_), list);

  // Nothing below TLS 1.3 left: refused, yet the list is the new one.
  EXPECT_EQ(SSL_set_cipher_list(ssl_, "AES128-SHA:!AES128-SHA"), 0);
  EXPECT_EQ(qtest::take_last_reason(), SSL_R_NO_CIPHER_MATCH);
  ASSERT_NE(sc()->cipher_list, nullptr);
  EXPECT_EQ(SSL_get_ciphers(quic_conn()), sc()->cipher_list);
  for (int i = 0; i < sk_SSL_CIPHER_num(sc()->cipher_list); i++)
    EXPECT_EQ(sk_SSL_CIPHER_value(sc()->cipher_list, i)->min_tls, TLS1_3_VERSION);
  // A stream object has no list to set or to read, so it is refused here and gives null below.
  EXPECT_EQ(SSL_set_cipher_list(quic_stream(), "ALL"), 0);
  EXPECT_EQ(SSL_get_ciphers(quic_stream()), nullptr);
  EXPECT_EQ(SSL_CTX_get_ciphers(nullptr), nullptr);
}

// The suites a connection can use now, in list order: its versions, its
// PSK and SRP settings and its signature schemes decide.
TEST_F(Negotiated, SupportedCiphers) {
  // The list mixes plain RSA, PSK, SRP and ECDSA suites, so each setting below removes or adds a
  // name of its own. No row configures SRP, and so that suite does not appear in any result.
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_, "AES128-SHA:PSK-AES128-CBC-SHA:SRP-AES-128-CBC-SHA:"
                                          "ECDHE-ECDSA-AES128-GCM-SHA256:AES256-SHA"),
            1);
  ASSERT_EQ(SSL_set_ciphersuites(ssl_, "TLS_AES_128_GCM_SHA256"), 1);
  auto psk_cb = [](SSL *, const char *, char *, unsigned int, unsigned char *, unsigned int) -> unsigned int {
    return 0;
  };
  // A protocol bound of 0 means no limit. In the last row the minimum lies above the maximum,
  // which leaves no version and therefore no suite.
  const struct {
    const char *what;
    int min_proto, max_proto;
    bool psk;
    const char *sigalgs;  // null: RSA and ECDSA
    std::vector<std::string> names;
  } rows[] = {
      {"every version", 0, 0, false, nullptr,
       {"TLS_AES_128_GCM_SHA256", "AES128-SHA", "ECDHE-ECDSA-AES128-GCM-SHA256", "AES256-SHA"}},
      {"a PSK callback", 0, 0, true, nullptr,
       {"TLS_AES_128_GCM_SHA256", "AES128-SHA", "PSK-AES128-CBC-SHA", "ECDHE-ECDSA-AES128-GCM-SHA256",
        "AES256-SHA"}},
      {"up to TLS 1.2", 0, TLS1_2_VERSION, false, nullptr,
       {"AES128-SHA", "ECDHE-ECDSA-AES128-GCM-SHA256", "AES256-SHA"}},
      {"only TLS 1.3", TLS1_3_VERSION, 0, false, nullptr, {"TLS_AES_128_GCM_SHA256"}},
      {"no ECDSA scheme", 0, 0, false, "RSA+SHA256", {"TLS_AES_128_GCM_SHA256", "AES128-SHA", "AES256-SHA"}},
      {"no version", TLS1_3_VERSION, TLS1_2_VERSION, false, nullptr, {}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    sc()->min_proto_version = r.min_proto;
    sc()->max_proto_version = r.max_proto;
    // The unary plus turns the lambda into a function pointer, which gives both sides of the
    // conditional a common type. Rows without PSK remove the callback a previous row set.
    SSL_set_psk_client_callback(ssl_, r.psk ? +psk_cb : nullptr);
    // Set for each row, so that the list limited to RSA does not carry over into the next one.
    const char *sigalgs = r.sigalgs != nullptr ? r.sigalgs : "RSA+SHA256:ECDSA+SHA256";
    ASSERT_EQ(SSL_control(ssl_, krvn::ssl::ctrl::SET_SIGALGS_LIST, 0, const_cast<char *>(sigalgs)), 1);
    // The caller owns this list and frees it below. It can be null; the count is then not positive
    // and the loop is skipped.
    KORVANE_STACK_OF(SSL_CIPHER) *sk = SSL_get1_supported_ciphers(quic_conn());
    std::vector<std::string> got;
    for (int i = 0; i < sk_SSL_CIPHER_num(sk); i++) got.emplace_back(sk_SSL_CIPHER_value(sk, i)->name);
    EXPECT_EQ(got, r.names);
    EXPECT_EQ(sk == nullptr, r.names.empty()) << "no qualifying suite gives no list";
    sk_SSL_CIPHER_free(sk);
  }
  EXPECT_EQ(SSL_get1_supported_ciphers(quic_stream()), nullptr);
  EXPECT_EQ(SSL_get1_supported_ciphers(nullptr), nullptr);
}

TEST_F(Negotiated, SharedCiphers) {
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx_, "AES128-SHA:AES256-SHA:AES128-SHA256"), 1);
  char buf[64];
  EXPECT_EQ(SSL_get_shared_ciphers(ssl_, buf, sizeof buf), nullptr);  // not a server
  SSL_set_accept_state(ssl_);
  EXPECT_EQ(SSL_get_client_ciphers(ssl_), nullptr);
  // From here the list belongs to the connection, so the test does not free it.
  sc()->peer_ciphers = sk_SSL_CIPHER_new_null();
  ASSERT_NE(sc()->peer_ciphers, nullptr);
  EXPECT_EQ(SSL_get_shared_ciphers(ssl_, buf, sizeof buf), nullptr);  // none offered
  for (const char *name : {"TLS_RSA_WITH_AES_256_CBC_SHA", "TLS_RSA_WITH_NULL_SHA", "TLS_RSA_WITH_AES_128_CBC_SHA"})
    ASSERT_GT(sk_SSL_CIPHER_push(sc()->peer_ciphers, ssl3_get_cipher_by_std_name(name)), 0);
  EXPECT_EQ(SSL_get_client_ciphers(ssl_), sc()->peer_ciphers);

  // The order is the client's, not the server's: AES256-SHA comes first though the server lists
  // AES128-SHA first. The NULL suite is left out as the server does not have it, and AES128-SHA256
  // as the client did not offer it.
  EXPECT_STREQ(SSL_get_shared_ciphers(ssl_, buf, sizeof buf), "AES256-SHA:AES128-SHA");
  // A buffer of one byte cannot hold any name and is refused outright, unlike the small buffer
  // below.
  EXPECT_EQ(SSL_get_shared_ciphers(ssl_, buf, 1), nullptr);
  // Too small for the first name: the empty text.
  memset(buf, 'x', sizeof buf);
  // AES256-SHA has 10 characters, so 10 bytes leave no room for what must follow the name.
  EXPECT_STREQ(SSL_get_shared_ciphers(ssl_, buf, 10), "");
  // Room for the first name only: the second is cut off at the separator.
  memset(buf, 'x', sizeof buf);
  // The first name and its separator take 11 bytes, and the 3 that remain cannot hold AES128-SHA.
  // The separator becomes the terminator at index 10, so byte 13 keeps its fill.
  EXPECT_STREQ(SSL_get_shared_ciphers(ssl_, buf, 14), "AES256-SHA");
  EXPECT_EQ(buf[13], 'x');
}

TEST(NextProto, CasesFromFile) {
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/settings/select_next_proto.txt")) {
    SCOPED_TRACE(k.where());
    const auto server = bytes(k, "Server"), client = bytes(k, "Client");
    // Neither this pointer nor the length 99 is a possible answer, so the function must write both
    // outputs even when it selects nothing.
    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    unsigned char outlen = 99;
    EXPECT_EQ(SSL_select_next_proto(&out, &outlen, server.data(), static_cast<unsigned>(server.size()), client.data(),
                                    static_cast<unsigned>(client.size())),
              std::stoi(k["Result"]));
    // Out is optional in the case file; a case without it expects a null name of length 0.
    if (auto want = k.get("Out")) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(qtest::hex(out, outlen), *want);
      // The name points into the list it came from.
      const bool in_server = out > server.data() && out < server.data() + server.size();
      // Strictly greater, because each list starts with a length byte and a name can begin at
      // offset 1 at the earliest.
      const bool in_client = out > client.data() && out < client.data() + client.size();
      // Result 1 means a protocol both sides know, taken from the server's list. With another
      // result the name comes from the client's list.
      EXPECT_TRUE(k["Result"] == "1" ? in_server : in_client);
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(outlen, 0);
    }
  }
}

// A ClientHello as the server's parser leaves it: three extensions came,
// in the order 43, 0, 16; one more was looked for and did not come.
class ClientHello : public SettingsTest {
 protected:
  // Fills the record but does not attach it, so a test can also see the connection without one.
  // Tests that need it set sc()->clienthello themselves.
  void SetUp() override {
    SettingsTest::SetUp();
    hello_.isv2 = 0;
    hello_.legacy_version = TLS1_2_VERSION;
    for (int i = 0; i < 32; i++) hello_.random[i] = static_cast<unsigned char>(i);
    hello_.session_id_len = 3;
    memcpy(hello_.session_id, "\x01\x02\x03", 3);
    packet_buf_init(&hello_.ciphersuites, suites_, sizeof suites_);
    hello_.compressions_len = 1;
    // The last two values are the extension's type and its received position, the second one
    // whether it came. The array index is not the received order: entry 3 came first.
    ext_[0] = {{}, 1, 0, 0, 1};   // server_name, second
    ext_[1] = {{}, 0, 0, 10, 0};  // supported_groups, not sent
    ext_[2] = {{}, 1, 0, 16, 2};  // ALPN, third
    ext_[3] = {{}, 1, 0, 43, 0};  // supported_versions, first
    // Has to follow the assignment to ext_[2], which resets the data to empty.
    packet_buf_init(&ext_[2].data, alpn_, sizeof alpn_);
    hello_.pre_proc_exts = ext_;
    hello_.pre_proc_exts_len = 4;
  }
  // hello_ is a member of this fixture and not an allocation, so the connection must let go of it
  // before the base class takes the connection down.
  void TearDown() override {
    sc()->clienthello = nullptr;
    SettingsTest::TearDown();
  }
  // Two suites of two bytes each, so the ciphers getter reports 4 bytes, not 2 suites.
  const unsigned char suites_[4] = {0x13, 0x01, 0x00, 0x2F};
  // The ALPN list as sent: a two-byte list length of 3, a name length of 2, then the name.
  const unsigned char alpn_[5] = {0x00, 0x03, 0x02, 'h', '2'};
  RAW_EXTENSION ext_[4] = {};
  CLIENTHELLO_MSG hello_{};
};

TEST_F(ClientHello, NothingWithoutARecord) {
  const unsigned char *p = nullptr;
  size_t n = 5;
  int *present = nullptr;
  // sc()->clienthello is still null here; each accessor has to notice that and answer 0.
  EXPECT_EQ(SSL_client_hello_isv2(ssl_), 0);
  EXPECT_EQ(SSL_client_hello_get0_legacy_version(ssl_), 0u);
  EXPECT_EQ(SSL_client_hello_get0_random(ssl_, &p), 0u);
  EXPECT_EQ(SSL_client_hello_get0_ciphers(quic_stream(), &p), 0u);
  EXPECT_EQ(SSL_client_hello_get0_ext(ssl_, 16, &p, &n), 0);
  EXPECT_EQ(SSL_client_hello_get1_extensions_present(ssl_, &present, &n), 0);
  EXPECT_EQ(SSL_client_hello_get_extension_order(ssl_, nullptr, &n), 0);
}

TEST_F(ClientHello, FieldsAndExtensionsInReceivedOrder) {
  sc()->clienthello = &hello_;
  const unsigned char *p = nullptr;
  EXPECT_EQ(SSL_client_hello_get0_legacy_version(quic_conn()), static_cast<unsigned>(TLS1_2_VERSION));
  EXPECT_EQ(SSL_client_hello_get0_random(ssl_, &p), 32u);
  // The pointer leads into the record itself and is no copy, so it is valid only as long as the
  // record.
  EXPECT_EQ(p, hello_.random);
  // The output pointer may be null when only the length is wanted.
  EXPECT_EQ(SSL_client_hello_get0_session_id(ssl_, nullptr), 3u);
  EXPECT_EQ(SSL_client_hello_get0_ciphers(ssl_, &p), 4u);
  EXPECT_EQ(p, suites_);
  EXPECT_EQ(SSL_client_hello_get0_compression_methods(ssl_, &p), 1u);

  size_t n = 0;
  EXPECT_EQ(SSL_client_hello_get0_ext(ssl_, 16, &p, &n), 1);
  EXPECT_EQ(qtest::hex(p, n), "00030268" "32");
  // The record has an entry for type 10, but it is marked as not sent and so counts as absent.
  EXPECT_EQ(SSL_client_hello_get0_ext(ssl_, 10, &p, &n), 0);
  EXPECT_EQ(SSL_client_hello_get0_ext(ssl_, 0, nullptr, nullptr), 1);

  int *present = nullptr;
  // Allocates the array for the caller, who frees it with KRVN_free. The entry that did not come
  // is left out.
  ASSERT_EQ(SSL_client_hello_get1_extensions_present(ssl_, &present, &n), 1);
  EXPECT_EQ(std::vector<int>(present, present + n), (std::vector<int>{43, 0, 16}));
  KRVN_free(present);

  uint16_t order[3] = {};
  n = 2;
  // Room for two when three came is a failure, not a shortened answer.
  EXPECT_EQ(SSL_client_hello_get_extension_order(ssl_, order, &n), 0);
  n = 0;
  // A null array asks for the count. The 3 stored in n then serves as the capacity for the next
  // call.
  ASSERT_EQ(SSL_client_hello_get_extension_order(ssl_, nullptr, &n), 1);
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(SSL_client_hello_get_extension_order(ssl_, order, &n), 1);
  EXPECT_EQ(std::vector<uint16_t>(order, order + 3), (std::vector<uint16_t>{43, 0, 16}));

  // A received position outside the count is a broken record: nothing given.
  ext_[2].received_order = 3;
  present = reinterpret_cast<int *>(1);
  // Three extensions came, so the valid positions are 0 to 2 and a 3 would land behind the end of
  // the array.
  EXPECT_EQ(SSL_client_hello_get1_extensions_present(ssl_, &present, &n), 0);
  EXPECT_EQ(SSL_client_hello_get_extension_order(ssl_, order, &n), 0);

  // None came: an empty answer, not a failure.
  for (auto &e : ext_) e.present = 0;
  // Success with a null array: a caller has to go by n and not by the pointer alone.
  ASSERT_EQ(SSL_client_hello_get1_extensions_present(ssl_, &present, &n), 1);
  EXPECT_EQ(present, nullptr);
  EXPECT_EQ(n, 0u);
}

}  // namespace
