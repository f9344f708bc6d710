// The purpose table: the ten built-in purposes with their checks, the
// purposes an application adds, and the CA classification and cached
// getters the checks and their callers read.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// Decides whether a certificate may serve a given purpose. X509_check_purpose_by_id first has the
// certificate's extensions cached, then finds the purpose's row and runs its check, which reads
// the cached ex_ fields. Rows come from a fixed table of built-in purposes followed by a sorted
// list of added ones, and one index runs over both. The getters at the end fill the same cache
// before they read it. The two tables are shared by the whole program.
constexpr int kNidKeyUsage = 83;
constexpr int kNidExtKeyUsage = 126;
constexpr int kBuiltinCount = 10;

// "Lacks" holds only when the extension is present: a certificate without
// it is not restricted by it.
bool ku_lacks(const X509 *x, uint32_t bits) {
  // One of the given bits is enough: with two bits asked for, the usage is lacking only if both
  // are clear.
  return (x->ex_flags & EXFLAG_KUSAGE) != 0 && (x->ex_kusage & bits) == 0;
}
bool xku_lacks(const X509 *x, uint32_t bits) {
  return (x->ex_flags & EXFLAG_XKUSAGE) != 0 && (x->ex_xkusage & bits) == 0;
}
bool ns_lacks(const X509 *x, uint32_t bits) {
  return (x->ex_flags & EXFLAG_NSCERT) != 0 && (x->ex_nscert & bits) == 0;
}

// Gives 0 for no CA, or else the ground on which it counts as one: 1 basic constraints, 3 both
// EXFLAG_SS and EXFLAG_V1, 4 key usage, 5 a Netscape CA type. The order matters, since the first
// ground that applies decides: basic constraints without the CA flag give 0 even if a later test
// would match.
int ca_class(const X509 *x) {
  if (ku_lacks(x, KU_KEY_CERT_SIGN)) return 0;
  if ((x->ex_flags & EXFLAG_BCONS) != 0) return (x->ex_flags & EXFLAG_CA) != 0 ? 1 : 0;
  if ((x->ex_flags & (EXFLAG_SS | EXFLAG_V1)) == (EXFLAG_SS | EXFLAG_V1)) return 3;
  // A key usage that is present must include KU_KEY_CERT_SIGN here, as the first test turned away
  // the others.
  if ((x->ex_flags & EXFLAG_KUSAGE) != 0) return 4;
  if ((x->ex_flags & EXFLAG_NSCERT) != 0 && (x->ex_nscert & NS_ANY_CA) != 0) return 5;
  return 0;
}

// The CA classes that a Netscape type must back with its own CA bit.
int ca_class_with_ns(const X509 *x, uint32_t ns_ca_bit) {
  const int ca = ca_class(x);
  // Only class 5 rests on the Netscape type, so the other classes pass through unchanged.
  if (ca == 5 && (x->ex_nscert & ns_ca_bit) == 0) return 0;
  return ca;
}

// Flattens the class to 0 or 1, so the SSL checks don't tell their callers which ground applied.
int ssl_ca(const X509 *x) { return ca_class_with_ns(x, NS_SSL_CA) != 0 ? 1 : 0; }

int check_ssl_client(const X509_PURPOSE *, const X509 *x, int require_ca) {
  // Tested before the CA branch, so an extended key usage restricts CA certificates as well as
  // leaves.
  if (xku_lacks(x, XKU_SSL_CLIENT)) return 0;
  if (require_ca) return ssl_ca(x);
  if (ku_lacks(x, KU_DIGITAL_SIGNATURE | KU_KEY_AGREEMENT)) return 0;
  if (ns_lacks(x, NS_SSL_CLIENT)) return 0;
  return 1;
}

int check_ssl_server(const X509_PURPOSE *, const X509 *x, int require_ca) {
  // Either of the two extended usages is enough.
  if (xku_lacks(x, XKU_SSL_SERVER | XKU_SGC)) return 0;
  if (require_ca) return ssl_ca(x);
  if (ns_lacks(x, NS_SSL_SERVER)) return 0;
  if (ku_lacks(x, KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT | KU_KEY_AGREEMENT)) return 0;
  return 1;
}

