// The shared operations of the provider cipher frame: creation and the
// fixed answers, initialisation, the block-mode and stream-like update
// and final, the one-shot call, and the context parameters (with the TLS
// record mode that the record layer drives).
#include "providers/implementations/ciphers/ciphercommon.h"

#include "include/internal/err.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphercommon_block.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Keeps the state of an operation in one PROV_CIPHER_CTX and leaves the cipher itself to the mode
// function of its hw table. A context is filled once at creation; an init call then sets
// direction, IV and key, updates feed data, and a final closes the message. The block path holds
// an incomplete or possibly last block in partial_block between calls, while the stream path
// passes data straight through. A TLS version set as a parameter turns the block update to whole
// records and makes the stream update strip the MAC after decryption.
constexpr uint32_t kSsl3Version = 0x0300;
// Padding up to this size keeps padnum - 1 within one byte, where the record stores it.
constexpr size_t kMaxTlsPadding = 256;

PROV_CIPHER_CTX *as_ctx(void *vctx) { return static_cast<PROV_CIPHER_CTX *>(vctx); }

// The run of the mode function of the context's table.
bool run_mode(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  // Does not check the room in out; the callers compare sizes before they get here.
  return krvn_call(ctx->hw->cipher, ctx, out, in, len) != 0;
}

// Writes the named flag bit as an int 0/1 where the array asks for it.
bool set_flag(KRVN_PARAM params[], const char *key, uint64_t flags, uint64_t bit) {
  // An absent parameter counts as success, because the caller lists just what it wants to know.
  // False means that a value was asked for and could not be stored.
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  // The bit is tested in 64 bits and turned into 0 or 1, as a high flag would be lost in a plain
  // conversion to int.
  return p == nullptr || KRVN_PARAM_set_int(p, (flags & bit) != 0 ? 1 : 0);
}

bool set_size(KRVN_PARAM params[], const char *key, size_t value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_size_t(p, value);
}

bool set_uint(KRVN_PARAM params[], const char *key, unsigned int value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_uint(p, value);
}

// An IV is handed out by reference where the caller asks so, else copied.
bool set_iv(KRVN_PARAM params[], const char *key, const unsigned char *iv, size_t len) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  // The reference leads into the context, so it lasts no longer than the context, and one to the
  // running IV shows later changes. A caller that needs a fixed value should ask for the copy.
  return p == nullptr || KRVN_PARAM_set_octet_ptr(p, iv, len) || KRVN_PARAM_set_octet_string(p, iv, len);
}

// Body of both init entry points. A null key or IV leaves that part as it was, so the two may be
// given in separate calls.
int cipher_generic_init_internal(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen,
                                 const unsigned char *iv, size_t ivlen, const KRVN_PARAM params[], int enc) {
  // Reset before the running check, so even a refused init leaves no bytes of an old message
  // waiting.
  ctx->buffered = 0;
  ctx->position = 0;
  ctx->updated = 0;
  ctx->encrypting = enc != 0;
  if (!krvn_prov_is_running()) return 0;

  // In ECB an IV is ignored, so its length is not checked either.
  if (iv != nullptr && ctx->mode != EVP_CIPH_ECB_MODE) {
    if (!krvn_cipher_generic_initiv(ctx, iv, ivlen)) return 0;
  }
  // Without a new IV a chaining mode restarts its chain.
  if (iv == nullptr && ctx->iv_set &&
      (ctx->mode == EVP_CIPH_CBC_MODE || ctx->mode == EVP_CIPH_CFB_MODE || ctx->mode == EVP_CIPH_OFB_MODE))
    std::memcpy(ctx->running_iv, ctx->initial_iv, ctx->iv_length);

  if (key != nullptr) {
    if (ctx->variable_key_length) {
      // A variable-length cipher takes over the length of the key given, and the table's init
      // below is told the new value. For a fixed length of 16, a 24-byte key is an error instead.
      ctx->key_length = keylen;
    } else if (keylen != ctx->key_length) {
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    }
    if (!krvn_call(ctx->hw->init, ctx, key, ctx->key_length)) return 0;
    // Set after the key set-up has succeeded; the update, final and one-shot functions here refuse
    // to work while it is 0.
    ctx->key_set = 1;
  }
  // Comes last, so that a num or padding value passed with the init has the final word.
  return krvn_cipher_generic_set_ctx_params(ctx, params);
}

// The failures of a record are the block update's.
int record_failed() {
  KRVN_RAISE_FOR("krvn_cipher_generic_block_update", ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED);
  return 0;
}

