// Server flights that gnutls-serv sent, recorded with gnutls-cli
// (tests/vectors/ssl/clnt_kex/gnutls_flights.txt, record_gnutls_flights.py)
// and read by our client's processing with the recorded randoms: the
// certificate taken, the key exchange's group or DH prime and peer key,
// its signature over both randoms verified, the PSK hint kept, the SRP
// values taken. The DHE-PSK and ECDHE-PSK flights answer the recorder's
// own ClientHello, as gnutls-cli cannot ask for them.
// A TLS 1.3 flight with a stapled OCSP response
// (gnutls_tls13_ocsp.txt, record_gnutls_tls13_ocsp.py) is opened with the
// server's handshake traffic secret from gnutls-cli's key log and read
// by our client's own driver from the ServerHello on.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/ocsp.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using namespace qtest::clnt_kex;

TEST(GnutlsFlights, EachKeyExchangeReadWithTheRecordedRandoms) {
  for (const qtest::KatCase &k : qtest::read_kat(fixture("gnutls_flights.txt"))) {
    SCOPED_TRACE(k["Name"]);
    const Bytes suite = qtest::unhex(k["Suite"]);
    const SSL_CIPHER *cipher = ssl3_get_cipher_by_char(suite.data());
    ASSERT_NE(cipher, nullptr);
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, cipher->stdname);
    SSL_set_verify(c.ssl(), SSL_VERIFY_NONE, nullptr);
    const Bytes client_random = qtest::unhex(k["ClientRandom"]), server_random = qtest::unhex(k["ServerRandom"]);
    std::copy(client_random.begin(), client_random.end(), c->s3.client_random);
    std::copy(server_random.begin(), server_random.end(), c->s3.server_random);

    if (k.has("Certificate")) {
      ASSERT_EQ(process(tls_process_server_certificate, c, qtest::unhex(k["Certificate"])),
                KRVN_PROCESS_CONTINUE_PROCESSING);
      ASSERT_EQ(tls_post_process_server_certificate(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
      EXPECT_NE(c->session->peer, nullptr);
    }
    if (k.has("ServerKeyExchange")) {
      ASSERT_EQ(process(tls_process_key_exchange, c, qtest::unhex(k["ServerKeyExchange"])),
                KRVN_PROCESS_CONTINUE_READING)
          << last_reason();
    }
    const bool signed_kex = k.has("ServerKeyExchange") && (cipher->algorithm_auth & (SSL_aPSK | SSL_aSRP)) == 0;
    EXPECT_EQ(c->s3.tmp.peer_sigalg != nullptr, signed_kex) << "the signature over both randoms verified";
    const bool ephemeral = (cipher->algorithm_mkey & (SSL_kECDHE | SSL_kDHE | SSL_kECDHEPSK | SSL_kDHEPSK)) != 0;
    EXPECT_EQ(c->s3.peer_tmp != nullptr, ephemeral);
    const bool srp = (cipher->algorithm_mkey & SSL_kSRP) != 0;
    EXPECT_EQ(c->srp_ctx.B != nullptr, srp) << "the server's SRP values taken";
    if (k.has("Group")) {
      EXPECT_EQ(c->session->kex_group, std::stoi(k["Group"]));
    }
    if (k.has("DhBits")) {
      ASSERT_NE(c->s3.peer_tmp, nullptr);
      EXPECT_EQ(EVP_PKEY_get_bits(c->s3.peer_tmp), std::stoi(k["DhBits"])) << "the server's prime taken whole";
    }
    if (k.has("Hint")) {
      ASSERT_NE(c->session->psk_identity_hint, nullptr);
      EXPECT_EQ(std::string(c->session->psk_identity_hint), k["Hint"]);
    }
    EXPECT_EQ(ssl3_check_cert_and_algorithm(c.get()), 1) << last_reason();
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

struct StatusSeen {
  int result = 1;
  int calls = 0;
  Bytes response;
  int status = -1;
};

// What an application's status callback does with a stapled response:
// the CA's signature checked, the leaf's status looked up.
int status_callback(SSL *ssl, void *arg) {
  auto *seen = static_cast<StatusSeen *>(arg);
  seen->calls++;
  const unsigned char *resp = nullptr;
  const long len = SSL_get_tlsext_status_ocsp_resp(ssl, &resp);
  if (resp == nullptr || len <= 0) return seen->result;
  seen->response.assign(resp, resp + len);
  OCSP_RESPONSE *r = d2i_OCSP_RESPONSE(nullptr, &resp, len);
  OCSP_BASICRESP *basic = r != nullptr && OCSP_response_status(r) == OCSP_RESPONSE_STATUS_SUCCESSFUL
                              ? OCSP_response_get1_basic(r)
                              : nullptr;
  KORVANE_STACK_OF(X509) *chain = SSL_get_peer_cert_chain(ssl);
  X509Ptr ca(qtest::clnt_kex::read_cert("../../ocsp/ca_cert.pem"));
  X509_STORE *store = X509_STORE_new();
  OCSP_CERTID *id = chain != nullptr && sk_X509_num(chain) == 2
                        ? OCSP_cert_to_id(nullptr, sk_X509_value(chain, 0), sk_X509_value(chain, 1))
                        : nullptr;
  int reason = 0;
  if (basic != nullptr && id != nullptr && X509_STORE_add_cert(store, ca.get()) == 1 &&
      OCSP_basic_verify(basic, chain, store, 0) == 1)
    OCSP_resp_find_status(basic, id, &seen->status, &reason, nullptr, nullptr, nullptr);
  OCSP_CERTID_free(id);
  X509_STORE_free(store);
  OCSP_BASICRESP_free(basic);
  OCSP_RESPONSE_free(r);
  return seen->result;
}

// The extensions of a ClientHello (with its header) that our client
// knows, marked as sent, so that the server's answers to them are
// solicited; all but the one left out.
void mark_sent(Client &c, const Bytes &hello, unsigned int left_out) {
  PACKET pkt, skip, exts;
  ASSERT_EQ(packet_buf_init(&pkt, hello.data(), hello.size()), 1);
  ASSERT_TRUE(packet_forward(&pkt, 4 + 2 + 32) && packet_get_length_prefixed_1(&pkt, &skip) &&
              packet_get_length_prefixed_2(&pkt, &skip) && packet_get_length_prefixed_1(&pkt, &skip) &&
              packet_get_length_prefixed_2(&pkt, &exts));
  const krvn::ssl::ExtensionTable &defs = krvn::ssl::builtin_extensions();
  while (packet_remaining(&exts) > 0) {
    uint32_t type = 0;
    ASSERT_TRUE(packet_get_net_2(&exts, &type) && packet_get_length_prefixed_2(&exts, &skip));
    for (size_t i = 0; i < TLSEXT_IDX_num_builtins; i++)
      if (defs[i].type == type && type != left_out) c->ext.extflags[i] |= EXT_FLAG_SENT;
  }
}

// Our client as it stands after gnutls-cli's ClientHello and the server's
// ServerHello: the transcript holds both, the read layer has the server's
// handshake keys, and the recorded records wait on its stream.
void stand_after_server_hello(Client &c, const qtest::KatCase &k, unsigned int left_out) {
  SSL_set_connect_state(c.ssl());
  const Bytes hello = qtest::unhex(k["ClientHello"]), server_hello = qtest::unhex(k["ServerHello"]);
  mark_sent(c, hello, left_out);
  ASSERT_EQ(ssl3_init_finished_mac(c.get()), 1);
  ASSERT_EQ(ssl3_finish_mac(c.get(), hello.data(), hello.size()), 1);
  ASSERT_EQ(ssl3_finish_mac(c.get(), server_hello.data(), server_hello.size()), 1);
  ASSERT_EQ(ssl3_digest_cached_records(c.get(), 1), 1);
  ASSERT_EQ(tls13_setup_key_block(c.get()), 1);

  const Bytes records = qtest::unhex(k["Records"]);
  BIO *in = BIO_new(BIO_s_mem());
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(BIO_write(in, records.data(), static_cast<int>(records.size())), static_cast<int>(records.size()));
  SSL_set0_rbio(c.ssl(), in);

  Bytes secret = qtest::unhex(k["ServerHandshakeSecret"]);
  const EVP_MD *md = ssl_handshake_md(c.get());
  const EVP_CIPHER *cipher = c->s3.tmp.new_sym_enc;
  unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
  const size_t keylen = static_cast<size_t>(EVP_CIPHER_get_key_length(cipher));
  constexpr size_t kIvLen = 12, kTagLen = 16;
  ASSERT_EQ(tls13_derive_key(c.get(), md, secret.data(), key, keylen), 1);
  ASSERT_EQ(tls13_derive_iv(c.get(), md, secret.data(), iv, kIvLen), 1);
  ASSERT_EQ(tls13_derive_finished_key(c.get(), md, secret.data(), c->server_finished_secret, secret.size()), 1);
  ASSERT_EQ(ssl_set_new_record_layer(c.get(), TLS1_3_VERSION, KRVN_RL_DIR_READ, KRVN_RL_LEVEL_HANDSHAKE,
                                     secret.data(), secret.size(), key, keylen, iv, kIvLen, nullptr, 0, cipher, kTagLen,
                                     c->s3.tmp.new_mac_pkey_type, c->s3.tmp.new_hash, nullptr, md),
            1);

  c->init_buf = BUF_MEM_new();
  ASSERT_NE(c->init_buf, nullptr);
  ASSERT_NE(BUF_MEM_grow(c->init_buf, SSL3_RT_MAX_PLAIN_LENGTH), 0u);
  c->statem.in_init = 1;
  c->statem.hand_state = KRVN_HS_CR_SERVER_HELLO;
  c->statem.state = KRVN_FLOW_READING;
  c->statem.read_state = KRVN_READ_HEADER;
}

// The whole encrypted flight (EncryptedExtensions, CertificateRequest,
// Certificate with the status in its first entry, CertificateVerify,
// Finished) goes through the driver; the client's status callback decides.
// A client that asked for no status refuses the stapled one.
TEST(GnutlsFlights, Tls13FlightWithAStapledStatus) {
  const std::vector<qtest::KatCase> cases = qtest::read_kat(fixture("gnutls_tls13_ocsp.txt"));
  ASSERT_EQ(cases.size(), 1u);
  const qtest::KatCase &k = cases[0];
  const Bytes server_hello = qtest::unhex(k["ServerHello"]);
  const size_t suite_at = 4 + 2 + 32 + 1 + server_hello[4 + 2 + 32];
  const SSL_CIPHER *cipher = ssl3_get_cipher_by_char(&server_hello[suite_at]);
  ASSERT_NE(cipher, nullptr);
  struct Row {
    const char *what;
    bool ask;
    int callback_result;
    int alert;
  };
  for (const Row &row : {Row{"taken", true, 1, -1}, Row{"refused by the callback", true, 0, 113},
                         Row{"never asked for", false, 1, 110}}) {
    SCOPED_TRACE(row.what);
    Client c(tlsv1_3_client_method(), TLS1_3_VERSION, cipher->stdname);
    StatusSeen seen;
    seen.result = row.callback_result;
    SSL_CTX_set_tlsext_status_cb(c.ctx(), status_callback);
    SSL_CTX_set_tlsext_status_arg(c.ctx(), &seen);
    if (row.ask) SSL_set_tlsext_status_type(c.ssl(), TLSEXT_STATUSTYPE_ocsp);
    stand_after_server_hello(c, k, row.ask ? 0 : TLSEXT_TYPE_status_request);
    if (HasFatalFailure()) return;

    const int ret = SSL_do_handshake(c.ssl());
    if (row.alert >= 0) {
      EXPECT_LE(ret, 0);
      EXPECT_EQ(c.alert(), row.alert);
      EXPECT_EQ(seen.calls, row.ask ? 1 : 0);
      ERR_clear_error();
      continue;
    }
    ASSERT_EQ(ret, 1) << last_reason();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(qtest::hex(seen.response.data(), seen.response.size()), k["OcspResponse"]);
    EXPECT_EQ(seen.status, V_OCSP_CERTSTATUS_GOOD);
    ASSERT_EQ(sk_X509_num(SSL_get_peer_cert_chain(c.ssl())), 2);
    int nid = 0;
    EXPECT_EQ(SSL_get_peer_signature_type_nid(c.ssl(), &nid), 1);
    EXPECT_EQ(nid, EVP_PKEY_EC);
    EXPECT_EQ(SSL_get_peer_signature_nid(c.ssl(), &nid), 1);
    EXPECT_EQ(nid, EVP_MD_get_type(EVP_sha256()));
    EXPECT_NE(c->s3.tmp.cert_req, 0) << "gnutls-serv asks for a certificate";
  }
}

}  // namespace
