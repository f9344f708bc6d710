// Groups from parameter arrays, named or explicit (explicit ones that
// describe a built-in curve become that curve), encoding settings applied to
// a group, and a group exported as parameters.
#include "crypto/ec/ec_local.h"
#include "include/internal/ec.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Fields wider than this are refused before any arithmetic runs on them.
constexpr int kMaxFieldBits = 661;

// Builds a built-in curve from its name, then applies the caller's settings on top. Once the group
// exists, a bad setting frees it, so the caller gets either a fully configured group that it owns
// or null.
EC_GROUP *group_by_name(const KRVN_PARAM *group_param, const KRVN_PARAM params[],
                        KRVN_LIB_CTX *libctx, const char *propq) {
  // A "group" parameter of another type ends here with null and no reason raised by this function,
  // unlike an unknown name.
  if (group_param->data_type != KRVN_PARAM_UTF8_STRING &&
      group_param->data_type != KRVN_PARAM_UTF8_PTR)
    return nullptr;
  const char *name = nullptr;
  if (!KRVN_PARAM_get_utf8_string_ptr(group_param, &name)) return nullptr;
  const int nid = krvn_ec_curve_name2nid(name);
  if (nid == 0) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_CURVE);
    return nullptr;
  }
  EC_GROUP *group = EC_GROUP_new_by_curve_name_ex(libctx, propq, nid);
  if (group == nullptr) return nullptr;
  if (!krvn_ec_group_set_params(group, params)) goto err;
  // Lets a named group keep the record that it first came as explicit parameters. The flag is
  // reduced to 0 or 1: a value of 5 is stored as 1, and 0 or -1 as 0.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "decoded-from-explicit")) {
    int decoded = 0;
    if (!KRVN_PARAM_get_int(p, &decoded)) {
      ERR_raise(ERR_LIB_EC, EC_R_WRONG_CURVE_PARAMETERS);
      goto err;
    }
    group->decoded_from_explicit_params = decoded > 0 ? 1 : 0;
  }
  return group;
err:
  EC_GROUP_free(group);
  return nullptr;
}

// A named parameter read into n, or the reason raised.
bool read_bn(const KRVN_PARAM params[], const char *key, BIGNUM *n, int reason) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  // A missing parameter and an unreadable one raise the same reason, which the caller picks for
  // the key.
  if (p == nullptr || !KRVN_PARAM_get_BN(p, &n)) {
    ERR_raise(ERR_LIB_EC, reason);
    return false;
  }
  return true;
}

// The field's curve from "field-type", "p", "a" and "b"; *field_bits is the
// prime's length or the polynomial's degree.
EC_GROUP *explicit_curve(const KRVN_PARAM params[], BN_CTX *bnctx, int *field_bits) {
  // Needs a BN_CTX frame opened by the caller, since p, a and b are taken from it and stay valid
  // until the caller ends it. A missing or mistyped field type is an invalid field, while a
  // readable but unknown one is an unsupported field.
  const KRVN_PARAM *ft = KRVN_PARAM_locate_const(params, "field-type");
  if (ft == nullptr || ft->data_type != KRVN_PARAM_UTF8_STRING || ft->data == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_FIELD);
    return nullptr;
  }
  const char *kind = static_cast<const char *>(ft->data);
  const bool prime = KORVANE_strcasecmp(kind, "prime-field") == 0;
  if (!prime && KORVANE_strcasecmp(kind, "characteristic-two-field") != 0) {
    ERR_raise(ERR_LIB_EC, EC_R_UNSUPPORTED_FIELD);
    return nullptr;
  }
  BIGNUM *p = BN_CTX_get(bnctx), *a = BN_CTX_get(bnctx), *b = BN_CTX_get(bnctx);
  // Testing only the last number relies on BN_CTX_get continuing to fail once it has failed.
  if (b == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return nullptr;
  }
  // The order decides which reason is raised when several are missing: a, then b, then p.
  if (!read_bn(params, "a", a, EC_R_INVALID_A) || !read_bn(params, "b", b, EC_R_INVALID_B) ||
      !read_bn(params, "p", p, EC_R_INVALID_P))
    return nullptr;
  EC_GROUP *group = nullptr;
  if (prime) {
    if (BN_is_negative(p) || BN_is_zero(p)) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_P);
      return nullptr;
    }
    // A prime of 661 bits passes and one of 662 is refused, before the group is built from it.
    if (BN_num_bits(p) > kMaxFieldBits) {
      ERR_raise(ERR_LIB_EC, EC_R_FIELD_TOO_LARGE);
      return nullptr;
    }
    group = EC_GROUP_new_curve_GFp(p, a, b, bnctx);
    *field_bits = BN_num_bits(p);
  } else {
    group = EC_GROUP_new_curve_GF2m(p, a, b, bnctx);
    // Here the degree is read from the built group, so a refusal has to free that group first.
    if (group != nullptr && EC_GROUP_get_degree(group) > kMaxFieldBits) {
      EC_GROUP_free(group);
      ERR_raise(ERR_LIB_EC, EC_R_FIELD_TOO_LARGE);
      return nullptr;
    }
    if (group != nullptr) *field_bits = EC_GROUP_get_degree(group);
  }
  // Covers both branches, adding an EC reason above whatever the constructor raised.
  if (group == nullptr) ERR_raise(ERR_LIB_EC, ERR_R_EC_LIB);
  return group;
}

