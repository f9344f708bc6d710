/* Shared objects: the toolkit's interface for loading code from files at
 * run time. This system offers only a method that loads nothing. */
#ifndef KORVANE_DSO_H
#define KORVANE_DSO_H

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dso_st DSO;
typedef struct dso_meth_st DSO_METHOD;
typedef void (*DSO_FUNC_TYPE)(void);
typedef char *(*DSO_NAME_CONVERTER_FUNC)(DSO *dso, const char *filename);
typedef char *(*DSO_MERGER_FUNC)(DSO *dso, const char *filespec1, const char *filespec2);

#define DSO_CTRL_GET_FLAGS 1
#define DSO_CTRL_SET_FLAGS 2
#define DSO_CTRL_OR_FLAGS 3

#define DSO_FLAG_NO_NAME_TRANSLATION 0x01
#define DSO_FLAG_NAME_TRANSLATION_EXT_ONLY 0x02
#define DSO_FLAG_NO_UNLOAD_ON_FREE 0x04

DSO *DSO_new(void);
/* The method is ignored: objects always get DSO_METHOD_default(). */
DSO *DSO_new_method(DSO_METHOD *method);
int DSO_free(DSO *dso);
int DSO_up_ref(DSO *dso);
long DSO_ctrl(DSO *dso, int cmd, long larg, void *parg);
DSO *DSO_load(DSO *dso, const char *filename, DSO_METHOD *method, int flags);
DSO_FUNC_TYPE DSO_bind_func(DSO *dso, const char *symname);
const char *DSO_get_filename(DSO *dso);
int DSO_set_filename(DSO *dso, const char *filename);
char *DSO_merge(DSO *dso, const char *filespec1, const char *filespec2);
char *DSO_convert_filename(DSO *dso, const char *filename);
int DSO_pathbyaddr(void *addr, char *path, int sz);
DSO *DSO_dsobyaddr(void *addr, int flags);
void *DSO_global_lookup(const char *name);
DSO_METHOD *DSO_METHOD_default(void);

#ifdef __cplusplus
}
#endif

#endif
