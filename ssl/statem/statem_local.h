// What the handshake's own files share: the framing of handshake messages
// and the transcript that follows them (statem_lib*.cc), and the choice of
// the protocol version (statem_versions.cc).
#ifndef QUORIX_SSL_STATEM_STATEM_LOCAL_H
#define QUORIX_SSL_STATEM_STATEM_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"

extern "C" {

// ---- the driver ----

// The eight role functions of one role, as the driver calls them.
struct krvn_statem_roles {
  int (*write_transition)(SSL_CONNECTION *s);
  int (*pre_work)(SSL_CONNECTION *s, int wst);
  int (*construct_message)(SSL_CONNECTION *s, krvn_construct_fn *confunc, int *mt);
  int (*post_work)(SSL_CONNECTION *s, int wst);
  int (*read_transition)(SSL_CONNECTION *s, int mt);
  size_t (*max_message_size)(SSL_CONNECTION *s);
  int (*process_message)(SSL_CONNECTION *s, PACKET *pkt);
  int (*post_process_message)(SSL_CONNECTION *s, int wst);
};
// Information-callback events of the handshake: start and done, and the
// loop and exit of either role.
constexpr int KRVN_CB_HANDSHAKE_START = 0x10;
constexpr int KRVN_CB_HANDSHAKE_DONE = 0x20;
constexpr int KRVN_CB_LOOP = 0x01;
constexpr int KRVN_CB_EXIT = 0x02;
constexpr int KRVN_ST_CONNECT = 0x1000;
constexpr int KRVN_ST_ACCEPT = 0x2000;

// The server's set for a nonzero flag, else the client's.
const krvn_statem_roles *krvn_statem_role_functions(int server);

// ---- framing and transcript ----

// Closes the message the driver built (every type but the ChangeCipherSpec
// pseudo type has an open 24-bit length) and makes it the pending write.
int tls_close_construct_packet(SSL_CONNECTION *s, WPACKET *pkt, int htype);
// Writes the pending message as records of the content type (22 or 20):
// 1 all written, 0 part of it (call again), -1 failed.
int ssl3_do_write(SSL_CONNECTION *s, int type);
// The do-write operation of the TLS operations records: ssl3_do_write
// with content type 22.
int ssl3_handshake_write(SSL_CONNECTION *s);
// 1 when a whole header (or a ChangeCipherSpec, type 257) is in, 0 when
// the read would block or failed.
int tls_get_message_header(SSL_CONNECTION *s, int *mt);
// 1 when the whole body is in and in the transcript, 0 otherwise (length 0).
int tls_get_message_body(SSL_CONNECTION *s, size_t *len);
// The expected peer Finished value, computed before the Finished is read.
int ssl3_take_mac(SSL_CONNECTION *s);
// Restarts the transcript with the message_hash message of the given hash
// (null: the current transcript's), then the HelloRetryRequest and the
// current message when they are given.
int create_synthetic_message_hash(SSL_CONNECTION *s, const unsigned char *hashval, size_t hashlen,
                                  const unsigned char *hrr, size_t hrrlen);
// The size of the handshake digest (set in *md), or 0 after a fatal
// internal error when the suite names none.
size_t handshake_md_size(SSL_CONNECTION *s, const EVP_MD **md);
// The transcript digest kept across post-handshake authentication.
int tls13_save_handshake_digest_for_pha(SSL_CONNECTION *s);
int tls13_restore_handshake_digest_for_pha(SSL_CONNECTION *s);
// Opens a handshake: transcript, extension flags, version range, ciphers,
// statistics. 1, or 0 after a fatal error.
int tls_setup_handshake(SSL_CONNECTION *s);
// Closes a handshake; clearbufs frees the message buffer (TLS) and the
// buffering stream; stop 0 stays in init. A WORK value.
int tls_finish_handshake(SSL_CONNECTION *s, int wst, int clearbufs, int stop);

// ---- protocol versions ----

// A row of a version table: the version and its fixed-version methods
// (null: the role cannot use the row).
struct version_info {
  int version;
  const SSL_METHOD *(*cmeth)(void);
  const SSL_METHOD *(*smeth)(void);
};
// Highest version first, ended by a row of version 0.
extern const version_info tls_version_table[];
extern const version_info dtls_version_table[];

// 0 equal, -1 a older than b, 1 a newer (DTLS numbers run downwards).
int ssl_version_cmp(const SSL_CONNECTION *s, int versiona, int versionb);
// The enabled range: 0, or a reason code.
int ssl_get_min_max_version(const SSL_CONNECTION *s, int *min_version, int *max_version, int *real_max);
// The version a client offers: 0, or a reason code.
int ssl_set_client_hello_version(SSL_CONNECTION *s);
// Takes the ServerHello's version (supported_versions among the collected
// extensions): 1, or 0 after a fatal error with the old version back.
int ssl_choose_client_version(SSL_CONNECTION *s, int version, RAW_EXTENSION *extensions);
// Picks the version for a ClientHello: 0, or a reason code for the
// caller's fatal error. *dgrd gets a DOWNGRADE_* value.
int ssl_choose_server_version(SSL_CONNECTION *s, CLIENTHELLO_MSG *hello, int *dgrd);
// 1 when the version is enabled for the connection's role; *meth (when
// asked) gets its method.
int ssl_version_supported(const SSL_CONNECTION *s, int version, const SSL_METHOD **meth);
// 1 when the connection runs at the highest version its default method
// enables.
int ssl_check_version_downgrade(SSL_CONNECTION *s);

// ---- DTLS handshake messages ----

// The whole next message, its header rebuilt as if it came in one piece,
// body at init_msg: 1, or 0 when the read would block or failed.
int dtls_get_message(SSL_CONNECTION *s, int *mt);
// Its body into the transcript: 1, or 0 (length 0).
int dtls_get_message_body(SSL_CONNECTION *s, size_t *len);
// Writes the pending message as records of the type, in fragments that fit
// the path MTU: 1 all written, 0 nothing to write, below 0 failed or would
// block.
int dtls1_do_write(SSL_CONNECTION *s, uint8_t type);
// The DTLS operations records' header, closing and write operations; the
// closing keeps the message for retransmission (not a HelloVerifyRequest).
int dtls1_set_handshake_header(SSL_CONNECTION *s, WPACKET *pkt, int htype);
int dtls1_close_construct_packet(SSL_CONNECTION *s, WPACKET *pkt, int htype);
int dtls1_handshake_write(SSL_CONNECTION *s);
// The ChangeCipherSpec body: empty, but for the pre-standard version its
// sequence number.
int dtls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *pkt);
// The flight kept for retransmission: a sent message queued under
// dtls1_get_queue_priority (a ChangeCipherSpec just before the Finished of
// the same sequence), one sent again under its key, all of them in order
// (1, or -1 at the first failure).
int dtls1_buffer_message(SSL_CONNECTION *s, int is_ccs);
int dtls1_get_queue_priority(unsigned short seq, int is_ccs);
int dtls1_retransmit_message(SSL_CONNECTION *s, unsigned short seq, int *found);
int dtls1_retransmit_buffered_messages(SSL_CONNECTION *s);
// What a failed handshake read means: the code, or the timeout's outcome.
int dtls1_read_failed(SSL_CONNECTION *s, int code);
// The outgoing header; a new message (offset 0) takes the next sequence.
void dtls1_set_message_header(SSL_CONNECTION *s, unsigned char type, size_t len, size_t frag_off, size_t frag_len);
// The 12 header bytes parsed (every other field zero), and a fragment's
// lengths checked and the message buffer made ready for its message.
void dtls1_get_message_header(const unsigned char *data, struct hm_header_st *msg_hdr);
int dtls1_preprocess_fragment(SSL_CONNECTION *s, struct hm_header_st *msg_hdr);
// A fragment record with a body of frag_len bytes and, with reassembly, a
// zeroed bit map of them; null when memory runs out.
struct hm_fragment *dtls1_hm_fragment_new(size_t frag_len, int reassembly);

}  // extern "C"

namespace krvn::ssl {

// The information callback: the connection's, else its context's.
inline krvn_ssl_info_cb info_callback_of(const SSL_CONNECTION *s) {
  return s->info_callback != nullptr ? s->info_callback : s->ssl.ctx->info_callback;
}

// Both Finished values of a handshake are not yet recorded.
inline bool first_handshake(const SSL_CONNECTION *s) {
  return s->s3.tmp.finish_md_len == 0 || s->s3.tmp.peer_finish_md_len == 0;
}

inline bool is_dtls_connection(const SSL_CONNECTION *s) { return method_is_dtls(method_of(s)); }

}  // namespace krvn::ssl

#endif
