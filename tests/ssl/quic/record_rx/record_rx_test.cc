// The packet receiver: RFC 9001's packets opened, datagrams split into
// their packets and held back until keys arrive, the packets it drops, the
// peer's key updates and the forged-packet limit.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/quic_record_rx.h"
#include "include/internal/wpacket.h"
#include "tests/ssl/quic/record_shared/levels_support.h"

namespace {

using qtest::levels::Bytes;
using qtest::levels::Levels;

// Plays the peer against a real packet receiver and checks what comes out. A sender-side level set
// seals and header-protects packets, which are injected as datagrams into a demultiplexer whose
// default handler passes them to the receiver, and the tests then read until nothing is left. Both
// ends derive their keys from the same secret, so a packet that fails to open is one the test
// damaged, withheld keys for or sent out of turn. Some tests also look at or set the receiver's
// own counters and queues, so they depend on its internal fields as well as its functions.
const Bytes kDcid = {0x83, 0x94, 0xc8, 0xf0, 0x3e, 0x51, 0x57, 0x08};
const Bytes kSecret(32, 0x5a);

// A packet as a sender protects it: header, sealed payload, header
// protection over the encoder's positions.
Bytes protect(Levels &tx, unsigned int type, uint64_t pn, const Bytes &plain, const Bytes &dcid = kDcid,
              size_t short_len = 8) {
  // The packet type alone picks the level, and that level must already have a secret in tx, since
  // its tag length, key epoch and cipher context are used below.
  const uint32_t level = type == KRVN_QUIC_PKT_TYPE_INITIAL     ? KRVN_QUIC_ENC_LEVEL_INITIAL
                         : type == KRVN_QUIC_PKT_TYPE_HANDSHAKE ? KRVN_QUIC_ENC_LEVEL_HANDSHAKE
                         : type == KRVN_QUIC_PKT_TYPE_0RTT      ? KRVN_QUIC_ENC_LEVEL_0RTT
                                                                : KRVN_QUIC_ENC_LEVEL_1RTT;
  QRL_ENC_LEVEL *el = tx.el(level);
  QUIC_PKT_HDR h{};
  h.set_type(type);
  h.set_fixed(1);
  // The packet number is written in full 4 bytes, so the header-protection sample, which starts 4
  // bytes after the packet number's start, begins exactly at the payload. Even an empty plaintext
  // then leaves the 16 tag bytes to sample.
  h.set_pn_len(4);
  h.version = type == KRVN_QUIC_PKT_TYPE_1RTT ? 0 : 1;
  h.dst_conn_id.id_len = static_cast<uint8_t>(dcid.size());
  std::copy(dcid.begin(), dcid.end(), h.dst_conn_id.id);
  // The phase bit is the low bit of the sender's epoch: epochs 0, 1 and 2 send 0, 1 and 0. The
  // receiver has to tell epoch 2 from epoch 0 by other means.
  if (type == KRVN_QUIC_PKT_TYPE_1RTT) h.set_key_phase(static_cast<unsigned int>(el->key_epoch & 1));
  // The length covers the tag too: 20 bytes of plaintext with a 16-byte tag give 36. The output
  // buffer is sized from it, so it must be set first.
  h.len = static_cast<uint32_t>(plain.size() + el->tag_len);
  EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr_pn(pn, h.pn, 4), 1);
  Bytes out(krvn_quic_wire_get_encoded_pkt_hdr_len(short_len, &h) + h.len);
  WPACKET w;
  QUIC_PKT_HDR_PTRS ptrs{};
  EXPECT_TRUE(wpacket_init_static_len(&w, out.data(), out.size(), 0));
  EXPECT_EQ(krvn_quic_wire_encode_pkt_hdr(&w, short_len, &h, &ptrs), 1);
  size_t hdr_len = 0;
  EXPECT_TRUE(wpacket_get_total_written(&w, &hdr_len));
  wpacket_cleanup(&w);
  // The header goes in as associated data while still unprotected, because the receiver
  // authenticates it after removing the protection. Slot 0 is where a sender's current key sits,
  // also after a key update.
  const Bytes sealed =
      qtest::levels::seal(el, 0, pn, Bytes(out.begin(), out.begin() + static_cast<long>(hdr_len)), plain);
  std::copy(sealed.begin(), sealed.end(), out.begin() + static_cast<long>(hdr_len));
  // This comes last: the mask is computed from a sample of the ciphertext, so the sealed bytes
  // must already be in place behind the header. ptrs points into out, which therefore must not be
  // reallocated in between.
  EXPECT_EQ(krvn_quic_hdr_protector_encrypt_fields(&el->hpr, &ptrs), 1);
  return out;
}

