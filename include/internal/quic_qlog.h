// The connection's event log. This build keeps no log: the events are
// named so that their callers are in place, and record nothing.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_QLOG_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_QLOG_H

struct QLOG;
struct QUIC_TXPIM_PKT;

inline void krvn_quic_log_event_packet_lost(QLOG *qlog, const QUIC_TXPIM_PKT *tpkt) {
  (void)qlog;
  (void)tpkt;
}

#endif
