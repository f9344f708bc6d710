// The packet sender: RFC 9001's protected packets built from their payloads,
// datagrams coalesced and closed, the per-key packet limit, flushes in
// batches of 32, and every packet type and suite read back by the receiver.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/quic_record_rx.h"
#include "include/internal/quic_record_tx.h"
#include "include/korvane/bioerr.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/ssl/quic/" + name; }

const Bytes kSecret(32, 0x3c);
const Bytes kDcid = {1, 2, 3, 4, 5, 6, 7, 8};

// Gives long headers version 1 and the short 1-RTT header version 0. Types without a packet number
// need set_pn_len(0) afterwards, and dcid must fit the fixed array it is copied into.
QUIC_PKT_HDR header(unsigned int type, const Bytes &dcid = kDcid) {
  QUIC_PKT_HDR h{};
  h.set_type(type);
  h.set_fixed(1);
  h.set_pn_len(2);
  h.version = type == KRVN_QUIC_PKT_TYPE_1RTT ? 0 : 1;
  h.dst_conn_id.id_len = static_cast<uint8_t>(dcid.size());
  std::copy(dcid.begin(), dcid.end(), h.dst_conn_id.id);
  return h;
}

struct Tx : ::testing::Test {
  // The sender gets no BIO, so finished datagrams stay queued until a test pops them or sets a
  // network.
  void SetUp() override {
    KRVN_QTX_ARGS a{};
    a.mdpl = 1200;
    qtx_ = krvn_qtx_new(&a);
    ASSERT_NE(qtx_, nullptr);
  }
  void TearDown() override { krvn_qtx_free(qtx_); }
  // ASSERT_EQ needs a void function and returns only from this helper; a failure here is recorded
  // but does not stop the calling test.
  void keys(uint32_t level, uint32_t suite = KRVN_QRL_SUITE_AES128GCM, const Bytes &secret = kSecret) {
    ASSERT_EQ(krvn_qtx_provide_secret(qtx_, level, suite, nullptr, secret.data(), secret.size()), 1);
  }
  // Header, payload and iovec are locals that end with the call, so the packet has to be built
  // completely before krvn_qtx_write_pkt returns. The result is passed on unchecked because some
  // tests expect 0.
  int write(unsigned int type, uint64_t pn, size_t payload_len, bool coalesce, const BIO_ADDR *peer = nullptr) {
    QUIC_PKT_HDR h = header(type);
    const Bytes payload(payload_len, 0x11);
    const KRVN_QTX_IOVEC iov{payload.data(), payload.size()};
    const KRVN_QTX_PKT p{&h, &iov, 1, peer, nullptr, pn, coalesce ? KRVN_QTX_PKT_FLAG_COALESCE : 0u};
    return krvn_qtx_write_pkt(qtx_, &p);
  }
  // Empties the queue of finished datagrams, oldest first. A datagram still open for coalescing is
  // not among them, so call krvn_qtx_finish_dgram first where one may be open. The bytes are
  // copied before the next pop.
  std::vector<Bytes> pop_all() {
    std::vector<Bytes> out;
    BIO_MSG m{};
    while (krvn_qtx_pop_net(qtx_, &m)) {
      const auto *b = static_cast<const unsigned char *>(m.data);
      out.emplace_back(b, b + m.data_len);
    }
    return out;
  }
  KRVN_QTX *qtx_ = nullptr;
};

TEST(QtxArgs, TheDatagramPayloadMaximumIsAtLeast1200) {
  KRVN_QTX_ARGS a{};
  a.mdpl = 1199;
  EXPECT_EQ(krvn_qtx_new(&a), nullptr);
  a.mdpl = 1200;
  KRVN_QTX *q = krvn_qtx_new(&a);
  ASSERT_NE(q, nullptr);
  // A refused value must leave the earlier 1200 in force, which the next line checks.
  EXPECT_EQ(krvn_qtx_set_mdpl(q, 1199), 0);
  EXPECT_EQ(krvn_qtx_get_mdpl(q), 1200u);
  EXPECT_EQ(krvn_qtx_set_mdpl(q, 1500), 1);
  EXPECT_EQ(krvn_qtx_get_mdpl(q), 1500u);
  // Starting at 9 shows that the failing call really writes 0. It fails because this sender was
  // given no Initial keys.
  size_t n = 9;
  EXPECT_EQ(krvn_qtx_calculate_ciphertext_payload_len(q, KRVN_QUIC_ENC_LEVEL_INITIAL, 10, &n), 0);
  EXPECT_EQ(n, 0u);
  krvn_qtx_free(q);
}

