// The dynamic engine: configured by control commands, it would turn itself
// into an engine bound from a shared object. The shared-object layer of
// this system loads nothing, so every load ends with "dso not found".
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dso.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"
#include "runtime/runtime.h"

namespace {

constexpr uint32_t kDynamicVersion = 0x30000;
constexpr uint32_t kDynamicOldest = 0x30000;

enum : int {
  kSoPath = DYNAMIC_CMD_SO_PATH,
  kNoVcheck = DYNAMIC_CMD_NO_VCHECK,
  kId = DYNAMIC_CMD_ID,
  kListAdd = DYNAMIC_CMD_LIST_ADD,
  kDirLoad = DYNAMIC_CMD_DIR_LOAD,
  kDirAdd = DYNAMIC_CMD_DIR_ADD,
  kLoad = DYNAMIC_CMD_LOAD,
};

const ENGINE_CMD_DEFN dynamic_cmd_defns[] = {
    {kSoPath, "SO_PATH", "Specifies the path to the new ENGINE shared library", ENGINE_CMD_FLAG_STRING},
    {kNoVcheck, "NO_VCHECK", "Specifies to continue even if version checking fails (boolean)",
     ENGINE_CMD_FLAG_NUMERIC},
    {kId, "ID", "Specifies an ENGINE id name for loading", ENGINE_CMD_FLAG_STRING},
    {kListAdd, "LIST_ADD", "Whether to add a loaded ENGINE to the internal list (0=no,1=yes,2=mandatory)",
     ENGINE_CMD_FLAG_NUMERIC},
    {kDirLoad, "DIR_LOAD", "Specifies whether to load from 'DIR_ADD' directories (0=no,1=yes,2=mandatory)",
     ENGINE_CMD_FLAG_NUMERIC},
    {kDirAdd, "DIR_ADD", "Adds a directory from which ENGINEs can be loaded", ENGINE_CMD_FLAG_STRING},
    {kLoad, "LOAD", "Load up the ENGINE specified by other settings", ENGINE_CMD_FLAG_NO_INPUT},
    {0, nullptr, nullptr, 0},
};

// What a loaded object's functions are handed: our static-state marker and
// the allocation functions in use.
struct dynamic_fns {
  void *static_state;
  CRYPTO_malloc_fn malloc_fn;
  CRYPTO_realloc_fn realloc_fn;
  CRYPTO_free_fn free_fn;
};

typedef uint32_t (*dynamic_v_check_fn)(uint32_t ossl_version);
typedef int (*dynamic_bind_engine)(ENGINE *e, const char *id, const dynamic_fns *fns);

struct dynamic_data_ctx {
  DSO *dynamic_dso;
  dynamic_v_check_fn v_check;
  dynamic_bind_engine bind_engine;
  char *DYNAMIC_LIBNAME;
  int no_vcheck;
  char *engine_id;
  int list_add_value;
  const char *DYNAMIC_F1;
  const char *DYNAMIC_F2;
  int dir_load;
  KORVANE_STACK *dirs;  // owned directory texts
};

}  // namespace

KRVN_GLOBAL(static, int, dynamic_ex_data_idx, -1);

namespace {

void free_text(void *text) { KRVN_free(text); }

void dynamic_data_ctx_free_func(void *, void *ptr, CRYPTO_EX_DATA *, int, int32_t, void *) {
  auto *ctx = static_cast<dynamic_data_ctx *>(ptr);
  if (ctx == nullptr) return;
  DSO_free(ctx->dynamic_dso);
  KRVN_free(ctx->DYNAMIC_LIBNAME);
  KRVN_free(ctx->engine_id);
  KORVANE_sk_pop_free(ctx->dirs, free_text);
  KRVN_free(ctx);
}

int dynamic_set_data_ctx(ENGINE *e, dynamic_data_ctx **ctx) {
  auto *c = static_cast<dynamic_data_ctx *>(KRVN_zalloc(sizeof(dynamic_data_ctx)));
  if (c == nullptr) return 0;
  if ((c->dirs = KORVANE_sk_new_null()) == nullptr) {
    ERR_raise(ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB);
    KRVN_free(c);
    return 0;
  }
  c->DYNAMIC_F1 = "v_check";
  c->DYNAMIC_F2 = "bind_engine";
  c->dir_load = 1;
  if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) {
    dynamic_data_ctx_free_func(nullptr, c, nullptr, 0, 0, nullptr);
    return 0;
  }
  int ret = 1;
  // Another task may have stored one meanwhile; the first stored wins.
  if ((*ctx = static_cast<dynamic_data_ctx *>(ENGINE_get_ex_data(e, KRVN_G(dynamic_ex_data_idx)))) == nullptr) {
    ret = ENGINE_set_ex_data(e, KRVN_G(dynamic_ex_data_idx), c);
    if (ret) {
      *ctx = c;
      c = nullptr;
    }
  }
  CRYPTO_THREAD_unlock(engine_lock());
  if (c != nullptr) dynamic_data_ctx_free_func(nullptr, c, nullptr, 0, 0, nullptr);
  return ret;
}

