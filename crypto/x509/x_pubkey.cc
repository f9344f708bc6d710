// The public-key info record: SEQUENCE { algorithm, subjectPublicKey BIT
// STRING } with the key decoded from it kept beside the two fields.
//
// The codec reaches the record through an extern item, so that creating
// and decoding it always see the caller's library context. A key that no
// key method understands does not fail the decode: the record keeps no key
// and X509_PUBKEY_get0 reports it when the key is asked for.
#include <climits>
#include <cstring>

#include "include/internal/asn1_method.h"
#include "include/internal/ec.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/objects.h"
#include "include/internal/rsa.h"
#include "include/internal/x509_pubkey.h"
#include "runtime/runtime.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/decoder.h"
#include "include/korvane/encoder.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

namespace {

const ASN1_TEMPLATE kPubkeyFields[] = {
    KRVN_ASN1_TT(0, 0, X509_PUBKEY, algor, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, X509_PUBKEY, public_key, ASN1_BIT_STRING),
};

// The two fields alone, laid over the first two members of the record; its
// size is the whole record's, so a record it creates is a zeroed one.
const ASN1_ITEM kPubkeyInternal = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kPubkeyFields,
                                   KRVN_ASN1_COUNT(kPubkeyFields), nullptr,
                                   static_cast<int32_t>(sizeof(X509_PUBKEY)), "X509_PUBKEY"};

const ASN1_ITEM *internal_item() { return &kPubkeyInternal; }

// Room for an algorithm's name or dotted number.
constexpr int kOidTextSize = 50;

// The public key and every parameter: what a SubjectPublicKeyInfo carries.
constexpr int kPublicSelection = KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;

X509_PUBKEY *as_pubkey(ASN1_VALUE *v) { return reinterpret_cast<X509_PUBKEY *>(v); }

void pubkey_free(X509_PUBKEY *pub) {
  if (pub == nullptr) return;
  X509_ALGOR_free(pub->algor);
  ASN1_BIT_STRING_free(pub->public_key);
  EVP_PKEY_free(pub->pkey);
  KRVN_free(pub->propq);
  KRVN_free(pub);
}

bool ensure_fields(X509_PUBKEY *pub) {
  if (pub->algor == nullptr) pub->algor = X509_ALGOR_new();
  if (pub->public_key == nullptr) pub->public_key = ASN1_BIT_STRING_new();
  return pub->algor != nullptr && pub->public_key != nullptr;
}

int x509_pubkey_ex_new_ex(ASN1_VALUE **pval, const ASN1_ITEM *, KRVN_LIB_CTX *libctx, const char *propq) {
  auto *pub = static_cast<X509_PUBKEY *>(KRVN_zalloc(sizeof(X509_PUBKEY)));
  if (pub != nullptr && ensure_fields(pub)) {
    pub->libctx = libctx;
    if (propq != nullptr) pub->propq = KRVN_strdup(propq);
    if (propq == nullptr || pub->propq != nullptr) {
      *pval = reinterpret_cast<ASN1_VALUE *>(pub);
      return 1;
    }
  }
  pubkey_free(pub);
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_X509_LIB, 0);
}

void x509_pubkey_ex_free(ASN1_VALUE **pval, const ASN1_ITEM *) {
  pubkey_free(as_pubkey(*pval));
  *pval = nullptr;
}

// Builds the key through the key method of the algorithm, whose nid is
// given. Without force_legacy only a key method an engine offers is used.
// 1 decoded, 0 not (errors recorded), -1 fatal.
int x509_pubkey_decode(EVP_PKEY **ppkey, const X509_PUBKEY *pub, int nid, bool force_legacy) {
  if (!force_legacy) {
    ENGINE *e = ENGINE_get_pkey_asn1_meth_engine(nid);
    if (e == nullptr) return 0;
    ENGINE_finish(e);
  }
  EVP_PKEY *pkey = EVP_PKEY_new();
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_X509, ERR_R_EVP_LIB, -1);
  if (EVP_PKEY_set_type(pkey, nid) == 0) {
    EVP_PKEY_free(pkey);
    KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_UNSUPPORTED_ALGORITHM, 0);
  }
  if (pkey->ameth == nullptr || pkey->ameth->pub_decode == nullptr) {
    EVP_PKEY_free(pkey);
    KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_METHOD_NOT_SUPPORTED, 0);
  }
  if (krvn_call(pkey->ameth->pub_decode, pkey, pub) == 0) {
    EVP_PKEY_free(pkey);
    return 0;
  }
  *ppkey = pkey;
  return 1;
}

