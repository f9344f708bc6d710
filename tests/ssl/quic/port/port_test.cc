// The port: stateless resets by datagram tail, routing by connection ID
// and the adoption of a new connection's Initial, its read and write BIOs
// and their poll descriptors, reading only once there is something to
// hear, and a network failure that ends every channel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/sslerr.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel/channel_env.h"
#include "tests/support/err_records.h"

namespace qtest::chan {
namespace {

using Bytes = std::vector<unsigned char>;

class QuicPort : public RuntimeTest {};

// The sixteen bytes all differ, so a comparison that is off by one position cannot match.
const unsigned char kToken[16] = {0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xaf};

// Hands the datagram straight to the demultiplexer, so no BIO is needed and the port's own
// decision whether to read plays no part. A failed ASSERT here leaves only this helper, not the
// calling test.
void inject(QUIC_PORT *port, const Bytes &d) {
  ASSERT_EQ(krvn_quic_demux_inject(port->demux, d.data(), d.size(), nullptr, nullptr), 1);
}

// len bytes, the first one given, ending in tail.
Bytes datagram(size_t len, unsigned char first, const unsigned char *tail) {
  // len must be at least 17: below 16 the offset of the tail would underflow, and at 16 the tail
  // would overwrite the first byte. For 21 bytes the layout is the first byte, four bytes of
  // filler and the 16-byte tail.
  Bytes d(len, 0x33);
  d[0] = first;
  std::memcpy(d.data() + len - 16, tail, 16);
  return d;
}

TEST_F(QuicPort, StatelessResetByDatagramTail) {
  const unsigned char other[16] = {0};
  // The rows vary length, first byte and tail around the shortest accepted case, 21 bytes with
  // 0x40 set and the right token.
  const struct {
    size_t len;
    unsigned char first;
    const unsigned char *tail;
    bool reset;
  } rows[] = {
      {20, 0x40, kToken, false},  // too short to be a reset
      {21, 0x40, kToken, true},
      {21, 0x00, kToken, false},  // bit 0x40 clear
      {60, 0x5f, kToken, true},
      {60, 0x40, other, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << r.len << " bytes, first 0x" << std::hex << int{r.first});
    // A fresh environment per row is needed because a reset ends the channel for good.
    ChannelEnv env;
    QUIC_CHANNEL *ch = env.started_client();
    // Having sent something is what makes the reset lead to draining; TokenOfTwoChannelsResetsBoth
    // leaves this unset and its channels terminate at once.
    ch->have_sent_any_pkt = 1;
    ASSERT_EQ(krvn_quic_srtm_add(env.port->srtm, ch, 0, kToken), 1);
    inject(env.port, datagram(r.len, r.first, r.tail));
    if (r.reset) {
      // As a remote close: draining, nothing more sent.
      EXPECT_EQ(ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_TERMINATING_DRAINING));
      EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_NO_ERROR);
      EXPECT_EQ(krvn_quic_channel_get_terminate_cause(ch)->remote, 1u);
      EXPECT_EQ(env.txp(ch)->want_conn_close, 0u);
    } else {
      EXPECT_TRUE(krvn_quic_channel_is_active(ch));
    }
  }
}

TEST_F(QuicPort, TokenOfTwoChannelsResetsBoth) {
  ChannelEnv env(true);
  QUIC_CHANNEL *a = env.started_client(), *b = env.started_client(), *c = env.started_client();
  ASSERT_EQ(krvn_quic_srtm_add(env.port->srtm, a, 0, kToken), 1);
  // The same token is registered again under another channel and sequence number. The lookup must
  // therefore go on past its first match, while c, which has no token, stays active.
  ASSERT_EQ(krvn_quic_srtm_add(env.port->srtm, b, 3, kToken), 1);
  inject(env.port, datagram(40, 0x41, kToken));
  // Never sent anything: no one to drain for.
  EXPECT_TRUE(krvn_quic_channel_is_terminated(a));
  EXPECT_TRUE(krvn_quic_channel_is_terminated(b));
  EXPECT_TRUE(krvn_quic_channel_is_active(c));
}

