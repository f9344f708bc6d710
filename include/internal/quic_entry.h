// The seam between the TLS front ends and the QUIC layer: every operation
// a public TLS call hands a QUIC connection (type tag 1) or QUIC stream
// object (type tag 2) to, with the arguments unchanged and the result
// returned as it comes.
//
// The front ends call the krvn_quic_* functions; each goes through the
// table of operations in force for the opener. Until the QUIC layer
// installs its own table, the table in force runs only the object checks
// and fails every call: a null object records "passed a null parameter",
// a stream object at a connection-only operation "conn use only", any
// other object "internal error" (no QUIC layer is there to answer).
//
// A network-BIO setter that answers 0 has not taken the BIO; the front
// end, which owns it either way, frees it.
#ifndef QUORIX_INCLUDE_INTERNAL_QUIC_ENTRY_H
#define QUORIX_INCLUDE_INTERNAL_QUIC_ENTRY_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/ssl.h"

// Whether an operation refuses stream objects ("conn use only").
#define KRVN_QUIC_ANY false
#define KRVN_QUIC_CONN_ONLY true

// One line per operation: result type, name, parameters, the same as
// arguments, the failure value the object checks give, and the objects it
// takes. The first parameter is always the object s.
#define KRVN_QUIC_ENTRIES(X)                                                                                         \
  X(SSL *, accept_stream, (SSL * s, uint64_t flags), (s, flags), nullptr, KRVN_QUIC_CONN_ONLY)                       \
  X(int, conn_get_blocking_mode, (SSL * s), (s), -1, KRVN_QUIC_ANY)                                                  \
  X(BIO *, conn_get_net_rbio, (const SSL *s), (s), nullptr, KRVN_QUIC_ANY)                                           \
  X(BIO *, conn_get_net_wbio, (const SSL *s), (s), nullptr, KRVN_QUIC_ANY)                                           \
  X(int, conn_set0_net_rbio, (SSL * s, BIO *bio), (s, bio), 0, KRVN_QUIC_ANY)                                        \
  X(int, conn_set0_net_wbio, (SSL * s, BIO *bio), (s, bio), 0, KRVN_QUIC_ANY)                                        \
  X(int, conn_set_blocking_mode, (SSL * s, int blocking), (s, blocking), 0, KRVN_QUIC_ANY)                           \
  X(int, conn_set_initial_peer_addr, (SSL * s, const BIO_ADDR *peer_addr), (s, peer_addr), 0, KRVN_QUIC_ANY)         \
  X(int, conn_shutdown, (SSL * s, uint64_t flags, const SSL_SHUTDOWN_EX_ARGS *args, size_t args_len),                \
    (s, flags, args, args_len), -1, KRVN_QUIC_CONN_ONLY)                                                             \
  X(int, conn_stream_conclude, (SSL * s, uint64_t flags), (s, flags), 0, KRVN_QUIC_ANY)                              \
  X(SSL *, conn_stream_new, (SSL * s, uint64_t flags), (s, flags), nullptr, KRVN_QUIC_CONN_ONLY)                     \
  X(int, do_handshake, (SSL * s), (s), -1, KRVN_QUIC_ANY)                                                            \
  X(SSL *, get0_connection, (SSL * s), (s), nullptr, KRVN_QUIC_ANY)                                                  \
  X(size_t, get_accept_stream_queue_len, (SSL * s), (s), 0, KRVN_QUIC_CONN_ONLY)                                     \
  X(int, get_conn_close_info, (SSL * s, SSL_CONN_CLOSE_INFO *info, size_t info_len), (s, info, info_len), -1,        \
    KRVN_QUIC_CONN_ONLY)                                                                                             \
  X(int, get_error, (const SSL *s, int i), (s, i), 0, KRVN_QUIC_ANY)                                                 \
  X(int, get_event_timeout, (SSL * s, struct timeval *tv, int *is_infinite), (s, tv, is_infinite), 0, KRVN_QUIC_ANY) \
  X(int, get_net_read_desired, (SSL * s), (s), 0, KRVN_QUIC_ANY)                                                     \
  X(int, get_net_write_desired, (SSL * s), (s), 0, KRVN_QUIC_ANY)                                                    \
  X(uint64_t, get_options, (const SSL *s), (s), 0, KRVN_QUIC_ANY)                                                    \
  X(uint64_t, set_options, (SSL * s, uint64_t options), (s, options), 0, KRVN_QUIC_ANY)                              \
  X(uint64_t, clear_options, (SSL * s, uint64_t options), (s, options), 0, KRVN_QUIC_ANY)                            \
  X(int, get_rpoll_descriptor, (SSL * s, BIO_POLL_DESCRIPTOR *desc), (s, desc), 0, KRVN_QUIC_ANY)                    \
  X(int, get_wpoll_descriptor, (SSL * s, BIO_POLL_DESCRIPTOR *desc), (s, desc), 0, KRVN_QUIC_ANY)                    \
  X(int, get_shutdown, (const SSL *s), (s), 0, KRVN_QUIC_CONN_ONLY)                                                  \
  X(uint64_t, get_stream_id, (SSL * s), (s), UINT64_MAX, KRVN_QUIC_ANY)                                              \
  X(int, get_stream_read_error_code, (SSL * s, uint64_t *app_error_code), (s, app_error_code), -1, KRVN_QUIC_ANY)    \
  X(int, get_stream_write_error_code, (SSL * s, uint64_t *app_error_code), (s, app_error_code), -1, KRVN_QUIC_ANY)   \
  X(int, get_stream_read_state, (SSL * s), (s), 0, KRVN_QUIC_ANY)                                                    \
  X(int, get_stream_write_state, (SSL * s), (s), 0, KRVN_QUIC_ANY)                                                   \
  X(int, get_stream_type, (SSL * s), (s), SSL_STREAM_TYPE_NONE, KRVN_QUIC_ANY)                                       \
  X(int, get_value_uint, (SSL * s, uint32_t class_, uint32_t id, uint64_t *value), (s, class_, id, value), 0,        \
    KRVN_QUIC_ANY)                                                                                                   \
  X(int, handle_events, (SSL * s), (s), 0, KRVN_QUIC_ANY)                                                            \
  X(int, has_pending, (const SSL *s), (s), 0, KRVN_QUIC_ANY)                                                         \
  X(int, is_stream_local, (SSL * s), (s), -1, KRVN_QUIC_ANY)                                                         \
  X(int, key_update, (SSL * s, int update_type), (s, update_type), 0, KRVN_QUIC_CONN_ONLY)                           \
  X(SSL *, set_connect_state, (SSL * s), (s), nullptr, KRVN_QUIC_ANY)                                                \
  X(SSL *, set_accept_state, (SSL * s), (s), nullptr, KRVN_QUIC_ANY)                                                 \
  X(int, set_default_stream_mode, (SSL * s, uint32_t mode), (s, mode), 0, KRVN_QUIC_CONN_ONLY)                       \
  X(int, set_incoming_stream_policy, (SSL * s, int policy, uint64_t aec), (s, policy, aec), 0, KRVN_QUIC_CONN_ONLY)  \
  X(int, set_value_uint, (SSL * s, uint32_t class_, uint32_t id, uint64_t value), (s, class_, id, value), 0,         \
    KRVN_QUIC_ANY)                                                                                                   \
  X(int, stream_reset, (SSL * s, const SSL_STREAM_RESET_ARGS *args, size_t args_len), (s, args, args_len), 0,        \
    KRVN_QUIC_ANY)                                                                                                   \
  X(int, want, (const SSL *s), (s), 1 /* nothing */, KRVN_QUIC_ANY)                                                  \
  X(int, write_flags, (SSL * s, const void *buf, size_t len, uint64_t flags, size_t *written),                       \
    (s, buf, len, flags, written), 0, KRVN_QUIC_ANY)

#define KRVN_QUIC_MEMBER_(ret, name, params, args, failure, objects) ret(*name) params;

// The operations of one QUIC layer; every member is set.
struct krvn_quic_entries {
  KRVN_QUIC_ENTRIES(KRVN_QUIC_MEMBER_)
  // Takes no object: a QUIC connection never has a key update pending.
  int (*get_key_update_type)(void);
};

#undef KRVN_QUIC_MEMBER_

#define KRVN_QUIC_DECLARE_(ret, name, params, args, failure, objects) ret krvn_quic_##name params;

extern "C" {

KRVN_QUIC_ENTRIES(KRVN_QUIC_DECLARE_)
int krvn_quic_get_key_update_type(void);

// Puts a table in force for this opener and returns the one it replaces;
// null restores the table that answers with the object checks alone.
const krvn_quic_entries *krvn_quic_install_entries(const krvn_quic_entries *entries);

}  // extern "C"

#undef KRVN_QUIC_DECLARE_

#endif
