// Extensions from configuration text: one name and value through the
// extension's method or as raw DER or generated ASN.1, whole sections into
// an extension list or a certificate, over a configuration object or the
// older bare hash of sections.
#include <cstring>

#include "crypto/x509v3/v3_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/asn1.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

using OwnedObject = krvn::Owned<ASN1_OBJECT, ASN1_OBJECT_free>;
using OwnedType = krvn::Owned<ASN1_TYPE, ASN1_TYPE_free>;
using OwnedOctets = krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;
using OwnedExt = krvn::Owned<X509_EXTENSION, X509_EXTENSION_free>;

// The two generic forms of a value.
enum GenericKind { kNotGeneric = 0, kDer = 1, kAsn1 = 2 };

// The set is fixed, so unlike isspace the answer does not vary with the locale, and a negative
// char is no problem.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Ends at the terminating zero at the latest, as that is not in is_space's set.
const char *skip_space(const char *p) {
  while (is_space(*p)) p++;
  return p;
}

// strncmp stops at the end of s, so s may be shorter than prefix.
bool starts_with(const char *s, const char *prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Takes a leading "critical," (and the white space after it) off *value.
int take_critical(const char **value) {
  // sizeof counts the terminating zero, so 9 characters are skipped: "critical, CA:TRUE" leaves
  // "CA:TRUE". A space before the comma means no match, and the text stays as it was.
  constexpr const char kCritical[] = "critical,";
  if (!starts_with(*value, kCritical)) return 0;
  *value = skip_space(*value + sizeof(kCritical) - 1);
  return 1;
}

// Takes a leading "DER:" or "ASN1:" (and the white space after it) off *value.
GenericKind take_generic(const char **value) {
  GenericKind kind = kNotGeneric;
  if (starts_with(*value, "DER:")) {
    kind = kDer;
    *value += 4;
  } else if (starts_with(*value, "ASN1:")) {
    kind = kAsn1;
    *value += 5;
  } else {
    // *value is left untouched here, so the caller can go on to read it as ordinary extension
    // text. The prefixes match by case.
    return kNotGeneric;
  }
  *value = skip_space(*value);
  return kind;
}

KORVANE_STACK_OF(CONF_VALUE) *free_conf_list(KORVANE_STACK_OF(CONF_VALUE) *list) {
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  return nullptr;
}

// The configuration-object accessor: db is a CONF.
char *nconf_get_string(void *db, const char *section, const char *name) {
  return NCONF_get_string(static_cast<const CONF *>(db), section, name);
}
KORVANE_STACK_OF(CONF_VALUE) *nconf_get_section(void *db, const char *section) {
  return NCONF_get_section(static_cast<const CONF *>(db), section);
}
// The older interface's accessor: db is the bare hash of a configuration.
char *hash_get_string(void *db, const char *section, const char *name) {
  return CONF_get_string(static_cast<KORVANE_LHASH_OF(CONF_VALUE) *>(db), section, name);
}
KORVANE_STACK_OF(CONF_VALUE) *hash_get_section(void *db, const char *section) {
  return CONF_get_section(static_cast<KORVANE_LHASH_OF(CONF_VALUE) *>(db), section);
}

// What either gives is the configuration's, so neither frees anything.
constexpr X509V3_CONF_METHOD kNconfMethod = {nconf_get_string, nconf_get_section, nullptr, nullptr};
constexpr X509V3_CONF_METHOD kHashMethod = {hash_get_string, hash_get_section, nullptr, nullptr};

// Wraps content bytes under any OID without consulting the extension's method, so nothing here
// checks that they fit the extension's type. "DER:0500" and "ASN1:NULL" both end up as the content
// bytes 05 00.
X509_EXTENSION *v3_generic_extension(const char *name, const char *value, int crit, GenericKind kind,
                                     X509V3_CTX *ctx) {
  // The 0 lets names as well as dotted OIDs through, so an extension needs no registered method to
  // be built this way.
  OwnedObject obj(OBJ_txt2obj(name, 0));
  if (!obj) {
    ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_NAME_ERROR, "name=%s", name);
    return nullptr;
  }
  // Must start as null: i2d_ASN1_TYPE allocates a buffer only for a null pointer, and null also
  // marks failure in the test below.
  unsigned char *der = nullptr;
  long len = 0;
  if (kind == kDer) {
    // One byte takes two hex digits, so shorter text leaves der null and is reported below.
    if (std::strlen(value) >= 2) der = KORVANE_hexstr2buf(value, &len);
  } else {
    OwnedType typ(ASN1_generate_v3(value, ctx));
    if (typ) len = i2d_ASN1_TYPE(typ.get(), &der);
  }
  // Failures of both forms meet here. A non-positive length can come with a buffer, so der is
  // freed before returning.
  if (der == nullptr || len <= 0) {
    KRVN_free(der);
    ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR, "value=%s", value);
    return nullptr;
  }
  OwnedOctets octets(ASN1_OCTET_STRING_new());
  if (!octets) {
    // der is still a bare pointer at this point, so this return has to free it by hand.
    KRVN_free(der);
    KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
  }
  // From here octets owns der; freeing der separately as well would free it twice.
  ASN1_STRING_set0(octets.get(), der, static_cast<int>(len));
  return X509_EXTENSION_create_by_OBJ(nullptr, obj.get(), crit, octets.get());
}

