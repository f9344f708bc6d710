// The record-layer method a QUIC shim installs in its TLS connection, and
// the record layer it makes: one per direction and protection level, as
// the connection makes them for TLS. Instead of records it moves
// handshake bytes through the shim's CRYPTO callbacks, and instead of
// installing keys it yields each traffic secret.
#ifndef QUORIX_SSL_QUIC_QUIC_TLS_METHOD_H
#define QUORIX_SSL_QUIC_QUIC_TLS_METHOD_H

#include <cstddef>

#include "include/internal/quic_tls.h"
#include "ssl/record/record.h"

typedef void (*krvn_quic_tls_msg_cb_fn)(int write_p, int version, int content_type, const void *buf, size_t len,
                                        void *arg);

struct QUIC_TLS_RL {
  QUIC_TLS *qtls;
  int level;  // KRVN_RECORD_PROTECTION_LEVEL_*
  // The connection's transport stream (a reference): where the retry
  // flags of a write or read that must wait are shown.
  BIO *dummybio;
  // Bytes of the handshake record being written that QUIC took so far.
  size_t written;
  // That record, for the retry.
  KRVN_RECORD_TEMPLATE saved;
  int alert;
  // The record handed out last (0: none), and how much of it is not
  // released yet.
  size_t recread;
  size_t recunreleased;
  krvn_quic_tls_msg_cb_fn msg_callback;
  void *cbarg;
};

// The 25 slots, the 17th (set_in_init) empty.
extern const KRVN_RECORD_METHOD krvn_quic_tls_record_method;

#endif
