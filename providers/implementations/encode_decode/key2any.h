// One generic key encoder for every key type, structure and output form:
// an instance is a constant record naming the key type's pieces (key
// manager, type check, parameter preparer, the DER of each component, the
// PEM names) and the writer of each branch; the dispatch functions are
// bound to it by one template.
#ifndef QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_KEY2ANY_H
#define QUORIX_PROVIDERS_IMPLEMENTATIONS_ENCODE_DECODE_KEY2ANY_H

#include "include/internal/dispatch_fn.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"

namespace krvn::prov::key2any {

struct Ctx;

// Whether the key object is of the key type number (1/0).
using CheckFn = int (*)(const void *key, int type);
// The AlgorithmIdentifier's parameters: *pval a new object of *ptype (-1
// absent, 5 NULL, 6 object identifier, 16 SEQUENCE), the caller's. 1/0.
using PrepFn = int (*)(const void *key, int type, int save, void **pval, int *ptype);
// A newly allocated DER encoding and its length; 0 or less on failure.
using ToDerFn = int (*)(const void *key, unsigned char **out);
using WriterFn = int (*)(BIO *out, const void *key, int type, const char *pem_name, PrepFn prep, ToDerFn der,
                         Ctx *ctx);

struct KeyType {
  int type;                         // the object number written and checked
  const KRVN_DISPATCH *keymgmt;     // import_object and free_object go through it
  CheckFn check;                    // or null
  PrepFn prep;                      // or null
};

struct Branch {
  const char *pem_name = nullptr;
  ToDerFn der = nullptr;
  WriterFn writer = nullptr;        // null: the instance has no such branch
};

struct Instance {
  const char *encode_name;          // the function its error records carry
  const KeyType *kt;
  int mask;                         // the selection bits it can write
  Branch priv, pub, params;
};

// The ten writers.
int write_type_specific_der(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_type_specific_priv_pem(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_type_specific_pub_pem(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_type_specific_params_pem(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_pki_der(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_pki_pem(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_epki_der(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_epki_pem(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_spki_der(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);
int write_spki_pem(BIO *, const void *, int, const char *, PrepFn, ToDerFn, Ctx *);

// What every instance shares.
void *newctx(void *provctx);
void freectx(void *vctx);
int set_ctx_params(void *vctx, const KRVN_PARAM params[]);
const KRVN_PARAM *settable_ctx_params(void *provctx);
int does_selection(int mask, int selection);
int encode(const Instance &in, void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[],
           int selection, KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg);
void *import_object(const Instance &in, void *vctx, int selection, const KRVN_PARAM params[]);
void free_object(const Instance &in, void *obj);

// A parameter value freed by its type, for preparers that fail late.
void free_param(int ptype, void *pval);
// The parameters as a SEQUENCE string holding the DER that i2d writes of
// the key; a failure is recorded against func. 1/0.
int der_param_string(const char *func, i2d_of_void *i2d, const void *key, void **pval, int *ptype);

// A typed DER function seen through the generic key pointer.
template <class K, int (*F)(const K *, unsigned char **)>
int as_der(const void *key, unsigned char **out) {
  return F(static_cast<const K *>(key), out);
}

template <const Instance &I>
struct Encoder {
  static int does(void *, int selection) { return does_selection(I.mask, selection); }
  static int enc(void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[], int selection,
                 KRVN_PASSPHRASE_CALLBACK *cb, void *cbarg) {
    return encode(I, vctx, cout, key, abstract, selection, cb, cbarg);
  }
  static void *import(void *vctx, int selection, const KRVN_PARAM params[]) {
    return import_object(I, vctx, selection, params);
  }
  static void release(void *obj) { free_object(I, obj); }
};

// The four selections of a key type's output forms.
inline constexpr int kMaskPrivate = 0x01;
inline constexpr int kMaskPublic = 0x02;
inline constexpr int kMaskKeyPair = 0x03;
inline constexpr int kMaskAllParams = 0x84;

// The common branch sets: PKCS#8 (plain or encrypted) and public-key info.
constexpr Instance pki_instance(const char *name, const KeyType *kt, const char *pem, ToDerFn der, WriterFn w) {
  return Instance{name, kt, kMaskPrivate, Branch{pem, der, w}, Branch{}, Branch{}};
}
constexpr Instance spki_instance(const char *name, const KeyType *kt, const char *pem, ToDerFn der, WriterFn w) {
  return Instance{name, kt, kMaskPublic, Branch{}, Branch{pem, der, w}, Branch{}};
}

}  // namespace krvn::prov::key2any

// The dispatch table of one instance.
#define KRVN_KEY2ANY_DISPATCH(inst)                                                                          \
  {                                                                                                          \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_NEWCTX, krvn::prov::key2any::newctx),                              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREECTX, krvn::prov::key2any::freectx),                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_SET_CTX_PARAMS, krvn::prov::key2any::set_ctx_params),          \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_SETTABLE_CTX_PARAMS, krvn::prov::key2any::settable_ctx_params), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_DOES_SELECTION, krvn::prov::key2any::Encoder<inst>::does),     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, krvn::prov::key2any::Encoder<inst>::enc),              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, krvn::prov::key2any::Encoder<inst>::import),    \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, krvn::prov::key2any::Encoder<inst>::release),     \
        KRVN_DISPATCH_END                                                                                    \
  }

