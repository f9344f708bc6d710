/*
 * Bridges two slot forms of scrypt to the toolkit: one installs the opener's data base and widens
 * its costs, the other only puts the arguments into the toolkit's order.
 */
#include "frame/pbe_slots.h"

#include "frame/slot_entry.h"
#include "include/korvane/evp.h"

namespace frame::pbe {

int scrypt_words_entry(Interface *self, const char *pass, size_t passlen, const unsigned char *salt, size_t saltlen,
                       uint32_t N, uint32_t r, uint32_t p, uint64_t maxmem, unsigned char *key, size_t keylen) {
  krvn::data::Scope scope(slot::env_of(self));
  return EVP_PBE_scrypt(pass, passlen, salt, saltlen, N, r, p, maxmem, key, keylen);
}

int scrypt_ex_in_slot_order(const char *pass, size_t passlen, const unsigned char *salt, uint64_t N, uint64_t r,
                            uint64_t p, uint64_t maxmem, size_t saltlen, unsigned char *key, size_t keylen,
                            KRVN_LIB_CTX *libctx, const char *propq) {
  // saltlen moves from eighth place in the slot order to fourth here, next to its salt.
  return EVP_PBE_scrypt_ex(pass, passlen, salt, saltlen, N, r, p, maxmem, key, keylen, libctx, propq);
}

}  // namespace frame::pbe
