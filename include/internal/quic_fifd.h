// The frame-in-flight dispatcher: what becomes of the frames of a sent
// packet. At commit it marks the packet's control frames and stream ranges
// transmitted and hands the packet to the ACK manager; when the manager
// learns the packet's fate (acknowledged, lost, discarded) the dispatcher
// tells the send streams, the control frame queue and its owner (which
// builds lost regenerable frames afresh), and gives the record back to
// the packet information manager.
//
// The owner supplies every callback; the confirm and stream-updated ones
// are called without a test.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_FIFD_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_FIFD_H

#include <cstdint>

#include "include/internal/quic_ackm.h"
#include "include/internal/quic_cfq.h"
#include "include/internal/quic_qlog.h"
#include "include/internal/quic_sstream.h"
#include "include/internal/quic_txpim.h"

// stream_id QUIC_TXPIM_CRYPTO_STREAM_ID: the CRYPTO stream of pn_space.
typedef QUIC_SSTREAM *(*quic_fifd_get_sstream_cb)(uint64_t stream_id, uint32_t pn_space, void *arg);
// stream_id is all ones for a frame of the connection.
typedef void (*quic_fifd_frame_cb)(uint64_t frame_type, uint64_t stream_id, QUIC_TXPIM_PKT *pkt, void *arg);
typedef void (*quic_fifd_sstream_updated_cb)(uint64_t stream_id, void *arg);
typedef QLOG *(*quic_fifd_get_qlog_cb)(void *arg);

struct QUIC_FIFD {
  QUIC_CFQ *cfq;
  KRVN_ACKM *ackm;
  QUIC_TXPIM *txpim;
  quic_fifd_get_sstream_cb get_sstream_by_id;
  void *get_sstream_by_id_arg;
  quic_fifd_frame_cb regen_frame;
  void *regen_frame_arg;
  quic_fifd_frame_cb confirm_frame;
  void *confirm_frame_arg;
  quic_fifd_sstream_updated_cb sstream_updated;
  void *sstream_updated_arg;
  quic_fifd_get_qlog_cb get_qlog_cb;
  void *get_qlog_cb_arg;
};

// 0, storing nothing, when cfq, ackm, txpim, get_sstream_by_id or
// regen_frame is null.
int krvn_quic_fifd_init(QUIC_FIFD *fifd, QUIC_CFQ *cfq, KRVN_ACKM *ackm, QUIC_TXPIM *txpim,
                        quic_fifd_get_sstream_cb get_sstream_by_id, void *get_sstream_by_id_arg,
                        quic_fifd_frame_cb regen_frame, void *regen_frame_arg, quic_fifd_frame_cb confirm_frame,
                        void *confirm_frame_arg, quic_fifd_sstream_updated_cb sstream_updated,
                        void *sstream_updated_arg, quic_fifd_get_qlog_cb get_qlog_cb, void *get_qlog_cb_arg);
void krvn_quic_fifd_cleanup(QUIC_FIFD *fifd);

// The ACK manager holds pkt from a successful commit until one of the
// callbacks has run and released it. 0 when a send stream refuses a range
// or FIN (the control frames are marked transmitted all the same) or the
// ACK manager refuses the packet.
int krvn_quic_fifd_pkt_commit(QUIC_FIFD *fifd, QUIC_TXPIM_PKT *pkt);
void krvn_quic_fifd_set_event_log_cb(QUIC_FIFD *fifd, quic_fifd_get_qlog_cb get_qlog_cb, void *arg);

#endif
