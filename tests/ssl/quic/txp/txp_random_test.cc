// A random workload: streams written at random with credit raised now and
// then, CRYPTO data at the Initial and Handshake levels, packets received
// (so ACKs are due), acknowledged and lost at random and probe timeouts,
// every datagram read back. Whatever happens, datagrams keep their size
// rules, STREAM frames stay within credit, packet numbers rise by one, and
// in the end every byte of every stream arrives.
#include <map>
#include <random>
#include <set>

#include "tests/ssl/quic/txp/txp_fixture.h"

namespace txp_test {
namespace {

// The expected byte at an offset, so received data can be checked without keeping a copy of what
// was written. The shifted term stops the pattern from repeating every 256 bytes: on stream 0,
// offsets 0 and 256 give 0, but offset 512 gives 1.
unsigned char byte_at(uint64_t stream, uint64_t offset) {
  return static_cast<unsigned char>(stream * 31 + offset * 7 + (offset >> 9));
}

// What arrived of one stream, by offset.
struct Received {
  // Keyed by offset, so bytes that arrive again after a loss are not counted twice.
  std::map<uint64_t, unsigned char> bytes;
  bool fin = false;
  uint64_t final_size = 0;
  // Checks the frame's bytes against the pattern and leaves at the first mismatch; otherwise it
  // stores them and notes the end if the frame has a FIN.
  void take(uint64_t id, const Frame &f) {
    for (uint64_t i = 0; i < f.len; ++i) {
      ASSERT_EQ(f.data[i], byte_at(id, f.offset + i)) << "stream " << id << " offset " << f.offset + i;
      bytes[f.offset + i] = f.data[i];
    }
    if (f.fin) {
      // A FIN can arrive more than once through retransmission, and must state the same size each
      // time.
      if (fin) {
        EXPECT_EQ(final_size, f.offset + f.len) << "the final size changed";
      }
      fin = true;
      final_size = f.offset + f.len;
    }
  }
  // The count and the highest offset together rule out gaps. For size 3, offsets 0, 1 and 3 have
  // the right count, but the highest is 3 and not 2. A stream of size 0 is complete with nothing
  // received.
  bool complete(uint64_t size) const { return bytes.size() == size && (bytes.empty() || bytes.rbegin()->first == size - 1); }
};

class RandomTest : public TxpTest {};

TEST_F(RandomTest, InvariantsHoldAndEveryByteArrives) {
  // The seed is fixed, so the random choices are the same on every run.
  std::mt19937_64 rng(168);
  for (uint32_t el : {kInitial, kHandshake, k1Rtt}) provide(el);
  krvn_quic_send_fc_init(&conn_txfc_, nullptr);
  // The connection starts with 20000 bytes of credit, less than the four streams may write
  // together, so this limit can hold data back as well as the streams' own.
  krvn_quic_send_fc_raise_limit(&conn_txfc_, 20000);
  make_txp();
  krvn_quic_tx_packetiser_notify_handshake_complete(txp_);

  constexpr int kStreams = 4;
  // Indexed by packet number space, Initial 0 and Handshake 1. The values lie clear of the stream
  // IDs 0, 4, 8 and 12, so all can share the map got.
  constexpr uint64_t kCryptoIds[2] = {1000, 1001};  // byte patterns of the two CRYPTO streams
  QUIC_STREAM *streams[kStreams];
  uint64_t written[kStreams] = {}, crypto_written[2] = {};
  bool fin[kStreams] = {};
  std::map<uint64_t, Received> got;  // by stream ID; CRYPTO under kCryptoIds
  // Numbers seen in datagrams that the test has neither acknowledged nor marked lost.
  std::set<uint64_t> unacked[QUIC_PN_SPACE_NUM];
  uint64_t next_pn[QUIC_PN_SPACE_NUM] = {}, peer_pn[QUIC_PN_SPACE_NUM] = {};
  // The highest end offset sent on each stream. Flow control counts this, not the bytes sent, so
  // retransmissions use no further credit.
  uint64_t highest[kStreams] = {};
  size_t datagram_count = 0, lost_count = 0;
  for (int i = 0; i < kStreams; ++i) streams[i] = stream(4 * static_cast<uint64_t>(i), 3000 + rng() % 5000);

  // Continues the pattern where the last write ended. Callers check fin first, as nothing may
  // follow the FIN.
  const auto write_more = [&](int i, size_t n, bool with_fin) {
    Bytes b(n);
    for (size_t k = 0; k < n; ++k) b[k] = byte_at(streams[i]->id, written[i] + k);
    write(streams[i], b, with_fin);
    written[i] += n;
    fin[i] = with_fin;
  };
  const auto write_crypto_more = [&](uint32_t space, size_t n) {
    Bytes b(n);
    for (size_t k = 0; k < n; ++k) b[k] = byte_at(kCryptoIds[space], crypto_written[space] + k);
    write_crypto(space, b);
    crypto_written[space] += n;
  };

  // Reads back what was sent and checks each datagram.
  const auto collect = [&]() {
    for (const Datagram &d : datagrams()) {
      ++datagram_count;
      EXPECT_LE(d.len, mdpl_);
      bool has_initial = false;
      for (const Packet &p : d.pkts) {
        const uint32_t space = p.type == KRVN_QUIC_PKT_TYPE_INITIAL     ? QUIC_PN_SPACE_INITIAL
                               : p.type == KRVN_QUIC_PKT_TYPE_HANDSHAKE ? QUIC_PN_SPACE_HANDSHAKE
                                                                        : QUIC_PN_SPACE_APP;
        has_initial |= p.type == KRVN_QUIC_PKT_TYPE_INITIAL;
        // A lost packet's number is not used again; its data goes out under a new one. Numbers
        // therefore rise by one within a space, across datagrams and losses.
        EXPECT_EQ(p.pn, next_pn[space]) << "space " << space;
        next_pn[space] = p.pn + 1;
        unacked[space].insert(p.pn);
        for (const Frame &f : p.frames) {
          if (f.type == KRVN_QUIC_FRAME_TYPE_CRYPTO) {
            Frame c = f;
            // CRYPTO data has no FIN in QUIC, so the flag is cleared before take could read a
            // final size from it.
            c.fin = false;
            got[kCryptoIds[space]].take(kCryptoIds[space], c);
          } else if (f.is_stream()) {
            // Stream IDs were made as 4 * i, so the division gives back the index.
            const int i = static_cast<int>(f.stream_id / 4);
            ASSERT_LT(i, kStreams);
            // Datagrams are collected right after they are generated, so the limit is still the
            // one they were built under.
            EXPECT_LE(f.offset + f.len, krvn_quic_send_fc_get_limit(&streams[i]->txfc)) << "stream credit";
            if (f.offset + f.len > highest[i]) highest[i] = f.offset + f.len;
            got[f.stream_id].take(f.stream_id, f);
          }
        }
      }
      uint64_t total = 0;
      for (uint64_t h : highest) total += h;
      EXPECT_LE(total, krvn_quic_send_fc_get_limit(&conn_txfc_)) << "connection credit";
      // QUIC requires a datagram that carries an Initial packet to be at least 1200 bytes,
      // whatever else is in it.
      if (has_initial) {
        EXPECT_GE(d.len, 1200u);
      }
    }
  };
  const auto ack_range = [&](uint32_t space, uint64_t lo, uint64_t hi) {
    acknowledge(space, lo, hi);
    // Both ends are included: from {3, 5, 6, 9}, the range 5 to 6 leaves {3, 9}.
    unacked[space].erase(unacked[space].lower_bound(lo), unacked[space].upper_bound(hi));
  };

  write_crypto_more(QUIC_PN_SPACE_INITIAL, 1500);
  write_crypto_more(QUIC_PN_SPACE_HANDSHAKE, 2500);
  for (int step = 0; step < 6000; ++step) {
    t_ += (rng() % 5) * kMs;
    // The thresholds below are percentages: 15 write, 5 raise stream credit, 3 raise connection
    // credit, 37 generate, 20 acknowledge, 5 lose, 8 receive, and the last 7 run the timeout if it
    // is due.
    const unsigned op = rng() % 100;
    const int i = static_cast<int>(rng() % kStreams);
    if (op < 15) {
      if (!fin[i] && written[i] < 20000) write_more(i, 1 + rng() % 2500, rng() % 10 == 0);
    } else if (op < 20) {
      krvn_quic_send_fc_raise_limit(&streams[i]->txfc, krvn_quic_send_fc_get_limit(&streams[i]->txfc) + rng() % 4000);
      // The map is told of the raised limit, so a stream that was held back by credit can be
      // picked for sending again.
      krvn_quic_stream_map_update_state(&qsm_, streams[i]);
    } else if (op < 23) {
      krvn_quic_send_fc_raise_limit(&conn_txfc_, krvn_quic_send_fc_get_limit(&conn_txfc_) + rng() % 8000);
    } else if (op < 60) {
      QUIC_TXP_STATUS st{};
      ASSERT_EQ(krvn_quic_tx_packetiser_generate(txp_, &st), 1);
      collect();
    } else if (op < 80) {
      const uint32_t space = static_cast<uint32_t>(rng() % QUIC_PN_SPACE_NUM);
      if (!unacked[space].empty()) {
        auto it = unacked[space].begin();
        std::advance(it, static_cast<long>(rng() % unacked[space].size()));
        const uint64_t lo = *it, hi = lo + rng() % 4;
        ack_range(space, lo, hi);
      }
    } else if (op < 85) {
      const uint32_t space = static_cast<uint32_t>(rng() % QUIC_PN_SPACE_NUM);
      if (!unacked[space].empty()) {
        const uint64_t pn = *unacked[space].begin();
        // The call can find nothing to mark, because unacked does not learn of losses the ACK
        // manager detects itself. Only successful marks are counted, and the number is dropped
        // either way.
        if (krvn_ackm_mark_packet_pseudo_lost(ackm_, static_cast<int>(space), pn)) ++lost_count;
        unacked[space].erase(pn);
      }
    } else if (op < 93) {
      const uint32_t space = static_cast<uint32_t>(rng() % QUIC_PN_SPACE_NUM);
      receive(space, peer_pn[space]++, rng() % 3 != 0);
    } else if (t_ >= krvn_ackm_get_loss_detection_deadline(ackm_)) {
      ASSERT_EQ(krvn_ackm_on_timeout(ackm_), 1);
    }
  }

  // Finish every stream, open all credit, and acknowledge everything sent
  // until nothing is left to send.
  for (int i = 0; i < kStreams; ++i) {
    if (!fin[i]) write_more(i, 10, true);
    // 2^40 bytes is far more than was written, so from here credit holds nothing back.
    krvn_quic_send_fc_raise_limit(&streams[i]->txfc, UINT64_C(1) << 40);
    krvn_quic_stream_map_update_state(&qsm_, streams[i]);
  }
  krvn_quic_send_fc_raise_limit(&conn_txfc_, UINT64_C(1) << 40);
  // The bound keeps a run that never drains from looping forever; the checks below then report
  // what is missing.
  for (int round = 0; round < 2000; ++round) {
    t_ += kMs;
    QUIC_TXP_STATUS st{};
    ASSERT_EQ(krvn_quic_tx_packetiser_generate(txp_, &st), 1);
    collect();
    for (uint32_t space = 0; space < QUIC_PN_SPACE_NUM; ++space)
      if (!unacked[space].empty()) ack_range(space, *unacked[space].begin(), *unacked[space].rbegin());
    // Both conditions are needed. A round may send nothing while records are still in use, and
    // their data could yet be lost and have to go out again.
    if (st.sent_pkt == 0 && krvn_quic_txpim_get_in_use(txpim_) == 0) break;
  }

  for (int i = 0; i < kStreams; ++i) {
    SCOPED_TRACE(i);
    const Received &r = got[streams[i]->id];
    EXPECT_TRUE(r.complete(written[i])) << r.bytes.size() << " of " << written[i];
    EXPECT_TRUE(r.fin);
    EXPECT_EQ(r.final_size, written[i]);
  }
  for (uint32_t space : {QUIC_PN_SPACE_INITIAL, QUIC_PN_SPACE_HANDSHAKE})
    EXPECT_TRUE(got[kCryptoIds[space]].complete(crypto_written[space])) << "CRYPTO of space " << space;
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 0u);
  // The run met losses and many datagrams.
  EXPECT_GT(lost_count, 50u);
  EXPECT_GT(datagram_count, 300u);
}

}  // namespace
}  // namespace txp_test
