// The timestamp and log records and the pieces of its codec that the verifier,
// the printer and the TLS library share: the completeness tests, the signature
// part on its own, and base64 fields decoded to bytes.
#ifndef QUORIX_INTERNAL_CT_H
#define QUORIX_INTERNAL_CT_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/ct.h"

// The version, entry type and source are kept as plain integers: a
// version read from the wire or a source a caller names may lie outside
// their enumerations.
struct sct_st {
  int version;
  // The whole received timestamp, kept only for versions this code cannot
  // read, so that it can be passed on unchanged.
  unsigned char *sct;
  size_t sct_len;
  unsigned char *log_id;
  size_t log_id_len;
  uint64_t timestamp;
  unsigned char *ext;
  size_t ext_len;
  unsigned char hash_alg;
  unsigned char sig_alg;
  unsigned char *sig;
  size_t sig_len;
  int entry_type;
  int source;
  sct_validation_status_t validation_status;
};

// v1, SHA-256 with RSA or ECDSA, and a non-empty signature.
int SCT_signature_is_complete(const SCT *sct);
// Version known and set; a v1 one also has its log ID and whole signature.
int SCT_is_complete(const SCT *sct);

// The signature part: hash byte, signature byte, 2-byte length, signature.
// The reader returns the bytes consumed and the writer the bytes written
// (the writer's out pointer as for i2o_SCT); -1 on failure.
int o2i_SCT_signature(SCT *sct, const unsigned char **in, size_t len);
int i2o_SCT_signature(const SCT *sct, unsigned char **out);

struct ctlog_st {
  KRVN_LIB_CTX *libctx;  // not owned
  char *propq;
  char *name;
  unsigned char log_id[32];
  EVP_PKEY *public_key;
};

struct ctlog_store_st {
  KRVN_LIB_CTX *libctx;  // not owned
  char *propq;
  KORVANE_STACK_OF(CTLOG) * logs;
};

// Decodes base64 text into a fresh buffer: the decoded length, 0 for empty
// text (no buffer), -1 on failure.
int ct_base64_decode(const char *in, unsigned char **out);

#endif