// A datagram is just its packets back to back. Initial and Handshake packets carry a length that
// leads to the next one; a Retry or a short-header packet has none and can only stand last.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Expects received traffic (write_p 0) of QUIC version 1, and copies the bytes because buf belongs
// to the caller. arg must be the vector that was set as the callback argument.
void record_msg(int write_p, int version, int content_type, const void *buf, size_t len, SSL *, void *arg) {
  EXPECT_EQ(write_p, 0);
  EXPECT_EQ(version, 1);
  const auto *b = static_cast<const unsigned char *>(buf);
  static_cast<std::vector<std::pair<int, Bytes>> *>(arg)->emplace_back(content_type, Bytes(b, b + len));
}

// An owned copy of a packet, still valid after the receiver's record has been released.
struct Read {
  Bytes payload;
  uint64_t pn, key_epoch, datagram_id;
  unsigned int type;
};

struct Rx : ::testing::Test {
  void SetUp() override { make(32, 8); }
  // May be called again inside a test to replace the pair built by SetUp. Both pointers are null
  // the first time, so the two free functions have to accept null. The receiver is freed before
  // the demultiplexer because it can still hold datagrams that came from it.
  void make(size_t max_deferred, size_t short_len, uint64_t largest = 0) {
    krvn_qrx_free(qrx_);
    krvn_quic_demux_free(demux_);
    demux_ = krvn_quic_demux_new(nullptr, short_len, nullptr, nullptr);
    ASSERT_NE(demux_, nullptr);
    krvn_quic_demux_set_default_handler(demux_, route, this);
    KRVN_QRX_ARGS a{};
    a.demux = demux_;
    a.short_conn_id_len = short_len;
    a.max_deferred = max_deferred;
    // Truncated packet numbers are expanded relative to the largest one seen, so a sample from the
    // middle of a connection needs this starting point at its level.
    for (uint64_t &l : a.init_largest_pn) l = largest;
    qrx_ = krvn_qrx_new(&a);
    ASSERT_NE(qrx_, nullptr);
  }
  void TearDown() override {
    krvn_qrx_free(qrx_);
    krvn_quic_demux_free(demux_);
  }
  // Looks up qrx_ when a datagram arrives, not when the handler is registered, which is why make()
  // can register it before the receiver exists.
  static void route(QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *) {
    krvn_qrx_inject_urxe(static_cast<Rx *>(arg)->qrx_, e);
  }
  void inject(const Bytes &d) { ASSERT_EQ(krvn_quic_demux_inject(demux_, d.data(), d.size(), nullptr, nullptr), 1); }
  // Both sides of a level from one secret.
  void keys(uint32_t level, uint32_t suite = KRVN_QRL_SUITE_AES128GCM, const Bytes &secret = kSecret) {
    // The secret must have the length the suite asks for: 32 bytes for the default AES-128-GCM, 48
    // for AES-256-GCM.
    ASSERT_EQ(tx_.provide(level, suite, secret, 1), 1);
    ASSERT_EQ(krvn_qrx_provide_secret(qrx_, level, suite, nullptr, secret.data(), secret.size()), 1);
  }
  std::vector<Read> read_all() {
    std::vector<Read> out;
    KRVN_QRX_PKT *p = nullptr;
    while (krvn_qrx_read_pkt(qrx_, &p)) {
      // The copy has to precede the release, after which the record may be reused for another
      // packet.
      out.push_back({Bytes(p->hdr->data, p->hdr->data + p->hdr->len), p->pn, p->key_epoch, p->datagram_id,
                     p->hdr->type()});
      krvn_qrx_pkt_release(p);
    }
    return out;
  }

  QUIC_DEMUX *demux_ = nullptr;
  KRVN_QRX *qrx_ = nullptr;
  // The peer's sending keys. make() does not reset them, so they outlive a replaced receiver.
  Levels tx_;
};

