// A provider of the test's own with two CBC-shaped toy ciphers (the output
// is the input): "TEST-DER-CBC" exchanges its parameters as DER through
// the algorithm-identifier parameters, "TEST-IV-CBC" has only an IV, and
// either can be told to refuse the question for its initial IV.
#ifndef QUORIX_TESTS_EVP_CIPHER_ASN1_ASN1_CIPHER_PROVIDER_H
#define QUORIX_TESTS_EVP_CIPHER_ASN1_ASN1_CIPHER_PROVIDER_H

#include <cstring>
#include <string>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"

namespace asn1prov {

// Lets a test script what a cipher provider answers and see what it was sent, while the data
// itself passes through unchanged. Both ciphers run the same functions and differ only in the list
// of context parameters they declare gettable, which reaches the envelope through their dispatch
// tables. Contexts hold just an IV; answers, refusals and recorded values sit in one global
// object. Since contexts share that object, a test has to reset it before relying on it.
struct State {
  bool refuse_iv = false;          // the "iv" question fails
  std::string old_der, new_der;    // answered for "alg_id_param" / "algorithm-id-params" when not empty
  std::string algorithm_id;        // answered for "algorithm-id" when not empty
  std::string set_old, set_new;    // what the last set of each carried
  int set_calls = 0;
};
// An inline variable is one object across the files that include this header, so the provider
// functions and the test see the same settings.
inline State state;

struct Ctx {
  unsigned char iv[16];
};

// The braces zero the IV, so a context that has not been given one still has defined bytes to
// answer with.
inline void *t_newctx(void *) { return new Ctx{}; }
inline void t_freectx(void *c) { delete static_cast<Ctx *>(c); }
// Serves encryption and decryption alike, since neither changes the data. A null IV, or one whose
// length is not 16, leaves the stored IV as it was and still counts as success.
inline int t_init(void *c, const unsigned char *, size_t, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM *) {
  if (iv != nullptr && ivlen == 16) std::memcpy(static_cast<Ctx *>(c)->iv, iv, 16);
  return 1;
}
inline int t_update(void *, unsigned char *out, size_t *outl, size_t, const unsigned char *in, size_t inl) {
  // memmove allows input and output to overlap, and the length test keeps null pointers of an
  // empty update away from it.
  if (inl != 0) std::memmove(out, in, inl);
  *outl = inl;
  return 1;
}
// Update holds nothing back, so there is never a last block to release.
inline int t_final(void *, unsigned char *, size_t *outl, size_t) {
  *outl = 0;
  return 1;
}
// Answers just the questions present in the array. Both ciphers report the same CBC mode and the
// same 16-byte block, IV and key.
inline int t_get_params(KRVN_PARAM *params) {
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_MODE); p != nullptr)
    KRVN_PARAM_set_uint(p, EVP_CIPH_CBC_MODE);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_BLOCK_SIZE); p != nullptr)
    KRVN_PARAM_set_size_t(p, 16);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IVLEN); p != nullptr) KRVN_PARAM_set_size_t(p, 16);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_KEYLEN); p != nullptr)
    KRVN_PARAM_set_size_t(p, 16);
  return 1;
}
// Success with the parameter left untouched means "no answer": it happens when the name was not
// asked for or the test set nothing. Failure is kept for an answer that could not be stored, such
// as 5 bytes into a smaller buffer.
inline int answer(KRVN_PARAM *params, const char *name, const std::string &der) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, name);
  if (p == nullptr || der.empty()) return 1;
  return KRVN_PARAM_set_octet_string(p, der.data(), der.size());
}
inline int t_get_ctx_params(void *c, KRVN_PARAM *params) {
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IV); p != nullptr) {
    if (state.refuse_iv) return 0;
    // The type of the question decides the form of the answer: a pointer into this context, good
    // only until t_freectx, or a copy into the caller's buffer.
    if (p->data_type == KRVN_PARAM_OCTET_PTR) {
      if (KRVN_PARAM_set_octet_ptr(p, static_cast<Ctx *>(c)->iv, 16) == 0) return 0;
    } else if (KRVN_PARAM_set_octet_string(p, static_cast<Ctx *>(c)->iv, 16) == 0) {
      return 0;
    }
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_IVLEN); p != nullptr)
    KRVN_PARAM_set_size_t(p, 16);
  // The chain stops at the first answer that cannot be stored, and the whole call then fails.
  return answer(params, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD, state.old_der) &&
         answer(params, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, state.new_der) &&
         answer(params, KRVN_CIPHER_PARAM_ALGORITHM_ID, state.algorithm_id);
}
// Counts each call, even one that carries neither name. A name that is absent leaves the string
// recorded earlier in place.
inline int t_set_ctx_params(void *, const KRVN_PARAM *params) {
  ++state.set_calls;
  auto take = [params](const char *name, std::string &into) {
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
    // The explicit size matters: DER may contain zero bytes, which would end a C string early.
    if (p != nullptr) into.assign(static_cast<const char *>(p->data), p->data_size);
  };
  take(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD, state.set_old);
  take(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, state.set_new);
  return 1;
}
// Describes names and types only, hence the null buffers. The static array is built once and stays
// valid after the return.
inline const KRVN_PARAM *t_gettable_der(void *, void *) {
  static const KRVN_PARAM list[] = {
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD, nullptr, 0),
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, nullptr, 0),
      KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_ALGORITHM_ID, nullptr, 0),
      KRVN_PARAM_construct_end()};
  return list;
}
inline const KRVN_PARAM *t_gettable_iv(void *, void *) {
  static const KRVN_PARAM list[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_IV, nullptr, 0),
                                    KRVN_PARAM_construct_end()};
  return list;
}

