// What the CMP fuzz targets share: the test PKI's credentials and the
// bound on a password-based MAC's rounds.
#ifndef QUORIX_FUZZ_CMP_SUPPORT_H
#define QUORIX_FUZZ_CMP_SUPPORT_H

#include "include/korvane/cmp.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace qfuzz::cmp {

// A certificate or key of tests/vectors/cmp/pki ("ca", "ra", "ee"), read
// once.
X509 *pki_cert(const char *name);
EVP_PKEY *pki_key(const char *name);

// Whether a password-based MAC protecting the message asks for at most a
// thousand rounds of its one-way function (up to 100000 may be asked).
bool mac_affordable(const KRVN_CMP_MSG *msg);

// A log callback that swallows every line.
int swallow(const char *func, const char *file, int line, int level, const char *msg);

}  // namespace qfuzz::cmp

#endif
