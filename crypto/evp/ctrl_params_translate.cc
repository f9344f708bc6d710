// The frame of the control-to-parameter bridge: row lookup, the common
// checks, the default value step and the four entry points (a numbered
// control and a text control on a provider-run context, a parameter array
// on a legacy context, a parameter request on a legacy key).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crypto/evp/ctrl_params_local.h"
#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace krvn::xlate {

namespace {

// A null name matches nothing, not even another null. Many rows leave a control name null, so
// treating two nulls as equal would pick rows at random. Case is ignored: "MD" finds "md".
bool names_equal(const char *a, const char *b) {
  return a != nullptr && b != nullptr && KORVANE_strcasecmp(a, b) == 0;
}

// Judges key type and operation only; lookup_translation adds the tests on number, name and
// action.
bool row_fits(const ctrl_translation &row, const ctrl_translation &tmpl) {
  if ((row.keytype1 == kAnyKey) != (row.keytype2 == kAnyKey)) return false;
  if (row.optype != kAnyOp && (row.optype & tmpl.optype) == 0) return false;
  // Both comparisons must fail before the row is dropped. For a DHX key the template holds kDhx
  // twice, so a row of kDh and kDhx fails the first comparison, passes the second and fits.
  if (row.keytype1 != kAnyKey && tmpl.keytype1 != row.keytype1 && tmpl.keytype2 != row.keytype2) return false;
  return true;
}

// The context's operation has its provider-side state: an operation that
// lacks it cannot take parameters yet.
bool has_provider_state(const EVP_PKEY_CTX *pctx) {
  // Signature, derivation, encryption and KEM operations are judged by algctx, generation and
  // import from data by op.genctx. An operation in neither group has no state to ask for and
  // passes.
  const int32_t op = pctx->operation;
  if (krvn_pkey_op_is_sig(op) || krvn_pkey_op_is_derive(op) || krvn_pkey_op_is_crypt(op) || krvn_pkey_op_is_kem(op))
    return pctx->algctx != nullptr;
  if (krvn_pkey_op_is_gen(op) || (op & EVP_PKEY_OP_FROMDATA) != 0) return pctx->op.genctx != nullptr;
  return true;
}

// A size the caller gave as the integer argument.
bool size_of_p1(const ctrl_translation_ctx *ctx, size_t *out) {
  // The check must come before the cast: -1 would turn into the largest size_t and pass for a
  // length.
  KRVN_RAISE_RETURN_IF(ctx->p1 < 0, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, false);
  *out = static_cast<size_t>(ctx->p1);
  return true;
}

// Before a control becomes a parameter record: the record over the
// control's arguments, by the row's type.
int build_from_ctrl(const ctrl_translation *row, ctrl_translation_ctx *ctx, int ret) {
  // The step fills the first record of the entry point's array in place. ret is the positive
  // result of default_check and is passed through as success.
  KRVN_PARAM *p = ctx->params;
  const char *key = row->param_key;
  // A get of text or bytes needs a place to write to. The number types are let through with a null
  // p2 because they can use p1.
  if (ctx->action == ACTION_GET && ctx->p2 == nullptr && row->param_data_type != KRVN_PARAM_INTEGER &&
      row->param_data_type != KRVN_PARAM_UNSIGNED_INTEGER)
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  size_t n = 0;
  switch (row->param_data_type) {
    case KRVN_PARAM_INTEGER: *p = KRVN_PARAM_construct_int(key, &ctx->p1); return ret;
    case KRVN_PARAM_UNSIGNED_INTEGER: {
      // With a null p2 the number is p1 itself, for example a key size of 2048. Otherwise p2 is
      // taken for a BIGNUM and laid out in a buffer below.
      if (ctx->p2 == nullptr) {
        *p = KRVN_PARAM_construct_uint(key, reinterpret_cast<unsigned int *>(&ctx->p1));
        return ret;
      }
      if (ctx->action == ACTION_GET) {
        ERR_raise_data(ERR_LIB_EVP, ERR_R_UNSUPPORTED, "[action:%d, state:%d] trying to get a BIGNUM via ctrl call",
                       ctx->action, STATE_CTRL_PRE);
        return 0;
      }
      const auto *bn = static_cast<const BIGNUM *>(ctx->p2);
      // The length is in whole bytes: 65537 has 17 bits and takes 3.
      ctx->buflen = static_cast<size_t>(BN_num_bytes(bn));
      // Zero is still a number of one byte.
      if (ctx->buflen == 0) ctx->buflen = 1;
      auto *buf = static_cast<unsigned char *>(KRVN_zalloc(static_cast<uint32_t>(ctx->buflen)));
      if (buf == nullptr) return 0;
      // Recorded before the conversion, so that a failure there still leaves the buffer for the
      // entry point to wipe and free.
      ctx->allocated_buf = buf;
      if (BN_bn2nativepad(bn, buf, static_cast<int>(ctx->buflen)) < 0) return 0;
      *p = KRVN_PARAM_construct_BN(key, buf, ctx->buflen);
      return ret;
    }
    case KRVN_PARAM_UTF8_STRING:
      if (!size_of_p1(ctx, &n)) return 0;
      *p = KRVN_PARAM_construct_utf8_string(key, static_cast<char *>(ctx->p2), n);
      return ret;
    case KRVN_PARAM_OCTET_STRING:
      if (!size_of_p1(ctx, &n)) return 0;
      *p = KRVN_PARAM_construct_octet_string(key, ctx->p2, n);
      return ret;
    case KRVN_PARAM_UTF8_PTR:
      if (!size_of_p1(ctx, &n)) return 0;
      *p = KRVN_PARAM_construct_utf8_ptr(key, static_cast<char **>(ctx->p2), n);
      return ret;
    case KRVN_PARAM_OCTET_PTR:
      if (!size_of_p1(ctx, &n)) return 0;
      *p = KRVN_PARAM_construct_octet_ptr(key, static_cast<void **>(ctx->p2), n);
      return ret;
    default: return ret;
  }
}

// Before a text control becomes a parameter record: the record from text,
// by the operation's settable descriptions.
int build_from_text(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  // A text control has no way to hand a value back. A row with ACTION_EITHER also ends here unless
  // its own step has set the action to ACTION_SET first.
  if (ctx->action != ACTION_SET) {
    ERR_raise_data(ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, "[action:%d, state:%d] only setting allowed", ctx->action,
                   state);
    return 0;
  }
  // The settable descriptions list parameter keys, not control names, so the row's key takes the
  // place of the caller's name: "ec_paramgen_curve" becomes "group". Without a row the caller's
  // name stays and is tried as a parameter key.
  if (row != nullptr) ctx->ctrl_str = row->param_key;
  if (row != nullptr && ctx->ishex != 0) {
    // The prefix asks for the value to be read as hex digits. "hexkey" during key generation
    // matches the row for "priv", so the name looked for is "hexpriv" and not the caller's own.
    const int n = std::snprintf(ctx->name_buf, sizeof ctx->name_buf, "hex%s", row->param_key);
    // A result of 3 or less means an empty key or a formatting error; one that reaches the buffer
    // size means the name was cut short.
    KRVN_RAISE_RETURN_IF(n <= 3 || static_cast<size_t>(n) >= sizeof ctx->name_buf, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR,
                         -1);
    ctx->ctrl_str = ctx->name_buf;
  }
  const auto *value = static_cast<const char *>(ctx->p2);
  const KRVN_PARAM *settable = EVP_PKEY_CTX_settable_params(ctx->pctx);
  int found = 0;
  if (KRVN_PARAM_allocate_from_text(ctx->params, settable, ctx->ctrl_str, value, static_cast<size_t>(ctx->p1),
                                    &found) == 0) {
    if (found == 0) {
      // The value may be a password or key under a name this operation
      // does not take: error queues end up in logs, so it is not shown.
      ERR_raise_data(ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, "[action:%d, state:%d] name=%s, value=%s",
                     ctx->action, state, ctx->caller_name, "(not shown)");
      return -2;
    }
    // The name was known but its value could not be converted, which is a plain failure and not
    // the -2 of an unknown name.
    return 0;
  }
  // The converted value now belongs to ctx while the record still points at it, so it may be freed
  // only after the parameters have been set.
  ctx->allocated_buf = ctx->params->data;
  ctx->buflen = ctx->params->data_size;
  return 1;
}

// Before parameters become a control: the caller's record of a set read
// into the control's arguments; for a get, the control's target.
int read_for_ctrl(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, int ret) {
  const KRVN_PARAM *p = ctx->params;
  // A get reads nothing yet; it aims p2 at a slot inside ctx for the control to fill. A p2 that
  // the row's step has already set is kept, except for octet pointers, which use bufp in any case.
  if (ctx->action == ACTION_GET) {
    if (row->param_data_type == KRVN_PARAM_OCTET_PTR)
      ctx->p2 = &ctx->bufp;
    else if (ctx->p2 == nullptr)
      ctx->p2 = &ctx->int_target;
    return ret;
  }
  if (ctx->action != ACTION_SET) return ret;
  switch (row->param_data_type) {
    case KRVN_PARAM_INTEGER: return KRVN_PARAM_get_int(p, &ctx->p1);
    case KRVN_PARAM_UNSIGNED_INTEGER: {
      // A step that needs more than an int can hold puts a BIGNUM in p2 beforehand. The number is
      // then read through it and p1 stays as it was.
      if (ctx->p2 != nullptr) {
        auto *bn = static_cast<BIGNUM *>(ctx->p2);
        return KRVN_PARAM_get_BN(p, &bn);
      }
      unsigned int v = 0;
      if (KRVN_PARAM_get_uint(p, &v) == 0) return 0;
      ctx->p1 = static_cast<int>(v);
      return 1;
    }
    case KRVN_PARAM_UTF8_STRING: {
      // Without a buffer of its own the step gets the text itself, in a
      // terminated copy the entry point frees.
      if (ctx->p2 == nullptr) {
        char *text = nullptr;
        if (KRVN_PARAM_get_utf8_string(p, &text, 0) == 0) return 0;
        ctx->allocated_buf = text;
        // The terminator is counted so that the later wipe covers the whole copy: "SHA256" gives
        // 7.
        ctx->buflen = std::strlen(text) + 1;
        ctx->p2 = text;
        return 1;
      }
      // A step that supplies its own buffer in p2 must also set sz, which is the limit given for
      // the copy.
      auto *buf = static_cast<char *>(ctx->p2);
      return KRVN_PARAM_get_utf8_string(p, &buf, ctx->sz);
    }
    case KRVN_PARAM_OCTET_STRING: {
      size_t len = 0;
      // Noted before the call, which stores the address of a new copy in p2. Afterwards a new copy
      // and a step's own buffer would look alike, and ctx may take over only the new copy.
      const bool fresh = ctx->p2 == nullptr;
      if (KRVN_PARAM_get_octet_string(p, &ctx->p2, 0, &len) == 0) return 0;
      if (fresh) {
        ctx->allocated_buf = ctx->p2;
        ctx->buflen = len;
      }
      // The control takes its length as an int. The copy is already recorded in ctx here, so
      // refusing it does not lose the memory.
      KRVN_RAISE_RETURN_IF(len > INT32_MAX, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
      ctx->p1 = static_cast<int>(len);
      return 1;
    }
    case KRVN_PARAM_OCTET_PTR:
      if (ctx->p2 == nullptr) ctx->p2 = &ctx->bufp;
      return KRVN_PARAM_get_octet_ptr(p, static_cast<const void **>(ctx->p2), &ctx->sz);
    default:
      ERR_raise_data(ERR_LIB_EVP, ERR_R_UNSUPPORTED, "[action:%d, state:%d] unknown KRVN_PARAM data type %d",
                     ctx->action, state, row->param_data_type);
      return 0;
  }
}

// After a control, or for a key request: the answer written into the
// caller's record.
int write_answer(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, int ret) {
  if (ctx->action != ACTION_GET) return ret;
  KRVN_PARAM *p = ctx->params;
  int type = row->param_data_type;
  // Type 0, as in the "pub" key row, leaves the form to the caller's record: a request for an
  // octet string is answered as one. Only a step can prepare p2 to suit that form, so a row
  // without one is an internal error.
  if (type == 0) {
    KRVN_RAISE_RETURN_IF(row->fixup == nullptr, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
    type = static_cast<int>(p->data_type);
  }
  // A number a legacy control stored in the integer target is the answer.
  if (ctx->p2 == &ctx->int_target) {
    // A row with a step of its own has to leave its answer in p1, which is therefore not
    // overwritten here.
    if (row->fixup == nullptr) ctx->p1 = ctx->int_target;
    // The unsigned case below takes a non-null p2 for a BIGNUM and would otherwise read the
    // integer slot as one.
    ctx->p2 = nullptr;
  }
  // After a control the length is what the control returned, carried in p1: a "distid" control
  // that returns 16 yields a pointer to 16 bytes. A key request involves no control, so its step
  // leaves the length in sz.
  const size_t len = state == STATE_PARAMS_POST ? static_cast<size_t>(ctx->p1 < 0 ? 0 : ctx->p1) : ctx->sz;
  switch (type) {
    case KRVN_PARAM_INTEGER: return KRVN_PARAM_set_int(p, ctx->p1);
    case KRVN_PARAM_UNSIGNED_INTEGER:
      if (ctx->p2 != nullptr) return KRVN_PARAM_set_BN(p, static_cast<const BIGNUM *>(ctx->p2));
      return KRVN_PARAM_set_uint(p, static_cast<unsigned int>(ctx->p1));
    case KRVN_PARAM_UTF8_STRING: return KRVN_PARAM_set_utf8_string(p, static_cast<const char *>(ctx->p2));
    case KRVN_PARAM_OCTET_STRING: return KRVN_PARAM_set_octet_string(p, ctx->p2, len);
    case KRVN_PARAM_OCTET_PTR:
      // p2 holds the address of a pointer here, such as the bufp slot set up by read_for_ctrl,
      // hence the extra dereference below.
      KRVN_RAISE_RETURN_IF(ctx->p2 == nullptr, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
      return KRVN_PARAM_set_octet_ptr(p, *static_cast<void **>(ctx->p2), len);
    default:
      ERR_raise_data(ERR_LIB_EVP, ERR_R_UNSUPPORTED, "[action:%d, state:%d] unsupported KRVN_PARAM data type %d",
                     ctx->action, state, type);
      return 0;
  }
}

// The result of an entry point's after-state: the step's failure when it
// failed, else what it left in p1 (the control's answer, or a step's own).
int after_result(int step_ret, const ctrl_translation_ctx &ctx) { return step_ret <= 0 ? step_ret : ctx.p1; }

// A missing row still gets the default step, so that default_check can decide what it means in
// each state.
fixup_fn *step_of(const ctrl_translation *row) {
  return row != nullptr && row->fixup != nullptr ? row->fixup : default_fixup_args;
}

int optype_of(const EVP_PKEY_CTX *ctx) { return ctx->operation != EVP_PKEY_OP_UNDEFINED ? ctx->operation : kAnyOp; }

}  // namespace

// Searches by the first thing the template offers: a nonzero control number, then a control name,
// then a parameter key. A template with none of them finds nothing, so control number 0 is
// reported as unsupported. The template is also an output, as a match by name clears one of its
// fields.
const ctrl_translation *lookup_translation(ctrl_translation *tmpl, const ctrl_translation *table, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const ctrl_translation &row = table[i];
    if (!row_fits(row, *tmpl)) continue;
    if (tmpl->ctrl_num != 0) {
      // The action is not compared: the number alone picks the row, and the caller then takes the
      // direction from the row.
      if (row.ctrl_num == tmpl->ctrl_num) return &row;
    } else if (tmpl->ctrl_str != nullptr || tmpl->ctrl_hexstr != nullptr) {
      // Text controls only set, and some names stand in a get row too: "distid" belongs to 15 for
      // setting and 16 for getting.
      if (row.action != ACTION_EITHER && row.action != ACTION_SET) continue;
      if (names_equal(row.ctrl_str, tmpl->ctrl_str)) {
        // The caller puts the same name in both fields. Clearing the one that did not match is how
        // evp_pkey_ctx_ctrl_str_to_param learns whether the value is plain or hex.
        tmpl->ctrl_hexstr = nullptr;
        return &row;
      }
      // "hexsalt" matches here and leaves ctrl_str null. A row with just a hex name, such as
      // "rsa_oaep_label", takes its value as hex although the name has no prefix.
      if (names_equal(row.ctrl_hexstr, tmpl->ctrl_hexstr)) {
        tmpl->ctrl_str = nullptr;
        return &row;
      }
    } else if (tmpl->param_key != nullptr) {
      // Tells set and get rows of one key apart: a get of "kdf-outlen" on a DHX key skips 4105 and
      // stops at 4106.
      if (row.action != ACTION_EITHER && row.action != tmpl->action) continue;
      if (row.param_key != nullptr && !names_equal(row.param_key, tmpl->param_key)) continue;
      return &row;
    }
  }
  return nullptr;
}

// Returns 1 to go on, -2 when the request is not supported, and 0 or -1 when the row lacks a field
// the state depends on.
int default_check(int state, const ctrl_translation *row, const ctrl_translation_ctx *) {
  switch (state) {
    case STATE_CTRL_PRE:
      KRVN_RAISE_RETURN_IF(row == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
      KRVN_RAISE_RETURN_IF(row->param_key == nullptr || row->param_data_type == 0, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR,
                           -1);
      return 1;
    case STATE_CTRL_STR_PRE:
      // A missing row is allowed here, which lets a provider accept parameter names that the table
      // does not list.
      if (row == nullptr) return 1;
      KRVN_RAISE_RETURN_IF(row->action == ACTION_GET, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
      KRVN_RAISE_RETURN_IF(row->param_key == nullptr || row->param_data_type == 0, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR,
                           0);
      return 1;
    case STATE_PARAMS_PRE:
    case STATE_PARAMS_POST:
      KRVN_RAISE_RETURN_IF(row == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
      // The -1 in the X25519 and X448 "group" rows is nonzero and passes. The key rows carry 0 but
      // run under STATE_KEY_GET, which falls to the default case.
      KRVN_RAISE_RETURN_IF(row->ctrl_num == 0 || row->param_data_type == 0, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, -1);
      return 1;
    default: return 1;
  }
}

// Runs once before and once after a request, with ctx carrying arguments and buffers from one run
// to the other. The state after a numbered control reads row without a null check, which holds
// because evp_pkey_ctx_ctrl_to_param returns early when there is no row.
int default_fixup_args(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  const int ret = default_check(state, row, ctx);
  if (ret <= 0) return ret;
  switch (state) {
    case STATE_CTRL_PRE:
      if (ctx->action == ACTION_EITHER) {
        ERR_raise_data(ERR_LIB_EVP, ERR_R_UNSUPPORTED, "[action:%d, state:%d]", ctx->action, state);
        return 0;
      }
      KRVN_RAISE_RETURN_IF(row->optype != 0 && !has_provider_state(ctx->pctx), ERR_LIB_EVP,
                           EVP_R_COMMAND_NOT_SUPPORTED, -2);
      return build_from_ctrl(row, ctx, ret);
    case STATE_CTRL_POST:
      // The range test relies on the text and byte types, pointers included, being numbered
      // between these two. For them the size the provider reports becomes p1 and so the control's
      // return value; for numbers p1 keeps the result of the call.
      if (ctx->action == ACTION_GET && row->param_data_type >= KRVN_PARAM_UTF8_STRING &&
          row->param_data_type <= KRVN_PARAM_OCTET_PTR) {
        const uint32_t n = ctx->params->return_size;
        // A provider's text in name_buf is read as text: it must end there.
        if (ctx->p2 == ctx->name_buf) {
          // A size equal to the buffer is refused as well, since the terminator goes at index n.
          KRVN_RAISE_RETURN_IF(n >= sizeof ctx->name_buf, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, 0);
          ctx->name_buf[n] = '\0';
        }
        ctx->p1 = static_cast<int>(n);
      }
      return ret;
    case STATE_CTRL_STR_PRE: return build_from_text(state, row, ctx);
    case STATE_CTRL_STR_POST: return ret;
    case STATE_PARAMS_PRE: return read_for_ctrl(state, row, ctx, ret);
    case STATE_PARAMS_POST:
    case STATE_KEY_GET: return write_answer(state, row, ctx, ret);
    default:
      ERR_raise_data(ERR_LIB_EVP, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "[action:%d, state:%d]", ctx->action, state);
      return 0;
  }
}

}  // namespace krvn::xlate

using namespace krvn::xlate;

extern "C" {

// The row's step builds the record, the provider is asked or told, and the step runs again to turn
// the outcome into the control's return value. A keytype of -1 means the context's own legacy key
// type.
int evp_pkey_ctx_ctrl_to_param(EVP_PKEY_CTX *pctx, int keytype, int optype, int cmd, int p1, void *p2) {
  if (keytype == -1) keytype = pctx->legacy_keytype;
  ctrl_translation tmpl{};
  tmpl.keytype1 = tmpl.keytype2 = keytype;
  tmpl.optype = optype;
  tmpl.ctrl_num = cmd;
  const ctrl_translation *row = lookup_translation(&tmpl, kEvpPkeyCtxTranslations, kEvpPkeyCtxTranslationCount);
  KRVN_RAISE_RETURN_IF(row == nullptr, ERR_LIB_EVP, EVP_R_COMMAND_NOT_SUPPORTED, -2);
  if (pctx->pmeth != nullptr && pctx->pmeth->pkey_id != row->keytype1 && pctx->pmeth->pkey_id != row->keytype2)
    return -1;

  // The step fills the first record; the second stays as the end marker.
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  ctrl_translation_ctx ctx{};
  ctx.pctx = pctx;
  ctx.action = row->action;
  ctx.ctrl_cmd = cmd;
  ctx.p1 = p1;
  ctx.p2 = p2;
  ctx.params = params;
  fixup_fn *fixup = step_of(row);
  int ret = fixup(STATE_CTRL_PRE, row, &ctx);
  if (ret > 0) {
    // The action is read from ctx, not from the row, because a step may have settled an
    // ACTION_EITHER row by now. If it is still neither get nor set, nothing is sent.
    if (ctx.action == ACTION_GET)
      ret = evp_pkey_ctx_get_params_strict(pctx, params);
    else if (ctx.action == ACTION_SET)
      ret = evp_pkey_ctx_set_params_strict(pctx, params);
  }
  if (ret > 0) {
    // The step finds the call's result in p1 and may replace it, for instance with the length of a
    // text; after_result returns what is left there.
    ctx.p1 = ret;
    ret = after_result(fixup(STATE_CTRL_POST, row, &ctx), ctx);
  }
  KRVN_clear_free(ctx.allocated_buf, ctx.buflen);
  return ret;
}

int evp_pkey_ctx_ctrl_str_to_param(EVP_PKEY_CTX *pctx, const char *name, const char *value) {
  ctrl_translation tmpl{};
  tmpl.action = ACTION_SET;
  tmpl.keytype1 = tmpl.keytype2 = pctx->legacy_keytype;
  tmpl.optype = optype_of(pctx);
  tmpl.ctrl_str = tmpl.ctrl_hexstr = name;
  const ctrl_translation *row = lookup_translation(&tmpl, kEvpPkeyCtxTranslations, kEvpPkeyCtxTranslationCount);

  KRVN_PARAM params[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  ctrl_translation_ctx ctx{};
  ctx.pctx = pctx;
  ctx.action = row != nullptr ? row->action : ACTION_SET;
  ctx.ishex = row != nullptr && tmpl.ctrl_str == nullptr ? 1 : 0;
  ctx.ctrl_str = ctx.caller_name = name;
  ctx.p2 = const_cast<char *>(value);
  // strlen cannot take null, so a missing value counts as length 0 and the step receives the null
  // p2 as it is.
  const size_t len = value != nullptr ? std::strlen(value) : 0;
  KRVN_RAISE_RETURN_IF(len > INT32_MAX, ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  ctx.p1 = static_cast<int>(len);
  ctx.params = params;
  fixup_fn *fixup = step_of(row);
  int ret = fixup(STATE_CTRL_STR_PRE, row, &ctx);
  if (ret > 0 && ctx.action == ACTION_SET) ret = evp_pkey_ctx_set_params_strict(pctx, params);
  // The step's own result is returned here and not p1, which still holds the length of the text.
  if (ret > 0) ret = fixup(STATE_CTRL_STR_POST, row, &ctx);
  // Text controls carry secrets ("pass", "key"): the copy is wiped.
  KRVN_clear_free(ctx.allocated_buf, ctx.buflen);
  return ret;
}

// Handles one record at a time, each with a fresh ctx and its own control. It stops at the first
// failure with earlier records already applied, and reduces a failure to 0, so a -2 from the
// checks shows only in the error queue. A null or empty array succeeds.
int evp_pkey_ctx_setget_params_to_ctrl(EVP_PKEY_CTX *pctx, int action, KRVN_PARAM *params) {
  for (KRVN_PARAM *p = params; p != nullptr && p->key != nullptr; ++p) {
    ctrl_translation tmpl{};
    tmpl.action = action;
    tmpl.keytype1 = tmpl.keytype2 = pctx->legacy_keytype;
    tmpl.optype = optype_of(pctx);
    tmpl.param_key = p->key;
    const ctrl_translation *row = lookup_translation(&tmpl, kEvpPkeyCtxTranslations, kEvpPkeyCtxTranslationCount);

    ctrl_translation_ctx ctx{};
    ctx.pctx = pctx;
    ctx.action = action;
    ctx.ctrl_cmd = row != nullptr ? row->ctrl_num : 0;
    ctx.params = p;
    fixup_fn *fixup = step_of(row);
    int ret = fixup(STATE_PARAMS_PRE, row, &ctx);
    // ctx.action starts as the caller's set or get, so ACTION_EITHER here was put there by the
    // step. No control is sent then, and the step's result stands.
    if (ret > 0 && ctx.action != ACTION_EITHER)
      ret = EVP_PKEY_CTX_ctrl(pctx, pctx->legacy_keytype, pctx->operation, ctx.ctrl_cmd, ctx.p1, ctx.p2);
    if (ret >= 0) {
      ctx.p1 = ret;
      ret = after_result(fixup(STATE_PARAMS_POST, row, &ctx), ctx);
    }
    // Octet strings read from the caller may be secrets ("secret", "key").
    KRVN_clear_free(ctx.allocated_buf, ctx.buflen);
    BN_free(ctx.owned_bn);
    if (ret <= 0) return 0;
  }
  return 1;
}

int evp_pkey_ctx_set_params_to_ctrl(EVP_PKEY_CTX *ctx, const KRVN_PARAM *params) {
  // A set only reads the records.
  return evp_pkey_ctx_setget_params_to_ctrl(ctx, ACTION_SET, const_cast<KRVN_PARAM *>(params));
}

int evp_pkey_ctx_get_params_to_ctrl(EVP_PKEY_CTX *ctx, KRVN_PARAM *params) {
  return evp_pkey_ctx_setget_params_to_ctrl(ctx, ACTION_GET, params);
}

// Reads from the legacy key itself, without a context: ctx.pctx stays null, so steps in
// kEvpPkeyTranslations must not use it. A null array succeeds. An unknown key ends the call with
// -2, and answers already written to earlier records stay.
int evp_pkey_get_params_to_ctrl(const EVP_PKEY *pkey, KRVN_PARAM *params) {
  if (params == nullptr) return 1;
  int ret = 1;
  for (KRVN_PARAM *p = params; p->key != nullptr; ++p) {
    ctrl_translation tmpl{};
    tmpl.action = ACTION_GET;
    tmpl.keytype1 = tmpl.keytype2 = pkey->type;
    tmpl.optype = kAnyOp;
    tmpl.param_key = p->key;
    const ctrl_translation *row = lookup_translation(&tmpl, kEvpPkeyTranslations, kEvpPkeyTranslationCount);
    if (row == nullptr || row->action != ACTION_GET || row->fixup == nullptr) return -2;
    ctrl_translation_ctx ctx{};
    ctx.action = ACTION_GET;
    // p2 goes in as the key and has to come out as the answer: the step must replace it before
    // write_answer runs, which would take it for a BIGNUM or text.
    ctx.p2 = const_cast<EVP_PKEY *>(pkey);
    ctx.params = p;
    ret = row->fixup(STATE_KEY_GET, row, &ctx);
    KRVN_clear_free(ctx.allocated_buf, ctx.buflen);
  }
  return ret;
}

}  // extern "C"
