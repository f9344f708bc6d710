// The control frame queue of one QUIC connection: frames encoded
// elsewhere (RETIRE_CONNECTION_ID, PATH_RESPONSE, ...) waiting to be sent
// in a packet-number space, highest priority first, then held while the
// packet that carried them is in flight. The queue never copies or
// encodes a frame: an item keeps the caller's bytes and a callback that
// releases them.
//
// An item is new (waiting), transmitted (in a packet whose fate is not
// known) or free (recycled, kept until the queue is freed). A reliable
// item goes back to waiting when its packet is lost and is released when
// it is acknowledged; an unreliable one is released when lost.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_CFQ_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_CFQ_H

#include <cstddef>
#include <cstdint>

struct QUIC_CFQ;

// What callers see of an item: two links the queue never touches, with
// which a packet record chains the items it carried.
struct QUIC_CFQ_ITEM {
  QUIC_CFQ_ITEM *pkt_prev, *pkt_next;
};

#define QUIC_CFQ_STATE_FREE (-1)
#define QUIC_CFQ_STATE_NEW 0
#define QUIC_CFQ_STATE_TX 1

// The frame is not sent again when its packet is lost.
#define QUIC_CFQ_ITEM_FLAG_UNRELIABLE (1U << 0)

// Keeps priority as it is in krvn_quic_cfq_mark_lost.
#define QUIC_CFQ_PRIORITY_KEEP UINT32_MAX

typedef void(cfq_free_cb)(unsigned char *buf, size_t buf_len, void *arg);

QUIC_CFQ *krvn_quic_cfq_new(void);
// Releases the bytes of every item still held, then frees the items.
void krvn_quic_cfq_free(QUIC_CFQ *cfq);

// The queue owns encoded from here on (released through free_cb, which
// may be null). Null when no item can be had; the bytes are then still
// the caller's.
QUIC_CFQ_ITEM *krvn_quic_cfq_add_frame(QUIC_CFQ *cfq, uint32_t priority, uint32_t pn_space, uint64_t frame_type,
                                       uint32_t flags, unsigned char *encoded, size_t encoded_len,
                                       cfq_free_cb *free_cb, void *free_cb_arg);

// Each does nothing for an item in a state it does not apply to.
void krvn_quic_cfq_mark_tx(QUIC_CFQ *cfq, QUIC_CFQ_ITEM *item);
void krvn_quic_cfq_mark_lost(QUIC_CFQ *cfq, QUIC_CFQ_ITEM *item, uint32_t priority);
void krvn_quic_cfq_release(QUIC_CFQ *cfq, QUIC_CFQ_ITEM *item);

// The waiting items of one space in the order they are to be sent.
QUIC_CFQ_ITEM *krvn_quic_cfq_get_priority_head(const QUIC_CFQ *cfq, uint32_t pn_space);
QUIC_CFQ_ITEM *krvn_quic_cfq_item_get_priority_next(const QUIC_CFQ_ITEM *item, uint32_t pn_space);

uint64_t krvn_quic_cfq_item_get_frame_type(const QUIC_CFQ_ITEM *item);
const unsigned char *krvn_quic_cfq_item_get_encoded(const QUIC_CFQ_ITEM *item);
size_t krvn_quic_cfq_item_get_encoded_len(const QUIC_CFQ_ITEM *item);
int krvn_quic_cfq_item_get_state(const QUIC_CFQ_ITEM *item);
uint32_t krvn_quic_cfq_item_get_pn_space(const QUIC_CFQ_ITEM *item);
int krvn_quic_cfq_item_is_unreliable(const QUIC_CFQ_ITEM *item);

#endif
