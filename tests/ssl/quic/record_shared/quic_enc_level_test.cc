// The encryption levels: RFC 9001's Initial secrets installed through
// recording stand-ins of both record layers, its sample packets protected
// and opened with the keys the levels derived, the level states of a key
// update on both sides, the refusals, the suite table and the wiping of
// what a level held.
#include <gtest/gtest.h>

#include <functional>

#include "include/korvane/crypto.h"
#include "tests/ssl/quic/record_shared/levels_support.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using qtest::levels::Bytes;
using qtest::levels::Levels;
using qtest::levels::Recorder;
using qtest::levels::Sample;
using qtest::levels::ssl_error;

constexpr uint32_t kInitial = KRVN_QUIC_ENC_LEVEL_INITIAL;
constexpr uint32_t kHandshake = KRVN_QUIC_ENC_LEVEL_HANDSHAKE;
constexpr uint32_t k1Rtt = KRVN_QUIC_ENC_LEVEL_1RTT;

struct Initial {
  QUIC_CONN_ID dcid{};
  Bytes initial, client, server;
};

Initial rfc_initial() {
  const auto c = qtest::read_kat(qtest::levels::vectors("rfc9001_initial.txt")).at(0);
  Initial in;
  const Bytes d = qtest::unhex(c["Dcid"]);
  in.dcid.id_len = static_cast<uint8_t>(d.size());
  std::memcpy(in.dcid.id, d.data(), d.size());
  in.initial = qtest::unhex(c["InitialSecret"]);
  in.client = qtest::unhex(c["ClientSecret"]);
  in.server = qtest::unhex(c["ServerSecret"]);
  return in;
}

TEST(QuicInitialSecrets, ExtractFromTheDestinationId) {
  const Initial in = rfc_initial();
  static const unsigned char salt[] = {0x38, 0x76, 0x2c, 0xf7, 0xf5, 0x59, 0x34, 0xb3, 0x4d, 0x17,
                                       0x9a, 0xe6, 0xa4, 0xc8, 0x0c, 0xad, 0xcc, 0xbb, 0x7f, 0x0a};
  EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  ASSERT_NE(md, nullptr);
  unsigned char out[32];
  EXPECT_EQ(krvn_quic_hkdf_extract(nullptr, nullptr, md, salt, sizeof salt, in.dcid.id, in.dcid.id_len, out, 32), 1);
  EXPECT_EQ(qtest::hex(out, 32), qtest::hex(in.initial.data(), in.initial.size()));
  EVP_MD_free(md);
}

// The RFC's Initial packets: the client's (A.2) and the server's (A.3).
TEST(QuicInitialSecrets, Rfc9001BothSidesThroughTheRecordLayers) {
  const Initial in = rfc_initial();
  const auto samples = qtest::levels::rfc9001_samples();
  const Sample &client_pkt = samples.at(0), &server_pkt = samples.at(1);
  for (int is_server : {0, 1}) {
    SCOPED_TRACE(is_server ? "server" : "client");
    Recorder rx(0), tx(1);
    ASSERT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &in.dcid, is_server, &rx.sink, &tx.sink), 1);
    ASSERT_EQ(rx.calls.size(), 1u);
    ASSERT_EQ(tx.calls.size(), 1u);
    EXPECT_LT(rx.calls[0].order, tx.calls[0].order);
    EXPECT_EQ(rx.calls[0].level, kInitial);
    EXPECT_EQ(tx.calls[0].suite, KRVN_QRL_SUITE_AES128GCM);
    EXPECT_EQ(rx.calls[0].secret, is_server ? in.client : in.server);
    EXPECT_EQ(tx.calls[0].secret, is_server ? in.server : in.client);

    const Sample &mine = is_server ? server_pkt : client_pkt, &theirs = is_server ? client_pkt : server_pkt;
    QRL_ENC_LEVEL *send = tx.levels.el(kInitial), *recv = rx.levels.el(kInitial);
    EXPECT_EQ(send->state, EL_STATE_READY);
    EXPECT_EQ(Bytes(send->iv[0], send->iv[0] + 12), mine.iv);
    EXPECT_EQ(Bytes(recv->iv[0], recv->iv[0] + 12), theirs.iv);
    // Key, IV and header-protection key together give the sent packet.
    EXPECT_EQ(qtest::levels::protect(send, 0, mine), mine.wire);
    const Bytes sealed(theirs.wire.begin() + static_cast<long>(theirs.header.size()), theirs.wire.end());
    EXPECT_EQ(qtest::levels::opens(recv, 0, theirs.pn, theirs.header, sealed, theirs.plain), 1);
  }
}

