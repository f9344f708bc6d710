// Where a certificate's derived values are filled: the fingerprint that
// answers every SHA-1 request and comparison, and the signature
// information. The extension cache proper (key identifiers, constraints,
// purposes) joins here when its decoders are part of the toolkit; until
// then this is all it holds.
#include "include/internal/asn1_digest.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

// A digest that cannot be had is no error of the caller's: the flag says
// so to everyone who asks for the fingerprint later.
void cache_fingerprint(X509 *x) {
  ERR_set_mark();
  EVP_MD *sha1 = EVP_MD_fetch(x->libctx, "SHA1", x->propq);
  const bool ok = sha1 != nullptr &&
                  krvn_asn1_item_digest_ex(X509_it(), sha1, x, x->sha1_hash, nullptr, x->libctx, x->propq) != 0;
  EVP_MD_free(sha1);
  ERR_pop_to_mark();
  x->ex_flags |= ok ? kX509ExSet : kX509ExSet | kX509ExNoFingerprint;
}

}  // namespace

extern "C" {

int krvn_x509_fill_extension_cache(X509 *x) {
  if (CRYPTO_THREAD_write_lock(x->lock) == 0) return 0;
  if ((x->ex_flags & kX509ExSet) == 0) cache_fingerprint(x);
  const int ok = (x->siginf.flags & X509_SIG_INFO_VALID) != 0 ? 1 : x509_sig_info_init(x);
  CRYPTO_THREAD_unlock(x->lock);
  return ok;
}

}  // extern "C"
