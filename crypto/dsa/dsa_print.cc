// The text form of DSA keys and parameters: a heading with the size of p,
// the values the kind of output shows, then the domain parameters.
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/dsa.h"

namespace {

constexpr int kMaxIndent = 128;
enum Kind { kParameters = 0, kPublic = 1, kPrivate = 2 };

int do_dsa_print(BIO *bp, const DSA *dsa, int off, Kind kind) {
  const BIGNUM *priv = kind == kPrivate ? dsa->priv_key : nullptr;
  const BIGNUM *pub = kind != kParameters ? dsa->pub_key : nullptr;
  const int bits = dsa->params.p != nullptr ? BN_num_bits(dsa->params.p) : 0;
  if (priv != nullptr) {
    if (!BIO_indent(bp, off, kMaxIndent) || BIO_printf(bp, "%s: (%d bit)\n", "Private-Key", bits) <= 0)
      return 0;
  } else if (BIO_printf(bp, "Public-Key: (%d bit)\n", bits) <= 0) {
    return 0;
  }
  return ASN1_bn_print(bp, "priv:", priv, nullptr, off) && ASN1_bn_print(bp, "pub: ", pub, nullptr, off) &&
         krvn_ffc_params_print(bp, &dsa->params, off);
}

}  // namespace

extern "C" {

int DSA_print(BIO *bp, const DSA *dsa, int off) { return do_dsa_print(bp, dsa, off, kPrivate); }

int DSAparams_print(BIO *bp, const DSA *dsa) { return do_dsa_print(bp, dsa, 4, kParameters); }

}  // extern "C"
