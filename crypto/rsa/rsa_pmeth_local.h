// What the two files of the RSA key-operation records share: the settings
// a key context keeps for its RSA or RSA-PSS operations, and the control
// entries the records name.
#ifndef QUORIX_CRYPTO_RSA_RSA_PMETH_LOCAL_H
#define QUORIX_CRYPTO_RSA_RSA_PMETH_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"

struct RSA_PKEY_CTX {
  int nbits;
  BIGNUM *pub_exp;
  int primes;
  int gentmp[2];
  int pad_mode;
  const EVP_MD *md;
  const EVP_MD *mgf1md;
  int saltlen;
  // -1: the key sets no PSS restriction; otherwise its smallest salt.
  int min_saltlen;
  // Modulus-sized, made on first need; it holds padded and recovered
  // blocks, so it is wiped before it goes.
  unsigned char *tbuf;
  size_t tbuf_len;
  unsigned char *oaep_label;
  size_t oaep_labellen;
  int implicit_rejection;
};

namespace krvn::rsa_pmeth {

inline RSA_PKEY_CTX *data_of(const EVP_PKEY_CTX *ctx) { return static_cast<RSA_PKEY_CTX *>(ctx->data); }

inline bool is_pss(const EVP_PKEY_CTX *ctx) { return ctx->pmeth->pkey_id == EVP_PKEY_RSA_PSS; }

inline bool is_restricted(const RSA_PKEY_CTX *rctx) { return rctx->min_saltlen != -1; }

// A digest's identifier; no digest is none of them.
inline int nid_of(const EVP_MD *md) { return md != nullptr ? EVP_MD_get_type(md) : 0; }

}  // namespace krvn::rsa_pmeth

extern "C" {

int pkey_rsa_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2);
int pkey_rsa_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value);
}

#endif