TEST_F(Tx, Rfc9001PacketsAreWrittenByteForByte) {
  for (const auto &c : qtest::read_kat(vectors("rfc9001_packets.txt"))) {
    SCOPED_TRACE(c["Name"]);
    // Each vector brings its own secret, so each gets a fresh sender; the fixture's own one stays
    // unused here.
    KRVN_QTX_ARGS a{};
    a.mdpl = 1200;
    KRVN_QTX *q = krvn_qtx_new(&a);
    ASSERT_NE(q, nullptr);
    const uint32_t suite = static_cast<uint32_t>(std::stoul(c["Suite"]));
    // The level also selects the packet counter read at the end, which must stand at exactly 1.
    const uint32_t level = suite == 3 ? KRVN_QUIC_ENC_LEVEL_1RTT : KRVN_QUIC_ENC_LEVEL_INITIAL;
    const Bytes secret = qtest::unhex(c["Secret"]);
    ASSERT_EQ(krvn_qtx_provide_secret(q, level, suite, nullptr, secret.data(), secret.size()), 1);
    // The header fields from the RFC's clear header over the sent bytes.
    const Bytes clear_hdr = qtest::unhex(c["Unprotected"]), wire = qtest::unhex(c["Protected"]);
    Bytes clear = clear_hdr;
    // The decoder is given a packet of full size, with the protected bytes standing in for the
    // body. Only header fields are taken from it; the payload comes from the plaintext below.
    clear.insert(clear.end(), wire.begin() + static_cast<long>(clear_hdr.size()), wire.end());
    PACKET r;
    ASSERT_TRUE(packet_buf_init(&r, clear.data(), clear.size()));
    QUIC_PKT_HDR h{};
    ASSERT_EQ(krvn_quic_wire_decode_pkt_hdr(&r, 0, 0, 0, &h, nullptr), 1);
    Bytes plain = qtest::unhex(c["Plaintext"]);
    // Zero bytes are PADDING frames in QUIC, so a short plaintext can be extended to the size the
    // packet was sealed with.
    if (c.has("PadTo")) plain.resize(std::stoul(c["PadTo"]), 0);
    // The payload in two pieces, one of them empty, as a builder may hand it.
    const KRVN_QTX_IOVEC iov[3] = {{plain.data(), 1}, {plain.data() + 1, 0}, {plain.data() + 1, plain.size() - 1}};
    // Without the coalesce flag the datagram is closed by the write itself, which is why one is
    // queued below with no call to finish it.
    const KRVN_QTX_PKT p{&h, iov, 3, nullptr, nullptr, std::stoull(c["Pn"]), 0};
    ASSERT_EQ(krvn_qtx_write_pkt(q, &p), 1);
    EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(q), 1u);
    EXPECT_EQ(krvn_qtx_get_queue_len_bytes(q), wire.size());
    BIO_MSG m{};
    ASSERT_EQ(krvn_qtx_pop_net(q, &m), 1);
    EXPECT_EQ(Bytes(static_cast<unsigned char *>(m.data), static_cast<unsigned char *>(m.data) + m.data_len), wire);
    EXPECT_EQ(m.peer, nullptr);
    EXPECT_EQ(krvn_qtx_get_cur_epoch_pkt_count(q, level), 1u);
    EXPECT_EQ(krvn_qtx_pop_net(q, &m), 0);
    krvn_qtx_free(q);
  }
}

TEST_F(Tx, InitialAndHandshakeCoalesceAndOneRttClosesTheDatagram) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  keys(KRVN_QUIC_ENC_LEVEL_HANDSHAKE);
  keys(KRVN_QUIC_ENC_LEVEL_1RTT);
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 0, 100, true), 1);
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_HANDSHAKE, 0, 100, true), 1);
  // Packets in the open datagram count as unflushed, while the queue counts finished datagrams
  // only and is still empty.
  EXPECT_EQ(krvn_qtx_get_unflushed_pkt_count(qtx_), 2u);
  EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(qtx_), 0u);
  // Taken before the third write, so that the size check below proves the 1-RTT packet joined this
  // datagram instead of starting another.
  const size_t open_len = krvn_qtx_get_cur_dgram_len_bytes(qtx_);
  // The coalesce flag is set here too, yet the datagram closes: a short header has no length
  // field, so nothing could follow it.
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_1RTT, 0, 100, true), 1);
  EXPECT_EQ(krvn_qtx_get_cur_dgram_len_bytes(qtx_), 0u);
  EXPECT_EQ(krvn_qtx_get_unflushed_pkt_count(qtx_), 0u);
  const auto d = pop_all();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_GT(d[0].size(), open_len);
  EXPECT_EQ(write(KRVN_QUIC_PKT_TYPE_0RTT, 0, 100, false), 0) << "no 0-RTT keys";
}

