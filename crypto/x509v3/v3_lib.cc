// The extension method registry: the constant table of standard methods,
// the methods an application registers, and the operations that decode,
// encode, find and add extensions through a method.
#include <climits>

#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

KRVN_DEFINE_STACK_OF(X509V3_EXT_METHOD)

namespace {

// The rows end with a null so that the table exists before its first row.
#define KRVN_V3_STANDARD(method) &(method),
const X509V3_EXT_METHOD *const kStandard[] = {
#include "crypto/x509v3/standard_exts.inc"
    nullptr};
#undef KRVN_V3_STANDARD
constexpr int kStandardCount = static_cast<int>(sizeof(kStandard) / sizeof(kStandard[0])) - 1;

// Kept sorted by NID at every insertion, equal NIDs in the order they were
// registered, so that a lookup only reads: tasks may look up concurrently.
KRVN_GLOBAL(static, KORVANE_STACK_OF(X509V3_EXT_METHOD) *, ext_list, nullptr);

const X509V3_EXT_METHOD *standard_find(int nid) {
  int lo = 0, hi = kStandardCount;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int at = kStandard[mid]->nid;
    if (at == nid) return kStandard[mid];
    if (at < nid)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// The first position whose NID is above nid (upper) or not below it.
int registered_bound(const KORVANE_STACK_OF(X509V3_EXT_METHOD) *list, int nid, bool upper) {
  int lo = 0, hi = sk_X509V3_EXT_METHOD_num(list);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int at = sk_X509V3_EXT_METHOD_value(list, mid)->nid;
    if (at < nid || (upper && at == nid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void free_registered(X509V3_EXT_METHOD *method) {
  if ((method->flags & X509V3_EXT_DYNAMIC) != 0) KRVN_free(method);
}

int find_nid(const X509_EXTENSIONS *exts, int nid) {
  return exts != nullptr ? X509v3_find_ext_by_nid(exts, nid, -1) : -1;
}

}  // namespace

int krvn_v3_standard_count(void) { return kStandardCount; }

const X509V3_EXT_METHOD *krvn_v3_standard_at(int index) {
  return index >= 0 && index < kStandardCount ? kStandard[index] : nullptr;
}

void *krvn_v3_decode(const X509V3_EXT_METHOD *method, const ASN1_OCTET_STRING *octets) {
  const unsigned char *p = ASN1_STRING_get0_data(octets);
  const long len = ASN1_STRING_length(octets);
  if (method->item != nullptr)
    return ASN1_item_d2i(nullptr, &p, len, krvn_call(method->item));
  if (method->d2i != nullptr) return krvn_call(method->d2i, static_cast<void *>(nullptr), &p, len);
  return nullptr;
}

void krvn_v3_free_value(const X509V3_EXT_METHOD *method, void *value) {
  if (value == nullptr) return;
  if (method->item != nullptr)
    ASN1_item_free(static_cast<ASN1_VALUE *>(value), krvn_call(method->item));
  else if (method->free_value != nullptr)
    krvn_call(method->free_value, value);
}

X509_EXTENSION *do_ext_i2d(const X509V3_EXT_METHOD *method, int ext_nid, int crit, void *ext_struc) {
  unsigned char *der = nullptr;
  int len;
  if (method->item != nullptr) {
    len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(ext_struc), &der, krvn_call(method->item));
    KRVN_RAISE_RETURN_IF(len < 0 || der == nullptr, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
  } else {
    KRVN_RAISE_RETURN_IF(method->i2d == nullptr, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
    len = krvn_call(method->i2d, static_cast<const void *>(ext_struc),
                    static_cast<unsigned char **>(nullptr));
    KRVN_RAISE_RETURN_IF(len < 1, ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
    der = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len)));
    if (der == nullptr) return nullptr;
    unsigned char *p = der;
    // A method whose second pass writes another length than its first
    // would leave part of the buffer unset.
    if (krvn_call(method->i2d, static_cast<const void *>(ext_struc), &p) != len) {
      KRVN_free(der);
      KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
    }
  }
  ASN1_OCTET_STRING *octets = ASN1_OCTET_STRING_new();
  if (octets == nullptr) {
    KRVN_free(der);
    KRVN_RAISE_RETURN(ERR_LIB_X509V3, ERR_R_ASN1_LIB, nullptr);
  }
  ASN1_STRING_set0(octets, der, len);
  X509_EXTENSION *ext = X509_EXTENSION_create_by_NID(nullptr, ext_nid, crit, octets);
  ASN1_OCTET_STRING_free(octets);
  KRVN_RAISE_RETURN_IF(ext == nullptr, ERR_LIB_X509V3, ERR_R_X509V3_LIB, nullptr);
  return ext;
}

extern "C" {

const X509V3_EXT_METHOD *X509V3_EXT_get_nid(int nid) {
  if (nid < 0) return nullptr;
  if (const X509V3_EXT_METHOD *std = standard_find(nid); std != nullptr) return std;
  const KORVANE_STACK_OF(X509V3_EXT_METHOD) *list = KRVN_G(ext_list);
  if (list == nullptr) return nullptr;
  const int at = registered_bound(list, nid, false);
  if (at >= sk_X509V3_EXT_METHOD_num(list)) return nullptr;
  const X509V3_EXT_METHOD *hit = sk_X509V3_EXT_METHOD_value(list, at);
  return hit->nid == nid ? hit : nullptr;
}

const X509V3_EXT_METHOD *X509V3_EXT_get(const X509_EXTENSION *ext) {
  const int nid = OBJ_obj2nid(X509_EXTENSION_get0_oid(ext));
  if (nid == NID_undef) return nullptr;
  return X509V3_EXT_get_nid(nid);
}

int X509V3_EXT_add(X509V3_EXT_METHOD *ext) {
  KRVN_RAISE_RETURN_IF(ext == nullptr, ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER, 0);
  KORVANE_STACK_OF(X509V3_EXT_METHOD) *list = KRVN_G(ext_list);
  if (list == nullptr) {
    list = sk_X509V3_EXT_METHOD_new_null();
    KRVN_RAISE_RETURN_IF(list == nullptr, ERR_LIB_X509V3, ERR_R_CRYPTO_LIB, 0);
    KRVN_G(ext_list) = list;
  }
  const int at = registered_bound(list, ext->nid, true);
  KRVN_RAISE_RETURN_IF(sk_X509V3_EXT_METHOD_insert(list, ext, at) == 0, ERR_LIB_X509V3,
                       ERR_R_CRYPTO_LIB, 0);
  return 1;
}

int X509V3_EXT_add_list(X509V3_EXT_METHOD *extlist) {
  if (extlist == nullptr) return 1;
  for (; extlist->nid != -1; extlist++)
    if (!X509V3_EXT_add(extlist)) return 0;
  return 1;
}

int X509V3_EXT_add_alias(int nid_to, int nid_from) {
  const X509V3_EXT_METHOD *from = X509V3_EXT_get_nid(nid_from);
  KRVN_RAISE_RETURN_IF(from == nullptr, ERR_LIB_X509V3, X509V3_R_EXTENSION_NOT_FOUND, 0);
  auto *copy = static_cast<X509V3_EXT_METHOD *>(KRVN_malloc(sizeof(X509V3_EXT_METHOD)));
  if (copy == nullptr) return 0;
  *copy = *from;
  copy->nid = nid_to;
  copy->flags |= X509V3_EXT_DYNAMIC;
  if (!X509V3_EXT_add(copy)) {
    KRVN_free(copy);
    return 0;
  }
  return 1;
}

void X509V3_EXT_cleanup(void) {
  sk_X509V3_EXT_METHOD_pop_free(KRVN_G(ext_list), free_registered);
  KRVN_G(ext_list) = nullptr;
}

int X509V3_add_standard_extensions(void) { return 1; }

void *X509V3_EXT_d2i(const X509_EXTENSION *ext) {
  const X509V3_EXT_METHOD *method = X509V3_EXT_get(ext);
  if (method == nullptr) return nullptr;
  return krvn_v3_decode(method, X509_EXTENSION_get0_value(ext));
}

void *X509V3_get_ext_decoded(const X509_EXTENSIONS *exts, int nid, int *crit, int *idx) {
  const X509_EXTENSION *found = nullptr;
  if (exts != nullptr) {
    int start = idx != nullptr ? *idx + 1 : 0;
    if (start < 0) start = 0;
    const int n = sk_X509_EXTENSION_num(exts);
    for (int i = start; i < n; i++) {
      const X509_EXTENSION *ex = sk_X509_EXTENSION_value(exts, i);
      if (OBJ_obj2nid(X509_EXTENSION_get0_oid(ex)) != nid) continue;
      if (idx != nullptr) {
        *idx = i;
        found = ex;
        break;
      }
      if (found != nullptr) {
        if (crit != nullptr) *crit = -2;
        return nullptr;
      }
      found = ex;
    }
  }
  if (found == nullptr) {
    if (idx != nullptr) *idx = -1;
    if (crit != nullptr) *crit = -1;
    return nullptr;
  }
  if (crit != nullptr) *crit = X509_EXTENSION_is_critical(found) ? 1 : 0;
  return X509V3_EXT_d2i(found);
}

X509_EXTENSION *X509V3_EXT_i2d(int nid, int crit, void *ext_struc) {
  const X509V3_EXT_METHOD *method = X509V3_EXT_get_nid(nid);
  KRVN_RAISE_RETURN_IF(method == nullptr, ERR_LIB_X509V3, X509V3_R_UNKNOWN_EXTENSION, nullptr);
  return do_ext_i2d(method, nid, crit, ext_struc);
}

int X509V3_add1_i2d(X509_EXTENSIONS **x, int nid, void *value, int crit, unsigned long flags) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509V3, ERR_R_PASSED_NULL_PARAMETER, 0);
  const unsigned long op = flags & X509V3_ADD_OP_MASK;
  const bool silent = (flags & X509V3_ADD_SILENT) != 0;
  const int at = op != X509V3_ADD_APPEND ? find_nid(*x, nid) : -1;
  if (at >= 0) {
    if (op == X509V3_ADD_DEFAULT) {
      if (!silent) ERR_raise(ERR_LIB_X509V3, X509V3_R_EXTENSION_EXISTS);
      return 0;
    }
    if (op == X509V3_ADD_KEEP_EXISTING) return 1;
    if (op == X509V3_ADD_DELETE) {
      X509_EXTENSION *gone = X509v3_remove_ext_at(*x, at);
      if (gone == nullptr) return -1;
      X509_EXTENSION_free(gone);
      return 1;
    }
  } else if (op == X509V3_ADD_REPLACE_EXISTING || op == X509V3_ADD_DELETE) {
    if (!silent) ERR_raise(ERR_LIB_X509V3, X509V3_R_EXTENSION_NOT_FOUND);
    return 0;
  }

  X509_EXTENSION *ext = X509V3_EXT_i2d(nid, crit, value);
  KRVN_RAISE_RETURN_IF(ext == nullptr, ERR_LIB_X509V3, X509V3_R_ERROR_CREATING_EXTENSION, 0);
  if (at >= 0) {
    // The new extension takes the place before the old one goes, so a
    // failure leaves the list as it was.
    X509_EXTENSION *old = sk_X509_EXTENSION_value(*x, at);
    if (sk_X509_EXTENSION_set(*x, at, ext) == nullptr) {
      X509_EXTENSION_free(ext);
      return -1;
    }
    X509_EXTENSION_free(old);
    return 1;
  }
  X509_EXTENSIONS *list = *x;
  const bool made = list == nullptr;
  if (made && (list = sk_X509_EXTENSION_new_null()) == nullptr) {
    X509_EXTENSION_free(ext);
    return -1;
  }
  if (!sk_X509_EXTENSION_push(list, ext)) {
    if (made) sk_X509_EXTENSION_free(list);
    X509_EXTENSION_free(ext);
    return -1;
  }
  if (made) *x = list;
  return 1;
}

}  // extern "C"
