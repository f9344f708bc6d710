// The key-method records of X25519, X448, Ed25519 and Ed448: what a key
// object holding one of their keys as its legacy key can do with it
// (compare, PKCS#8, print, sizes, raw bytes, controls, certificate
// signatures and their information, SubjectPublicKeyInfo) and how such a
// key moves to a key manager and back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "include/internal/asn1_method.h"
#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "runtime/runtime.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"

extern "C" int krvn_ecx_assign(EVP_PKEY *pk, int id, ECX_KEY *key) {
  if (key == nullptr) return 0;
  if (EVP_PKEY_assign(pk, id, key) == 0) {
    krvn_ecx_key_free(key);
    return 0;
  }
  return 1;
}

namespace {

constexpr int kNotApplicable = -2;
// The key-method controls these records answer.
constexpr int kCtrlSetEncodedPub = 9;
constexpr int kCtrlGetEncodedPub = 10;
// The default-digest control's answer: no digest, and none may be chosen.
constexpr int kDigestMandatory = 2;
// What an item-sign that set the algorithm identifiers leaves to its
// caller: the signing alone.
constexpr int kItemSignAlgorsSet = 3;
// An item-verify that set the context up for the caller to verify.
constexpr int kItemVerifySetUp = 2;

const ECX_KEY *key_of(const EVP_PKEY *pk) { return static_cast<const ECX_KEY *>(pk->pkey); }

// The key length that belongs to the record's own type, whatever the key
// object holds.
size_t keylen_of(const EVP_PKEY *pk) { return ecx_keylen_of_type(ecx_type_of_nid(pk->ameth->pkey_id)); }

// A length for the decoder, which takes an int: one no key has stays one
// no key has, where a cast could wrap it into the key length.
int decoder_len(uint64_t len) { return static_cast<int>(len > ECX_MAX_KEYLEN ? ECX_MAX_KEYLEN + 1 : len); }

int ecx_pub_cmp(const EVP_PKEY *a, const EVP_PKEY *b) {
  const ECX_KEY *ka = key_of(a), *kb = key_of(b);
  if (ka == nullptr || kb == nullptr) return kNotApplicable;
  return CRYPTO_memcmp(ka->pubkey, kb->pubkey, keylen_of(a)) == 0 ? 1 : 0;
}

// RFC 8410: the identifier alone, no parameter, and the raw public key as
// the key bits.
int ecx_pub_encode(X509_PUBKEY *pub, const EVP_PKEY *pk) {
  const ECX_KEY *key = key_of(pk);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_EC, EC_R_INVALID_KEY, 0);
  const size_t keylen = keylen_of(pk);
  auto *penc = static_cast<unsigned char *>(KRVN_memdup(key->pubkey, keylen));
  if (penc == nullptr) return 0;
  if (X509_PUBKEY_set0_parts(pub, OBJ_nid2obj(pk->ameth->pkey_id), V_ASN1_UNDEF, nullptr, penc,
                             static_cast<int>(keylen)) == 0) {
    KRVN_free(penc);
    KRVN_RAISE_RETURN(ERR_LIB_EC, ERR_R_X509_LIB, 0);
  }
  return 1;
}

int ecx_pub_decode(EVP_PKEY *pk, const X509_PUBKEY *pub) {
  const unsigned char *p = nullptr;
  int pklen = 0;
  X509_ALGOR *palg = nullptr;
  if (X509_PUBKEY_get0_parts(nullptr, &p, &pklen, &palg, pub) == 0) return 0;
  const int id = pk->ameth->pkey_id;
  return krvn_ecx_assign(pk, id, krvn_ecx_key_op(palg, p, pklen, id, KEY_OP_PUBLIC, nullptr, nullptr));
}

// The private key as RFC 8410 carries it: an OCTET STRING inside the
// PKCS#8 octets.
int ecx_priv_encode(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pk) {
  const ECX_KEY *key = key_of(pk);
  KRVN_RAISE_RETURN_IF(key == nullptr || key->privkey == nullptr, ERR_LIB_EC, EC_R_INVALID_PRIVATE_KEY, 0);
  const size_t keylen = keylen_of(pk);
  // Borrows the key bytes only for the encoding: nothing to wipe here.
  ASN1_OCTET_STRING oct{};
  oct.type = V_ASN1_OCTET_STRING;
  oct.length = static_cast<int32_t>(keylen);
  oct.data = key->privkey;
  unsigned char *penc = nullptr;
  const int penclen = i2d_ASN1_OCTET_STRING(&oct, &penc);
  KRVN_RAISE_RETURN_IF(penclen < 0 || penc == nullptr, ERR_LIB_EC, ERR_R_ASN1_LIB, 0);
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(pk->ameth->pkey_id), 0, V_ASN1_UNDEF, nullptr, penc, penclen) == 0) {
    KRVN_clear_free(penc, static_cast<size_t>(penclen));
    KRVN_RAISE_RETURN(ERR_LIB_EC, ERR_R_ASN1_LIB, 0);
  }
  return 1;
}