TEST(QuicInitialSecrets, OneSideOrNone) {
  const Initial in = rfc_initial();
  EXPECT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &in.dcid, 0, nullptr, nullptr), 1);
  Recorder tx(1);
  ASSERT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &in.dcid, 1, nullptr, &tx.sink), 1);
  ASSERT_EQ(tx.calls.size(), 1u);
  EXPECT_EQ(tx.calls[0].secret, in.server);
}

// A refusing layer keeps nothing; the digest each refused call was handed
// is freed once (the sanitizer sees a leak or a second free).
TEST(QuicInitialSecrets, RefusingLayers) {
  const Initial in = rfc_initial();
  for (int failing : {0, 1}) {
    Recorder rx(0), tx(1);
    (failing == 0 ? rx : tx).fail = true;
    EXPECT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &in.dcid, 0, &rx.sink, &tx.sink), 0);
    EXPECT_EQ(rx.calls.size(), 1u);
    EXPECT_EQ(tx.calls.size(), failing == 0 ? 0u : 1u);
  }
}

TEST(QuicEncLevels, ShortHeaderSampleOfRfc9001A5) {
  const Sample s = qtest::levels::rfc9001_samples().at(2);
  Levels tx;
  ASSERT_EQ(tx.provide(k1Rtt, s.suite, s.secret, 1), 1);
  QRL_ENC_LEVEL *el = tx.el(k1Rtt);
  EXPECT_EQ(Bytes(el->iv[0], el->iv[0] + 12), s.iv);
  EXPECT_EQ(Bytes(el->ku, el->ku + 32), s.ku);
  EXPECT_EQ(el->tag_len, 16u);
  EXPECT_EQ(qtest::levels::protect(el, 0, s), s.wire);
}

TEST(QuicEncLevels, Refusals) {
  const Bytes secret32(32, 0x5a), secret48(48, 0x5a);
  Levels l;
  ERR_clear_error();
  // a second Initial secret replaces the first, a second Handshake one not
  EXPECT_EQ(l.provide(kInitial, 1, secret32, 0), 1);
  EXPECT_EQ(l.provide(kInitial, 1, secret32, 0), 1);
  EXPECT_EQ(l.el(kInitial)->state, EL_STATE_READY);
  EXPECT_EQ(l.provide(kHandshake, 1, secret32, 0), 1);
  EXPECT_EQ(l.provide(kHandshake, 1, secret32, 0), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_INTERNAL_ERROR));
  EXPECT_EQ(krvn_qrl_enc_level_set_have_el(&l.els, kHandshake), 1);

  const struct {
    const char *what;
    uint32_t level, suite;
    const Bytes *secret;
    unsigned char key_phase;
    int is_tx;
    uint32_t reason;
  } rows[] = {
      {"key phase 1 on 0-RTT", KRVN_QUIC_ENC_LEVEL_0RTT, 1, &secret32, 1, 1, ERR_R_PASSED_INVALID_ARGUMENT},
      {"key phase 2", k1Rtt, 1, &secret32, 2, 1, ERR_R_PASSED_INVALID_ARGUMENT},
      {"is_tx 2", k1Rtt, 1, &secret32, 0, 2, ERR_R_PASSED_INVALID_ARGUMENT},
      {"level 4", 4, 1, &secret32, 0, 1, ERR_R_PASSED_INVALID_ARGUMENT},
      {"suite 4", k1Rtt, 4, &secret32, 0, 1, ERR_R_PASSED_INVALID_ARGUMENT},
      {"48 bytes for suite 1", k1Rtt, 1, &secret48, 0, 0, ERR_R_INTERNAL_ERROR},
      {"32 bytes for suite 2", k1Rtt, 2, &secret32, 0, 0, ERR_R_INTERNAL_ERROR},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(l.provide(r.level, r.suite, *r.secret, r.is_tx, r.key_phase), 0);
    EXPECT_EQ(qtest::one_error(), ssl_error(r.reason));
  }
  // a refused secret leaves the level as it was, ready for the right one
  EXPECT_EQ(krvn_qrl_enc_level_set_have_el(&l.els, k1Rtt), 0);
  EXPECT_EQ(l.el(k1Rtt)->suite_id, 0u);
  EXPECT_EQ(l.el(k1Rtt)->md, nullptr);
  EXPECT_EQ(l.provide(k1Rtt, 2, secret48, 0), 1);
  EXPECT_EQ(krvn_qrl_enc_level_set_get(&l.els, 4, 0), nullptr);
}

