// What the finite-field and elliptic-curve exchanges keep alike for the
// derivation they may pass their secret through: the digest, the user
// keying material and the output length, and the reading of their
// settings.
#ifndef QUORIX_PROVIDERS_EXCHANGE_EXCHANGE_KDF_H
#define QUORIX_PROVIDERS_EXCHANGE_EXCHANGE_KDF_H

#include <cstddef>

#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

namespace krvn::prov::exch {

// The longest name or property query the string settings take.
constexpr size_t kNameBuffer = 80;

struct KdfSettings {
  EVP_MD *md;
  unsigned char *ukm;  // wiped when dropped: it may be keying material
  size_t ukmlen;
  size_t outlen;
};

// Frees what the settings hold and leaves them empty.
void kdf_settings_free(KdfSettings *kdf);
// `dst` (empty) gets its own reference and copy of everything `src` holds;
// false when a copy cannot be made (dst then holds what was copied, for
// its owner's free).
bool kdf_settings_copy(KdfSettings *dst, const KdfSettings *src);
// Replaces the keying material by the parameter's bytes (none when the
// parameter is empty); a parameter that cannot be read leaves it as it
// was.
bool kdf_settings_take_ukm(KdfSettings *kdf, const KRVN_PARAM *p);

// A string setting into a fixed buffer; false when it is no string or
// does not fit.
bool read_name(const KRVN_PARAM *p, char (&buf)[kNameBuffer]);

// The digest that "kdf-digest" `p` names, under the "kdf-digest-props" of
// the same array, or null when it cannot be read or fetched or is of
// variable length (`*xof` then true, for the caller to record: the
// derivations' counter blocks need a fixed size).
EVP_MD *fetch_kdf_digest(KRVN_LIB_CTX *libctx, const KRVN_PARAM *p, const KRVN_PARAM params[], bool *xof);

}  // namespace krvn::prov::exch

#endif