// Adds one demand for leaves: a key usage with only KU_DIGITAL_SIGNATURE passes check_ssl_server
// but gives 0 here, because KU_KEY_ENCIPHERMENT is missing.
int check_ns_ssl_server(const X509_PURPOSE *xp, const X509 *x, int require_ca) {
  const int ret = check_ssl_server(xp, x, require_ca);
  if (ret == 0 || require_ca) return ret;
  return ku_lacks(x, KU_KEY_ENCIPHERMENT) ? 0 : ret;
}

// The part shared by the two S/MIME checks, which add their own key usage test for leaves. For a
// CA the result is its class.
int smime_leaf(const X509 *x, int require_ca) {
  if (xku_lacks(x, XKU_SMIME)) return 0;
  if (require_ca) return ca_class_with_ns(x, NS_SMIME_CA);
  if ((x->ex_flags & EXFLAG_NSCERT) == 0 || (x->ex_nscert & NS_SMIME) != 0) return 1;
  // A Netscape type with the SSL client bit but no S/MIME bit is accepted with 2 in place of 1,
  // and the callers pass that 2 on. Code that compares the result with 1 would miss it.
  return (x->ex_nscert & NS_SSL_CLIENT) != 0 ? 2 : 0;
}

int check_smime_sign(const X509_PURPOSE *, const X509 *x, int require_ca) {
  const int ret = smime_leaf(x, require_ca);
  if (ret == 0 || require_ca) return ret;
  return ku_lacks(x, KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION) ? 0 : ret;
}

int check_smime_encrypt(const X509_PURPOSE *, const X509 *x, int require_ca) {
  const int ret = smime_leaf(x, require_ca);
  if (ret == 0 || require_ca) return ret;
  return ku_lacks(x, KU_KEY_ENCIPHERMENT) ? 0 : ret;
}

// A CA is judged by its class alone; the KU_CRL_SIGN bit is looked at only for a leaf.
int check_crl_sign(const X509_PURPOSE *, const X509 *x, int require_ca) {
  if (require_ca) return ca_class(x);
  return ku_lacks(x, KU_CRL_SIGN) ? 0 : 1;
}

int check_any(const X509_PURPOSE *, const X509 *, int) { return 1; }

// The leaf is judged by the response verification itself.
int check_ocsp_helper(const X509_PURPOSE *, const X509 *x, int require_ca) {
  return require_ca ? ca_class(x) : 1;
}

bool first_ext_critical(const X509 *x, int nid) {
  // The -1 starts the search at the first extension. An absent one gives a negative position and
  // so false.
  const int at = X509_find_ext_by_nid(x, nid, -1);
  return at >= 0 && X509_EXTENSION_is_critical(X509_ext_at(x, at)) != 0;
}

int check_timestamp_sign(const X509_PURPOSE *, const X509 *x, int require_ca) {
  if (require_ca) return ca_class(x);
  constexpr uint32_t kSigning = KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION;
  // Key usage may be absent, but if present it must hold at least one signing bit and no other
  // bit. KU_DIGITAL_SIGNATURE alone passes; together with KU_KEY_ENCIPHERMENT it fails.
  if ((x->ex_flags & EXFLAG_KUSAGE) != 0 &&
      ((x->ex_kusage & kSigning) == 0 || (x->ex_kusage & ~kSigning) != 0))
    return 0;
  // The extended usage must be there and be exactly XKU_TIMESTAMP, so a second usage beside it is
  // refused.
  if ((x->ex_flags & EXFLAG_XKUSAGE) == 0 || x->ex_xkusage != XKU_TIMESTAMP) return 0;
  return first_ext_critical(x, kNidExtKeyUsage) ? 1 : 0;
}

