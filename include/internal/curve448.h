// X448 key agreement (RFC 7748) and Ed448 signatures (RFC 8032) for the
// key object and the providers. Keys, secrets and signatures are byte
// strings of fixed lengths; results are 1 for success and 0 for failure.
#ifndef QUORIX_INTERNAL_CURVE448_H
#define QUORIX_INTERNAL_CURVE448_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

inline constexpr size_t X448_KEYLEN = 56;
inline constexpr size_t ED448_KEYLEN = 57;
inline constexpr size_t ED448_SIGSIZE = 114;
inline constexpr size_t ED448_PREHASH_LEN = 64;

extern "C" {

// The shared secret of our private key and the peer's u-coordinate; the
// output is written even when it is all zero (a low-order peer), which
// answers 0.
int krvn_x448(uint8_t out_shared_key[56], const uint8_t private_key[56], const uint8_t peer_public_value[56]);

void krvn_x448_public_from_private(uint8_t out_public_value[56], const uint8_t private_key[56]);

// SHAKE256 is fetched in libctx with propq; 0 when the digest fails.
int krvn_ed448_public_from_private(KRVN_LIB_CTX *libctx, uint8_t out_public_key[57], const uint8_t private_key[57],
                                   const char *propq);

// With phflag set, message is the caller's 64-byte SHAKE256 prehash.
// The public key must be the one the private key derives; any other gives
// 0 and an all-zero signature, since two signatures under different public
// keys reveal the secret scalar. A context longer than 255 bytes is refused.
int krvn_ed448_sign(KRVN_LIB_CTX *libctx, uint8_t *out_sig, const uint8_t *message, size_t message_len,
                    const uint8_t public_key[57], const uint8_t private_key[57], const uint8_t *context,
                    size_t context_len, const uint8_t phflag, const char *propq);

int krvn_ed448_verify(KRVN_LIB_CTX *libctx, const uint8_t *message, size_t message_len, const uint8_t signature[114],
                      const uint8_t public_key[57], const uint8_t *context, uint8_t context_len,
                      const uint8_t phflag, const char *propq);

// 1 when the bytes are 57 long and decode as an Ed448 point.
int krvn_ed448_pubkey_verify(const uint8_t *pub, size_t pub_len);

// The prehash forms over a 64-byte SHAKE256 prehash.
int ed448ph_sign(KRVN_LIB_CTX *libctx, uint8_t *out_sig, const uint8_t hash[64], const uint8_t public_key[57],
                 const uint8_t private_key[57], const uint8_t *context, size_t context_len, const char *propq);
int ed448ph_verify(KRVN_LIB_CTX *libctx, const uint8_t hash[64], const uint8_t signature[114],
                   const uint8_t public_key[57], const uint8_t *context, uint8_t context_len, const char *propq);

// The X448 private key of an Ed448 seed: the first 56 bytes of SHAKE256
// of the seed; 1 or 0.
int ed448_convert_private_key_to_x448(KRVN_LIB_CTX *libctx, uint8_t x[56], const uint8_t ed[57],
                                      const char *propq);

}  // extern "C"

#endif