// Builds an extension through its registered method. The first setter present decides how value is
// read: v2i gets a list of entries, s2i the plain text, r2i the text plus a context with a
// database. A critical or generic prefix must already have been taken off.
X509_EXTENSION *do_ext_nconf(CONF *conf, X509V3_CTX *ctx, int ext_nid, int crit, const char *value) {
  KRVN_RAISE_RETURN_IF(ext_nid == NID_undef, ERR_LIB_X509V3, X509V3_R_UNKNOWN_EXTENSION_NAME,
                       nullptr);
  const X509V3_EXT_METHOD *method = X509V3_EXT_get_nid(ext_nid);
  KRVN_RAISE_RETURN_IF(method == nullptr, ERR_LIB_X509V3, X509V3_R_UNKNOWN_EXTENSION, nullptr);
  void *ext_struc = nullptr;
  if (method->v2i != nullptr) {
    // A section belongs to the configuration; only a parsed line is ours.
    const bool from_section = *value == '@';
    // "@alt" looks up section "alt" in conf, while "CA:TRUE,pathlen:0" is parsed into two entries.
    KORVANE_STACK_OF(CONF_VALUE) *nval =
        from_section ? NCONF_get_section(conf, value + 1) : X509V3_parse_list(value);
    // An empty section is refused as well as a missing one, so a v2i called from here gets at
    // least one entry.
    if (nval == nullptr || sk_CONF_VALUE_num(nval) <= 0) {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_EXTENSION_STRING, "name=%s,section=%s",
                     OBJ_nid2sn(ext_nid), value);
      if (!from_section) free_conf_list(nval);
      return nullptr;
    }
    ext_struc = krvn_call(method->v2i, method, ctx, nval);
    // The list goes away before ext_struc is encoded, so a v2i callback must copy whatever it
    // keeps from the entries.
    if (!from_section) free_conf_list(nval);
  } else if (method->s2i != nullptr) {
    ext_struc = krvn_call(method->s2i, method, ctx, value);
  } else if (method->r2i != nullptr) {
    // r2i is not given conf. It can reach sections only through ctx, so X509V3_set_nconf or
    // X509V3_set_conf_lhash has to have been called on ctx first.
    KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->db == nullptr || ctx->db_meth == nullptr,
                         ERR_LIB_X509V3, X509V3_R_NO_CONFIG_DATABASE, nullptr);
    ext_struc = krvn_call(method->r2i, method, ctx, value);
  } else {
    ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_SETTING_NOT_SUPPORTED, "name=%s",
                   OBJ_nid2sn(ext_nid));
    return nullptr;
  }
  if (ext_struc == nullptr) return nullptr;
  // The structure is only a step towards the encoded extension, so it is freed whether or not
  // encoding worked; a null ext is passed on to the caller.
  X509_EXTENSION *ext = do_ext_i2d(method, ext_nid, crit, ext_struc);
  krvn_v3_free_value(method, ext_struc);
  return ext;
}

