// The compression methods a TLS connection may negotiate. The list belongs
// to the default library context, which makes it with the built-in methods
// (none in this system) and frees it; TLS only reads and extends it.
#include "include/internal/comp.h"
#include "include/internal/err.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

namespace {

// TLS reserves identifiers from 193 up for private methods.
constexpr int kPrivateIdFirst = 193;
constexpr int kPrivateIdLast = 255;

KORVANE_STACK_OF(SSL_COMP) **list_slot() {
  return static_cast<KORVANE_STACK_OF(SSL_COMP) **>(krvn_lib_ctx_get_data(nullptr, KRVN_LIB_CTX_COMP_METHODS));
}

const SSL_COMP *find_id(KORVANE_STACK_OF(SSL_COMP) *list, int id) {
  SSL_COMP key{};
  key.id = id;
  int at = sk_SSL_COMP_find(list, &key);
  return at >= 0 ? sk_SSL_COMP_value(list, at) : nullptr;
}

}  // namespace

extern "C" {

KORVANE_STACK_OF(SSL_COMP) *SSL_COMP_get_compression_methods(void) {
  KORVANE_STACK_OF(SSL_COMP) **slot = list_slot();
  return slot != nullptr ? *slot : nullptr;
}

KORVANE_STACK_OF(SSL_COMP) *SSL_COMP_set0_compression_methods(KORVANE_STACK_OF(SSL_COMP) *meths) {
  KORVANE_STACK_OF(SSL_COMP) **slot = list_slot();
  if (slot == nullptr) return meths;
  KORVANE_STACK_OF(SSL_COMP) *old = *slot;
  *slot = meths;
  return old;
}

int SSL_COMP_add_compression_method(int id, COMP_METHOD *cm) {
  KORVANE_STACK_OF(SSL_COMP) *list = SSL_COMP_get_compression_methods();
  if (list == nullptr || cm == nullptr || COMP_get_type(cm) == 0) return 1;
  if (id < kPrivateIdFirst || id > kPrivateIdLast)
    KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE, 1);
  if (find_id(list, id) != nullptr) KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_DUPLICATE_COMPRESSION_ID, 1);
  auto *comp = static_cast<SSL_COMP *>(KRVN_malloc(sizeof(SSL_COMP)));
  if (comp == nullptr) return 1;
  comp->id = id;
  comp->name = COMP_get_name(cm);
  comp->method = cm;
  if (sk_SSL_COMP_push(list, comp) == 0) {
    KRVN_free(comp);
    KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_CRYPTO_LIB, 1);
  }
  return 0;
}

const char *SSL_COMP_get_name(const COMP_METHOD *comp) { return comp != nullptr ? COMP_get_name(comp) : nullptr; }

const char *SSL_COMP_get0_name(const SSL_COMP *comp) { return comp->name; }

int SSL_COMP_get_id(const SSL_COMP *comp) { return comp->id; }

SSL_COMP *ssl3_comp_find(KORVANE_STACK_OF(SSL_COMP) *sk, int n) {
  if (n == 0 || sk == nullptr) return nullptr;
  return const_cast<SSL_COMP *>(find_id(sk, n));
}

}  // extern "C"
