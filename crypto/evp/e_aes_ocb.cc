// The built-in AES-OCB records (RFC 7253): AAD and data in any pieces, the
// OCB routines fed whole blocks while partial ones wait in the record's
// buffers until the final call; the tag may be shortened by control 17.
#include <cstring>

#include "crypto/evp/e_aes_local.h"
#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/aes_path.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"

namespace {

using krvn::evp::legacy_cipher_record;
using krvn::evp::legacy_state;

constexpr int kBlock = 16;

EVP_AES_OCB_CTX *ocb_state(const EVP_CIPHER_CTX *ctx) { return legacy_state<EVP_AES_OCB_CTX>(ctx); }

// Answers 1 when done, 0 when a value is refused and -1 for a control it does not know. The IV and
// tag lengths are only stored here; the OCB state gets them at the next IV set-up, so both have to
// be set before the IV is applied.
int aes_ocb_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  EVP_AES_OCB_CTX *octx = ocb_state(ctx);
  switch (type) {
    case EVP_CTRL_INIT:
      octx->key_set = 0;
      octx->iv_set = 0;
      octx->ivlen = ctx->cipher->iv_len;
      octx->iv = ctx->iv;
      octx->taglen = 16;
      octx->data_buf_len = 0;
      octx->aad_buf_len = 0;
      return 1;
    case EVP_CTRL_GET_IVLEN:
      *static_cast<int *>(ptr) = octx->ivlen;
      return 1;
    case EVP_CTRL_AEAD_SET_IVLEN:
      // An OCB nonce is shorter than a block, so 1 to 15 bytes pass and 16 is refused.
      if (arg <= 0 || arg > 15) return 0;
      octx->ivlen = arg;
      return 1;
    case EVP_CTRL_AEAD_SET_TAG:
      // A null pointer sets the tag length; a pointer hands over the expected tag, taken only when
      // decrypting and only at the length already set. For a 12-byte tag the length 12 goes in
      // first, since the starting value is 16.
      if (ptr == nullptr) {
        if (arg < 0 || arg > 16) return 0;
        octx->taglen = arg;
        return 1;
      }
      if (arg != octx->taglen || ctx->encrypt != 0) return 0;
      std::memcpy(octx->tag, ptr, static_cast<size_t>(arg));
      return 1;
    case EVP_CTRL_AEAD_GET_TAG:
      // The final call makes all 16 bytes; the caller gets the leading taglen of them and must ask
      // for exactly that many.
      if (arg != octx->taglen || ctx->encrypt == 0) return 0;
      std::memcpy(ptr, octx->tag, static_cast<size_t>(arg));
      return 1;
    case EVP_CTRL_COPY: {
      EVP_AES_OCB_CTX *dst = ocb_state(static_cast<EVP_CIPHER_CTX *>(ptr));
      // The copy's OCB state is tied to the schedules inside dst, so it does not depend on the
      // source context staying alive.
      return CRYPTO_ocb128_copy_ctx(&dst->ocb, &octx->ocb, &dst->ksenc, &dst->ksdec);
    }
    default:
      return -1;
  }
}

// Key and IV may come together or apart, in either order. An IV without a key is only stored, and
// the later key set-up applies it; once a key is set, a new IV goes straight into the OCB state.
int aes_ocb_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int) {
  if (key == nullptr && iv == nullptr) return 1;
  EVP_AES_OCB_CTX *octx = ocb_state(ctx);
  if (key != nullptr) {
    const int bits = aes_aead_key_bits(ctx);
    if (bits == 0) return 0;
    const krvn_aes_path &path = krvn_aes_current_path();
    path.set_encrypt_key(key, bits, &octx->ksenc);
    // OCB decryption inverts the data blocks but still enciphers for its offsets, AAD and tag, so
    // both schedules are built whatever the direction.
    path.set_decrypt_key(key, bits, &octx->ksdec);
    // A new key replaces the table of L values the previous one made.
    if (octx->ocb.l != nullptr) CRYPTO_ocb128_cleanup(&octx->ocb);
    if (CRYPTO_ocb128_init(&octx->ocb, &octx->ksenc, &octx->ksdec, path.encrypt, path.decrypt, nullptr) == 0)
      return 0;
    if (iv == nullptr && octx->iv_set != 0) iv = octx->iv;
    if (iv != nullptr) {
      if (CRYPTO_ocb128_setiv(&octx->ocb, iv, static_cast<size_t>(octx->ivlen),
                              static_cast<size_t>(octx->taglen)) != 1)
        return 0;
      octx->iv_set = 1;
    }
    octx->key_set = 1;
  } else {
    if (octx->key_set != 0)
      CRYPTO_ocb128_setiv(&octx->ocb, iv, static_cast<size_t>(octx->ivlen), static_cast<size_t>(octx->taglen));
    else
      std::memcpy(octx->iv, iv, static_cast<size_t>(octx->ivlen));
    octx->iv_set = 1;
  }
  return 1;
}

// Whole blocks through the OCB routine of the input's kind: AAD without an
// output, data by direction.
int ocb_process(EVP_AES_OCB_CTX *octx, int enc, unsigned char *out, const unsigned char *in, size_t len) {
  if (out == nullptr) return CRYPTO_ocb128_aad(&octx->ocb, in, len) != 0 ? 0 : -1;
  const int r = enc != 0 ? CRYPTO_ocb128_encrypt(&octx->ocb, in, out, len)
                         : CRYPTO_ocb128_decrypt(&octx->ocb, in, out, len);
  return r != 0 ? 0 : -1;
}