// section serves only the error text. The two take_ calls move value forward, so a message shows
// what is left after the prefixes, not the full line.
X509_EXTENSION *X509V3_EXT_nconf_int(CONF *conf, X509V3_CTX *ctx, const char *section,
                                     const char *name, const char *value) {
  KRVN_RAISE_RETURN_IF(name == nullptr || value == nullptr, ERR_LIB_X509V3,
                       ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // "critical," is taken first, so "critical,DER:0500" works, while in "DER:critical,0500" the
  // word would be read as hex.
  const int crit = take_critical(&value);
  if (const GenericKind kind = take_generic(&value); kind != kNotGeneric)
    return v3_generic_extension(name, value, crit, kind, ctx);
  // OBJ_sn2nid knows short names only. An unknown one gives NID_undef, which do_ext_nconf reports,
  // and the message below then adds the name and value.
  X509_EXTENSION *ext = do_ext_nconf(conf, ctx, OBJ_sn2nid(name), crit, value);
  if (ext == nullptr) {
    if (section != nullptr)
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_ERROR_IN_EXTENSION, "section=%s, name=%s, value=%s",
                     section, name, value);
    else
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_ERROR_IN_EXTENSION, "name=%s, value=%s", name, value);
  }
  return ext;
}

// Removes and frees every extension of list with the OID of ext.
void remove_same_oid(X509_EXTENSIONS *list, const X509_EXTENSION *ext) {
  // Borrowed from ext, so ext must not itself be in list: the loop would free it while obj is
  // still in use.
  const ASN1_OBJECT *obj = X509_EXTENSION_get0_oid(ext);
  // Searches from the start again after each removal, as the later entries have moved down by one;
  // a negative index ends the loop.
  for (int at; (at = X509v3_find_ext_by_object(list, obj, -1)) >= 0;)
    X509_EXTENSION_free(X509v3_remove_ext_at(list, at));
}

// Runs f over a temporary configuration object whose data is the caller's
// hash; the hash stays the caller's.
template <class R, class F>
R over_hash(KORVANE_LHASH_OF(CONF_VALUE) *hash, R failure, F f) {
  // f must not keep the CONF it is given, since it is freed before this returns. If it cannot be
  // allocated, f is not run and failure is returned.
  CONF *ctmp = NCONF_new(nullptr);
  if (ctmp == nullptr) return failure;
  CONF_set_nconf(ctmp, hash);
  R r = f(ctmp);
  // Detached before the free, so that NCONF_free has no hash of the caller's to act on.
  ctmp->data = nullptr;
  NCONF_free(ctmp);
  return r;
}

}  // namespace

extern "C" {

// Call this before X509V3_set_nconf, X509V3_set_conf_lhash or X509V3_set_issuer_pkey, because it
// clears what they set. The pointers are stored as given, so the objects must outlive the use of
// ctx.
void X509V3_set_ctx(X509V3_CTX *ctx, X509 *issuer, X509 *subject, X509_REQ *req, X509_CRL *crl,
                    int flags) {
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER);
    return;
  }
  ctx->flags = flags;
  ctx->issuer_cert = issuer;
  ctx->subject_cert = subject;
  ctx->subject_req = req;
  ctx->crl = crl;
  ctx->db_meth = nullptr;
  ctx->db = nullptr;
  ctx->issuer_pkey = nullptr;
}

void X509V3_set_nconf(X509V3_CTX *ctx, CONF *conf) {
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER);
    return;
  }
  // The accessor table is static and conf is borrowed, so ctx needs no cleanup, but conf must stay
  // alive while ctx is used. The accessors cast db back to CONF, so the two members must be set as
  // a pair.
  ctx->db_meth = &kNconfMethod;
  ctx->db = conf;
}

void X509V3_set_conf_lhash(X509V3_CTX *ctx, KORVANE_LHASH_OF(CONF_VALUE) *lhash) {
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER);
    return;
  }
  ctx->db_meth = &kHashMethod;
  ctx->db = lhash;
}

