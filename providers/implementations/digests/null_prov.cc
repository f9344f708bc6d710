// The digest that digests nothing: no block, no output.
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {

// Gives ContextOf a type to allocate; no method here reads or writes the byte.
struct NullState {
  unsigned char unused;
};

struct NullMd : krvn::prov::ContextOf<NullState> {
  static int init(void *, const KRVN_PARAM *) { return krvn_prov_is_running(); }
  static int update(void *, const unsigned char *, size_t) { return 1; }
  static int final(void *, unsigned char *, size_t *outl, size_t) {
    // When the provider is not running, outl is left unwritten, so its value means nothing after a
    // 0.
    if (!krvn_prov_is_running()) return 0;
    *outl = 0;
    return 1;
  }
  // Block size, digest size and flags are all 0.
  static int get_params(KRVN_PARAM params[]) { return krvn_digest_default_get_params(params, 0, 0, 0); }
};

}  // namespace

extern "C" const KRVN_DISPATCH krvn_nullmd_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(NullMd), KRVN_DISPATCH_END};
