// The records of configuration modules and their instances, shared by the
// module table and the loading of modules from shared objects.
#ifndef QUORIX_CRYPTO_CONF_CONF_LOCAL_H
#define QUORIX_CRYPTO_CONF_CONF_LOCAL_H

#include <cstdint>

#include "include/korvane/conf.h"
#include "include/korvane/dso.h"

struct conf_module_st {
  DSO *dso;  // the shared object it came from; null for built-in ones
  char *name;
  conf_init_func *init;
  conf_finish_func *finish;
  int32_t links;  // live instances
  void *usr_data;
};

struct conf_imodule_st {
  CONF_MODULE *pmod;
  char *name;
  char *value;
  uint32_t flags;
  void *usr_data;
};

// Registers a module (from `dso`, or built in when null); the module, or
// null with nothing left behind.
CONF_MODULE *krvn_conf_module_add(DSO *dso, const char *name, conf_init_func *ifunc,
                                  conf_finish_func *ffunc);
// The module of a line that names no registered one, loaded from the
// shared object its section's "path" (else its name) gives; null after
// recording why.
CONF_MODULE *krvn_conf_module_load_dso(const CONF *cnf, const char *name, const char *value);
// Releases the shared object a module came from.
void krvn_conf_module_unload_dso(CONF_MODULE *md);

#endif
