// The extension record's fields and the operations on a list of
// extensions that certificates, CRLs and revoked entries share.
#include "crypto/x509/x509_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

namespace {

// Accessors for one extension record sit beside operations on a stack of such records, and the two
// layers meet in the copy that insertion makes. Setters copy what they are given, and getters lend
// pointers into the record. Searches return an index that serves as lastpos for the next search,
// so a caller starts at -1 and feeds each hit back in. Adding creates the stack on demand and
// stores it through the caller's pointer only once the insertion has succeeded.
constexpr ASN1_BOOLEAN kCritical = 255;

// Inserts a copy of ex; on failure the list is as it was.
int insert_copy(X509_EXTENSIONS *sk, const X509_EXTENSION *ex, int loc) {
  X509_EXTENSION *copy = X509_EXTENSION_dup(ex);
  KRVN_RAISE_RETURN_IF(copy == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
  // The list owns the copy only after a successful insert, so the failure path has to free it
  // here.
  if (sk_X509_EXTENSION_insert(sk, copy, loc) == 0) {
    X509_EXTENSION_free(copy);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_CRYPTO_LIB, 0);
  }
  return 1;
}

}  // namespace

extern "C" {

// A null record counts as not critical, and so does zero or a negative flag value.
int X509_EXTENSION_is_critical(const X509_EXTENSION *ex) { return ex != nullptr && ex->critical > 0 ? 1 : 0; }

int X509_EXTENSION_set_critical(X509_EXTENSION *ex, int crit) {
  if (ex == nullptr) return 0;
  // Any nonzero crit becomes the single value 255, since DER allows only all-ones for TRUE.
  ex->critical = crit != 0 ? kCritical : 0;
  return 1;
}

ASN1_OBJECT *X509_EXTENSION_get0_oid(const X509_EXTENSION *ex) { return ex != nullptr ? ex->object : nullptr; }

int X509_EXTENSION_set1_oid(X509_EXTENSION *ex, const ASN1_OBJECT *obj) {
  if (ex == nullptr || obj == nullptr) return 0;
  // Copying before freeing leaves the old identifier in place if the copy fails, and keeps obj
  // readable even when it is the record's own object.
  ASN1_OBJECT *copy = OBJ_dup(obj);
  if (copy == nullptr) return 0;
  ASN1_OBJECT_free(ex->object);
  ex->object = copy;
  return 1;
}

ASN1_OCTET_STRING *X509_EXTENSION_get0_value(const X509_EXTENSION *ex) {
  // The value is embedded in the record, so the pointer must not be freed and lasts only as long
  // as the record does.
  return ex != nullptr ? const_cast<ASN1_OCTET_STRING *>(&ex->value) : nullptr;
}

int X509_EXTENSION_set1_value(X509_EXTENSION *ex, const ASN1_OCTET_STRING *data) {
  if (ex == nullptr || data == nullptr) return 0;
  return ASN1_OCTET_STRING_set(&ex->value, data->data, data->length);
}

X509_EXTENSION *X509_EXTENSION_create_by_OBJ(X509_EXTENSION **ex, const ASN1_OBJECT *obj, int crit,
                                             const ASN1_OCTET_STRING *data) {
  // A record passed in through ex is updated in place; with ex or *ex null a new one is made, and
  // made_here remembers who must free it.
  X509_EXTENSION *ret = ex != nullptr ? *ex : nullptr;
  const bool made_here = ret == nullptr;
  if (made_here) {
    ret = X509_EXTENSION_new();
    KRVN_RAISE_RETURN_IF(ret == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, nullptr);
  }
  // The steps run in order and stop at the first failure. A null obj or data fails here too,
  // because the setters refuse them.
  if (X509_EXTENSION_set1_oid(ret, obj) == 0 || X509_EXTENSION_set_critical(ret, crit) == 0 ||
      X509_EXTENSION_set1_value(ret, data) == 0) {
    // A record supplied by the caller is not freed on failure, though it may already carry the new
    // identifier and critical flag.
    if (made_here) X509_EXTENSION_free(ret);
    return nullptr;
  }
  if (ex != nullptr && made_here) *ex = ret;
  return ret;
}

X509_EXTENSION *X509_EXTENSION_create_by_NID(X509_EXTENSION **ex, int nid, int crit,
                                             const ASN1_OCTET_STRING *data) {
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  // An unknown nid fails before *ex is touched.
  KRVN_RAISE_RETURN_IF(obj == nullptr, ERR_LIB_X509, X509_R_UNKNOWN_NID, nullptr);
  X509_EXTENSION *ret = X509_EXTENSION_create_by_OBJ(ex, obj, crit, data);
  // The record keeps a copy of its own.
  ASN1_OBJECT_free(obj);
  return ret;
}

// A null list counts as empty, which lets X509v3_add_extensions take null exts as nothing to add.
int X509v3_count_exts(const X509_EXTENSIONS *x) { return x != nullptr ? sk_X509_EXTENSION_num(x) : 0; }

int X509v3_find_ext_by_object(const X509_EXTENSIONS *x, const ASN1_OBJECT *obj, int lastpos) {
  if (x == nullptr || obj == nullptr) return -1;
  const int n = sk_X509_EXTENSION_num(x);
  // The search begins just after lastpos, and any negative value means from the start: lastpos 2
  // looks at index 3 first.
  for (int i = lastpos < 0 ? 0 : lastpos + 1; i < n; i++)
    if (OBJ_cmp(sk_X509_EXTENSION_value(x, i)->object, obj) == 0) return i;
  return -1;
}

int X509v3_find_ext_by_nid(const X509_EXTENSIONS *x, int nid, int lastpos) {
  // Absence is the answer -2, not an error of the caller's.
  ERR_set_mark();
  // The mark set above lets the error of a failed lookup be dropped without losing errors queued
  // earlier. A known nid that is not in the list gives -1 instead.
  ASN1_OBJECT *obj = OBJ_nid2obj(nid);
  ERR_pop_to_mark();
  if (obj == nullptr) return -2;
  const int ret = X509v3_find_ext_by_object(x, obj, lastpos);
  ASN1_OBJECT_free(obj);
  return ret;
}

int X509v3_find_ext_by_critical(const X509_EXTENSIONS *x, int crit, int lastpos) {
  if (x == nullptr) return -1;
  // Reduced to 0 or 1 so that it can be compared directly with the result of
  // X509_EXTENSION_is_critical.
  const int want = crit != 0 ? 1 : 0;
  const int n = sk_X509_EXTENSION_num(x);
  for (int i = lastpos < 0 ? 0 : lastpos + 1; i < n; i++)
    if (X509_EXTENSION_is_critical(sk_X509_EXTENSION_value(x, i)) == want) return i;
  return -1;
}

X509_EXTENSION *X509v3_ext_at(const X509_EXTENSIONS *x, int loc) {
  if (x == nullptr || loc < 0 || loc >= sk_X509_EXTENSION_num(x)) return nullptr;
  // The list still owns the returned record, unlike the one X509v3_remove_ext_at hands out.
  return sk_X509_EXTENSION_value(x, loc);
}

X509_EXTENSION *X509v3_remove_ext_at(X509_EXTENSIONS *x, int loc) {
  if (x == nullptr || loc < 0 || loc >= sk_X509_EXTENSION_num(x)) return nullptr;
  // Ownership passes to the caller, who must free the record; later entries move down by one
  // index.
  return sk_X509_EXTENSION_delete(x, loc);
}

X509_EXTENSIONS *X509v3_add_ext(X509_EXTENSIONS **x, X509_EXTENSION *ex, int loc) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  X509_EXTENSIONS *sk = *x;
  const bool made_here = sk == nullptr;
  if (made_here) {
    sk = sk_X509_EXTENSION_new_null();
    KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_X509, ERR_R_CRYPTO_LIB, nullptr);
  }
  const int n = sk_X509_EXTENSION_num(sk);
  // An index outside the list means append: with three entries, both -1 and 7 become 3.
  if (loc > n || loc < 0) loc = n;
  if (insert_copy(sk, ex, loc) == 0) {
    // A list made here is still empty, so freeing the stack alone is enough.
    if (made_here) sk_X509_EXTENSION_free(sk);
    return nullptr;
  }
  if (made_here) *x = sk;
  return sk;
}

X509_EXTENSIONS *X509v3_add_extensions(X509_EXTENSIONS **target, const X509_EXTENSIONS *exts) {
  KRVN_RAISE_RETURN_IF(target == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  const int n = X509v3_count_exts(exts);
  for (int i = 0; i < n; i++) {
    const X509_EXTENSION *ext = sk_X509_EXTENSION_value(exts, i);
    // Every entry with the same identifier is removed before the new one is appended. Removal
    // shifts the next entry into index at, so the search resumes from at - 1 to look at that index
    // again. With A, B, A and a new A, index 0 goes, then index 1 of B, A, leaving B, and the
    // result is B, A.
    for (int at = X509v3_find_ext_by_object(*target, ext->object, -1); at >= 0;
         at = X509v3_find_ext_by_object(*target, ext->object, at - 1))
      X509_EXTENSION_free(X509v3_remove_ext_at(*target, at));
    // Appending one at a time means that when exts repeats an identifier, its last occurrence is
    // the one kept. Replacements already made stay in the list if a later one fails.
    if (X509v3_add_ext(target, const_cast<X509_EXTENSION *>(ext), -1) == nullptr) return nullptr;
  }
  return *target;
}

}  // extern "C"
