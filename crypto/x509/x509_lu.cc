// Cache entries, lookups and lookup method objects: the pieces a
// certificate store is made of. Every slot of a method may be the
// application's and is called through the bridge.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

// Stack-local keys that compare like an entry of (type, name); only the
// subject of the certificate or the issuer of the list is read.
struct SearchKey {
  // obj points into cert or crl of the same key, so a key must stay where it was built: a copy
  // would still point into the original.
  X509_OBJECT obj{};
  X509 cert{};
  X509_CRL crl{};

  SearchKey(X509_LOOKUP_TYPE type, const X509_NAME *name) {
    obj.type = type;
    if (type == X509_LU_X509) {
      // The name is borrowed, not copied, and must outlive the key. The cast only lets it fit the
      // field.
      cert.cert_info.subject = const_cast<X509_NAME *>(name);
      obj.data.x509 = &cert;
    } else {
      crl.crl.issuer = const_cast<X509_NAME *>(name);
      obj.data.crl = &crl;
    }
  }
};

// Index of the first entry equal to (type, name), and how many follow.
int find_run(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name, int *pnum) {
  // Only certificates and lists have a name to search by, so other types report an empty run
  // without touching the stack.
  if (type != X509_LU_X509 && type != X509_LU_CRL) {
    if (pnum != nullptr) *pnum = 0;
    return -1;
  }
  SearchKey key(type, name);
  return sk_X509_OBJECT_find_all(h, &key.obj, pnum);
}

}  // namespace