TEST_F(Tx, AnotherPeerAddressStartsANewDatagram) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  BIO_ADDR *a = BIO_ADDR_new();
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(BIO_ADDR_rawmake(a, BSD_AF_INET, "\x0a\x00\x00\x02", 4, 443));
  // Three packets make two datagrams. The first has no peer; the second packet names one and so
  // closes the first datagram; the third has the same peer and joins the second.
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 0, 50, true), 1);
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 1, 50, true, a), 1);
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 2, 50, true, a), 1);
  // The last two packets are still in an open datagram, which the pops below would not see.
  krvn_qtx_finish_dgram(qtx_);
  BIO_MSG m{};
  ASSERT_EQ(krvn_qtx_pop_net(qtx_, &m), 1);
  EXPECT_EQ(m.peer, nullptr);
  ASSERT_EQ(krvn_qtx_pop_net(qtx_, &m), 1);
  ASSERT_NE(m.peer, nullptr);
  // Both ports are read in the same raw form, so byte order plays no part in the comparison.
  EXPECT_EQ(BIO_ADDR_rawport(m.peer), BIO_ADDR_rawport(a));
  EXPECT_EQ(krvn_qtx_pop_net(qtx_, &m), 0);
  BIO_ADDR_free(a);
}

TEST_F(Tx, APacketTooBigForTheRestMovesOnTooBigForAnEmptyDatagramFails) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 0, 600, true), 1);
  const size_t first = krvn_qtx_get_cur_dgram_len_bytes(qtx_);
  // Two payloads of 600 already fill 1200 bytes before headers and tags, so the first datagram is
  // closed at its current length and this packet opens a new one.
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 1, 600, true), 1);
  EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(qtx_), 1u);
  EXPECT_EQ(krvn_qtx_get_queue_len_bytes(qtx_), first);
  EXPECT_EQ(krvn_qtx_get_unflushed_pkt_count(qtx_), 1u);
  krvn_qtx_finish_dgram(qtx_);
  // A payload of 1200 leaves no room for header and tag even in an empty datagram. The write fails
  // without leaving a datagram open, and packet number 2 can be tried again.
  EXPECT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 2, 1200, true), 0);
  EXPECT_EQ(krvn_qtx_get_cur_dgram_len_bytes(qtx_), 0u);
  EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(qtx_), 2u);
  EXPECT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 2, 0, true), 0) << "an empty payload";
  // Only the two packets that were written count against the key; the two failed attempts do not.
  EXPECT_EQ(krvn_qtx_get_cur_epoch_pkt_count(qtx_, KRVN_QUIC_ENC_LEVEL_INITIAL), 2u);
}

TEST_F(Tx, ARetryFinishesTheOpenDatagramAndGoesAlone) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, 0, 50, true), 1);
  QUIC_PKT_HDR h = header(KRVN_QUIC_PKT_TYPE_RETRY);
  // A Retry carries no packet number, so the 2 bytes set by header() must go.
  h.set_pn_len(0);
  const Bytes token_and_tag(40, 0x77);
  const KRVN_QTX_IOVEC iov{token_and_tag.data(), token_and_tag.size()};
  // The coalesce flag is set on purpose: the Retry must go alone in spite of it.
  const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, 0, KRVN_QTX_PKT_FLAG_COALESCE};
  ASSERT_EQ(krvn_qtx_write_pkt(qtx_, &p), 1);
  // No finishing call is needed, because the Retry closes both the Initial's datagram and its own.
  const auto d = pop_all();
  ASSERT_EQ(d.size(), 2u);
  // The size is header plus body with nothing added, so no AEAD tag was appended.
  EXPECT_EQ(d[1].size(), krvn_quic_wire_get_encoded_pkt_hdr_len(8, &h) + token_and_tag.size());
  EXPECT_TRUE(std::equal(token_and_tag.begin(), token_and_tag.end(), d[1].end() - 40)) << "sent in the clear";
}

