// Record protection for TLS 1.0 to 1.2 and DTLS: the keys a layer is made
// with, the record cipher (CBC with or without an explicit IV, stream
// ciphers, the AEADs and the combined cipher-and-MAC ciphers, one record
// or a pipeline of them) and the record MAC over the 13-byte pseudo-header.
//
// A CBC record read with MAC-then-encrypt never has its padding length
// told by timing: the padding and MAC come off through the constant-time
// record routines, and the MAC is computed over the unpadded data by an
// HMAC told the received size ("tls-data-size"), so it hashes the same
// number of blocks whatever the padding was.
#include <cstring>

#include "include/internal/tls_record_cbc.h"
#include "include/korvane/comp.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

constexpr size_t kPseudoHeaderLength = 13;
// The explicit nonce of a TLS GCM or CCM record.
constexpr size_t kAeadExplicitNonce = 8;
constexpr size_t kCcmNonceLength = 12;
constexpr size_t kMaxPadding = 256;
// The digest-context control that rotates a TLSTREE MAC key.
constexpr int kMdCtrlTlsTree = 4;

int setup_failed() { return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL; }

int fatal(TLS_RECORD_LAYER *rl, int reason) { return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, reason), 0; }

bool explicit_iv_version(int version) {
  return version == TLS1_1_VERSION || version == TLS1_2_VERSION || version == DTLS1_BAD_VER ||
         version == DTLS1_VERSION || version == DTLS1_2_VERSION;
}

bool is_aead(const EVP_CIPHER *c) { return (EVP_CIPHER_get_flags(c) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0; }

int mode_of(const EVP_CIPHER_CTX *ctx) {
  const EVP_CIPHER *c = ctx != nullptr ? EVP_CIPHER_CTX_get0_cipher(ctx) : nullptr;
  return c != nullptr ? EVP_CIPHER_get_mode(c) : 0;
}

bool aead_nonce_mode(int mode) { return mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_CCM_MODE; }

void put16(unsigned char *p, size_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

// Sequence (TLS) or epoch and the low six sequence bytes (DTLS), type,
// version and the record's current length.
void pseudo_header(const TLS_RECORD_LAYER *rl, const TLS_RL_RECORD *rec, unsigned char *h) {
  if (rl->isdtls) {
    put16(h, rl->epoch);
    std::memcpy(h + 2, rl->sequence + 2, sizeof(rl->sequence) - 2);
  } else {
    std::memcpy(h, rl->sequence, sizeof(rl->sequence));
  }
  h[8] = static_cast<unsigned char>(rec->type);
  put16(h + 9, static_cast<size_t>(rl->version));
  put16(h + 11, rec->length);
}

int start_mac(TLS_RECORD_LAYER *rl, unsigned char *mackey, size_t mackeylen, int mactype, const EVP_MD *md) {
  EVP_PKEY *key = mactype == EVP_PKEY_HMAC
                      ? EVP_PKEY_new_raw_private_key_ex(rl->libctx, "HMAC", rl->propq, mackey, mackeylen)
                      : EVP_PKEY_new_mac_key(mactype, nullptr, mackey, static_cast<int>(mackeylen));
  const bool ok = key != nullptr && md != nullptr &&
                  EVP_DigestSignInit_ex(rl->md_ctx, nullptr, EVP_MD_get0_name(md), rl->libctx, rl->propq, key,
                                        nullptr) > 0;
  EVP_PKEY_free(key);
  return ok ? 1 : 0;
}

int start_cipher(TLS_RECORD_LAYER *rl, unsigned char *key, unsigned char *iv, size_t ivlen, const EVP_CIPHER *ciph,
                 size_t taglen) {
  EVP_CIPHER_CTX *ctx = rl->enc_ctx;
  const int enc = rl->direction == KRVN_RECORD_DIRECTION_WRITE ? 1 : 0;
  switch (EVP_CIPHER_get_mode(ciph)) {
    case EVP_CIPH_GCM_MODE:
      return EVP_CipherInit_ex(ctx, ciph, nullptr, key, nullptr, enc) > 0 &&
             EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, static_cast<int>(ivlen), iv) > 0;
    case EVP_CIPH_CCM_MODE:
      return EVP_CipherInit_ex(ctx, ciph, nullptr, nullptr, nullptr, enc) > 0 &&
             EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(kCcmNonceLength), nullptr) > 0 &&
             EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taglen), nullptr) > 0 &&
             EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, static_cast<int>(ivlen), iv) > 0 &&
             EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, enc) > 0;
    default:
      return EVP_CipherInit_ex(ctx, ciph, nullptr, key, iv, enc) > 0;
  }
}