// The information must name the record's own type: a shorter key of
// another under this record would be read to this one's length.
int ecx_priv_decode_ex(EVP_PKEY *pk, const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq) {
  const int id = pk->ameth->pkey_id;
  ECX_KEY *key = krvn_ecx_key_from_pkcs8(p8, libctx, propq);
  if (key != nullptr && key->type != ecx_type_of_nid(id)) {
    krvn_ecx_key_free(key);
    KRVN_RAISE_RETURN(ERR_LIB_EC, EC_R_INVALID_ENCODING, 0);
  }
  return krvn_ecx_assign(pk, id, key);
}

// Every line indented by the indent; any failed write fails the print.
bool print_line(BIO *bp, int indent, const char *text, const char *name = "") {
  return BIO_printf(bp, "%*s", indent, "") >= 0 && BIO_printf(bp, text, name) > 0;
}

int ecx_key_print(BIO *bp, const EVP_PKEY *pk, int indent, bool priv) {
  const ECX_KEY *key = key_of(pk);
  const char *name = OBJ_nid2ln(pk->ameth->pkey_id);
  const size_t keylen = keylen_of(pk);
  if (priv) {
    if (key == nullptr || key->privkey == nullptr) return print_line(bp, indent, "<INVALID PRIVATE KEY>\n") ? 1 : 0;
    if (!print_line(bp, indent, "%s Private-Key:\n", name) || !print_line(bp, indent, "priv:\n") ||
        ASN1_buf_print(bp, key->privkey, keylen, indent + 4) == 0)
      return 0;
  } else {
    if (key == nullptr) return print_line(bp, indent, "<INVALID PUBLIC KEY>\n") ? 1 : 0;
    if (!print_line(bp, indent, "%s Public-Key:\n", name)) return 0;
  }
  return print_line(bp, indent, "pub:\n") && ASN1_buf_print(bp, key->pubkey, keylen, indent + 4) != 0 ? 1 : 0;
}

int ecx_pub_print(BIO *bp, const EVP_PKEY *pk, int indent, ASN1_PCTX *) { return ecx_key_print(bp, pk, indent, false); }
int ecx_priv_print(BIO *bp, const EVP_PKEY *pk, int indent, ASN1_PCTX *) { return ecx_key_print(bp, pk, indent, true); }

// The X types report their key length as size, the Edwards types their
// signature size.
int ecx_size(const EVP_PKEY *pk) { return static_cast<int>(keylen_of(pk)); }
int ecd_size25519(const EVP_PKEY *) { return static_cast<int>(ED25519_SIGSIZE); }
int ecd_size448(const EVP_PKEY *) { return static_cast<int>(ED448_SIGSIZE); }

int ecx_bits(const EVP_PKEY *pk) {
  switch (pk->ameth->pkey_id) {
    case ECX_NID_X25519:
    case ECX_NID_ED25519: return 253;
    case ECX_NID_X448: return 448;
    default: return 456;
  }
}

int security_bits_of(int id) { return id == ECX_NID_X25519 || id == ECX_NID_ED25519 ? 128 : 224; }

int ecx_security_bits(const EVP_PKEY *pk) { return security_bits_of(pk->ameth->pkey_id); }

// No domain parameters: any two keys agree on them.
int ecx_cmp_parameters(const EVP_PKEY *, const EVP_PKEY *) { return 1; }

void ecx_free(EVP_PKEY *pk) { krvn_ecx_key_free(static_cast<ECX_KEY *>(pk->pkey)); }

// The encoded public key of a key exchange is the raw public key.
int ecx_ctrl(EVP_PKEY *pk, int op, long arg1, void *arg2) {
  const int id = pk->ameth->pkey_id;
  switch (op) {
    case kCtrlSetEncodedPub:
      return krvn_ecx_assign(pk, id,
                        krvn_ecx_key_op(nullptr, static_cast<const unsigned char *>(arg2),
                                        arg1 < 0 ? -1 : decoder_len(static_cast<uint64_t>(arg1)), id, KEY_OP_PUBLIC,
                                        nullptr, nullptr));
    case kCtrlGetEncodedPub: {
      const ECX_KEY *key = key_of(pk);
      if (key == nullptr) return 0;
      const size_t keylen = keylen_of(pk);
      auto *copy = static_cast<unsigned char *>(KRVN_memdup(key->pubkey, keylen));
      if (copy == nullptr) return 0;
      *static_cast<unsigned char **>(arg2) = copy;
      return static_cast<int>(keylen);
    }
    default: return kNotApplicable;
  }
}

