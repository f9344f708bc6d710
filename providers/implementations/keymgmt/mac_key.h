// The key record of the MAC keys that the envelope's key API wraps
// (HMAC, SipHash, Poly1305, CMAC): the secret, for CMAC the cipher, and
// the property query the MAC is fetched with. The key manager and the
// operations that sign with the key share it by counted references.
#ifndef QUORIX_PROVIDERS_KEYMGMT_MAC_KEY_H
#define QUORIX_PROVIDERS_KEYMGMT_MAC_KEY_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"
#include "providers/common/prov_cipher.h"

extern "C" {

typedef struct mac_key_st {
  KRVN_LIB_CTX *libctx;  // borrowed
  int32_t refcnt;
  // Secure memory of at least one byte, so that an empty secret is still
  // a present one; null when the key has none.
  unsigned char *priv_key;
  size_t priv_key_len;
  PROV_CIPHER cipher;
  char *properties;  // or null
  // Set for keys made by the CMAC key manager: filling such a key from
  // parameters also takes its cipher.
  int cmac;
} MAC_KEY;

// A fresh record without a secret, or null.
MAC_KEY *krvn_mac_key_new(KRVN_LIB_CTX *libctx, int cmac);
// Null-safe; the last reference wipes the secret and frees the record.
void krvn_mac_key_free(MAC_KEY *mackey);
int krvn_mac_key_up_ref(MAC_KEY *mackey);
}

namespace krvn::prov {

// A MAC secret in secure memory: *secret takes a copy of the n bytes (one
// byte at least is allocated), after the old secret has been wiped and
// freed. False leaves no secret (too long for the allocator, or out of
// memory).
bool mac_secret_replace(unsigned char **secret, size_t *len, const void *bytes, size_t n);
// Wipes and frees the secret; null-safe.
void mac_secret_clear(unsigned char **secret, size_t *len);

}  // namespace krvn::prov

#endif
