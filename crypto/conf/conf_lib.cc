// The public calls over configuration objects, every method operation
// reached through the object's table, and the older calls over a bare value
// hash, which wrap it in a temporary object of the default method.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/internal/conf.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

// Looks up strings, numbers and sections in configurations, and loads, dumps and frees them. The
// NCONF_ calls work on a CONF through conf->meth, or through the _CONF_ helpers for lookups. The
// older CONF_ calls build a CONF on the stack with temp_conf and pass it down the same paths, so
// both families give the same answers. The state shared between calls is default_CONF_method:
// CONF_set_default_method writes it and temp_conf reads it, filling it on first use. NCONF_new_ex
// does not consult it and falls back to NCONF_default.
KRVN_GLOBAL(static, CONF_METHOD *, default_CONF_method, nullptr);

namespace {

// A temporary object over the caller's hash, which stays the caller's.
void temp_conf(CONF *conf, KORVANE_LHASH_OF(CONF_VALUE) *hash) {
  // Null means no method has been chosen, so giving null to CONF_set_default_method brings
  // NCONF_default back at the next older call.
  if (KRVN_G(default_CONF_method) == nullptr) KRVN_G(default_CONF_method) = NCONF_default();
  // Callers pass an uninitialised stack object, so init has to come first; the data pointer is set
  // after it so that init cannot overwrite it.
  krvn_call(KRVN_G(default_CONF_method)->init, conf);
  conf->data = hash;
}

}  // namespace