int x509_pubkey_decode(EVP_PKEY **ppkey, const X509_PUBKEY *pub, bool force_legacy) {
  return x509_pubkey_decode(ppkey, pub, OBJ_obj2nid(pub->algor->algorithm), force_legacy);
}

// Decodes the key of the record's fields, consumed as der, through the
// provider decoders; nid is the algorithm's. A key no decoder understands
// is no failure: the record keeps a null key. 0 only when the algorithm
// cannot be named or a decoder left bytes of the structure unread, with
// the reason recorded.
int provider_decode(X509_PUBKEY *pub, int nid, const unsigned char *der, size_t len, bool implicit_tag) {
  // The decoders read only a universal SEQUENCE; the caller's bytes stay
  // as they are.
  unsigned char *copy = nullptr;
  if (implicit_tag) {
    copy = static_cast<unsigned char *>(KRVN_memdup(der, len));
    if (copy == nullptr) return 0;
    copy[0] = 0x30;
    der = copy;
  }
  char buf[kOidTextSize];
  const char *keytype = krvn_obj_name_text(pub->algor->algorithm, nid, buf, sizeof buf);
  if (keytype == nullptr) {
    KRVN_free(copy);
    return 0;
  }
  int ret = 1;
  KRVN_DECODER_CTX *dctx = KRVN_DECODER_CTX_new_for_pkey(&pub->pkey, "DER", "SubjectPublicKeyInfo", keytype,
                                                         kPublicSelection, pub->libctx, pub->propq);
  const unsigned char *q = der;
  size_t left = len;
  // The decoders would parse these bytes again, each of them.
  krvn_spki_loan loan;
  const int lent = dctx != nullptr ? krvn_x509_pubkey_lend(&loan, pub, der, len) : 0;
  const int decoded = dctx != nullptr ? KRVN_DECODER_from_data(dctx, &q, &left) : 0;
  if (lent != 0) krvn_x509_pubkey_end_loan(&loan);
  if (decoded != 0 && left != 0) {
    EVP_PKEY_free(pub->pkey);
    pub->pkey = nullptr;
    ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
    ret = 0;
  }
  KRVN_DECODER_CTX_free(dctx);
  KRVN_free(copy);
  return ret;
}

int x509_pubkey_ex_d2i_ex(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *, int tag,
                          int aclass, char opt, ASN1_TLC *ctx, KRVN_LIB_CTX *libctx, const char *propq) {
  if (*pval == nullptr && x509_pubkey_ex_new_ex(pval, nullptr, libctx, propq) == 0) return 0;
  X509_PUBKEY *pub = as_pubkey(*pval);
  KRVN_RAISE_RETURN_IF(!ensure_fields(pub), ERR_LIB_ASN1, ERR_R_X509_LIB, 0);
  // Every decode attaches its key afresh. The codec frees the record
  // through the two-field item when the fields fail to decode, so what
  // only the whole record knows is held apart meanwhile.
  EVP_PKEY_free(pub->pkey);
  pub->pkey = nullptr;
  char *kept_propq = pub->propq;
  pub->propq = nullptr;
  const unsigned char *p = *in;
  const int ret = ASN1_item_ex_d2i(pval, &p, len, internal_item(), tag, aclass, opt, ctx);
  if (ret <= 0) {
    KRVN_free(kept_propq);
    return ret;
  }
  pub = as_pubkey(*pval);
  pub->propq = kept_propq;
  KRVN_RAISE_RETURN_IF(p == *in, ERR_LIB_ASN1, ERR_R_INTERNAL_ERROR, 0);

  // A fatal failure fails the decode with its errors. It is not answered
  // -1: to the codec that means an absent optional field, which would
  // have it read the next field from these bytes.
  ERR_set_mark();
  const int nid = OBJ_obj2nid(pub->algor->algorithm);
  const int got = x509_pubkey_decode(&pub->pkey, pub, nid, pub->flag_force_legacy != 0);
  if (got < 0) {
    ERR_clear_last_mark();
    return 0;
  }
  if (got == 0 && pub->flag_force_legacy == 0 &&
      provider_decode(pub, nid, *in, static_cast<size_t>(p - *in), aclass != V_ASN1_UNIVERSAL) == 0) {
    ERR_clear_last_mark();
    return 0;
  }
  ERR_pop_to_mark();
  *in = p;
  return 1;
}

