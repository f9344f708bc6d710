// The bridge between a key context's numbered and text controls and the
// parameter records of provider operations: the translation rows, the
// per-call translation record and the value steps the rows name. Shared by
// the frame (ctrl_params_translate.cc), the two tables, the context value
// steps and the key-parameter steps.
#ifndef QUORIX_CRYPTO_EVP_CTRL_PARAMS_LOCAL_H
#define QUORIX_CRYPTO_EVP_CTRL_PARAMS_LOCAL_H

#include <cstddef>
#include <string_view>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/param_index.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace krvn::xlate {

enum : int { ACTION_EITHER = 0, ACTION_GET = 1, ACTION_SET = 2 };

// The numbers show in error data, so they are fixed; 3, 6 and 9 are unused.
enum : int {
  STATE_KEY_GET = 0,
  STATE_CTRL_PRE = 1,
  STATE_CTRL_POST = 2,
  STATE_CTRL_STR_PRE = 4,
  STATE_CTRL_STR_POST = 5,
  STATE_PARAMS_PRE = 7,
  STATE_PARAMS_POST = 8,
};

// Key-type wildcard of a row: both key types -1.
inline constexpr int kAnyKey = -1;
inline constexpr int kAnyOp = -1;

struct ctrl_translation;
struct ctrl_translation_ctx;

// A value step: above 0 goes on, 0 fails, -1 and -2 as key-context controls
// answer them (wrong key type, not supported).
using fixup_fn = int(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx);

struct ctrl_translation {
  int action;
  int keytype1;
  int keytype2;
  int optype;
  int ctrl_num;
  const char *ctrl_str;
  const char *ctrl_hexstr;
  const char *param_key;
  int param_data_type;
  fixup_fn *fixup;  // null: default_fixup_args
};

// One translation; zeroed by its entry point and used for one call.
struct ctrl_translation_ctx {
  EVP_PKEY_CTX *pctx;
  int action;
  int ctrl_cmd;
  const char *ctrl_str;
  int ishex;
  int p1;
  void *p2;
  size_t sz;
  KRVN_PARAM *params;
  void *orig_p2;
  char name_buf[50];
  void *allocated_buf;  // freed by the entry point, never by a step
  void *bufp;
  size_t buflen;
  // What a legacy get control stores through p2 when parameters are read
  // from a legacy context: each get row points p2 at the slot of the type
  // its control writes, so no control writes through a null or short p2.
  const EVP_MD *md_target;
  const EVP_CIPHER *cipher_target;
  ASN1_OBJECT *obj_target;
  int int_target;
  // The caller's text-control name, kept for error data after the default
  // step has replaced ctrl_str by the parameter key.
  const char *caller_name;
  // A number made for a control that takes its BIGNUM over: freed by the
  // entry point unless the step saw the control accept it.
  BIGNUM *owned_bn;
};

// A parameter key as constant row data: the text of the name's fixed index,
// so a name the index table lacks stops the build.
consteval const char *pkey_name(std::string_view name) {
  return param_index::kNames[param_index::of(name)].data();
}

int default_check(int state, const ctrl_translation *row, const ctrl_translation_ctx *ctx);
int default_fixup_args(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx);
// The first row of table that the template matches; the template's control
// name fields tell afterwards which of the two matched.
const ctrl_translation *lookup_translation(ctrl_translation *tmpl, const ctrl_translation *table, size_t n);

// The two tables.
extern const ctrl_translation kEvpPkeyCtxTranslations[];
extern const size_t kEvpPkeyCtxTranslationCount;
extern const ctrl_translation kEvpPkeyTranslations[];
extern const size_t kEvpPkeyTranslationCount;

// Context value steps.
fixup_fn fix_cipher;
fixup_fn fix_md;
fixup_fn fix_distid_len;
fixup_fn fix_dh_kdf_type;
fixup_fn fix_ecdh_kdf_type;
fixup_fn fix_kdf_ukm;
fixup_fn fix_oid;
fixup_fn fix_dh_nid;
fixup_fn fix_dh_nid5114;
fixup_fn fix_dh_paramgen_type;
fixup_fn fix_ec_param_enc;
fixup_fn fix_ec_paramgen_curve_nid;
fixup_fn fix_ecdh_cofactor;
fixup_fn fix_rsa_padding_mode;
fixup_fn fix_rsa_pss_saltlen;
fixup_fn fix_rsa_keygen_pubexp;
fixup_fn fix_hkdf_mode;
fixup_fn fix_group_ecx;

// Key-parameter steps.
fixup_fn get_payload_group_name;
fixup_fn get_payload_private_key;
fixup_fn get_payload_public_key;
fixup_fn get_payload_public_key_ec;
fixup_fn get_dh_dsa_payload_p;
fixup_fn get_dh_dsa_payload_q;
fixup_fn get_dh_dsa_payload_g;
fixup_fn get_rsa_payload_n;
fixup_fn get_rsa_payload_e;
fixup_fn get_rsa_payload_d;
fixup_fn get_ec_decoded_from_explicit_params;
int get_rsa_payload_factor(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, size_t k);
int get_rsa_payload_exponent(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, size_t k);
int get_rsa_payload_coefficient(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx, size_t k);

// The indexed RSA steps as the table names them, one per index.
template <size_t K>
int get_rsa_payload_factor_k(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_rsa_payload_factor(state, row, ctx, K);
}
template <size_t K>
int get_rsa_payload_exponent_k(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_rsa_payload_exponent(state, row, ctx, K);
}
template <size_t K>
int get_rsa_payload_coefficient_k(int state, const ctrl_translation *row, ctrl_translation_ctx *ctx) {
  return get_rsa_payload_coefficient(state, row, ctx, K);
}

}  // namespace krvn::xlate

extern "C" {
// Each record of a parameter array on a legacy context played as a control.
int evp_pkey_ctx_setget_params_to_ctrl(EVP_PKEY_CTX *ctx, int action, KRVN_PARAM *params);
}

#endif
