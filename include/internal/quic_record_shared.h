// The four encryption levels of one direction of the QUIC record layer:
// traffic secrets installed per level, the AEAD keys, IVs and header
// protection derived from them, the two key slots of the 1-RTT level that
// carry a key update, the packet-protection suites, and the Initial
// secrets derived from the client's first destination connection ID.
//
// The receiving and the sending record layer each embed one set; their
// owner serialises every call.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_RECORD_SHARED_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_RECORD_SHARED_H

#include <cstddef>
#include <cstdint>

#include "include/internal/quic_types.h"
#include "include/internal/quic_wire_pkt.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"

#define KRVN_QUIC_ENC_LEVEL_INITIAL 0u
#define KRVN_QUIC_ENC_LEVEL_HANDSHAKE 1u
#define KRVN_QUIC_ENC_LEVEL_0RTT 2u
#define KRVN_QUIC_ENC_LEVEL_1RTT 3u
#define KRVN_QUIC_ENC_LEVEL_NUM 4u

#define KRVN_QRL_SUITE_AES128GCM 1u
#define KRVN_QRL_SUITE_AES256GCM 2u
#define KRVN_QRL_SUITE_CHACHA20POLY1305 3u

// Room for the longest secret and the longest IV of any suite.
#define KRVN_QRL_MAX_SECRET_LEN 64
#define KRVN_QRL_MAX_IV_LEN 16

// The state of a level.
enum : uint8_t {
  EL_STATE_NONE = 0,       // no secret yet
  EL_STATE_READY = 1,      // keys in place; receiving 1-RTT: current and next key
  EL_STATE_UPDATING = 2,   // receiving 1-RTT: the peer updated, the old key is still held
  EL_STATE_COOLDOWN = 3,   // receiving 1-RTT: old key gone, no update until the next key is ready
  EL_STATE_DISCARDED = 4,  // keys gone for good
};

// key_epoch counts key updates from the initial key phase; its low bit is
// the current key phase and, receiving, the slot of the current key. The
// sending side always encrypts with slot 0 and replaces it in place.
struct QRL_ENC_LEVEL {
  QUIC_HDR_PROTECTOR hpr;
  EVP_MD *md;
  EVP_CIPHER_CTX *cctx[2];
  KRVN_LIB_CTX *libctx;  // borrowed
  const char *propq;     // borrowed
  uint64_t key_epoch;
  uint64_t op_count;  // packets sent under the current key
  uint32_t suite_id;
  uint32_t tag_len;
  uint8_t state;
  uint8_t is_tx;
  unsigned char iv[2][KRVN_QRL_MAX_IV_LEN];
  unsigned char ku[KRVN_QRL_MAX_SECRET_LEN];  // the secret of the next key generation
};

struct QRL_ENC_LEVEL_SET {
  QRL_ENC_LEVEL el[KRVN_QUIC_ENC_LEVEL_NUM];
};

// ---- the suites ----

const char *krvn_qrl_get_suite_cipher_name(uint32_t suite_id);
const char *krvn_qrl_get_suite_md_name(uint32_t suite_id);
uint32_t krvn_qrl_get_suite_secret_len(uint32_t suite_id);
uint32_t krvn_qrl_get_suite_cipher_key_len(uint32_t suite_id);
uint32_t krvn_qrl_get_suite_cipher_iv_len(uint32_t suite_id);
uint32_t krvn_qrl_get_suite_cipher_tag_len(uint32_t suite_id);
uint32_t krvn_qrl_get_suite_hdr_prot_key_len(uint32_t suite_id);
uint32_t krvn_qrl_get_suite_hdr_prot_cipher_id(uint32_t suite_id);
// Packets one key may encrypt; packets that may fail authentication.
uint64_t krvn_qrl_get_suite_max_pkt(uint32_t suite_id);
uint64_t krvn_qrl_get_suite_max_forged_pkt(uint32_t suite_id);

// ---- the levels ----