TEST_F(Tx, AKeyCarriesAtMostTheSuitesPacketsUntilItIsUpdated) {
  keys(KRVN_QUIC_ENC_LEVEL_1RTT);
  const uint64_t limit = krvn_qtx_get_max_epoch_pkt_count(qtx_, KRVN_QUIC_ENC_LEVEL_1RTT);
  EXPECT_EQ(limit, uint64_t{1} << 23);
  // The limit is 2^23 = 8388608 packets, so the counter is set directly instead of sending them.
  qtx_->el_set.el[KRVN_QUIC_ENC_LEVEL_1RTT].op_count = limit;  // as if that many had been sent
  // Clears the queue so that the reason read after the write comes from that write.
  ERR_clear_error();
  EXPECT_EQ(write(KRVN_QUIC_PKT_TYPE_1RTT, 0, 50, false), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_MAXIMUM_ENCRYPTED_PKTS_REACHED);
  EXPECT_EQ(krvn_qtx_get_cur_dgram_len_bytes(qtx_), 0u);
  ERR_clear_error();
  // The update moves from epoch 0 to 1 and starts a new count, so the next write succeeds and the
  // counter reads 1, not limit + 1.
  ASSERT_EQ(krvn_qtx_trigger_key_update(qtx_), 1);
  EXPECT_EQ(krvn_qtx_get_key_epoch(qtx_), 1u);
  EXPECT_EQ(write(KRVN_QUIC_PKT_TYPE_1RTT, 1, 50, false), 1);
  EXPECT_EQ(krvn_qtx_get_cur_epoch_pkt_count(qtx_, KRVN_QUIC_ENC_LEVEL_1RTT), 1u);
}

// A network whose batched sends are recorded and answered as told.
struct Net {
  // The number of messages offered in each call, in call order, failed calls included.
  std::vector<size_t> calls;
  int fail = 0;  // 1 non-fatal, 2 fatal
  // Either takes the whole batch or none of it, and never looks at the messages. On failure the
  // raised reason is what lets the flush tell a transient error (-1) from a fatal one (-2).
  static int sendmmsg(BIO *b, BIO_MSG *, size_t stride, size_t num_msg, uint64_t, size_t *done) {
    auto *n = static_cast<Net *>(BIO_get_data(b));
    EXPECT_EQ(stride, sizeof(BIO_MSG));
    n->calls.push_back(num_msg);
    *done = 0;
    if (n->fail == 1) ERR_raise(ERR_LIB_BIO, BIO_R_NON_FATAL_OR_TRANSIENT_ERROR);
    if (n->fail == 2) ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    if (n->fail != 0) return 0;
    *done = num_msg;
    return 1;
  }

  // The BIO keeps a plain pointer to n, so the Net must live as long as the BIO is used. The
  // caller gets both the BIO and its method and frees both.
  static BIO *make(Net *n, BIO_METHOD **m) {
    *m = BIO_meth_new(BIO_TYPE_SOURCE_SINK | 0x7e, "recorded network");
    BIO_meth_set_sendmmsg(*m, sendmmsg);
    BIO *b = BIO_new(*m);
    BIO_set_data(b, n);
    // This method has no create hook to mark the BIO ready, so it is done here.
    BIO_set_init(b, 1);
    return b;
  }
};

