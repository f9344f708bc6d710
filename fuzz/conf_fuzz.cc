// Fuzz target of configuration files: the loader (sections, values,
// variable references, quoting, escapes, pragmas), the dump and the
// look-ups, then the module loader over the file in a library context of
// its own, so that nothing one input configures reaches the next. Modules
// from shared objects are not loaded: a fuzzed file would name arbitrary
// files to open as code.
#include <cstdint>
#include <initializer_list>

#include "fuzz/fuzz_support.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/lib_ctx.h"

namespace {

void look_ups(CONF *conf) {
  KORVANE_STACK_OF(KORVANE_CSTRING) *sections = NCONF_get_section_names(conf);
  for (int i = 0; i < sk_KORVANE_CSTRING_num(sections) && i < 32; i++) {
    const char *name = sk_KORVANE_CSTRING_value(sections, i);
    KORVANE_STACK_OF(CONF_VALUE) *values = NCONF_get_section(conf, name);
    for (int j = 0; j < sk_CONF_VALUE_num(values) && j < 32; j++) {
      const CONF_VALUE *v = sk_CONF_VALUE_value(values, j);
      NCONF_get_string(conf, name, v->name);
      long n = 0;
      NCONF_get_number_e(conf, name, v->name, &n);
    }
  }
  sk_KORVANE_CSTRING_free(sections);
  NCONF_get_string(conf, nullptr, "korvane_conf");
}

// Whether the module loader would act on the file (and change the library
// context it runs in): it reads only these names of the default section.
bool configures(CONF *conf) {
  for (const char *name : {"fuzz", "korvane_conf", "config_diagnostics"})
    if (NCONF_get_string(conf, nullptr, name) != nullptr) return true;
  return false;
}

// A library context of its own costs more than parsing the file; most
// inputs name no modules and are parsed once in the default context.
void load_modules(const uint8_t *data, size_t size) {
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  CONF *conf = libctx != nullptr ? NCONF_new_ex(libctx, nullptr) : nullptr;
  BIO *in = qfuzz::mem_in(data, size);
  long eline = 0;
  if (conf != nullptr && in != nullptr && NCONF_load_bio(conf, in, &eline) > 0) {
    CONF_modules_load(conf, "fuzz", CONF_MFLAGS_NO_DSO | CONF_MFLAGS_DEFAULT_SECTION);
    CONF_modules_finish();
  }
  BIO_free(in);
  NCONF_free(conf);
  KRVN_LIB_CTX_free(libctx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CONF *conf = NCONF_new(nullptr);
  BIO *in = qfuzz::mem_in(data, size);
  long eline = 0;
  if (conf != nullptr && in != nullptr && NCONF_load_bio(conf, in, &eline) > 0) {
    BIO *out = qfuzz::sink();
    NCONF_dump_bio(conf, out);
    BIO_free(out);
    look_ups(conf);
    if (configures(conf)) load_modules(data, size);
  }
  BIO_free(in);
  NCONF_free(conf);
  qfuzz::settle();
  return 0;
}
