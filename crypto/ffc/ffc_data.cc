// The domain-parameter record to and from parameter arrays, and its text
// form.
#include <cstddef>
#include <cstdint>

#include "include/internal/ffc.h"
#include "include/internal/params.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/params.h"

namespace {

// Moves a finite-field parameter record into and out of parameter arrays, prints it as text, and
// transfers a key's public and private values the same way. Both directions use the key strings
// below, so an entry is read back under the name it was written with. A key absent from the array
// is no error when reading, and null numbers, seeds and digest texts are skipped when writing.
// Reading applies a named group first and the explicit numbers after it, so these replace the
// group's.
constexpr const char *kP = "p";
constexpr const char *kQ = "q";
constexpr const char *kG = "g";
constexpr const char *kJ = "j";
constexpr const char *kGindex = "gindex";
constexpr const char *kPcounter = "pcounter";
constexpr const char *kHindex = "hindex";
constexpr const char *kSeed = "seed";
constexpr const char *kGroup = "group";
constexpr const char *kValidatePq = "validate-pq";
constexpr const char *kValidateG = "validate-g";
constexpr const char *kValidateLegacy = "validate-legacy";
constexpr const char *kDigest = "digest";
constexpr const char *kProperties = "properties";

constexpr int kMaxIndent = 128;
constexpr int kSeedBytesPerLine = 15;

struct FlagName {
  const char *key;
  unsigned int bit;
};

// Each of these flag bits travels as an integer entry of its own, written as 0 or 1. The reading
// and the writing loop both walk this table, so a new row takes effect in both.
constexpr FlagName kFlagNames[] = {
    {kValidatePq, FFC_PARAM_FLAG_VALIDATE_PQ},
    {kValidateG, FFC_PARAM_FLAG_VALIDATE_G},
    {kValidateLegacy, FFC_PARAM_FLAG_VALIDATE_LEGACY},
};

// The data of a UTF-8 string record, null for any other record.
const char *utf8_of(const KRVN_PARAM *prm) {
  if (prm->data_type != KRVN_PARAM_UTF8_STRING) return nullptr;
  return static_cast<const char *>(prm->data);
}

bool read_number(const KRVN_PARAM *params, const char *key, BIGNUM **out) {
  const KRVN_PARAM *prm = KRVN_PARAM_locate_const(params, key);
  return prm == nullptr || KRVN_PARAM_get_BN(prm, out) != 0;
}

// An absent key succeeds and keeps the value already in *out, such as the -1 that
// krvn_ffc_params_init gives pcounter.
bool read_int(const KRVN_PARAM *params, const char *key, int32_t *out) {
  const KRVN_PARAM *prm = KRVN_PARAM_locate_const(params, key);
  if (prm == nullptr) return true;
  int v = 0;
  if (KRVN_PARAM_get_int(prm, &v) == 0) return false;
  *out = v;
  return true;
}

// Writes straight into the record as it goes, so after a failure the fields already read stay
// changed. Only j is held back in the caller's pointer, to be freed with the other numbers.
bool read_rest(FFC_PARAMS *ffc, const KRVN_PARAM *params, BIGNUM **j) {
  if (!read_int(params, kGindex, &ffc->gindex) || !read_int(params, kPcounter, &ffc->pcounter) ||
      !read_number(params, kJ, j) || !read_int(params, kHindex, &ffc->h)) {
    return false;
  }
  const KRVN_PARAM *prm = KRVN_PARAM_locate_const(params, kSeed);
  if (prm != nullptr && (prm->data_type != KRVN_PARAM_OCTET_STRING ||
                         !krvn_ffc_params_set_seed(ffc, static_cast<const unsigned char *>(prm->data),
                                                   prm->data_size))) {
    return false;
  }
  for (const FlagName &f : kFlagNames) {
    int32_t on = 0;
    // read_int would report an absent key as success with on still 0, and the flag would be
    // cleared; this test leaves the flag as the record had it.
    if (KRVN_PARAM_locate_const(params, f.key) == nullptr) continue;
    if (!read_int(params, f.key, &on)) return false;
    krvn_ffc_params_enable_flags(ffc, f.bit, on);
  }
  prm = KRVN_PARAM_locate_const(params, kDigest);
  if (prm != nullptr) {
    const char *name = utf8_of(prm);
    const char *props = nullptr;
    // Properties are looked at only beside a digest. An absent entry passes null, which clears the
    // record's old properties; one that is not UTF-8 fails the read.
    const KRVN_PARAM *pp = KRVN_PARAM_locate_const(params, kProperties);
    if (name == nullptr || (pp != nullptr && (props = utf8_of(pp)) == nullptr) ||
        !krvn_ffc_set_digest(ffc, name, props)) {
      return false;
    }
  }
  return true;
}

int print_seed(BIO *bp, const FFC_PARAMS *ffc, int indent) {
  if (BIO_indent(bp, indent, kMaxIndent) == 0 || BIO_puts(bp, "seed:") <= 0) return 0;
  for (uint32_t i = 0; i < ffc->seedlen; i++) {
    // A line break comes before bytes 0, 15, 30 and so on, so a 20-byte seed prints as 15 bytes
    // and then 5.
    if (i % kSeedBytesPerLine == 0 &&
        (BIO_puts(bp, "\n") <= 0 || BIO_indent(bp, indent + 4, kMaxIndent) == 0)) {
      return 0;
    }
    if (BIO_printf(bp, "%02x%s", ffc->seed[i], i + 1 == ffc->seedlen ? "" : ":") <= 0) return 0;
  }
  return BIO_puts(bp, "\n") > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int krvn_ffc_params_todata(const FFC_PARAMS *ffc, KRVN_PARAM_BLD *bld, KRVN_PARAM *params) {
  const BIGNUM *numbers[] = {ffc->p, ffc->q, ffc->g, ffc->j};
  static constexpr const char *const keys[] = {kP, kQ, kG, kJ};
  for (int i = 0; i < 4; i++) {
    if (numbers[i] != nullptr &&
        krvn_param_build_set_bn(bld, params, keys[i], numbers[i]) == 0) {
      return 0;
    }
  }
  if (krvn_param_build_set_int(bld, params, kGindex, ffc->gindex) == 0 ||
      krvn_param_build_set_int(bld, params, kPcounter, ffc->pcounter) == 0 ||
      krvn_param_build_set_int(bld, params, kHindex, ffc->h) == 0) {
    return 0;
  }
  if (ffc->seed != nullptr &&
      krvn_param_build_set_octet_string(bld, params, kSeed, ffc->seed, ffc->seedlen) == 0) {
    return 0;
  }
  // The group name goes out beside the numbers, not in place of them. A nid that matches no row of
  // the group table gives a null name and fails the export.
  if (ffc->nid != 0) {
    const char *name = krvn_ffc_named_group_name(krvn_ffc_named_group_by_nid(ffc->nid));
    if (name == nullptr || krvn_param_build_set_utf8_string(bld, params, kGroup, name) == 0) {
      return 0;
    }
  }
  for (const FlagName &f : kFlagNames) {
    if (krvn_param_build_set_int(bld, params, f.key, (ffc->flags & f.bit) != 0 ? 1 : 0) == 0) {
      return 0;
    }
  }
  if (ffc->mdname != nullptr &&
      krvn_param_build_set_utf8_string(bld, params, kDigest, ffc->mdname) == 0) {
    return 0;
  }
  if (ffc->mdprops != nullptr &&
      krvn_param_build_set_utf8_string(bld, params, kProperties, ffc->mdprops) == 0) {
    return 0;
  }
  return 1;
}

int krvn_ffc_params_fromdata(FFC_PARAMS *ffc, const KRVN_PARAM *params) {
  if (ffc == nullptr) return 0;
  const KRVN_PARAM *prm = KRVN_PARAM_locate_const(params, kGroup);
  if (prm != nullptr) {
    const char *name = utf8_of(prm);
    if (name == nullptr ||
        krvn_ffc_named_group_set(ffc, krvn_ffc_name_to_dh_named_group(name)) == 0) {
      return 0;
    }
  }
  // Explicit numbers are collected in locals, so when a later read fails they can be freed while
  // the record's own p, q, g and j stay as the group step left them.
  BIGNUM *p = nullptr, *q = nullptr, *g = nullptr, *j = nullptr;
  if (!read_number(params, kP, &p) || !read_number(params, kQ, &q) ||
      !read_number(params, kG, &g) || !read_rest(ffc, params, &j)) {
    BN_free(p);
    BN_free(q);
    BN_free(g);
    BN_free(j);
    return 0;
  }
  // From here the record owns the numbers. A null p, q or g keeps what is in place, for instance
  // the group's, while a null j drops the old j.
  krvn_ffc_params_set0_pqg(ffc, p, q, g);
  krvn_ffc_params_set0_j(ffc, j);
  return 1;
}

int krvn_ffc_params_print(BIO *bp, const FFC_PARAMS *ffc, int indent) {
  if (ASN1_bn_print(bp, "prime P:", ffc->p, nullptr, indent) == 0 ||
      ASN1_bn_print(bp, "generator G:", ffc->g, nullptr, indent) == 0 ||
      (ffc->q != nullptr && ASN1_bn_print(bp, "subgroup order Q:", ffc->q, nullptr, indent) == 0) ||
      (ffc->j != nullptr && ASN1_bn_print(bp, "subgroup factor:", ffc->j, nullptr, indent) == 0)) {
    return 0;
  }
  if (ffc->seed != nullptr && print_seed(bp, ffc, indent) == 0) return 0;
  if (ffc->pcounter != -1 && (BIO_indent(bp, indent, kMaxIndent) == 0 ||
                              BIO_printf(bp, "counter: %d\n", ffc->pcounter) <= 0)) {
    return 0;
  }
  return 1;
}

}  // extern "C"

// ---- The public and private values of a DH or DSA key ----

namespace {

constexpr const char *kPub = "pub";
constexpr const char *kPriv = "priv";

}  // namespace

extern "C" {

// With include_private 0 a private entry in the array is ignored and *priv comes back null. The
// outputs are overwritten without being freed, so they must not own anything on entry. On success
// the caller owns what was set.
int krvn_ffc_key_values_fromdata(const KRVN_PARAM *params, int include_private, BIGNUM **pub,
                                 BIGNUM **priv) {
  *pub = nullptr;
  *priv = nullptr;
  const KRVN_PARAM *prm = include_private ? KRVN_PARAM_locate_const(params, kPriv) : nullptr;
  if (prm != nullptr) {
    // The private value lives in secure memory from its first byte.
    *priv = BN_secure_new();
    if (*priv == nullptr || KRVN_PARAM_get_BN(prm, priv) == 0) {
      BN_clear_free(*priv);
      *priv = nullptr;
      return 0;
    }
  }
  if (!read_number(params, kPub, pub)) {
    // The private value may have been read by now, so a bad public one has to release it, with the
    // free that wipes.
    BN_clear_free(*priv);
    *priv = nullptr;
    return 0;
  }
  return 1;
}

int krvn_ffc_key_values_todata(KRVN_PARAM_BLD *bld, KRVN_PARAM *params, const BIGNUM *pub, const BIGNUM *priv,
                               int include_private) {
  if (include_private != 0 && priv != nullptr && krvn_param_build_set_bn(bld, params, kPriv, priv) == 0) return 0;
  return pub == nullptr || krvn_param_build_set_bn(bld, params, kPub, pub) != 0 ? 1 : 0;
}

}  // extern "C"