TEST_F(Tx, FlushesSendInBatchesOf32AndReportWhatHappened) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL);
  EXPECT_EQ(krvn_qtx_flush_net(qtx_), 1) << "nothing to send";
  // Without coalescing each packet is its own datagram, so 40 are queued.
  for (uint64_t pn = 0; pn < 40; ++pn) ASSERT_EQ(write(KRVN_QUIC_PKT_TYPE_INITIAL, pn, 30, false), 1);
  EXPECT_EQ(krvn_qtx_flush_net(qtx_), -2) << "no network";
  EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(qtx_), 40u);

  Net net;
  BIO_METHOD *meth = nullptr;
  BIO *bio = Net::make(&net, &meth);
  ASSERT_NE(bio, nullptr);
  krvn_qtx_set_bio(qtx_, bio);
  ERR_clear_error();
  // An older error is planted first. It must still be the latest one after the transient failure,
  // which shows that the flush removes just the error it caused.
  ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
  const uint32_t before = ERR_peek_last_error();
  net.fail = 1;
  EXPECT_EQ(krvn_qtx_flush_net(qtx_), -1);
  EXPECT_EQ(ERR_peek_last_error(), before) << "a non-fatal error is removed";
  EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(qtx_), 40u) << "nothing lost";
  net.fail = 2;
  EXPECT_EQ(krvn_qtx_flush_net(qtx_), -2);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), BIO_R_UNSUPPORTED_METHOD) << "a fatal one stays";
  ERR_clear_error();

  net.fail = 0;
  // The two failed flushes recorded calls as well; they must go before the batch sizes are
  // compared.
  net.calls.clear();
  int sent = 0;
  // The lambda captures nothing so that it converts to a function pointer. Its counter arrives
  // through the callback argument, which is set separately below and must be in place before the
  // flush.
  krvn_qtx_set_msg_callback(
      qtx_, [](int write_p, int, int type, const void *, size_t, SSL *, void *arg) {
        EXPECT_EQ(write_p, 1);
        if (type == KRVN_SSL3_RT_QUIC_DATAGRAM) ++*static_cast<int *>(arg);
      },
      nullptr);
  krvn_qtx_set_msg_callback_arg(qtx_, &sent);
  EXPECT_EQ(krvn_qtx_flush_net(qtx_), 1);
  // 40 datagrams split into one full batch of 32 and a rest of 8.
  EXPECT_EQ(net.calls, (std::vector<size_t>{32, 8}));
  EXPECT_EQ(sent, 40);
  EXPECT_EQ(krvn_qtx_get_queue_len_datagrams(qtx_), 0u);
  EXPECT_EQ(krvn_qtx_get_queue_len_bytes(qtx_), 0u);
  // The BIO goes before the method it was created from.
  BIO_free(bio);
  BIO_meth_free(meth);
}

// A sender and a receiver joined by a memory datagram pair.
struct RoundTrip : ::testing::Test {
  // The sender writes into a_, the demuxer reads from b_, and its default handler hands each
  // datagram to the receiver. The receiver needs the demuxer at creation, so it comes last.
  void SetUp() override {
    ASSERT_TRUE(BIO_new_bio_dgram_pair(&a_, 0, &b_, 0));
    KRVN_QTX_ARGS ta{};
    ta.bio = a_;
    ta.mdpl = 1200;
    qtx_ = krvn_qtx_new(&ta);
    demux_ = krvn_quic_demux_new(b_, 8, nullptr, nullptr);
    ASSERT_NE(demux_, nullptr);
    // The handler's argument is null at first because the receiver does not exist yet. It is
    // filled in below, and nothing may be pumped before that.
    krvn_quic_demux_set_default_handler(
        demux_, [](QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *) {
          krvn_qrx_inject_urxe(static_cast<KRVN_QRX *>(arg), e);
        },
        nullptr);
    KRVN_QRX_ARGS ra{};
    ra.demux = demux_;
    // Must equal the size of kDcid: a short header does not carry the length of its connection ID,
    // so the receiver has to know it.
    ra.short_conn_id_len = 8;
    ra.max_deferred = 32;
    qrx_ = krvn_qrx_new(&ra);
    ASSERT_NE(qrx_, nullptr);
    demux_->default_cb_arg = qrx_;
    // No handshake runs in these tests, so 1-RTT processing is opened by hand.
    krvn_qrx_allow_1rtt_processing(qrx_);
  }
  // Sender and receiver are freed before the demuxer, and the BIOs last, after everything that
  // uses them. One test also calls this itself between suites.
  void TearDown() override {
    krvn_qrx_free(qrx_);
    krvn_qtx_free(qtx_);
    krvn_quic_demux_free(demux_);
    BIO_free(a_);
    BIO_free(b_);
  }
  // Both ends get the same secret, so what one seals the other can open.
  void keys(uint32_t level, uint32_t suite, const Bytes &secret) {
    ASSERT_EQ(krvn_qtx_provide_secret(qtx_, level, suite, nullptr, secret.data(), secret.size()), 1);
    ASSERT_EQ(krvn_qrx_provide_secret(qrx_, level, suite, nullptr, secret.data(), secret.size()), 1);
  }
  struct Got {
    unsigned int type;
    uint64_t pn, key_epoch;
    Bytes payload;
  };
  // Flushes the queue, pumps the demuxer once and reads until no packet is left. A datagram still
  // open at the sender is not finished here, so the last packet sent should close its own.
  std::vector<Got> transfer() {
    EXPECT_EQ(krvn_qtx_flush_net(qtx_), 1);
    EXPECT_EQ(krvn_quic_demux_pump(demux_), 1);
    std::vector<Got> out;
    KRVN_QRX_PKT *p = nullptr;
    while (krvn_qrx_read_pkt(qrx_, &p)) {
      // The payload is copied here because the packet may not be used after its release on the
      // next line.
      out.push_back({p->hdr->type(), p->pn, p->key_epoch, Bytes(p->hdr->data, p->hdr->data + p->hdr->len)});
      krvn_qrx_pkt_release(p);
    }
    return out;
  }
  int send(unsigned int type, uint64_t pn, const Bytes &payload, bool coalesce) {
    QUIC_PKT_HDR h = header(type);
    const KRVN_QTX_IOVEC iov{payload.data(), payload.size()};
    const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, pn, coalesce ? KRVN_QTX_PKT_FLAG_COALESCE : 0u};
    return krvn_qtx_write_pkt(qtx_, &p);
  }

  BIO *a_ = nullptr, *b_ = nullptr;
  KRVN_QTX *qtx_ = nullptr;
  QUIC_DEMUX *demux_ = nullptr;
  KRVN_QRX *qrx_ = nullptr;
};

