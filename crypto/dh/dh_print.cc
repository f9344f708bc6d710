// The text form of DH parameters and keys.
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"

namespace {

// Prints a DH key or parameter set to a BIO as indented text. krvn_dh_print first makes sure that
// the values its kind calls for are there, then write_text puts out the title, the values and the
// group, stopping at the first write that fails. The kind also picks the title by position, so
// this array must keep the order of the KRVN_DH_PRINT_ constants.
constexpr const char *kTitles[] = {"DH Parameters", "DH Public-Key", "DH Private-Key"};

bool write_text(BIO *bp, const DH *x, int indent, int kind) {
  // The size shown is the bit length of p, so a 2048-bit prime gives "DH Parameters: (2048 bit)".
  if (BIO_indent(bp, indent, 128) == 0 ||
      BIO_printf(bp, "%s: (%d bit)\n", kTitles[kind], BN_num_bits(x->params.p)) <= 0) {
    return false;
  }
  indent += 4;
  if (kind == KRVN_DH_PRINT_PRIVATE &&
      ASN1_bn_print(bp, "private-key:", x->priv_key, nullptr, indent) == 0) {
    return false;
  }
  // A private print falls through to here as well and shows both values.
  if (kind != KRVN_DH_PRINT_PARAMETERS &&
      ASN1_bn_print(bp, "public-key:", x->pub_key, nullptr, indent) == 0) {
    return false;
  }
  if (krvn_ffc_params_print(bp, &x->params, indent) == 0) return false;
  // A length of 0 counts as unset and prints no line.
  if (x->length != 0 &&
      (BIO_indent(bp, indent, 128) == 0 ||
       BIO_printf(bp, "recommended-private-length: %d bits\n", static_cast<int>(x->length)) <= 0)) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int krvn_dh_print(BIO *bp, const DH *x, int indent, int kind) {
  // The range test on kind must pass before write_text uses it as an index into kTitles.
  if (kind < KRVN_DH_PRINT_PARAMETERS || kind > KRVN_DH_PRINT_PRIVATE || x->params.p == nullptr ||
      (kind != KRVN_DH_PRINT_PARAMETERS && x->pub_key == nullptr) ||
      (kind == KRVN_DH_PRINT_PRIVATE && x->priv_key == nullptr)) {
    ERR_raise(ERR_LIB_DH, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // Text written before a failure stays in bp; nothing is taken back.
  if (!write_text(bp, x, indent, kind)) {
    ERR_raise(ERR_LIB_DH, ERR_R_BUF_LIB);
    return 0;
  }
  return 1;
}

// The title lands at indent 4 and the values below it at 8.
int DHparams_print(BIO *bp, const DH *x) { return krvn_dh_print(bp, x, 4, KRVN_DH_PRINT_PARAMETERS); }

}  // extern "C"
