// The text form of DSA keys and parameters: a heading with the size of p,
// the values the kind of output shows, then the domain parameters.
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/dsa.h"

namespace {

constexpr int kMaxIndent = 128;

}  // namespace

extern "C" {

int krvn_dsa_print(BIO *bp, const DSA *dsa, int off, int kind) {
  const BIGNUM *priv = kind == KRVN_DSA_PRINT_PRIVATE ? dsa->priv_key : nullptr;
  const BIGNUM *pub = kind != KRVN_DSA_PRINT_PARAMETERS ? dsa->pub_key : nullptr;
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

int DSA_print(BIO *bp, const DSA *dsa, int off) { return krvn_dsa_print(bp, dsa, off, KRVN_DSA_PRINT_PRIVATE); }

int DSAparams_print(BIO *bp, const DSA *dsa) { return krvn_dsa_print(bp, dsa, 4, KRVN_DSA_PRINT_PARAMETERS); }

}  // extern "C"