// A non-null key needs a subject certificate already in ctx, so X509V3_set_ctx comes first. A null
// key is accepted and clears the field.
int X509V3_set_issuer_pkey(X509V3_CTX *ctx, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(pkey != nullptr && ctx->subject_cert == nullptr, ERR_LIB_X509V3,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  ctx->issuer_pkey = pkey;
  return 1;
}

// Give the result back through X509V3_string_free and not a plain free: with the accessors set up
// here the string belongs to the configuration.
char *X509V3_get_string(X509V3_CTX *ctx, const char *section, const char *name) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->db == nullptr || ctx->db_meth == nullptr ||
                           ctx->db_meth->get_string == nullptr,
                       ERR_LIB_X509V3, X509V3_R_OPERATION_NOT_DEFINED, nullptr);
  return krvn_call(ctx->db_meth->get_string, ctx->db, section, name);
}

KORVANE_STACK_OF(CONF_VALUE) *X509V3_get_section(X509V3_CTX *ctx, const char *section) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->db == nullptr || ctx->db_meth == nullptr ||
                           ctx->db_meth->get_section == nullptr,
                       ERR_LIB_X509V3, X509V3_R_OPERATION_NOT_DEFINED, nullptr);
  return krvn_call(ctx->db_meth->get_section, ctx->db, section);
}

// A context without a database (set up by X509V3_set_ctx alone) has
// nothing to free.
void X509V3_string_free(X509V3_CTX *ctx, char *str) {
  if (str == nullptr || ctx == nullptr || ctx->db_meth == nullptr ||
      ctx->db_meth->free_string == nullptr)
    return;
  krvn_call(ctx->db_meth->free_string, ctx->db, str);
}

void X509V3_section_free(X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *section) {
  if (section == nullptr || ctx == nullptr || ctx->db_meth == nullptr ||
      ctx->db_meth->free_section == nullptr)
    return;
  krvn_call(ctx->db_meth->free_section, ctx->db, section);
}

X509_EXTENSION *X509V3_EXT_nconf(CONF *conf, X509V3_CTX *ctx, const char *name,
                                 const char *value) {
  return X509V3_EXT_nconf_int(conf, ctx, nullptr, name, value);
}

// Same path as X509V3_EXT_nconf_int, but starting from a number, and a failure gets no extra error
// entry with the name and value.
X509_EXTENSION *X509V3_EXT_nconf_nid(CONF *conf, X509V3_CTX *ctx, int ext_nid,
                                     const char *value) {
  KRVN_RAISE_RETURN_IF(value == nullptr, ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const int crit = take_critical(&value);
  if (const GenericKind kind = take_generic(&value); kind != kNotGeneric) {
    // The generic path finds its OID from text, so the number is turned back into a short name.
    const char *name = OBJ_nid2sn(ext_nid);
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_X509V3, X509V3_R_UNKNOWN_EXTENSION_NAME,
                         nullptr);
    return v3_generic_extension(name, value, crit, kind, ctx);
  }
  return do_ext_nconf(conf, ctx, ext_nid, crit, value);
}

// The temporary CONF serves only the @section lookup in do_ext_nconf. ctx is not pointed at the
// hash, so callbacks that read sections through ctx need X509V3_set_conf_lhash beforehand.
X509_EXTENSION *X509V3_EXT_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx,
                                const char *name, const char *value) {
  return over_hash(conf, static_cast<X509_EXTENSION *>(nullptr),
                   [&](CONF *c) { return X509V3_EXT_nconf(c, ctx, name, value); });
}

X509_EXTENSION *X509V3_EXT_conf_nid(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx,
                                    int ext_nid, const char *value) {
  return over_hash(conf, static_cast<X509_EXTENSION *>(nullptr),
                   [&](CONF *c) { return X509V3_EXT_nconf_nid(c, ctx, ext_nid, value); });
}