int check_code_sign(const X509_PURPOSE *, const X509 *x, int require_ca) {
  if (require_ca) return ca_class(x);
  // Unlike the other leaf checks, this one demands that key usage be present, and it refuses a key
  // that may also sign certificates or CRLs.
  if ((x->ex_flags & EXFLAG_KUSAGE) == 0 || (x->ex_kusage & KU_DIGITAL_SIGNATURE) == 0 ||
      (x->ex_kusage & (KU_KEY_CERT_SIGN | KU_CRL_SIGN)) != 0)
    return 0;
  if (!first_ext_critical(x, kNidKeyUsage)) return 0;
  // Further extended usages are allowed beside XKU_CODE_SIGN, except for the two named here.
  if ((x->ex_flags & EXFLAG_XKUSAGE) == 0 || (x->ex_xkusage & XKU_CODE_SIGN) == 0 ||
      (x->ex_xkusage & (XKU_ANYEKU | XKU_SSL_SERVER)) != 0)
    return 0;
  return 1;
}

// The rows must stay in order of their ids without gaps, because X509_PURPOSE_get_by_id computes a
// built-in row's index from the id and does not search.
struct BuiltinPurposes {
  X509_PURPOSE rows[kBuiltinCount];
};

// The flags start at 0, which marks both the row and its literal names as not allocated, so
// free_names leaves them alone.
#define KRVN_PURPOSE_ROW(id, trust, check, name, sname) \
  X509_PURPOSE { (id), (trust), 0, (check), const_cast<char *>(name), const_cast<char *>(sname), nullptr }

// Writable: an application may replace a built-in row's names and check.
KRVN_GLOBAL(static, BuiltinPurposes, builtin_purposes,
            {{KRVN_PURPOSE_ROW(1, 2, check_ssl_client, "SSL client", "sslclient"),
              KRVN_PURPOSE_ROW(2, 3, check_ssl_server, "SSL server", "sslserver"),
              KRVN_PURPOSE_ROW(3, 3, check_ns_ssl_server, "Netscape SSL server", "nssslserver"),
              KRVN_PURPOSE_ROW(4, 4, check_smime_sign, "S/MIME signing", "smimesign"),
              KRVN_PURPOSE_ROW(5, 4, check_smime_encrypt, "S/MIME encryption", "smimeencrypt"),
              KRVN_PURPOSE_ROW(6, 1, check_crl_sign, "CRL signing", "crlsign"),
              KRVN_PURPOSE_ROW(7, 0, check_any, "Any Purpose", "any"),
              KRVN_PURPOSE_ROW(8, 1, check_ocsp_helper, "OCSP helper", "ocsphelper"),
              KRVN_PURPOSE_ROW(9, 8, check_timestamp_sign, "Time Stamp signing", "timestampsign"),
              KRVN_PURPOSE_ROW(10, 5, check_code_sign, "Code signing", "codesign")}});
#undef KRVN_PURPOSE_ROW

// Null until the first purpose with a new id is added; the list owns its rows.
KRVN_GLOBAL(static, KORVANE_STACK_OF(X509_PURPOSE) *, registered_purposes, nullptr);

// Compares ids only, so a lookup key needs no other field set.
int purpose_cmp(const X509_PURPOSE *const *a, const X509_PURPOSE *const *b) {
  return (*a)->purpose - (*b)->purpose;
}

// Frees only names copied by X509_PURPOSE_add; the literals of an unchanged built-in row lack the
// flag.
void free_names(X509_PURPOSE *p) {
  if ((p->flags & X509_PURPOSE_DYNAMIC_NAME) == 0) return;
  KRVN_free(p->name);
  KRVN_free(p->sname);
  p->name = nullptr;
  p->sname = nullptr;
}

// Does nothing for a row without X509_PURPOSE_DYNAMIC, so a row of the built-in table is never
// passed to KRVN_free.
void free_registered(X509_PURPOSE *p) {
  if ((p->flags & X509_PURPOSE_DYNAMIC) == 0) return;
  free_names(p);
  KRVN_free(p);
}

// Filled first, so that each getter answers from a complete cache.
bool cache_ok(X509 *x) { return X509_check_purpose_by_id(x, -1, 0) == 1; }

}  // namespace