// How much of a record ahead of the payload is its own IV.
int set_eivlen(TLS_RECORD_LAYER *rl, const EVP_CIPHER *ciph) {
  rl->eivlen = 0;
  if (!explicit_iv_version(rl->version)) return 1;
  const int mode = EVP_CIPHER_get_mode(ciph);
  if (mode == EVP_CIPH_CBC_MODE) {
    const int n = EVP_CIPHER_CTX_get_iv_length(rl->enc_ctx);
    if (n < 0) return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, SSL_R_LIBRARY_BUG), 0;
    if (n > 1) rl->eivlen = static_cast<size_t>(n);
  } else if (aead_nonce_mode(mode)) {
    rl->eivlen = kAeadExplicitNonce;
  }
  return 1;
}

// A sent CBC record of an explicit-IV version starts with a fresh random
// IV the cipher encrypts in place.
int draw_explicit_ivs(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int ivlen) {
  for (size_t i = 0; i < n_recs; ++i) {
    if (recs[i].data != recs[i].input ||
        RAND_bytes_ex(rl->libctx, recs[i].input, static_cast<size_t>(ivlen), 0) <= 0)
      return fatal(rl, ERR_R_INTERNAL_ERROR);
  }
  return 1;
}

// The per-record step before the cipher runs: AEAD header, padding, or
// the length checks of a received record. 0 without an alert is a record
// that cannot be decrypted; *aead_extra is what control 22 answered.
int prepare_record(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, int sending, size_t bs, bool aead, bool provided,
                   size_t *reclen, size_t *aead_extra) {
  *reclen = rec->length;
  if (aead) {
    unsigned char h[kPseudoHeaderLength];
    pseudo_header(rl, rec, h);
    if (!rl->isdtls && !tls_increment_sequence_ctr(rl)) return 0;
    const int pad = EVP_CIPHER_CTX_ctrl(rl->enc_ctx, EVP_CTRL_AEAD_TLS1_AAD, kPseudoHeaderLength, h);
    // Received, the control fails only for a record too short for its
    // explicit nonce and tag: the peer's record is bad, not our state.
    if (pad <= 0) return sending ? fatal(rl, ERR_R_INTERNAL_ERROR) : 0;
    *aead_extra = static_cast<size_t>(pad);
    if (sending) {
      *reclen += *aead_extra;
      rec->length += *aead_extra;
      return 1;
    }
  } else if (sending && bs != 1 && !provided) {
    const size_t padnum = bs - (*reclen % bs);
    if (padnum > kMaxPadding) return fatal(rl, ERR_R_INTERNAL_ERROR);
    std::memset(rec->input + *reclen, static_cast<int>(padnum - 1), padnum);
    *reclen += padnum;
    rec->length += padnum;
    return 1;
  }
  if (sending) return 1;
  return *reclen != 0 && *reclen % bs == 0 ? 1 : 0;
}

// The cipher keeps the three arrays until its call: they are the caller's.
struct PipelineBufs {
  unsigned char *out[KRVN_MAX_PIPELINES];
  unsigned char *in[KRVN_MAX_PIPELINES];
};

