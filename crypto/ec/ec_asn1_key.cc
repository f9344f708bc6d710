// The DER form of an EC private key (RFC 5915) and the bare public-key
// octets, with their conversions to and from keys.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/ec/ec_asn1_local.h"
#include "crypto/ec/ec_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

using namespace krvn::ec_asn1;

struct ec_privatekey_st {
  int32_t version;
  ASN1_OCTET_STRING *privateKey;
  ECPKPARAMETERS *parameters;
  ASN1_BIT_STRING *publicKey;
};

namespace {

// The private octets are the key itself: they are wiped whenever the
// record lets go of them.
int private_key_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation != ASN1_OP_FREE_PRE) return 1;
  const ASN1_OCTET_STRING *priv = reinterpret_cast<EC_PRIVATEKEY *>(*pval)->privateKey;
  if (priv != nullptr && priv->data != nullptr && priv->length > 0)
    KORVANE_cleanse(priv->data, static_cast<size_t>(priv->length));
  return 1;
}

const ASN1_AUX kPrivateKeyAux = {nullptr, 0, 0, 0, private_key_cb, 0, nullptr};

const ASN1_TEMPLATE kPrivateKeyFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, EC_PRIVATEKEY, version, INT32),
    KRVN_ASN1_TT(0, 0, EC_PRIVATEKEY, privateKey, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, EC_PRIVATEKEY, parameters,
                 ECPKPARAMETERS),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 1, EC_PRIVATEKEY, publicKey,
                 ASN1_BIT_STRING),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(EC_PRIVATEKEY, EC_PRIVATEKEY, kPrivateKeyFields, &kPrivateKeyAux)

KRVN_ITEM_FUNCS(EC_PRIVATEKEY)

