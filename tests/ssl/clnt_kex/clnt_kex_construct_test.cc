// The client's ClientKeyExchange: the RSA premaster secret decrypted back
// with the server's key, the DH value as long as the prime, the ECDHE
// point, the PSK preamble and its refusals, the master secret of plain
// PSK, and the secrets dropped after a failure.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/params.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/sslerr.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using namespace qtest::clnt_kex;
using qtest::encoded_public;

// The premaster secret the server recovers from the body.
Bytes rsa_decrypt(EVP_PKEY *key, const Bytes &ct) {
  // No padding mode is set, so the library's default for RSA, PKCS #1 v1.5, applies. The checks
  // are EXPECT and not ASSERT because a function that returns a value cannot use ASSERT; after a
  // failure it still returns, and the caller's comparison fails too.
  EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  Bytes out(512);
  // Goes in as the room in the buffer and comes back as the length of the plaintext, to which the
  // result is then cut.
  size_t n = out.size();
  EXPECT_GT(EVP_PKEY_decrypt_init(pctx), 0);
  EXPECT_GT(EVP_PKEY_decrypt(pctx, out.data(), &n, ct.data(), ct.size()), 0);
  EVP_PKEY_CTX_free(pctx);
  out.resize(n);
  return out;
}

TEST(RsaKeyExchange, PremasterCarriesTheOfferedVersion) {
  X509Ptr cert(read_cert("rsa_cert.pem"));
  KeyPtr key(read_key("rsa_key.pem"));
  ASSERT_NE(cert, nullptr);
  ASSERT_NE(key, nullptr);
  struct Row {
    int offered;
    int negotiated;
    // Whether a two-byte length stands before the ciphertext. SSL 3.0 sends the ciphertext bare.
    bool length;
  } const rows[] = {
      // TLS 1.3 and 1.2 offered (legacy version 0x0303), TLS 1.1 chosen
      {TLS1_2_VERSION, TLS1_1_VERSION, true},
      {TLS1_2_VERSION, TLS1_2_VERSION, true},
      {SSL3_VERSION, SSL3_VERSION, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.negotiated);
    Client c(tlsv1_2_client_method(), r.negotiated, "TLS_RSA_WITH_AES_128_CBC_SHA");
    // Client's constructor sets this to the negotiated version, so it is overwritten to let the
    // two differ.
    c->client_version = r.offered;
    // The session gets a reference of its own, and the pointer above keeps the certificate alive
    // for the next row.
    X509_add_ref(cert.get());
    c->session->peer = cert.get();
    int result = 0;
    const Bytes body = construct(tls_construct_client_key_exchange, c, &result);
    ASSERT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
    ASSERT_EQ(c->s3.tmp.pmslen, 48u);
    // The head of the premaster secret is the offered version, which lets a server notice a forced
    // downgrade. In the first row TLS 1.1 (0x0302) is negotiated, yet the bytes must be 3 and 3.
    EXPECT_EQ(c->s3.tmp.pms[0], r.offered >> 8);
    EXPECT_EQ(c->s3.tmp.pms[1], r.offered & 0xFF);
    const Bytes ct = r.length ? Bytes(body.begin() + 2, body.end()) : body;
    EXPECT_EQ(ct.size(), 256u);
    // The ciphertext is as long as the 2048-bit modulus, 256 bytes, so the prefix is 01 00.
    if (r.length) {
      EXPECT_EQ(body, prefixed(2, ct));
    }
    EXPECT_EQ(rsa_decrypt(key.get(), ct), c.pms());
  }
}