extern "C" {

int X509_PURPOSE_get_count(void) {
  const int registered = sk_X509_PURPOSE_num(KRVN_G(registered_purposes));
  // The count of a null list is negative, so it must not be added as it stands.
  return kBuiltinCount + (registered > 0 ? registered : 0);
}

X509_PURPOSE *X509_PURPOSE_get0(int idx) {
  if (idx < 0) return nullptr;
  if (idx < kBuiltinCount) return &KRVN_G(builtin_purposes).rows[idx];
  KORVANE_STACK_OF(X509_PURPOSE) *list = KRVN_G(registered_purposes);
  // Indexes from 10 on belong to the list: index 12 is its element 2. With no list the count is
  // negative and every such index gives null.
  if (idx - kBuiltinCount >= sk_X509_PURPOSE_num(list)) return nullptr;
  return sk_X509_PURPOSE_value(list, idx - kBuiltinCount);
}

// Gives an index, not a purpose id. Built-in rows come first, so they win over an added row with
// the same short name.
int X509_PURPOSE_get_by_sname(const char *sname) {
  for (int i = 0; i < X509_PURPOSE_get_count(); ++i)
    if (std::strcmp(X509_PURPOSE_get0(i)->sname, sname) == 0) return i;
  return -1;
}

int X509_PURPOSE_get_by_id(int id) {
  if (id >= X509_PURPOSE_MIN && id <= X509_PURPOSE_MAX) return id - X509_PURPOSE_MIN;
  KORVANE_STACK_OF(X509_PURPOSE) *list = KRVN_G(registered_purposes);
  if (list == nullptr) return -1;
  X509_PURPOSE key{};
  key.purpose = id;
  const int at = sk_X509_PURPOSE_find(list, &key);
  // Shifted past the built-in rows, so that the result fits X509_PURPOSE_get0.
  return at < 0 ? -1 : at + kBuiltinCount;
}

int X509_PURPOSE_set(int *p, int purpose) {
  // An unknown id returns before the store, leaving the caller's variable as it was.
  KRVN_RAISE_RETURN_IF(X509_PURPOSE_get_by_id(purpose) == -1, ERR_LIB_X509V3, X509V3_R_INVALID_PURPOSE, 0);
  *p = purpose;
  return 1;
}

int X509_PURPOSE_add(int id, int trust, int flags, int (*ck)(const X509_PURPOSE *, const X509 *, int),
                     const char *name, const char *sname, void *arg) {
  // The new names are copied before the old ones go, so that a failed
  // copy leaves an existing row with its old, still valid names.
  char *name_copy = KRVN_strdup(name);
  char *sname_copy = KRVN_strdup(sname);
  if (name_copy == nullptr || sname_copy == nullptr) {
    KRVN_free(name_copy);
    KRVN_free(sname_copy);
    return 0;
  }
  // A known id, built-in or added, is changed in place; only a new id gets a row of its own.
  const int idx = X509_PURPOSE_get_by_id(id);
  X509_PURPOSE *row;
  if (idx == -1) {
    row = static_cast<X509_PURPOSE *>(KRVN_zalloc(sizeof(X509_PURPOSE)));
    if (row == nullptr) {
      KRVN_free(name_copy);
      KRVN_free(sname_copy);
      return 0;
    }
    row->flags = X509_PURPOSE_DYNAMIC;
  } else {
    row = X509_PURPOSE_get0(idx);
    free_names(row);
  }
  row->name = name_copy;
  row->sname = sname_copy;
  row->purpose = id;
  row->trust = trust;
  row->check_purpose = ck;
  row->usr_data = arg;
  // The caller can't set or clear X509_PURPOSE_DYNAMIC: the bit comes from the row itself, since
  // it tells free_registered whether to free the row. The name flag is always set, as both names
  // are now copies.
  row->flags = (flags & ~X509_PURPOSE_DYNAMIC) | X509_PURPOSE_DYNAMIC_NAME | (row->flags & X509_PURPOSE_DYNAMIC);
  // An existing row is already in its table and must not be pushed again.
  if (idx != -1) return 1;
  KORVANE_STACK_OF(X509_PURPOSE) *list = KRVN_G(registered_purposes);
  if (list == nullptr && (list = sk_X509_PURPOSE_new(purpose_cmp)) != nullptr) KRVN_G(registered_purposes) = list;
  if (list == nullptr || sk_X509_PURPOSE_push(list, row) == 0) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    // The row never reached the list, so it is freed here together with its name copies.
    free_registered(row);
    return 0;
  }
  return 1;
}

