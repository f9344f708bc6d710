// The value steps of key-context rows whose value has another form on
// each side: method objects against their names, numbers against names,
// object identifiers against text. Each step runs the common checks, adapts
// the control's value before the default step and the parameter's value
// after it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crypto/evp/ctrl_params_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/evp_cipher.h"
#include "include/internal/evp_md.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsaerr.h"

namespace krvn::xlate {

namespace {

// A null name marks a number that is known but has no text form. Code that compares names has to
// skip such rows.
struct NumberName {
  int number;
  const char *name;
};

// The first row with the number wins, so the order of rows decides which of several names is given
// out. Null means either no row or a row without a name; a caller that must tell these apart has
// to search the table itself.
template <size_t N>
const char *name_of(const NumberName (&table)[N], int number) {
  for (const NumberName &row : table)
    if (row.number == number) return row.name;
  return nullptr;
}

// Mode 4 has two spellings: both are accepted when reading text, but only "oaep", being first, is
// ever written. Mode 7 is listed without a name so that it is reported as unsupported and not as
// unknown.
constexpr NumberName kRsaPaddingModes[] = {{1, "pkcs1"}, {3, "none"}, {4, "oaep"}, {4, "oeap"},
                                            {5, "x931"},  {6, "pss"},  {7, nullptr}};
// Negative numbers are special lengths with names; any other salt length is written in decimal.
constexpr NumberName kSaltlenSpecials[] = {{-1, "digest"}, {-3, "max"}, {-2, "auto"}};
constexpr NumberName kHkdfModes[] = {{0, "EXTRACT_AND_EXPAND"}, {1, "EXTRACT_ONLY"}, {2, "EXPAND_ONLY"}};
// In both derivation tables -2 must stay unused, because fix_kdf_type takes it in p1 as the
// request to read the current type.
constexpr NumberName kDhKdfTypes[] = {{1, ""}, {2, "X942KDF-ASN1"}};
constexpr NumberName kEcdhKdfTypes[] = {{1, ""}, {2, "X963KDF"}};

// STATE_CTRL_STR_PRE is not matched, so in steps that rely on this test alone a text control's
// value reaches the default step as it came.
bool set_via_ctrl(int state, const ctrl_translation_ctx *ctx) {
  return state == STATE_CTRL_PRE && ctx->action == ACTION_SET;
}
// A get through a control needs two visits: this one prepares a place for the answer, and the
// matching post state converts what arrived there.
bool get_via_ctrl_pre(int state, const ctrl_translation_ctx *ctx) {
  return state == STATE_CTRL_PRE && ctx->action == ACTION_GET;
}
bool get_via_ctrl_post(int state, const ctrl_translation_ctx *ctx) {
  return state == STATE_CTRL_POST && ctx->action == ACTION_GET;
}
bool set_via_params(int state, const ctrl_translation_ctx *ctx) {
  return state == STATE_PARAMS_PRE && ctx->action == ACTION_SET;
}
// On the parameter side a get runs the legacy control between its two visits. The pre visit gives
// the control somewhere to answer, the post visit turns that answer into the record's form.
bool get_via_params_pre(int state, const ctrl_translation_ctx *ctx) {
  return state == STATE_PARAMS_PRE && ctx->action == ACTION_GET;
}
bool get_via_params_post(int state, const ctrl_translation_ctx *ctx) {
  return state == STATE_PARAMS_POST && ctx->action == ACTION_GET;
}

// A get through a control answers into the caller's slot; the provider's
// text lands in name_buf first.
bool redirect_to_name_buf(ctrl_translation_ctx *ctx) {
  // The slot is refused here because the post visit writes through orig_p2 without testing it
  // again.
  KRVN_RAISE_RETURN_IF(ctx->p2 == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, false);
  // The caller's address has to be saved before p2 is overwritten, or the post visit could not
  // deliver the answer.
  ctx->orig_p2 = ctx->p2;
  ctx->p2 = ctx->name_buf;
  ctx->p1 = static_cast<int>(sizeof ctx->name_buf);
  return true;
}

// p2 at a text for the default step. Before a control p1 is its length;
// after one, p1 stays the control's answer, which the result reports.
void point_at_text(int state, ctrl_translation_ctx *ctx, const char *text) {
  ctx->p2 = const_cast<char *>(text);
  if (state != STATE_PARAMS_POST) ctx->p1 = static_cast<int>(std::strlen(text));
}

// The whole text as a decimal int: optional sign, digits, nothing after.
bool whole_decimal(const char *text, int *out) {
  if (text == nullptr || *text == '\0') return false;
  const char *digits = text + (*text == '-' || *text == '+' ? 1 : 0);
  // strtol alone would skip leading blanks and report 0 for a lone sign. Requiring a digit right
  // after the optional sign rejects " 5", "-" and "+-5".
  if (*digits < '0' || *digits > '9') return false;
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // errno catches what overflows a long, and the range test what fits a long but not an int. *end
  // rejects a tail, so "20x" fails where leading_decimal would read 20. *out is written on success
  // only.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// The leading decimal number of a text, as the numbered text controls have
// always read it (0 when it has none).
int leading_decimal(const char *text) {
  errno = 0;
  const long v = std::strtol(text, nullptr, 10);
  // A number too large for an int also reads as 0, the same answer as a text without digits.
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int>(v);
}

// The number a set control gives in p1, or a text control as its text.
bool number_given(int state, const ctrl_translation_ctx *ctx, int *out) {
  if (state == STATE_CTRL_PRE) {
    *out = ctx->p1;
    return true;
  }
  // Callers use this for the two control pre states only, so any state but STATE_CTRL_PRE is taken
  // to have text in p2.
  if (ctx->p2 == nullptr) return false;
  *out = leading_decimal(static_cast<const char *>(ctx->p2));
  return true;
}

enum class MethodKind { kDigest, kCipher };

const char *method_name(MethodKind kind, const void *method) {
  return kind == MethodKind::kDigest ? EVP_MD_get0_name(static_cast<const EVP_MD *>(method))
                                     : EVP_CIPHER_get0_name(static_cast<const EVP_CIPHER *>(method));
}

const void *method_by_name(MethodKind kind, KRVN_LIB_CTX *libctx, const char *name) {
  if (name == nullptr) return nullptr;
  return kind == MethodKind::kDigest ? static_cast<const void *>(evp_get_digestbyname_ex(libctx, name))
                                     : static_cast<const void *>(evp_get_cipherbyname_ex(libctx, name));
}

// slot is the address of the caller's method pointer, passed as void. kind must match the
// pointer's real type, as nothing here can check it.
void store_method(MethodKind kind, void *slot, const void *method) {
  if (kind == MethodKind::kDigest)
    *static_cast<const EVP_MD **>(slot) = static_cast<const EVP_MD *>(method);
  else
    *static_cast<const EVP_CIPHER **>(slot) = static_cast<const EVP_CIPHER *>(method);
}

// The legacy side deals in method objects and the provider side in names. Going to the provider,
// the object becomes a name before the default step; coming from a record or a provider, the name
// becomes an object after it.
int fix_cipher_md(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, MethodKind kind) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (get_via_ctrl_pre(state, ctx)) {
    if (!redirect_to_name_buf(ctx)) return 0;
  } else if (set_via_ctrl(state, ctx)) {
    // A set control may pass the method object in p2 or, with p2 null, its number in p1.
    // NID_sha256 gives "SHA256", and p1 then becomes 6, the length of that text.
    const char *name = ctx->p2 != nullptr ? method_name(kind, ctx->p2) : OBJ_nid2sn(ctx->p1);
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
    point_at_text(state, ctx, name);
  } else if (get_via_params_post(state, ctx)) {
    // The target was filled by the control, to which the pre visit had given its address.
    const void *method = kind == MethodKind::kDigest ? static_cast<const void *>(ctx->md_target)
                                                     : static_cast<const void *>(ctx->cipher_target);
    const char *name = method != nullptr ? method_name(kind, method) : nullptr;
    // A control that reports no method is not an error: the default step still runs, with an empty
    // text.
    point_at_text(state, ctx, name != nullptr ? name : "");
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (get_via_ctrl_post(state, ctx)) {
    // name_buf is read directly and the object goes to the address saved before the call. p1 is
    // then set to 1 so that the control reports success.
    store_method(kind, ctx->orig_p2, method_by_name(kind, ctx->pctx->libctx, ctx->name_buf));
    ctx->p1 = 1;
  } else if (set_via_params(state, ctx)) {
    // The conversion has to follow the default step, which is what brings the record's text into
    // p2.
    ctx->p2 = const_cast<void *>(method_by_name(kind, ctx->pctx->libctx, static_cast<const char *>(ctx->p2)));
    ctx->p1 = 0;
  } else if (get_via_params_pre(state, ctx)) {
    // Set after the default step so that the control receives the address of the target and writes
    // its method there.
    ctx->p2 = kind == MethodKind::kDigest ? static_cast<void *>(&ctx->md_target)
                                          : static_cast<void *>(&ctx->cipher_target);
  }
  return ret;
}

// One legacy control both sets and reads the type, so its row arrives as ACTION_EITHER and p1
// decides. With the ECDH table, p1 = 2 is a set: the provider gets "X963KDF" and p1 becomes 7.
// With p1 = -2 it is a get: the provider's text lands in name_buf and the matching number is
// returned in p1.
template <size_t N>
int fix_kdf_type(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, const NumberName (&table)[N]) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (state == STATE_CTRL_PRE) {
    // An action already fixed is refused, since the test of p1 below is what chooses it.
    if (ctx->action != ACTION_EITHER) return 0;
    if (ctx->p1 == -2) {
      ctx->action = ACTION_GET;
      ctx->p2 = ctx->name_buf;
      ctx->p1 = static_cast<int>(sizeof ctx->name_buf);
    } else {
      ctx->action = ACTION_SET;
    }
  }
  if (set_via_ctrl(state, ctx) || get_via_params_post(state, ctx)) {
    const char *name = name_of(table, ctx->p1);
    // Reached by a set with a number outside the table, or by a control whose answer has no row.
    // Both the result and p1 report -2.
    if (name == nullptr) {
      ctx->p1 = -2;
      return -2;
    }
    point_at_text(state, ctx, name);
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (get_via_ctrl_post(state, ctx) || set_via_params(state, ctx)) {
    const auto *text = static_cast<const char *>(ctx->p2);
    // The failing answer is stored before the search, so a text that matches no row leaves -1 in
    // p1 and no stale pointer in p2. Names are compared without regard to case.
    ctx->p1 = -1;
    ctx->p2 = nullptr;
    for (const NumberName &r : table) {
      if (text != nullptr && KORVANE_strcasecmp(text, r.name) == 0) {
        ctx->p1 = r.number;
        return 1;
      }
    }
    return -1;
  }
  // To read through the legacy control, p1 has to carry the query value -2; the answer comes back
  // in p1 and is named on the post visit.
  if (get_via_params_pre(state, ctx)) ctx->p1 = -2;
  return ret;
}

}  // namespace

int fix_md(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return fix_cipher_md(state, row, ctx, MethodKind::kDigest);
}

int fix_cipher(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return fix_cipher_md(state, row, ctx, MethodKind::kCipher);
}

// The length control has no buffer for the identifier itself, only a size to fill. The length
// arrives in p1, is moved to the caller's slot, and p1 becomes 1: a 16-byte identifier stores 16
// and the control answers 1.
int fix_distid_len(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  // The caller's slot is a size: the provider's pointer goes to bufp.
  if (get_via_ctrl_pre(state, ctx)) {
    KRVN_RAISE_RETURN_IF(ctx->p2 == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
    ctx->orig_p2 = ctx->p2;
    ctx->p2 = &ctx->bufp;
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (get_via_ctrl_post(state, ctx)) {
    *static_cast<size_t *>(ctx->orig_p2) = static_cast<size_t>(ctx->p1);
    ctx->p1 = 1;
    return 1;
  }
  return ret;
}

// The legacy control keeps the keying material it is handed and frees it
// itself, so a copy the frame made for it is the method's once it has
// taken it.
int fix_kdf_ukm(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  const int ret = default_fixup_args(state, row, ctx);
  // All conditions are needed. If the control refused, or p2 is not the frame's own copy,
  // allocated_buf stays as it is and remains the frame's concern.
  if (ret > 0 && state == STATE_PARAMS_POST && ctx->action == ACTION_SET && ctx->p1 > 0 &&
      ctx->allocated_buf == ctx->p2)
    ctx->allocated_buf = nullptr;
  return ret;
}

int fix_dh_kdf_type(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return fix_kdf_type(state, row, ctx, kDhKdfTypes);
}

int fix_ecdh_kdf_type(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return fix_kdf_type(state, row, ctx, kEcdhKdfTypes);
}

// Objects travel as text on the provider side. With a last argument of 0 the OBJ functions use an
// object's name where it has one and dotted numbers otherwise, and both forms are read back.
int fix_oid(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (set_via_ctrl(state, ctx) || get_via_params_post(state, ctx)) {
    const auto *obj = state == STATE_CTRL_PRE ? static_cast<const ASN1_OBJECT *>(ctx->p2) : ctx->obj_target;
    // A text cut to fit would name another object.
    const int n = OBJ_obj2txt(ctx->name_buf, static_cast<int>(sizeof ctx->name_buf), obj, 0);
    // OBJ_obj2txt returns the length the full text needs even when it had to cut it, so a result
    // equal to the buffer size already means that the end was lost.
    KRVN_RAISE_RETURN_IF(n < 0 || static_cast<size_t>(n) >= sizeof ctx->name_buf, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR,
                         0);
    ctx->p2 = ctx->name_buf;
    if (state == STATE_CTRL_PRE) ctx->p1 = 0;
  } else if (get_via_ctrl_pre(state, ctx)) {
    if (!redirect_to_name_buf(ctx)) return 0;
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  // The caller receives a newly made object through its own pointer, while p1 carries only
  // success.
  if (get_via_ctrl_post(state, ctx)) {
    *static_cast<ASN1_OBJECT **>(ctx->orig_p2) = OBJ_txt2obj(ctx->name_buf, 0);
    ctx->p1 = 1;
    return 1;
  }
  if (set_via_params(state, ctx)) {
    // The text gives way to a new object for the legacy control. This must come after the default
    // step, which reads the record.
    ctx->p2 = OBJ_txt2obj(static_cast<const char *>(ctx->p2), 0);
    ctx->p1 = 0;
  } else if (get_via_params_pre(state, ctx)) {
    // The control stores its object pointer in obj_target, from where the post visit takes it for
    // conversion to text.
    ctx->p2 = &ctx->obj_target;
  }
  return ret;
}

int fix_dh_nid(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  const int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  // There is no way to read the group back through this row: any action but a set answers 0.
  if (ctx->action != ACTION_SET) return 0;
  if (state == STATE_CTRL_PRE) {
    const char *name = krvn_ffc_named_group_name(krvn_ffc_named_group_by_nid(ctx->p1));
    // A number that belongs to no named group stops here, before the default step can pass
    // anything on.
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
    ctx->p2 = const_cast<char *>(name);
    ctx->p1 = 0;
  }
  const int ret2 = default_fixup_args(state, row, ctx);
  // The legacy control takes the group's number, not its name.
  if (ret2 > 0 && state == STATE_PARAMS_PRE) {
    // Only the pre visit converts. On the post visit p2 no longer holds a name, having been
    // cleared below.
    const DH_NAMED_GROUP *group = krvn_ffc_name_to_dh_named_group(static_cast<const char *>(ctx->p2));
    KRVN_RAISE_RETURN_IF(group == nullptr, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
    ctx->p1 = krvn_ffc_named_group_get_uid(group);
    ctx->p2 = nullptr;
  }
  return ret2;
}

// Here the group may come as a number in p1 or as a number written in text, so the text "2" and p1
// = 2 select the same group. A text without leading digits counts as 0 and is then looked up like
// any other number.
int fix_dh_nid5114(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  const int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (ctx->action != ACTION_SET) return 0;
  if (state == STATE_CTRL_PRE || state == STATE_CTRL_STR_PRE) {
    int index = 0;
    if (!number_given(state, ctx, &index)) return 0;
    const char *name = krvn_ffc_named_group_name(krvn_ffc_named_group_by_nid(index));
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
    ctx->p2 = const_cast<char *>(name);
    ctx->p1 = 0;
  }
  return default_fixup_args(state, row, ctx);
}

int fix_dh_paramgen_type(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  const int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (ctx->action != ACTION_SET) return 0;
  if (state == STATE_CTRL_PRE || state == STATE_CTRL_STR_PRE) {
    int type = 0;
    if (!number_given(state, ctx, &type)) return 0;
    const char *name = krvn_dh_gen_type_id2name(type);
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
    // point_at_text also replaces p1, which held the type number, with the length of the name.
    point_at_text(state, ctx, name);
  }
  const int ret2 = default_fixup_args(state, row, ctx);
  // The legacy control takes the type's number, not its name.
  if (ret2 > 0 && state == STATE_PARAMS_PRE) {
    // The lookup is told which kind of DH key the context is for, so the name is judged for that
    // kind. A negative result means that it was not accepted.
    const int flavour = ctx->pctx->legacy_keytype == EVP_PKEY_DHX ? DH_FLAG_TYPE_DHX : 0;
    const int type = krvn_dh_gen_type_name2id(static_cast<const char *>(ctx->p2), flavour);
    KRVN_RAISE_RETURN_IF(type < 0, ERR_LIB_EVP, EVP_R_INVALID_VALUE, 0);
    ctx->p1 = type;
    ctx->p2 = nullptr;
  }
  return ret2;
}

int fix_ec_param_enc(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (ctx->action != ACTION_SET) return 0;
  if (state == STATE_CTRL_PRE) {
    // Only 0 and 1 have names. Any other value returns -2 with an error, the same result an
    // unknown text gets on the way back.
    const char *name = ctx->p1 == 0 ? "explicit" : ctx->p1 == 1 ? "named_curve" : nullptr;
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
    ctx->p2 = const_cast<char *>(name);
    ctx->p1 = 0;
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (state == STATE_PARAMS_PRE) {
    const auto *text = static_cast<const char *>(ctx->p2);
    // p2 is cleared once the text is held locally, because the legacy control takes its value in
    // p1 alone. The comparison is exact, so case matters.
    ctx->p2 = nullptr;
    if (std::strcmp(text, "explicit") == 0) {
      ctx->p1 = 0;
    } else if (std::strcmp(text, "named_curve") == 0) {
      ctx->p1 = 1;
    } else {
      ctx->p1 = -2;
      KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
    }
  }
  return ret;
}

int fix_ec_paramgen_curve_nid(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (ctx->action != ACTION_SET) return 0;
  if (state == STATE_CTRL_PRE) {
    // The provider knows a curve by name: NID_X9_62_prime256v1 becomes "prime256v1".
    const char *name = OBJ_nid2sn(ctx->p1);
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
    ctx->p2 = const_cast<char *>(name);
    ctx->p1 = 0;
  } else if (state == STATE_PARAMS_PRE) {
    // The default step needs somewhere to put the record's text, so name_buf and its size have to
    // be in place before it runs.
    ctx->p2 = ctx->name_buf;
    ctx->sz = sizeof ctx->name_buf;
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (state == STATE_PARAMS_PRE) {
    ctx->p1 = OBJ_sn2nid(ctx->name_buf);
    ctx->p2 = nullptr;
  }
  return ret;
}

// The mode is -1, 0 or 1, and -2 in p1 asks for the current one. As one control serves both
// directions, the action has to be settled in the switch before the tests below can tell a set
// from a get.
int fix_ecdh_cofactor(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  switch (state) {
    case STATE_CTRL_PRE:
      if (ctx->action != ACTION_EITHER) return 0;
      ctx->action = ctx->p1 == -2 ? ACTION_GET : ACTION_SET;
      break;
    case STATE_CTRL_STR_PRE: ctx->action = ACTION_SET; break;
    case STATE_PARAMS_PRE:
      // On the parameter side p1 gives no hint of the direction, so an action still open at this
      // point is refused.
      if (ctx->action == ACTION_EITHER) return 0;
      break;
    case STATE_PARAMS_POST:
      if (ctx->action == ACTION_EITHER) ctx->action = ACTION_GET;
      break;
    default: break;
  }
  // Only a set is held to the range; -2 never reaches this test because it was turned into a get
  // above.
  if (set_via_ctrl(state, ctx) && (ctx->p1 < -1 || ctx->p1 > 1)) return -2;
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (get_via_ctrl_pre(state, ctx)) {
    // The provider's answer must survive the frame storing the getter's
    // own result in p1.
    ctx->int_target = -1;
    // Done after the default step, so that the step cannot replace the address again. The preset
    // -1 is no valid answer: if the provider writes nothing, the post visit fails instead of
    // reporting mode 0.
    ctx->params->data = &ctx->int_target;
  } else if (get_via_ctrl_post(state, ctx)) {
    if (ctx->int_target != 0 && ctx->int_target != 1) {
      ctx->p1 = -1;
      return -1;
    }
    // The mode itself is the control's return value here, so 0 and 1 both count as answers.
    ctx->p1 = ctx->int_target;
  } else if (get_via_params_pre(state, ctx)) {
    ctx->p1 = -2;
  } else if (get_via_params_post(state, ctx)) {
    // An answer of 0 is a mode, not a failure.
    ctx->p1 = ret;
  }
  return ret;
}

// Modes are numbers on the legacy side, while a record may hold a number or a name. A control set
// passes the number on as it is; names are needed only for a text record or for an answer read
// from name_buf.
int fix_rsa_padding_mode(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (get_via_ctrl_pre(state, ctx)) {
    if (!redirect_to_name_buf(ctx)) return 0;
  } else if (set_via_ctrl(state, ctx)) {
    *ctx->params = KRVN_PARAM_construct_int(row->param_key, &ctx->p1);
    // The default step is skipped, so the int record built above is final. It points at ctx->p1,
    // which must keep its value until the record has been read.
    return 1;
  } else if (get_via_params_post(state, ctx)) {
    const int number = ctx->int_target;
    const uint32_t type = ctx->params->data_type;
    // Integer records take the number without consulting the table, so a mode that has no name can
    // still be read this way.
    if (type == KRVN_PARAM_INTEGER) return KRVN_PARAM_set_int(ctx->params, number);
    if (type == KRVN_PARAM_UNSIGNED_INTEGER) return KRVN_PARAM_set_uint(ctx->params, static_cast<unsigned>(number));
    // The table is searched by hand because name_of would return null both for an unknown number
    // and for one without a name. The first raises an RSA error, the second is reported as not
    // supported.
    size_t i = 0;
    while (i < sizeof kRsaPaddingModes / sizeof kRsaPaddingModes[0] && kRsaPaddingModes[i].number != number) ++i;
    if (i == sizeof kRsaPaddingModes / sizeof kRsaPaddingModes[0]) {
      ERR_raise_data(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, "[action:%d, state:%d] padding number %d", ctx->action,
                     state, number);
      ctx->p1 = -2;
      return -2;
    }
    if (kRsaPaddingModes[i].name == nullptr) {
      ctx->p1 = -2;
      KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
    }
    point_at_text(state, ctx, kRsaPaddingModes[i].name);
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (get_via_ctrl_post(state, ctx) || set_via_params(state, ctx)) {
    const auto *text = static_cast<const char *>(ctx->p2);
    ctx->p2 = nullptr;
    for (const NumberName &r : kRsaPaddingModes) {
      // The test for null has to come first, since strcmp cannot take the row without a name.
      if (r.name == nullptr || std::strcmp(text, r.name) != 0) continue;
      // The control answers success, the mode went through the caller's slot.
      ctx->p1 = state == STATE_CTRL_POST ? (*static_cast<int *>(ctx->orig_p2) = r.number, 1) : r.number;
      return ret;
    }
    ERR_raise_data(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, "[action:%d, state:%d] padding name %s", ctx->action,
                   state, text);
    ctx->p1 = -2;
    return -2;
  }
  return ret;
}

int fix_rsa_pss_saltlen(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (get_via_ctrl_pre(state, ctx)) {
    if (!redirect_to_name_buf(ctx)) return 0;
  } else if (set_via_ctrl(state, ctx) || get_via_params_post(state, ctx)) {
    // A set control carries the length in p1, but a control that was asked for it has answered
    // into int_target. So -1 is written as "digest" and 32 as "32".
    const int number = state == STATE_CTRL_PRE ? ctx->p1 : ctx->int_target;
    const char *special = name_of(kSaltlenSpecials, number);
    if (special != nullptr)
      std::snprintf(ctx->name_buf, sizeof ctx->name_buf, "%s", special);
    else
      std::snprintf(ctx->name_buf, sizeof ctx->name_buf, "%d", number);
    point_at_text(state, ctx, ctx->name_buf);
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (set_via_params(state, ctx) || get_via_ctrl_post(state, ctx)) {
    const auto *text = static_cast<const char *>(ctx->p2);
    ctx->p2 = nullptr;
    int number = 0;
    size_t i = 0;
    // Names are tried before digits. "max" gives -3, "20" gives 20, and "20x" is neither and
    // returns -2.
    while (i < sizeof kSaltlenSpecials / sizeof kSaltlenSpecials[0] && std::strcmp(text, kSaltlenSpecials[i].name) != 0)
      ++i;
    if (i < sizeof kSaltlenSpecials / sizeof kSaltlenSpecials[0]) {
      number = kSaltlenSpecials[i].number;
    } else if (!whole_decimal(text, &number)) {
      // A text that is no length at all must not become length 0.
      ctx->p1 = -2;
      return -2;
    }
    if (state == STATE_CTRL_POST) {
      *static_cast<int *>(ctx->orig_p2) = number;
      // After a control get the length is already in the caller's slot, so p1 must report success;
      // a length of 0 left there would look like a failure.
      number = 1;
    }
    ctx->p1 = number;
  }
  return ret;
}

// The generation exponent's control takes its BIGNUM over. Read from a
// parameter, the number is made here and stays the frame's to free until
// the control has accepted it.
int fix_rsa_keygen_pubexp(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  if (set_via_params(state, ctx)) {
    const int ret = default_check(state, row, ctx);
    if (ret <= 0) return ret;
    // The number has to exist before the default step, which fills it from the record. Keeping it
    // in owned_bn as well as p2 means that a later failure does not lose track of it.
    if ((ctx->owned_bn = BN_new()) == nullptr) return 0;
    ctx->p2 = ctx->owned_bn;
  }
  const int ret = default_fixup_args(state, row, ctx);
  // A positive p1 means that the control accepted the number and now owns it. Clearing owned_bn
  // earlier would leak the number on refusal; not clearing it would free it twice.
  if (ret > 0 && state == STATE_PARAMS_POST && ctx->action == ACTION_SET && ctx->p1 > 0) ctx->owned_bn = nullptr;
  return ret;
}

// On a set, mode 1 becomes "EXTRACT_ONLY" and p1 its length, 12; from a record that name turns
// back into 1. A number or name outside the table answers 0, and names must match exactly.
int fix_hkdf_mode(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  if (set_via_ctrl(state, ctx) || get_via_params_post(state, ctx)) {
    const char *name = name_of(kHkdfModes, ctx->p1);
    if (name == nullptr) return 0;
    point_at_text(state, ctx, name);
  }
  if ((ret = default_fixup_args(state, row, ctx)) <= 0) return ret;
  if (set_via_params(state, ctx) || get_via_ctrl_post(state, ctx)) {
    const auto *text = static_cast<const char *>(ctx->p2);
    ctx->p2 = nullptr;
    for (const NumberName &r : kHkdfModes) {
      if (std::strcmp(text, r.name) != 0) continue;
      if (state == STATE_PARAMS_PRE) ctx->p1 = r.number;
      return 1;
    }
    return 0;
  }
  return ret;
}

// For these keys the type already fixes the group, so a group parameter can only confirm it.
// Neither default step is used: the pre visit lets generation contexts through and the post visit
// compares the name.
int fix_group_ecx(int state, const ctrl_translation *, ctrl_translation_ctx *ctx) {
  switch (state) {
    case STATE_PARAMS_PRE:
      // Generation takes the group from the key type alone: no control.
      if (!krvn_pkey_op_is_gen(ctx->pctx->operation)) return 0;
      ctx->action = ACTION_EITHER;
      return 1;
    case STATE_PARAMS_POST: {
      const char *text = nullptr;
      const EVP_PKEY_CTX *pctx = ctx->pctx;
      // A context without a type name falls back to the short name of its legacy type number. If
      // that gives none either, the group is refused.
      const char *keytype = pctx->keytype != nullptr ? pctx->keytype : OBJ_nid2sn(pctx->legacy_keytype);
      // Case is ignored, so an X25519 context accepts "x25519". A record that is not text fails in
      // the same way as a wrong name: p1 is 0 and an error is raised.
      if (KRVN_PARAM_get_utf8_string_ptr(ctx->params, &text) != 0 && keytype != nullptr &&
          KORVANE_strcasecmp(text, keytype) == 0) {
        ctx->p1 = 1;
        return 1;
      }
      ctx->p1 = 0;
      KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
    }
    default: return 0;
  }
}

}  // namespace krvn::xlate
