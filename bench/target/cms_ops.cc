// The signed-message operations: a 1 KiB message with signed attributes
// from the RSA-2048 and the P-256 signer verified against a store holding
// the signer's certificate, as the host benchmark times it.
#include "bench/cms_inputs.h"
#include "bench/target/target_bench.h"

namespace tbench {
namespace {

uint32_t verify(const char *signer, unsigned long repeats, bool &ok) {
  const cinputs::Signer s(signer);
  CMS_ContentInfo *ci = cinputs::decoded(cinputs::signed_der(s, cinputs::content(cinputs::kShort), false));
  X509_STORE *store = cinputs::store_of(s);
  ok = ci != nullptr && store != nullptr;
  const uint32_t folded = !ok ? 0 : fold(repeats, [&] {
    const int r = CMS_verify(ci, nullptr, store, nullptr, nullptr, CMS_BINARY);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
  X509_STORE_free(store);
  CMS_ContentInfo_free(ci);
  return folded;
}

uint32_t verify_rsa2048(unsigned long repeats, bool &ok) { return verify("rsa", repeats, ok); }
uint32_t verify_p256(unsigned long repeats, bool &ok) { return verify("p256", repeats, ok); }

constexpr Operation kOperations[] = {
    {"cms-verify-rsa2048", verify_rsa2048},
    {"cms-verify-p256", verify_p256},
};

}  // namespace

std::span<const Operation> cms_operations() { return kOperations; }

}  // namespace tbench
