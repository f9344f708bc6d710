// Filling the X25519/X448/Ed25519/Ed448 key record: the public key from the
// private one, parameter arrays, duplication, raw and algorithm-identified
// key bytes, and generation.
#include <cstring>

#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"
#include "include/internal/ecx.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

namespace {

bool derive_public(const ECX_KEY *key, uint8_t *pub, const uint8_t *priv) {
  switch (key->type) {
    case ECX_KEY_TYPE_X25519:
      krvn_x25519_public_from_private(pub, priv);
      return true;
    case ECX_KEY_TYPE_X448:
      krvn_x448_public_from_private(pub, priv);
      return true;
    case ECX_KEY_TYPE_ED25519:
      return krvn_ed25519_public_from_private(key->libctx, pub, priv, key->propq) == 1;
    case ECX_KEY_TYPE_ED448:
      return krvn_ed448_public_from_private(key->libctx, pub, priv, key->propq) == 1;
    default:
      return true;
  }
}

bool make_public(const ECX_KEY *key, uint8_t *pub, const uint8_t *priv) {
  if (derive_public(key, pub, priv)) return true;
  ERR_raise(ERR_LIB_EC, EC_R_FAILED_MAKING_PUBLIC_KEY);
  return false;
}

// A key's length of bytes from an octet-string parameter; none other fits.
bool read_half(const KRVN_PARAM *p, uint8_t *out, size_t room, size_t keylen) {
  void *buf = out;
  size_t used = 0;
  return KRVN_PARAM_get_octet_string(p, &buf, room, &used) == 1 && used == keylen;
}

// What a load writes into the record, read and checked aside first.
struct Staged {
  uint8_t priv[ECX_MAX_KEYLEN];
  uint8_t pub[ECX_MAX_KEYLEN];
  uint8_t derived[ECX_MAX_KEYLEN];
  ~Staged() { KORVANE_cleanse(this, sizeof *this); }
};

}  // namespace

void krvn_ecx_clamp_private(ECX_KEY *key) {
  uint8_t *k = key->privkey;
  if (key->type == ECX_KEY_TYPE_X25519) {
    k[0] &= 0xF8;
    k[31] &= 0x7F;
    k[31] |= 0x40;
  } else if (key->type == ECX_KEY_TYPE_X448) {
    k[0] &= 0xFC;
    k[55] |= 0x80;
  }
}

int krvn_ecx_public_from_private(ECX_KEY *key) {
  key->pair_checked = make_public(key, key->pubkey, key->privkey) ? 1 : 0;
  return key->pair_checked;
}

int krvn_ecx_key_fromdata(ECX_KEY *key, const KRVN_PARAM *params, int include_private) {
  if (key == nullptr) return 0;
  const KRVN_PARAM *pub = KRVN_PARAM_locate_const(params, "pub");
  const KRVN_PARAM *priv = include_private != 0 ? KRVN_PARAM_locate_const(params, "priv") : nullptr;
  if (pub == nullptr && priv == nullptr) return 0;
  // Nothing reaches the record until both halves are read and agree, so a
  // refused load leaves it as it was: a half of a new pair beside one of
  // the old would be a record whose public key is not its private key's.
  Staged s;
  std::memcpy(s.pub, key->pubkey, sizeof s.pub);
  if (priv != nullptr && !read_half(priv, s.priv, key->keylen, key->keylen)) return 0;
  if (pub != nullptr && !read_half(pub, s.pub, sizeof s.pub, key->keylen)) return 0;
  if (priv != nullptr) {
    if (!make_public(key, s.derived, s.priv)) return 0;
    // A public key that is not the private key's own would let two
    // signatures of one message give the secret scalar away.
    if (pub != nullptr && CRYPTO_memcmp(s.derived, s.pub, key->keylen) != 0) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_KEY);
      return 0;
    }
    std::memcpy(s.pub, s.derived, key->keylen);
    if (key->privkey == nullptr && krvn_ecx_key_allocate_privkey(key) == nullptr) return 0;
    std::memcpy(key->privkey, s.priv, key->keylen);
  }
  std::memcpy(key->pubkey, s.pub, sizeof key->pubkey);
  key->haspubkey = 1;
  // A public key loaded alone may not be the private key's own.
  key->pair_checked = priv != nullptr ? 1 : 0;
  return 1;
}

