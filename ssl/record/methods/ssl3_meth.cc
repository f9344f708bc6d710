// Record protection for SSL 3.0: its own padding (only the last byte
// counts), and its own MAC, a nested hash of the secret, the 0x36 and 0x5C
// pads, sequence, type, length and data. A received CBC record has its
// padding and MAC taken off, and its MAC computed, in constant time.
#include <cstring>

#include "include/internal/tls_record_cbc.h"
#include "include/korvane/comp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

// Upper bound of the pad: a digest's pad is the largest multiple of its size that fits here, so
// pad arrays of this size hold it for each digest.
constexpr size_t kPadArea = 48;
constexpr unsigned char kInnerPad = 0x36;
constexpr unsigned char kOuterPad = 0x5C;
constexpr size_t kSeqLen = 8;
// Secret, pad, sequence, type and length of the constant-time MAC.
constexpr size_t kMaxMacHeader = KRVN_MAX_MAC_SIZE + kPadArea + kSeqLen + 3;

// The comma operator raises the error first, then yields the fatal code, so a caller can queue and
// return in one statement.
int setup_failed() { return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL; }

bool cbc_layer(const TLS_RECORD_LAYER *rl) {
  const EVP_CIPHER *c = rl->enc_ctx != nullptr ? EVP_CIPHER_CTX_get0_cipher(rl->enc_ctx) : nullptr;
  return c != nullptr && EVP_CIPHER_get_mode(c) == EVP_CIPH_CBC_MODE;
}

// The MAC over a record whose length is public: inner hash, then outer.
int plain_mac(TLS_RECORD_LAYER *rl, const TLS_RL_RECORD *rec, unsigned char *md_out, size_t md_size, size_t npad) {
  // The layer's md_ctx is only a started template: both passes copy it into a scratch context, so
  // it stays fresh for the next record. The inner hash lands in md_out, is fed to the outer pass
  // from there and then overwritten by the result. After a failure md_out may hold just the inner
  // hash.
  unsigned char pad[kPadArea];
  const unsigned char type = static_cast<unsigned char>(rec->type);
  const unsigned char len[2] = {static_cast<unsigned char>(rec->length >> 8), static_cast<unsigned char>(rec->length)};
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  std::memset(pad, kInnerPad, npad);
  bool ok = ctx != nullptr && EVP_MD_CTX_copy_ex(ctx, rl->md_ctx) > 0 &&
            EVP_DigestUpdate(ctx, rl->mac_secret, md_size) > 0 && EVP_DigestUpdate(ctx, pad, npad) > 0 &&
            EVP_DigestUpdate(ctx, rl->sequence, kSeqLen) > 0 && EVP_DigestUpdate(ctx, &type, 1) > 0 &&
            EVP_DigestUpdate(ctx, len, sizeof(len)) > 0 && EVP_DigestUpdate(ctx, rec->input, rec->length) > 0 &&
            EVP_DigestFinal_ex(ctx, md_out, nullptr) > 0;
  std::memset(pad, kOuterPad, npad);
  ok = ok && EVP_MD_CTX_copy_ex(ctx, rl->md_ctx) > 0 && EVP_DigestUpdate(ctx, rl->mac_secret, md_size) > 0 &&
       EVP_DigestUpdate(ctx, pad, npad) > 0 && EVP_DigestUpdate(ctx, md_out, md_size) > 0 &&
       EVP_DigestFinal_ex(ctx, md_out, nullptr) > 0;
  // Reached on failure too, including a failed allocation, since freeing a null context does
  // nothing.
  EVP_MD_CTX_free(ctx);
  return ok ? 1 : 0;
}