extern "C" {

CONF *NCONF_new_ex(KRVN_LIB_CTX *libctx, CONF_METHOD *meth) {
  if (meth == nullptr) meth = NCONF_default();
  CONF *ret = krvn_call(meth->create, meth);
  if (ret == nullptr) {
    ERR_raise(ERR_LIB_CONF, ERR_R_CONF_LIB);
    return nullptr;
  }
  // The create call receives only the method, so the library context is filled in afterwards.
  ret->libctx = libctx;
  return ret;
}

CONF *NCONF_new(CONF_METHOD *meth) { return NCONF_new_ex(nullptr, meth); }

void NCONF_free(CONF *conf) {
  if (conf != nullptr) krvn_call(conf->meth->destroy, conf);
}

void NCONF_free_data(CONF *conf) {
  if (conf != nullptr) krvn_call(conf->meth->destroy_data, conf);
}

KRVN_LIB_CTX *NCONF_get0_libctx(const CONF *conf) { return conf->libctx; }

int NCONF_load(CONF *conf, const char *file, long *eline) {
  KRVN_RAISE_RETURN_IF(conf == nullptr, ERR_LIB_CONF, CONF_R_NO_CONF, 0);
  return krvn_call(conf->meth->load, conf, file, eline);
}

int NCONF_load_bio(CONF *conf, BIO *bp, long *eline) {
  KRVN_RAISE_RETURN_IF(conf == nullptr, ERR_LIB_CONF, CONF_R_NO_CONF, 0);
  return krvn_call(conf->meth->load_bio, conf, bp, eline);
}

int NCONF_dump_bio(const CONF *conf, BIO *out) {
  KRVN_RAISE_RETURN_IF(conf == nullptr, ERR_LIB_CONF, CONF_R_NO_CONF, 0);
  return krvn_call(conf->meth->dump, conf, out);
}

KORVANE_STACK_OF(CONF_VALUE) *NCONF_get_section(const CONF *conf, const char *section) {
  KRVN_RAISE_RETURN_IF(conf == nullptr, ERR_LIB_CONF, CONF_R_NO_CONF, nullptr);
  KRVN_RAISE_RETURN_IF(section == nullptr, ERR_LIB_CONF, CONF_R_NO_SECTION, nullptr);
  return _CONF_get_section_values(conf, section);
}

// The list borrows the section strings held inside conf: the caller frees the list alone and must
// not read it once the data of conf has been freed.
KORVANE_STACK_OF(KORVANE_CSTRING) *NCONF_get_section_names(const CONF *conf) {
  KORVANE_STACK_OF(KORVANE_CSTRING) *names = sk_KORVANE_CSTRING_new(
      [](const char *const *a, const char *const *b) { return std::strcmp(*a, *b); });
  if (names == nullptr) return nullptr;
  struct Walk {
    KORVANE_STACK_OF(KORVANE_CSTRING) *names;
    bool ok;
  } walk{names, true};
  KORVANE_LH_doall_arg(
      reinterpret_cast<KORVANE_LHASH *>(conf->data),
      [](void *item, void *arg) {
        auto *v = static_cast<CONF_VALUE *>(item);
        auto *w = static_cast<Walk *>(arg);
        // An entry without a name stands for the section itself, so values inside sections are
        // skipped. The callback has no return value to stop the walk with; after a failed push, ok
        // turns the remaining calls into no-ops.
        if (v->name == nullptr && w->ok && sk_KORVANE_CSTRING_push(w->names, v->section) == 0)
          w->ok = false;
      },
      &walk);
  if (!walk.ok) {
    sk_KORVANE_CSTRING_free(names);
    return nullptr;
  }
  sk_KORVANE_CSTRING_sort(names);
  return names;
}

char *NCONF_get_string(const CONF *conf, const char *group, const char *name) {
  char *s = _CONF_get_string(conf, group, name);
  if (s != nullptr) return s;
  if (conf == nullptr)
    ERR_raise(ERR_LIB_CONF, CONF_R_NO_CONF_OR_ENVIRONMENT_VARIABLE);
  else
    ERR_raise_data(ERR_LIB_CONF, CONF_R_NO_VALUE, "group=%s name=%s", group, name);
  return nullptr;
}

// Reads the leading digits and stops at the first other character: "42x" gives 42, while "x" gives
// 0 and still succeeds. On failure *result is left as it was.
int NCONF_get_number_e(const CONF *conf, const char *group, const char *name, long *result) {
  KRVN_RAISE_RETURN_IF(result == nullptr, ERR_LIB_CONF, ERR_R_PASSED_NULL_PARAMETER, 0);
  const char *str = NCONF_get_string(conf, group, name);
  if (str == nullptr) return 0;

  const CONF_METHOD *m = conf != nullptr ? conf->meth : nullptr;
  // A method's own digit rules count only when both calls exist, since a character that is_number
  // accepts needs to_int to convert it.
  const bool own_digits = m != nullptr && m->is_number != nullptr && m->to_int != nullptr;
  long res = 0;
  for (; *str != '\0'; str++) {
    const bool digit = own_digits ? krvn_call(m->is_number, conf, *str) != 0
                                  : krvn_isdigit(static_cast<unsigned char>(*str)) != 0;
    if (!digit) break;
    const long d = own_digits ? krvn_call(m->to_int, conf, *str) : *str - '0';
    // The limit is INT32_MAX even where long is wider, and it is tested before the multiplication.
    // With res = 214748364, a next digit of 7 gives (2147483647 - 7) / 10 = 214748364 and passes;
    // 8 gives 214748363 and is refused.
    if (res > (INT32_MAX - d) / 10) {
      ERR_raise(ERR_LIB_CONF, CONF_R_NUMBER_TOO_LARGE);
      return 0;
    }
    res = res * 10 + d;
  }
  *result = res;
  return 1;
}

long _CONF_get_number(const CONF *conf, const char *section, const char *name) {
  long result = 0;
  // The mark lets errors from a missing or too large value be dropped again, so callers see just
  // 0, the same as for a stored 0.
  ERR_set_mark();
  const int ok = NCONF_get_number_e(conf, section, name, &result);
  ERR_pop_to_mark();
  return ok != 0 ? result : 0;
}

// ---- the older calls ----

int CONF_set_default_method(CONF_METHOD *meth) {
  KRVN_G(default_CONF_method) = meth;
  return 1;
}

// The hash is not copied, so it must outlive its use through conf.
void CONF_set_nconf(CONF *conf, KORVANE_LHASH_OF(CONF_VALUE) *hash) { temp_conf(conf, hash); }

KORVANE_LHASH_OF(CONF_VALUE) *CONF_load(KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *file,
                                        long *eline) {
  BIO *in = BIO_new_file(file, "rb");
  KRVN_RAISE_RETURN_IF(in == nullptr, ERR_LIB_CONF, ERR_R_SYS_LIB, nullptr);
  KORVANE_LHASH_OF(CONF_VALUE) *ltmp = CONF_load_bio(conf, in, eline);
  BIO_free(in);
  return ltmp;
}

KORVANE_LHASH_OF(CONF_VALUE) *CONF_load_bio(KORVANE_LHASH_OF(CONF_VALUE) *conf, BIO *bp,
                                            long *eline) {
  CONF ctmp;
  temp_conf(&ctmp, conf);
  // The hash is taken from the temporary object rather than from the argument, so the caller gets
  // whatever hash the method left there.
  return NCONF_load_bio(&ctmp, bp, eline) != 0 ? ctmp.data : nullptr;
}

KORVANE_STACK_OF(CONF_VALUE) *CONF_get_section(KORVANE_LHASH_OF(CONF_VALUE) *conf,
                                               const char *section) {
  if (conf == nullptr) return nullptr;
  CONF ctmp;
  temp_conf(&ctmp, conf);
  return NCONF_get_section(&ctmp, section);
}

char *CONF_get_string(KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *group, const char *name) {
  // A null hash is passed on as a null object, not wrapped, so that a failed lookup reports the
  // reason meant for having no configuration.
  if (conf == nullptr) return NCONF_get_string(nullptr, group, name);
  CONF ctmp;
  temp_conf(&ctmp, conf);
  return NCONF_get_string(&ctmp, group, name);
}

long CONF_get_number(KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *group, const char *name) {
  if (conf == nullptr) return _CONF_get_number(nullptr, group, name);
  CONF ctmp;
  temp_conf(&ctmp, conf);
  return _CONF_get_number(&ctmp, group, name);
}

void CONF_free(KORVANE_LHASH_OF(CONF_VALUE) *conf) {
  CONF ctmp;
  temp_conf(&ctmp, conf);
  // The object is on the stack, so destroy_data is called rather than destroy: just the data
  // behind it is to be released.
  krvn_call(ctmp.meth->destroy_data, &ctmp);
}

int CONF_dump_bio(KORVANE_LHASH_OF(CONF_VALUE) *conf, BIO *out) {
  CONF ctmp;
  temp_conf(&ctmp, conf);
  return NCONF_dump_bio(&ctmp, out);
}

// ---- initialisation settings ----

KORVANE_INIT_SETTINGS *KORVANE_INIT_new(void) {
  auto *s = static_cast<KORVANE_INIT_SETTINGS *>(std::malloc(sizeof(KORVANE_INIT_SETTINGS)));
  if (s == nullptr) return nullptr;
  s->filename = nullptr;
  s->appname = nullptr;
  s->flags = kConfDefaultFlags;
  return s;
}

// Both strings are released with std::free, so code that sets them must allocate them with the
// malloc family and hand over ownership.
void KORVANE_INIT_free(KORVANE_INIT_SETTINGS *settings) {
  if (settings == nullptr) return;
  std::free(settings->filename);
  std::free(settings->appname);
  std::free(settings);
}

}  // extern "C"
