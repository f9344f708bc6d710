// The slot entry of one-call key generation, whose size or group argument
// comes as a variable argument: it takes the caller's arguments after the
// interface and hands them on as a list.
#ifndef QUORIX_FRAME_PKEY_SLOTS_H
#define QUORIX_FRAME_PKEY_SLOTS_H

#include "include/korvane/types.h"
#include "platform/common/amiga_types.h"

namespace krvn::evp {
EVP_PKEY *slot_q_keygen(struct Interface *self, KRVN_LIB_CTX *libctx, const char *propq, const char *type, ...);
}  // namespace krvn::evp

#endif