dynamic_data_ctx *dynamic_get_data_ctx(ENGINE *e) {
  if (KRVN_G(dynamic_ex_data_idx) < 0) {
    int new_idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_ENGINE, 0, nullptr, nullptr, nullptr,
                                          dynamic_data_ctx_free_func);
    KRVN_RAISE_RETURN_IF(new_idx == -1, ERR_LIB_ENGINE, ENGINE_R_NO_INDEX, nullptr);
    if (CRYPTO_THREAD_write_lock(engine_lock()) == 0) return nullptr;
    if (KRVN_G(dynamic_ex_data_idx) < 0) KRVN_G(dynamic_ex_data_idx) = new_idx;
    CRYPTO_THREAD_unlock(engine_lock());
  }
  auto *ctx = static_cast<dynamic_data_ctx *>(ENGINE_get_ex_data(e, KRVN_G(dynamic_ex_data_idx)));
  if (ctx == nullptr && !dynamic_set_data_ctx(e, &ctx)) return nullptr;
  return ctx;
}

// Gives up the handle of a failed load, so later commands work again.
void drop_dso(dynamic_data_ctx *ctx) {
  ctx->bind_engine = nullptr;
  ctx->v_check = nullptr;
  DSO_free(ctx->dynamic_dso);
  ctx->dynamic_dso = nullptr;
}

int replace_text(char **field, const char *p) {
  if (p != nullptr && p[0] == '\0') p = nullptr;
  KRVN_free(*field);
  *field = p != nullptr ? KRVN_strdup(p) : nullptr;
  return *field != nullptr ? 1 : 0;
}

int int_load(dynamic_data_ctx *ctx) {
  if (ctx->dir_load != 2 && DSO_load(ctx->dynamic_dso, ctx->DYNAMIC_LIBNAME, nullptr, 0) != nullptr) return 1;
  if (ctx->dir_load == 0) return 0;
  for (int i = 0; i < KORVANE_sk_num(ctx->dirs); i++) {
    auto *dir = static_cast<const char *>(KORVANE_sk_value(ctx->dirs, i));
    char *merge = DSO_merge(ctx->dynamic_dso, ctx->DYNAMIC_LIBNAME, dir);
    if (merge == nullptr) return 0;
    DSO *loaded = DSO_load(ctx->dynamic_dso, merge, nullptr, 0);
    KRVN_free(merge);
    if (loaded != nullptr) return 1;
  }
  return 0;
}