// Null for a level above 3; with require_ready also unless keys are present.
QRL_ENC_LEVEL *krvn_qrl_enc_level_set_get(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, int require_ready);
// 0 before a secret, 1 with keys, -1 once discarded.
int krvn_qrl_enc_level_set_have_el(QRL_ENC_LEVEL_SET *els, uint32_t enc_level);
// Whether a slot holds a key in the given state: states 1 and 2 both slots
// of 1-RTT and slot 0 elsewhere, state 3 the current slot, else none.
int krvn_qrl_enc_level_set_has_keyslot(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, unsigned char tgt_state,
                                       size_t keyslot);
// Installs a traffic secret. With md null the suite's digest is fetched;
// a given md becomes the level's reference on success and stays the
// caller's on failure. A failure leaves the level without keys, so the
// secret can be installed again.
int krvn_qrl_enc_level_set_provide_secret(QRL_ENC_LEVEL_SET *els, KRVN_LIB_CTX *libctx, const char *propq,
                                          uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                                          const unsigned char *secret, size_t secret_len,
                                          unsigned char init_key_phase_bit, int is_tx);
// 1-RTT only. Receiving: the peer's update was seen, the next key is in
// use. Sending: the next key replaces the current one.
int krvn_qrl_enc_level_set_key_update(QRL_ENC_LEVEL_SET *els, uint32_t enc_level);
// The old key is dropped and the cooldown begins.
int krvn_qrl_enc_level_set_key_update_done(QRL_ENC_LEVEL_SET *els, uint32_t enc_level);
// The key after the current one is made ready.
int krvn_qrl_enc_level_set_key_cooldown_done(QRL_ENC_LEVEL_SET *els, uint32_t enc_level);
// The AEAD nonce of packet pn under a key slot: the slot's IV with its last
// eight bytes xored with pn, most significant first; 0 when the slot's
// context has no IV of 8 to 16 bytes.
int krvn_qrl_enc_level_nonce(const QRL_ENC_LEVEL *el, size_t keyslot, uint64_t pn,
                             unsigned char nonce[KRVN_QRL_MAX_IV_LEN]);
// The level of an encrypted packet type, -1 for Retry, Version
// Negotiation and unknown types.
int krvn_qrl_enc_level_of_pkt_type(unsigned int pkt_type);
// Frees the level's keys for good.
void krvn_qrl_enc_level_set_discard(QRL_ENC_LEVEL_SET *els, uint32_t enc_level);

// ---- derivations ----

// HKDF-Extract with the digest md into out_len bytes.
int krvn_quic_hkdf_extract(KRVN_LIB_CTX *libctx, const char *propq, const EVP_MD *md, const unsigned char *salt,
                           size_t salt_len, const unsigned char *ikm, size_t ikm_len, unsigned char *out,
                           size_t out_len);

// The record layers' message callback (write_p 0 received, 1 sent) and
// its content types of a datagram, of a packet header, and of frames: a
// whole frame, the header of a frame whose data is reported elsewhere
// (STREAM, CRYPTO), and padding.
#define KRVN_SSL3_RT_QUIC_DATAGRAM 512
#define KRVN_SSL3_RT_QUIC_PACKET 513
#define KRVN_SSL3_RT_QUIC_FRAME_FULL 514
#define KRVN_SSL3_RT_QUIC_FRAME_HEADER 515
#define KRVN_SSL3_RT_QUIC_FRAME_PADDING 516

typedef void (*krvn_qrl_msg_cb_fn)(int write_p, int version, int content_type, const void *buf, size_t len, SSL *ssl,
                                   void *arg);

// What a record layer offers to take a secret for one of its levels; the
// receiving and the sending layer each implement it over their own set,
// with the digest handed over as krvn_qrl_enc_level_set_provide_secret
// takes it.
struct QRL_SECRET_SINK {
  int (*provide_secret)(QRL_SECRET_SINK *sink, uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                        const unsigned char *secret, size_t secret_len);
};

// Installs the Initial secrets of a connection whose client sent its first
// Initial to dst_conn_id: the receiving layer first, then the sending one;
// either may be null.
int krvn_quic_provide_initial_secret(KRVN_LIB_CTX *libctx, const char *propq, const QUIC_CONN_ID *dst_conn_id,
                                     int is_server, QRL_SECRET_SINK *qrx, QRL_SECRET_SINK *qtx);

#endif