// The built-in group that the explicit one describes, or null when it
// describes none; *failed tells the two nulls apart.
EC_GROUP *builtin_twin(const EC_GROUP *group, const EC_POINT *gen, const BIGNUM *order,
                       bool had_seed, KRVN_LIB_CTX *libctx, const char *propq, BN_CTX *bnctx,
                       bool *failed) {
  EC_GROUP *named = nullptr;
  *failed = !krvn_ec_group_builtin_twin(group, gen, order, had_seed ? 1 : 0, libctx, propq, bnctx, &named);
  if (*failed) ERR_raise(ERR_LIB_EC, EC_R_INVALID_NAMED_GROUP_CONVERSION);
  return named;
}

// Builds the group in dependency order: curve, seed, generator, order, cofactor. Only then can it
// be compared with the built-in curves. "point-format" is not read on this path; the form comes
// from the generator's own encoding.
EC_GROUP *group_from_explicit(const KRVN_PARAM params[], KRVN_LIB_CTX *libctx,
                              const char *propq) {
  BN_CTX *bnctx = BN_CTX_new_ex(libctx);
  if (bnctx == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_BN_LIB);
    return nullptr;
  }
  BN_CTX_start(bnctx);
  // Declared up here because the jumps to done may not cross an initialisation in the same scope.
  EC_GROUP *group = nullptr, *named = nullptr;
  EC_POINT *gen = nullptr;
  BIGNUM *order = nullptr, *cofactor = nullptr;
  const KRVN_PARAM *seed = nullptr, *p = nullptr;
  const unsigned char *gen_bytes = nullptr;
  bool ok = false, failed = false;
  int field_bits = 0;

  if ((group = explicit_curve(params, bnctx, &field_bits)) == nullptr) goto done;
  if ((seed = KRVN_PARAM_locate_const(params, "seed")) != nullptr) {
    // An empty seed is accepted without being stored, yet it still counts as a seed when the
    // built-in curves are searched below.
    if (seed->data_type != KRVN_PARAM_OCTET_STRING ||
        (seed->data_size != 0 &&
         EC_GROUP_set_seed(group, static_cast<const unsigned char *>(seed->data),
                           seed->data_size) == 0)) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_SEED);
      goto done;
    }
  }
  p = KRVN_PARAM_locate_const(params, "generator");
  if (p == nullptr || p->data_type != KRVN_PARAM_OCTET_STRING || p->data == nullptr ||
      p->data_size == 0) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_GENERATOR);
    goto done;
  }
  gen_bytes = static_cast<const unsigned char *>(p->data);
  // The first byte without its low bit is the conversion form: 02 and 03 both give 2, compressed,
  // and 04 gives 4, uncompressed. Reading it depends on the size test above.
  EC_GROUP_set_point_conversion_form(group, static_cast<point_conversion_form_t>(gen_bytes[0] & ~1));
  if ((gen = EC_POINT_new(group)) == nullptr ||
      !EC_POINT_oct2point(group, gen, gen_bytes, p->data_size, bnctx)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_GENERATOR);
    goto done;
  }
  if ((order = BN_CTX_get(bnctx)) == nullptr ||
      !read_bn(params, "order", order, EC_R_INVALID_GROUP_ORDER))
    goto done;
  // By Hasse's bound a curve has at most q + 1 + 2√q points, so its order needs at most one bit
  // more than the field. For the 5-bit prime 31 that is 43 points, which takes 6 bits.
  if (BN_is_negative(order) || BN_is_zero(order) || BN_num_bits(order) > field_bits + 1) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_GROUP_ORDER);
    goto done;
  }
  // The cofactor is optional. When it is absent, EC_GROUP_set_generator receives null; when it is
  // present but unreadable, the whole group is refused.
  if (KRVN_PARAM_locate_const(params, "cofactor") != nullptr &&
      ((cofactor = BN_CTX_get(bnctx)) == nullptr ||
       !read_bn(params, "cofactor", cofactor, EC_R_INVALID_COFACTOR)))
    goto done;
  if (!EC_GROUP_set_generator(group, gen, order, cofactor)) {
    ERR_raise(ERR_LIB_EC, EC_R_INVALID_GENERATOR);
    goto done;
  }

  named = builtin_twin(group, gen, order, seed != nullptr, libctx, propq, bnctx, &failed);
  // Must be tested before named, because null there also means that no built-in curve matched.
  if (failed) goto done;
  if (named != nullptr) {
    // The built-in group takes the place of the explicit one, which is no longer needed. The
    // generator made for the old group is still freed below, through the method it carries itself.
    EC_GROUP_free(group);
    group = named;
  } else {
    // A curve of no name cannot be asked to encode as one.
    if (const KRVN_PARAM *enc = KRVN_PARAM_locate_const(params, "encoding")) {
      int id = 0;
      if (!krvn_ec_encoding_param2id(enc, &id) || id == 1) {
        ERR_raise(ERR_LIB_EC, EC_R_INVALID_ENCODING);
        goto done;
      }
    }
    // Flag 0 selects explicit encoding, and it is set whether or not the "encoding" parameter was
    // given.
    EC_GROUP_set_asn1_flag(group, 0);
  }
  // Set on either outcome, so a group replaced by its built-in twin still shows that it arrived as
  // explicit parameters.
  group->decoded_from_explicit_params = 1;
  ok = true;
