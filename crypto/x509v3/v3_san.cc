// The alternative-name extensions: subject and issuer names from text, with
// the e-mail addresses of the subject and the names of the issuer taken
// over on request, and the certificate issuer of CRL entries.
#include <cstring>

#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_ctx_subject.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Turns configuration pairs into lists of general names, and such lists back into pairs, for the
// extensions whose method tables close the file. Both text readers go through alt_names, which
// offers each pair to a copy step first and converts it as an ordinary name when that step
// declines. The copy steps draw on the context: the subject name for e-mail addresses, the issuer
// certificate for its alternative names. Moving addresses also shortens the subject name held by
// the context, so reading the text can change more than the list it returns.
constexpr int kNidEmailAddress = 48;
constexpr int kNidSubjectAltName = 85;
constexpr int kNidIssuerAltName = 86;
constexpr int kNidCertificateIssuer = 771;

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

// Copies (and with move, removes) the subject's emailAddress entries.
int copy_email(X509V3_CTX *ctx, GENERAL_NAMES *gens, int move) {
  // Under the test flag the pair counts as done without a subject at hand, and no name is added.
  if (ctx != nullptr && (ctx->flags & X509V3_CTX_TEST) != 0) return 1;
  X509_NAME *nm = ctx != nullptr ? krvn_v3_ctx_subject_name(ctx) : nullptr;
  if (nm == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_SUBJECT_DETAILS);
    return 0;
  }
  int i = -1;
  // The search begins after the index it is given, so -1 takes in entry 0. With addresses at 0 and
  // 1, a move deletes entry 0, steps i back to -1 and then finds the second address, which now
  // stands at 0.
  while ((i = X509_NAME_find_entry_by_nid(nm, kNidEmailAddress, i)) >= 0) {
    const ASN1_STRING *email = X509_NAME_ENTRY_get0_value(X509_NAME_entry_at(nm, i));
    GENERAL_NAME *gen = GENERAL_NAME_new();
    ASN1_IA5STRING *copy = email != nullptr ? ASN1_STRING_dup(email) : nullptr;
    if (gen == nullptr || copy == nullptr) {
      GENERAL_NAME_free(gen);
      ASN1_STRING_free(copy);
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      return 0;
    }
    // From here gen owns copy, so after a failed push freeing gen is enough.
    GENERAL_NAME_set0_value(gen, GEN_EMAIL, copy);
    if (!sk_GENERAL_NAME_push(gens, gen)) {
      GENERAL_NAME_free(gen);
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return 0;
    }
    if (move) {
      // Deleting only unlinks the entry and hands it back, so it has to be freed here. The list
      // already holds its own duplicate of the address.
      X509_NAME_ENTRY_free(X509_NAME_delete_entry(nm, i));
      krvn_v3_ctx_subject_changed(ctx);
      // The next entry now stands where this one stood.
      --i;
    }
  }
  return 1;
}

int copy_issuer(X509V3_CTX *ctx, GENERAL_NAMES *gens) {
  if (ctx != nullptr && (ctx->flags & X509V3_CTX_TEST) != 0) return 1;
  if (ctx == nullptr || ctx->issuer_cert == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_ISSUER_DETAILS);
    return 0;
  }
  const X509_EXTENSIONS *exts = X509_get0_extensions(ctx->issuer_cert);
  const int i = X509v3_find_ext_by_nid(exts, kNidSubjectAltName, -1);
  // An issuer without subject alternative names is no error; the pair simply adds nothing.
  if (i < 0) return 1;
  GENERAL_NAMES *ialt = static_cast<GENERAL_NAMES *>(X509V3_EXT_d2i(X509v3_ext_at(exts, i)));
  if (ialt == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_ISSUER_DECODE_ERROR);
    return 0;
  }
  const int num = sk_GENERAL_NAME_num(ialt);
  // Room for all the names is made first, so that no push below can fail halfway and leave names
  // shared between two lists.
  if (!sk_GENERAL_NAME_reserve(gens, num)) {
    GENERAL_NAMES_free(ialt);
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return 0;
  }
  for (int j = 0; j < num; ++j) sk_GENERAL_NAME_push(gens, sk_GENERAL_NAME_value(ialt, j));
  // The names moved over; only the list itself goes.
  sk_GENERAL_NAME_free(ialt);
  return 1;
}

// The pairs in order, where one name with the keyword value runs the
// copy step in place of a conversion.
template <typename Copy>
GENERAL_NAMES *alt_names(const char *func, const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                         ConfList *nval, Copy copy) {
  const int num = sk_CONF_VALUE_num(nval);
  GENERAL_NAMES *gens = sk_GENERAL_NAME_new_reserve(nullptr, num);
  if (gens == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    CONF_VALUE *cnf = sk_CONF_VALUE_value(nval, i);
    const int copied = copy(cnf, gens);
    if (copied == 1) continue;
    // A result of 0 leaves gen null and so ends in the failure branch; only -1 leads to a
    // conversion.
    GENERAL_NAME *gen = copied < 0 ? v2i_GENERAL_NAME(method, ctx, cnf) : nullptr;
    if (gen == nullptr || !sk_GENERAL_NAME_push(gens, gen)) {
      GENERAL_NAME_free(gen);
      sk_GENERAL_NAME_pop_free(gens, GENERAL_NAME_free);
      return nullptr;
    }
  }
  return gens;
}

// The whole value must match and case counts: "Copy" is not the keyword and goes on to the
// ordinary conversion.
bool value_is(const CONF_VALUE *cnf, const char *v) {
  return cnf->value != nullptr && std::strcmp(cnf->value, v) == 0;
}

void *v2i_subject_alt(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *nval) {
  // 1: copied, 0: failed, -1: not a keyword pair.
  return alt_names(__func__, method, ctx, nval, [ctx](CONF_VALUE *cnf, GENERAL_NAMES *gens) {
    // Numbered keys match as well, so "email.2" with the value "move" also reaches copy_email.
    if (v3_name_cmp(cnf->name, "email") != 0) return -1;
    if (value_is(cnf, "copy")) return copy_email(ctx, gens, 0);
    if (value_is(cnf, "move")) return copy_email(ctx, gens, 1);
    return -1;
  });
}

void *v2i_issuer_alt(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *nval) {
  return alt_names(__func__, method, ctx, nval, [ctx](CONF_VALUE *cnf, GENERAL_NAMES *gens) {
    if (v3_name_cmp(cnf->name, "issuer") != 0 || !value_is(cnf, "copy")) return -1;
    return copy_issuer(ctx, gens);
  });
}

ConfList *i2v_names(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  return i2v_GENERAL_NAMES(method, static_cast<const GENERAL_NAMES *>(value), list);
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_alt_subject = {
    kNidSubjectAltName, 0, GENERAL_NAMES_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_names, v2i_subject_alt, nullptr, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_alt_issuer = {
    kNidIssuerAltName, 0, GENERAL_NAMES_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_names, v2i_issuer_alt, nullptr, nullptr, nullptr};

// There is no reader from text in this table, only i2v_names for output.
extern const X509V3_EXT_METHOD krvn_v3_alt_crl_issuer = {
    kNidCertificateIssuer, 0, GENERAL_NAMES_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, i2v_names, nullptr, nullptr, nullptr, nullptr};
