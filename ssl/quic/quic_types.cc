// Random connection IDs.
#include "include/internal/quic_types.h"

#include "include/internal/err.h"
#include "include/korvane/rand.h"

// Fills a connection ID with len random bytes; an excessive len fails with cid untouched, a
// generator failure raises an error and zeroes id_len.
int krvn_quic_gen_rand_conn_id(KRVN_LIB_CTX *libctx, size_t len, QUIC_CONN_ID *cid) {
  if (len > KRVN_QUIC_MAX_CONN_ID_LEN) return 0;
  cid->id_len = static_cast<uint8_t>(len);
  if (RAND_bytes_ex(libctx, cid->id, len, static_cast<unsigned int>(len * 8)) != 1) {
    ERR_raise(ERR_LIB_SSL, ERR_R_RAND_LIB);
    cid->id_len = 0;
    return 0;
  }
  return 1;
}
