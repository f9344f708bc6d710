#include "providers/implementations/keymgmt/keymgmt_common.h"

#include "runtime/runtime.h"
#include "include/korvane/crypto.h"

namespace krvn::prov::keymgmt {

void **reference_variable(const void *reference, size_t reference_sz) {
  if (!krvn_prov_is_running() || reference == nullptr || reference_sz != sizeof(void *)) return nullptr;
  return static_cast<void **>(const_cast<void *>(reference));
}

namespace {

// The builder puts a value into the array's secure block only when it
// came from a secure heap, which this build has not: the private parts an
// export hands out are wiped before the array goes back to the allocator.
// A pointer record's size is its target's, not its slot's.
void wipe_values(KRVN_PARAM *params) {
  for (KRVN_PARAM *p = params; p->key != nullptr; ++p)
    if (p->data != nullptr && p->data_type != KRVN_PARAM_UTF8_PTR && p->data_type != KRVN_PARAM_OCTET_PTR)
      KORVANE_cleanse(p->data, p->data_size);
}

}  // namespace

int export_built(bool (*fill)(KRVN_PARAM_BLD *bld, void *arg), void *arg, KRVN_CALLBACK *cb, void *cbarg) {
  if (cb == nullptr) return 0;
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  if (bld == nullptr) return 0;
  KRVN_PARAM *params = fill(bld, arg) ? KRVN_PARAM_BLD_to_param(bld) : nullptr;
  int ret = 0;
  if (params != nullptr) {
    ret = krvn_call(cb, params, cbarg);
    wipe_values(params);
  }
  KRVN_PARAM_free(params);
  KRVN_PARAM_BLD_free(bld);
  return ret;
}

namespace {

int relay_progress(int potential, int iteration, BN_GENCB *gencb) {
  auto *progress = static_cast<Progress *>(BN_GENCB_get_arg(gencb));
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("potential", &potential),
                         KRVN_PARAM_construct_int("iteration", &iteration), KRVN_PARAM_construct_end()};
  return krvn_call(progress->cb, params, progress->cbarg);
}

}  // namespace

BN_GENCB *progress_gencb(Progress *progress) {
  if (progress == nullptr || progress->cb == nullptr) return nullptr;
  BN_GENCB *gencb = BN_GENCB_new();
  if (gencb != nullptr) BN_GENCB_set(gencb, relay_progress, progress);
  return gencb;
}

}  // namespace krvn::prov::keymgmt