ECX_KEY *krvn_ecx_key_dup(const ECX_KEY *key, int selection) {
  auto *ret = static_cast<ECX_KEY *>(KRVN_zalloc(sizeof(ECX_KEY)));
  if (ret == nullptr) return nullptr;
  ret->libctx = key->libctx;
  ret->keylen = key->keylen;
  ret->type = key->type;
  ret->references = 1;
  if (key->propq != nullptr) {
    ret->propq = KRVN_strdup(key->propq);
    if (ret->propq == nullptr) {
      KRVN_free(ret);
      return nullptr;
    }
  }
  if ((selection & ECX_SELECT_PUBLIC) != 0 && key->haspubkey) {
    std::memcpy(ret->pubkey, key->pubkey, sizeof ret->pubkey);
    ret->haspubkey = 1;
  }
  if ((selection & ECX_SELECT_PRIVATE) != 0 && key->privkey != nullptr) {
    if (krvn_ecx_key_allocate_privkey(ret) == nullptr) {
      ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
      krvn_ecx_key_free(ret);
      return nullptr;
    }
    std::memcpy(ret->privkey, key->privkey, key->keylen);
  }
  ret->pair_checked = ret->haspubkey != 0 && ret->privkey != nullptr ? key->pair_checked : 0;
  return ret;
}

ECX_KEY *krvn_ecx_key_op(const X509_ALGOR *palg, const unsigned char *p, int plen, int id, int op,
                         KRVN_LIB_CTX *libctx, const char *propq) {
  if (op != KEY_OP_KEYGEN) {
    if (palg != nullptr) {
      const ASN1_OBJECT *obj = nullptr;
      int ptype = 0;
      X509_ALGOR_get0(&obj, &ptype, nullptr, palg);
      // RFC 8410: the parameters are absent, not even NULL.
      const int alg_id = OBJ_obj2nid(obj);
      if (ptype != V_ASN1_UNDEF || (id != 0 && alg_id != id)) {
        ERR_raise(ERR_LIB_EC, EC_R_INVALID_ENCODING);
        return nullptr;
      }
      id = alg_id;
    }
    if (p == nullptr || id == 0 || plen != static_cast<int>(ecx_keylen_of_type(ecx_type_of_nid(id)))) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_ENCODING);
      return nullptr;
    }
  }
  ECX_KEY *key = krvn_ecx_key_new(libctx, ecx_type_of_nid(id), 1, propq);
  if (key == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    return nullptr;
  }
  if (op == KEY_OP_PUBLIC) {
    std::memcpy(key->pubkey, p, static_cast<size_t>(plen));
    return key;
  }
  if (krvn_ecx_key_allocate_privkey(key) == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
    krvn_ecx_key_free(key);
    return nullptr;
  }
  if (op == KEY_OP_KEYGEN) {
    if (RAND_priv_bytes_ex(libctx, key->privkey, key->keylen, 0) <= 0) {
      krvn_ecx_key_free(key);
      return nullptr;
    }
    krvn_ecx_clamp_private(key);
  } else {
    std::memcpy(key->privkey, p, key->keylen);
  }
  if (krvn_ecx_public_from_private(key) != 1) {
    ERR_raise(ERR_LIB_EC, EC_R_FAILED_MAKING_PUBLIC_KEY);
    krvn_ecx_key_free(key);
    return nullptr;
  }
  return key;
}

ECX_KEY *krvn_ecx_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char *propq) {
  const unsigned char *p = nullptr;
  int plen = 0;
  const X509_ALGOR *palg = nullptr;
  if (!PKCS8_pkey_get0(nullptr, &p, &plen, &palg, p8inf)) return nullptr;
  // RFC 8410: the private key is itself an OCTET STRING inside the octets.
  ASN1_OCTET_STRING *oct = d2i_ASN1_OCTET_STRING(nullptr, &p, plen);
  const unsigned char *key = oct != nullptr ? ASN1_STRING_get0_data(oct) : nullptr;
  const int keylen = oct != nullptr ? ASN1_STRING_length(oct) : 0;
  ECX_KEY *ret = krvn_ecx_key_op(palg, key, keylen, 0, KEY_OP_PRIVATE, libctx, propq);
  // The copy is the private key: wipe it before it goes.
  if (oct != nullptr && keylen > 0) KORVANE_cleanse(oct->data, static_cast<size_t>(keylen));
  ASN1_OCTET_STRING_free(oct);
  return ret;
}