int x509_pubkey_ex_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *, int tag, int aclass) {
  return ASN1_item_ex_i2d(pval, out, internal_item(), tag, aclass);
}

int x509_pubkey_ex_print(BIO *out, const ASN1_VALUE **pval, int indent, const char *, const ASN1_PCTX *pctx) {
  return ASN1_item_print(out, *pval, indent, internal_item(), pctx);
}

// The SubjectPublicKeyInfo DER of a provider-held key, written by the
// key's encoders: *out a new block of *outlen bytes. False when no encoder
// wrote it.
bool provider_encode(const EVP_PKEY *pkey, unsigned char **out, size_t *outlen) {
  KRVN_ENCODER_CTX *ectx =
      KRVN_ENCODER_CTX_new_for_pkey(pkey, kPublicSelection, "DER", "SubjectPublicKeyInfo", nullptr);
  *out = nullptr;
  *outlen = 0;
  const bool ok = ectx != nullptr && KRVN_ENCODER_CTX_get_num_encoders(ectx) > 0 &&
                  KRVN_ENCODER_to_data(ectx, out, outlen) != 0 && *out != nullptr;
  KRVN_ENCODER_CTX_free(ectx);
  return ok;
}

// A new record holding the encoding of a key with a key method, or null
// with the reason recorded.
X509_PUBKEY *pubkey_of_legacy_key(const EVP_PKEY *pkey) {
  const EVP_PKEY_ASN1_METHOD *ameth = pkey->ameth;
  X509_PUBKEY *pub = X509_PUBKEY_new();
  if (pub == nullptr) {
    ERR_raise(ERR_LIB_X509, ERR_R_ASN1_LIB);
  } else if (ameth->pub_encode == nullptr) {
    ERR_raise(ERR_LIB_X509, X509_R_METHOD_NOT_SUPPORTED);
  } else if (krvn_call(ameth->pub_encode, pub, pkey) == 0) {
    ERR_raise(ERR_LIB_X509, X509_R_PUBLIC_KEY_ENCODE_ERROR);
  } else {
    return pub;
  }
  X509_PUBKEY_free(pub);
  return nullptr;
}

// A new record holding pkey's encoding (not pkey itself), or null with the
// reason recorded. A provider key's encoding is read back as a record, so
// the record is what any decoder of those bytes would make of them.
X509_PUBKEY *pubkey_of_key(const EVP_PKEY *pkey) {
  if (pkey->ameth != nullptr) return pubkey_of_legacy_key(pkey);
  X509_PUBKEY *pub = nullptr;
  unsigned char *der = nullptr;
  size_t derlen = 0;
  if (pkey->keymgmt != nullptr && provider_encode(pkey, &der, &derlen)) {
    const unsigned char *p = der;
    pub = d2i_X509_PUBKEY(nullptr, &p, static_cast<long>(derlen));
  }
  KRVN_free(der);
  KRVN_RAISE_RETURN_IF(pub == nullptr, ERR_LIB_X509, X509_R_UNSUPPORTED_ALGORITHM, nullptr);
  return pub;
}

