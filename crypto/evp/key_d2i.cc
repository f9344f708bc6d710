// Key objects from DER: domain parameters, private keys in their own
// ("traditional") form or as PKCS#8, public keys in their own form. The
// provider decoders are asked first; the key methods read what no decoder
// takes.
#include <climits>
#include <cstring>

#include "include/internal/asn1_method.h"
#include "include/internal/asn1_read.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/pkey_der.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/buffer.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/decoder.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/stack.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

// The key methods take an int length; a longer input is read only as far
// as an int reaches, which no key needs.
int der_len(long length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

// A key the caller did not hand in is ours to free on failure.
EVP_PKEY *fail_with(EVP_PKEY *key, EVP_PKEY **a) {
  if (a == nullptr || *a != key) EVP_PKEY_free(key);
  return nullptr;
}

// Puts a key decoded beside the caller's in the caller's place.
EVP_PKEY *hand_over(EVP_PKEY *key, EVP_PKEY **a) {
  if (a != nullptr) {
    if (*a != key) EVP_PKEY_free(*a);
    *a = key;
  }
  return key;
}

// What the outer SEQUENCE of a private key says of its structure and type,
// read from element headers alone and once: a PrivateKeyInfo (a version,
// then the algorithm's SEQUENCE, whose object names the type), an RFC 5915
// EC key (a version, then the OCTET STRING), or a run of INTEGERs whose
// count names PKCS #1 RSA (nine) or DSA (six). Anything else names no type,
// and every decoder is asked as before.
struct Shape {
  const char *structure = "type-specific";
  const char *name = nullptr;
  char keytype[50];
};

// The next element's header: its tag (-1 for anything but a universal,
// definite-length element) and where its contents start and end.
int next_element(const unsigned char *&p, const unsigned char *end, const unsigned char *&body, long &len) {
  int32_t l = 0;
  int tag = 0, xclass = 0;
  const int r = ASN1_get_object(&p, &l, &tag, &xclass, end - p);
  if ((r & (KRVN_ASN1_HDR_ERROR | KRVN_ASN1_HDR_INDEFINITE)) != 0 || xclass != V_ASN1_UNIVERSAL) return -1;
  body = p;
  len = l;
  p += l;
  return tag;
}

void read_shape(const unsigned char *der, long length, Shape &shape) {
  ERR_set_mark();
  const unsigned char *p = der, *end = der + length, *body = nullptr;
  long len = 0;
  if (next_element(p, end, body, len) == V_ASN1_SEQUENCE) {
    p = body;
    end = body + len;
    int integers = 0;
    int tag = next_element(p, end, body, len);
    for (; tag == V_ASN1_INTEGER && p < end; tag = next_element(p, end, body, len)) ++integers;
    if (integers == 1 && tag == V_ASN1_SEQUENCE) {
      shape.structure = "PrivateKeyInfo";
      const unsigned char *oid = body;
      ASN1_OBJECT *algoid = d2i_ASN1_OBJECT(nullptr, &oid, len);
      if (algoid != nullptr && OBJ_obj2txt(shape.keytype, sizeof shape.keytype, algoid, 0) > 0)
        shape.name = shape.keytype;
      ASN1_OBJECT_free(algoid);
    } else if (integers == 1 && tag == V_ASN1_OCTET_STRING) {
      shape.name = "EC";
    } else if (p == end && tag == V_ASN1_INTEGER) {
      ++integers;
      shape.name = integers == 9 ? "RSA" : integers == 6 ? "DSA" : nullptr;
    }
  }
  ERR_pop_to_mark();
}

// The provider decoders, with a type name or none (any key). The key
// lands in a pointer of our own so that a failure leaves the caller's key
// as it was.
EVP_PKEY *decode_with_providers(int type, EVP_PKEY **a, const unsigned char **pp, long length,
                                KRVN_LIB_CTX *libctx, const char *propq) {
  if (pp == nullptr || *pp == nullptr || length <= 0) return nullptr;
  const char *name = nullptr;
  if (type != EVP_PKEY_NONE) {
    name = evp_pkey_type2name(type);
    if (name == nullptr) return nullptr;
  }
  // A PKCS#8 structure names its key type; anything else is read as the
  // type's own form, whose shape names the type where none is given.
  Shape shape;
  read_shape(*pp, length, shape);
  const char *structure = shape.structure;
  if (name == nullptr) name = shape.name;

  EVP_PKEY *key = nullptr;
  KRVN_DECODER_CTX *dctx =
      KRVN_DECODER_CTX_new_for_pkey(&key, "DER", structure, name, KRVN_KEYMGMT_SELECT_ALL, libctx, propq);
  if (dctx == nullptr) return nullptr;
  // The key methods that may follow read from the start again.
  const unsigned char *p = *pp;
  size_t remaining = static_cast<size_t>(length);
  const int ok = KRVN_DECODER_from_data(dctx, &p, &remaining);
  KRVN_DECODER_CTX_free(dctx);
  if (ok == 0 || key == nullptr || evp_keymgmt_util_has(key, KRVN_KEYMGMT_SELECT_PRIVATE_KEY) == 0) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  *pp = p;
  return hand_over(key, a);
}

// The decoders' refusals are of no interest once the key methods have
// read the key; when they fail too, both stories stay on the queue.
template <class Legacy>
EVP_PKEY *after_providers(int type, EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                          const char *propq, Legacy legacy) {
  ERR_set_mark();
  EVP_PKEY *key = decode_with_providers(type, a, pp, length, libctx, propq);
  if (key == nullptr) key = legacy();
  if (key != nullptr)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  return key;
}

// A PKCS#8 structure through the key methods; *pp moves past it only on
// success.
EVP_PKEY *pkcs8_legacy(const unsigned char **pp, long length, KRVN_LIB_CTX *libctx, const char *propq) {
  const unsigned char *p = *pp;
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, length);
  if (p8 == nullptr) return nullptr;
  EVP_PKEY *key = evp_pkcs82pkey_legacy(p8, libctx, propq);
  PKCS8_PRIV_KEY_INFO_free(p8);
  if (key != nullptr) *pp = p;
  return key;
}

