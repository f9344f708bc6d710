// The DER form of an EC private key (RFC 5915) and the bare public-key
// octets, with their conversions to and from keys.
#include "include/internal/asn1_item_funcs.h"
#include "include/internal/der_integers.h"
#include "include/internal/packet.h"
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

namespace {

// The record's fields as the key is built from them: borrowed from the
// input when read directly, from the decoded record otherwise.
struct PrivateFields {
  int32_t version = 0;
  bool has_priv = false;
  const unsigned char *priv = nullptr;
  size_t priv_len = 0;
  bool has_pub = false;
  const unsigned char *pub = nullptr;
  size_t pub_len = 0;
  // Read directly, a named curve's shared group; else the record's own
  // parameters, if any.
  EC_GROUP *named = nullptr;
  const ECPKPARAMETERS *params = nullptr;
};

// One element of the given identifier in DER's shortest length form; a
// longer form is the template codec's to judge.
bool get_element(PACKET *pkt, uint32_t id, PACKET *content) {
  const size_t before = packet_remaining(pkt);
  uint32_t got = 0;
  if (!packet_get_1(pkt, &got) || got != id || krvn_decode_der_length(pkt, content) == 0) return false;
  const size_t n = packet_remaining(content);
  const size_t length_bytes = before - packet_remaining(pkt) - n - 1;
  return length_bytes == (n < 0x80 ? 1u : n < 0x100 ? 2u : 3u);
}

bool peek_id(const PACKET *pkt, uint32_t id) {
  uint32_t got = 0;
  return packet_peek_1(pkt, &got) && got == id;
}

// The common form read without the template codec: a one-byte version, the
// private octets, a curve named by an object whose group is shared, and
// public octets in whole bytes, each element where the record puts it.
// Anything else is left to the template codec, whose results and errors
// stand, so nothing is recorded here. Advances *in past the record.
bool read_direct(const unsigned char **in, long len, PrivateFields *f) {
  PACKET pkt, seq, version, priv, tagged, curve, pub;
  uint32_t v = 0, unused = 0;
  if (len <= 0 || !packet_buf_init(&pkt, *in, static_cast<size_t>(len)) || !get_element(&pkt, 0x30, &seq) ||
      !get_element(&seq, 0x02, &version) || packet_remaining(&version) != 1 || !packet_get_1(&version, &v) ||
      v >= 0x80 || !get_element(&seq, 0x04, &priv) || packet_remaining(&priv) == 0)
    return false;
  if (peek_id(&seq, 0xA0)) {
    if (!get_element(&seq, 0xA0, &tagged) || !get_element(&tagged, 0x06, &curve) || packet_remaining(&tagged) != 0)
      return false;
    ASN1_OBJECT object = {nullptr, nullptr, NID_undef, static_cast<int32_t>(packet_remaining(&curve)),
                          packet_data(&curve), 0};
    const int nid = OBJ_obj2nid(&object);
    if (nid == NID_undef || (f->named = krvn_ec_group_shared_by_curve_name(nid)) == nullptr) return false;
  }
  f->has_pub = peek_id(&seq, 0xA1);
  if ((f->has_pub && (!get_element(&seq, 0xA1, &tagged) || !get_element(&tagged, 0x03, &pub) ||
                      packet_remaining(&tagged) != 0 || packet_remaining(&pub) < 2 || !packet_get_1(&pub, &unused) ||
                      unused != 0)) ||
      packet_remaining(&seq) != 0) {
    EC_GROUP_free(f->named);
    *f = PrivateFields{};
    return false;
  }
  f->version = static_cast<int32_t>(v);
  f->has_priv = true;
  f->priv = packet_data(&priv);
  f->priv_len = packet_remaining(&priv);
  if (f->has_pub) {
    f->pub = packet_data(&pub);
    f->pub_len = packet_remaining(&pub);
  }
  *in = packet_data(&pkt);
  return true;
}

void fields_of_record(const EC_PRIVATEKEY *priv, PrivateFields *f) {
  f->version = priv->version;
  f->has_priv = priv->privateKey != nullptr;
  if (f->has_priv) {
    f->priv = ASN1_STRING_get0_data(priv->privateKey);
    f->priv_len = static_cast<size_t>(ASN1_STRING_length(priv->privateKey));
  }
  f->has_pub = priv->publicKey != nullptr;
  if (f->has_pub) {
    f->pub = ASN1_STRING_get0_data(priv->publicKey);
    f->pub_len = static_cast<size_t>(ASN1_STRING_length(priv->publicKey));
  }
  f->params = priv->parameters;
}

// The key's group from the record's parameters; the key keeps its own
// group when the record has none.
void set_group(EC_KEY *key, PrivateFields *f) {
  if (f->named != nullptr) {
    EC_GROUP_free(key->group);
    key->group = f->named;
    f->named = nullptr;
    return;
  }
  const ECPKPARAMETERS *params = f->params;
  if (params == nullptr) return;
  EC_GROUP_free(key->group);
  // A named curve's group is made without a library context, as the
  // opener's prepared one is: the key can hold that one itself.
  key->group = params->type == kNamedCurve
                   ? krvn_ec_group_shared_by_curve_name(OBJ_obj2nid(params->value.named_curve))
                   : nullptr;
  if (key->group == nullptr) key->group = EC_GROUP_new_from_ecpkparameters(params);
  if (key->group != nullptr && params->type == kExplicit) key->group->decoded_from_explicit_params = 1;
}

}  // namespace

extern "C" {

EC_KEY *d2i_ECPrivateKey(EC_KEY **key, const unsigned char **in, long len) {
  const unsigned char *p = *in;
  PrivateFields f;
  EC_PRIVATEKEY *priv = nullptr;
  if (!read_direct(&p, len, &f)) {
    if ((priv = d2i_EC_PRIVATEKEY(nullptr, &p, len)) == nullptr) return nullptr;
    fields_of_record(priv, &f);
  }
  EC_KEY *ret = key != nullptr ? *key : nullptr;
  if (ret == nullptr && (ret = EC_KEY_new()) == nullptr) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  set_group(ret, &f);
  if (ret->group == nullptr) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  ret->version = f.version;
  if (!f.has_priv) {
    raise(EC_R_MISSING_PRIVATE_KEY);
    goto err;
  }
  if (!EC_KEY_oct2priv(ret, f.priv, f.priv_len)) goto err;
  if (EC_GROUP_get_curve_nid(ret->group) == kNidSm2) ret->flags |= EC_FLAG_SM2_RANGE;
  EC_POINT_clear_free(ret->pub_key);
  if ((ret->pub_key = EC_POINT_new(ret->group)) == nullptr) {
    raise(ERR_R_EC_LIB);
    goto err;
  }
  if (f.has_pub) {
    if (!EC_KEY_oct2key(ret, f.pub, f.pub_len, nullptr)) {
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
  EC_GROUP_free(f.named);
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