int ecd_ctrl(EVP_PKEY *, int op, long, void *arg2) {
  if (op != ASN1_PKEY_CTRL_DEFAULT_MD_NID) return kNotApplicable;
  *static_cast<int *>(arg2) = NID_undef;
  return kDigestMandatory;
}

// Either Edwards identifier serves either key type; the signature itself
// decides. RFC 8410 allows no parameter, not even NULL.
int ecd_item_verify(EVP_MD_CTX *ctx, const ASN1_ITEM *, const void *, const X509_ALGOR *sigalg, const ASN1_STRING *,
                    EVP_PKEY *pk) {
  const ASN1_OBJECT *obj = nullptr;
  int ptype = 0;
  X509_ALGOR_get0(&obj, &ptype, nullptr, sigalg);
  const int nid = OBJ_obj2nid(obj);
  KRVN_RAISE_RETURN_IF((nid != ECX_NID_ED25519 && nid != ECX_NID_ED448) || ptype != V_ASN1_UNDEF, ERR_LIB_EC,
                       EC_R_INVALID_ENCODING, 0);
  if (EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pk) == 0) return 0;
  return kItemVerifySetUp;
}

template <int Id>
int ecd_item_sign(EVP_MD_CTX *, const ASN1_ITEM *, const void *, X509_ALGOR *alg1, X509_ALGOR *alg2, ASN1_STRING *) {
  for (X509_ALGOR *a : {alg1, alg2})
    if (a != nullptr && X509_ALGOR_set0(a, OBJ_nid2obj(Id), V_ASN1_UNDEF, nullptr) == 0) return 0;
  return kItemSignAlgorsSet;
}

// An Edwards signature hashes the message itself, so it names no digest;
// its strength is the curve's, and TLS takes it as it is.
template <int Id>
int ecd_sig_info_set(X509_SIG_INFO *siginf, const X509_ALGOR *, const ASN1_STRING *) {
  X509_sig_info_assign(siginf, NID_undef, Id, security_bits_of(Id), X509_SIG_INFO_TC);
  return 1;
}

// The library context a raw key is made under: its key manager's
// provider's, where the key object has one.
KRVN_LIB_CTX *raw_key_libctx(const EVP_PKEY *pk) {
  return pk->keymgmt != nullptr ? krvn_provider_libctx(EVP_KEYMGMT_get0_provider(pk->keymgmt)) : nullptr;
}

// The private form derives the public key.
template <int Op>
int ecx_set_raw_key(EVP_PKEY *pk, const unsigned char *buf, size_t len) {
  const int id = pk->ameth->pkey_id;
  return krvn_ecx_assign(pk, id, krvn_ecx_key_op(nullptr, buf, decoder_len(len), id, Op, raw_key_libctx(pk), nullptr));
}

// A null buffer asks for the length alone, which the type decides.
int get_raw_key(const EVP_PKEY *pk, unsigned char *buf, size_t *len, bool priv) {
  const size_t keylen = keylen_of(pk);
  if (buf == nullptr) {
    *len = keylen;
    return 1;
  }
  const ECX_KEY *key = key_of(pk);
  if (key == nullptr || *len < keylen) return 0;
  const uint8_t *src = priv ? key->privkey : key->pubkey;
  if (src == nullptr) return 0;
  *len = keylen;
  std::memcpy(buf, src, keylen);
  return 1;
}

int ecx_get_priv_key(const EVP_PKEY *pk, unsigned char *buf, size_t *len) { return get_raw_key(pk, buf, len, true); }
int ecx_get_pub_key(const EVP_PKEY *pk, unsigned char *buf, size_t *len) { return get_raw_key(pk, buf, len, false); }

// A legacy key of these types never changes once made: a new key is a new
// assignment, which empties the export cache.
size_t ecx_pkey_dirty_cnt(const EVP_PKEY *) { return 1; }

using OwnedBld = krvn::Owned<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free>;
using OwnedParams = krvn::Owned<KRVN_PARAM, KRVN_PARAM_free>;

int ecx_pkey_export_to(const EVP_PKEY *from, void *to_keydata, void *importer, KRVN_LIB_CTX *, const char *) {
  const ECX_KEY *key = key_of(from);
  if (key == nullptr) return 0;
  OwnedBld bld(KRVN_PARAM_BLD_new());
  if (!bld || KRVN_PARAM_BLD_push_octet_string(bld.get(), "pub", key->pubkey, key->keylen) == 0) return 0;
  int selection = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
  if (key->privkey != nullptr) {
    if (KRVN_PARAM_BLD_push_octet_string(bld.get(), "priv", key->privkey, key->keylen) == 0) return 0;
    selection |= KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
  }
  // The private key goes into the array's wiped block.
  OwnedParams params(KRVN_PARAM_BLD_to_param(bld.get()));
  if (!params) return 0;
  return krvn_call(reinterpret_cast<KRVN_FUNC_keymgmt_import_fn *>(importer), to_keydata, selection,
                   static_cast<const KRVN_PARAM *>(params.get()));
}

