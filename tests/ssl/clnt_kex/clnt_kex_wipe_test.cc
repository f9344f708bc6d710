// No premaster secret or PSK of the client's key exchange stays in a freed
// block, after the master secret is made or after a refusal: every block
// the toolkit frees in a fresh opener is searched for them.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using namespace qtest::clnt_kex;

const Bytes kPsk(48, 0xC3);

unsigned int psk_cb(SSL *, const char *, char *identity, unsigned int, unsigned char *psk, unsigned int) {
  strcpy(identity, "wiped");
  memcpy(psk, kPsk.data(), kPsk.size());
  return static_cast<unsigned int>(kPsk.size());
}

TEST(KeyExchangeSecrets, NoneLeftInFreedMemory) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  // the PSK, made into the master secret, and dropped when the rest of an
  // ECDHE-PSK message fails (no server key)
  for (const char *suite : {"TLS_PSK_WITH_AES_128_GCM_SHA256", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256"}) {
    SCOPED_TRACE(suite);
    qtest::freed::secret = kPsk;
    {
      Client c(tlsv1_2_client_method(), TLS1_2_VERSION, suite);
      SSL_set_psk_client_callback(c.ssl(), psk_cb);
      int result = 0;
      construct(tls_construct_client_key_exchange, c, &result);
      if (result == KRVN_CONSTRUCT_SUCCESS) {
        EXPECT_EQ(tls_client_key_exchange_post_work(c.get()), 1);
      }
    }
    EXPECT_EQ(qtest::freed::leaks, 0);
  }
  // an RSA premaster secret, from the moment it is made to the master secret
  X509Ptr cert(read_cert("rsa_cert.pem"));
  ASSERT_NE(cert, nullptr);
  {
    Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_RSA_WITH_AES_128_GCM_SHA256");
    X509_add_ref(cert.get());
    c->session->peer = cert.get();
    int result = 0;
    construct(tls_construct_client_key_exchange, c, &result);
    ASSERT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
    qtest::freed::secret = c.pms();
    EXPECT_EQ(tls_client_key_exchange_post_work(c.get()), 1);
  }
  cert.reset();
  EXPECT_EQ(qtest::freed::leaks, 0);
  qtest::freed::secret.clear();
}

}  // namespace