TEST_F(QuicPort, DatagramRoutedByConnectionId) {
  ChannelEnv env(true);
  QUIC_CHANNEL *a = env.started_client(), *b = env.started_client();
  // A short header does not carry the length of its connection ID, so the 8 bytes copied below
  // must be the whole ID.
  ASSERT_EQ(env.txp(b)->args.cur_scid.id_len, 8);
  // A short header to b's ID.
  Bytes d(30, 0);
  // 0x40 leaves the long-header bit 0x80 clear and sets the fixed bit; the destination ID then
  // starts at byte 1.
  d[0] = 0x40;
  std::memcpy(d.data() + 1, env.txp(b)->args.cur_scid.id, 8);
  inject(env.port, d);
  // Both channels are checked, so delivery to the wrong one or to both would show.
  EXPECT_EQ(krvn_qrx_unprocessed_read_pending(a->qrx), 0);
  EXPECT_EQ(krvn_qrx_unprocessed_read_pending(b->qrx), 1);
}

// A version 1 Initial of len bytes to dcid from scid, its payload zero.
Bytes initial(size_t len, const QUIC_CONN_ID &dcid, const QUIC_CONN_ID &scid, uint32_t version = 1,
              unsigned char first = 0xc0) {
  // The version goes out in network byte order. Passing another version or first byte yields a
  // datagram that differs from a valid Initial in just that respect.
  Bytes d = {first, static_cast<unsigned char>(version >> 24), static_cast<unsigned char>(version >> 16),
             static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version)};
  d.push_back(dcid.id_len);
  d.insert(d.end(), dcid.id, dcid.id + dcid.id_len);
  d.push_back(scid.id_len);
  d.insert(d.end(), scid.id, scid.id + scid.id_len);
  d.push_back(0);  // no token
  // Counts the bytes after the two-byte length field, so len must exceed the header built so far
  // by at least 2. With 1200 bytes and IDs of 8 and 5, the header is 21 bytes and rest is 1177, or
  // 0x499, written as 0x44 0x99. The 0x40 marks a two-byte variable-length integer, which limits
  // rest to 16383.
  const size_t rest = len - d.size() - 2;
  d.push_back(static_cast<unsigned char>(0x40 | rest >> 8));
  d.push_back(static_cast<unsigned char>(rest));
  d.resize(len, 0);
  return d;
}

TEST_F(QuicPort, IncomingChannelAdoptsFirstInitial) {
  ChannelEnv env(true, true);
  // The new channel waits in the port's tserver_ch until an acceptable Initial claims it.
  QUIC_CHANNEL *ch = krvn_quic_port_create_incoming(env.port, nullptr);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(env.port->tserver_ch, ch);
  QUIC_CONN_ID dcid{8, {1, 2, 3, 4, 5, 6, 7, 8}}, scid{5, {9, 9, 9, 9, 9}};
  // Each entry breaks one condition of the accepted datagram further down: its size of at least
  // 1200 bytes, its version, its packet type or its long header form.
  const struct {
    const char *name;
    Bytes d;
  } refused[] = {
      {"1199 bytes", initial(1199, dcid, scid)},
      {"version 2", initial(1200, dcid, scid, 2)},
      {"Handshake", initial(1200, dcid, scid, 1, 0xe0)},
      {"short header", initial(1200, dcid, scid, 1, 0x40)},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.name);
    inject(env.port, r.d);
    // The channel must stay in place and idle after a refusal, or the later rows and the valid
    // Initial would have nothing to claim.
    EXPECT_EQ(env.port->tserver_ch, ch);
    EXPECT_EQ(ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_IDLE));
  }
  inject(env.port, initial(1200, dcid, scid));
  // Adoption empties the slot, so a further Initial cannot claim the same channel.
  EXPECT_EQ(env.port->tserver_ch, nullptr);
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
  // The IDs swap roles: the client's source ID becomes the destination the server sends to, while
  // its first destination ID is kept separately, since Initial keys are derived from it.
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->init_dcid, &dcid));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->cur_remote_dcid, &scid));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_dcid, &scid));
  // The channel sends under an 8-byte ID of its own, which the transmitter must already be using
  // as its source ID.
  EXPECT_EQ(ch->cur_local_cid.id_len, 8);
  EXPECT_TRUE(krvn_quic_conn_id_eq(&env.txp(ch)->args.cur_scid, &ch->cur_local_cid));
  EXPECT_EQ(krvn_qtx_is_enc_level_provisioned(ch->qtx, KRVN_QUIC_ENC_LEVEL_INITIAL), 1);
  // The datagram that caused the adoption is passed on to the new channel as well; otherwise the
  // client would have to send it again.
  EXPECT_EQ(krvn_qrx_unprocessed_read_pending(ch->qrx), 1);
  // Later datagrams to the client's first destination ID find the channel.
  void *owner = nullptr;
  EXPECT_EQ(krvn_quic_lcidm_lookup(env.port->lcidm, &dcid, nullptr, &owner), 1);
  EXPECT_EQ(owner, ch);
  // Freed while env, and with it the port, still exists; env is destroyed only when the test
  // returns.
  krvn_quic_channel_free(ch);
}