TEST_F(Rx, Rfc9001PacketsOpen) {
  for (const auto &c : qtest::read_kat(qtest::levels::vectors("rfc9001_packets.txt"))) {
    SCOPED_TRACE(c["Name"]);
    const uint64_t largest = std::stoull(c["Largest"]);
    // The connection ID length for short headers is 0 here, unlike the fixture's usual 8, to match
    // the 1-RTT sample.
    make(32, 0, largest);
    const uint32_t suite = static_cast<uint32_t>(std::stoul(c["Suite"]));
    const uint32_t level = suite == 3 ? KRVN_QUIC_ENC_LEVEL_1RTT : KRVN_QUIC_ENC_LEVEL_INITIAL;
    const Bytes secret = qtest::unhex(c["Secret"]);
    ASSERT_EQ(krvn_qrx_provide_secret(qrx_, level, suite, nullptr, secret.data(), secret.size()), 1);
    // Without this the 1-RTT sample would be held back although its keys are present.
    krvn_qrx_allow_1rtt_processing(qrx_);
    std::vector<std::pair<int, Bytes>> msgs;
    krvn_qrx_set_msg_callback(qrx_, record_msg, nullptr);
    krvn_qrx_set_msg_callback_arg(qrx_, &msgs);
    Bytes plain = qtest::unhex(c["Plaintext"]);
    // The file leaves out the trailing PADDING frames, which are zero bytes, so the plaintext is
    // extended to its full size.
    if (c.has("PadTo")) plain.resize(std::stoul(c["PadTo"]), 0);
    inject(qtest::unhex(c["Protected"]));
    const auto got = read_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].pn, std::stoull(c["Pn"]));
    EXPECT_EQ(got[0].payload, plain);
    // The datagram as received, then the header with its protection removed.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], std::make_pair(KRVN_SSL3_RT_QUIC_DATAGRAM, qtest::unhex(c["Protected"])));
    EXPECT_EQ(msgs[1], std::make_pair(KRVN_SSL3_RT_QUIC_PACKET, qtest::unhex(c["Unprotected"])));
    // The second argument asks for the counter to be reset after reading, so the next call returns
    // 0.
    EXPECT_EQ(krvn_qrx_get_bytes_received(qrx_, 1), qtest::unhex(c["Protected"]).size());
    EXPECT_EQ(krvn_qrx_get_bytes_received(qrx_, 0), 0u);
  }
}

TEST_F(Rx, TheServersInitialSecretsOpenTheClientsFirstPacket) {
  make(32, 0);
  QUIC_CONN_ID dcid{};
  dcid.id_len = static_cast<uint8_t>(kDcid.size());
  std::copy(kDcid.begin(), kDcid.end(), dcid.id);
  // A server receives with the client's secret, so passing is_server 1 and only the receiving sink
  // installs the keys that open the client's packet.
  ASSERT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &dcid, 1, &qrx_->sink, nullptr), 1);
  const auto cases = qtest::read_kat(qtest::levels::vectors("rfc9001_packets.txt"));
  inject(qtest::unhex(cases[0]["Protected"]));
  const auto got = read_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pn, 2u);
  EXPECT_EQ(got[0].payload.size(), 1162u);
}

TEST_F(Rx, ShortDatagramsAreCountedButYieldNothing) {
  // 0xc0 marks a long header, but six bytes cannot hold a whole packet. They still count as
  // received, and the buffer must return to the demultiplexer's free list.
  inject(Bytes(6, 0xc0));
  EXPECT_TRUE(read_all().empty());
  EXPECT_EQ(krvn_qrx_get_bytes_received(qrx_, 0), 6u);
  EXPECT_FALSE(krvn_qrx_unprocessed_read_pending(qrx_));
  EXPECT_EQ(demux_->free_list.num, 1u) << "the datagram went back";
}

TEST_F(Rx, AtMost64PacketsOfADatagramAreRead) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  Bytes d;
  // Numbers 0 to 69 go into one datagram; 0 to 63 are delivered and the last six are not, though
  // their keys are there.
  for (uint64_t pn = 0; pn < 70; ++pn) d = cat({d, protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, pn, Bytes(4, 0x01))});
  inject(d);
  const auto got = read_all();
  ASSERT_EQ(got.size(), 64u);
  EXPECT_EQ(got[63].pn, 63u);
}

