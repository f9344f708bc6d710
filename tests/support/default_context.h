// A library context of a test's own with the default provider loaded in
// it, for what must hold between two contexts (a key exported from one and
// imported in the other is the same key).
#ifndef QUORIX_TESTS_SUPPORT_DEFAULT_CONTEXT_H
#define QUORIX_TESTS_SUPPORT_DEFAULT_CONTEXT_H

#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"

namespace qtest {

struct DefaultContext {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *prov = KRVN_PROVIDER_load(ctx, "default");
  DefaultContext() = default;
  DefaultContext(const DefaultContext &) = delete;
  DefaultContext &operator=(const DefaultContext &) = delete;
  ~DefaultContext() {
    KRVN_PROVIDER_unload(prov);
    KRVN_LIB_CTX_free(ctx);
  }
};

}  // namespace qtest

#endif