// The key of a SubjectPublicKeyInfo with a reference of its own; the input
// moves only when a key came out.
EVP_PKEY *pubkey_d2i_common(EVP_PKEY **ppkey, const unsigned char **in, long len, KRVN_LIB_CTX *libctx,
                            const char *propq, bool force_legacy) {
  X509_PUBKEY *pub = nullptr;
  if (libctx != nullptr || propq != nullptr || force_legacy) {
    pub = X509_PUBKEY_new_with_libctx(libctx, propq);
    if (pub == nullptr) return nullptr;
    pub->flag_force_legacy = force_legacy ? 1 : 0;
  }
  const unsigned char *p = *in;
  if (d2i_X509_PUBKEY(&pub, &p, len) == nullptr) {
    X509_PUBKEY_free(pub);
    return nullptr;
  }
  EVP_PKEY *key = X509_PUBKEY_get(pub);
  X509_PUBKEY_free(pub);
  if (key == nullptr) return nullptr;
  *in = p;
  if (ppkey != nullptr) {
    EVP_PKEY_free(*ppkey);
    *ppkey = key;
  }
  return key;
}

const ASN1_EXTERN_FUNCS kPubkeyFuncs = {
    nullptr,
    nullptr,
    x509_pubkey_ex_free,
    nullptr,
    nullptr,
    x509_pubkey_ex_i2d,
    x509_pubkey_ex_print,
    x509_pubkey_ex_new_ex,
    x509_pubkey_ex_d2i_ex,
};

}  // namespace

KRVN_ASN1_EXTERN_ITEM(X509_PUBKEY, &kPubkeyFuncs)

extern "C" {

X509_PUBKEY *X509_PUBKEY_new(void) { return reinterpret_cast<X509_PUBKEY *>(ASN1_item_new(X509_PUBKEY_it())); }

X509_PUBKEY *X509_PUBKEY_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq) {
  return reinterpret_cast<X509_PUBKEY *>(ASN1_item_new_ex(X509_PUBKEY_it(), libctx, propq));
}

void X509_PUBKEY_free(X509_PUBKEY *a) { pubkey_free(a); }

X509_PUBKEY *d2i_X509_PUBKEY(X509_PUBKEY **a, const unsigned char **in, long len) {
  ASN1_VALUE *slot = a != nullptr ? reinterpret_cast<ASN1_VALUE *>(*a) : nullptr;
  ASN1_VALUE *got = ASN1_item_d2i(a != nullptr ? &slot : nullptr, in, len, X509_PUBKEY_it());
  if (a != nullptr) *a = as_pubkey(slot);
  return as_pubkey(got);
}

int i2d_X509_PUBKEY(const X509_PUBKEY *a, unsigned char **out) {
  return ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(a), out, X509_PUBKEY_it());
}

X509_PUBKEY *x509_pubkey_internal_d2i(const unsigned char **in, long len, KRVN_LIB_CTX *libctx,
                                      const char *propq) {
  return as_pubkey(ASN1_item_d2i_ex(nullptr, in, len, internal_item(), libctx, propq));
}

void x509_pubkey_internal_free(X509_PUBKEY *pub) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(pub), internal_item());
}

int krvn_x509_pubkey_context(KRVN_LIB_CTX **plibctx, const char **ppropq, const X509_PUBKEY *pub) {
  if (plibctx != nullptr) *plibctx = pub->libctx;
  if (ppropq != nullptr) *ppropq = pub->propq;
  return 1;
}

EVP_PKEY *X509_PUBKEY_get0(const X509_PUBKEY *key) {
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KRVN_RAISE_RETURN_IF(key->pkey == nullptr, ERR_LIB_EVP, EVP_R_DECODE_ERROR, nullptr);
  return key->pkey;
}