TEST_F(Rx, AHandshakePacketWaitsForItsKeysWithoutTheInitialReadTwice) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  // Only the sender gets the Handshake keys, so the receiver has to keep the datagram after
  // delivering its Initial packet. On the second pass it must remember that the first packet is
  // done.
  ASSERT_EQ(tx_.provide(KRVN_QUIC_ENC_LEVEL_HANDSHAKE, KRVN_QRL_SUITE_AES256GCM, Bytes(48, 7), 1), 1);
  const Bytes init_plain(30, 0x01), hs_plain(40, 0x02);
  inject(cat({protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 0, init_plain),
              protect(tx_, KRVN_QUIC_PKT_TYPE_HANDSHAKE, 0, hs_plain)}));
  auto got = read_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload, init_plain);
  EXPECT_TRUE(krvn_qrx_unprocessed_read_pending(qrx_));
  EXPECT_EQ(qrx_->num_deferred, 1u);

  const Bytes hs_secret(48, 7);
  ASSERT_EQ(krvn_qrx_provide_secret(qrx_, KRVN_QUIC_ENC_LEVEL_HANDSHAKE, KRVN_QRL_SUITE_AES256GCM, nullptr,
                                    hs_secret.data(), hs_secret.size()),
            1);
  got = read_all();
  ASSERT_EQ(got.size(), 1u) << "the Initial is not delivered again";
  EXPECT_EQ(got[0].payload, hs_plain);
  EXPECT_EQ(got[0].type, unsigned{KRVN_QUIC_PKT_TYPE_HANDSHAKE});
  EXPECT_FALSE(krvn_qrx_unprocessed_read_pending(qrx_));
  EXPECT_EQ(qrx_->num_deferred, 0u);
}

TEST_F(Rx, BeyondTheHeldBackLimitADatagramIsReleasedWithItsWaitingPackets) {
  // Room for one held-back datagram only.
  make(1, 8);
  keys(KRVN_QUIC_ENC_LEVEL_HANDSHAKE);
  krvn_qrx_discard_enc_level(qrx_, KRVN_QUIC_ENC_LEVEL_HANDSHAKE);
  // Despite its name, hs holds Initial keys, which the receiver lacks until later. Both datagrams
  // would have to wait: the first takes the only place, and the second is given up with packet 1
  // inside.
  Levels hs;
  ASSERT_EQ(hs.provide(KRVN_QUIC_ENC_LEVEL_INITIAL, KRVN_QRL_SUITE_AES128GCM, kSecret, 1), 1);
  inject(protect(hs, KRVN_QUIC_PKT_TYPE_INITIAL, 0, Bytes(20, 1)));
  inject(protect(hs, KRVN_QUIC_PKT_TYPE_INITIAL, 1, Bytes(20, 2)));
  EXPECT_TRUE(read_all().empty());
  EXPECT_EQ(qrx_->num_deferred, 1u);
  EXPECT_EQ(qrx_->urx_deferred.num, 1u);
  ASSERT_EQ(krvn_qrx_provide_secret(qrx_, KRVN_QUIC_ENC_LEVEL_INITIAL, KRVN_QRL_SUITE_AES128GCM, nullptr,
                                    kSecret.data(), kSecret.size()),
            1);
  const auto got = read_all();
  ASSERT_EQ(got.size(), 1u) << "the second datagram was lost";
  EXPECT_EQ(got[0].pn, 0u);
}

TEST_F(Rx, LaterPacketsForAnotherConnectionOrRetryAreDropped) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  const Bytes other = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes retry = {0xf0, 0, 0, 0, 1, 8};
  retry.insert(retry.end(), kDcid.begin(), kDcid.end());
  retry.push_back(0);
  retry.insert(retry.end(), 24, 0xaa);
  // The first packet's destination ID sets the rule for its datagram. Packet 1 names another
  // connection and is skipped, yet packet 2 behind it is still read, so a mismatch does not end
  // the datagram.
  inject(cat({protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 0, Bytes(20, 1)),
              protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 1, Bytes(20, 2), other),
              protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 2, Bytes(20, 3))}));
  // The same kind of Retry is delivered when it arrives alone; here it is dropped because it
  // follows another packet.
  inject(cat({protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 3, Bytes(20, 4)), retry}));
  const auto got = read_all();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].pn, 0u);
  EXPECT_EQ(got[1].pn, 2u);
  EXPECT_EQ(got[2].pn, 3u);
}