int set_pipeline(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, size_t *reclen, PipelineBufs &bufs) {
  unsigned char **out = bufs.out;
  unsigned char **in = bufs.in;
  for (size_t i = 0; i < n_recs; ++i) {
    out[i] = recs[i].data;
    in[i] = recs[i].input;
  }
  EVP_CIPHER_CTX *ctx = rl->enc_ctx;
  const int n = static_cast<int>(n_recs);
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_PIPELINE_OUTPUT_BUFS, n, out) <= 0 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_PIPELINE_INPUT_BUFS, n, in) <= 0 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_PIPELINE_INPUT_LENS, n, reclen) <= 0)
    return fatal(rl, SSL_R_PIPELINE_FAILURE);
  return 1;
}

// A provider cipher works on one record and takes padding and MAC off
// itself; what is left for us is stepping past the explicit IV and
// picking up the MAC it found.
int provider_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                    size_t macsize, size_t reclen, size_t bs) {
  if (n_recs > 1) return fatal(rl, ERR_R_INTERNAL_ERROR);
  int outlen = 0;
  if (!EVP_CipherUpdate(rl->enc_ctx, rec->data, &outlen, rec->input, static_cast<int>(reclen))) return 0;
  rec->length = static_cast<size_t>(outlen);
  if (sending) return 1;
  const int mode = mode_of(rl->enc_ctx);
  if (aead_nonce_mode(mode)) {
    rec->data += kAeadExplicitNonce;
    rec->input += kAeadExplicitNonce;
  } else if (bs != 1 && explicit_iv_version(rl->version)) {
    rec->data += bs;
    rec->input += bs;
    rec->orig_len -= bs;
  }
  return macs == nullptr ? 1 : tls_provider_record_mac(rl, &macs[0], macsize);
}

// The cipher's one raw call over the records has run; each received
// record loses its explicit IV, padding and MAC.
int unpad_records(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, RECORD_MAC_BUF *macs, size_t macsize,
                  size_t bs, bool aead, size_t aead_extra) {
  const int mode = mode_of(rl->enc_ctx);
  const size_t mac_size = aead ? aead_extra : macsize;
  for (size_t i = 0; i < n_recs; ++i) {
    TLS_RL_RECORD *rec = &recs[i];
    if (aead_nonce_mode(mode)) {
      if (rec->length < kAeadExplicitNonce) return 0;
      rec->data += kAeadExplicitNonce;
      rec->input += kAeadExplicitNonce;
      rec->length -= kAeadExplicitNonce;
    } else if (bs != 1 && explicit_iv_version(rl->version)) {
      if (rec->length < bs) return 0;
      rec->data += bs;
      rec->input += bs;
      rec->length -= bs;
      rec->orig_len -= bs;
    }
    unsigned char **mac = macs != nullptr ? &macs[i].mac : nullptr;
    int *alloced = macs != nullptr ? &macs[i].alloced : nullptr;
    if (!tls1_cbc_remove_padding_and_mac(&rec->length, rec->orig_len, rec->data, mac, alloced, bs, mac_size,
                                         aead ? 1 : 0, rl->libctx))
      return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int krvn_set_tls_provider_parameters(TLS_RECORD_LAYER *rl, EVP_CIPHER_CTX *ctx, const EVP_CIPHER *ciph,
                                     const EVP_MD *md) {
  size_t macsize = 0;
  if (!is_aead(ciph) && !rl->use_etm && md != nullptr) {
    const int n = EVP_MD_get_size(md);
    if (n > 0) macsize = static_cast<size_t>(n);
  }
  int version = rl->version;
  const KRVN_PARAM params[] = {
      KRVN_PARAM_construct_int(KRVN_CIPHER_PARAM_TLS_VERSION, &version),
      KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, &macsize),
      KRVN_PARAM_construct_end(),
  };
  if (!EVP_CIPHER_CTX_set_params(ctx, params)) return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), 0;
  return 1;
}

int tls_provider_cipher_setup(TLS_RECORD_LAYER *rl, const EVP_MD *md) {
  // A built-in cipher object given here may run as the provider's once
  // started, so the started context is asked, not the object.
  const EVP_CIPHER *running = EVP_CIPHER_CTX_get0_cipher(rl->enc_ctx);
  if (running == nullptr || EVP_CIPHER_get0_provider(running) == nullptr) return 1;
  return krvn_set_tls_provider_parameters(rl, rl->enc_ctx, running, md);
}

