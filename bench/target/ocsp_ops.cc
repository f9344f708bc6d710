// The status-response operation: a delegated P-256 responder's basic
// response verified against a store holding its CA, as the host benchmark
// times it.
#include "bench/ocsp_inputs.h"
#include "bench/target/target_bench.h"
#include "include/korvane/x509_vfy.h"

namespace tbench {
namespace {

uint32_t verify_p256(unsigned long repeats, bool &ok) {
  OCSP_BASICRESP *bs = oinputs::decoded_basic("delegated");
  X509_STORE *store = oinputs::ca_store();
  ok = bs != nullptr && store != nullptr;
  const uint32_t folded = !ok ? 0 : fold(repeats, [&] {
    const int r = OCSP_basic_verify(bs, nullptr, store, 0);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
  X509_STORE_free(store);
  OCSP_BASICRESP_free(bs);
  return folded;
}

constexpr Operation kOperations[] = {
    {"ocsp-verify-p256", verify_p256},
};

}  // namespace

std::span<const Operation> ocsp_operations() { return kOperations; }

}  // namespace tbench
