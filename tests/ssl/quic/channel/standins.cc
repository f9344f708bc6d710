/*
 * Replaces the channel's receive, transmit and deadline steps with ones that count their calls in
 * one shared record and return a preset deadline.
 */
#include "tests/ssl/quic/channel/standins.h"

#include "ssl/quic/quic_channel_local.h"

namespace qtest::chan {

StepCounts &steps() {
  static StepCounts s;
  return s;
}

}  // namespace qtest::chan

void ch_rx(QUIC_CHANNEL *, uint32_t) { qtest::chan::steps().rx++; }
void ch_tx(QUIC_CHANNEL *) { qtest::chan::steps().tx++; }
KRVN_TIME ch_determine_next_tick_deadline(QUIC_CHANNEL *) {
  qtest::chan::steps().deadline++;
  return qtest::chan::steps().next_deadline;
}