// The elements of a SEQUENCE at *pp, or -1 when it is none.
int sequence_elements(const unsigned char *p, long length) {
  ERR_set_mark();
  ASN1_SEQUENCE_ANY *seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, length);
  ERR_pop_to_mark();
  if (seq == nullptr) return -1;
  const int n = KORVANE_sk_num(reinterpret_cast<const KORVANE_STACK *>(seq));
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(seq), ASN1_SEQUENCE_ANY_it());
  return n;
}

// Without a name, the shape of the traditional forms tells the type.
EVP_PKEY *auto_private_key_legacy(EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                                  const char *propq) {
  KRVN_RAISE_RETURN_IF(pp == nullptr || *pp == nullptr, ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  int type = EVP_PKEY_RSA;
  switch (sequence_elements(*pp, length)) {
    case 6:
      type = EVP_PKEY_DSA;
      break;
    case 4:
      type = EVP_PKEY_EC;
      break;
    case 3: {
      EVP_PKEY *key = pkcs8_legacy(pp, length, libctx, propq);
      if (key == nullptr) KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE, nullptr);
      return hand_over(key, a);
    }
    default:
      break;
  }
  return krvn_d2i_PrivateKey_legacy(type, a, pp, length, libctx, propq);
}

}  // namespace

extern "C" {

EVP_PKEY *d2i_KeyParams(int type, EVP_PKEY **a, const unsigned char **pp, long length) {
  EVP_PKEY *key = a != nullptr && *a != nullptr ? *a : EVP_PKEY_new();
  if (key == nullptr) return nullptr;
  if (EVP_PKEY_get_id(key) != type && EVP_PKEY_set_type(key, type) == 0) return fail_with(key, a);
  if (key->ameth == nullptr || key->ameth->param_decode == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_UNSUPPORTED_TYPE);
    return fail_with(key, a);
  }
  if (pp == nullptr || length < 0 || krvn_call(key->ameth->param_decode, key, pp, der_len(length)) == 0)
    return fail_with(key, a);
  if (a != nullptr) *a = key;
  return key;
}

EVP_PKEY *d2i_KeyParams_bio(int type, EVP_PKEY **a, BIO *in) {
  BUF_MEM *b = nullptr;
  const int len = asn1_d2i_read_bio(in, &b);
  if (len < 0) return nullptr;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(b->data);
  EVP_PKEY *key = d2i_KeyParams(type, a, &p, len);
  BUF_MEM_free(b);
  return key;
}