// One whole record in place: padded when encrypting, its padding and MAC
// removed when decrypting.
int tls_record_update(PROV_CIPHER_CTX *ctx, unsigned char *out, size_t *outl, size_t outsize,
                      const unsigned char *in, size_t inl) {
  const size_t blksz = ctx->block_size;
  // The buffers must be the same: padding is written behind the data in out, and the mode function
  // then reads the whole record from in.
  if (in == nullptr || in != out || outsize < inl || !ctx->padding) return record_failed();

  if (ctx->encrypting) {
    // At least one byte is added, since the last byte has to state the padding length. With
    // 16-byte blocks, 45 bytes get 3 more and 48 bytes get a full 16.
    const size_t padnum = blksz - (inl % blksz);
    if (outsize < inl + padnum || padnum > kMaxTlsPadding) return record_failed();
    // The stored value does not count the length byte itself. Three added bytes are therefore 2,
    // 2, 2 in TLS but 0, 0, 2 in SSL 3.0, where the last byte alone carries the length.
    const unsigned char padval = static_cast<unsigned char>(padnum - 1);
    if (ctx->tls_version == kSsl3Version) {
      std::memset(out + inl, 0, padnum - 1);
      out[inl + padnum - 1] = padval;
    } else {
      std::memset(out + inl, padval, padnum);
    }
    inl += padnum;
  }
  // Padding has already made inl a multiple of the block size when encrypting, so the length test
  // matters for records to be decrypted.
  if (inl % blksz != 0 || !run_mode(ctx, out, in, inl)) return record_failed();

  // Releases the MAC of the previous record before the padding removal stores a new one; otherwise
  // an owned buffer would lose its last pointer.
  krvn_cipher_generic_free_tls_mac(ctx);
  *outl = inl;
  // A result of 1 does not say the MAC is right: the caller compares it.
  if (!ctx->encrypting &&
      !krvn_cipher_tls_remove_padding(ctx->libctx, ctx->tls_version, out, outl, blksz, &ctx->tls_mac,
                                      &ctx->tls_mac_owned, ctx->tls_mac_size, 0))
    return record_failed();
  return 1;
}

}  // namespace

extern "C" {

// Writes the starting values that differ from zero and expects a zeroed context for the rest.
// Sizes arrive in bits and are kept in bytes: 192, 64 and 64 become 24, 8 and 8.
void krvn_cipher_generic_init_ctx(PROV_CIPHER_CTX *ctx, size_t kbits, size_t blkbits, size_t ivbits, unsigned int mode,
                                  uint64_t flags, const PROV_CIPHER_HW *hw, void *provctx) {
  ctx->key_length = kbits / 8;
  ctx->block_size = blkbits / 8;
  ctx->iv_length = ivbits / 8;
  ctx->mode = mode;
  // Just the pointer is kept, so the table must outlive the context.
  ctx->hw = hw;
  ctx->padding = 1;
  ctx->variable_key_length = (flags & PROV_CIPHER_FLAG_VARIABLE_LENGTH) != 0;
  ctx->inverse_cipher = (flags & PROV_CIPHER_FLAG_INVERSE_CIPHER) != 0;
  // Without a provider context libctx keeps its value, which is null after a zeroed allocation.
  if (provctx != nullptr) ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
}

int krvn_cipher_generic_get_params(KRVN_PARAM params[], unsigned int md, uint64_t flags, size_t kbits, size_t blkbits,
                                   size_t ivbits) {
  // The chain stops at the first value that cannot be stored; those written before it stay in the
  // caller's array. The answers depend on the arguments alone, so no context is needed.
  if (!set_uint(params, KRVN_CIPHER_PARAM_MODE, md) ||
      !set_flag(params, KRVN_CIPHER_PARAM_AEAD, flags, PROV_CIPHER_FLAG_AEAD) ||
      !set_flag(params, KRVN_CIPHER_PARAM_CUSTOM_IV, flags, PROV_CIPHER_FLAG_CUSTOM_IV) ||
      !set_flag(params, KRVN_CIPHER_PARAM_CTS, flags, PROV_CIPHER_FLAG_CTS) ||
      !set_flag(params, KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK, flags, PROV_CIPHER_FLAG_TLS1_MULTIBLOCK) ||
      !set_flag(params, KRVN_CIPHER_PARAM_HAS_RAND_KEY, flags, PROV_CIPHER_FLAG_RAND_KEY) ||
      !set_size(params, KRVN_CIPHER_PARAM_KEYLEN, kbits / 8) ||
      !set_size(params, KRVN_CIPHER_PARAM_BLOCK_SIZE, blkbits / 8) ||
      !set_size(params, KRVN_CIPHER_PARAM_IVLEN, ivbits / 8))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

// Lists the same nine keys that krvn_cipher_generic_get_params answers; a key added to one belongs
// in the other.
const KRVN_PARAM *krvn_cipher_generic_gettable_params(void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_MODE, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_BLOCK_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_AEAD, KRVN_PARAM_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_CUSTOM_IV, KRVN_PARAM_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_CTS, KRVN_PARAM_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK, KRVN_PARAM_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_HAS_RAND_KEY, KRVN_PARAM_INTEGER, 4),
      param_end(),
  };
  return known;
}