int dynamic_load(ENGINE *e, dynamic_data_ctx *ctx) {
  if ((ctx->dynamic_dso = DSO_new()) == nullptr) return 0;
  if (ctx->DYNAMIC_LIBNAME == nullptr) {
    // Nothing names what to load. Keeping the handle would leave the engine
    // answering "already loaded" to every later command, so it goes.
    if (ctx->engine_id == nullptr) {
      drop_dso(ctx);
      KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_INVALID_ARGUMENT, 0);
    }
    DSO_ctrl(ctx->dynamic_dso, DSO_CTRL_SET_FLAGS, DSO_FLAG_NAME_TRANSLATION_EXT_ONLY, nullptr);
    ctx->DYNAMIC_LIBNAME = DSO_convert_filename(ctx->dynamic_dso, ctx->engine_id);
  }
  if (!int_load(ctx)) {
    drop_dso(ctx);
    KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_DSO_NOT_FOUND, 0);
  }
  ctx->bind_engine = reinterpret_cast<dynamic_bind_engine>(DSO_bind_func(ctx->dynamic_dso, ctx->DYNAMIC_F2));
  if (ctx->bind_engine == nullptr) {
    drop_dso(ctx);
    KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_DSO_FAILURE, 0);
  }
  if (!ctx->no_vcheck) {
    uint32_t vcheck_res = 0;
    ctx->v_check = reinterpret_cast<dynamic_v_check_fn>(DSO_bind_func(ctx->dynamic_dso, ctx->DYNAMIC_F1));
    if (ctx->v_check != nullptr) vcheck_res = krvn_call(ctx->v_check, kDynamicVersion);
    // An object exporting this symbol was built for an older release.
    ERR_set_mark();
    bool older = DSO_bind_func(ctx->dynamic_dso, "EVP_PKEY_base_id") != nullptr;
    ERR_pop_to_mark();
    if (vcheck_res < kDynamicOldest || older) {
      drop_dso(ctx);
      KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_VERSION_INCOMPATIBILITY, 0);
    }
  }
  ENGINE cpy = *e;
  dynamic_fns fns;
  fns.static_state = ENGINE_get_static_state();
  CRYPTO_get_mem_functions(&fns.malloc_fn, &fns.realloc_fn, &fns.free_fn);
  engine_set_all_null(e);
  if (!engine_add_dynamic_id(e, reinterpret_cast<void *>(ctx->bind_engine), 1) ||
      !krvn_call(ctx->bind_engine, e, static_cast<const char *>(ctx->engine_id), &fns)) {
    engine_remove_dynamic_id(e, 1);
    drop_dso(ctx);
    ERR_raise(ERR_LIB_ENGINE, ENGINE_R_INIT_FAILED);
    *e = cpy;
    return 0;
  }
  if (ctx->list_add_value > 0 && !ENGINE_add(e)) {
    KRVN_RAISE_RETURN_IF(ctx->list_add_value > 1, ERR_LIB_ENGINE, ENGINE_R_CONFLICTING_ENGINE_ID, 0);
    ERR_clear_error();
  }
  return 1;
}

int dynamic_ctrl(ENGINE *e, int cmd, long i, void *p, void (*)(void)) {
  dynamic_data_ctx *ctx = dynamic_get_data_ctx(e);
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_ENGINE, ENGINE_R_NOT_LOADED, 0);
  KRVN_RAISE_RETURN_IF(ctx->dynamic_dso != nullptr, ERR_LIB_ENGINE, ENGINE_R_ALREADY_LOADED, 0);
  auto *text = static_cast<const char *>(p);
  switch (cmd) {
    case kSoPath: return replace_text(&ctx->DYNAMIC_LIBNAME, text);
    case kNoVcheck: ctx->no_vcheck = i != 0; return 1;
    case kId: return replace_text(&ctx->engine_id, text);
    case kListAdd:
    case kDirLoad:
      KRVN_RAISE_RETURN_IF(i < 0 || i > 2, ERR_LIB_ENGINE, ENGINE_R_INVALID_ARGUMENT, 0);
      (cmd == kListAdd ? ctx->list_add_value : ctx->dir_load) = static_cast<int>(i);
      return 1;
    case kDirAdd: {
      KRVN_RAISE_RETURN_IF(text == nullptr || text[0] == '\0', ERR_LIB_ENGINE, ENGINE_R_INVALID_ARGUMENT, 0);
      char *copy = KRVN_strdup(text);
      if (copy == nullptr) return 0;
      if (KORVANE_sk_push(ctx->dirs, copy) <= 0) {
        KRVN_free(copy);
        KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, 0);
      }
      return 1;
    }
    case kLoad: return dynamic_load(e, ctx);
    default: break;
  }
  KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_CTRL_COMMAND_NOT_IMPLEMENTED, 0);
}

int dynamic_init(ENGINE *) { return 0; }
int dynamic_finish(ENGINE *) { return 0; }

ENGINE *engine_dynamic() {
  ENGINE *ret = ENGINE_new();
  if (ret == nullptr) return nullptr;
  if (!ENGINE_set_id(ret, "dynamic") || !ENGINE_set_name(ret, "Dynamic engine loading support") ||
      !ENGINE_set_init_function(ret, dynamic_init) || !ENGINE_set_finish_function(ret, dynamic_finish) ||
      !ENGINE_set_ctrl_function(ret, dynamic_ctrl) || !ENGINE_set_flags(ret, ENGINE_FLAGS_BY_ID_COPY) ||
      !ENGINE_set_cmd_defns(ret, dynamic_cmd_defns)) {
    ENGINE_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

void engine_load_dynamic_int(void) {
  ENGINE *toadd = engine_dynamic();
  if (toadd == nullptr) return;
  // A second load finds the id present; that is no error to report.
  ERR_set_mark();
  ENGINE_add(toadd);
  ENGINE_free(toadd);
  ERR_pop_to_mark();
}
