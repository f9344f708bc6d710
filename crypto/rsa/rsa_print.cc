// An RSA key as text: the key object's private-key printer over a key
// object that holds a reference to the key for the length of the print.
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"

extern "C" int RSA_print(BIO *bp, const RSA *x, int off) {
  krvn::Owned<EVP_PKEY, EVP_PKEY_free> pk(EVP_PKEY_new());
  if (!pk || EVP_PKEY_set1_RSA(pk.get(), const_cast<RSA *>(x)) == 0) return 0;
  return EVP_PKEY_print_private(bp, pk.get(), off, nullptr);
}