extern "C" {

EC_KEY *d2i_ECPrivateKey(EC_KEY **key, const unsigned char **in, long len) {
  const unsigned char *p = *in;
  EC_PRIVATEKEY *priv = d2i_EC_PRIVATEKEY(nullptr, &p, len);
  if (priv == nullptr) return nullptr;
  EC_KEY *ret = key != nullptr ? *key : nullptr;
  if (ret == nullptr && (ret = EC_KEY_new()) == nullptr) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  if (priv->parameters != nullptr) {
    EC_GROUP_free(ret->group);
    // A named curve's group is made without a library context, as the
    // opener's prepared one is: the key can hold that one itself.
    ret->group = priv->parameters->type == kNamedCurve
                     ? krvn_ec_group_shared_by_curve_name(OBJ_obj2nid(priv->parameters->value.named_curve))
                     : nullptr;
    if (ret->group == nullptr) ret->group = EC_GROUP_new_from_ecpkparameters(priv->parameters);
    if (ret->group != nullptr && priv->parameters->type == kExplicit)
      ret->group->decoded_from_explicit_params = 1;
  }
  if (ret->group == nullptr) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  ret->version = priv->version;
  if (priv->privateKey == nullptr) {
    raise(EC_R_MISSING_PRIVATE_KEY);
    goto err;
  }
  if (!EC_KEY_oct2priv(ret, ASN1_STRING_get0_data(priv->privateKey),
                       static_cast<size_t>(ASN1_STRING_length(priv->privateKey))))
    goto err;
  if (EC_GROUP_get_curve_nid(ret->group) == kNidSm2) ret->flags |= EC_FLAG_SM2_RANGE;
  EC_POINT_clear_free(ret->pub_key);
  if ((ret->pub_key = EC_POINT_new(ret->group)) == nullptr) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  if (priv->publicKey != nullptr) {
    if (!EC_KEY_oct2key(ret, ASN1_STRING_get0_data(priv->publicKey),
                        static_cast<size_t>(ASN1_STRING_length(priv->publicKey)), nullptr)) {
      raise(ERR_R_EC_LIB);
      goto err;
    }
  } else {
    if (ret->group->meth->keygenpub == nullptr || ret->group->meth->keygenpub(ret) == 0) goto err;
    // Written again, the key stays as it came: without its public half.
    ret->enc_flag |= EC_PKEY_NO_PUBKEY;
  }
  if (key != nullptr) *key = ret;
  EC_PRIVATEKEY_free(priv);
  *in = p;
  ret->dirty_cnt++;
  return ret;
err:
  if (key == nullptr || *key != ret) EC_KEY_free(ret);
  EC_PRIVATEKEY_free(priv);
  return nullptr;
}

int i2d_ECPrivateKey(const EC_KEY *key, unsigned char **out) {
  if (key == nullptr || key->group == nullptr ||
      (key->pub_key == nullptr && (key->enc_flag & EC_PKEY_NO_PUBKEY) == 0)) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  EC_PRIVATEKEY *priv = EC_PRIVATEKEY_new();
  unsigned char *octets = nullptr;
  size_t octets_len = 0;
  int ret = 0;
  if (priv == nullptr) {
    raise(ERR_R_EC_LIB);
    return 0;
  }
  priv->version = key->version;
  if ((octets_len = EC_KEY_priv2buf(key, &octets)) == 0) {
    raise(ERR_R_EC_LIB);
    goto done;
  }
  ASN1_STRING_set0(priv->privateKey, octets, static_cast<int>(octets_len));
  octets = nullptr;
  if ((key->enc_flag & EC_PKEY_NO_PARAMETERS) == 0 &&
      (priv->parameters = EC_GROUP_get_ecpkparameters(key->group, nullptr)) == nullptr) {
    raise(ERR_R_EC_LIB);
    goto done;
  }
  if ((key->enc_flag & EC_PKEY_NO_PUBKEY) == 0) {
    if ((priv->publicKey = ASN1_BIT_STRING_new()) == nullptr) {
      raise(ERR_R_ASN1_LIB);
      goto done;
    }
    unsigned char *pub = nullptr;
    const size_t pub_len = EC_KEY_key2buf(key, key->conv_form, &pub, nullptr);
    if (pub_len == 0) {
      raise(ERR_R_EC_LIB);
      goto done;
    }
    priv->publicKey->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
    priv->publicKey->flags |= ASN1_STRING_FLAG_BITS_LEFT;
    ASN1_STRING_set0(priv->publicKey, pub, static_cast<int>(pub_len));
  }
  if ((ret = i2d_EC_PRIVATEKEY(priv, out)) == 0) raise(ERR_R_EC_LIB);
done:
  EC_PRIVATEKEY_free(priv);
  return ret;
}

EC_KEY *o2i_ECPublicKey(EC_KEY **key, const unsigned char **in, long len) {
  if (key == nullptr || *key == nullptr || (*key)->group == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (len < 0 || !EC_KEY_oct2key(*key, *in, static_cast<size_t>(len), nullptr)) {
    raise(ERR_R_EC_LIB);
    return nullptr;
  }
  *in += len;
  return *key;
}

int i2o_ECPublicKey(const EC_KEY *key, unsigned char **out) {
  if (key == nullptr || key->pub_key == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const size_t len = EC_POINT_point2oct(key->group, key->pub_key, key->conv_form, nullptr, 0, nullptr);
  if (out == nullptr || len == 0) return static_cast<int>(len);
  bool made_here = false;
  if (*out == nullptr) {
    if ((*out = static_cast<unsigned char *>(KRVN_malloc(len))) == nullptr) return 0;
    made_here = true;
  }
  if (EC_POINT_point2oct(key->group, key->pub_key, key->conv_form, *out, len, nullptr) == 0) {
    raise(ERR_R_EC_LIB);
    if (made_here) {
      KRVN_free(*out);
      *out = nullptr;
    }
    return 0;
  }
  if (!made_here) *out += len;
  return static_cast<int>(len);
}

}  // extern "C"
