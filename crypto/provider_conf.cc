// The configuration module "providers": each line of its section names a
// provider and a section of settings that describe, parameterise and
// perhaps activate it in the configuration's library context.
#include <cstring>

#include "include/internal/conf.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/provider.h"
#include "include/internal/str_util.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"

namespace {

// Parameter names are built in a buffer of this size: "outer.inner.name".
constexpr size_t kParamNameSize = 512;

// Where collected parameters go: a provider, or a description.
struct ParamTarget {
  KRVN_PROVIDER *prov;
  KRVN_PROVIDER_INFO *info;

  int add(const char *name, const char *value) const {
    return prov != nullptr ? krvn_provider_add_parameter(prov, name, value)
                           : krvn_provider_info_add_parameter(info, name, value);
  }
};

// The text after the first ".", which keeps lines of one name apart.
const char *skip_dot(const char *name) {
  const char *dot = std::strchr(name, '.');
  return dot != nullptr ? dot + 1 : name;
}

bool on_stack(KORVANE_STACK *visited, const char *value) {
  for (int i = 0; i < KORVANE_sk_num(visited); i++)
    if (KORVANE_sk_value(visited, i) == value) return true;
  return false;
}

// A value naming a section is a subsection of dotted parameters; any other
// value is one parameter. 1, 0 when memory runs out, -1 for a loop or a
// name too long.
int provider_conf_params_internal(const ParamTarget &target, const char *name, const char *value,
                                  const CONF *cnf, KORVANE_STACK *visited) {
  KORVANE_STACK_OF(CONF_VALUE) *sect = _CONF_get_section_values(cnf, value);
  if (sect == nullptr) return target.add(name, value);

  // The same pair's value seen again: the sections refer to each other.
  if (on_stack(visited, value)) {
    ERR_raise(ERR_LIB_CONF, CONF_R_RECURSIVE_SECTION_REFERENCE);
    return -1;
  }
  if (KORVANE_sk_push(visited, value) == 0) return -1;

  char buffer[kParamNameSize];
  size_t prefix = 0;
  if (name != nullptr) {
    prefix = std::strlen(name);
    if (prefix + 1 >= sizeof(buffer)) {
      KORVANE_sk_pop(visited);
      return -1;
    }
    std::memcpy(buffer, name, prefix);
    buffer[prefix++] = '.';
  }
  int rc = 1;
  for (int i = 0; i < sk_CONF_VALUE_num(sect) && rc > 0; i++) {
    const CONF_VALUE *pair = sk_CONF_VALUE_value(sect, i);
    const size_t len = std::strlen(pair->name);
    if (prefix + len >= sizeof(buffer)) {
      rc = -1;
      break;
    }
    std::memcpy(buffer + prefix, pair->name, len + 1);
    rc = provider_conf_params_internal(target, buffer, pair->value, cnf, visited);
  }
  KORVANE_sk_pop(visited);
  return rc < 0 ? rc : 1;
}

int provider_conf_params(const ParamTarget &target, const char *value, const CONF *cnf) {
  KORVANE_STACK *visited = KORVANE_sk_new_null();
  if (visited == nullptr) return -1;
  const int rc = provider_conf_params_internal(target, nullptr, value, cnf, visited);
  KORVANE_sk_free(visited);
  return rc;
}

int provider_conf_parse_bool_setting(const char *confname, const char *confvalue, int *val) {
  static constexpr const char *kTrue[] = {"1", "yes", "YES", "true", "TRUE", "on", "ON"};
  static constexpr const char *kFalse[] = {"0", "no", "NO", "false", "FALSE", "off", "OFF"};
  if (krvn_match_bool_words(confvalue, kTrue, sizeof(kTrue) / sizeof(kTrue[0]), kFalse,
                            sizeof(kFalse) / sizeof(kFalse[0]), val) != 0)
    return 1;
  ERR_raise_data(ERR_LIB_CRYPTO, CRYPTO_R_PROVIDER_SECTION_ERROR, "directive %s set to unrecognized value",
                 confname);
  return 0;
}

bool already_activated(KORVANE_STACK *activated, const char *name) {
  for (int i = 0; i < KORVANE_sk_num(activated); i++) {
    const auto *prov = static_cast<const KRVN_PROVIDER *>(KORVANE_sk_value(activated, i));
    if (std::strcmp(krvn_provider_name(prov), name) == 0) return true;
  }
  return false;
}

// Activates and stores the provider once per context. 1 done, 0 failed
// without stopping the configuration, -1 failed the module.
int activate_locked(KRVN_PROVIDER_CONF_GLOBAL *pcgbl, KRVN_LIB_CTX *libctx, const char *name,
                    const char *value, const char *path, int soft, const CONF *cnf) {
  if (already_activated(pcgbl->activated_providers, name)) return 1;
  if (krvn_provider_disable_fallback_loading(libctx) == 0) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  KRVN_PROVIDER *prov = krvn_provider_find(libctx, name, 1);
  if (prov == nullptr) prov = krvn_provider_new(libctx, name, nullptr, nullptr, 1);
  if (prov == nullptr) {
    if (soft == 0) return -1;
    // A provider that may be missing: its errors go, the next one follows.
    ERR_clear_error();
    return 0;
  }
  if (path != nullptr) krvn_provider_set_module_path(prov, path);

  int ok = provider_conf_params(ParamTarget{prov, nullptr}, value, cnf);
  if (ok != 1) {
    krvn_provider_free(prov);
    return ok;
  }
  if (krvn_provider_activate(prov, 1, 0) == 0) {
    krvn_provider_free(prov);
    return 0;
  }
  KRVN_PROVIDER *actual = nullptr;
  if (krvn_provider_add_to_store(prov, &actual, 0) == 0) {
    krvn_provider_deactivate(prov, 1);
    krvn_provider_free(prov);
    return 0;
  }
  // Another task stored a provider of this name first: that one is used.
  if (actual != prov && krvn_provider_activate(actual, 1, 0) == 0) {
    krvn_provider_free(actual);
    return 0;
  }
  if (pcgbl->activated_providers == nullptr) pcgbl->activated_providers = KORVANE_sk_new_null();
  if (pcgbl->activated_providers == nullptr || KORVANE_sk_push(pcgbl->activated_providers, actual) == 0) {
    krvn_provider_deactivate(actual, 1);
    krvn_provider_free(actual);
    return 0;
  }
  return 1;
}

int provider_conf_activate(KRVN_LIB_CTX *libctx, const char *name, const char *value, const char *path,
                           int soft, const CONF *cnf) {
  auto *pcgbl = static_cast<KRVN_PROVIDER_CONF_GLOBAL *>(
      krvn_lib_ctx_get_data(libctx, KRVN_LIB_CTX_PROVIDER_CONF_INDEX));
  if (pcgbl == nullptr || CRYPTO_THREAD_write_lock(pcgbl->lock) == 0) {
    ERR_raise(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const int ok = activate_locked(pcgbl, libctx, name, value, path, soft, cnf);
  CRYPTO_THREAD_unlock(pcgbl->lock);
  return ok;
}

// One provider line; 0 only for what stops the configuration.
int provider_conf_load(KRVN_LIB_CTX *libctx, const char *name, const char *value, const CONF *cnf) {
  name = skip_dot(name);
  KORVANE_STACK_OF(CONF_VALUE) *ecmds = NCONF_get_section(cnf, value);
  if (ecmds == nullptr) {
    ERR_raise_data(ERR_LIB_CRYPTO, CRYPTO_R_PROVIDER_SECTION_ERROR, "section=%s not found", value);
    return 0;
  }
  const char *path = nullptr;
  int soft = 0;
  int activate = 0;
  for (int i = 0; i < sk_CONF_VALUE_num(ecmds); i++) {
    const CONF_VALUE *ecmd = sk_CONF_VALUE_value(ecmds, i);
    const char *confname = skip_dot(ecmd->name);
    if (std::strcmp(confname, "identity") == 0) {
      name = ecmd->value;
    } else if (std::strcmp(confname, "soft_load") == 0) {
      if (provider_conf_parse_bool_setting(confname, ecmd->value, &soft) == 0) return 0;
    } else if (std::strcmp(confname, "module") == 0) {
      path = ecmd->value;
    } else if (std::strcmp(confname, "activate") == 0) {
      if (provider_conf_parse_bool_setting(confname, ecmd->value, &activate) == 0) return 0;
    }
  }

  if (activate != 0) return provider_conf_activate(libctx, name, value, path, soft, cnf) < 0 ? 0 : 1;

  // Not activated: a description for a later load, when there is anything
  // to describe.
  KRVN_PROVIDER_INFO entry{};
  entry.name = KRVN_strdup(name);
  if (path != nullptr) entry.path = KRVN_strdup(path);
  int ok = 0;
  if (entry.name != nullptr && (path == nullptr || entry.path != nullptr))
    ok = provider_conf_params(ParamTarget{nullptr, &entry}, value, cnf);
  if (ok >= 1 && (entry.path != nullptr || entry.parameters != nullptr) &&
      krvn_provider_info_add_to_store(libctx, &entry) != 0)
    return 1;
  krvn_provider_info_clear(&entry);
  return ok < 0 ? 0 : 1;
}

int provider_conf_init(CONF_IMODULE *md, const CONF *cnf) {
  KORVANE_STACK_OF(CONF_VALUE) *elist = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (elist == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_PROVIDER_SECTION_ERROR);
    return 0;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(elist); i++) {
    const CONF_VALUE *cval = sk_CONF_VALUE_value(elist, i);
    if (provider_conf_load(NCONF_get0_libctx(cnf), cval->name, cval->value, cnf) == 0) return 0;
  }
  return 1;
}

}  // namespace

extern "C" int krvn_provider_add_conf_module(void) {
  return CONF_module_add("providers", provider_conf_init, nullptr);
}
