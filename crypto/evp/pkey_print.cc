// A key as text: through its type's text encoder, else its key method's
// printer, else the line that says its type cannot be printed.
#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"

namespace {

// What print_pkey has while no encoder has answered.
constexpr int kNoEncoder = -2;

// The parts each printer writes.
constexpr int kPublicParts = KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;
constexpr int kPrivateParts = KRVN_KEYMGMT_SELECT_PRIVATE_KEY | KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
constexpr int kParameterParts = KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;

// A provider key of a type the object table does not know is named by
// its key manager.
const char *long_type_name(const EVP_PKEY *pkey) {
  const char *name = OBJ_nid2ln(pkey->type);
  if (name == nullptr && pkey->keymgmt != nullptr) name = EVP_KEYMGMT_get0_name(pkey->keymgmt);
  return name != nullptr ? name : "UNDEF";
}

int unsupported(BIO *out, const EVP_PKEY *pkey) {
  return BIO_indent(out, 0, 128) > 0 &&
                 BIO_printf(out, "%s algorithm \"%s\" unsupported\n", "Public Key", long_type_name(pkey)) > 0
             ? 1
             : 0;
}

// The indent a print asks for, on the stream itself or, where the stream
// keeps none, on a prefix filter pushed in front of it for the print.
struct Indent {
  BIO *out;
  BIO *prefix = nullptr;
  long saved = 0;
  bool set = false;

  bool apply(int indent) {
    if (indent <= 0) return true;
    const long current = BIO_get_indent(out);
    saved = current < 0 ? 0 : current;
    set = true;
    if (BIO_set_indent(out, indent) > 0) return true;
    prefix = BIO_new(BIO_f_prefix());
    if (prefix == nullptr) {
      set = false;
      return false;
    }
    out = BIO_push(prefix, out);
    return BIO_set_indent(out, indent) > 0;
  }
  ~Indent() {
    if (set) BIO_set_indent(out, saved);
    if (prefix != nullptr) {
      BIO_pop(prefix);
      BIO_free(prefix);
    }
  }
};

// The key's text encoder writes it when there is one; the key method's
// printer, or the unsupported line, answers for types without.
int print_pkey(const EVP_PKEY *pkey, BIO *out, int indent, int selection, EVP_PKEY_ASN1_PRINT_FN *legacy_print,
               ASN1_PCTX *pctx) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  Indent scope{out};
  if (!scope.apply(indent)) return 0;
  // Looking for an encoder is no failure of the print: a key that has
  // none, or cannot be handed to one, falls back without its errors.
  ERR_set_mark();
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new_for_pkey(pkey, selection, "TEXT", nullptr, nullptr);
  int ret = kNoEncoder;
  if (KRVN_ENCODER_CTX_get_num_encoders(ctx) != 0) {
    ERR_clear_last_mark();
    ret = KRVN_ENCODER_to_bio(ctx, scope.out);
  } else {
    ERR_pop_to_mark();
  }
  KRVN_ENCODER_CTX_free(ctx);
  if (ret != kNoEncoder) return ret;
  if (legacy_print != nullptr) return krvn_call(legacy_print, scope.out, pkey, 0, pctx);
  return unsupported(scope.out, pkey);
}

template <EVP_PKEY_ASN1_PRINT_FN *evp_pkey_asn1_method_st::*Printer>
EVP_PKEY_ASN1_PRINT_FN *printer_of(const EVP_PKEY *pkey) {
  return pkey != nullptr && pkey->ameth != nullptr ? pkey->ameth->*Printer : nullptr;
}

}  // namespace

extern "C" {

int EVP_PKEY_print_public(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx) {
  return print_pkey(pkey, out, indent, kPublicParts, printer_of<&evp_pkey_asn1_method_st::pub_print>(pkey), pctx);
}

int EVP_PKEY_print_private(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx) {
  return print_pkey(pkey, out, indent, kPrivateParts, printer_of<&evp_pkey_asn1_method_st::priv_print>(pkey), pctx);
}

int EVP_PKEY_print_params(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx) {
  return print_pkey(pkey, out, indent, kParameterParts, printer_of<&evp_pkey_asn1_method_st::param_print>(pkey), pctx);
}

}  // extern "C"
