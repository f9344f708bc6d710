// The TLS 1.0 to 1.2 schedule: the PRF against NIST's TLS KDF vectors (the
// MD5+SHA-1 pair, SHA-256 and SHA-384, with and without the extended
// master secret), and a whole schedule against one worked out with the
// interpreter's HMAC: master secrets, key block and its slices per
// direction, Finished values and exports, with the exporter's refusals.
#include <cstring>
#include <vector>

#include "ssl/statem/statem.h"
#include "tests/ssl/keysched/keysched_fixture.h"
#include "tests/support/err_records.h"

namespace {

using qtest::Bytes;
using qtest::KatCase;
using qtest::KsConnection;
using qtest::unhex;

// Checks the TLS 1.0 to 1.2 key derivations against vector files, from the PRF up to key installs
// and exports. The PRF tests use a KsConnection directly, while most others wrap one in a
// Schedule, which loads the suite and randoms of one case. The master key has to be set before the
// key block, and the key block before any change of cipher state. Installed keys are read back
// from installs(), where the recording layer leaves them.
constexpr char kDir[] = QUORIX_VECTORS_DIR "/ssl/keysched/";

// Links a digest name in the vector file to a connection that uses it. The PRF takes its digest
// from the connection's pending suite, so a suite has to be picked to select one.
struct PrfSetup {
  const char *digest;
  const SSL_METHOD *(*method)();
  int version;
  const char *suite;
};
const PrfSetup kPrfSetups[] = {
    {"MD5-SHA1", tlsv1_server_method, TLS1_VERSION, "TLS_RSA_WITH_AES_128_CBC_SHA"},
    {"SHA256", tlsv1_2_server_method, TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    {"SHA384", tlsv1_2_server_method, TLS1_2_VERSION, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
};

const PrfSetup &setup_for(const std::string &digest) {
  for (const PrfSetup &p : kPrfSetups)
    if (digest == p.digest) return p;
  // An unknown digest stops the test instead of falling back, so new vectors cannot pass unnoticed
  // under the wrong PRF.
  throw qtest::KatError("no suite for digest " + digest);
}

// Of the PRF's seed pieces only the label and two more are used here; the rest are null with
// length 0. The last argument, 0, asks that a failure not be fatal to the connection.
Bytes prf(SSL_CONNECTION *s, const char *label, const Bytes &a, const Bytes &b, const Bytes &secret, size_t n) {
  Bytes out(n);
  EXPECT_EQ(tls1_PRF(s, label, strlen(label), a.data(), a.size(), b.data(), b.size(), nullptr, 0, nullptr, 0,
                     secret.data(), secret.size(), out.data(), n, 0),
            1);
  return out;
}

TEST(Tls12Prf, NistTlsKdfVectors) {
  for (const KatCase &k : qtest::read_kat(std::string(kDir) + "prf12.txt")) {
    SCOPED_TRACE(k.where());
    const PrfSetup &p = setup_for(k["Digest"]);
    KsConnection c(p.method(), p.version);
    c.use_suite(p.suite);
    const Bytes pms = unhex(k["PreMasterSecret"]);
    const Bytes ms = unhex(k["MasterSecret"]);
    // With a session hash the seed is that hash alone, so the PRF is called directly. Without one,
    // the library's own derivation runs and takes both hello randoms from the connection.
    if (k.has("SessionHash")) {
      EXPECT_EQ(prf(c.get(), "extended master secret", unhex(k["SessionHash"]), {}, pms, ms.size()), ms);
    } else {
      c.set_randoms(unhex(k["ClientHelloRandom"]), unhex(k["ServerHelloRandom"]));
      Bytes out(48);
      size_t n = 0;
      Bytes premaster = pms;
      ASSERT_EQ(tls1_generate_master_secret(c.get(), out.data(), premaster.data(), premaster.size(), &n), 1);
      EXPECT_EQ(n, 48u);
      EXPECT_EQ(out, ms);
    }
    const Bytes kb = unhex(k["KeyBlock"]);
    // The server's random comes first here, the reverse of the order used for the master secret.
    // Swapping the two gives a different key block.
    EXPECT_EQ(prf(c.get(), "key expansion", unhex(k["ServerRandom"]), unhex(k["ClientRandom"]), ms, kb.size()), kb);
  }
}

// A connection keeps its PRF's context between derivations: one connection
// whose suite's digest changes between the vectors (SHA-256 and SHA-384 in
// turn, then back through them) must follow each change.
TEST(Tls12Prf, OneConnectionFollowsItsSuitesDigest) {
  std::vector<KatCase> cases;
  for (const KatCase &k : qtest::read_kat(std::string(kDir) + "prf12.txt"))
    if (k["Digest"] != "MD5-SHA1") cases.push_back(k);
  ASSERT_GE(cases.size(), 2u);
  const std::vector<KatCase> forward = cases;
  // Appends the list in reverse: A, B becomes A, B, B, A, which covers a digest used twice running
  // as well as each change back. The separate copy is needed because inserting a vector's own
  // range into itself is not allowed.
  cases.insert(cases.end(), forward.rbegin(), forward.rend());
  KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
  for (const KatCase &k : cases) {
    SCOPED_TRACE(k.where());
    c.use_suite(setup_for(k["Digest"]).suite);
    const Bytes kb = unhex(k["KeyBlock"]);
    EXPECT_EQ(prf(c.get(), "key expansion", unhex(k["ServerRandom"]), unhex(k["ClientRandom"]),
                  unhex(k["MasterSecret"]), kb.size()),
              kb);
  }
}

TEST(Tls12Prf, WithoutAPrfDigestFailsFatallyOnlyWhenAsked) {
  for (int fatal : {0, 1}) {
    SCOPED_TRACE(fatal);
    // No suite is chosen, so there is no PRF digest to find and the call must fail.
    KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
    const unsigned char secret[4] = {1, 2, 3, 4};
    unsigned char out[12];
    ERR_clear_error();
    EXPECT_EQ(tls1_PRF(c.get(), "label", 5, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, secret, sizeof secret, out,
                       sizeof out, fatal),
              0);
    EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
    // The flag doubles as the expected state: 0 only reports the error, 1 also puts the state
    // machine into its error state.
    EXPECT_EQ(krvn_statem_in_error(c.get()), fatal);
  }
}

// A connection in the state of one worked-out schedule.
struct Schedule {
  KatCase k;
  KsConnection c{tlsv1_2_server_method(), TLS1_2_VERSION};
  explicit Schedule(KatCase kc) : k(std::move(kc)) {
    c.use_suite(k["Suite"].c_str());
    c.set_randoms(unhex(k["ClientRandom"]), unhex(k["ServerRandom"]));
  }
  // The running hash has to be started before any bytes are added. Call this before asking for an
  // extended master secret or a Finished value, which both depend on the transcript.
  void feed_transcript() {
    const Bytes t = unhex(k["Transcript"]);
    EXPECT_EQ(ssl3_init_finished_mac(c.get()), 1);
    EXPECT_EQ(ssl3_finish_mac(c.get(), t.data(), t.size()), 1);
  }
  Bytes master_secret(bool extended) {
    // This session flag is what switches the derivation from the two randoms to the transcript
    // hash.
    if (extended) c->session->flags |= SSL_SESS_FLAG_EXTMS;
    Bytes pms = unhex(k["Premaster"]);
    Bytes out(48);
    size_t n = 0;
    EXPECT_EQ(tls1_generate_master_secret(c.get(), out.data(), pms.data(), pms.size(), &n), 1);
    return out;
  }
};

std::vector<KatCase> schedules() { return qtest::read_kat(std::string(kDir) + "tls12_schedule.txt"); }

TEST(Tls12Schedule, MasterSecretsAndFinishedValues) {
  for (const KatCase &k : schedules()) {
    SCOPED_TRACE(k.where());
    Schedule plain(k);
    EXPECT_EQ(plain.master_secret(false), unhex(k["MasterSecret"]));

    // The extended master secret hashes the transcript, keeping the
    // buffer for what comes later.
    Schedule ems(k);
    ems.feed_transcript();
    EXPECT_EQ(ems.master_secret(true), unhex(k["ExtendedMasterSecret"]));
    EXPECT_NE(ems.c->s3.handshake_buffer, nullptr);

    // A third connection of its own, so neither the extended flag nor the derivations above can
    // affect the Finished values.
    Schedule fin(k);
    fin.feed_transcript();
    fin.c.set_master_key(unhex(k["MasterSecret"]));
    const SSL_ENC_METHOD *enc = krvn::ssl::method_of(fin.c.get())->ssl3_enc;
    unsigned char out[64];
    ASSERT_EQ(enc->final_finish_mac(fin.c.get(), enc->client_finished_label, enc->client_finished_label_len, out),
              12u);
    EXPECT_EQ(Bytes(out, out + 12), unhex(k["ClientFinished"]));
    // Taken from the same transcript as the client's value, so the first call must not have used
    // up the running hash.
    ASSERT_EQ(enc->final_finish_mac(fin.c.get(), enc->server_finished_label, enc->server_finished_label_len, out),
              12u);
    EXPECT_EQ(Bytes(out, out + 12), unhex(k["ServerFinished"]));
  }
}

TEST(Tls12Schedule, KeyBlockAndItsSlicesPerDirection) {
  struct Layout {
    const char *suite;
    size_t mac, key, iv, tag;
  };
  // GCM carries only the implicit nonce part: 2 x (0 + 16 + 4) = 40 bytes;
  // CBC with HMAC-SHA1 2 x (20 + 16 + 16) = 104, the server key at 56.
  const Layout layouts[] = {
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0, 16, 4, 16},
      {"TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0, 32, 4, 16},
      {"TLS_RSA_WITH_AES_128_CBC_SHA", 20, 16, 16, 20},
  };
  for (const KatCase &k : schedules()) {
    SCOPED_TRACE(k.where());
    // Stays null when a case names a suite without a layout, and the assertion below then stops
    // the test.
    const Layout *l = nullptr;
    for (const Layout &x : layouts)
      if (k["Suite"] == x.suite) l = &x;
    ASSERT_NE(l, nullptr);
    Schedule s(k);
    s.c.set_master_key(unhex(k["MasterSecret"]));
    ASSERT_EQ(tls1_setup_key_block(s.c.get()), 1);
    const Bytes kb = unhex(k["KeyBlock"]);
    ASSERT_EQ(s.c->s3.tmp.key_block_length, kb.size());
    ASSERT_EQ(Bytes(s.c->s3.tmp.key_block, s.c->s3.tmp.key_block + kb.size()), kb);
    // The block holds both MAC keys, then both cipher keys, then both IVs, client before server.
    // For the CBC suite, with 20, 16 and 16, the MAC keys start at 0 and 20, the keys at 40 and 56
    // and the IVs at 72 and 88, ending at 104.
    const size_t m = l->mac, key = l->key, iv = l->iv;
    ASSERT_EQ(kb.size(), 2 * (m + key + iv));

    struct Dir {
      int which;
      size_t mac_at, key_at, iv_at;
      int direction;
    };
    // Client write and server read share one set of offsets, since what one side writes with the
    // other reads with. The other two rows take the second half of each pair.
    const Dir dirs[] = {
        {SSL3_CHANGE_CIPHER_CLIENT_WRITE, 0, 2 * m, 2 * m + 2 * key, KRVN_RL_DIR_WRITE},
        {SSL3_CHANGE_CIPHER_SERVER_READ, 0, 2 * m, 2 * m + 2 * key, KRVN_RL_DIR_READ},
        {SSL3_CHANGE_CIPHER_SERVER_WRITE, m, 2 * m + key, 2 * m + 2 * key + iv, KRVN_RL_DIR_WRITE},
        {SSL3_CHANGE_CIPHER_CLIENT_READ, m, 2 * m + key, 2 * m + 2 * key + iv, KRVN_RL_DIR_READ},
    };
    for (const Dir &d : dirs) {
      SCOPED_TRACE(d.which);
      ASSERT_EQ(tls1_change_cipher_state(s.c.get(), d.which), 1);
      const qtest::Install &in = qtest::installs().back();
      EXPECT_EQ(in.direction, d.direction);
      EXPECT_EQ(in.level, KRVN_RL_LEVEL_APPLICATION);
      EXPECT_EQ(in.version, TLS1_2_VERSION);
      // For the GCM suites m is 0, so this expects an empty MAC key.
      EXPECT_EQ(in.mackey, Bytes(kb.begin() + d.mac_at, kb.begin() + d.mac_at + m));
      EXPECT_EQ(in.key, Bytes(kb.begin() + d.key_at, kb.begin() + d.key_at + key));
      EXPECT_EQ(in.iv, Bytes(kb.begin() + d.iv_at, kb.begin() + d.iv_at + iv));
      EXPECT_EQ(in.taglen, l->tag);
      EXPECT_TRUE(in.secret.empty());
    }
  }
}

TEST(Tls12Schedule, EncryptThenMacFlagsFollowTheDirection) {
  const KatCase k = schedules().back();
  Schedule s(k);
  s.c.set_master_key(unhex(k["MasterSecret"]));
  s.c->use_etm = 1;
  ASSERT_EQ(tls1_setup_key_block(s.c.get()), 1);
  ASSERT_EQ(tls1_change_cipher_state(s.c.get(), SSL3_CHANGE_CIPHER_SERVER_READ), 1);
  EXPECT_EQ(s.c->s3.flags & (TLS1_FLAGS_ENCRYPT_THEN_MAC_READ | TLS1_FLAGS_ENCRYPT_THEN_MAC_WRITE),
            TLS1_FLAGS_ENCRYPT_THEN_MAC_READ);
  // Turning the option off and changing the write side must leave the read flag standing: each
  // change touches only the flag of its own direction.
  s.c->use_etm = 0;
  ASSERT_EQ(tls1_change_cipher_state(s.c.get(), SSL3_CHANGE_CIPHER_SERVER_WRITE), 1);
  EXPECT_EQ(s.c->s3.flags & (TLS1_FLAGS_ENCRYPT_THEN_MAC_READ | TLS1_FLAGS_ENCRYPT_THEN_MAC_WRITE),
            TLS1_FLAGS_ENCRYPT_THEN_MAC_READ);
}

// On a datagram connection each direction's new keys open its next epoch.
TEST(Tls12Schedule, DatagramKeysOpenTheNextEpoch) {
  const KatCase k = schedules().back();
  // Built by hand because Schedule is fixed to the TLS 1.2 method.
  KsConnection c(dtlsv1_2_server_method(), DTLS1_2_VERSION);
  c.use_suite(k["Suite"].c_str());
  c.set_randoms(unhex(k["ClientRandom"]), unhex(k["ServerRandom"]));
  c.set_master_key(unhex(k["MasterSecret"]));
  ASSERT_EQ(tls1_setup_key_block(c.get()), 1);
  const struct {
    int which;
    uint16_t read_epoch, write_epoch;
  } steps[] = {
      {SSL3_CHANGE_CIPHER_SERVER_READ, 1, 0},
      {SSL3_CHANGE_CIPHER_SERVER_WRITE, 1, 1},
      {SSL3_CHANGE_CIPHER_SERVER_READ, 2, 1},
  };
  // The third step renews the read side alone: its epoch goes from 1 to 2 while the write epoch
  // stays at 1. In dtls1_get_epoch, 1 asks for the read side and 0 for the write side.
  for (const auto &st : steps) {
    SCOPED_TRACE(st.which);
    ASSERT_EQ(tls1_change_cipher_state(c.get(), st.which), 1);
    EXPECT_EQ(dtls1_get_epoch(c.get(), 1), st.read_epoch);
    EXPECT_EQ(dtls1_get_epoch(c.get(), 0), st.write_epoch);
  }
}

TEST(Tls12Export, KeyingMaterialWithAndWithoutContext) {
  for (const KatCase &k : schedules()) {
    SCOPED_TRACE(k.where());
    Schedule s(k);
    s.c.set_master_key(unhex(k["MasterSecret"]));
    const Bytes label = unhex(k["ExportLabel"]);
    const Bytes context = unhex(k["ExportContext"]);
    // Whether a context enters the derivation is decided by use_context and not by its size, so
    // the two are passed separately.
    auto export_with = [&](const Bytes &ctx, int use_context) {
      Bytes out(32);
      EXPECT_EQ(tls1_export_keying_material(s.c.get(), out.data(), out.size(),
                                            reinterpret_cast<const char *>(label.data()), label.size(), ctx.data(),
                                            ctx.size(), use_context),
                1);
      return out;
    };
    EXPECT_EQ(export_with({}, 0), unhex(k["ExportNoContext"]));
    // An empty context still adds its two length bytes.
    EXPECT_EQ(export_with({}, 1), unhex(k["ExportEmptyContext"]));
    EXPECT_EQ(export_with(context, 1), unhex(k["ExportWithContext"]));
  }
}

TEST(Tls12Export, RefusesTheConnectionsOwnLabelsAndLongContexts) {
  const KatCase k = schedules().front();
  Schedule s(k);
  s.c.set_master_key(unhex(k["MasterSecret"]));
  // Matching is by prefix: "client finished and more" is refused because it begins with a reserved
  // label.
  const char *const refused[] = {"key expansion", "client finished", "client finished and more", "server finished",
                                 "master secret", "extended master secret"};
  unsigned char out[16];
  ERR_clear_error();
  for (const char *label : refused) {
    SCOPED_TRACE(label);
    EXPECT_EQ(tls1_export_keying_material(s.c.get(), out, sizeof out, label, strlen(label), nullptr, 0, 0), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_TLS_ILLEGAL_EXPORTER_LABEL, ""}));
  }
  // The context's length is carried in two bytes, so 0xFFFF is the most that fits and 0x10000 is
  // the first size to be refused.
  const Bytes longest(0xFFFF, 0x5A);
  const Bytes too_long(0x10000, 0x5A);
  EXPECT_EQ(tls1_export_keying_material(s.c.get(), out, sizeof out, "label", 5, longest.data(), longest.size(), 1), 1);
  EXPECT_EQ(tls1_export_keying_material(s.c.get(), out, sizeof out, "label", 5, too_long.data(), too_long.size(), 1),
            0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
}

}  // namespace
