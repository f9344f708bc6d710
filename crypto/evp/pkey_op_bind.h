// What the public-key operations of a key context (signature, digest
// signature, asymmetric cipher, key exchange, key encapsulation) share
// when they bind to a provider and when they run: finding a method whose
// provider can hold the context's key, creating the provider's operation
// state, and the output-size answers of legacy methods that leave sizing
// to the caller.
#ifndef QUORIX_CRYPTO_EVP_PKEY_OP_BIND_H
#define QUORIX_CRYPTO_EVP_PKEY_OP_BIND_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "runtime/runtime.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/provider.h"
#include "include/korvane/evp.h"

namespace krvn::evp {

// The key manager an export went into. The provider key lives inside it,
// so it is released only once the operation has taken what it needs; the
// destructor makes that happen exactly once on every path.
class TempKeymgmt {
 public:
  TempKeymgmt() = default;
  TempKeymgmt(const TempKeymgmt &) = delete;
  TempKeymgmt &operator=(const TempKeymgmt &) = delete;
  ~TempKeymgmt() { reset(); }
  EVP_KEYMGMT *get() const { return km_; }
  void reset(EVP_KEYMGMT *km = nullptr);

 private:
  EVP_KEYMGMT *km_ = nullptr;
};

// Exports pk into the key manager that prov offers under the name of the
// context's key manager, found and exported with the context's library
// context and property query. Null when prov has no such key manager or
// cannot take the key; tmp then holds whatever key manager was found.
void *export_into_provider(EVP_PKEY_CTX *ctx, EVP_PKEY *pk, KRVN_PROVIDER *prov, TempKeymgmt &tmp);

// Exports pk into the key manager an earlier export_into_provider found
// (tmp), for a second key that must sit beside the first; null when tmp
// holds none or the key cannot be taken.
void *export_beside(EVP_PKEY_CTX *ctx, EVP_PKEY *pk, const TempKeymgmt &tmp);

// How the two attempts ended.
enum class BindEnd {
  bound,        // method and provider key in hand
  fetch_failed, // the key manager's own provider has no such method
  no_key,       // both methods' providers refused the key; the last method was released
};

// The two attempts: the method of that name anywhere in the context's
// library context, then the one the key manager's own provider offers. A
// method whose provider cannot take the key is released before the next
// attempt. On bound, *method carries one reference the caller owns.
template <class M>
BindEnd bind_method(EVP_PKEY_CTX *ctx, const char *name, M *(*fetch)(KRVN_LIB_CTX *, const char *, const char *),
                    M *(*fetch_from_prov)(KRVN_PROVIDER *, const char *, const char *), M **method, void **provkey,
                    TempKeymgmt &tmp) {
  *method = nullptr;
  *provkey = nullptr;
  M *m = fetch(ctx->libctx, name, ctx->propquery);
  if (m != nullptr) {
    *provkey = export_into_provider(ctx, ctx->pkey, m->prov, tmp);
    if (*provkey != nullptr) {
      *method = m;
      return BindEnd::bound;
    }
    krvn_pkey_op_method_free(m);
  }
  m = fetch_from_prov(const_cast<KRVN_PROVIDER *>(EVP_KEYMGMT_get0_provider(ctx->keymgmt)), name, ctx->propquery);
  if (m == nullptr) return BindEnd::fetch_failed;
  *provkey = export_into_provider(ctx, ctx->pkey, m->prov, tmp);
  if (*provkey == nullptr) {
    krvn_pkey_op_method_free(m);
    return BindEnd::no_key;
  }
  *method = m;
  return BindEnd::bound;
}

// The provider's capacity for an output: what the caller passed, or 0 for
// a size query.
inline size_t out_capacity(const void *out, const size_t *outlen) { return out == nullptr ? 0 : *outlen; }

// The provider signature the context runs `operation` on: null unless
// that is its operation and the provider's state exists.
inline EVP_SIGNATURE *running_signature(const EVP_PKEY_CTX *ctx, int32_t operation) {
  if (ctx == nullptr || ctx->operation != operation || ctx->algctx == nullptr) return nullptr;
  return static_cast<EVP_SIGNATURE *>(ctx->op.method);
}

// The context's operation is released and cleared after a failed init,
// whatever step refused it, so a run call afterwards is told the context
// was never initialised rather than running half an operation.
void abandon_operation(EVP_PKEY_CTX *ctx);
// The same as the last step of an init, which then answers ret.
inline int abandon_operation(EVP_PKEY_CTX *ctx, int ret) {
  abandon_operation(ctx);
  return ret;
}

// The answer for an operation neither the provider nor the legacy method
// offers: -2 with "operation not supported for this keytype".
int not_supported();

// The same answer with its error recorded against func, the entry of the
// operation it serves; the checks below record theirs there too.
int not_supported(const char *func);

// The name the attempts look for: what the key manager calls the
// operation, after the key checks. Null when the context has no key ("no
// key set"), when its key belongs to another key manager ("internal
// error") or when the key manager names no such operation
// ("initialization error").
const char *usable_operation_name(EVP_PKEY_CTX *ctx, int operation_id, const char *func);

// True when the state exists; raises "initialization error" otherwise.
bool report_no_state(bool have_state, const char *func);

// A legacy method flagged to leave output sizing to the caller gets the
// key's size checked first: the answer to return when the caller asked
// for the size or the checks failed, nothing when the method is to run.
std::optional<int> legacy_output_size_answer(EVP_PKEY_CTX *ctx, const unsigned char *out, size_t *outlen,
                                             const char *func);

// Stores the method (taking over the caller's reference) and creates the
// provider's operation state; false with "initialization error" when the
// provider makes none. Signature states are made with the context's
// property query; the other kinds' with the provider context alone.
template <class M>
bool start_op_state(EVP_PKEY_CTX *ctx, M *method, const char *func) {
  ctx->op.method = method;
  ctx->algctx = nullptr;
  void *provctx = krvn_provider_ctx(method->prov);
  if (method->newctx != nullptr) {
    if constexpr (std::is_invocable_v<decltype(method->newctx), void *, const char *>)
      ctx->algctx = krvn_call(method->newctx, provctx, static_cast<const char *>(ctx->propquery));
    else
      ctx->algctx = krvn_call(method->newctx, provctx);
  }
  return report_no_state(ctx->algctx != nullptr, func);
}

// The first check of every run call: a context that runs one of the
// operations in ops. False with "passed a null parameter" or "operation
// not initialized" recorded against func; the call then answers -1.
bool is_running(const EVP_PKEY_CTX *ctx, int32_t ops, const char *func);

}  // namespace krvn::evp

#endif
