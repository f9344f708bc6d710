// The library's answer while the channel's peer streams and the peer's
// connection IDs are not yet built: no peer stream can be made (the frame
// handler raises INTERNAL_ERROR for the frame that names one) and a new
// connection ID of the peer is not taken. Both are weak, so the real ones
// (or a test's) take their place wherever they are linked.
#include "ssl/quic/quic_channel_local.h"

__attribute__((weak)) QUIC_STREAM *krvn_quic_channel_new_stream_remote(QUIC_CHANNEL *, uint64_t) { return nullptr; }
__attribute__((weak)) void krvn_quic_channel_on_new_conn_id(QUIC_CHANNEL *, const KRVN_QUIC_FRAME_NEW_CONN_ID *) {}
