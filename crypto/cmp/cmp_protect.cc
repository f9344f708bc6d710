// Protecting an outgoing message: the algorithm chosen and written into the
// header, the MAC or signature over header and body, the sender key
// identifier, and the certificates sent with it in their fixed order.
#include <cstddef>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidPasswordBasedMac = 782;

using Algor = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;
using BitString = krvn::Owned<ASN1_BIT_STRING, ASN1_BIT_STRING_free>;
using Pbmp = krvn::Owned<KRVN_CRMF_PBMPARAMETER, KRVN_CRMF_PBMPARAMETER_free>;
using Str = krvn::Owned<ASN1_STRING, ASN1_STRING_free>;
using Der = krvn::OwnedBytes<>;

// The DER of the header and body as they stand; its length, 0 on failure.
int protected_part_der(const KRVN_CMP_MSG *msg, Der *out) {
  KRVN_CMP_PROTECTEDPART part = {msg->header, msg->body};
  unsigned char *der = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(&part), &der, KRVN_CMP_PROTECTEDPART_it());
  out->reset(der);
  return len > 0 ? len : 0;
}

// The password-based MAC's algorithm with fresh parameters from the context.
X509_ALGOR *new_pbm_algor(const KRVN_CMP_CTX *ctx) {
  Pbmp pbmp(KRVN_CRMF_pbmp_new(ctx->libctx, static_cast<size_t>(ctx->pbm_slen), EVP_MD_get_type(ctx->pbm_owf),
                               static_cast<size_t>(ctx->pbm_itercnt), ctx->pbm_mac));
  if (!pbmp) return nullptr;
  unsigned char *der = nullptr;
  const int len = i2d_KRVN_CRMF_PBMPARAMETER(pbmp.get(), &der);
  const Der owned_der(der);
  if (len <= 0) return nullptr;
  Str param(ASN1_STRING_new());
  Algor alg(X509_ALGOR_new());
  if (!param || !alg || ASN1_STRING_set(param.get(), der, len) == 0) return nullptr;
  if (X509_ALGOR_set0(alg.get(), OBJ_nid2obj(kNidPasswordBasedMac), V_ASN1_SEQUENCE, param.get()) == 0)
    return nullptr;
  param.release();
  return alg.release();
}

ASN1_BIT_STRING *pbm_protection(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  KRVN_RAISE_RETURN_IF(ctx->secretValue == nullptr, ERR_LIB_CMP, CMP_R_MISSING_PBM_SECRET, nullptr);
  const ASN1_OBJECT *obj = nullptr;
  int ptype = 0;
  const void *pval = nullptr;
  X509_ALGOR_get0(&obj, &ptype, &pval, msg->header->protectionAlg);
  KRVN_RAISE_RETURN_IF(pval == nullptr, ERR_LIB_CMP, CMP_R_ERROR_CALCULATING_PROTECTION, nullptr);
  Der part;
  const int part_len = protected_part_der(msg, &part);
  KRVN_RAISE_RETURN_IF(part_len == 0, ERR_LIB_CMP, CMP_R_ERROR_CALCULATING_PROTECTION, nullptr);
  // Only a SEQUENCE holds the parameters; any other value is no PBM.
  Pbmp pbmp;
  if (ptype == V_ASN1_SEQUENCE) {
    const auto *param = static_cast<const ASN1_STRING *>(pval);
    const unsigned char *p = ASN1_STRING_get0_data(param);
    pbmp.reset(d2i_KRVN_CRMF_PBMPARAMETER(nullptr, &p, ASN1_STRING_length(param)));
  }
  KRVN_RAISE_RETURN_IF(!pbmp, ERR_LIB_CMP, CMP_R_WRONG_ALGORITHM_OID, nullptr);
  unsigned char *mac = nullptr;
  size_t mac_len = 0;
  if (KRVN_CRMF_pbm_new(ctx->libctx, ctx->propq, pbmp.get(), part.get(), static_cast<size_t>(part_len),
                        ctx->secretValue->data, static_cast<size_t>(ctx->secretValue->length), &mac,
                        &mac_len) == 0)
    return nullptr;
  const Der owned_mac(mac);
  BitString prot(ASN1_BIT_STRING_new());
  if (!prot || ASN1_BIT_STRING_set(prot.get(), mac, static_cast<int>(mac_len)) == 0) return nullptr;
  // Every bit of the last byte is used.
  prot->flags &= ~0x07L;
  prot->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  return prot.release();
}

ASN1_BIT_STRING *signature_protection(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr, ERR_LIB_CMP, CMP_R_MISSING_KEY_INPUT_FOR_CREATING_PROTECTION, nullptr);
  const EVP_MD *md = krvn::crmf::signs_without_digest(ctx->pkey) ? nullptr : ctx->digest;
  BitString prot(ASN1_BIT_STRING_new());
  if (!prot) return nullptr;
  KRVN_CMP_PROTECTEDPART part = {msg->header, msg->body};
  if (ASN1_item_sign_ex(KRVN_CMP_PROTECTEDPART_it(), msg->header->protectionAlg, nullptr, prot.get(), &part, nullptr,
                        ctx->pkey, md, ctx->libctx, ctx->propq) <= 0)
    return nullptr;
  return prot.release();
}