extern "C" {

// ---- objects ----

int krvn_x509_object_idx_run(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name,
                             int *pnum) {
  return find_run(h, type, name, pnum);
}

X509_OBJECT *X509_OBJECT_new(void) {
  // The zeroed block holds no content, so an entry can be freed before anything is set in it.
  auto *obj = static_cast<X509_OBJECT *>(KRVN_zalloc(sizeof(X509_OBJECT)));
  if (obj != nullptr) obj->type = X509_LU_NONE;
  return obj;
}

// Releases the one reference the entry holds, then resets the type so that a later drop or
// X509_OBJECT_free cannot release it a second time.
static void drop_content(X509_OBJECT *a) {
  if (a->type == X509_LU_X509) X509_free(a->data.x509);
  if (a->type == X509_LU_CRL) X509_CRL_free(a->data.crl);
  a->type = X509_LU_NONE;
  a->data.ptr = nullptr;
}

void X509_OBJECT_free(X509_OBJECT *a) {
  if (a == nullptr) return;
  drop_content(a);
  KRVN_free(a);
}

// Counts a reference on the content, not on the entry itself. An entry without content has nothing
// to count and still reports success.
int X509_OBJECT_up_ref_count(X509_OBJECT *a) {
  if (a->type == X509_LU_X509) return X509_add_ref(a->data.x509);
  if (a->type == X509_LU_CRL) return X509_CRL_add_ref(a->data.crl);
  return 1;
}

X509_LOOKUP_TYPE X509_OBJECT_get_type(const X509_OBJECT *a) { return a->type; }

X509 *X509_OBJECT_get0_X509(const X509_OBJECT *a) {
  return a != nullptr && a->type == X509_LU_X509 ? a->data.x509 : nullptr;
}

X509_CRL *X509_OBJECT_get0_X509_CRL(const X509_OBJECT *a) {
  return a != nullptr && a->type == X509_LU_CRL ? a->data.crl : nullptr;
}

// The new reference is taken before the old content is dropped. If the entry already holds the
// last reference to obj, the other order would free obj before it is stored. A failed call leaves
// the entry as it was.
int X509_OBJECT_set1_X509(X509_OBJECT *a, X509 *obj) {
  if (a == nullptr || X509_add_ref(obj) == 0) return 0;
  drop_content(a);
  a->type = X509_LU_X509;
  a->data.x509 = obj;
  return 1;
}

// Keeps the same order as X509_OBJECT_set1_X509, for the same reason.
int X509_OBJECT_set1_X509_CRL(X509_OBJECT *a, X509_CRL *obj) {
  if (a == nullptr || X509_CRL_add_ref(obj) == 0) return 0;
  drop_content(a);
  a->type = X509_LU_CRL;
  a->data.crl = obj;
  return 1;
}

int X509_OBJECT_idx_by_subject(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name) {
  return find_run(h, type, name, nullptr);
}

// The result is still the stack's entry and no reference is added. A caller that needs it for
// longer must take one, for example with X509_OBJECT_up_ref_count.
X509_OBJECT *X509_OBJECT_retrieve_by_subject(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type,
                                             const X509_NAME *name) {
  const int i = find_run(h, type, name, nullptr);
  return i < 0 ? nullptr : sk_X509_OBJECT_value(h, i);
}

// Several certificates may share a subject, and several lists an issuer, so the name only narrows
// the search and a comparison of the whole object decides.
X509_OBJECT *X509_OBJECT_retrieve_match(KORVANE_STACK_OF(X509_OBJECT) *h, X509_OBJECT *x) {
  const X509_NAME *name = x->type == X509_LU_X509 ? X509_get0_subject_name(x->data.x509)
                          : x->type == X509_LU_CRL ? X509_CRL_get_issuer(x->data.crl)
                                                   : nullptr;
  // With no name to go by, the stack's own comparison has to find the entry.
  if (name == nullptr) {
    const int i = sk_X509_OBJECT_find(h, x);
    return i < 0 ? nullptr : sk_X509_OBJECT_value(h, i);
  }
  int num = 0;
  // num counts the entries with this name that are still to be seen. It drops only when a name
  // matches, so with num = 2 and matches at 3 and 5 the loop passes over 4 and stops after 5.
  const int first = find_run(h, x->type, name, &num);
  if (first < 0) return nullptr;
  // On an unsorted stack the equal entries need not be neighbours.
  for (int i = first; i < sk_X509_OBJECT_num(h) && num > 0; ++i) {
    X509_OBJECT *obj = sk_X509_OBJECT_value(h, i);
    if (obj->type != x->type) continue;
    if (x->type == X509_LU_X509) {
      if (X509_subject_name_cmp(obj->data.x509, x->data.x509) != 0) continue;
      --num;
      if (X509_compare_certs(obj->data.x509, x->data.x509) == 0) return obj;
    } else {
      // X509_CRL_cmp tells whether the issuer is the same, X509_CRL_match whether it is the same
      // list.
      if (X509_CRL_cmp(obj->data.crl, x->data.crl) != 0) continue;
      --num;
      if (X509_CRL_match(obj->data.crl, x->data.crl) == 0) return obj;
    }
  }
  return nullptr;
}

// ---- lookups ----

X509_LOOKUP *X509_LOOKUP_new(X509_LOOKUP_METHOD *method) {
  auto *lu = static_cast<X509_LOOKUP *>(KRVN_zalloc(sizeof(X509_LOOKUP)));
  if (lu == nullptr) return nullptr;
  // The method is not copied. It must outlive the lookup, because X509_LOOKUP_free still calls
  // through it.
  lu->method = method;
  // When new_item fails, the block is released without calling the method's free hook, so new_item
  // must undo its own partial work.
  if (method != nullptr && method->new_item != nullptr && krvn_call(method->new_item, lu) == 0) {
    KRVN_free(lu);
    return nullptr;
  }
  return lu;
}

// The free hook runs while the lookup is still intact, so it can reach its method data.
void X509_LOOKUP_free(X509_LOOKUP *ctx) {
  if (ctx == nullptr) return;
  if (ctx->method != nullptr && ctx->method->free != nullptr) krvn_call(ctx->method->free, ctx);
  KRVN_free(ctx);
}

// No method is a failure, while a method without this hook has nothing to do and succeeds.
// X509_LOOKUP_shutdown follows the same rule.
int X509_LOOKUP_init(X509_LOOKUP *ctx) {
  if (ctx->method == nullptr) return 0;
  return ctx->method->init == nullptr ? 1 : krvn_call(ctx->method->init, ctx);
}

int X509_LOOKUP_shutdown(X509_LOOKUP *ctx) {
  if (ctx->method == nullptr) return 0;
  return ctx->method->shutdown == nullptr ? 1 : krvn_call(ctx->method->shutdown, ctx);
}

// Prefers the extended hook. The plain one is called without libctx and propq, which are then
// dropped. Returns -1 without a method and 1 when the method has neither hook.
int X509_LOOKUP_ctrl_ex(X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret, KRVN_LIB_CTX *libctx,
                        const char *propq) {
  if (ctx->method == nullptr) return -1;
  if (ctx->method->ctrl_ex != nullptr) return krvn_call(ctx->method->ctrl_ex, ctx, cmd, argc, argl, ret, libctx, propq);
  if (ctx->method->ctrl != nullptr) return krvn_call(ctx->method->ctrl, ctx, cmd, argc, argl, ret);
  return 1;
}

int X509_LOOKUP_ctrl(X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret) {
  return X509_LOOKUP_ctrl_ex(ctx, cmd, argc, argl, ret, nullptr, nullptr);
}

// A skipped lookup, or one with no fitting hook, answers 0 as if nothing was found. As in
// X509_LOOKUP_ctrl_ex, falling back to the plain hook loses libctx and propq.
int X509_LOOKUP_by_subject_ex(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret,
                              KRVN_LIB_CTX *libctx, const char *propq) {
  if (ctx->skip != 0 || ctx->method == nullptr) return 0;
  if (ctx->method->get_by_subject_ex != nullptr)
    return krvn_call(ctx->method->get_by_subject_ex, ctx, type, name, ret, libctx, propq);
  if (ctx->method->get_by_subject != nullptr) return krvn_call(ctx->method->get_by_subject, ctx, type, name, ret);
  return 0;
}

int X509_LOOKUP_by_subject(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret) {
  return X509_LOOKUP_by_subject_ex(ctx, type, name, ret, nullptr, nullptr);
}

// This and the two searches below have a single hook each and do not consult skip.
int X509_LOOKUP_by_issuer_serial(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                 const ASN1_INTEGER *serial, X509_OBJECT *ret) {
  if (ctx->method == nullptr || ctx->method->get_by_issuer_serial == nullptr) return 0;
  return krvn_call(ctx->method->get_by_issuer_serial, ctx, type, name, serial, ret);
}

int X509_LOOKUP_by_fingerprint(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const unsigned char *bytes, int len,
                               X509_OBJECT *ret) {
  if (ctx->method == nullptr || ctx->method->get_by_fingerprint == nullptr) return 0;
  return krvn_call(ctx->method->get_by_fingerprint, ctx, type, bytes, len, ret);
}

int X509_LOOKUP_by_alias(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const char *str, int len, X509_OBJECT *ret) {
  if (ctx->method == nullptr || ctx->method->get_by_alias == nullptr) return 0;
  return krvn_call(ctx->method->get_by_alias, ctx, type, str, len, ret);
}

// Only stores the pointer: earlier data is not released here, nor by X509_LOOKUP_free itself. A
// method that owns its data must release it in its free hook.
int X509_LOOKUP_set_method_data(X509_LOOKUP *ctx, void *data) {
  ctx->method_data = data;
  return 1;
}

void *X509_LOOKUP_get_method_data(const X509_LOOKUP *ctx) { return ctx->method_data; }
X509_STORE *X509_LOOKUP_get_store(const X509_LOOKUP *ctx) { return ctx->store_ctx; }

// ---- method objects ----

X509_LOOKUP_METHOD *X509_LOOKUP_meth_new(const char *name) {
  // Zeroing leaves each slot null, which the calls above read as a hook that is not there.
  auto *m = static_cast<X509_LOOKUP_METHOD *>(KRVN_zalloc(sizeof(X509_LOOKUP_METHOD)));
  if (m == nullptr) return nullptr;
  // The name is copied because X509_LOOKUP_meth_free releases it along with the method.
  m->name = KRVN_strdup(name);
  if (m->name == nullptr) {
    KRVN_free(m);
    return nullptr;
  }
  return m;
}

// Only for methods made by X509_LOOKUP_meth_new, since the name is freed too. Free the lookups
// that use the method first.
void X509_LOOKUP_meth_free(X509_LOOKUP_METHOD *method) {
  if (method == nullptr) return;
  KRVN_free(method->name);
  KRVN_free(method);
}

// Makes a setter and a getter for one field: slot is both the field name and the end of the
// function name, so init gives X509_LOOKUP_meth_set_init and X509_LOOKUP_meth_get_init. The type
// must be an alias, as a spelled-out function pointer type cannot stand before a parameter name.
#define KRVN_LOOKUP_METH_SLOT_(slot, type)                                                              \
  int X509_LOOKUP_meth_set_##slot(X509_LOOKUP_METHOD *method, type fn) {                                \
    method->slot = fn;                                                                                  \
    return 1;                                                                                           \
  }                                                                                                     \
  type X509_LOOKUP_meth_get_##slot(const X509_LOOKUP_METHOD *method) { return method->slot; }

