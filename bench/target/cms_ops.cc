// The signed-message operations: a 1 KiB message with signed attributes
// from the RSA-2048 and the P-256 signer verified against a store holding
// the signer's certificate, and the RSA-2048 one over a detached 1 MiB
// content, as the host benchmark times them.
#include "bench/cms_inputs.h"
#include "bench/target/target_bench.h"

namespace tbench {
namespace {

uint32_t verify(const char *signer, unsigned long repeats, bool &ok, bool detached = false) {
  const cinputs::Signer s(signer);
  const std::vector<unsigned char> c = cinputs::content(detached ? cinputs::kLong : cinputs::kShort);
  CMS_ContentInfo *ci = cinputs::decoded(cinputs::signed_der(s, c, detached));
  X509_STORE *store = cinputs::store_of(s);
  ok = ci != nullptr && store != nullptr;
  const uint32_t folded = !ok ? 0 : fold(repeats, [&] {
    BIO *dcont = detached ? BIO_new_mem_buf(c.data(), static_cast<int>(c.size())) : nullptr;
    const int r = CMS_verify(ci, nullptr, store, dcont, nullptr, CMS_BINARY);
    BIO_free(dcont);
    if (r != 1) ok = false;
    return static_cast<uint32_t>(r);
  });
  X509_STORE_free(store);
  CMS_ContentInfo_free(ci);
  return folded;
}

uint32_t verify_rsa2048(unsigned long repeats, bool &ok) { return verify("rsa", repeats, ok); }
uint32_t verify_p256(unsigned long repeats, bool &ok) { return verify("p256", repeats, ok); }
uint32_t verify_1mib_rsa2048(unsigned long repeats, bool &ok) { return verify("rsa", repeats, ok, true); }

constexpr Operation kOperations[] = {
    {"cms-verify-rsa2048", verify_rsa2048},
    {"cms-verify-p256", verify_p256},
    {"cms-verify-1mib-rsa2048", verify_1mib_rsa2048},
};

}  // namespace

std::span<const Operation> cms_operations() { return kOperations; }

}  // namespace tbench