TEST_F(RoundTrip, EverySuiteAndPacketTypeAcrossTwoKeyUpdates) {
  const struct {
    uint32_t suite;
    size_t secret_len;
  } suites[] = {{KRVN_QRL_SUITE_AES128GCM, 32}, {KRVN_QRL_SUITE_AES256GCM, 48}, {KRVN_QRL_SUITE_CHACHA20POLY1305, 32}};
  for (const auto &s : suites) {
    SCOPED_TRACE(s.suite);
    // Each suite starts with a new sender and receiver at epoch 0. The framework's own SetUp and
    // TearDown bracket the loop, so the calls stay paired.
    TearDown();
    SetUp();
    // The three levels get different secrets, so a packet opened with another level's key would
    // fail instead of passing unnoticed.
    keys(KRVN_QUIC_ENC_LEVEL_INITIAL, s.suite, Bytes(s.secret_len, 1));
    keys(KRVN_QUIC_ENC_LEVEL_HANDSHAKE, s.suite, Bytes(s.secret_len, 2));
    keys(KRVN_QUIC_ENC_LEVEL_1RTT, s.suite, Bytes(s.secret_len, 3));
    const Bytes p1(40, 0xa1), p2(300, 0xa2), p3(3, 0xa3);  // 3: the least a 2-byte number leaves a sample
    // All three packets use number 0, which is no duplicate since each level has its own number
    // space. They share one datagram, which the 1-RTT packet closes.
    ASSERT_EQ(send(KRVN_QUIC_PKT_TYPE_INITIAL, 0, p1, true), 1);
    ASSERT_EQ(send(KRVN_QUIC_PKT_TYPE_HANDSHAKE, 0, p2, true), 1);
    ASSERT_EQ(send(KRVN_QUIC_PKT_TYPE_1RTT, 0, p3, true), 1);
    auto got = transfer();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, unsigned{KRVN_QUIC_PKT_TYPE_INITIAL});
    EXPECT_EQ(got[0].payload, p1);
    EXPECT_EQ(got[1].type, unsigned{KRVN_QUIC_PKT_TYPE_HANDSHAKE});
    EXPECT_EQ(got[1].payload, p2);
    EXPECT_EQ(got[2].type, unsigned{KRVN_QUIC_PKT_TYPE_1RTT});
    EXPECT_EQ(got[2].payload, p3);

    for (uint64_t gen = 1; gen <= 2; ++gen) {
      SCOPED_TRACE(gen);
      // Only the sender is told to update. The receiver must notice the flipped key phase bit in
      // the next packet and follow, as the epoch checks show.
      ASSERT_EQ(krvn_qtx_trigger_key_update(qtx_), 1);
      // Numbers 10 and 20 keep rising above the 0 already received, so neither packet counts as a
      // duplicate.
      ASSERT_EQ(send(KRVN_QUIC_PKT_TYPE_1RTT, gen * 10, p2, false), 1);
      got = transfer();
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].pn, gen * 10);
      EXPECT_EQ(got[0].key_epoch, gen);
      EXPECT_EQ(got[0].payload, p2);
      EXPECT_EQ(krvn_qrx_get_key_epoch(qrx_), gen);
      // Ends the receiver's update at once instead of after a timer, so that the next pass can
      // start another one.
      ASSERT_EQ(krvn_qrx_key_update_timeout(qrx_, 1), 1);
    }
  }
}

