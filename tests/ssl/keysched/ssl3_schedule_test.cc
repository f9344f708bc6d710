// The version-3 derivations against values worked out with the
// interpreter's MD5 and SHA-1: master secret, key block and its slices,
// and the Finished values with their "CLNT"/"SRVR" senders.
#include "tests/ssl/keysched/keysched_fixture.h"

namespace {

using qtest::Bytes;
using qtest::KatCase;
using qtest::KsConnection;
using qtest::unhex;

KatCase ssl3_case() { return qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/keysched/ssl3_schedule.txt").at(0); }

// No method row offers version 3; the TLS 1.0 row's MD5+SHA-1 transcript
// is the one it uses.
struct Ssl3Connection {
  KatCase k = ssl3_case();
  KsConnection c{tlsv1_server_method(), SSL3_VERSION};
  Ssl3Connection() {
    c.use_suite(k["Suite"].c_str());
    c.set_randoms(unhex(k["ClientRandom"]), unhex(k["ServerRandom"]));
  }
};

TEST(Ssl3Schedule, MasterSecretAndKeyBlock) {
  Ssl3Connection v;
  Bytes pms = unhex(v.k["Premaster"]);
  Bytes ms(48);
  size_t n = 0;
  ASSERT_EQ(ssl3_generate_master_secret(v.c.get(), ms.data(), pms.data(), pms.size(), &n), 1);
  EXPECT_EQ(n, 48u);
  EXPECT_EQ(ms, unhex(v.k["MasterSecret"]));

  v.c.set_master_key(ms);
  ASSERT_EQ(ssl3_setup_key_block(v.c.get()), 1);
  const Bytes kb = unhex(v.k["KeyBlock"]);
  ASSERT_EQ(v.c->s3.tmp.key_block_length, kb.size());
  EXPECT_EQ(qtest::bytes_of(v.c->s3.tmp.key_block, kb.size()), kb);

  // Client parts: MAC secret at 0, key at 40, IV at 72; server parts 20, 56, 88.
  struct Dir {
    int which;
    size_t mac, key, iv;
  };
  for (const Dir &d : {Dir{SSL3_CHANGE_CIPHER_CLIENT_WRITE, 0, 40, 72}, Dir{SSL3_CHANGE_CIPHER_CLIENT_READ, 20, 56, 88}}) {
    ASSERT_EQ(ssl3_change_cipher_state(v.c.get(), d.which), 1);
    const qtest::Install &in = qtest::installs().back();
    EXPECT_EQ(in.version, SSL3_VERSION);
    EXPECT_EQ(in.mackey, Bytes(kb.begin() + d.mac, kb.begin() + d.mac + 20));
    EXPECT_EQ(in.key, Bytes(kb.begin() + d.key, kb.begin() + d.key + 16));
    EXPECT_EQ(in.iv, Bytes(kb.begin() + d.iv, kb.begin() + d.iv + 16));
    EXPECT_EQ(in.taglen, 0u);
    EXPECT_EQ(in.md, v.c->s3.tmp.new_hash);
  }
}

TEST(Ssl3Schedule, FinishedValues) {
  Ssl3Connection v;
  v.c.set_master_key(unhex(v.k["MasterSecret"]));
  const Bytes t = unhex(v.k["Transcript"]);
  ASSERT_EQ(ssl3_init_finished_mac(v.c.get()), 1);
  ASSERT_EQ(ssl3_finish_mac(v.c.get(), t.data(), t.size()), 1);
  unsigned char out[64];
  EXPECT_EQ(ssl3_final_finish_mac(v.c.get(), nullptr, 0, out), 36u);
  ASSERT_EQ(ssl3_final_finish_mac(v.c.get(), "CLNT", 4, out), 36u);
  EXPECT_EQ(qtest::bytes_of(out, 36), unhex(v.k["ClientFinished"]));
  // The running transcript is untouched by the first value.
  ASSERT_EQ(ssl3_final_finish_mac(v.c.get(), "SRVR", 4, out), 36u);
  EXPECT_EQ(qtest::bytes_of(out, 36), unhex(v.k["ServerFinished"]));
}

}  // namespace
