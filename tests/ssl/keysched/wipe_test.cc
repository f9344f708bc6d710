// What the schedules free on the heap is wiped first: the key block, a
// traffic IV too long for the stack buffer, the exporter's seed, the key
// log's line and the master secret the PRF keeps. Each secret is derived once, then derived again with
// every freed block searched for it.
#include <cstring>

#include "tests/ssl/keysched/keysched_fixture.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using qtest::Bytes;
using qtest::KsConnection;

constexpr char kLabel[] = "EXPERIMENTAL wipe";

// An integrity-only suite's 48-byte IV, from a key update.
Bytes tls13_heap_iv() {
  KsConnection c(tlsv1_3_server_method(), TLS1_3_VERSION);
  c->server = 1;
  c.use_suite("TLS_SHA384_SHA384");
  EXPECT_EQ(tls13_setup_key_block(c.get()), 1);
  memset(c->server_app_traffic_secret, 0x42, 48);
  EXPECT_EQ(tls13_update_key(c.get(), 1), 1);
  return qtest::installs().back().iv;
}

// A TLS 1.2 key block, with one export and one key-log line (its text
// into line) on the way.
Bytes tls12_key_block(std::string *line) {
  KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
  c.log_keys();
  c.use_suite("TLS_RSA_WITH_AES_128_CBC_SHA");
  c.set_randoms(Bytes(32, 0x11), Bytes(32, 0x22));
  c.set_master_key(Bytes(48, 0x33));
  EXPECT_EQ(tls1_setup_key_block(c.get()), 1);
  unsigned char out[16];
  EXPECT_EQ(tls1_export_keying_material(c.get(), out, sizeof out, kLabel, sizeof kLabel - 1, nullptr, 0, 0), 1);
  EXPECT_EQ(ssl_log_secret(c.get(), "LABEL", c->session->master_key, 48), 1);
  *line = qtest::keylog_lines().back();
  return qtest::bytes_of(c->s3.tmp.key_block, c->s3.tmp.key_block_length);
}

TEST(Wipe, HeapSecretsAreClearedBeforeTheyAreFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const Bytes iv = tls13_heap_iv();
  ASSERT_EQ(iv.size(), 48u);
  std::string line;
  const Bytes block = tls12_key_block(&line);
  ASSERT_EQ(block.size(), 104u);

  qtest::freed::secret = iv;
  tls13_heap_iv();
  EXPECT_EQ(qtest::freed::leaks, 0) << "the heap IV";
  qtest::freed::secret = block;
  tls12_key_block(&line);
  EXPECT_EQ(qtest::freed::leaks, 0) << "the key block";
  // The exporter's seed starts with its label and the two randoms.
  qtest::freed::secret.assign(kLabel, kLabel + sizeof kLabel - 1);
  qtest::freed::secret.insert(qtest::freed::secret.end(), 32, 0x11);
  tls12_key_block(&line);
  EXPECT_EQ(qtest::freed::leaks, 0) << "the exporter's seed";
  qtest::freed::secret.assign(line.begin(), line.end());
  tls12_key_block(&line);
  EXPECT_EQ(qtest::freed::leaks, 0) << "the key-log line";
  // The PRF keeps the secret it keyed its HMAC with.
  qtest::freed::secret = Bytes(48, 0x33);
  tls12_key_block(&line);
  EXPECT_EQ(qtest::freed::leaks, 0) << "the master secret";
  qtest::freed::secret.clear();
}

}  // namespace
