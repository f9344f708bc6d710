// The library's answer while the channel's receive and transmit steps and
// its deadline are not yet built: a tick reads no packet, sends nothing and
// sets no deadline of its own. All are weak, so the real steps (or a
// test's) take their place wherever they are linked.
#include "ssl/quic/quic_channel_local.h"

__attribute__((weak)) void ch_rx(QUIC_CHANNEL *, uint32_t) {}
__attribute__((weak)) void ch_tx(QUIC_CHANNEL *) {}
__attribute__((weak)) KRVN_TIME ch_determine_next_tick_deadline(QUIC_CHANNEL *) { return krvn_time_infinite(); }
