// The RSA premaster secret our client encrypts, decrypted by Nettle with
// the server's key: an independent check of the transport and of the
// version at its head.
#include <gtest/gtest.h>

#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_kex/clnt_kex_fixture.h"
#include "tests/support/nettle_rsa_key.h"

namespace {

using namespace qtest::clnt_kex;

TEST(RsaKeyExchangeNettle, NettleDecryptsThePremaster) {
  const qtest::NettleRsaKey nettle(qtest::read_kat(fixture("rsa_key.txt")).at(0));
  X509Ptr cert(read_cert("rsa_cert.pem"));
  ASSERT_NE(cert, nullptr);
  Client c(tlsv1_2_client_method(), TLS1_2_VERSION, "TLS_RSA_WITH_AES_128_CBC_SHA");
  X509_add_ref(cert.get());
  c->session->peer = cert.get();
  int result = 0;
  const Bytes body = construct(tls_construct_client_key_exchange, c, &result);
  ASSERT_EQ(result, KRVN_CONSTRUCT_SUCCESS);
  ASSERT_GT(body.size(), 2u);
  mpz_t ct;
  mpz_init(ct);
  mpz_import(ct, body.size() - 2, 1, 1, 1, 0, body.data() + 2);
  Bytes pms(48);
  size_t len = pms.size();
  ASSERT_EQ(rsa_decrypt(&nettle.priv, &len, pms.data(), ct), 1);
  mpz_clear(ct);
  pms.resize(len);
  EXPECT_EQ(pms, c.pms());
  EXPECT_EQ(pms[0], 3);
  EXPECT_EQ(pms[1], 3);
}

}  // namespace