TEST_F(Rx, RetryAndVersionNegotiationArriveUndecrypted) {
  Bytes retry = {0xf0, 0, 0, 0, 1, 8};
  retry.insert(retry.end(), kDcid.begin(), kDcid.end());
  retry.push_back(0);
  const Bytes body(24, 0xaa);
  retry.insert(retry.end(), body.begin(), body.end());
  Bytes vn = {0x80, 0, 0, 0, 0, 8};
  vn.insert(vn.end(), kDcid.begin(), kDcid.end());
  vn.push_back(0);
  const Bytes versions = {0, 0, 0, 1, 0x0a, 0x0a, 0x0a, 0x0a};
  vn.insert(vn.end(), versions.begin(), versions.end());
  // No keys are installed at any level, so delivery shows that neither type needs them. Neither
  // carries a packet number, hence the invalid value, and the payload is whatever follows the
  // connection IDs.
  inject(retry);
  inject(vn);
  const auto got = read_all();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, unsigned{KRVN_QUIC_PKT_TYPE_RETRY});
  EXPECT_EQ(got[0].pn, KRVN_QUIC_PN_INVALID);
  EXPECT_EQ(got[0].payload, body);
  EXPECT_EQ(got[1].type, unsigned{KRVN_QUIC_PKT_TYPE_VERSION_NEG});
  EXPECT_EQ(got[1].pn, KRVN_QUIC_PN_INVALID);
  EXPECT_EQ(got[1].payload, versions);
}

TEST_F(Rx, OneRttWaitsUntilAllowed) {
  keys(KRVN_QUIC_ENC_LEVEL_1RTT);
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_1RTT, 0, Bytes(20, 1)));
  // The keys are there, but the packet is held, not lost: the same datagram is delivered once
  // processing is allowed.
  EXPECT_TRUE(read_all().empty());
  krvn_qrx_allow_1rtt_processing(qrx_);
  EXPECT_EQ(read_all().size(), 1u);
}

TEST_F(Rx, ThePeersKeyUpdateIsFollowedAndOldPacketsOnlyBelowItsStart) {
  keys(KRVN_QUIC_ENC_LEVEL_1RTT, KRVN_QRL_SUITE_CHACHA20POLY1305);
  krvn_qrx_allow_1rtt_processing(qrx_);
  std::vector<uint64_t> updates;
  krvn_qrx_set_key_update_cb(
      qrx_, [](uint64_t pn, void *arg) { static_cast<std::vector<uint64_t> *>(arg)->push_back(pn); }, &updates);
  // Both must be sealed before the sender's update, which replaces the key in slot 0.
  const Bytes old5 = protect(tx_, KRVN_QUIC_PKT_TYPE_1RTT, 5, Bytes(20, 5));
  const Bytes old12 = protect(tx_, KRVN_QUIC_PKT_TYPE_1RTT, 12, Bytes(20, 12));
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_1RTT, 4, Bytes(20, 4)));
  ASSERT_EQ(read_all().size(), 1u);
  EXPECT_EQ(krvn_qrx_get_key_epoch(qrx_), 0u);

  ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&tx_.els, KRVN_QUIC_ENC_LEVEL_1RTT), 1);
  // The first packet with phase 1 makes the receiver move to epoch 1 and note 10 as its start.
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_1RTT, 10, Bytes(20, 10)));
  auto got = read_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key_epoch, 1u);
  EXPECT_EQ(updates, std::vector<uint64_t>{10});
  EXPECT_EQ(qrx_->cur_epoch_start_pn, 10u);
  EXPECT_EQ(krvn_qrx_get_key_epoch(qrx_), 1u);

  // Both carry phase 0. Since 5 is below the start at 10, it opens with the old key as epoch 0. 12
  // is not, so its phase would mean yet another update, which is refused while the first is still
  // in progress.
  inject(old5);
  inject(old12);
  got = read_all();
  ASSERT_EQ(got.size(), 1u) << "an old-phase packet after the update's start is dropped";
  EXPECT_EQ(got[0].pn, 5u);
  EXPECT_EQ(got[0].key_epoch, 0u);
  ERR_clear_error();  // the refused second update

  // The update window ends, the cooldown ends, and the peer updates again.
  ASSERT_EQ(krvn_qrx_key_update_timeout(qrx_, 1), 1);
  // The sender's third generation shows phase 0 again. With the receiver's old key gone and the
  // next one ready, packet 20 is taken as epoch 2 and not as a leftover of epoch 0.
  ASSERT_EQ(krvn_qrl_enc_level_set_key_update(&tx_.els, KRVN_QUIC_ENC_LEVEL_1RTT), 1);
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_1RTT, 20, Bytes(20, 20)));
  got = read_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key_epoch, 2u);
  EXPECT_EQ(updates, (std::vector<uint64_t>{10, 20}));
}

