// The legacy state of the built-in AES records, shared by their files.
#ifndef QUORIX_CRYPTO_EVP_E_AES_LOCAL_H
#define QUORIX_CRYPTO_EVP_E_AES_LOCAL_H

#include <climits>
#include <cstdint>

#include "include/internal/err.h"
#include "include/internal/evp_cipher.h"
#include "include/korvane/aes.h"
#include "include/korvane/evperr.h"
#include "include/korvane/modes.h"

// The classic modes: one schedule and the routines of the path that built
// it (the CBC routine for CBC records only).
struct EVP_AES_KEY {
  AES_KEY ks;
  block128_f block;
  cbc128_f cbc;
};

// XTS: a set data-key pointer marks the key as given, a set tweak-key
// pointer the IV; both point into this record's own schedules.
struct EVP_AES_XTS_CTX {
  AES_KEY ks1;
  AES_KEY ks2;
  XTS128_CONTEXT xts;
};

// Key wrap: iv is the context's IV once one was given, else null for the
// wrap routine's standard initial value.
struct EVP_AES_WRAP_CTX {
  AES_KEY ks;
  unsigned char *iv;
};


// ---- the authenticated modes (GCM, CCM, OCB) ----

// GCM: iv points at the context's own IV until a length above 16 bytes
// needs a buffer of its own; tag_len is -1 while no tag is known and
// tls_aad_len -1 while no TLS record is pending.
struct EVP_AES_GCM_CTX {
  AES_KEY ks;
  int key_set;
  int iv_set;
  GCM128_CONTEXT gcm;
  unsigned char *iv;
  int ivlen;
  int taglen;
  int iv_gen;
  int tls_aad_len;
  uint64_t tls_enc_records;
};

// CCM: L and M reach the CCM state at the next key set-up.
struct EVP_AES_CCM_CTX {
  AES_KEY ks;
  int key_set;
  int iv_set;
  int tag_set;
  int len_set;
  int L;
  int M;
  int tls_aad_len;
  CCM128_CONTEXT ccm;
};

// OCB: partial blocks of data and of AAD wait in their buffers so that the
// OCB routines see whole blocks until the final call.
struct EVP_AES_OCB_CTX {
  AES_KEY ksenc;
  AES_KEY ksdec;
  int key_set;
  int iv_set;
  OCB128_CONTEXT ocb;
  unsigned char *iv;
  unsigned char tag[16];
  unsigned char data_buf[16];
  unsigned char aad_buf[16];
  int data_buf_len;
  int aad_buf_len;
  int ivlen;
  int taglen;
};

// The key bits of a context's key length for an authenticated record's
// set-up: 0 with "invalid key length" raised when there is no length, and
// a length no schedule takes left for the schedule routine to refuse.
inline int aes_aead_key_bits(const EVP_CIPHER_CTX *ctx) {
  if (ctx->key_len <= 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
    return 0;
  }
  return ctx->key_len > INT_MAX / 8 ? 1 : ctx->key_len * 8;
}

// The flag word the three families share beside their mode numbers.
constexpr uint32_t kAesAeadFlags = EVP_CIPH_FLAG_AEAD_CIPHER | EVP_CIPH_FLAG_CUSTOM_CIPHER |
                                   EVP_CIPH_CUSTOM_IV_LENGTH | EVP_CIPH_CUSTOM_COPY | EVP_CIPH_CTRL_INIT |
                                   EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CUSTOM_IV;

// A TLS record as the GCM and CCM records take it: the 13-byte header given
// by control 22, then an 8-byte explicit IV, the payload and the tag.
constexpr int kAesTlsHeader = 13;
constexpr int kAesTlsExplicitIv = 8;

// Rewrites the header's record length to the payload length the AAD must
// state: less the explicit IV and, when decrypting, the tag. -1 (header
// left as given) for a record too short to hold them.
inline int aes_tls_payload_length(unsigned char *header, int enc, int tag_len) {
  int len = (header[kAesTlsHeader - 2] << 8) | header[kAesTlsHeader - 1];
  if (len < kAesTlsExplicitIv) return -1;
  len -= kAesTlsExplicitIv;
  if (enc == 0) {
    if (len < tag_len) return -1;
    len -= tag_len;
  }
  header[kAesTlsHeader - 2] = static_cast<unsigned char>(len >> 8);
  header[kAesTlsHeader - 1] = static_cast<unsigned char>(len);
  return len;
}

#endif