TEST(QuicEncLevels, ReceivingWithInitialKeyPhaseOne) {
  const Sample s = qtest::levels::rfc9001_samples().at(2);
  Levels rx;
  ASSERT_EQ(rx.provide(k1Rtt, s.suite, s.secret, 0, 1), 1);
  QRL_ENC_LEVEL *el = rx.el(k1Rtt);
  EXPECT_EQ(el->key_epoch, 1u);
  EXPECT_EQ(Bytes(el->iv[1], el->iv[1] + 12), s.iv);  // the first key
  EXPECT_NE(Bytes(el->iv[0], el->iv[0] + 12), s.iv);  // the next one
  ASSERT_NE(el->cctx[0], nullptr);
  ASSERT_NE(el->cctx[1], nullptr);
  const Bytes sealed(s.wire.begin() + static_cast<long>(s.header.size()), s.wire.end());
  EXPECT_EQ(qtest::levels::opens(el, 1, s.pn, s.header, sealed, s.plain), 1);
  EXPECT_EQ(qtest::levels::opens(el, 0, s.pn, s.header, sealed, s.plain), 0);
}

// What one side sends the other opens, through several key updates: the
// sender's replacement in slot 0 and the receiver's two slots must derive
// the same generations.
TEST(QuicEncLevels, KeyUpdatesOnBothSidesAgree) {
  for (uint32_t suite : {KRVN_QRL_SUITE_AES128GCM, KRVN_QRL_SUITE_AES256GCM, KRVN_QRL_SUITE_CHACHA20POLY1305}) {
    SCOPED_TRACE("suite " + std::to_string(suite));
    const Bytes secret(krvn_qrl_get_suite_secret_len(suite), static_cast<unsigned char>(0x30 + suite));
    Levels tx, rx;
    ASSERT_EQ(tx.provide(k1Rtt, suite, secret, 1), 1);
    ASSERT_EQ(rx.provide(k1Rtt, suite, secret, 0), 1);
    QRL_ENC_LEVEL *s = tx.el(k1Rtt), *r = rx.el(k1Rtt);
    const Bytes hdr{0x40, 1}, plain{1, 2, 3, 4, 5};
    for (uint64_t gen = 0; gen < 4; ++gen) {
      SCOPED_TRACE("generation " + std::to_string(gen));
      EXPECT_EQ(s->key_epoch, gen);
      const Bytes sealed = qtest::levels::seal(s, 0, 100 + gen, hdr, plain);
      EXPECT_EQ(qtest::levels::opens(r, r->key_epoch & 1, 100 + gen, hdr, sealed, plain), 1);
      ++s->op_count;
      ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&tx.els, k1Rtt), 1);
      EXPECT_EQ(s->op_count, 0u);
      EXPECT_EQ(s->state, EL_STATE_READY);
      // the receiver sees the new phase, keeps the old key a while, drops
      // it, and readies the key after
      ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, k1Rtt), 1);
      EXPECT_EQ(r->state, EL_STATE_UPDATING);
      EXPECT_EQ(qtest::levels::opens(r, ~r->key_epoch & 1, 100 + gen, hdr, sealed, plain), 1);
      ASSERT_EQ(krvn_qrl_enc_level_set_key_update_done(&rx.els, k1Rtt), 1);
      EXPECT_EQ(r->cctx[~r->key_epoch & 1], nullptr);
      ASSERT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&rx.els, k1Rtt), 1);
      EXPECT_EQ(r->state, EL_STATE_READY);
    }
  }
}

