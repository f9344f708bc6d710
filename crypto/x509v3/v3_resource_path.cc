// What the address-block and AS-identifier walks share: the decoded
// resources of a chain and the way a finding reaches the verifier.
#include "crypto/x509v3/v3_resource_path.h"

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"

namespace krvn::resource {

ChainValues::ChainValues(KORVANE_STACK_OF(X509) *chain, int nid, const ASN1_ITEM *it)
    : n_(sk_X509_num(chain)), it_(it) {
  const size_t count = n_ > 0 ? static_cast<size_t>(n_) : 1;
  values_ = static_cast<void **>(KRVN_zalloc(sizeof(void *) * count));
  for (int i = 0; values_ != nullptr && i < n_; ++i) {
    const X509 *x = sk_X509_value(chain, i);
    if (x != nullptr) values_[i] = X509_get_ext_decoded(x, nid, nullptr, nullptr);
  }
}

ChainValues::~ChainValues() {
  for (int i = 0; values_ != nullptr && i < n_; ++i)
    ASN1_item_free(static_cast<ASN1_VALUE *>(values_[i]), it_);
  KRVN_free(values_);
}

int tell(const krvn_resource_reporter *rep, int error, int depth, X509 *cert) {
  return rep != nullptr ? rep->report(rep->arg, error, depth, cert) : 0;
}

void set_error(const krvn_resource_reporter *rep, int error) {
  if (rep != nullptr && rep->set_error != nullptr) rep->set_error(rep->arg, error);
}

}  // namespace krvn::resource