// Matches krvn_cipher_generic_get_ctx_params key for key. The TLS MAC is listed as a pointer,
// since it is handed out by reference.
const KRVN_PARAM *krvn_cipher_generic_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_UPDATED_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_TLS_MAC, KRVN_PARAM_OCTET_PTR, 0),
      param_end(),
  };
  return known;
}

// The five keys that krvn_cipher_generic_set_ctx_params reads. Key and IV length are missing, as
// they are fixed at creation for these ciphers.
const KRVN_PARAM *krvn_cipher_generic_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_USE_BITS, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_TLS_VERSION, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

// Goes with krvn_cipher_var_keylen_set_ctx_params, which handles the key length itself and passes
// the others to the generic setter.
const KRVN_PARAM *krvn_cipher_var_keylen_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

// In place of the padding, num and TLS MAC of the generic list, these ciphers offer the tag, its
// length and the TLS 1 values.
const KRVN_PARAM *krvn_cipher_aead_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAGLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_UPDATED_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_GET_IV_GEN, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_IV_GENERATED, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_end(),
  };
  return known;
}

// The IV length can be set here, unlike in the generic list. The tag is settable because a
// decrypting caller has to supply the one to compare with.
const KRVN_PARAM *krvn_cipher_aead_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TLS1_SET_IV_INV, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

int krvn_cipher_generic_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]) {
  return cipher_generic_init_internal(as_ctx(vctx), key, keylen, iv, ivlen, params, 1);
}

int krvn_cipher_generic_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]) {
  return cipher_generic_init_internal(as_ctx(vctx), key, keylen, iv, ivlen, params, 0);
}

int krvn_cipher_generic_initiv(PROV_CIPHER_CTX *ctx, const unsigned char *iv, size_t ivlen) {
  // The length must match exactly. The second test keeps the copies inside the context's arrays
  // even for a larger iv_length.
  if (ivlen != ctx->iv_length || ivlen > sizeof(ctx->initial_iv))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
  ctx->iv_set = 1;
  // Two copies are kept: initial_iv stays as given for a later restart, while running_iv moves on
  // with the data.
  std::memcpy(ctx->initial_iv, iv, ivlen);
  std::memcpy(ctx->running_iv, iv, ivlen);
  return 1;
}

// Writes whole blocks and lets the remainder wait in partial_block. With 16-byte blocks,
// encrypting 20 bytes writes 16 and keeps 4; another 12 fill that block and write 16 more.
int krvn_cipher_generic_block_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                     const unsigned char *in, size_t inl) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  // Record mode goes around the buffer, since a record arrives complete in one call.
  if (ctx->tls_version > 0) return tls_record_update(ctx, out, outl, outsize, in, inl);

  const size_t blksz = ctx->block_size;
  size_t outlint = 0;
  size_t nextblocks;
  // Bytes kept from earlier calls go first. With none, the mask rounds inl down to whole blocks,
  // 40 to 32 for 16-byte blocks, which needs a block size that is a power of two.
  if (ctx->buffered != 0)
    nextblocks = krvn_cipher_fill_partial_block(ctx->partial_block, &ctx->buffered, blksz, &in, &inl);
  else
    nextblocks = inl & ~(blksz - 1);

  // A decrypting padded context keeps a full last block back for final:
  // it may be the padding.
  if (ctx->buffered == blksz && (ctx->encrypting || inl > 0 || !ctx->padding)) {
    // Tested before the mode runs, because running it moves the chain on.
    if (outsize < blksz) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
    if (!run_mode(ctx, out, ctx->partial_block, blksz))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
    ctx->buffered = 0;
    outlint = blksz;
    // out moves past the block just written but outsize does not shrink, so the next room check
    // compares it with the total in outlint.
    out += blksz;
  }
  if (nextblocks > 0) {
    // If whole blocks use up the input, the last may be padding and is held back: of 32 bytes, 16
    // are decrypted and 16 kept. With 40 bytes the tail of 8 shows that more must follow, so 32
    // are decrypted at once.
    if (!ctx->encrypting && ctx->padding && nextblocks == inl) nextblocks -= blksz;
    outlint += nextblocks;
    if (outsize < outlint) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  }
  // Tested again, because holding back a block turns a single one into none.
  if (nextblocks > 0) {
    if (!run_mode(ctx, out, in, nextblocks)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
    in += nextblocks;
    inl -= nextblocks;
  }
  // The rest, at most one block, goes into the buffer for the next update or the final. inl is
  // passed by address, so the return below can tell whether the input was used up.
  if (inl != 0 && !krvn_cipher_trailingdata(ctx->partial_block, &ctx->buffered, blksz, &in, &inl)) return 0;
  *outl = outlint;
  return inl == 0;
}

