// The counted life every operation method object shares, through the head
// a key context drives them by.
#include "crypto/evp/evp_method.h"
#include "include/internal/evp_pkey_ctx.h"

extern "C" {

int krvn_pkey_op_method_up_ref(KRVN_PKEY_OP_METHOD *method) { return krvn::evp::counted_up_ref(method); }

void krvn_pkey_op_method_free(KRVN_PKEY_OP_METHOD *method) { krvn::evp::counted_free(method); }

}  // extern "C"
