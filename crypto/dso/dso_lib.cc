// The generic shared-object layer: objects with counted references, flags,
// file names and name conversion, over the method table. Every error is
// recorded under the public call that met it.
#include <cstring>

#include "crypto/dso/dso_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dsoerr.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

namespace {

// Manages shared-library objects and hands the platform work to the functions of a method table.
// An object is made, given a name, loaded, asked for symbols and finally released; the filename
// field links these steps, since loading takes it as the sign of an earlier load. Operations
// without an object go straight to the default method. A slot that is empty in the table gives an
// error, a fallback or a skipped step, depending on the operation.
void free_record(DSO *dso) {
  KORVANE_sk_free(dso->meth_data);
  KRVN_free(dso->filename);
  KRVN_free(dso->loaded_filename);
  KRVN_free(dso);
}

}  // namespace

extern "C" {

DSO *DSO_new(void) { return DSO_new_method(nullptr); }

// There is one method only, so the caller's choice has nothing to pick from.
DSO *DSO_new_method(DSO_METHOD *) {
  // Zeroed memory matters: the later null tests on names and callbacks depend on it.
  auto *dso = static_cast<DSO *>(KRVN_zalloc(sizeof(DSO)));
  if (dso == nullptr) return nullptr;
  if ((dso->meth_data = KORVANE_sk_new_null()) == nullptr) {
    ERR_raise(ERR_LIB_DSO, ERR_R_CRYPTO_LIB);
    KRVN_free(dso);
    return nullptr;
  }
  dso->meth = DSO_METHOD_default();
  dso->references = 1;
  // A failed init is undone with free_record, not DSO_free, so neither unload nor finish runs on
  // an object that was never set up.
  if (dso->meth->init != nullptr && krvn_call(dso->meth->init, dso) == 0) {
    free_record(dso);
    return nullptr;
  }
  return dso;
}

// Drops one reference and tears down on the last one: unload, finish, then memory. With two
// references the first call returns 1 and the library stays loaded. Null counts as success, which
// DSO_load's error path relies on.
int DSO_free(DSO *dso) {
  if (dso == nullptr) return 1;
  if (!krvn::refcount::down_is_last(dso->references)) return 1;
  if ((dso->flags & DSO_FLAG_NO_UNLOAD_ON_FREE) == 0 && dso->meth->dso_unload != nullptr &&
      krvn_call(dso->meth->dso_unload, dso) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_DSO, DSO_R_COULD_NOT_UNLOAD_THE_SHARED_LIBRARY, 0);
  if (dso->meth->finish != nullptr && krvn_call(dso->meth->finish, dso) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_DSO, DSO_R_CLEANUP_METHOD_FUNCTION_FAILED, 0);
  free_record(dso);
  return 1;
}

int DSO_up_ref(DSO *dso) {
  KRVN_RAISE_RETURN_IF(dso == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, 0);
  return krvn::refcount::up(dso->references);
}

// Flag commands are answered here and never reach the method. Setting flags returns 0 on success,
// not 1, so callers must test for a negative result.
long DSO_ctrl(DSO *dso, int cmd, long larg, void *parg) {
  KRVN_RAISE_RETURN_IF(dso == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, -1);
  switch (cmd) {
    case DSO_CTRL_GET_FLAGS: return dso->flags;
    case DSO_CTRL_SET_FLAGS: dso->flags = static_cast<int32_t>(larg); return 0;
    // Adds to the flags where SET replaces them: with 1 held, OR of 2 gives 3 but SET of 2 gives
    // 2.
    case DSO_CTRL_OR_FLAGS: dso->flags |= static_cast<int32_t>(larg); return 0;
    default: break;
  }
  KRVN_RAISE_RETURN_IF(dso->meth->dso_ctrl == nullptr, ERR_LIB_DSO, DSO_R_FUNCTIONALITY_NOT_SUPPORTED, -1);
  return krvn_call(dso->meth->dso_ctrl, dso, cmd, larg, parg);
}

// The method argument goes the way of DSO_new_method's.
DSO *DSO_load(DSO *dso, const char *filename, DSO_METHOD *, int flags) {
  // Remembers an object created here, so that a failure frees that one and never the caller's.
  DSO *made = nullptr;
  if (dso == nullptr) {
    if ((made = dso = DSO_new_method(nullptr)) == nullptr)
      KRVN_RAISE_RETURN(ERR_LIB_DSO, ERR_R_DSO_LIB, nullptr);
    // The flags argument applies to a new object only, and is stored before the load so the method
    // can see it; a caller's object keeps its own flags.
    if (DSO_ctrl(dso, DSO_CTRL_SET_FLAGS, flags, nullptr) < 0) {
      ERR_raise(ERR_LIB_DSO, DSO_R_CONTROL_COMMAND_FAILED);
      DSO_free(made);
      return nullptr;
    }
  }
  int reason = 0;
  // The chain stops at the first failure and the load is its last link, so reason stays 0 only
  // once the method has loaded the library.
  if (dso->filename != nullptr)
    reason = DSO_R_DSO_ALREADY_LOADED;
  else if (filename != nullptr && DSO_set_filename(dso, filename) == 0)
    reason = DSO_R_SET_FILENAME_FAILED;
  else if (dso->filename == nullptr)
    reason = DSO_R_NO_FILENAME;
  else if (dso->meth->dso_load == nullptr)
    reason = DSO_R_FUNCTIONALITY_NOT_SUPPORTED;
  else if (krvn_call(dso->meth->dso_load, dso) == 0)
    reason = DSO_R_COULD_NOT_LOAD_THE_SHARED_LIBRARY;
  if (reason == 0) return dso;
  ERR_raise(ERR_LIB_DSO, reason);
  // A caller's object keeps the name it was given, so loading it again
  // reports it as loaded.
  DSO_free(made);
  return nullptr;
}

// The function pointer is usable only while the library stays loaded, so the caller must keep its
// reference that long.
DSO_FUNC_TYPE DSO_bind_func(DSO *dso, const char *symname) {
  KRVN_RAISE_RETURN_IF(dso == nullptr || symname == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KRVN_RAISE_RETURN_IF(dso->meth->dso_bind_func == nullptr, ERR_LIB_DSO, DSO_R_FUNCTIONALITY_NOT_SUPPORTED,
                       nullptr);
  DSO_FUNC_TYPE fn = krvn_call(dso->meth->dso_bind_func, dso, symname);
  KRVN_RAISE_RETURN_IF(fn == nullptr, ERR_LIB_DSO, DSO_R_COULD_NOT_BIND_TO_THE_REQUESTED_SYMBOL_NAME, nullptr);
  return fn;
}

// The name still belongs to the object: a later DSO_set_filename or the final DSO_free releases
// it.
const char *DSO_get_filename(DSO *dso) {
  KRVN_RAISE_RETURN_IF(dso == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  return dso->filename;
}

int DSO_set_filename(DSO *dso, const char *filename) {
  KRVN_RAISE_RETURN_IF(dso == nullptr || filename == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_RAISE_RETURN_IF(dso->loaded_filename != nullptr, ERR_LIB_DSO, DSO_R_DSO_ALREADY_LOADED, 0);
  // Copying before the old name is freed keeps that name when allocation fails, and allows
  // filename to be the object's own string.
  char *copy = KRVN_strdup(filename);
  if (copy == nullptr) return 0;
  KRVN_free(dso->filename);
  dso->filename = copy;
  return 1;
}

// The object's own merger goes before the method's. Null comes back without an error recorded here
// when translation is switched off or neither merger exists.
char *DSO_merge(DSO *dso, const char *filespec1, const char *filespec2) {
  KRVN_RAISE_RETURN_IF(dso == nullptr || filespec1 == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if ((dso->flags & DSO_FLAG_NO_NAME_TRANSLATION) != 0) return nullptr;
  if (dso->merger != nullptr) return krvn_call(dso->merger, dso, filespec1, filespec2);
  if (dso->meth->dso_merger != nullptr) return krvn_call(dso->meth->dso_merger, dso, filespec1, filespec2);
  return nullptr;
}

char *DSO_convert_filename(DSO *dso, const char *filename) {
  KRVN_RAISE_RETURN_IF(dso == nullptr, ERR_LIB_DSO, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  if (filename == nullptr) filename = dso->filename;
  KRVN_RAISE_RETURN_IF(filename == nullptr, ERR_LIB_DSO, DSO_R_NO_FILENAME, nullptr);
  char *converted = nullptr;
  if ((dso->flags & DSO_FLAG_NO_NAME_TRANSLATION) == 0) {
    if (dso->name_converter != nullptr)
      converted = krvn_call(dso->name_converter, dso, filename);
    else if (dso->meth->dso_name_converter != nullptr)
      converted = krvn_call(dso->meth->dso_name_converter, dso, filename);
  }
  // No converter, or one that returns null, falls back to a plain copy.
  return converted != nullptr ? converted : KRVN_strdup(filename);
}

int DSO_pathbyaddr(void *addr, char *path, int sz) {
  const DSO_METHOD *meth = DSO_METHOD_default();
  KRVN_RAISE_RETURN_IF(meth->pathbyaddr == nullptr, ERR_LIB_DSO, DSO_R_FUNCTIONALITY_NOT_SUPPORTED, -1);
  return krvn_call(meth->pathbyaddr, addr, path, sz);
}

DSO *DSO_dsobyaddr(void *addr, int flags) {
  // The first call passes no buffer and only asks for the length, which then sizes the allocation.
  const int len = DSO_pathbyaddr(addr, nullptr, 0);
  if (len < 0) return nullptr;
  auto *path = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (path == nullptr) return nullptr;
  // Both calls must agree: if the first reports 20 and the second 18, nothing is loaded and the
  // result is null.
  DSO *dso = DSO_pathbyaddr(addr, path, len) == len ? DSO_load(nullptr, path, nullptr, flags) : nullptr;
  // DSO_set_filename made its own copy during the load, so the path can go.
  KRVN_free(path);
  return dso;
}

// Unlike DSO_bind_func, a null result from the method is passed on with no error added here.
void *DSO_global_lookup(const char *name) {
  const DSO_METHOD *meth = DSO_METHOD_default();
  KRVN_RAISE_RETURN_IF(meth->globallookup == nullptr, ERR_LIB_DSO, DSO_R_FUNCTIONALITY_NOT_SUPPORTED, nullptr);
  return krvn_call(meth->globallookup, name);
}

}  // extern "C"