// A received CBC record: its data length is secret, the record's is not.
int constant_time_mac(TLS_RECORD_LAYER *rl, const TLS_RL_RECORD *rec, unsigned char *md_out, size_t md_size,
                      size_t npad) {
  // Filled with md_size + npad + 11 bytes. A 20-byte digest uses 20 + 40 + 8 + 3 = 71 of the 123
  // available.
  unsigned char header[kMaxMacHeader];
  size_t j = 0;
  std::memcpy(header, rl->mac_secret, md_size);
  j += md_size;
  std::memset(header + j, kInnerPad, npad);
  j += npad;
  std::memcpy(header + j, rl->sequence, kSeqLen);
  j += kSeqLen;
  header[j++] = static_cast<unsigned char>(rec->type);
  header[j++] = static_cast<unsigned char>(rec->length >> 8);
  header[j++] = static_cast<unsigned char>(rec->length);
  size_t out_size = 0;
  // The digest gets both lengths: rec->length, which must not show in timing, and the public
  // orig_len, which bounds the work. The final 1 selects the SSL 3.0 construction.
  const int ok = ssl3_cbc_digest_record(EVP_MD_CTX_get0_md(rl->md_ctx), md_out, &out_size, header, rec->input,
                                        rec->length, rec->orig_len, rl->mac_secret, md_size, 1);
  // The secret sits at the front of the header, so wiping md_size bytes clears this stack copy.
  KORVANE_cleanse(header, md_size);
  return ok > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

// The level, the key, IV and tag lengths and the MAC type go unused. A digest is required, because
// each record's MAC starts from md_ctx.
int ssl3_set_crypto_state(TLS_RECORD_LAYER *rl, int, unsigned char *key, size_t, unsigned char *iv, size_t,
                          unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph, size_t, int,
                          const EVP_MD *md, COMP_METHOD *comp) {
  if (md == nullptr) return setup_failed();
  if ((rl->enc_ctx = EVP_CIPHER_CTX_new()) == nullptr || (rl->md_ctx = EVP_MD_CTX_new()) == nullptr ||
      EVP_DigestInit_ex(rl->md_ctx, md, nullptr) <= 0)
    return setup_failed();
  if (!tls_start_compression(rl, comp))
    return ERR_raise(ERR_LIB_SSL, SSL_R_COMPRESSION_LIBRARY_ERROR), KRVN_RECORD_RETURN_FATAL;
  const int enc = rl->direction == KRVN_RECORD_DIRECTION_WRITE ? 1 : 0;
  if (EVP_CipherInit_ex(rl->enc_ctx, ciph, nullptr, key, iv, enc) <= 0) return setup_failed();
  // Must follow the cipher's initialisation, as it looks at the cipher that was started.
  if (!tls_provider_cipher_setup(rl, md)) return KRVN_RECORD_RETURN_FATAL;
  if (mackeylen > sizeof(rl->mac_secret)) return setup_failed();
  if (mackeylen != 0) std::memcpy(rl->mac_secret, mackey, mackeylen);
  return KRVN_RECORD_RETURN_SUCCESS;
}

// Handles exactly one record, in place of a pipeline. A plain 0 return leaves no alert set here,
// whereas a failing EVP_Cipher call records one.
int ssl3_cipher(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *recs, size_t n_recs, int sending, RECORD_MAC_BUF *macs,
                size_t macsize) {
  if (n_recs != 1 || rl->enc_ctx == nullptr) return 0;
  EVP_CIPHER_CTX *ds = rl->enc_ctx;
  const EVP_CIPHER *enc = EVP_CIPHER_CTX_get0_cipher(ds);
  if (enc == nullptr) return 0;
  const int bsi = EVP_CIPHER_CTX_get_block_size(ds);
  if (bsi <= 0) return 0;
  const size_t bs = static_cast<size_t>(bsi);
  const bool provided = EVP_CIPHER_get0_provider(enc) != nullptr;
  TLS_RL_RECORD *rec = &recs[0];
  size_t l = rec->length;
  if (sending && bs != 1 && !provided) {
    // At least one byte is always added. With 16-byte blocks, 37 bytes get 11 more: ten zeros and
    // a last byte of 10, making 48. A length of 32 gets a whole block ending in 15.
    const size_t padnum = bs - (l % bs);
    std::memset(rec->input + l, 0, padnum - 1);
    rec->input[l + padnum - 1] = static_cast<unsigned char>(padnum - 1);
    l += padnum;
    rec->length += padnum;
  }
  // Checked before decrypting: ciphertext must be whole, non-empty blocks. With a block size of 1
  // only an empty record fails.
  if (!sending && (l == 0 || l % bs != 0)) return 0;
  RECORD_MAC_BUF *mac = macs != nullptr ? &macs[0] : nullptr;
  if (provided) {
    int outlen = 0;
    if (!EVP_CipherUpdate(ds, rec->data, &outlen, rec->input, static_cast<int>(l))) return 0;
    // A provider's cipher handles the padding itself, so the length is whatever it reports, in
    // both directions.
    rec->length = static_cast<size_t>(outlen);
    return sending || mac == nullptr ? 1 : tls_provider_record_mac(rl, mac, macsize);
  }
  if (EVP_Cipher(ds, rec->data, rec->input, static_cast<unsigned int>(l)) < 1)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_BAD_RECORD_MAC, ERR_R_INTERNAL_ERROR), 0;
  if (sending) return 1;
  return ssl3_cbc_remove_padding_and_mac(&rec->length, rec->orig_len, rec->data, mac != nullptr ? &mac->mac : nullptr,
                                         mac != nullptr ? &mac->alloced : nullptr, bs, macsize, rl->libctx);
}

int ssl3_mac(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec, unsigned char *md_out, int sending) {
  const EVP_MD *md = rl->md_ctx != nullptr ? EVP_MD_CTX_get0_md(rl->md_ctx) : nullptr;
  const int t = md != nullptr ? EVP_MD_get_size(md) : -1;
  if (t < 1 || static_cast<size_t>(t) > KRVN_MAX_MAC_SIZE) return 0;
  const size_t md_size = static_cast<size_t>(t);
  // Whole multiples of the digest size within 48: 16 gives 48, 20 gives 40, 32 gives 32, and 64
  // gives no pad at all.
  const size_t npad = (kPadArea / md_size) * md_size;
  // Constant time matters only for received CBC records, whose data length depends on decrypted
  // padding. Sent records, other ciphers and digests without such a MAC take the plain path.
  const int ok = !sending && cbc_layer(rl) && tls_cbc_digest_supported(rl->md_ctx)
                     ? constant_time_mac(rl, rec, md_out, md_size, npad)
                     : plain_mac(rl, rec, md_out, md_size, npad);
  if (!ok) return 0;
  // The MAC covers the current sequence number, so it advances only after success, and this must
  // run once per record, in order.
  return tls_increment_sequence_ctr(rl);
}

}  // extern "C"
