// The finite-field domain-parameter record: its life, setters, copy and
// comparison.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

// Static numbers (the named groups') are shared; anything else is duplicated.
// The old value is dropped only once the new one exists.
bool copy_number(BIGNUM **dst, const BIGNUM *src) {
  BIGNUM *v = nullptr;
  if (src != nullptr) {
    if (BN_get_flags(src, BN_FLG_STATIC_DATA) != 0 && BN_get_flags(src, BN_FLG_MALLOCED) == 0) {
      v = const_cast<BIGNUM *>(src);
    } else if ((v = BN_dup(src)) == nullptr) {
      return false;
    }
  }
  BN_clear_free(*dst);
  *dst = v;
  return true;
}

// A null text clears; a failed copy leaves *dst alone.
bool replace_text(char **dst, const char *src) {
  char *v = nullptr;
  if (src != nullptr && (v = KRVN_strdup(src)) == nullptr) return false;
  KRVN_free(*dst);
  *dst = v;
  return true;
}

}  // namespace

extern "C" {

// Overwrites without freeing, so it is for raw memory or an emptied record; a filled one goes
// through krvn_ffc_params_cleanup. The counter starts at -1 because 0 is a real counter.
void krvn_ffc_params_init(FFC_PARAMS *params) {
  std::memset(params, 0, sizeof(*params));
  params->pcounter = -1;
  params->gindex = FFC_UNVERIFIABLE_GINDEX;
  params->flags = FFC_PARAM_FLAG_VALIDATE_ALL;
}

// Ends in init, so the pointers are null again and the record can be refilled or cleaned up a
// second time. The record's own memory is not freed.
void krvn_ffc_params_cleanup(FFC_PARAMS *params) {
  BN_free(params->p);
  BN_free(params->q);
  BN_free(params->g);
  BN_free(params->j);
  KRVN_free(params->seed);
  KRVN_free(params->mdname);
  KRVN_free(params->mdprops);
  krvn_ffc_params_init(params);
}

// Takes ownership of the numbers passed. A null argument leaves its slot alone, so this cannot
// clear one, and passing the pointer a slot already holds does not free it.
void krvn_ffc_params_set0_pqg(FFC_PARAMS *params, BIGNUM *p, BIGNUM *q, BIGNUM *g) {
  BIGNUM **slots[] = {&params->p, &params->q, &params->g};
  BIGNUM *vals[] = {p, q, g};
  for (int i = 0; i < 3; i++) {
    if (vals[i] == nullptr) continue;
    if (*slots[i] != vals[i]) BN_free(*slots[i]);
    *slots[i] = vals[i];
  }
}

// Lends the record's own pointers; they go stale once the record replaces or frees its numbers.
void krvn_ffc_params_get0_pqg(const FFC_PARAMS *params, const BIGNUM **p, const BIGNUM **q,
                              const BIGNUM **g) {
  if (p != nullptr) *p = params->p;
  if (q != nullptr) *q = params->q;
  if (g != nullptr) *g = params->g;
}

// Unlike the setter for p, q and g, this one stores a null and so drops the old number.
void krvn_ffc_params_set0_j(FFC_PARAMS *params, BIGNUM *j) {
  if (params->j != j) BN_free(params->j);
  params->j = j;
}

int krvn_ffc_params_set_seed(FFC_PARAMS *params, const unsigned char *seed, size_t seedlen) {
  // Generation from the record's own seed hands the same pointer back, and freeing it before the
  // copy would destroy the source. The length argument is ignored in this case.
  if (params->seed != nullptr && params->seed == seed) return 1;
  KRVN_free(params->seed);
  params->seed = nullptr;
  params->seedlen = 0;
  // Null or empty input has cleared the seed by now and counts as success.
  if (seed == nullptr || seedlen == 0) return 1;
  if ((params->seed = static_cast<unsigned char *>(KRVN_memdup(seed, seedlen))) == nullptr) {
    return 0;
  }
  params->seedlen = static_cast<uint32_t>(seedlen);
  return 1;
}

int krvn_ffc_params_set_validate_params(FFC_PARAMS *params, const unsigned char *seed,
                                        size_t seedlen, int counter) {
  if (!krvn_ffc_params_set_seed(params, seed, seedlen)) return 0;
  params->pcounter = counter;
  return 1;
}

void krvn_ffc_params_get_validate_params(const FFC_PARAMS *params, unsigned char **seed,
                                         size_t *seedlen, int *pcounter) {
  if (seed != nullptr) *seed = params->seed;
  if (seedlen != nullptr) *seedlen = params->seedlen;
  if (pcounter != nullptr) *pcounter = params->pcounter;
}

void krvn_ffc_params_set_gindex(FFC_PARAMS *params, int index) { params->gindex = index; }
void krvn_ffc_params_set_pcounter(FFC_PARAMS *params, int index) { params->pcounter = index; }
void krvn_ffc_params_set_h(FFC_PARAMS *params, int index) { params->h = index; }
void krvn_ffc_params_set_flags(FFC_PARAMS *params, unsigned int flags) { params->flags = flags; }

void krvn_ffc_params_enable_flags(FFC_PARAMS *params, unsigned int flags, int enable) {
  if (enable != 0) {
    params->flags |= flags;
  } else {
    params->flags &= ~flags;
  }
}

// Both texts are copied before the old name is freed, so a failure leaves both fields as they
// were, and alg may be the record's own mdname. A null alg or props clears its field.
int krvn_ffc_set_digest(FFC_PARAMS *params, const char *alg, const char *props) {
  char *name = nullptr;
  if (alg != nullptr && (name = KRVN_strdup(alg)) == nullptr) return 0;
  if (!replace_text(&params->mdprops, props)) {
    KRVN_free(name);
    return 0;
  }
  KRVN_free(params->mdname);
  params->mdname = name;
  return 1;
}

// A failure returns 0 with the fields copied up to then already replaced, so dst still needs
// krvn_ffc_params_cleanup.
int krvn_ffc_params_copy(FFC_PARAMS *dst, const FFC_PARAMS *src) {
  if (!copy_number(&dst->p, src->p) || !copy_number(&dst->g, src->g) ||
      !copy_number(&dst->q, src->q) || !copy_number(&dst->j, src->j) ||
      !krvn_ffc_set_digest(dst, src->mdname, src->mdprops)) {
    return 0;
  }
  KRVN_free(dst->seed);
  dst->seed = nullptr;
  dst->seedlen = src->seedlen;
  if (src->seed != nullptr &&
      (dst->seed = static_cast<unsigned char *>(KRVN_memdup(src->seed, src->seedlen))) ==
          nullptr) {
    return 0;
  }
  dst->nid = src->nid;
  dst->pcounter = src->pcounter;
  dst->h = src->h;
  dst->gindex = src->gindex;
  dst->flags = src->flags;
  dst->keylength = src->keylength;
  return 1;
}

// Returns 1 for equal, the reverse of BN_cmp's convention. The seed, counter, flags and j are not
// compared.
int krvn_ffc_params_cmp(const FFC_PARAMS *a, const FFC_PARAMS *b, int ignore_q) {
  return BN_cmp(a->p, b->p) == 0 && BN_cmp(a->g, b->g) == 0 &&
         (ignore_q != 0 || BN_cmp(a->q, b->q) == 0);
}

}  // extern "C"