// When encrypting with padding this writes one block in any case; without padding the data must
// already have ended on a block boundary. When decrypting it works on the block that the update
// held back.
int krvn_cipher_generic_block_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  // Records are whole in their update; there is nothing to finish.
  if (ctx->tls_version > 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);

  const size_t blksz = ctx->block_size;
  if (ctx->encrypting) {
    if (ctx->padding) {
      // With nothing buffered this makes a whole block of padding, so 32 bytes in 16-byte blocks
      // encrypt to 48 and the other side has padding to remove.
      krvn_cipher_pad_block(ctx->partial_block, ctx->buffered, blksz);
    } else if (ctx->buffered == 0) {
      *outl = 0;
      return 1;
    } else if (ctx->buffered != blksz) {
      // Without padding, a leftover such as 5 of 16 bytes cannot be encrypted.
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_WRONG_FINAL_BLOCK_LENGTH, 0);
    }
    if (outsize < blksz) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
    if (!run_mode(ctx, out, ctx->partial_block, blksz))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
    ctx->buffered = 0;
    *outl = blksz;
    return 1;
  }

  if (ctx->buffered != blksz) {
    // Without padding the updates have written the blocks, so an empty buffer is the normal end.
    // With padding it means that the block holding the padding is missing, which is an error.
    if (ctx->buffered == 0 && !ctx->padding) {
      *outl = 0;
      return 1;
    }
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_WRONG_FINAL_BLOCK_LENGTH, 0);
  }
  // Decrypts inside the buffer, because the length of the data is not known until the padding is
  // off.
  if (!run_mode(ctx, ctx->partial_block, ctx->partial_block, blksz))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  // Takes buffered down to the data length: 4 bytes of padding in a 16-byte block leave 12. The
  // room check has to follow, so that out needs to hold the data and not a whole block.
  if (ctx->padding && !krvn_cipher_unpadblock(ctx->partial_block, &ctx->buffered, blksz)) return 0;
  if (outsize < ctx->buffered) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  std::memcpy(out, ctx->partial_block, ctx->buffered);
  *outl = ctx->buffered;
  ctx->buffered = 0;
  return 1;
}

// For modes that give one byte out for a byte in, so nothing is buffered between calls.
int krvn_cipher_generic_stream_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                      const unsigned char *in, size_t inl) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  // Returning here also means that out[inl - 1] below is not reached with inl at 0.
  if (inl == 0) {
    *outl = 0;
    return 1;
  }
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!run_mode(ctx, out, in, inl)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  *outl = inl;
  // What follows shortens decrypted TLS records; other data is finished at this point.
  if (ctx->encrypting || ctx->tls_version == 0) return 1;

  // A decrypted record of a stream cipher: its MAC sits at a public place.
  if (ctx->strip_tls_padding) {
    // The last byte does not count itself, hence the + 1 below. For 64 bytes ending in 3, with no
    // fixed strip and a 20-byte MAC, the length goes from 64 to 60 to 40 and the MAC starts at out
    // + 40.
    const size_t padnum = out[inl - 1];
    if (*outl < padnum + 1) return 0;
    *outl -= padnum + 1;
  }
  // These bytes come off before the MAC is located, so they are the ones behind it. The comparison
  // ahead of the subtraction keeps the unsigned length from wrapping round.
  if (*outl < ctx->tls_fixed_strip) return 0;
  *outl -= ctx->tls_fixed_strip;
  if (ctx->tls_mac_size > 0) {
    if (*outl < ctx->tls_mac_size) return 0;
    // Points into the caller's output and is not owned, so that buffer has to stay in place until
    // the MAC has been read through its parameter.
    ctx->tls_mac = out + *outl - ctx->tls_mac_size;
    *outl -= ctx->tls_mac_size;
  }
  return 1;
}

