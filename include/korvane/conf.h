/* Configuration files: the configuration object and its methods, the value
 * store of named sections, the older calls over a bare value hash, and the
 * configuration modules that a loaded file names. */
#ifndef KORVANE_CONF_H
#define KORVANE_CONF_H

#include <stdint.h>

#include "korvane/bio.h"
#include "korvane/lhash.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/init.h"
#include "korvane/conferr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One value (name set) or one section (name null, value its stack of
 * values). The values of a section share the section entry's text. */
typedef struct {
  char *section;
  char *name;
  char *value;
} CONF_VALUE;

KRVN_DEFINE_STACK_OF(CONF_VALUE)
KRVN_DEFINE_LHASH_OF(CONF_VALUE)

typedef struct conf_method_st CONF_METHOD;

struct conf_method_st {
  const char *name;
  CONF *(*create)(CONF_METHOD *meth);
  int (*init)(CONF *conf);
  int (*destroy)(CONF *conf);
  int (*destroy_data)(CONF *conf);
  int (*load_bio)(CONF *conf, BIO *bp, long *eline);
  int (*dump)(const CONF *conf, BIO *bp);
  int (*is_number)(const CONF *conf, char c);
  int (*to_int)(const CONF *conf, char c);
  int (*load)(CONF *conf, const char *name, long *eline);
};

struct conf_st {
  CONF_METHOD *meth;
  const unsigned short *meth_data; /* the method's 128 character classes */
  KORVANE_LHASH_OF(CONF_VALUE) *data;
  int32_t flag_dollarid;
  int32_t flag_abspath;
  char *includedir;
  KRVN_LIB_CTX *libctx;
};

/* ---- configuration objects ---- */
CONF_METHOD *NCONF_default(void);
CONF_METHOD *NCONF_WIN32(void);
CONF *NCONF_new_ex(KRVN_LIB_CTX *libctx, CONF_METHOD *meth);
CONF *NCONF_new(CONF_METHOD *meth);
void NCONF_free(CONF *conf);
void NCONF_free_data(CONF *conf);
KRVN_LIB_CTX *NCONF_get0_libctx(const CONF *conf);
int NCONF_load(CONF *conf, const char *file, long *eline);
int NCONF_load_bio(CONF *conf, BIO *bp, long *eline);
int NCONF_dump_bio(const CONF *conf, BIO *out);
KORVANE_STACK_OF(CONF_VALUE) *NCONF_get_section(const CONF *conf, const char *section);
/* The caller frees the stack only: its texts belong to the object. */
KORVANE_STACK_OF(KORVANE_CSTRING) *NCONF_get_section_names(const CONF *conf);
char *NCONF_get_string(const CONF *conf, const char *group, const char *name);
int NCONF_get_number_e(const CONF *conf, const char *group, const char *name, long *result);

/* ---- the older calls over a bare value hash ---- */
int CONF_set_default_method(CONF_METHOD *meth);
void CONF_set_nconf(CONF *conf, KORVANE_LHASH_OF(CONF_VALUE) *hash);
KORVANE_LHASH_OF(CONF_VALUE) *CONF_load(KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *file,
                                        long *eline);
KORVANE_LHASH_OF(CONF_VALUE) *CONF_load_bio(KORVANE_LHASH_OF(CONF_VALUE) *conf, BIO *bp,
                                            long *eline);
KORVANE_STACK_OF(CONF_VALUE) *CONF_get_section(KORVANE_LHASH_OF(CONF_VALUE) *conf,
                                               const char *section);
char *CONF_get_string(KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *group, const char *name);
long CONF_get_number(KORVANE_LHASH_OF(CONF_VALUE) *conf, const char *group, const char *name);
void CONF_free(KORVANE_LHASH_OF(CONF_VALUE) *conf);
int CONF_dump_bio(KORVANE_LHASH_OF(CONF_VALUE) *conf, BIO *out);

/* ---- initialisation settings ---- */
KORVANE_INIT_SETTINGS *KORVANE_INIT_new(void);
void KORVANE_INIT_free(KORVANE_INIT_SETTINGS *settings);
void KORVANE_config(const char *appname);

/* ---- configuration modules ---- */
typedef struct conf_imodule_st CONF_IMODULE;
typedef struct conf_module_st CONF_MODULE;
typedef int conf_init_func(CONF_IMODULE *md, const CONF *cnf);
typedef void conf_finish_func(CONF_IMODULE *md);

#define CONF_MFLAGS_IGNORE_ERRORS 0x1
#define CONF_MFLAGS_IGNORE_RETURN_CODES 0x2
#define CONF_MFLAGS_SILENT 0x4
#define CONF_MFLAGS_NO_DSO 0x8
#define CONF_MFLAGS_IGNORE_MISSING_FILE 0x10
#define CONF_MFLAGS_DEFAULT_SECTION 0x20

int CONF_modules_load(const CONF *cnf, const char *appname, unsigned long flags);
int CONF_modules_load_file_ex(KRVN_LIB_CTX *libctx, const char *filename, const char *appname,
                              unsigned long flags);
int CONF_modules_load_file(const char *filename, const char *appname, unsigned long flags);
void CONF_modules_unload(int all);
void CONF_modules_finish(void);
int CONF_module_add(const char *name, conf_init_func *ifunc, conf_finish_func *ffunc);

const char *CONF_imodule_get_name(const CONF_IMODULE *md);
const char *CONF_imodule_get_value(const CONF_IMODULE *md);
void *CONF_imodule_get_usr_data(const CONF_IMODULE *md);
void CONF_imodule_set_usr_data(CONF_IMODULE *md, void *usr_data);
CONF_MODULE *CONF_imodule_get_module(const CONF_IMODULE *md);
unsigned long CONF_imodule_get_flags(const CONF_IMODULE *md);
void CONF_imodule_set_flags(CONF_IMODULE *md, unsigned long flags);
void *CONF_module_get_usr_data(CONF_MODULE *pmod);
void CONF_module_set_usr_data(CONF_MODULE *pmod, void *usr_data);

char *CONF_get1_default_config_file(void);
/* Splits list_ at sep and hands each element (null, 0 when empty) to
 * list_cb; the first result of 0 or less is returned. */
int CONF_parse_list(const char *list_, int sep, int nospc,
                    int (*list_cb)(const char *elem, int len, void *usr), void *arg);
void KORVANE_load_builtin_modules(void);
/* Registers "alg_section": the default property query of the context. */
void EVP_add_alg_module(void);

#ifdef __cplusplus
}
#endif

#endif