using lookup_int_fn = int (*)(X509_LOOKUP *);
using lookup_void_fn = void (*)(X509_LOOKUP *);

// The list has no ctrl_ex or get_by_subject_ex, so a method filled through these setters is
// reached by the plain fallbacks.
KRVN_LOOKUP_METH_SLOT_(new_item, lookup_int_fn)
KRVN_LOOKUP_METH_SLOT_(init, lookup_int_fn)
KRVN_LOOKUP_METH_SLOT_(shutdown, lookup_int_fn)
KRVN_LOOKUP_METH_SLOT_(ctrl, X509_LOOKUP_ctrl_fn)
KRVN_LOOKUP_METH_SLOT_(get_by_subject, X509_LOOKUP_get_by_subject_fn)
KRVN_LOOKUP_METH_SLOT_(get_by_issuer_serial, X509_LOOKUP_get_by_issuer_serial_fn)
KRVN_LOOKUP_METH_SLOT_(get_by_fingerprint, X509_LOOKUP_get_by_fingerprint_fn)
KRVN_LOOKUP_METH_SLOT_(get_by_alias, X509_LOOKUP_get_by_alias_fn)

int X509_LOOKUP_meth_set_free(X509_LOOKUP_METHOD *method, void (*free_fn)(X509_LOOKUP *ctx)) {
  method->free = free_fn;
  return 1;
}

lookup_void_fn X509_LOOKUP_meth_get_free(const X509_LOOKUP_METHOD *method) { return method->free; }

}  // extern "C"