EVP_PKEY *X509_PUBKEY_get(const X509_PUBKEY *key) {
  EVP_PKEY *ret = X509_PUBKEY_get0(key);
  if (ret == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(EVP_PKEY_up_ref(ret) == 0, ERR_LIB_X509, ERR_R_INTERNAL_ERROR, nullptr);
  return ret;
}

int X509_PUBKEY_set(X509_PUBKEY **slot, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(slot == nullptr || pkey == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  X509_PUBKEY *pub = pubkey_of_key(pkey);
  if (pub == nullptr) return 0;
  if (EVP_PKEY_up_ref(pkey) == 0) {
    X509_PUBKEY_free(pub);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_INTERNAL_ERROR, 0);
  }
  X509_PUBKEY_free(*slot);
  *slot = pub;
  EVP_PKEY_free(pub->pkey);
  pub->pkey = pkey;
  return 1;
}

int i2d_PublicKeyInfo(const EVP_PKEY *pkey, unsigned char **out) {
  if (pkey == nullptr) return 0;
  if (pkey->ameth != nullptr) {
    X509_PUBKEY *pub = pubkey_of_legacy_key(pkey);
    if (pub == nullptr) return -1;
    pub->pkey = const_cast<EVP_PKEY *>(pkey);
    const int ret = i2d_X509_PUBKEY(pub, out);
    pub->pkey = nullptr;
    X509_PUBKEY_free(pub);
    return ret;
  }
  unsigned char *der = nullptr;
  size_t derlen = 0;
  if (pkey->keymgmt == nullptr || !provider_encode(pkey, &der, &derlen) || derlen > INT_MAX) {
    KRVN_free(der);
    return -1;
  }
  if (out != nullptr && *out == nullptr) {
    *out = der;
    return static_cast<int>(derlen);
  }
  if (out != nullptr) {
    std::memcpy(*out, der, derlen);
    *out += derlen;
  }
  KRVN_free(der);
  return static_cast<int>(derlen);
}

EVP_PKEY *krvn_x509_pubkey_legacy_key(const X509_PUBKEY *lent) {
  // Only the two fields, as the record that reader makes holds them: no
  // context of its own, and the key methods alone.
  X509_PUBKEY view = {lent->algor, lent->public_key, nullptr, nullptr, nullptr, 1};
  EVP_PKEY *pkey = nullptr;
  ERR_set_mark();
  if (x509_pubkey_decode(&pkey, &view, true) < 0) {
    ERR_clear_last_mark();
    return nullptr;
  }
  ERR_pop_to_mark();
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, EVP_R_DECODE_ERROR, nullptr);
  return pkey;
}

RSA *krvn_x509_pubkey_legacy_rsa(const X509_PUBKEY *lent, int *made) {
  // Under only the built-in key methods an rsaEncryption key object would
  // hold exactly this key: the object and its lock are left out.
  *made = krvn_asn1_methods_only_builtin() && OBJ_obj2nid(lent->algor->algorithm) == NID_rsaEncryption;
  if (*made == 0) return nullptr;
  ERR_set_mark();
  RSA *rsa = krvn_rsa_pub_decode(lent, EVP_PKEY_RSA);
  ERR_pop_to_mark();
  KRVN_RAISE_RETURN_IF(rsa == nullptr, ERR_LIB_EVP, EVP_R_DECODE_ERROR, nullptr);
  return rsa;
}

EC_KEY *krvn_x509_pubkey_legacy_ec(const X509_PUBKEY *lent, int *made) {
  // As for RSA, for a curve named by its object: a key object would type a
  // key on the SM2 curve SM2, and explicit parameters are left to it too.
  constexpr int kNidEcPublicKey = 408;
  int ptype = 0;
  const void *pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, lent->algor);
  *made = krvn_asn1_methods_only_builtin() && OBJ_obj2nid(lent->algor->algorithm) == kNidEcPublicKey &&
          ptype == V_ASN1_OBJECT && krvn_x509_algor_is_sm2(lent->algor) == 0;
  if (*made == 0) return nullptr;
  ERR_set_mark();
  EC_KEY *ec = krvn_ec_pub_decode(lent);
  ERR_pop_to_mark();
  KRVN_RAISE_RETURN_IF(ec == nullptr, ERR_LIB_EVP, EVP_R_DECODE_ERROR, nullptr);
  return ec;
}