TEST_F(Rx, ForgedPacketsAreCountedUpToTheSuitesLimit) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  const uint64_t limit = krvn_qrx_get_max_forged_pkt_count(qrx_, KRVN_QUIC_ENC_LEVEL_INITIAL);
  // A level without keys has no suite, and so no limit.
  EXPECT_EQ(krvn_qrx_get_max_forged_pkt_count(qrx_, KRVN_QUIC_ENC_LEVEL_HANDSHAKE), UINT64_MAX);
  Bytes forged = protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 0, Bytes(20, 1));
  // Flipping a bit of the tag leaves the header and the sampled ciphertext intact, so header
  // protection comes off normally and only authentication fails.
  forged.back() ^= 1;
  inject(forged);
  EXPECT_TRUE(read_all().empty());
  EXPECT_EQ(krvn_qrx_get_cur_forged_pkt_count(qrx_), 1u);

  // The limit for this suite is 2^52, out of reach by injecting, so the counter is set one short
  // of it. The next forgery reaches the limit, and from then on even a valid packet is refused
  // without being counted.
  qrx_->forged_pkt_count = limit - 1;  // as if the peer had kept forging
  inject(forged);
  EXPECT_TRUE(read_all().empty());
  EXPECT_EQ(krvn_qrx_get_cur_forged_pkt_count(qrx_), limit);
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 1, Bytes(20, 1)));
  EXPECT_TRUE(read_all().empty()) << "nothing is decrypted past the limit";
  EXPECT_EQ(krvn_qrx_get_cur_forged_pkt_count(qrx_), limit);
}

TEST_F(Rx, APayloadOfOnlyTheTagIsRefused) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  // The first packet has a valid tag but no frames. It is dropped without counting as forged, and
  // the packet behind it is still read.
  inject(cat({protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 0, Bytes{}), protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 1, Bytes(1, 9))}));
  const auto got = read_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pn, 1u);
  EXPECT_EQ(krvn_qrx_get_cur_forged_pkt_count(qrx_), 0u);
}

TEST_F(Rx, PacketsAreSharedByReferenceAndReused) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 0, Bytes(20, 1)));
  KRVN_QRX_PKT *p = nullptr;
  ASSERT_EQ(krvn_qrx_read_pkt(qrx_, &p), 1);
  // Reading gave one reference and this adds a second, so the record joins the free queue only at
  // the second release. After that p must not be used until another read sets it.
  krvn_qrx_pkt_up_ref(p);
  krvn_qrx_pkt_release(p);
  EXPECT_EQ(qrx_->rx_free.num, 0u);
  EXPECT_EQ(p->hdr->data[0], 1) << "the payload lives while one reference is held";
  krvn_qrx_pkt_release(p);
  EXPECT_EQ(qrx_->rx_free.num, 1u);
  krvn_qrx_pkt_release(nullptr);
  inject(protect(tx_, KRVN_QUIC_PKT_TYPE_INITIAL, 1, Bytes(20, 2)));
  ASSERT_EQ(krvn_qrx_read_pkt(qrx_, &p), 1);
  EXPECT_EQ(qrx_->rx_free.num, 0u) << "the record came back from the free queue";
  EXPECT_EQ(p->pn, 1u);
  krvn_qrx_pkt_release(p);
}

}  // namespace
