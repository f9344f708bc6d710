// The built-in named finite-field groups (RFC 7919, RFC 3526, RFC 5114) and
// the lookups over them; the numbers are the big-number module's static data.
#include <cstdint>

#include "include/internal/bn_prime.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto_str.h"

// Holds the table of built-in groups and finds a row by name, by uid or by the numbers themselves.
// A lookup returns a pointer into the static table or null, and the accessors turn that null into
// null or 0, so calls can be chained without a check between them. For its numbers a row stores
// just an index, which numbers_of resolves through the big-number module. krvn_ffc_named_group_set
// puts a group's numbers and key length into a parameter record.
struct dh_named_group_st {
  const char *name;
  int32_t uid;
  int32_t nbits;
  // krvn_ffc_generate_private_key takes this as the bit length when its caller gives none; 0 means
  // no preset length.
  int32_t keylength;
  // Which static numbers are the group's (see krvn_bn_get0_ffc_group).
  int32_t numbers;
};

namespace {

// Searched top to bottom, first match wins.
constexpr DH_NAMED_GROUP kGroups[] = {
    {"ffdhe2048", 1126, 2048, 225, 0},   {"ffdhe3072", 1127, 3072, 275, 1},
    {"ffdhe4096", 1128, 4096, 325, 2},   {"ffdhe6144", 1129, 6144, 375, 3},
    {"ffdhe8192", 1130, 8192, 400, 4},   {"modp_1536", 1212, 1536, 200, 5},
    {"modp_2048", 1213, 2048, 225, 6},   {"modp_3072", 1214, 3072, 275, 7},
    {"modp_4096", 1215, 4096, 325, 8},   {"modp_6144", 1216, 6144, 375, 9},
    {"modp_8192", 1217, 8192, 400, 10},  {"dh_1024_160", 1, 1024, 0, 11},
    {"dh_2048_224", 2, 2048, 0, 12},     {"dh_2048_256", 3, 2048, 0, 13},
};

struct Numbers {
  const BIGNUM *p, *q, *g;
};

Numbers numbers_of(const DH_NAMED_GROUP &group) {
  Numbers n{};
  krvn_bn_get0_ffc_group(group.numbers, &n.p, &n.q, &n.g);
  return n;
}

}  // namespace

extern "C" {

const DH_NAMED_GROUP *krvn_ffc_name_to_dh_named_group(const char *s) {
  for (const DH_NAMED_GROUP &group : kGroups) {
    if (KORVANE_strcasecmp(group.name, s) == 0) return &group;
  }
  return nullptr;
}

const DH_NAMED_GROUP *krvn_ffc_named_group_by_nid(int nid) {
  for (const DH_NAMED_GROUP &group : kGroups) {
    if (group.uid == nid) return &group;
  }
  return nullptr;
}

// A null q matches whatever q the row has; a q that is given must match along with p and g.
const DH_NAMED_GROUP *krvn_ffc_numbers_to_dh_named_group(const BIGNUM *p, const BIGNUM *q,
                                                         const BIGNUM *g) {
  for (const DH_NAMED_GROUP &group : kGroups) {
    const Numbers n = numbers_of(group);
    if (BN_cmp(n.p, p) == 0 && BN_cmp(n.g, g) == 0 && (q == nullptr || BN_cmp(n.q, q) == 0)) {
      return &group;
    }
  }
  return nullptr;
}

const char *krvn_ffc_named_group_name(const DH_NAMED_GROUP *group) {
  return group != nullptr ? group->name : nullptr;
}

int krvn_ffc_named_group_get_uid(const DH_NAMED_GROUP *group) {
  return group != nullptr ? group->uid : 0;
}

int krvn_ffc_named_group_get_keylength(const DH_NAMED_GROUP *group) {
  return group != nullptr ? group->keylength : 0;
}

const BIGNUM *krvn_ffc_named_group_get_q(const DH_NAMED_GROUP *group) {
  return group != nullptr ? numbers_of(*group).q : nullptr;
}

int krvn_ffc_named_group_set(FFC_PARAMS *ffc, const DH_NAMED_GROUP *group) {
  if (ffc == nullptr || group == nullptr) return 0;
  const Numbers n = numbers_of(*group);
  // Static numbers: the record may hold them, freeing them releases nothing.
  krvn_ffc_params_set0_pqg(ffc, const_cast<BIGNUM *>(n.p), const_cast<BIGNUM *>(n.q),
                           const_cast<BIGNUM *>(n.g));
  ffc->keylength = group->keylength;
  // While nid is 0, krvn_ffc_params_todata writes the numbers without a group name.
  ffc->nid = 0;
  return 1;
}

}  // extern "C"
