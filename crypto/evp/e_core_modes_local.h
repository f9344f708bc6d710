// The mode functions of the built-in records whose cores bring their own
// modes (Blowfish, CAST5, IDEA, SEED): ECB over whole blocks, CBC, CFB and
// OFB in 2^30-byte pieces with the context's working IV and position.
#ifndef QUORIX_CRYPTO_EVP_E_CORE_MODES_LOCAL_H
#define QUORIX_CRYPTO_EVP_E_CORE_MODES_LOCAL_H

#include <type_traits>

#include "crypto/evp/legacy_cipher_record.h"
#include "include/internal/chunked_modes.h"

namespace krvn::evp {

// State is the cipher data: the schedule itself, or a record that holds
// it as its member ks beside settings of the cipher's own. The four
// functions are the core's.
template <class Key, typename chunked::CoreShapes<Key>::Ecb E, typename chunked::CoreShapes<Key>::Cbc C,
          typename chunked::CoreShapes<Key>::Ofb O, typename chunked::CoreShapes<Key>::Cfb F, class State = Key>
struct CoreModes {
  static const Key *ks(EVP_CIPHER_CTX *ctx) {
    if constexpr (std::is_same_v<State, Key>)
      return legacy_state<Key>(ctx);
    else
      return &legacy_state<State>(ctx)->ks;
  }
  static int ecb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::blocks(in, out, len, static_cast<size_t>(ctx->cipher->block_size),
                    [ctx](const unsigned char *i, unsigned char *o) { E(i, o, ks(ctx), ctx->encrypt); });
    return 1;
  }
  static int cbc(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::pieces(in, out, len, [ctx](const unsigned char *i, unsigned char *o, int32_t n) {
      C(i, o, n, ks(ctx), ctx->iv, ctx->encrypt);
    });
    return 1;
  }
  static int ofb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::positioned(in, out, len, &ctx->num, [ctx](const unsigned char *i, unsigned char *o, int32_t n,
                                                       int32_t *num) { O(i, o, n, ks(ctx), ctx->iv, num); });
    return 1;
  }
  static int cfb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
    chunked::positioned(in, out, len, &ctx->num,
                        [ctx](const unsigned char *i, unsigned char *o, int32_t n, int32_t *num) {
                          F(i, o, n, ks(ctx), ctx->iv, num, ctx->encrypt);
                        });
    return 1;
  }

  // The four records of the cipher, in ECB, CBC, CFB and OFB order: block
  // 1 in the stream-like modes, an IV of one block except in ECB.
  static constexpr EVP_CIPHER record(int nid, int bl, int key, uint32_t mode, uint32_t flags,
                                     krvn_cipher_legacy_init_fn init, bool iv_parameters) {
    const bool blockwise = mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE;
    krvn_cipher_legacy_do_cipher_fn fn = mode == EVP_CIPH_ECB_MODE   ? ecb
                                         : mode == EVP_CIPH_CBC_MODE ? cbc
                                         : mode == EVP_CIPH_CFB_MODE ? cfb
                                                                     : ofb;
    EVP_CIPHER c = legacy_cipher_record(nid, blockwise ? bl : 1, key, mode == EVP_CIPH_ECB_MODE ? 0 : bl,
                                        mode | flags, {init, fn, nullptr, nullptr}, sizeof(State));
    if (iv_parameters) {
      c.set_asn1_parameters = EVP_CIPHER_set_asn1_iv;
      c.get_asn1_parameters = EVP_CIPHER_get_asn1_iv;
    }
    return c;
  }
};

}  // namespace krvn::evp

#endif
