// Cipher records built by the application: a legacy record filled field
// by field, each field settable once while it is zero. Contexts always run
// such a record's own functions.
#include "crypto/evp/evp_method.h"
#include "include/internal/evp_cipher.h"

using krvn::evp::set_once;

extern "C" {

// A context buffers at most EVP_MAX_BLOCK_LENGTH bytes of a block, so a
// larger block size is refused here rather than overrun there.
EVP_CIPHER *EVP_CIPHER_meth_new(int cipher_type, int block_size, int key_len) {
  // The bounds are inclusive, so 0 and EVP_MAX_BLOCK_LENGTH itself pass. The check precedes the
  // allocation, so a refusal has nothing to free.
  if (block_size < 0 || block_size > EVP_MAX_BLOCK_LENGTH) return nullptr;
  EVP_CIPHER *cipher = evp_cipher_new();
  if (cipher != nullptr) {
    cipher->nid = cipher_type;
    cipher->block_size = block_size;
    cipher->key_len = key_len;
    // Marks the record as built by the application, in contrast to one made by
    // evp_cipher_from_algorithm.
    cipher->origin = EVP_ORIG_METH;
  }
  return cipher;
}

// The copy is made in a record from evp_cipher_new, the same allocator EVP_CIPHER_meth_new uses.
EVP_CIPHER *EVP_CIPHER_meth_dup(const EVP_CIPHER *cipher) {
  return krvn::evp::meth_dup<EVP_CIPHER, evp_cipher_new>(cipher);
}

void EVP_CIPHER_meth_free(EVP_CIPHER *cipher) { krvn::evp::meth_free(cipher); }

// The IV is copied into the context's buffers of EVP_MAX_IV_LENGTH bytes.
int EVP_CIPHER_meth_set_iv_length(EVP_CIPHER *cipher, int iv_len) {
  // A length out of range answers 0 and leaves the field untouched, so a valid length can still be
  // set afterwards.
  if (iv_len < 0 || iv_len > EVP_MAX_IV_LENGTH) return 0;
  // After 12 has been set, a later 16 is refused and 12 stays. Setting 0 leaves the field zero and
  // therefore still open.
  return set_once(cipher->iv_len, iv_len);
}

// The whole word must come in one call: once it is nonzero, a second call cannot add a flag. The
// mode belongs in the same value, because EVP_CIPHER_get_mode reads it from these bits.
int EVP_CIPHER_meth_set_flags(EVP_CIPHER *cipher, unsigned long flags) { return set_once(cipher->flags, flags); }

// The size is read back through EVP_CIPHER_impl_ctx_size.
int EVP_CIPHER_meth_set_impl_ctx_size(EVP_CIPHER *cipher, int ctx_size) {
  return set_once(cipher->ctx_size, ctx_size);
}

// Function fields follow the same rule as the numbers, with null as the zero: an installed
// function can be neither replaced nor cleared through its setter, so a variant needs a record
// where the field is still null.
int EVP_CIPHER_meth_set_init(EVP_CIPHER *cipher, int (*init)(EVP_CIPHER_CTX *ctx, const unsigned char *key,
                                                             const unsigned char *iv, int enc)) {
  return set_once(cipher->init, init);
}

int EVP_CIPHER_meth_set_do_cipher(EVP_CIPHER *cipher, int (*do_cipher)(EVP_CIPHER_CTX *ctx, unsigned char *out,
                                                                       const unsigned char *in, size_t inl)) {
  return set_once(cipher->do_cipher, do_cipher);
}

int EVP_CIPHER_meth_set_cleanup(EVP_CIPHER *cipher, int (*cleanup)(EVP_CIPHER_CTX *ctx)) {
  return set_once(cipher->cleanup, cleanup);
}

int EVP_CIPHER_meth_set_set_asn1_params(EVP_CIPHER *cipher, int (*set_asn1_parameters)(EVP_CIPHER_CTX *ctx,
                                                                                       ASN1_TYPE *type)) {
  return set_once(cipher->set_asn1_parameters, set_asn1_parameters);
}

int EVP_CIPHER_meth_set_get_asn1_params(EVP_CIPHER *cipher, int (*get_asn1_parameters)(EVP_CIPHER_CTX *ctx,
                                                                                       ASN1_TYPE *type)) {
  return set_once(cipher->get_asn1_parameters, get_asn1_parameters);
}

int EVP_CIPHER_meth_set_ctrl(EVP_CIPHER *cipher, int (*ctrl)(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr)) {
  return set_once(cipher->ctrl, ctrl);
}

// Read the declaration from the inside out: a function that takes a record and returns a pointer
// to its init function. The getters below have the same shape.
int (*EVP_CIPHER_meth_get_init(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, const unsigned char *key,
                                                           const unsigned char *iv, int enc) {
  return cipher->init;
}

// Null means that no function has been set, so a caller should test the result before calling
// through it.
int (*EVP_CIPHER_meth_get_do_cipher(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, unsigned char *out,
                                                                const unsigned char *in, size_t inl) {
  return cipher->do_cipher;
}

int (*EVP_CIPHER_meth_get_cleanup(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx) { return cipher->cleanup; }

int (*EVP_CIPHER_meth_get_set_asn1_params(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type) {
  return cipher->set_asn1_parameters;
}

int (*EVP_CIPHER_meth_get_get_asn1_params(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type) {
  return cipher->get_asn1_parameters;
}

// Hands out the stored pointer itself; calling it goes straight to the application's function,
// with no check in between.
int (*EVP_CIPHER_meth_get_ctrl(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr) {
  return cipher->ctrl;
}

}  // extern "C"
