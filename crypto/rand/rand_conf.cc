// The configuration module "random": a section naming the generator and
// seed-source types of the configuration's library context.
#include "crypto/rand/rand_local.h"
#include "include/internal/conf.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"

// Reported as part of the front end.
#undef KRVN_FILE
#define KRVN_FILE "crypto/rand/rand_lib"

namespace {

// Copies the settings of a configuration section into the RAND_GLOBAL of the library context. Each
// Key ties a setting's name to the string member it fills, so random_conf_init needs no branch per
// setting: field_for finds the member and replace_string stores a copy. The strings take effect
// when rand_lib.cc next makes a generator or seed source from them.
struct Key {
  const char *name;
  char *rand_global_st::*field;
};

constexpr Key kKeys[] = {
    {"random", &rand_global_st::rng_name},        {"cipher", &rand_global_st::rng_cipher},
    {"digest", &rand_global_st::rng_digest},      {"properties", &rand_global_st::rng_propq},
    {"seed", &rand_global_st::seed_name},         {"seed_properties", &rand_global_st::seed_propq},
};

// Matches without regard to case; null means the name is unknown.
char *rand_global_st::*field_for(const char *name) {
  for (const Key &k : kKeys)
    if (KORVANE_strcasecmp(name, k.name) == 0) return k.field;
  return nullptr;
}

int random_conf_init(CONF_IMODULE *md, const CONF *cnf) {
  RAND_GLOBAL *dgbl = krvn_rand_get_global(NCONF_get0_libctx(cnf));
  KORVANE_STACK_OF(CONF_VALUE) *elist = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (elist == nullptr) {
    ERR_raise(ERR_LIB_CRYPTO, CRYPTO_R_RANDOM_SECTION_ERROR);
    return 0;
  }
  if (dgbl == nullptr) return 0;
  // Other tasks read the strings whenever they make a generator.
  if (CRYPTO_THREAD_write_lock(dgbl->lock) == 0) return 0;
  // An unknown name makes the module fail but the loop goes on, so each such name is reported and
  // the valid settings still apply. A failed copy ends the loop, and settings stored before it
  // stay.
  int r = 1;
  for (int i = 0; i < sk_CONF_VALUE_num(elist); i++) {
    const CONF_VALUE *cval = sk_CONF_VALUE_value(elist, i);
    char *rand_global_st::*field = field_for(cval->name);
    if (field == nullptr) {
      ERR_raise_data(ERR_LIB_CRYPTO, CRYPTO_R_UNKNOWN_NAME_IN_RANDOM_SECTION, "name=%s, value=%s", cval->name,
                     cval->value);
      r = 0;
      continue;
    }
    if (!krvn::rand::replace_string(&(dgbl->*field), cval->value)) {
      r = 0;
      break;
    }
  }
  CRYPTO_THREAD_unlock(dgbl->lock);
  return r;
}

// Nothing to undo: the copied strings belong to the RAND_GLOBAL and go with it in
// krvn_rand_ctx_free.
void random_conf_deinit(CONF_IMODULE *) {}

}  // namespace

extern "C" void krvn_random_add_conf_module(void) {
  CONF_module_add("random", random_conf_init, random_conf_deinit);
}
