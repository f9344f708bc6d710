// The channel's connection IDs: a server channel adopting a new
// connection from the client's first Initial.
#include "ssl/quic/quic_channel_local.h"

int krvn_quic_channel_on_new_conn(QUIC_CHANNEL *ch, const BIO_ADDR *peer, const QUIC_CONN_ID *peer_scid,
                                  const QUIC_CONN_ID *peer_dcid) {
  if (ch->state != QUIC_CHANNEL_STATE_IDLE || !ch->is_server) return 0;
  if (!krvn_quic_lcidm_new_initial_cid(ch->lcidm, ch, &ch->cur_local_cid)) return 0;
  ch->cur_peer_addr = *peer;
  ch->init_dcid = *peer_dcid;
  ch->cur_remote_dcid = *peer_scid;
  if (!krvn_quic_tx_packetiser_set_peer(ch->txp, &ch->cur_peer_addr) ||
      !krvn_quic_tx_packetiser_set_cur_dcid(ch->txp, &ch->cur_remote_dcid) ||
      !krvn_quic_tx_packetiser_set_cur_scid(ch->txp, &ch->cur_local_cid))
    return 0;
  krvn_quic_tx_packetiser_set_event_log_cb(ch->txp, ch_get_qlog_cb, ch);
  if (!krvn_quic_provide_initial_secret(ch_libctx(ch), ch_propq(ch), &ch->init_dcid, 1, &ch->qrx->sink,
                                        &ch->qtx->sink))
    return 0;
  // Later datagrams of the client that still carry its first destination
  // ID find this channel.
  if (!krvn_quic_lcidm_add_odcid(ch->lcidm, ch, &ch->init_dcid)) return 0;
  ch_record_state_transition(ch, QUIC_CHANNEL_STATE_ACTIVE);
  return 1;
}
