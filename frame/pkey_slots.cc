/*
 * Turns the caller's variable arguments into a va_list for EVP_PKEY_Q_vkeygen while the opener's
 * data base is installed.
 */
#include "frame/pkey_slots.h"

#include <cstdarg>

#include "frame/slot_entry.h"
#include "include/korvane/evp.h"

namespace krvn::evp {

EVP_PKEY *slot_q_keygen(struct Interface *self, KRVN_LIB_CTX *libctx, const char *propq, const char *type, ...) {
  krvn::data::Scope scope(frame::slot::env_of(self));
  va_list args;
  va_start(args, type);
  EVP_PKEY *pkey = EVP_PKEY_Q_vkeygen(libctx, propq, type, args);
  va_end(args);
  return pkey;
}

}  // namespace krvn::evp