// Dispatch tables store functions under one generic type; whoever calls an entry must cast it back
// to its real signature first.
template <class F>
void (*fn(F *f))(void) {
  return reinterpret_cast<void (*)(void)>(f);
}

// The entries both ciphers share. Each table adds its own gettable list and the zero entry that
// ends it.
#define ASN1PROV_CORE                                                                                       \
  {KRVN_FUNC_CIPHER_NEWCTX, asn1prov::fn(asn1prov::t_newctx)},                                              \
      {KRVN_FUNC_CIPHER_FREECTX, asn1prov::fn(asn1prov::t_freectx)},                                        \
      {KRVN_FUNC_CIPHER_ENCRYPT_INIT, asn1prov::fn(asn1prov::t_init)},                                      \
      {KRVN_FUNC_CIPHER_DECRYPT_INIT, asn1prov::fn(asn1prov::t_init)},                                      \
      {KRVN_FUNC_CIPHER_UPDATE, asn1prov::fn(asn1prov::t_update)},                                          \
      {KRVN_FUNC_CIPHER_FINAL, asn1prov::fn(asn1prov::t_final)},                                            \
      {KRVN_FUNC_CIPHER_GET_PARAMS, asn1prov::fn(asn1prov::t_get_params)},                                  \
      {KRVN_FUNC_CIPHER_GET_CTX_PARAMS, asn1prov::fn(asn1prov::t_get_ctx_params)}, {                        \
    KRVN_FUNC_CIPHER_SET_CTX_PARAMS, asn1prov::fn(asn1prov::t_set_ctx_params)                               \
  }

inline const KRVN_DISPATCH kDer[] = {ASN1PROV_CORE, {KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, fn(t_gettable_der)}, {0, nullptr}};
inline const KRVN_DISPATCH kIv[] = {ASN1PROV_CORE, {KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, fn(t_gettable_iv)}, {0, nullptr}};
inline const KRVN_ALGORITHM kCiphers[] = {{"TEST-DER-CBC", "provider=asn1prov", kDer, nullptr},
                                          {"TEST-IV-CBC", "provider=asn1prov", kIv, nullptr},
                                          {nullptr, nullptr, nullptr, nullptr}};

// Only cipher operations are offered. Zero in no_cache permits the answer to be kept, which suits
// a table that never changes.
inline const KRVN_ALGORITHM *t_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_CIPHER ? kCiphers : nullptr;
}
inline const KRVN_DISPATCH kProvider[] = {{KRVN_FUNC_PROVIDER_QUERY_OPERATION, fn(t_query)}, {0, nullptr}};
// The provider has no data of its own, so it hands out its dispatch table as a non-null context;
// t_newctx and t_query ignore it.
inline int t_provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out,
                           void **provctx) {
  *out = kProvider;
  *provctx = const_cast<KRVN_DISPATCH *>(kProvider);
  return 1;
}

}  // namespace asn1prov

#endif
