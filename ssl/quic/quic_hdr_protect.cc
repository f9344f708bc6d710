// QUIC header protection: a 5-byte mask from a sample of the ciphertext
// hides the low bits of the first byte and the packet-number bytes.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/quic_wire_pkt.h"

namespace {

// One byte covers the first header byte and four cover the packet number, whose longest form is
// four bytes.
constexpr size_t kMaskLen = 5;

// Null marks an id with no cipher here; krvn_quic_hdr_protector_init turns it into an unsupported
// error before it touches the protector.
const char *cipher_name(uint32_t cipher_id) {
  switch (cipher_id) {
    case KRVN_QUIC_HDR_PROT_CIPHER_AES_128: return "AES-128-ECB";
    case KRVN_QUIC_HDR_PROT_CIPHER_AES_256: return "AES-256-ECB";
    case KRVN_QUIC_HDR_PROT_CIPHER_CHACHA: return "ChaCha20";
    default: return nullptr;
  }
}

// Encrypt and decrypt share this, because XOR with the same mask both hides and reveals. A sample
// that is too short is refused; one that is longer is accepted and its extra bytes are ignored.
int hdr_generate_mask(QUIC_HDR_PROTECTOR *hpr, const unsigned char *sample, size_t sample_len, unsigned char *mask) {
  KRVN_RAISE_RETURN_IF(sample_len < KRVN_QUIC_HDR_PROT_SAMPLE_LEN, ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  int l = 0;
  switch (hpr->cipher_id) {
    case KRVN_QUIC_HDR_PROT_CIPHER_AES_128:
    case KRVN_QUIC_HDR_PROT_CIPHER_AES_256: {
      // AES writes a whole block, while the caller's mask has room for five bytes, so the block
      // lands here and the tail is dropped.
      unsigned char block[KRVN_QUIC_HDR_PROT_SAMPLE_LEN];
      KRVN_RAISE_RETURN_IF(!EVP_CipherUpdate(hpr->cipher_ctx, block, &l, sample, KRVN_QUIC_HDR_PROT_SAMPLE_LEN),
                           ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
      std::memcpy(mask, block, kMaskLen);
      return 1;
    }
    case KRVN_QUIC_HDR_PROT_CIPHER_CHACHA: {
      // The sample is the counter and nonce; the mask is the key stream.
      static constexpr unsigned char kZeros[kMaskLen] = {};
      // The null cipher and key keep what init set and replace the IV alone. Without this the key
      // stream would run on from the previous packet. Encrypting zeros yields the bare key stream.
      if (!EVP_CipherInit_ex2(hpr->cipher_ctx, nullptr, nullptr, sample, 1, nullptr) ||
          !EVP_CipherUpdate(hpr->cipher_ctx, mask, &l, kZeros, kMaskLen)) {
        KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
      }
      return 1;
    }
    default: KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  }
}

// Long headers protect four bits of the first byte, short headers five.
unsigned char first_byte_mask(unsigned char first, const unsigned char *mask) {
  // Bit 0x80 is outside both masks, so the same mask is chosen before and after protection. With
  // mask[0] = 0xFF, a long 0xC3 becomes 0xCC and a short 0x41 becomes 0x5E.
  return static_cast<unsigned char>(mask[0] & ((first & 0x80) != 0 ? 0x0F : 0x1F));
}

void mask_pn(unsigned char *pn_bytes, size_t pn_len, const unsigned char *mask) {
  for (size_t i = 0; i < pn_len; ++i) pn_bytes[i] ^= mask[1 + i];
}

}  // namespace

// The cipher is set up for encryption even when the protector will remove protection, since both
// directions need the same mask. A key of the wrong length fails like a cipher error, and cleanup
// then releases what was made.
int krvn_quic_hdr_protector_init(QUIC_HDR_PROTECTOR *hpr, KRVN_LIB_CTX *libctx, const char *propq, uint32_t cipher_id,
                                 const unsigned char *quic_hp_key, size_t quic_hp_key_len) {
  const char *name = cipher_name(cipher_id);
  KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_SSL, ERR_R_UNSUPPORTED, 0);
  hpr->cipher_ctx = EVP_CIPHER_CTX_new();
  hpr->cipher = hpr->cipher_ctx != nullptr ? EVP_CIPHER_fetch(libctx, name, propq) : nullptr;
  if (hpr->cipher == nullptr || static_cast<size_t>(EVP_CIPHER_get_key_length(hpr->cipher)) != quic_hp_key_len ||
      !EVP_CipherInit_ex2(hpr->cipher_ctx, hpr->cipher, quic_hp_key, nullptr, 1, nullptr)) {
    ERR_raise(ERR_LIB_SSL, ERR_R_EVP_LIB);
    krvn_quic_hdr_protector_cleanup(hpr);
    return 0;
  }
  hpr->libctx = libctx;
  // The pointer is stored, not the text, so the string must outlive its use through hpr.
  hpr->propq = propq;
  hpr->cipher_id = cipher_id;
  return 1;
}

// Nulling both pointers makes a second call harmless.
void krvn_quic_hdr_protector_cleanup(QUIC_HDR_PROTECTOR *hpr) {
  EVP_CIPHER_CTX_free(hpr->cipher_ctx);
  hpr->cipher_ctx = nullptr;
  EVP_CIPHER_free(hpr->cipher);
  hpr->cipher = nullptr;
}

int krvn_quic_hdr_protector_encrypt(QUIC_HDR_PROTECTOR *hpr, const unsigned char *sample, size_t sample_len,
                                    unsigned char *first_byte, unsigned char *pn_bytes) {
  unsigned char mask[kMaskLen];
  if (!hdr_generate_mask(hpr, sample, sample_len, mask)) return 0;
  // The length is read while the first byte is still clear.
  const size_t pn_len = (*first_byte & 3) + 1;
  // A first byte of 0xC1 gives a length of 2, so mask[1] and mask[2] are used.
  mask_pn(pn_bytes, pn_len, mask);
  *first_byte ^= first_byte_mask(*first_byte, mask);
  return 1;
}

int krvn_quic_hdr_protector_decrypt(QUIC_HDR_PROTECTOR *hpr, const unsigned char *sample, size_t sample_len,
                                    unsigned char *first_byte, unsigned char *pn_bytes) {
  unsigned char mask[kMaskLen];
  if (!hdr_generate_mask(hpr, sample, sample_len, mask)) return 0;
  *first_byte ^= first_byte_mask(*first_byte, mask);
  // The length bits arrive masked, so the first byte must be restored before this. 0xCC turns back
  // into 0xC3, which gives four bytes.
  mask_pn(pn_bytes, (*first_byte & 3) + 1, mask);
  return 1;
}

int krvn_quic_hdr_protector_encrypt_fields(QUIC_HDR_PROTECTOR *hpr, QUIC_PKT_HDR_PTRS *ptrs) {
  return krvn_quic_hdr_protector_encrypt(hpr, ptrs->raw_sample, ptrs->raw_sample_len, ptrs->raw_start, ptrs->raw_pn);
}

int krvn_quic_hdr_protector_decrypt_fields(QUIC_HDR_PROTECTOR *hpr, QUIC_PKT_HDR_PTRS *ptrs) {
  return krvn_quic_hdr_protector_decrypt(hpr, ptrs->raw_sample, ptrs->raw_sample_len, ptrs->raw_start, ptrs->raw_pn);
}