// A BIO that reports a socket of a given number as both poll descriptors.
struct SockBio {
  BIO_METHOD *meth = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket number");
  BIO *bio = nullptr;
  explicit SockBio(int fd) {
    BIO_meth_set_ctrl(meth, ctrl);
    bio = BIO_new(meth);
    // The number itself is stored in the data pointer, not an address, so nothing has to be
    // allocated or freed, and -1 survives the round trip through intptr_t. No socket is opened.
    BIO_set_data(bio, reinterpret_cast<void *>(static_cast<intptr_t>(fd)));
    BIO_set_init(bio, 1);
  }
  // The BIO goes first because freeing it still uses its method table.
  ~SockBio() {
    BIO_free(bio);
    BIO_meth_free(meth);
  }
  // Answers only the two descriptor queries, with the same number for reading and writing; any
  // other control returns 0.
  static long ctrl(BIO *b, int cmd, long, void *ptr) {
    if (cmd != BIO_CTRL_GET_RPOLL_DESCRIPTOR && cmd != BIO_CTRL_GET_WPOLL_DESCRIPTOR) return 0;
    auto *d = static_cast<BIO_POLL_DESCRIPTOR *>(ptr);
    d->type = BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD;
    d->value.fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
    return 1;
  }
};

TEST_F(QuicPort, NetworkBiosAndPollDescriptors) {
  ChannelEnv env;
  QUIC_CHANNEL *ch = env.client();
  // Both report a socket descriptor, but -1 is not a valid number, so the bad one must be refused
  // on its value rather than its type.
  SockBio good(5), bad(-1);
  QUIC_REACTOR *rtor = krvn_quic_port_get0_reactor(env.port);
  ERR_clear_error();
  EXPECT_EQ(krvn_quic_port_set_net_rbio(env.port, bad.bio), 0);
  EXPECT_EQ(take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(krvn_quic_port_set_net_wbio(env.port, bad.bio), 0);
  EXPECT_EQ(take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  // A refused BIO must leave no trace, neither in the port nor in the transmitter of the channel
  // that already exists.
  EXPECT_EQ(krvn_quic_port_get_net_rbio(env.port), nullptr);
  EXPECT_EQ(krvn_quic_port_get_net_wbio(env.port), nullptr);
  EXPECT_EQ(ch->qtx->bio, nullptr);

  ASSERT_EQ(krvn_quic_port_set_net_rbio(env.port, good.bio), 1);
  ASSERT_EQ(krvn_quic_port_set_net_wbio(env.port, good.bio), 1);
  EXPECT_EQ(env.port->demux->net_bio, good.bio);
  // The channel was created before the write BIO was set, so the port has to pass it on to
  // existing channels.
  EXPECT_EQ(ch->qtx->bio, good.bio);
  EXPECT_EQ(krvn_quic_reactor_get_poll_r(rtor)->value.fd, 5);
  EXPECT_EQ(krvn_quic_reactor_get_poll_w(rtor)->value.fd, 5);
  EXPECT_EQ(krvn_quic_port_update_poll_descriptors(env.port), 1);

  // The same read BIO again leaves the demultiplexer alone.
  krvn_quic_demux_set_bio(env.port->demux, nullptr);
  // The demultiplexer's BIO was cleared behind the port's back, so it would be good.bio again if
  // the port had forwarded the call.
  EXPECT_EQ(krvn_quic_port_set_net_rbio(env.port, good.bio), 1);
  EXPECT_EQ(env.port->demux->net_bio, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(QuicPort, ClientReadsOnlyAfterSending) {
  ChannelEnv env;
  env.started_client();
  BIO *ours = nullptr, *peer = nullptr;
  ASSERT_EQ(BIO_new_bio_dgram_pair(&ours, 0, &peer, 0), 1);
  ASSERT_EQ(krvn_quic_port_set_net_rbio(env.port, ours), 1);
  const Bytes d(40, 0x40);
  // What is written to one end of the pair can be read from the other, so the datagram now waits
  // in ours.
  ASSERT_EQ(BIO_write(peer, d.data(), static_cast<int>(d.size())), static_cast<int>(d.size()));
  QUIC_TICK_RESULT res{};
  krvn_quic_port_subtick(env.port, &res, 0);
  // The tick leaves the datagram unread because the client has sent nothing yet, though it still
  // reports that it wants to read.
  EXPECT_GT(BIO_ctrl_pending(ours), 0u);
  EXPECT_EQ(res.net_read_desired, 1);
  // Setting the flag by hand stands for a first packet sent, so the next tick differs from the
  // previous one in this alone.
  env.port->flags |= KRVN_QUIC_PORT_HAVE_SENT_ANY_PKT;
  krvn_quic_port_subtick(env.port, &res, 0);
  EXPECT_EQ(BIO_ctrl_pending(ours), 0u);
  // Detached before the BIO is freed, so that the port does not keep a dangling pointer.
  krvn_quic_port_set_net_rbio(env.port, nullptr);
  BIO_free(ours);
  BIO_free(peer);
}

TEST_F(QuicPort, NetworkErrorEndsEveryChannelOnce) {
  ChannelEnv env(true);
  QUIC_CHANNEL *a = env.started_client(), *b = env.started_client();
  // With packets sent, an ordinary remote close would leave the channels draining, so finding them
  // terminated shows that this period was skipped.
  a->have_sent_any_pkt = b->have_sent_any_pkt = 1;
  ERR_clear_error();
  krvn_quic_port_raise_net_error(env.port, b);
  // The second report arrives through the other channel after the port has already failed; it must
  // not add another error to the one saved.
  krvn_quic_port_raise_net_error(env.port, a);
  EXPECT_FALSE(krvn_quic_port_is_running(env.port));
  const OneError expect{ERR_LIB_SSL, SSL_R_QUIC_NETWORK_ERROR, "port failed due to network BIO I/O error"};
  // The queue went into the port.
  EXPECT_EQ(ERR_peek_error(), 0u);
  for (QUIC_CHANNEL *ch : {a, b}) {
    // Straight to terminated: the network is gone.
    EXPECT_TRUE(krvn_quic_channel_is_terminated(ch));
    EXPECT_TRUE(krvn_quic_channel_net_error(ch));
    EXPECT_EQ(code_of(ch), KRVN_QUIC_ERR_INTERNAL_ERROR);
    EXPECT_EQ(reason_of(ch), "network BIO I/O error");
    // An unrelated error is queued first, so finding just the expected one afterwards shows that
    // restoring replaces the queue instead of adding to it.
    ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
    krvn_quic_channel_restore_err_state(ch);
    EXPECT_EQ(one_error(), expect);
  }
  // A failed port routes nothing more.
  ASSERT_EQ(krvn_quic_srtm_add(env.port->srtm, a, 9, kToken), 1);
  // Forced back to active so that a reset would be visible: on a running port, a 40-byte datagram
  // ending in a registered token ends the channel.
  a->state = QUIC_CHANNEL_STATE_ACTIVE;
  inject(env.port, datagram(40, 0x40, kToken));
  EXPECT_TRUE(krvn_quic_channel_is_active(a));
}

}  // namespace
}  // namespace qtest::chan
