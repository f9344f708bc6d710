// How a key decoder hands its key up: by reference, the address of its own
// key variable, which a key manager's load clears when it takes the key;
// and how a reference is exported again through the key manager.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_KEY_REFERENCE_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_KEY_REFERENCE_H

#include "include/korvane/core.h"
#include "include/korvane/params.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "runtime/runtime.h"

namespace krvn::prov {

// The object callback's result; *key is null afterwards when the key was
// taken, else still the caller's to free.
inline int hand_up_key(void **key, const char *data_type, KRVN_CALLBACK *data_cb, void *data_cbarg) {
  int object_type = 2;  // a key
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_int("type", &object_type),
      KRVN_PARAM_construct_utf8_string("data-type", const_cast<char *>(data_type), 0),
      KRVN_PARAM_construct_octet_string("reference", key, sizeof *key),
      KRVN_PARAM_construct_end(),
  };
  return krvn_call(data_cb, params, data_cbarg);
}

// The reference is the address of a key pointer, nothing else.
inline int export_key_reference(const KRVN_DISPATCH *keymgmt, int selection, const void *reference,
                                size_t reference_sz, KRVN_CALLBACK *export_cb, void *export_cbarg) {
  KRVN_FUNC_keymgmt_export_fn *kmgmt_export = krvn_prov_get_keymgmt_export(keymgmt);
  if (reference_sz != sizeof(void *) || kmgmt_export == nullptr) return 0;
  void *keydata = *static_cast<void *const *>(reference);
  return krvn_call(kmgmt_export, keydata, selection != 0 ? selection : 0x87, export_cb, export_cbarg);
}

}  // namespace krvn::prov

#endif
