// The library-context calls a provider makes for a context of its own
// that mirrors the providers of the context that loaded it.
#ifndef QUORIX_PROVIDERS_COMMON_LIB_CTX_CHILD_H
#define QUORIX_PROVIDERS_COMMON_LIB_CTX_CHILD_H

#include "include/korvane/core.h"
#include "include/korvane/lib_ctx.h"

extern "C" {
KRVN_LIB_CTX *KRVN_LIB_CTX_new_child(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in);
}

#endif
