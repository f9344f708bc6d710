// Byte strings a provider's context owns and replaces from octet
// parameters. The old block is always wiped when it goes, since any of them
// may hold a secret; what differs between users is what an empty parameter
// and a read that fails leave behind, and each says so at its call.
#ifndef QUORIX_PROVIDERS_COMMON_OWNED_BYTES_H
#define QUORIX_PROVIDERS_COMMON_OWNED_BYTES_H

#include <cstddef>

#include "include/korvane/params.h"

namespace krvn::prov {

// What an empty parameter (one without data, or of size 0) leaves.
enum class IfEmpty {
  kEmptyBlock,  // read like any other: data of size 0 gives a one-byte
                // block of length 0, a parameter without data fails to read
  kKeepOld,     // the block as it was
  kNothing,     // no block: the old one is dropped
};

// What a read that fails leaves; the read has recorded why.
enum class IfFailed {
  kKeepOld,  // the block as it was
  kNothing,  // no block: the old one is dropped
};

// Wipes and frees the block, leaving it null and empty.
void drop_bytes(unsigned char *&p, size_t &len);

// True when the parameter carries no bytes.
bool octets_param_empty(const KRVN_PARAM *p);

// Replaces the block with a copy of the octet parameter's bytes, wiping the
// old one; false when the read fails.
bool replace_bytes(const KRVN_PARAM *p, unsigned char *&dst, size_t &len, IfEmpty if_empty, IfFailed if_failed);

}  // namespace krvn::prov

#endif