// AAD or data: a held partial block is completed first, whole blocks go
// straight through, the tail waits in the buffer.
int ocb_update(EVP_CIPHER_CTX *ctx, EVP_AES_OCB_CTX *octx, unsigned char *out, const unsigned char *in, size_t len) {
  unsigned char *buf = out == nullptr ? octx->aad_buf : octx->data_buf;
  int *fill = out == nullptr ? &octx->aad_buf_len : &octx->data_buf_len;
  // Input byte i comes out at out + *fill + i because the held bytes leave first, so overlap is
  // measured from there. With 5 bytes held, a 16-byte input processed in place is therefore
  // refused.
  if (out != nullptr && krvn_is_partially_overlapping(out + *fill, in, static_cast<int>(len)) != 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    return -1;
  }
  size_t written = 0;
  if (*fill > 0) {
    const size_t room = static_cast<size_t>(kBlock - *fill);
    if (len < room) {
      std::memcpy(buf + *fill, in, len);
      *fill += static_cast<int>(len);
      return 0;
    }
    std::memcpy(buf + *fill, in, room);
    if (ocb_process(octx, ctx->encrypt, out, buf, kBlock) != 0) return -1;
    written = kBlock;
    *fill = 0;
    if (out != nullptr) out += kBlock;
    in += room;
    len -= room;
  }
  // With 5 bytes held and 30 given, 11 complete the first block, 16 go straight through and 3
  // wait, so the result is 32.
  const size_t tail = len % kBlock;
  if (len - tail > 0) {
    if (ocb_process(octx, ctx->encrypt, out, in, len - tail) != 0) return -1;
    written += len - tail;
    in += len - tail;
  }
  if (tail > 0) {
    std::memcpy(buf, in, tail);
    *fill = static_cast<int>(tail);
  }
  return static_cast<int>(written);
}

// The held partial blocks, then the tag: made into the tag field, or
// checked against the expected one there.
int ocb_final(EVP_CIPHER_CTX *ctx, EVP_AES_OCB_CTX *octx, unsigned char *out) {
  int written = 0;
  if (octx->data_buf_len > 0) {
    // Held data needs somewhere to go; it must not pass for AAD.
    if (out == nullptr) return -1;
    if (ocb_process(octx, ctx->encrypt, out, octx->data_buf, static_cast<size_t>(octx->data_buf_len)) != 0)
      return -1;
    written = octx->data_buf_len;
    octx->data_buf_len = 0;
  }
  // AAD and data feed separate sums in OCB, so the last AAD piece may follow the last data piece,
  // but both must be in before the tag is computed.
  if (octx->aad_buf_len > 0) {
    if (ocb_process(octx, ctx->encrypt, nullptr, octx->aad_buf, static_cast<size_t>(octx->aad_buf_len)) != 0)
      return -1;
    octx->aad_buf_len = 0;
  }
  if (ctx->encrypt == 0) {
    if (octx->taglen < 0) return -1;
    // A mismatch gives -1 after earlier updates, and the tail above, have already written
    // plaintext, so a caller must not use any of it until this call succeeds.
    if (CRYPTO_ocb128_finish(&octx->ocb, octx->tag, static_cast<size_t>(octx->taglen)) != 0) return -1;
  } else if (CRYPTO_ocb128_tag(&octx->ocb, octx->tag, 16) != 1) {
    return -1;
  }
  // Each message needs its own IV: further calls are refused until one is set, while the key
  // stays.
  octx->iv_set = 0;
  return written;
}

// A null input means the final call; with input, a null output marks it as AAD. Results are byte
// counts and -1 is failure, so 0 just means that nothing was written.
int aes_ocb_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  EVP_AES_OCB_CTX *octx = ocb_state(ctx);
  if (octx->iv_set == 0 || octx->key_set == 0) return -1;
  if (in != nullptr) return ocb_update(ctx, octx, out, in, len);
  return ocb_final(ctx, octx, out);
}

int aes_ocb_cleanup(EVP_CIPHER_CTX *ctx) {
  CRYPTO_ocb128_cleanup(&ocb_state(ctx)->ocb);
  return 1;
}

constexpr EVP_CIPHER ocb(int nid, int key_len) {
  // 12 is the default IV length, which EVP_CTRL_INIT copies into the state and a later control may
  // change.
  return legacy_cipher_record(nid, 16, key_len, 12, kAesAeadFlags | EVP_CIPH_OCB_MODE,
                              {aes_ocb_init_key, aes_ocb_cipher, aes_ocb_ctrl, aes_ocb_cleanup},
                              sizeof(EVP_AES_OCB_CTX));
}

const EVP_CIPHER kAes128Ocb = ocb(958, 16);
const EVP_CIPHER kAes192Ocb = ocb(959, 24);
const EVP_CIPHER kAes256Ocb = ocb(960, 32);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_ocb(void) { return &kAes128Ocb; }
const EVP_CIPHER *EVP_aes_192_ocb(void) { return &kAes192Ocb; }
const EVP_CIPHER *EVP_aes_256_ocb(void) { return &kAes256Ocb; }

}  // extern "C"