EVP_PKEY *d2i_PublicKeyInfo_ex(EVP_PKEY **pkey, const unsigned char **in, long len, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  return pubkey_d2i_common(pkey, in, len, libctx, propq, false);
}

EVP_PKEY *d2i_PublicKeyInfo(EVP_PKEY **pkey, const unsigned char **in, long len) {
  return pubkey_d2i_common(pkey, in, len, nullptr, nullptr, false);
}

EVP_PKEY *krvn_d2i_PublicKeyInfo_legacy(EVP_PKEY **pkey, const unsigned char **in, long len) {
  return pubkey_d2i_common(pkey, in, len, nullptr, nullptr, true);
}

int X509_PUBKEY_set0_parts(X509_PUBKEY *pub, ASN1_OBJECT *aobj, int ptype, void *pval, unsigned char *penc,
                           int penclen) {
  if (X509_ALGOR_set0(pub->algor, aobj, ptype, pval) == 0) return 0;
  if (penc != nullptr) X509_PUBKEY_set0_key_bytes(pub, penc, penclen);
  return 1;
}

void X509_PUBKEY_set0_key_bytes(X509_PUBKEY *pub, unsigned char *penc, int penclen) {
  ASN1_STRING_set0(pub->public_key, penc, penclen);
  // Key bits are whole bytes: no unused bits in the last one.
  pub->public_key->flags &= ~0x07;
  pub->public_key->flags |= ASN1_STRING_FLAG_BITS_LEFT;
}

int X509_PUBKEY_get0_parts(ASN1_OBJECT **ppkalg, const unsigned char **pk, int *ppklen, X509_ALGOR **pa,
                           const X509_PUBKEY *pub) {
  if (ppkalg != nullptr) *ppkalg = pub->algor->algorithm;
  if (pk != nullptr) *pk = pub->public_key->data;
  if (ppklen != nullptr) *ppklen = pub->public_key->length;
  if (pa != nullptr) *pa = pub->algor;
  return 1;
}

int X509_PUBKEY_equal(const X509_PUBKEY *a, const X509_PUBKEY *b) {
  if (a == b) return 1;
  if (a == nullptr || b == nullptr) return 0;
  if (a->algor == nullptr || b->algor == nullptr) return -2;
  if (X509_ALGOR_cmp(a->algor, b->algor) != 0) return 0;
  if (a->pkey == nullptr || b->pkey == nullptr) return -2;
  return EVP_PKEY_eq(a->pkey, b->pkey);
}

X509_PUBKEY *X509_PUBKEY_dup(const X509_PUBKEY *a) {
  if (a == nullptr) return nullptr;
  auto *pub = static_cast<X509_PUBKEY *>(KRVN_zalloc(sizeof(X509_PUBKEY)));
  if (pub == nullptr) return nullptr;
  pub->libctx = a->libctx;
  if (a->propq != nullptr) {
    pub->propq = KRVN_strdup(a->propq);
    if (pub->propq == nullptr) {
      pubkey_free(pub);
      KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_X509_LIB, nullptr);
    }
  }
  pub->algor = X509_ALGOR_dup(a->algor);
  pub->public_key = ASN1_BIT_STRING_new();
  if (pub->algor == nullptr || pub->public_key == nullptr ||
      ASN1_STRING_copy(pub->public_key, a->public_key) == 0) {
    pubkey_free(pub);
    KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_ASN1_LIB, nullptr);
  }
  if (a->pkey == nullptr) return pub;
  ERR_set_mark();
  pub->pkey = EVP_PKEY_dup(a->pkey);
  if (pub->pkey == nullptr) {
    pub->flag_force_legacy = 1;
    if (x509_pubkey_decode(&pub->pkey, pub, true) <= 0) {
      pubkey_free(pub);
      ERR_clear_last_mark();
      return nullptr;
    }
  }
  ERR_pop_to_mark();
  return pub;
}

}  // extern "C"
