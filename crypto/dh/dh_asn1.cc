// The DER forms of DH parameters: PKCS #3 DHparams, decoded straight into
// a key, and X9.42 DomainParameters (p, g, q order, with the optional
// cofactor and validation parameters), which go through a record of their
// own.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/ffc.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"

namespace {

// The key itself is the record: its own constructor and destructor run,
// and a decoded key is typed PKCS #3 and checked against the named groups.
int dh_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  switch (operation) {
    case ASN1_OP_NEW_PRE:
      *pval = reinterpret_cast<ASN1_VALUE *>(DH_new());
      return *pval != nullptr ? 2 : 0;
    case ASN1_OP_FREE_PRE:
      DH_free(reinterpret_cast<DH *>(*pval));
      *pval = nullptr;
      return 2;
    case ASN1_OP_D2I_POST: {
      DH *dh = reinterpret_cast<DH *>(*pval);
      dh->flags = (dh->flags & ~DH_FLAG_TYPE_MASK) | DH_FLAG_TYPE_DH;
      krvn_dh_cache_named_group(dh);
      dh->dirty_cnt++;
      return 1;
    }
    default:
      return 1;
  }
}

constexpr ASN1_AUX kDhAux = {nullptr, 0, 0, 0, dh_cb, 0, nullptr};

const ASN1_TEMPLATE kDhParamsFields[] = {
    KRVN_ASN1_TT(0, 0, DH, params.p, BIGNUM),
    KRVN_ASN1_TT(0, 0, DH, params.g, BIGNUM),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL | ASN1_TFLG_EMBED, 0, DH, length, ZINT32),
};

struct int_dhvparams {
  ASN1_BIT_STRING *seed;
  BIGNUM *counter;
};

struct int_dhx942_dh {
  BIGNUM *p;
  BIGNUM *g;
  BIGNUM *q;
  BIGNUM *j;
  int_dhvparams *vparams;
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(DHparams, DH, kDhParamsFields, &kDhAux)

namespace {

const ASN1_TEMPLATE kDhvParamsFields[] = {
    KRVN_ASN1_TT(0, 0, int_dhvparams, seed, ASN1_BIT_STRING),
    KRVN_ASN1_TT(0, 0, int_dhvparams, counter, BIGNUM),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(int_dhvparams, int_dhvparams, kDhvParamsFields, nullptr)

namespace {

const ASN1_TEMPLATE kDhx942Fields[] = {
    KRVN_ASN1_TT(0, 0, int_dhx942_dh, p, BIGNUM),
    KRVN_ASN1_TT(0, 0, int_dhx942_dh, g, BIGNUM),
    KRVN_ASN1_TT(0, 0, int_dhx942_dh, q, BIGNUM),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, int_dhx942_dh, j, BIGNUM),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, int_dhx942_dh, vparams, int_dhvparams),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(int_dhx942_dh, int_dhx942_dh, kDhx942Fields, nullptr)

extern "C" {

// The caller's key is replaced only once the new one decoded.
DH *d2i_DHparams(DH **a, const unsigned char **in, long len) {
  DH *dh = krvn::asn1::item_d2i<DH>(nullptr, in, len, DHparams_it());
  if (dh != nullptr && a != nullptr) {
    DH_free(*a);
    *a = dh;
  }
  return dh;
}

int i2d_DHparams(const DH *a, unsigned char **out) {
  return krvn::asn1::item_i2d(a, out, DHparams_it());
}

DH *d2i_DHxparams(DH **a, const unsigned char **in, long len) {
  int_dhx942_dh *dhx = krvn::asn1::item_d2i<int_dhx942_dh>(nullptr, in, len, int_dhx942_dh_it());
  if (dhx == nullptr) return nullptr;
  DH *dh = DH_new();
  bool ok = dh != nullptr;
  if (ok && dhx->vparams != nullptr) {
    const ASN1_BIT_STRING *seed = dhx->vparams->seed;
    const BN_ULONG counter = BN_get_word(dhx->vparams->counter);
    ok = krvn_ffc_params_set_validate_params(&dh->params, seed->data,
                                             static_cast<size_t>(seed->length),
                                             static_cast<int>(counter)) != 0;
  }
  if (ok) {
    DH_set0_pqg(dh, dhx->p, dhx->q, dhx->g);
    krvn_ffc_params_set0_j(&dh->params, dhx->j);
    dhx->p = dhx->q = dhx->g = dhx->j = nullptr;
    dh->flags = (dh->flags & ~DH_FLAG_TYPE_MASK) | DH_FLAG_TYPE_DHX;
  } else {
    DH_free(dh);
    dh = nullptr;
  }
  krvn::asn1::item_free(dhx, int_dhx942_dh_it());
  if (dh != nullptr && a != nullptr) {
    DH_free(*a);
    *a = dh;
  }
  return dh;
}

int i2d_DHxparams(const DH *dh, unsigned char **out) {
  const FFC_PARAMS *params = &dh->params;
  int_dhx942_dh dhx{params->p, params->g, params->q, params->j, nullptr};
  int_dhvparams dhv{nullptr, nullptr};
  ASN1_BIT_STRING seed{};
  BIGNUM *counter = nullptr;
  if (params->pcounter != -1 && params->seed != nullptr && params->seedlen != 0) {
    // Whole bytes: no trailing zero bits are trimmed from the seed.
    seed.type = V_ASN1_BIT_STRING;
    seed.data = params->seed;
    seed.length = static_cast<int32_t>(params->seedlen);
    seed.flags = ASN1_STRING_FLAG_BITS_LEFT;
    counter = BN_new();
    if (counter == nullptr || BN_set_word(counter, static_cast<BN_ULONG>(params->pcounter)) == 0) {
      BN_free(counter);
      return -1;
    }
    dhv.seed = &seed;
    dhv.counter = counter;
    dhx.vparams = &dhv;
  }
  const int ret = krvn::asn1::item_i2d(&dhx, out, int_dhx942_dh_it());
  BN_free(counter);
  return ret;
}

DH *DHparams_dup(const DH *dh) {
  DH *ret = krvn_dh_new_ex(dh->libctx);
  if (ret == nullptr) return nullptr;
  if (krvn_ffc_params_copy(&ret->params, &dh->params) == 0) {
    DH_free(ret);
    return nullptr;
  }
  // With q the private length follows from it; without, it is part of
  // the parameters.
  if (dh->params.q == nullptr) ret->length = dh->length;
  ret->dirty_cnt++;
  return ret;
}

}  // extern "C"