// The choice of protection and what it writes into the header before the
// value is computed; false with the reason recorded.
bool prepare_protection(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  KRVN_CMP_PKIHEADER *hdr = msg->header;
  if (ctx->unprotected_send != 0)
    return ctx->referenceValue == nullptr || krvn_cmp_hdr_set1_senderKID(hdr, ctx->referenceValue) != 0;
  if (ctx->secretValue != nullptr) {
    if ((hdr->protectionAlg = new_pbm_algor(ctx)) == nullptr) return false;
    return ctx->referenceValue == nullptr || krvn_cmp_hdr_set1_senderKID(hdr, ctx->referenceValue) != 0;
  }
  if (ctx->cert == nullptr || ctx->pkey == nullptr) {
    ERR_raise(ERR_LIB_CMP, CMP_R_MISSING_KEY_INPUT_FOR_CREATING_PROTECTION);
    return false;
  }
  if (X509_check_private_key(ctx->cert, ctx->pkey) == 0) {
    ERR_raise(ERR_LIB_CMP, CMP_R_CERT_AND_KEY_DO_NOT_MATCH);
    return false;
  }
  // The signing fills the algorithm in.
  if ((hdr->protectionAlg = X509_ALGOR_new()) == nullptr) return false;
  const ASN1_OCTET_STRING *kid = X509_get0_subject_key_id(ctx->cert);
  if (kid == nullptr) kid = ctx->referenceValue;
  return kid == nullptr || krvn_cmp_hdr_set1_senderKID(hdr, kid) != 0;
}

bool protect(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  if (!prepare_protection(ctx, msg)) return false;
  if (ctx->unprotected_send == 0 && (msg->protection = krvn_cmp_calc_protection(ctx, msg)) == nullptr) return false;
  if (krvn_cmp_msg_add_extraCerts(ctx, msg) == 0) return false;
  if (krvn_cmp_general_name_is_NULL_DN(msg->header->sender) != 0 && msg->header->senderKID == nullptr) {
    ERR_raise(ERR_LIB_CMP, CMP_R_MISSING_SENDER_IDENTIFICATION);
    return false;
  }
  return true;
}

// The own chain built from the untrusted certificates when none is known;
// a chain that cannot be built is no error, the certificate goes alone.
void build_own_chain(KRVN_CMP_CTX *ctx) {
  krvn_cmp_log(DEBUG, ctx, "trying to build chain for own CMP signer cert");
  ctx->chain = X509_build_chain(ctx->cert, ctx->untrusted, nullptr, 0, ctx->libctx, ctx->propq);
  if (ctx->chain != nullptr) {
    krvn_cmp_log(DEBUG, ctx, "success building chain for own CMP signer cert");
    return;
  }
  KRVN_CMP_CTX_print_errors(ctx);
  krvn_cmp_log(WARNING, ctx, "could not build chain for own CMP signer cert");
}

// The own certificate and its chain first when the message is signed
// (prepended, so what the list held stays after them), then extraCertsOut.
bool add_extra_certs(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *extra) {
  const bool signing = ctx->unprotected_send == 0 && ctx->secretValue == nullptr && ctx->cert != nullptr &&
                       ctx->pkey != nullptr;
  if (signing) {
    if (ctx->chain == nullptr) build_own_chain(ctx);
    constexpr int kOwnFlags = X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_PREPEND | X509_ADD_FLAG_NO_DUP |
                              X509_ADD_FLAG_NO_SS;
    if (ctx->chain != nullptr) {
      if (X509_add_certs(extra, ctx->chain, kOwnFlags) == 0) return false;
    } else {
      if (X509_add_cert(extra, ctx->cert, kOwnFlags) == 0) return false;
      krvn_cmp_log(DEBUG, ctx, "fallback: adding just own CMP signer cert");
    }
  }
  return X509_add_certs(extra, ctx->extraCertsOut, X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP) != 0;
}

}  // namespace

extern "C" {

ASN1_BIT_STRING *krvn_cmp_calc_protection(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  if (ctx == nullptr || msg == nullptr || msg->header == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(msg->header->protectionAlg == nullptr, ERR_LIB_CMP, CMP_R_UNKNOWN_ALGORITHM_ID, nullptr);
  if (OBJ_obj2nid(msg->header->protectionAlg->algorithm) == kNidPasswordBasedMac) return pbm_protection(ctx, msg);
  return signature_protection(ctx, msg);
}

int krvn_cmp_msg_add_extraCerts(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  if (ctx == nullptr || msg == nullptr) return 0;
  if (msg->extraCerts == nullptr && (msg->extraCerts = sk_X509_new_null()) == nullptr) return 0;
  const int ok = add_extra_certs(ctx, msg->extraCerts) ? 1 : 0;
  // An empty list would go out as an empty field.
  if (sk_X509_num(msg->extraCerts) == 0) {
    sk_X509_free(msg->extraCerts);
    msg->extraCerts = nullptr;
  }
  return ok;
}

int krvn_cmp_msg_protect(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  if (ctx == nullptr || msg == nullptr || msg->header == nullptr) return 0;
  X509_ALGOR_free(msg->header->protectionAlg);
  msg->header->protectionAlg = nullptr;
  ASN1_BIT_STRING_free(msg->protection);
  msg->protection = nullptr;
  KRVN_RAISE_RETURN_IF(!protect(ctx, msg), ERR_LIB_CMP, CMP_R_ERROR_PROTECTING_MESSAGE, 0);
  return 1;
}

}  // extern "C"