TEST_F(RoundTrip, RetryAndVersionNegotiationCrossInTheClear) {
  QUIC_PKT_HDR h = header(KRVN_QUIC_PKT_TYPE_RETRY);
  h.set_pn_len(0);
  const Bytes retry_body(30, 0x55);
  const KRVN_QTX_IOVEC iov{retry_body.data(), retry_body.size()};
  const KRVN_QTX_PKT p{&h, &iov, 1, nullptr, nullptr, 0, 0};
  ASSERT_EQ(krvn_qtx_write_pkt(qtx_, &p), 1);
  QUIC_PKT_HDR v = header(KRVN_QUIC_PKT_TYPE_VERSION_NEG);
  // Version 0 is what marks a Version Negotiation packet, so the 1 set by header() is replaced.
  v.version = 0;
  v.set_pn_len(0);
  // The body is a list of 4-byte versions, here the single entry 1.
  const Bytes versions = {0, 0, 0, 1};
  const KRVN_QTX_IOVEC viov{versions.data(), versions.size()};
  const KRVN_QTX_PKT vp{&v, &viov, 1, nullptr, nullptr, 0, 0};
  ASSERT_EQ(krvn_qtx_write_pkt(qtx_, &vp), 1);
  const auto got = transfer();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, unsigned{KRVN_QUIC_PKT_TYPE_RETRY});
  // With no packet number on the wire, the receiver reports the invalid value instead of 0.
  EXPECT_EQ(got[0].pn, KRVN_QUIC_PN_INVALID);
  EXPECT_EQ(got[0].payload, retry_body);
  EXPECT_EQ(got[1].type, unsigned{KRVN_QUIC_PKT_TYPE_VERSION_NEG});
  EXPECT_EQ(got[1].payload, versions);
}

// A mutator that sends its own payload in place of the packet's, or
// refuses; the finish hook counts the attempts it closes.
struct Mutator {
  Bytes payload;
  // The header and iovec live in the object because mutate returns pointers to them, which are
  // still needed after it has returned.
  KRVN_QTX_IOVEC iov{};
  QUIC_PKT_HDR hdr{};
  bool refuse = false;
  int finished = 0;
  static int mutate(const QUIC_PKT_HDR *hdrin, const KRVN_QTX_IOVEC *, size_t, QUIC_PKT_HDR **hdrout,
                    const KRVN_QTX_IOVEC **iovecout, size_t *numout, void *arg) {
    auto *m = static_cast<Mutator *>(arg);
    // Refuses before any output is set.
    if (m->refuse) return 0;
    // The incoming header is const while the outgoing one is not, so a copy is handed out.
    m->hdr = *hdrin;
    m->iov = {m->payload.data(), m->payload.size()};
    *hdrout = &m->hdr;
    *iovecout = &m->iov;
    *numout = 1;
    return 1;
  }
  static void finish(void *arg) { ++static_cast<Mutator *>(arg)->finished; }
};

TEST_F(RoundTrip, AMutatorReplacesThePayloadOrRefusesThePacket) {
  keys(KRVN_QUIC_ENC_LEVEL_INITIAL, KRVN_QRL_SUITE_AES128GCM, kSecret);
  Mutator m;
  m.payload.assign(64, 0xee);
  krvn_qtx_set_mutator(qtx_, Mutator::mutate, Mutator::finish, &m);
  // 20 bytes go in and 64 come out, so the packet has to be sized by the mutated payload.
  ASSERT_EQ(send(KRVN_QUIC_PKT_TYPE_INITIAL, 0, Bytes(20, 1), false), 1);
  EXPECT_EQ(m.finished, 1);
  m.refuse = true;
  EXPECT_EQ(send(KRVN_QUIC_PKT_TYPE_INITIAL, 1, Bytes(20, 1), false), 0);
  EXPECT_EQ(m.finished, 1) << "a refusal returns at once";
  const auto got = transfer();
  // The refused packet number 1 left nothing in the queue, so only packet 0 arrives.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload, m.payload);
}

}  // namespace