void X509_PURPOSE_cleanup(void) {
  sk_X509_PURPOSE_pop_free(KRVN_G(registered_purposes), free_registered);
  // Cleared so that a later X509_PURPOSE_add starts a new list and does not use the freed one.
  KRVN_G(registered_purposes) = nullptr;
}

int X509_PURPOSE_get_id(const X509_PURPOSE *xp) { return xp->purpose; }
char *X509_PURPOSE_get0_name(const X509_PURPOSE *xp) { return xp->name; }
char *X509_PURPOSE_get0_sname(const X509_PURPOSE *xp) { return xp->sname; }
int X509_PURPOSE_get_trust(const X509_PURPOSE *xp) { return xp->trust; }

// Gives -1 if the cache can't be filled or the id is unknown, and otherwise the check's own
// result, which may be above 1. The id -1 only fills the cache.
int X509_check_purpose_by_id(X509 *x, int id, int require_ca) {
  if (!krvn_x509v3_cache_extensions(x)) return -1;
  if (id == -1) return 1;
  const int idx = X509_PURPOSE_get_by_id(id);
  if (idx == -1) return -1;
  const X509_PURPOSE *row = X509_PURPOSE_get0(idx);
  return krvn_call(row->check_purpose, row, static_cast<const X509 *>(x), require_ca);
}

int X509_check_ca(X509 *x) {
  // A failure to fill the cache gives 0, the same answer as for a certificate that is no CA.
  if (!krvn_x509v3_cache_extensions(x)) return 0;
  return ca_class(x);
}

int X509_set_proxy_flag(X509 *x) {
  if (CRYPTO_THREAD_write_lock(x->lock) == 0) return 0;
  // Other flags share this word, so the read and the write back are done under the certificate's
  // lock.
  x->ex_flags |= EXFLAG_PROXY;
  CRYPTO_THREAD_unlock(x->lock);
  return 1;
}

void X509_set_proxy_pathlen(X509 *x, long l) { x->ex_pcpathlen = static_cast<int32_t>(l); }

uint32_t X509_cached_extension_flags(X509 *x) {
  // The result is not looked at: unlike the getters below, this one returns the flags even if
  // filling the cache failed.
  X509_check_purpose_by_id(x, -1, 0);
  return x->ex_flags;
}

uint32_t X509_key_usage_bits(X509 *x) {
  if (!cache_ok(x)) return 0;
  // No key usage means no restriction, shown as all bits set, so a caller's test for any one bit
  // succeeds. A failed cache gives 0, which fails such tests.
  return (x->ex_flags & EXFLAG_KUSAGE) != 0 ? x->ex_kusage : UINT32_MAX;
}

uint32_t X509_get_extended_key_usage(X509 *x) {
  if (!cache_ok(x)) return 0;
  return (x->ex_flags & EXFLAG_XKUSAGE) != 0 ? x->ex_xkusage : UINT32_MAX;
}

const ASN1_OCTET_STRING *X509_get0_subject_key_id(X509 *x) { return cache_ok(x) ? x->skid : nullptr; }

const ASN1_OCTET_STRING *X509_get0_authority_key_id(X509 *x) {
  // Null covers three cases alike: a failed cache, no authority key identifier, and an identifier
  // without this part.
  return cache_ok(x) && x->akid != nullptr ? x->akid->keyid : nullptr;
}

const GENERAL_NAMES *X509_get0_authority_issuer(X509 *x) {
  return cache_ok(x) && x->akid != nullptr ? x->akid->issuer : nullptr;
}

const ASN1_INTEGER *X509_get0_authority_serial(X509 *x) {
  return cache_ok(x) && x->akid != nullptr ? x->akid->serial : nullptr;
}

long X509_get_pathlen(X509 *x) {
  // A certificate without basic constraints and one whose cache failed both give -1.
  if (!cache_ok(x) || (x->ex_flags & EXFLAG_BCONS) == 0) return -1;
  return x->ex_pathlen;
}

long X509_get_proxy_pathlen(X509 *x) {
  if (!cache_ok(x) || (x->ex_flags & EXFLAG_PROXY) == 0) return -1;
  return x->ex_pcpathlen;
}

}  // extern "C"