// Defines the exported dispatch table of one instance, declared in
// encoders.h.
#define KRVN_KEY2ANY_DEFINE(prefix, structure, form, inst) \
  const KRVN_DISPATCH krvn_##prefix##_to_##structure##_##form##_encoder_functions[] = KRVN_KEY2ANY_DISPATCH(inst);

// The six PKCS#8 and public-key-info instances of a key type, named
// prefix_epki_der ... prefix_spki_pem in the file's own namespace.
#define KRVN_KEY2ANY_PKCS8_SPKI(prefix, kt, base, priv, pub)                                                 \
  constexpr krvn::prov::key2any::Instance prefix##_epki_der = krvn::prov::key2any::pki_instance(             \
      #prefix "_to_EncryptedPrivateKeyInfo_der_encode", &kt, base " PRIVATE KEY", priv,                      \
      krvn::prov::key2any::write_epki_der);                                                                  \
  constexpr krvn::prov::key2any::Instance prefix##_epki_pem = krvn::prov::key2any::pki_instance(             \
      #prefix "_to_EncryptedPrivateKeyInfo_pem_encode", &kt, base " PRIVATE KEY", priv,                      \
      krvn::prov::key2any::write_epki_pem);                                                                  \
  constexpr krvn::prov::key2any::Instance prefix##_pki_der = krvn::prov::key2any::pki_instance(              \
      #prefix "_to_PrivateKeyInfo_der_encode", &kt, base " PRIVATE KEY", priv, krvn::prov::key2any::write_pki_der); \
  constexpr krvn::prov::key2any::Instance prefix##_pki_pem = krvn::prov::key2any::pki_instance(              \
      #prefix "_to_PrivateKeyInfo_pem_encode", &kt, base " PRIVATE KEY", priv, krvn::prov::key2any::write_pki_pem); \
  constexpr krvn::prov::key2any::Instance prefix##_spki_der = krvn::prov::key2any::spki_instance(            \
      #prefix "_to_SubjectPublicKeyInfo_der_encode", &kt, base " PUBLIC KEY", pub,                           \
      krvn::prov::key2any::write_spki_der);                                                                  \
  constexpr krvn::prov::key2any::Instance prefix##_spki_pem = krvn::prov::key2any::spki_instance(            \
      #prefix "_to_SubjectPublicKeyInfo_pem_encode", &kt, base " PUBLIC KEY", pub,                           \
      krvn::prov::key2any::write_spki_pem);

// Their exported tables, inside an extern "C" block.
#define KRVN_KEY2ANY_DEFINE_PKCS8_SPKI(prefix)                                \
  KRVN_KEY2ANY_DEFINE(prefix, EncryptedPrivateKeyInfo, der, prefix##_epki_der) \
  KRVN_KEY2ANY_DEFINE(prefix, EncryptedPrivateKeyInfo, pem, prefix##_epki_pem) \
  KRVN_KEY2ANY_DEFINE(prefix, PrivateKeyInfo, der, prefix##_pki_der)           \
  KRVN_KEY2ANY_DEFINE(prefix, PrivateKeyInfo, pem, prefix##_pki_pem)           \
  KRVN_KEY2ANY_DEFINE(prefix, SubjectPublicKeyInfo, der, prefix##_spki_der)    \
  KRVN_KEY2ANY_DEFINE(prefix, SubjectPublicKeyInfo, pem, prefix##_spki_pem)

#endif