TEST(RsaKeyExchange, WithoutAServerRsaKeyNothingIsSent) {
  KeyPtr ec(read_key("ec_key.pem"));
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_RSA_WITH_AES_128_CBC_SHA");
  EVP_PKEY_up_ref(ec.get());
  // The server's key is given as a raw public key, without a certificate. It is an EC key, while
  // the suite needs an RSA key to encrypt to.
  c->session->peer_rpk = ec.get();
  int result = 0;
  construct(tls_construct_client_key_exchange, c, &result);
  EXPECT_EQ(result, KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(c->s3.tmp.pms, nullptr);
}

// The DH value goes out as long as the prime, zeros in front when the
// number is shorter; both sides reach the same premaster secret.
TEST(DheKeyExchange, PublicValueIsAsLongAsThePrime) {
  const auto kat = qtest::read_kat(fixture("clnt_kex.txt")).at(0);
  const Bytes p = qtest::unhex(kat["P"]);
  Client server(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA");
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  BIGNUM *bp = BN_bin2bn(p.data(), static_cast<int>(p.size()), nullptr);
  BIGNUM *bg = BN_new();
  BN_set_word(bg, 2);
  KRVN_PARAM_BLD_push_BN(bld, "p", bp);
  KRVN_PARAM_BLD_push_BN(bld, "g", bg);
  KRVN_PARAM *params = KRVN_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
  EVP_PKEY *dom = nullptr;
  // The domain consists of the prime and the generator 2 alone. The server's key pair is generated
  // from it, and the client later takes the same parameters from that key.
  ASSERT_GT(EVP_PKEY_fromdata_init(pctx), 0);
  ASSERT_GT(EVP_PKEY_fromdata(pctx, &dom, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, params), 0);
  KeyPtr domain(dom);
  EVP_PKEY_CTX_free(pctx);
  KRVN_PARAM_free(params);
  KRVN_PARAM_BLD_free(bld);
  BN_free(bp);
  BN_free(bg);
  KeyPtr skey(ssl_generate_pkey(server.get(), domain.get()));
  ASSERT_NE(skey, nullptr);

  bool saw_short = false;
  // A public value starts with a zero byte at least about once in 256 tries, so 4096 tries miss it
  // with a chance of about one in ten million. The loop stops at the first short value.
  for (int i = 0; i < 4096 && !saw_short; i++) {
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA");
    EVP_PKEY_up_ref(skey.get());
    c->s3.peer_tmp = skey.get();
    int result = 0;
    const Bytes body = construct(tls_construct_client_key_exchange, c, &result);
    ASSERT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
    ASSERT_EQ(body.size(), 2 + p.size());
    // The prime has 64 bytes, so the length is 00 40 and the body 66 bytes, whether or not the
    // value is short.
    ASSERT_EQ(Bytes(body.begin(), body.begin() + 2), (Bytes{0, 64}));
    saw_short = body[2] == 0;
    // The server's derivation is run for the first round and for the short value; rounds in
    // between check the lengths only.
    if (!saw_short && i > 0) continue;
    // The server's side of the same exchange.
    KeyPtr cpub(EVP_PKEY_dup(skey.get()));
    // The copy of the server's key supplies the domain parameters, and its public value is then
    // replaced by the client's. The bytes go in with their leading zeros.
    ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(cpub.get(), body.data() + 2, body.size() - 2), 1);
    ASSERT_EQ(ssl_derive(server.get(), skey.get(), cpub.get(), 0), 1);
    EXPECT_EQ(server.pms(), c.pms());
    // The server connection is used again in a later round, so its secret is cleared and the
    // pointer reset before the next derivation.
    KRVN_clear_free(server->s3.tmp.pms, server->s3.tmp.pmslen);
    server->s3.tmp.pms = nullptr;
  }
  EXPECT_TRUE(saw_short) << "no client value shorter than the prime in 4096 tries";
}

TEST(EcdheKeyExchange, PointWithOneByteLength) {
  Client server(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  KeyPtr skey(ssl_generate_pkey_group(server.get(), 23));
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  // A key with the parameters of the group and no public value yet, which the server's share then
  // fills in. Group 23 is P-256.
  KeyPtr peer(ssl_generate_param_group(c.get(), 23));
  const Bytes share = encoded_public(skey.get());
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(peer.get(), share.data(), share.size()), 1);
  c->s3.peer_tmp = peer.release();
  int result = 0;
  const Bytes body = construct(tls_construct_client_key_exchange, c, &result);
  ASSERT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
  // One length byte, then the uncompressed point: the format byte 4 and two coordinates of 32
  // bytes, so 1 + 65 = 66.
  ASSERT_EQ(body.size(), 66u);
  EXPECT_EQ(body[0], 65);
  EXPECT_EQ(body[1], 4);
  KeyPtr cpub(ssl_generate_param_group(server.get(), 23));
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(cpub.get(), body.data() + 1, 65), 1);
  ASSERT_EQ(ssl_derive(server.get(), skey.get(), cpub.get(), 0), 1);
  EXPECT_EQ(server.pms(), c.pms());
}

// What the PSK callback answers, for the preamble tests.
struct PskAnswer {
  // Borrowed, not copied: the string has to outlive the handshake step that runs the callback.
  const char *identity;
  Bytes psk;
  // Kept apart from the size of psk so that a row can claim more than it wrote, as with 513 for a
  // 16-byte key.
  unsigned int length;  // what the callback returns
} answer;