TEST(QuicEncLevels, StatesOfAKeyUpdate) {
  const Bytes secret(32, 7);
  Levels rx;
  ASSERT_EQ(rx.provide(kHandshake, 1, secret, 0), 1);
  ASSERT_EQ(rx.provide(k1Rtt, 1, secret, 0), 1);
  QRL_ENC_LEVEL *el = rx.el(k1Rtt);
  ERR_clear_error();
  EXPECT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, kHandshake), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(krvn_qrl_enc_level_set_key_update_done(&rx.els, kHandshake), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&rx.els, kHandshake), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_PASSED_INVALID_ARGUMENT));

  // cooldown while ready: nothing to cool down from
  EXPECT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&rx.els, k1Rtt), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_INTERNAL_ERROR));
  ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, k1Rtt), 1);
  EXPECT_EQ(el->state, EL_STATE_UPDATING);
  EXPECT_EQ(el->key_epoch, 1u);
  EXPECT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, k1Rtt), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_INTERNAL_ERROR));
  ASSERT_EQ(krvn_qrl_enc_level_set_key_update_done(&rx.els, k1Rtt), 1);
  EXPECT_EQ(el->state, EL_STATE_COOLDOWN);
  EXPECT_EQ(krvn_qrl_enc_level_set_has_keyslot(&rx.els, k1Rtt, el->state, 1), 1);
  EXPECT_EQ(krvn_qrl_enc_level_set_has_keyslot(&rx.els, k1Rtt, el->state, 0), 0);
  EXPECT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, k1Rtt), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_INTERNAL_ERROR));
  ASSERT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&rx.els, k1Rtt), 1);
  EXPECT_EQ(el->state, EL_STATE_READY);

  // cooldown done straight from updating ends the update first
  ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&rx.els, k1Rtt), 1);
  ASSERT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&rx.els, k1Rtt), 1);
  EXPECT_EQ(el->state, EL_STATE_READY);
  EXPECT_EQ(el->key_epoch, 2u);
  EXPECT_NE(el->cctx[0], nullptr);
  EXPECT_NE(el->cctx[1], nullptr);
  EXPECT_EQ(krvn_qrl_enc_level_set_get(&rx.els, k1Rtt, 1), el);
}

TEST(QuicEncLevels, Discard) {
  const Bytes secret(32, 9);
  Levels l;
  // a level that never had keys
  krvn_qrl_enc_level_set_discard(&l.els, KRVN_QUIC_ENC_LEVEL_0RTT);
  EXPECT_EQ(l.el(KRVN_QUIC_ENC_LEVEL_0RTT)->state, EL_STATE_DISCARDED);
  EXPECT_EQ(krvn_qrl_enc_level_set_have_el(&l.els, KRVN_QUIC_ENC_LEVEL_0RTT), -1);
  ERR_clear_error();
  EXPECT_EQ(l.provide(KRVN_QUIC_ENC_LEVEL_0RTT, 1, secret, 1), 0);
  EXPECT_EQ(qtest::one_error(), ssl_error(ERR_R_INTERNAL_ERROR));

  // a 1-RTT level with both slots: keys, digest and the next secret go
  ASSERT_EQ(l.provide(k1Rtt, 1, secret, 0), 1);
  QRL_ENC_LEVEL *el = l.el(k1Rtt);
  krvn_qrl_enc_level_set_discard(&l.els, k1Rtt);
  EXPECT_EQ(el->state, EL_STATE_DISCARDED);
  EXPECT_EQ(el->cctx[0], nullptr);
  EXPECT_EQ(el->cctx[1], nullptr);
  EXPECT_EQ(el->md, nullptr);
  EXPECT_EQ(el->hpr.cipher_ctx, nullptr);
  EXPECT_EQ(Bytes(el->ku, el->ku + sizeof el->ku), Bytes(sizeof el->ku, 0));
  EXPECT_EQ(krvn_qrl_enc_level_set_get(&l.els, k1Rtt, 1), nullptr);
  // a discarded level takes no part in a key update any more
  EXPECT_EQ(krvn_qrl_enc_level_set_key_update(&l.els, k1Rtt), 0);
  EXPECT_EQ(krvn_qrl_enc_level_set_key_update_done(&l.els, k1Rtt), 0);
  EXPECT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(&l.els, k1Rtt), 0);
  EXPECT_EQ(el->state, EL_STATE_DISCARDED);
  ERR_clear_error();
}

