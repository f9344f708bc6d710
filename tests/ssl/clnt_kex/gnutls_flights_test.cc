// Server flights that gnutls-serv sent, recorded with gnutls-cli
// (tests/vectors/ssl/clnt_kex/gnutls_flights.txt, record_gnutls_flights.py)
// and read by our client's processing with the recorded randoms: the
// certificate taken, the key exchange's group and peer key, its signature
// over both randoms verified, the PSK hint kept, the SRP values taken.
#include <gtest/gtest.h>

#include <string>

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
    const bool ephemeral = (cipher->algorithm_mkey & (SSL_kECDHE | SSL_kDHE)) != 0;
    EXPECT_EQ(c->s3.peer_tmp != nullptr, ephemeral);
    const bool srp = (cipher->algorithm_mkey & SSL_kSRP) != 0;
    EXPECT_EQ(c->srp_ctx.B != nullptr, srp) << "the server's SRP values taken";
    if (k.has("Group")) {
      EXPECT_EQ(c->session->kex_group, std::stoi(k["Group"]));
    }
    if (k.has("Hint")) {
      ASSERT_NE(c->session->psk_identity_hint, nullptr);
      EXPECT_EQ(std::string(c->session->psk_identity_hint), k["Hint"]);
    }
    EXPECT_EQ(ssl3_check_cert_and_algorithm(c.get()), 1) << last_reason();
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

}  // namespace
