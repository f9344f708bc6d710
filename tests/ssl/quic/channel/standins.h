// Stand-ins for the channel's receive and transmit steps and its deadline,
// so that these tests see the order of a tick's work and drive the
// packetiser themselves: they only count their calls, and the deadline is
// what the test sets. One test at a time in one thread.
#ifndef QUORIX_TESTS_SSL_QUIC_CHANNEL_STANDINS_H
#define QUORIX_TESTS_SSL_QUIC_CHANNEL_STANDINS_H

#include "include/internal/time.h"

namespace qtest::chan {

struct StepCounts {
  int rx = 0, tx = 0, deadline = 0;
  KRVN_TIME next_deadline = ~KRVN_TIME{0};
};
StepCounts &steps();

}  // namespace qtest::chan

#endif