unsigned int psk_cb(SSL *, const char *, char *identity, unsigned int max_identity_len, unsigned char *psk,
                    unsigned int max_psk_len) {
  // The limits the client promises the callback: 256 bytes for the identity and 512 for the key.
  EXPECT_EQ(max_identity_len, 256u);
  EXPECT_EQ(max_psk_len, 512u);
  strncpy(identity, answer.identity, max_identity_len);
  memcpy(psk, answer.psk.data(), std::min<size_t>(answer.psk.size(), max_psk_len));
  return answer.length;
}

TEST(PskPreamble, PlainPskCarriesOnlyTheIdentity) {
  const auto kat = qtest::read_kat(fixture("clnt_kex.txt")).at(1);
  const Bytes psk = qtest::unhex(kat["PSK"]);
  answer = {kat["Identity"].c_str(), psk, static_cast<unsigned int>(psk.size())};
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_PSK_WITH_AES_128_GCM_SHA256");
  SSL_set_psk_client_callback(c.ssl(), psk_cb);
  const Bytes cr = qtest::unhex(kat["ClientRandom"]), sr = qtest::unhex(kat["ServerRandom"]);
  // The expected master secret depends on both randoms, so they are fixed to the vector's before
  // anything is derived.
  memcpy(c->s3.client_random, cr.data(), 32);
  memcpy(c->s3.server_random, sr.data(), 32);
  int result = 0;
  const Bytes body = construct(tls_construct_client_key_exchange, c, &result);
  ASSERT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(body, prefixed(2, Bytes(kat["Identity"].begin(), kat["Identity"].end())));
  EXPECT_STREQ(c->session->psk_identity, kat["Identity"].c_str());
  // Plain PSK has no key exchange of its own, so no premaster secret exists yet. The step after
  // the message forms it from the PSK, and then drops the PSK.
  EXPECT_EQ(c->s3.tmp.pms, nullptr);
  ASSERT_EQ(tls_client_key_exchange_post_work(c.get()), 1);
  EXPECT_EQ(qtest::hex(c->session->master_key, c->session->master_key_length), kat["MasterSecret"]);
  EXPECT_EQ(c->s3.tmp.psk, nullptr);
}

// No server share is set although the suite is ECDHE_PSK. The reasons expected are those of the
// PSK step, which shows that it runs first and ends the message.
TEST(PskPreamble, RefusalsDropTheSecrets) {
  struct Row {
    const char *name;
    bool callback;
    unsigned int length;
    int alert;
    int reason;
  } const rows[] = {
      {"no callback", false, 16, SSL_AD_INTERNAL_ERROR, SSL_R_PSK_NO_CLIENT_CB},
      {"no PSK", true, 0, SSL_AD_HANDSHAKE_FAILURE, SSL_R_PSK_IDENTITY_NOT_FOUND},
      {"PSK longer than its buffer", true, 513, SSL_AD_HANDSHAKE_FAILURE, ERR_GET_REASON(ERR_R_INTERNAL_ERROR)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    answer = {"id", Bytes(16, 0x5A), r.length};
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256");
    if (r.callback) SSL_set_psk_client_callback(c.ssl(), psk_cb);
    // a PSK of an earlier attempt goes too
    c->s3.tmp.psk = static_cast<unsigned char *>(KRVN_memdup("old", 3));
    // Matches the three bytes copied above, which have no terminating zero.
    c->s3.tmp.psklen = 3;
    int result = 0;
    construct(tls_construct_client_key_exchange, c, &result);
    EXPECT_EQ(result, KRVN_CONSTRUCT_ERROR);
    EXPECT_EQ(c.alert(), r.alert);
    EXPECT_EQ(last_reason(), r.reason);
    EXPECT_EQ(c->s3.tmp.psk, nullptr);
    EXPECT_EQ(c->s3.tmp.psklen, 0u);
    EXPECT_EQ(c->s3.tmp.pms, nullptr);
  }
}

// The client never built a ClientKeyExchange, so there is nothing to derive the master secret
// from. The step must fail rather than go on with an empty secret.
TEST(KeyExchangePostWork, NoPremasterIsAnInternalError) {
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_RSA_WITH_AES_128_CBC_SHA");
  EXPECT_EQ(tls_client_key_exchange_post_work(c.get()), 0);
  EXPECT_EQ(c.alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
}

}  // namespace
