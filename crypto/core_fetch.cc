// Method construction: the walk over the providers' tables with callbacks
// that build each row's method and put it into a store. A provider's
// methods of an operation go into the permanent store once (its operation
// bit says so); a table the provider marks as not to be kept is built
// again, into a temporary store, every time.
#include "include/internal/err.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/err.h"

namespace {

struct Construction {
  void *store;  // the temporary store, once one is needed
  int operation_id;
  int force_store;
  const KRVN_METHOD_CONSTRUCT_METHOD *mcm;
  void *mcm_data;
};

bool is_temporary(const Construction &c, int no_store) { return no_store != 0 && c.force_store == 0; }

int reserve_store(int no_store, void *arg) {
  auto &c = *static_cast<Construction *>(arg);
  if (is_temporary(c, no_store) && c.store == nullptr &&
      (c.store = c.mcm->get_tmp_store(c.mcm_data)) == nullptr)
    return 0;
  return c.mcm->lock_store(c.store, c.mcm_data);
}

int unreserve_store(void *arg) {
  auto &c = *static_cast<Construction *>(arg);
  return c.mcm->unlock_store(c.store, c.mcm_data);
}

int krvn_method_construct_precondition(KRVN_PROVIDER *provider, int operation_id, int no_store, void *arg,
                                       int *result) {
  KRVN_RAISE_RETURN_IF(result == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (is_temporary(*static_cast<Construction *>(arg), no_store)) {
    *result = 1;
    return 1;
  }
  if (krvn_provider_test_operation_bit(provider, static_cast<size_t>(operation_id), result) == 0) return 0;
  *result = *result == 0 ? 1 : 0;
  return 1;
}

int krvn_method_construct_postcondition(KRVN_PROVIDER *provider, int operation_id, int no_store, void *arg,
                                        int *result) {
  KRVN_RAISE_RETURN_IF(result == nullptr, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, 0);
  *result = 1;
  if (is_temporary(*static_cast<Construction *>(arg), no_store)) return 1;
  return krvn_provider_set_operation_bit(provider, static_cast<size_t>(operation_id));
}

void construct_row(KRVN_PROVIDER *provider, const KRVN_ALGORITHM *algo, int no_store, void *arg) {
  auto &c = *static_cast<Construction *>(arg);
  void *method = c.mcm->construct(algo, provider, c.mcm_data);
  if (method == nullptr) return;
  // A row that cannot be stored is simply not offered.
  c.mcm->put(is_temporary(c, no_store) ? c.store : nullptr, method, provider, algo->algorithm_names,
             algo->property_definition, c.mcm_data);
  c.mcm->destruct(method, c.mcm_data);
}

}  // namespace

extern "C" void *krvn_method_construct(KRVN_LIB_CTX *libctx, int operation_id, KRVN_PROVIDER **provider,
                                       int force_store, const KRVN_METHOD_CONSTRUCT_METHOD *mcm,
                                       void *mcm_data) {
  Construction c = {nullptr, operation_id, force_store, mcm, mcm_data};
  krvn_algorithm_do_all(libctx, operation_id, provider != nullptr ? *provider : nullptr,
                        krvn_method_construct_precondition, reserve_store, construct_row, unreserve_store,
                        krvn_method_construct_postcondition, &c);
  void *method = nullptr;
  if (c.store != nullptr) method = mcm->get(c.store, provider, mcm_data);
  if (method == nullptr) method = mcm->get(nullptr, provider, mcm_data);
  return method;
}