TEST(QuicEncLevels, SuiteTable) {
  const struct {
    uint32_t id;
    const char *cipher, *md;
    uint32_t secret, key, iv, tag, hp_key, hp_cipher;
    uint64_t max_pkt, max_forged;
  } rows[] = {
      {1, "AES-128-GCM", "SHA256", 32, 16, 12, 16, 16, 1, uint64_t{1} << 23, uint64_t{1} << 52},
      {2, "AES-256-GCM", "SHA384", 48, 32, 12, 16, 32, 2, uint64_t{1} << 23, uint64_t{1} << 52},
      {3, "ChaCha20-Poly1305", "SHA256", 32, 32, 12, 16, 32, 3, UINT64_MAX - 1, uint64_t{1} << 36},
      {0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, UINT64_MAX, UINT64_MAX},
      {4, nullptr, nullptr, 0, 0, 0, 0, 0, 0, UINT64_MAX, UINT64_MAX},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_STREQ(krvn_qrl_get_suite_cipher_name(r.id), r.cipher);
    EXPECT_STREQ(krvn_qrl_get_suite_md_name(r.id), r.md);
    EXPECT_EQ(krvn_qrl_get_suite_secret_len(r.id), r.secret);
    EXPECT_EQ(krvn_qrl_get_suite_cipher_key_len(r.id), r.key);
    EXPECT_EQ(krvn_qrl_get_suite_cipher_iv_len(r.id), r.iv);
    EXPECT_EQ(krvn_qrl_get_suite_cipher_tag_len(r.id), r.tag);
    EXPECT_EQ(krvn_qrl_get_suite_hdr_prot_key_len(r.id), r.hp_key);
    EXPECT_EQ(krvn_qrl_get_suite_hdr_prot_cipher_id(r.id), r.hp_cipher);
    EXPECT_EQ(krvn_qrl_get_suite_max_pkt(r.id), r.max_pkt);
    EXPECT_EQ(krvn_qrl_get_suite_max_forged_pkt(r.id), r.max_forged);
  }
}

// A level set lives inside a record layer on the heap: once its levels are
// discarded, the block it is freed with holds neither IV nor next secret,
// and no block the toolkit freed on the way holds a key.
TEST(QuicEncLevels, NothingSecretOutlivesADiscard) {
  const Sample s = qtest::levels::rfc9001_samples().at(2);
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  // what the level holds last: its next secret, the IVs of both slots
  const std::function<Bytes(const QRL_ENC_LEVEL *)> held[] = {
      [](const QRL_ENC_LEVEL *el) { return Bytes(el->ku, el->ku + 32); },
      [](const QRL_ENC_LEVEL *el) { return Bytes(el->iv[0], el->iv[0] + 12); },
      [](const QRL_ENC_LEVEL *el) { return Bytes(el->iv[1], el->iv[1] + 12); },
      nullptr,
  };
  for (int is_tx : {0, 1}) {
    for (const auto &watch : held) {
      SCOPED_TRACE(is_tx ? "sending" : "receiving");
      // the first generation's key, freed with its cipher context by the update
      qtest::freed::secret = s.key;
      auto *els = static_cast<QRL_ENC_LEVEL_SET *>(CRYPTO_zalloc(sizeof(QRL_ENC_LEVEL_SET), __FILE__, __LINE__));
      ASSERT_NE(els, nullptr);
      ASSERT_EQ(krvn_qrl_enc_level_set_provide_secret(els, nullptr, nullptr, k1Rtt, s.suite, nullptr, s.secret.data(),
                                                      s.secret.size(), 0, is_tx),
                1);
      ASSERT_EQ(krvn_qrl_enc_level_set_key_update(els, k1Rtt), 1);
      if (!is_tx) {
        ASSERT_EQ(krvn_qrl_enc_level_set_key_cooldown_done(els, k1Rtt), 1);
      }
      if (watch) {
        // the sender's slot 1 never holds anything
        qtest::freed::secret = watch(&els->el[k1Rtt]);
        if (qtest::freed::secret == Bytes(qtest::freed::secret.size(), 0)) qtest::freed::secret.clear();
      }
      for (uint32_t l = 0; l < KRVN_QUIC_ENC_LEVEL_NUM; ++l) krvn_qrl_enc_level_set_discard(els, l);
      CRYPTO_free(els, __FILE__, __LINE__);
      EXPECT_EQ(qtest::freed::leaks, 0);
      qtest::freed::leaks = 0;
    }
  }
  qtest::freed::secret.clear();
}

}  // namespace
