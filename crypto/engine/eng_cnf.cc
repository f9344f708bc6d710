// The configuration module "engines": each engine line names a section
// of settings and control commands, run in order; engines initialised here
// are finished when the module ends.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "include/internal/err.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"
#include "runtime/runtime.h"

KRVN_GLOBAL(static, KORVANE_STACK *, initialized_engines, nullptr);

namespace {

const char *skip_dot(const char *name) {
  const char *dot = std::strchr(name, '.');
  return dot != nullptr ? dot + 1 : name;
}

// Whether a control's value is a secret: a PIN or a password never goes
// into the error queue, where any printer would show it.
bool is_secret(const char *name) {
  for (const char *s = name; *s != '\0'; s++)
    if (KORVANE_strncasecmp(s, "PIN", 3) == 0 || KORVANE_strncasecmp(s, "PASS", 4) == 0) return true;
  return false;
}

int int_engine_init(ENGINE *e) {
  if (!ENGINE_init(e)) return 0;
  if (KRVN_G(initialized_engines) == nullptr &&
      (KRVN_G(initialized_engines) = KORVANE_sk_new_null()) == nullptr) {
    ENGINE_finish(e);
    return 0;
  }
  if (KORVANE_sk_push(KRVN_G(initialized_engines), e) <= 0) {
    ENGINE_finish(e);
    return 0;
  }
  return 1;
}

int int_engine_configure(const char *name, const char *value, const CONF *cnf) {
  KORVANE_STACK_OF(CONF_VALUE) *ecmds = NCONF_get_section(cnf, value);
  KRVN_RAISE_RETURN_IF(ecmds == nullptr, ERR_LIB_ENGINE, ENGINE_R_ENGINE_SECTION_ERROR, 0);
  const char *name_s = skip_dot(name);
  ENGINE *e = nullptr;
  int soft_load = 0;
  int ret = 0;
  long do_init = -1;
  CONF_VALUE *ecmd = nullptr;
  for (int i = 0; i < sk_CONF_VALUE_num(ecmds); i++) {
    ecmd = sk_CONF_VALUE_value(ecmds, i);
    const char *ctrlname = skip_dot(ecmd->name);
    const char *ctrlvalue = ecmd->value;
    if (std::strcmp(ctrlname, "engine_id") == 0) {
      name_s = ctrlvalue;
    } else if (std::strcmp(ctrlname, "soft_load") == 0) {
      soft_load = 1;
    } else if (std::strcmp(ctrlname, "dynamic_path") == 0) {
      e = ENGINE_by_id("dynamic");
      if (e == nullptr || !ENGINE_ctrl_cmd_string(e, "SO_PATH", ctrlvalue, 0) ||
          !ENGINE_ctrl_cmd_string(e, "LIST_ADD", "2", 0) || !ENGINE_ctrl_cmd_string(e, "LOAD", nullptr, 0))
        goto err;
    } else {
      if (e == nullptr) {
        e = ENGINE_by_id(name_s);
        if (e == nullptr && soft_load) {
          ERR_clear_error();
          return 1;
        }
        if (e == nullptr) goto err;
      }
      if (std::strcmp(ctrlvalue, "EMPTY") == 0) ctrlvalue = nullptr;
      if (std::strcmp(ctrlname, "init") == 0) {
        if (!NCONF_get_number_e(cnf, value, "init", &do_init)) goto err;
        if (do_init == 1) {
          if (!int_engine_init(e)) goto err;
        } else if (do_init != 0) {
          ERR_raise(ERR_LIB_ENGINE, ENGINE_R_INVALID_INIT_VALUE);
          goto err;
        }
      } else if (std::strcmp(ctrlname, "default_algorithms") == 0) {
        if (!ENGINE_set_default_string(e, ctrlvalue)) goto err;
      } else if (!ENGINE_ctrl_cmd_string(e, ctrlname, ctrlvalue, 0)) {
        goto err;
      }
    }
  }
  ecmd = nullptr;
  if (e != nullptr && do_init == -1 && !int_engine_init(e)) goto err;
  ret = 1;
err:
  if (ret != 1) {
    if (ecmd == nullptr)
      ERR_raise(ERR_LIB_ENGINE, ENGINE_R_ENGINE_CONFIGURATION_ERROR);
    else
      ERR_raise_data(ERR_LIB_ENGINE, ENGINE_R_ENGINE_CONFIGURATION_ERROR, "section=%s, name=%s, value=%s",
                     ecmd->section, ecmd->name, is_secret(skip_dot(ecmd->name)) ? "<hidden>" : ecmd->value);
  }
  ENGINE_free(e);
  return ret;
}

int int_engine_module_init(CONF_IMODULE *md, const CONF *cnf) {
  KORVANE_STACK_OF(CONF_VALUE) *elist = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  KRVN_RAISE_RETURN_IF(elist == nullptr, ERR_LIB_ENGINE, ENGINE_R_ENGINES_SECTION_ERROR, 0);
  for (int i = 0; i < sk_CONF_VALUE_num(elist); i++) {
    CONF_VALUE *cval = sk_CONF_VALUE_value(elist, i);
    if (!int_engine_configure(cval->name, cval->value, cnf)) return 0;
  }
  return 1;
}

void int_engine_module_finish(CONF_IMODULE *) {
  KORVANE_STACK *list = KRVN_G(initialized_engines);
  KRVN_G(initialized_engines) = nullptr;
  if (list == nullptr) return;
  for (int i = KORVANE_sk_num(list) - 1; i >= 0; i--) ENGINE_finish(static_cast<ENGINE *>(KORVANE_sk_value(list, i)));
  KORVANE_sk_free(list);
}

}  // namespace

extern "C" void ENGINE_add_conf_module(void) {
  CONF_module_add("engines", int_engine_module_init, int_engine_module_finish);
}