int tls_provider_record_mac(TLS_RECORD_LAYER *rl, RECORD_MAC_BUF *mac, size_t macsize) {
  mac->alloced = 0;
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_octet_ptr(KRVN_CIPHER_PARAM_TLS_MAC, reinterpret_cast<void **>(&mac->mac), macsize),
      KRVN_PARAM_construct_end(),
  };
  if (!EVP_CIPHER_CTX_get_params(rl->enc_ctx, params)) return fatal(rl, ERR_R_INTERNAL_ERROR);
  return 1;
}

int tls_cbc_digest_supported(const EVP_MD_CTX *ctx) {
  const EVP_MD *md = ctx != nullptr ? EVP_MD_CTX_get0_md(ctx) : nullptr;
  if (md == nullptr) return 0;
  static constexpr const char *kNames[] = {"MD5", "SHA1", "SHA2-224", "SHA2-256", "SHA2-384", "SHA2-512"};
  for (const char *name : kNames)
    if (EVP_MD_is_a(md, name)) return 1;
  return 0;
}

int tls1_set_crypto_state(TLS_RECORD_LAYER *rl, int level, unsigned char *key, size_t, unsigned char *iv,
                          size_t ivlen, unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph,
                          size_t taglen, int mactype, const EVP_MD *md, COMP_METHOD *comp) {
  if (level != KRVN_RECORD_PROTECTION_LEVEL_APPLICATION) return KRVN_RECORD_RETURN_FATAL;
  if ((rl->enc_ctx = EVP_CIPHER_CTX_new()) == nullptr)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_RECORD_RETURN_FATAL;
  // An AEAD record has no MAC of its own, so its layer keeps no MAC context
  // (unless encrypt-then-MAC is set, whose checks look for one).
  const bool aead = is_aead(ciph);
  if ((!aead || rl->use_etm) && (rl->md_ctx = EVP_MD_CTX_new()) == nullptr)
    return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  if (!tls_start_compression(rl, comp))
    return ERR_raise(ERR_LIB_SSL, SSL_R_COMPRESSION_LIBRARY_ERROR), KRVN_RECORD_RETURN_FATAL;
  if (!aead && !start_mac(rl, mackey, mackeylen, mactype, md)) return setup_failed();
  if (!start_cipher(rl, key, iv, ivlen, ciph, taglen)) return setup_failed();
  if (aead && mackeylen != 0 &&
      EVP_CIPHER_CTX_ctrl(rl->enc_ctx, EVP_CTRL_AEAD_SET_MAC_KEY, static_cast<int>(mackeylen), mackey) <= 0)
    return setup_failed();
  if (!tls_provider_cipher_setup(rl, md)) return KRVN_RECORD_RETURN_FATAL;
  if (!set_eivlen(rl, ciph)) return KRVN_RECORD_RETURN_FATAL;
  return KRVN_RECORD_RETURN_SUCCESS;
}

