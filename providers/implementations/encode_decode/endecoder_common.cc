// The routines the providers' encoders and decoders share. They work on
// key managers' dispatch tables directly, without key-management method
// objects, since the key manager is the provider's own.
#include "providers/implementations/encode_decode/endecoder_common.h"

#include "runtime/runtime.h"
#include "include/internal/asn1_read.h"
#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/params.h"
#include "providers/common/bio_prov.h"
#include "providers/common/param_descr.h"

namespace {

template <class F>
F *first_function(const KRVN_DISPATCH *fns, int id) {
  for (; fns != nullptr && fns->function_id != 0; ++fns)
    if (fns->function_id == id) return krvn::dispatch_fn<F>(fns);
  return nullptr;
}

// The object a memory stream holds next, in place: its size with *at set,
// or 0 when it is not to be read this way. With take the stream moves
// past it.
long der_in_memory(KRVN_CORE_BIO *cin, bool take, const unsigned char **at) {
  const long size = krvn_prov_bio_ctrl(cin, KRVN_CORE_BIO_CTRL_DER_IN_MEMORY, take ? 1 : 0, at);
  return size > 0 ? size : 0;
}

// The object a memory stream holds next, read in one piece: 1 read, 0 a
// failed read, -1 not this way (nothing read, nothing recorded).
int read_der_in_memory(KRVN_CORE_BIO *cin, unsigned char **data, long *len) {
  const unsigned char *left = nullptr;
  const long size = der_in_memory(cin, false, &left);
  if (size == 0) return -1;
  auto *copy = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(size)));
  if (copy == nullptr) return 0;
  size_t got = 0;
  if (krvn_prov_bio_read_ex(cin, copy, static_cast<size_t>(size), &got) == 0 || got != static_cast<size_t>(size)) {
    KRVN_clear_free(copy, static_cast<size_t>(size));
    return 0;
  }
  *data = copy;
  *len = size;
  return 1;
}

}  // namespace

extern "C" {

KRVN_FUNC_keymgmt_new_fn *krvn_prov_get_keymgmt_new(const KRVN_DISPATCH *fns) {
  return first_function<KRVN_FUNC_keymgmt_new_fn>(fns, KRVN_FUNC_KEYMGMT_NEW);
}

KRVN_FUNC_keymgmt_free_fn *krvn_prov_get_keymgmt_free(const KRVN_DISPATCH *fns) {
  return first_function<KRVN_FUNC_keymgmt_free_fn>(fns, KRVN_FUNC_KEYMGMT_FREE);
}

KRVN_FUNC_keymgmt_import_fn *krvn_prov_get_keymgmt_import(const KRVN_DISPATCH *fns) {
  return first_function<KRVN_FUNC_keymgmt_import_fn>(fns, KRVN_FUNC_KEYMGMT_IMPORT);
}

KRVN_FUNC_keymgmt_export_fn *krvn_prov_get_keymgmt_export(const KRVN_DISPATCH *fns) {
  return first_function<KRVN_FUNC_keymgmt_export_fn>(fns, KRVN_FUNC_KEYMGMT_EXPORT);
}

void *krvn_prov_import_key(const KRVN_DISPATCH *fns, void *provctx, int selection, const KRVN_PARAM params[]) {
  KRVN_FUNC_keymgmt_new_fn *kmgmt_new = krvn_prov_get_keymgmt_new(fns);
  KRVN_FUNC_keymgmt_free_fn *kmgmt_free = krvn_prov_get_keymgmt_free(fns);
  KRVN_FUNC_keymgmt_import_fn *kmgmt_import = krvn_prov_get_keymgmt_import(fns);
  if (kmgmt_new == nullptr || kmgmt_free == nullptr || kmgmt_import == nullptr) return nullptr;
  void *key = krvn_call(kmgmt_new, provctx);
  if (key != nullptr && krvn_call(kmgmt_import, key, selection, params) != 0) return key;
  // A key manager's free takes null as well as a half-made key.
  krvn_call(kmgmt_free, key);
  return nullptr;
}

void krvn_prov_free_key(const KRVN_DISPATCH *fns, void *keydata) {
  KRVN_FUNC_keymgmt_free_fn *kmgmt_free = krvn_prov_get_keymgmt_free(fns);
  if (kmgmt_free != nullptr) krvn_call(kmgmt_free, keydata);
}

int krvn_read_der(PROV_CTX *provctx, KRVN_CORE_BIO *cin, unsigned char **data, long *len) {
  const int in_memory = read_der_in_memory(cin, data, len);
  if (in_memory >= 0) return in_memory;
  BIO *in = krvn_bio_new_from_core_bio(provctx, cin);
  if (in == nullptr) return 0;
  BUF_MEM *mem = nullptr;
  const int n = asn1_d2i_read_bio(in, &mem);
  const bool ok = n >= 0;
  if (ok) {
    // Only the object: whatever was read beyond it is not the caller's.
    *data = reinterpret_cast<unsigned char *>(mem->data);
    *len = n;
    mem->data = nullptr;
    BUF_MEM_free(mem);
  }
  BIO_free(in);
  return ok ? 1 : 0;
}

int krvn_read_der_view(PROV_CTX *provctx, KRVN_CORE_BIO *cin, const unsigned char **data, long *len,
                       unsigned char **owned) {
  *owned = nullptr;
  const unsigned char *left = nullptr;
  // The stream moves past the object as a read would, without the copy.
  const long size = der_in_memory(cin, true, &left);
  if (size > 0) {
    *data = left;
    *len = size;
    return 1;
  }
  if (krvn_read_der(provctx, cin, owned, len) == 0) return 0;
  *data = *owned;
  return 1;
}

const KRVN_PARAM *krvn_prov_propq_settable(void *) {
  static constexpr KRVN_PARAM kSettable[] = {
      krvn::prov::param_descr("properties", KRVN_PARAM_UTF8_STRING, 0),
      krvn::prov::param_end(),
  };
  return kSettable;
}

int krvn_prov_propq_set(char *buf, size_t size, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "properties");
  if (p == nullptr) return 1;
  return KRVN_PARAM_get_utf8_string(p, &buf, size);
}

int krvn_prov_pass_der(const char *data_type, const char *data_structure, const unsigned char *data, size_t len,
                       int object_type, KRVN_CALLBACK *data_cb, void *data_cbarg) {
  KRVN_PARAM params[5];
  KRVN_PARAM *p = params;
  if (data_type != nullptr) *p++ = KRVN_PARAM_construct_utf8_string("data-type", const_cast<char *>(data_type), 0);
  if (data_structure != nullptr)
    *p++ = KRVN_PARAM_construct_utf8_string("data-structure", const_cast<char *>(data_structure), 0);
  *p++ = KRVN_PARAM_construct_octet_string("data", const_cast<unsigned char *>(data), len);
  *p++ = KRVN_PARAM_construct_int("type", &object_type);
  *p = KRVN_PARAM_construct_end();
  return krvn_call(data_cb, params, data_cbarg);
}

}  // extern "C"