EVP_PKEY *krvn_d2i_PrivateKey_legacy(int type, EVP_PKEY **a, const unsigned char **pp, long length,
                                     KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(pp == nullptr || *pp == nullptr, ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  EVP_PKEY *key = nullptr;
  if (a != nullptr && *a != nullptr) {
    key = *a;
    // Whatever engine the key had, the method of the type read takes over.
    ENGINE_finish(key->engine);
    key->engine = nullptr;
  } else {
    key = EVP_PKEY_new();
    KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_ASN1, ERR_R_EVP_LIB, nullptr);
  }
  if (EVP_PKEY_set_type(key, type) == 0) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE);
    return fail_with(key, a);
  }
  const EVP_PKEY_ASN1_METHOD *ameth = key->ameth;
  ERR_set_mark();
  const unsigned char *p = *pp;
  if (ameth->old_priv_decode != nullptr && krvn_call(ameth->old_priv_decode, key, &p, der_len(length)) != 0) {
    ERR_clear_last_mark();
    *pp = p;
    if (a != nullptr) *a = key;
    return key;
  }
  if (ameth->priv_decode == nullptr && ameth->priv_decode_ex == nullptr) {
    ERR_clear_last_mark();
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    return fail_with(key, a);
  }
  // The type's own form did not read: the same bytes as PKCS#8.
  p = *pp;
  EVP_PKEY *converted = pkcs8_legacy(&p, length, libctx, propq);
  if (converted == nullptr) {
    ERR_clear_last_mark();
    return fail_with(key, a);
  }
  ERR_pop_to_mark();
  if (EVP_PKEY_type(type) != EVP_PKEY_get_base_id(converted)) {
    EVP_PKEY_free(converted);
    return fail_with(key, a);
  }
  EVP_PKEY_free(key);
  if (a != nullptr) *a = converted;
  *pp = p;
  return converted;
}

EVP_PKEY *d2i_PrivateKey_ex(int type, EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                            const char *propq) {
  return after_providers(type, a, pp, length, libctx, propq,
                         [&] { return krvn_d2i_PrivateKey_legacy(type, a, pp, length, libctx, propq); });
}

EVP_PKEY *d2i_PrivateKey(int type, EVP_PKEY **a, const unsigned char **pp, long length) {
  return d2i_PrivateKey_ex(type, a, pp, length, nullptr, nullptr);
}

EVP_PKEY *d2i_AutoPrivateKey_ex(EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                                const char *propq) {
  return after_providers(EVP_PKEY_NONE, a, pp, length, libctx, propq,
                         [&] { return auto_private_key_legacy(a, pp, length, libctx, propq); });
}
EVP_PKEY *d2i_AutoPrivateKey(EVP_PKEY **a, const unsigned char **pp, long length) {
  return d2i_AutoPrivateKey_ex(a, pp, length, nullptr, nullptr);
}

EVP_PKEY *d2i_PublicKey(int type, EVP_PKEY **a, const unsigned char **pp, long length) {
  KRVN_RAISE_RETURN_IF(pp == nullptr || *pp == nullptr, ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  EVP_PKEY *key = a != nullptr ? *a : nullptr;
  EVP_PKEY *copy = nullptr;
  if (key == nullptr) {
    key = EVP_PKEY_new();
    KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_ASN1, ERR_R_EVP_LIB, nullptr);
  } else if (key->keymgmt != nullptr && EVP_PKEY_get_base_id(key) == EVP_PKEY_EC) {
    // A provider's EC key keeps its group where the point reader cannot
    // see it: a legacy copy lends it.
    if (evp_pkey_copy_downgraded(&copy, key) == 0) return nullptr;
  }
  if ((EVP_PKEY_get_id(key) != type || copy != nullptr) && EVP_PKEY_set_type(key, type) == 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_EVP_LIB);
    EVP_PKEY_free(copy);
    return fail_with(key, a);
  }
  bool ok = false;
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA: {
      RSA *rsa = d2i_RSAPublicKey(nullptr, pp, length);
      ok = rsa != nullptr && EVP_PKEY_assign(key, EVP_PKEY_RSA, rsa) != 0;
      if (!ok) RSA_free(rsa);
      break;
    }
    case EVP_PKEY_DSA: {
      DSA *dsa = d2i_DSAPublicKey(nullptr, pp, length);
      ok = dsa != nullptr && EVP_PKEY_assign(key, EVP_PKEY_DSA, dsa) != 0;
      if (!ok) DSA_free(dsa);
      break;
    }
    case EVP_PKEY_EC: {
      if (copy != nullptr) {
        EC_KEY *ec = EC_KEY_new();
        const EC_KEY *from = static_cast<const EC_KEY *>(copy->pkey);
        if (ec == nullptr || from == nullptr || EC_KEY_set_ec_group(ec, EC_KEY_get0_ec_group(from)) == 0 ||
            EVP_PKEY_assign(key, EVP_PKEY_EC, ec) == 0) {
          EC_KEY_free(ec);
          break;
        }
      }
      EC_KEY *ec = static_cast<EC_KEY *>(key->pkey);
      ok = ec != nullptr && o2i_ECPublicKey(&ec, pp, length) != nullptr;
      break;
    }
    default:
      ERR_raise(ERR_LIB_ASN1, ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE);
      EVP_PKEY_free(copy);
      return fail_with(key, a);
  }
  EVP_PKEY_free(copy);
  if (!ok) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    return fail_with(key, a);
  }
  if (a != nullptr) *a = key;
  return key;
}

}  // extern "C"