// Success and failure both leave through here once the context exists. Only ok keeps the group
// alive; the numbers go back with BN_CTX_end before the context itself is freed.
done:
  if (!ok) {
    EC_GROUP_free(group);
    group = nullptr;
  }
  EC_POINT_free(gen);
  BN_CTX_end(bnctx);
  BN_CTX_free(bnctx);
  return group;
}

}  // namespace

extern "C" {

// Applies point format, encoding and seed in that order, leaving a setting alone when its
// parameter is absent. A failure does not undo the settings already applied, so a caller should
// drop the group on 0, as group_by_name does.
int krvn_ec_group_set_params(EC_GROUP *group, const KRVN_PARAM params[]) {
  int id = 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "point-format")) {
    if (!krvn_ec_pt_format_param2id(p, &id)) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_FORM);
      return 0;
    }
    EC_GROUP_set_point_conversion_form(group, static_cast<point_conversion_form_t>(id));
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "encoding")) {
    if (!krvn_ec_encoding_param2id(p, &id)) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_FORM);
      return 0;
    }
    EC_GROUP_set_asn1_flag(group, id);
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "seed")) {
    // An empty seed is handed on to EC_GROUP_set_seed here, whereas group_from_explicit skips that
    // call.
    if (p->data_type != KRVN_PARAM_OCTET_STRING ||
        EC_GROUP_set_seed(group, static_cast<const unsigned char *>(p->data), p->data_size) ==
            0) {
      ERR_raise(ERR_LIB_EC, EC_R_INVALID_SEED);
      return 0;
    }
  }
  return 1;
}

EC_GROUP *EC_GROUP_new_from_params(const KRVN_PARAM params[], KRVN_LIB_CTX *libctx,
                                   const char *propq) {
  // The mere presence of "group" picks the named path. If the name then fails, the explicit
  // parameters are not tried.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "group"))
    return group_by_name(p, params, libctx, propq);
  return group_from_explicit(params, libctx, propq);
}

KRVN_PARAM *EC_GROUP_to_params(const EC_GROUP *group, KRVN_LIB_CTX *libctx, const char *propq,
                               BN_CTX *bnctx) {
  BN_CTX *ctx_new = nullptr;
  // ctx_new stays null when the caller lent a context, so the free at the end releases only a
  // context made here.
  if (bnctx == nullptr && (bnctx = ctx_new = BN_CTX_new_ex(libctx)) == nullptr) return nullptr;
  KRVN_PARAM *params = nullptr;
  unsigned char *genbuf = nullptr;
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  BN_CTX_start(bnctx);
  // The array is built before the number frame is ended and genbuf is freed, as the builder may
  // still refer to both.
  if (bld != nullptr && krvn_ec_group_todata(group, bld, nullptr, libctx, propq, bnctx, &genbuf))
    params = KRVN_PARAM_BLD_to_param(bld);
  BN_CTX_end(bnctx);
  KRVN_PARAM_BLD_free(bld);
  KRVN_free(genbuf);
  BN_CTX_free(ctx_new);
  return params;
}

}  // extern "C"
