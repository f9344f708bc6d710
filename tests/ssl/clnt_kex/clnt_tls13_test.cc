// The TLS 1.3 forms: Certificate entries with their extension blocks, a
// certificate whose kind the suite does not name, and the transcript hash
// kept for the server's CertificateVerify; NewSessionTicket making a
// session of its own per ticket; EncryptedExtensions' block.
#include <gtest/gtest.h>

#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"

namespace {

using namespace qtest::clnt_kex;

constexpr const char *kSuite13 = "TLS_AES_128_GCM_SHA256";

// A TLS 1.3 client whose transcript runs (a digest over a ClientHello).
struct Client13 : Client {
  Client13() : Client(tlsv1_3_client_method(), TLS1_3_VERSION, kSuite13) {
    EXPECT_EQ(ssl3_init_finished_mac(get()), 1);
    EXPECT_EQ(ssl3_finish_mac(get(), reinterpret_cast<const unsigned char *>("\x01\x00\x00\x00"), 4), 1);
    EXPECT_EQ(ssl3_digest_cached_records(get(), 1), 1);
  }
};

TEST(Tls13Certificate, EntriesWithExtensionsAnyKindOfKey) {
  X509Ptr rsa(read_cert("rsa_cert.pem"));
  X509Ptr ec(read_cert("ec_cert.pem"));
  const Bytes entries = cat({prefixed(3, der_of(rsa.get())), {0, 0}, prefixed(3, der_of(ec.get())), {0, 0}});
  Client13 c;
  SSL_set_verify(c.ssl(), SSL_VERIFY_NONE, nullptr);
  EXPECT_EQ(process(tls_process_server_certificate, c, cat({{0}, prefixed(3, entries)})),
            KRVN_PROCESS_CONTINUE_PROCESSING);
  ASSERT_EQ(sk_X509_num(c->session->peer_chain), 2);
  // the suite names no key kind: an RSA key is as good as any
  EXPECT_EQ(tls_post_process_server_certificate(c.get(), KRVN_WORK_MORE_A), KRVN_WORK_DONE_CONTINUE);
  EXPECT_EQ(c->session->peer, sk_X509_value(c->session->peer_chain, 0));
  unsigned char hash[64];
  size_t len = 0;
  ASSERT_EQ(ssl_handshake_hash(c.get(), hash, sizeof(hash), &len), 1);
  EXPECT_EQ(Bytes(c->s3.tmp.cert_verify_hash, c->s3.tmp.cert_verify_hash + c->s3.tmp.cert_verify_hash_len),
            Bytes(hash, hash + len));
}

Bytes ticket_message(const Bytes &nonce, const Bytes &ticket) {
  return cat({{0, 0, 0x0E, 0x10}, {1, 2, 3, 4}, prefixed(1, nonce), prefixed(2, ticket), {0, 0}});
}

TEST(Tls13NewSessionTicket, EachTicketItsOwnSession) {
  Client13 c;
  memset(c->resumption_master_secret, 0x42, 32);
  SSL_SESSION *first_owner = c->session;
  SSL_SESSION_up_ref(first_owner);
  EXPECT_EQ(process(tls_process_new_session_ticket, c, ticket_message({0}, {'o', 'n', 'e'})),
            KRVN_PROCESS_FINISHED_READING);
  SSL_SESSION *one = c->session;
  SSL_SESSION_up_ref(one);
  EXPECT_EQ(process(tls_process_new_session_ticket, c, ticket_message({1}, {'t', 'w', 'o'})),
            KRVN_PROCESS_FINISHED_READING);
  SSL_SESSION *two = c->session;
  EXPECT_NE(one, first_owner);
  EXPECT_NE(two, one);
  EXPECT_EQ(one->ext.tick_age_add, 0x01020304u);
  EXPECT_EQ(one->ext.tick_lifetime_hint, 3600u);
  EXPECT_EQ(one->session_id_length, 32u);
  EXPECT_NE(Bytes(one->session_id, one->session_id + 32), Bytes(two->session_id, two->session_id + 32));
  ASSERT_EQ(one->master_key_length, 32u);
  EXPECT_NE(Bytes(one->master_key, one->master_key + 32), Bytes(two->master_key, two->master_key + 32));
  // the session the handshake made keeps no ticket
  EXPECT_EQ(first_owner->ext.tick, nullptr);
  SSL_SESSION_free(one);
  SSL_SESSION_free(first_owner);
}

TEST(Tls13EncryptedExtensions, BlockIsTheWholeBody) {
  Client13 c;
  EXPECT_EQ(process(tls_process_encrypted_extensions, c, {0, 0}), KRVN_PROCESS_CONTINUE_READING);
  for (const Bytes &body : {Bytes{0, 0, 0}, Bytes{0, 1}, Bytes{}}) {
    Client13 bad;
    EXPECT_EQ(process(tls_process_encrypted_extensions, bad, body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(bad.alert(), SSL_AD_DECODE_ERROR);
    EXPECT_TRUE(queued(SSL_R_LENGTH_MISMATCH));
  }
}

}  // namespace