template <int Id>
int ecx_import_from(const KRVN_PARAM params[], void *vpctx) {
  auto *pctx = static_cast<EVP_PKEY_CTX *>(vpctx);
  EVP_PKEY *pk = EVP_PKEY_CTX_get0_pkey(pctx);
  ECX_KEY *key = krvn_ecx_key_new(pctx->libctx, ecx_type_of_nid(Id), 0, pctx->propquery);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_EC, ERR_R_EC_LIB, 0);
  if (krvn_ecx_key_fromdata(key, params, 1) == 0) {
    krvn_ecx_key_free(key);
    return 0;
  }
  return krvn_ecx_assign(pk, Id, key);
}

// Assigning no key reports failure, so copying an empty key object does.
int ecx_pkey_copy(EVP_PKEY *to, EVP_PKEY *from) {
  ECX_KEY *dup = nullptr;
  if (const ECX_KEY *key = key_of(from); key != nullptr) {
    dup = krvn_ecx_key_dup(key, KRVN_KEYMGMT_SELECT_ALL);
    if (dup == nullptr) return 0;
  }
  const int ret = EVP_PKEY_assign(to, from->type, dup);
  if (ret == 0) krvn_ecx_key_free(dup);
  return ret;
}

constexpr EVP_PKEY_ASN1_METHOD ecx_record(int id, const char *pem, const char *info,
                                          decltype(EVP_PKEY_ASN1_METHOD::import_from) import_from) {
  EVP_PKEY_ASN1_METHOD m{};
  m.pkey_id = id;
  m.pkey_base_id = id;
  m.pem_str = const_cast<char *>(pem);
  m.info = const_cast<char *>(info);
  m.pub_decode = ecx_pub_decode;
  m.pub_encode = ecx_pub_encode;
  m.pub_cmp = ecx_pub_cmp;
  m.pub_print = ecx_pub_print;
  m.priv_encode = ecx_priv_encode;
  m.priv_print = ecx_priv_print;
  m.pkey_size = ecx_size;
  m.pkey_bits = ecx_bits;
  m.pkey_security_bits = ecx_security_bits;
  m.param_cmp = ecx_cmp_parameters;
  m.pkey_free = ecx_free;
  m.pkey_ctrl = ecx_ctrl;
  m.set_priv_key = ecx_set_raw_key<KEY_OP_PRIVATE>;
  m.set_pub_key = ecx_set_raw_key<KEY_OP_PUBLIC>;
  m.get_priv_key = ecx_get_priv_key;
  m.get_pub_key = ecx_get_pub_key;
  m.dirty_cnt = ecx_pkey_dirty_cnt;
  m.export_to = ecx_pkey_export_to;
  m.import_from = import_from;
  m.copy = ecx_pkey_copy;
  m.priv_decode_ex = ecx_priv_decode_ex;
  return m;
}

template <int Id>
constexpr EVP_PKEY_ASN1_METHOD ecd_record(const char *pem, const char *info, EVP_PKEY_ASN1_SIZE_FN *size) {
  EVP_PKEY_ASN1_METHOD m = ecx_record(Id, pem, info, ecx_import_from<Id>);
  m.pkey_size = size;
  m.pkey_ctrl = ecd_ctrl;
  m.item_verify = ecd_item_verify;
  m.item_sign = ecd_item_sign<Id>;
  m.siginf_set = ecd_sig_info_set<Id>;
  return m;
}

}  // namespace

const EVP_PKEY_ASN1_METHOD krvn_ecx25519_asn1_meth =
    ecx_record(ECX_NID_X25519, "X25519", "Korvane X25519 algorithm", ecx_import_from<ECX_NID_X25519>);
const EVP_PKEY_ASN1_METHOD krvn_ecx448_asn1_meth =
    ecx_record(ECX_NID_X448, "X448", "Korvane X448 algorithm", ecx_import_from<ECX_NID_X448>);
const EVP_PKEY_ASN1_METHOD krvn_ed25519_asn1_meth =
    ecd_record<ECX_NID_ED25519>("ED25519", "Korvane ED25519 algorithm", ecd_size25519);
const EVP_PKEY_ASN1_METHOD krvn_ed448_asn1_meth =
    ecd_record<ECX_NID_ED448>("ED448", "Korvane ED448 algorithm", ecd_size448);