// Stream updates hold nothing back, so there is no output, but a key is still demanded. The
// triple-DES key wrap uses this as its final too.
int krvn_cipher_generic_stream_final(void *vctx, unsigned char *, size_t *outl, size_t) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  *outl = 0;
  return 1;
}

// One call is one run of the mode function, without buffering, padding or TLS handling. Whether a
// length that is not whole blocks is acceptable is left to that function.
int krvn_cipher_generic_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                               size_t inl) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  if (!run_mode(ctx, out, in, inl)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  *outl = inl;
  return 1;
}

// Reports the IV twice: as given at the last IV set-up, and as it stands after the data processed
// so far.
int krvn_cipher_generic_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  // Looked up by hand because the MAC is handed out by reference, together with its length, and
  // not by one of the helpers above.
  KRVN_PARAM *mac = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_TLS_MAC);
  if (!set_size(params, KRVN_CIPHER_PARAM_IVLEN, ctx->iv_length) ||
      !set_uint(params, KRVN_CIPHER_PARAM_PADDING, ctx->padding) ||
      !set_iv(params, KRVN_CIPHER_PARAM_IV, ctx->initial_iv, ctx->iv_length) ||
      !set_iv(params, KRVN_CIPHER_PARAM_UPDATED_IV, ctx->running_iv, ctx->iv_length) ||
      !set_uint(params, KRVN_CIPHER_PARAM_NUM, ctx->position) ||
      !set_size(params, KRVN_CIPHER_PARAM_KEYLEN, ctx->key_length) ||
      (mac != nullptr && !KRVN_PARAM_set_octet_ptr(mac, ctx->tls_mac, ctx->tls_mac_size)))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

int krvn_cipher_generic_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  // Null means nothing to change, as with an init that passes no parameters.
  if (params == nullptr) return 1;
  unsigned int value;
  const KRVN_PARAM *p;
  // Keys are handled one after another and applied at once, so values set before one that cannot
  // be read stay in force.
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_PADDING)) != nullptr) {
    if (!KRVN_PARAM_get_uint(p, &value)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    ctx->padding = value != 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_USE_BITS)) != nullptr) {
    if (!KRVN_PARAM_get_uint(p, &value)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    ctx->use_bits = value != 0;
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_TLS_VERSION)) != nullptr) {
    if (!KRVN_PARAM_get_uint(p, &value)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // A value above 0 switches the block update to whole records, after which the block final
    // fails. Setting 0 goes back to ordinary data.
    ctx->tls_version = value;
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_TLS_MAC_SIZE)) != nullptr) {
    size_t size;
    if (!KRVN_PARAM_get_size_t(p, &size)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // Sets how many bytes the record handling treats as the MAC; with 0 the stream update leaves
    // the record's end alone.
    ctx->tls_mac_size = size;
  }
  if ((p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_NUM)) != nullptr) {
    if (!KRVN_PARAM_get_uint(p, &value)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // num is the offset within the current feedback block, which an init resets to 0.
    ctx->position = value;
  }
  return 1;
}

int krvn_cipher_var_keylen_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_CIPHER_CTX *ctx = as_ctx(vctx);
  if (params == nullptr) return 1;
  // The generic keys are applied first, so they stay in force even if the key length below cannot
  // be read.
  if (!krvn_cipher_generic_set_ctx_params(vctx, params)) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    size_t keylen;
    if (!KRVN_PARAM_get_size_t(p, &keylen)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // A key of another length must be given again.
    if (keylen != ctx->key_length) {
      // Reached for a real change: asking for 16 on a 16-byte context keeps its key, while going
      // from 16 to 5 makes the updates fail until an init brings a new one.
      ctx->key_length = keylen;
      ctx->key_set = 0;
    }
  }
  return 1;
}

// Frees the MAC just when the context owns it, since after a stream update tls_mac points into the
// caller's buffer. Clearing the pointer and the flag lets a second call do nothing, and null is
// accepted.
void krvn_cipher_generic_free_tls_mac(PROV_CIPHER_CTX *ctx) {
  if (ctx == nullptr || !ctx->tls_mac_owned) return;
  KRVN_free(ctx->tls_mac);
  ctx->tls_mac = nullptr;
  ctx->tls_mac_owned = 0;
}
}
