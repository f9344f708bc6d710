// The MAC key record, its counted references and the secure copies of MAC
// secrets that the record and the key generation keep.
#include "providers/implementations/keymgmt/mac_key.h"

#include <cstdint>
#include <cstring>

#include "include/internal/refcount.h"
#include "include/korvane/crypto.h"

namespace krvn::prov {

namespace {

// An empty secret still takes one byte, so its presence is its pointer.
uint32_t secret_block(size_t len) { return static_cast<uint32_t>(len > 0 ? len : 1); }

}  // namespace

void mac_secret_clear(unsigned char **secret, size_t *len) {
  if (*secret != nullptr) KRVN_secure_clear_free(*secret, secret_block(*len));
  *secret = nullptr;
  *len = 0;
}

bool mac_secret_replace(unsigned char **secret, size_t *len, const void *bytes, size_t n) {
  mac_secret_clear(secret, len);
  // The allocator counts in 32 bits.
  if (n > UINT32_MAX) return false;
  auto *copy = static_cast<unsigned char *>(KRVN_secure_zalloc(secret_block(n)));
  if (copy == nullptr) return false;
  if (n > 0) std::memcpy(copy, bytes, n);
  *secret = copy;
  *len = n;
  return true;
}

}  // namespace krvn::prov

extern "C" {

MAC_KEY *krvn_mac_key_new(KRVN_LIB_CTX *libctx, int cmac) {
  auto *mackey = static_cast<MAC_KEY *>(KRVN_zalloc(sizeof(MAC_KEY)));
  if (mackey == nullptr) return nullptr;
  mackey->libctx = libctx;
  mackey->refcnt = 1;
  mackey->cmac = cmac;
  return mackey;
}

void krvn_mac_key_free(MAC_KEY *mackey) {
  if (mackey == nullptr || !krvn::refcount::down_is_last(mackey->refcnt)) return;
  krvn::prov::mac_secret_clear(&mackey->priv_key, &mackey->priv_key_len);
  KRVN_free(mackey->properties);
  krvn_prov_cipher_reset(&mackey->cipher);
  KRVN_free(mackey);
}

int krvn_mac_key_up_ref(MAC_KEY *mackey) {
  krvn::refcount::add(mackey->refcnt);
  return 1;
}

}  // extern "C"