int tls1_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                size_t macsize) {
  // An AEAD layer has no MAC context, or one without a digest.
  const bool has_mac = rl->md_ctx != nullptr && EVP_MD_CTX_get0_md(rl->md_ctx) != nullptr;
  if (n_recs == 0 || n_recs > KRVN_MAX_PIPELINES || rl->enc_ctx == nullptr ||
      (has_mac && EVP_MD_CTX_get_size_ex(rl->md_ctx) < 0))
    return fatal(rl, ERR_R_INTERNAL_ERROR);
  EVP_CIPHER_CTX *ds = rl->enc_ctx;
  const EVP_CIPHER *enc = EVP_CIPHER_CTX_get0_cipher(ds);
  if (enc == nullptr) return fatal(rl, ERR_R_INTERNAL_ERROR);
  if (sending && explicit_iv_version(rl->version) && EVP_CIPHER_get_mode(enc) == EVP_CIPH_CBC_MODE) {
    const int ivlen = EVP_CIPHER_CTX_get_iv_length(ds);
    if (ivlen > 1 && !draw_explicit_ivs(rl, recs, n_recs, ivlen)) return 0;
  }
  const int bsi = EVP_CIPHER_CTX_get_block_size(ds);
  if (bsi <= 0) return fatal(rl, SSL_R_BAD_CIPHER);
  const size_t bs = static_cast<size_t>(bsi);
  if (n_recs > 1 && (EVP_CIPHER_get_flags(enc) & EVP_CIPH_FLAG_PIPELINE) == 0)
    return fatal(rl, SSL_R_PIPELINE_FAILURE);

  const bool aead = is_aead(enc);
  const bool provided = EVP_CIPHER_get0_provider(enc) != nullptr;
  size_t reclen[KRVN_MAX_PIPELINES];
  size_t aead_extra = 0;
  for (size_t i = 0; i < n_recs; ++i) {
    if (!prepare_record(rl, &recs[i], sending, bs, aead, provided, &reclen[i], &aead_extra)) return 0;
  }
  PipelineBufs bufs;
  if (n_recs > 1 && !set_pipeline(rl, recs, n_recs, reclen, bufs)) return 0;
  if (!rl->isdtls && rl->tlstree &&
      EVP_CIPHER_CTX_ctrl(ds, EVP_CTRL_TLSTREE, sending && !rl->use_etm ? 1 : 0, rl->sequence) <= 0)
    return fatal(rl, ERR_R_INTERNAL_ERROR);

  if (provided) return provider_cipher(rl, &recs[0], n_recs, sending, macs, macsize, reclen[0], bs);
  const int r = EVP_Cipher(ds, recs[0].data, recs[0].input, static_cast<unsigned int>(reclen[0]));
  if ((EVP_CIPHER_get_flags(enc) & EVP_CIPH_FLAG_CUSTOM_CIPHER) != 0 ? r < 0 : r == 0) return 0;
  if (sending) return 1;
  return unpad_records(rl, recs, n_recs, macs, macsize, bs, aead, aead_extra);
}

int tls1_mac(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, unsigned char *md_out, int sending) {
  const int t = EVP_MD_CTX_get_size_ex(rl->md_ctx);
  if (t < 0) return 0;
  size_t md_size = static_cast<size_t>(t);
  EVP_MD_CTX *copy = nullptr;
  EVP_MD_CTX *mac_ctx = rl->md_ctx;
  if (!rl->stream_mac) {
    // Each record's MAC starts from the keyed state.
    copy = EVP_MD_CTX_new();
    if (copy == nullptr || !EVP_MD_CTX_copy(copy, rl->md_ctx)) {
      EVP_MD_CTX_free(copy);
      return 0;
    }
    mac_ctx = copy;
  }
  int ok = 1;
  if (!rl->isdtls && rl->tlstree && EVP_MD_CTX_ctrl(mac_ctx, kMdCtrlTlsTree, 0, rl->sequence) <= 0) ok = 0;
  unsigned char h[kPseudoHeaderLength];
  pseudo_header(rl, rec, h);
  if (ok && !sending && !rl->use_etm && mode_of(rl->enc_ctx) == EVP_CIPH_CBC_MODE &&
      tls_cbc_digest_supported(mac_ctx)) {
    size_t data_size = rec->orig_len;
    const KRVN_PARAM params[] = {
        KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_TLS_DATA_SIZE, &data_size),
        KRVN_PARAM_construct_end(),
    };
    if (EVP_PKEY_CTX_set_params(EVP_MD_CTX_get_pkey_ctx(mac_ctx), params) <= 0) ok = 0;
  }
  if (ok && (EVP_DigestSignUpdate(mac_ctx, h, sizeof(h)) <= 0 ||
             EVP_DigestSignUpdate(mac_ctx, rec->input, rec->length) <= 0 ||
             EVP_DigestSignFinal(mac_ctx, md_out, &md_size) <= 0))
    ok = 0;
  EVP_MD_CTX_free(copy);
  if (!ok) return 0;
  return rl->isdtls ? 1 : tls_increment_sequence_ctr(rl);
}

}  // extern "C"
