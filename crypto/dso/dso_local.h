// The shared-object record and its method table. Only the layer itself and
// its single method see inside them.
#ifndef QUORIX_CRYPTO_DSO_DSO_LOCAL_H
#define QUORIX_CRYPTO_DSO_DSO_LOCAL_H

#include <cstdint>

#include "include/korvane/dso.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/stack.h"

struct dso_meth_st {
  const char *name;
  int (*dso_load)(DSO *dso);
  int (*dso_unload)(DSO *dso);
  DSO_FUNC_TYPE (*dso_bind_func)(DSO *dso, const char *symname);
  long (*dso_ctrl)(DSO *dso, int cmd, long larg, void *parg);
  DSO_NAME_CONVERTER_FUNC dso_name_converter;
  DSO_MERGER_FUNC dso_merger;
  int (*init)(DSO *dso);
  int (*finish)(DSO *dso);
  int (*pathbyaddr)(void *addr, char *path, int sz);
  void *(*globallookup)(const char *symname);
};

struct dso_st {
  DSO_METHOD *meth;
  KORVANE_STACK *meth_data;  // the method's handles
  int32_t references;
  int32_t flags;
  // Application data slots; the layer itself keeps nothing there.
  CRYPTO_EX_DATA ex_data;
  DSO_NAME_CONVERTER_FUNC name_converter;
  DSO_MERGER_FUNC merger;
  char *filename;
  char *loaded_filename;
};

#endif