// Builds one extension per line of the section and stops at the first failure, leaving those
// already added in *sk. With a null sk each one is built and dropped, which tests the section
// without storing anything.
int X509V3_EXT_add_nconf_sk(CONF *conf, X509V3_CTX *ctx, const char *section,
                            X509_EXTENSIONS **sk) {
  KORVANE_STACK_OF(CONF_VALUE) *nval = NCONF_get_section(conf, section);
  if (nval == nullptr) return 0;
  const int n = sk_CONF_VALUE_num(nval);
  // -1 means absent. If a name is repeated, the index of its last line is kept.
  int akid = -1, skid = -1;
  for (int i = 0; i < n; i++) {
    const char *name = sk_CONF_VALUE_value(nval, i)->name;
    if (std::strcmp(name, "authorityKeyIdentifier") == 0) akid = i;
    if (std::strcmp(name, "subjectKeyIdentifier") == 0) skid = i;
  }
  // The authority key identifier may copy the subject's, so the subject's
  // is built (and added) first.
  const bool swap = akid >= 0 && skid >= 0 && akid < skid;
  // Only the two positions trade places. With the authority line at 1 and the subject line at 3 of
  // five lines, the visiting order is 0, 3, 2, 1, 4.
  for (int i = 0; i < n; i++) {
    int at = i;
    if (swap && i == akid) at = skid;
    else if (swap && i == skid) at = akid;
    const CONF_VALUE *val = sk_CONF_VALUE_value(nval, at);
    OwnedExt ext(X509V3_EXT_nconf_int(conf, ctx, val->section, val->name, val->value));
    // nval belongs to conf, so no return path frees it.
    if (!ext) return 0;
    if (sk == nullptr) continue;
    // Removal waits until the new extension has been built, so a line that fails to build leaves
    // the old extension in place.
    if (ctx != nullptr && ctx->flags == X509V3_CTX_REPLACE && *sk != nullptr)
      remove_same_oid(*sk, ext.get());
    // -1 appends. A null *sk is allowed and receives a new list, which X509V3_EXT_REQ_add_nconf
    // relies on.
    if (X509v3_add_ext(sk, ext.get(), -1) == nullptr) return 0;
  }
  return 1;
}

int X509V3_EXT_add_nconf(CONF *conf, X509V3_CTX *ctx, const char *section, X509 *cert) {
  if (cert == nullptr) return X509V3_EXT_add_nconf_sk(conf, ctx, section, nullptr);
  const int r = X509V3_EXT_add_nconf_sk(conf, ctx, section, &cert->cert_info.extensions);
  // Lines added before a failing one stay, so the body is stale either way.
  cert->cert_info.enc.modified = 1;
  return r;
}

int X509V3_EXT_add_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section,
                        X509 *cert) {
  return over_hash(conf, 0, [&](CONF *c) { return X509V3_EXT_add_nconf(c, ctx, section, cert); });
}

int X509V3_EXT_CRL_add_nconf(CONF *conf, X509V3_CTX *ctx, const char *section, X509_CRL *crl) {
  if (crl == nullptr) return X509V3_EXT_add_nconf_sk(conf, ctx, section, nullptr);
  const int r = X509V3_EXT_add_nconf_sk(conf, ctx, section, &crl->crl.extensions);
  // Set even when r is 0, since extensions may have been added before the failing line and a
  // cached encoding would miss them.
  crl->crl.enc.modified = 1;
  return r;
}

// Collects into a temporary list and adds it in one go, so unlike the certificate and CRL forms a
// failing line leaves req unchanged. As that list starts out null, X509V3_CTX_REPLACE acts only
// among the section's own lines.
int X509V3_EXT_REQ_add_nconf(CONF *conf, X509V3_CTX *ctx, const char *section, X509_REQ *req) {
  X509_EXTENSIONS *exts = nullptr;
  int r = X509V3_EXT_add_nconf_sk(conf, ctx, section, req != nullptr ? &exts : nullptr);
  // An empty section leaves exts null: req is not touched and the result stays 1.
  if (r != 0 && req != nullptr && exts != nullptr) r = X509_REQ_add_extensions(req, exts);
  // Reached on success and failure alike; after a failed line the list may still hold the
  // extensions built before it.
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return r;
}

int X509V3_EXT_CRL_add_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section,
                            X509_CRL *crl) {
  return over_hash(conf, 0, [&](CONF *c) { return X509V3_EXT_CRL_add_nconf(c, ctx, section, crl); });
}

int X509V3_EXT_REQ_add_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section,
                            X509_REQ *req) {
  return over_hash(conf, 0, [&](CONF *c) { return X509V3_EXT_REQ_add_nconf(c, ctx, section, req); });
}

}  // extern "C"
