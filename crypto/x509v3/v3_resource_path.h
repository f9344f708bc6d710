// The chain walk shared by the address-block and AS-identifier checks and
// the verifier that drives them: how a finding reaches the verifier, and
// the codes it reports.
#ifndef QUORIX_CRYPTO_X509V3_V3_RESOURCE_PATH_H
#define QUORIX_CRYPTO_X509V3_V3_RESOURCE_PATH_H

#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

// The verification codes the checks report; the verifier owns them.
constexpr int kResourceErrUnspecified = 1;
constexpr int kResourceErrOutOfMemory = 17;
constexpr int kResourceErrInvalidExtension = 41;
constexpr int kResourceErrNotSubset = 46;

// The verifier's side of a check. set_error records a code without asking
// (a broken precondition, no memory); report records a finding at a depth
// and certificate and answers whether the walk goes on (non-zero) or ends.
// Without a reporter every finding ends the walk with 0.
struct krvn_resource_reporter {
  void (*set_error)(void *arg, int error);
  int (*report)(void *arg, int error, int depth, X509 *cert);
  void *arg;
};

// The value item of the address-block extension (a SEQUENCE OF family).
extern "C" const ASN1_ITEM *IPAddrBlocks_it(void);

namespace krvn::resource {

// Each certificate's decoded extension nid, read once for a walk and freed
// with it; a certificate without it (or whose copy does not decode) holds
// null. A missing certificate is not an error here: the walks check.
class ChainValues {
 public:
  ChainValues(KORVANE_STACK_OF(X509) *chain, int nid, const ASN1_ITEM *it);
  ~ChainValues();
  ChainValues(const ChainValues &) = delete;
  ChainValues &operator=(const ChainValues &) = delete;
  bool ok() const { return values_ != nullptr; }
  void *at(int i) const { return values_[i]; }

 private:
  int n_;
  const ASN1_ITEM *it_;
  void **values_ = nullptr;
};

// The reporter's answer to a finding: 0 ends the walk (always without one).
int tell(const krvn_resource_reporter *rep, int error, int depth, X509 *cert);
void set_error(const krvn_resource_reporter *rep, int error);

}  // namespace krvn::resource

// The walks themselves. With ext given it is the starting set and the walk
// begins at the chain's first certificate at depth -1; without, the first
// certificate's own resources start it. Each certificate's resources are
// read from its extensions.
int krvn_addr_validate_chain(const krvn_resource_reporter *rep, KORVANE_STACK_OF(X509) *chain,
                             IPAddrBlocks *ext);
int krvn_asid_validate_chain(const krvn_resource_reporter *rep, KORVANE_STACK_OF(X509) *chain,
                             ASIdentifiers *ext);

#endif
