// The n-fold of Kerberos key derivation (RFC 3961), apart so that its own
// examples can be checked directly.
#ifndef QUORIX_PROVIDERS_KDFS_KRB5KDF_H
#define QUORIX_PROVIDERS_KDFS_KRB5KDF_H

#include <cstddef>

namespace krvn::prov {

// Stretches or folds the k constant bytes into the n bytes of block.
void krb5_n_fold(unsigned char *block, size_t n, const unsigned char *constant, size_t k);

}  // namespace krvn::prov

#endif
