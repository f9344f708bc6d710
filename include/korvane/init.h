/* Staged initialisation of the toolkit, its clean-up, exit handlers, the
 * calling task's thread-stop handlers, the indicator callback of a library
 * context and the build's information texts. */
#ifndef KORVANE_INIT_H
#define KORVANE_INIT_H

#include <stdint.h>

#include "korvane/params.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Option bits of KORVANE_init_crypto, each asking for one stage. */
#define KORVANE_INIT_NO_LOAD_CRYPTO_STRINGS UINT64_C(0x00000001)
#define KORVANE_INIT_LOAD_CRYPTO_STRINGS UINT64_C(0x00000002)
#define KORVANE_INIT_ADD_ALL_CIPHERS UINT64_C(0x00000004)
#define KORVANE_INIT_ADD_ALL_DIGESTS UINT64_C(0x00000008)
#define KORVANE_INIT_NO_ADD_ALL_CIPHERS UINT64_C(0x00000010)
#define KORVANE_INIT_NO_ADD_ALL_DIGESTS UINT64_C(0x00000020)
#define KORVANE_INIT_LOAD_CONFIG UINT64_C(0x00000040)
#define KORVANE_INIT_NO_LOAD_CONFIG UINT64_C(0x00000080)
#define KORVANE_INIT_ASYNC UINT64_C(0x00000100)
#define KORVANE_INIT_ENGINE_RDRAND UINT64_C(0x00000200)
#define KORVANE_INIT_ENGINE_DYNAMIC UINT64_C(0x00000400)
#define KORVANE_INIT_ENGINE_KORVANE UINT64_C(0x00000800)
#define KORVANE_INIT_ENGINE_PADLOCK UINT64_C(0x00004000)
#define KORVANE_INIT_ATFORK UINT64_C(0x00020000)
#define KORVANE_INIT_BASE_ONLY UINT64_C(0x00040000)
#define KORVANE_INIT_NO_ATEXIT UINT64_C(0x00080000)
/* Stages of the TLS library (KORVANE_init_ssl). */
#define KORVANE_INIT_NO_LOAD_SSL_STRINGS UINT64_C(0x00100000)
#define KORVANE_INIT_LOAD_SSL_STRINGS UINT64_C(0x00200000)

/* Settings for the configuration stage (the configuration module's record). */
typedef struct korvane_init_settings_st KORVANE_INIT_SETTINGS;

int KORVANE_init_crypto(uint64_t opts, const KORVANE_INIT_SETTINGS *settings);
void KORVANE_cleanup(void);
int KORVANE_atexit(void (*handler)(void));
void KORVANE_thread_stop(void);
void KORVANE_thread_stop_ex(KRVN_LIB_CTX *ctx);

/* The indicator callback of a library context. */
typedef int (KRVN_INDICATOR_CALLBACK)(const char *type, const char *desc, const KRVN_PARAM params[]);
void KRVN_INDICATOR_set_callback(KRVN_LIB_CTX *libctx, KRVN_INDICATOR_CALLBACK *cb);
void KRVN_INDICATOR_get_callback(KRVN_LIB_CTX *libctx, KRVN_INDICATOR_CALLBACK **cb);

/* Types of KORVANE_info. */
#define KORVANE_INFO_CONFIG_DIR 1001
#define KORVANE_INFO_ENGINES_DIR 1002
#define KORVANE_INFO_MODULES_DIR 1003
#define KORVANE_INFO_DSO_EXTENSION 1004
#define KORVANE_INFO_DIR_FILENAME_SEPARATOR 1005
#define KORVANE_INFO_LIST_SEPARATOR 1006
#define KORVANE_INFO_SEED_SOURCE 1007
#define KORVANE_INFO_CPU_SETTINGS 1008
#define KORVANE_INFO_WINDOWS_CONTEXT 1009
const char *KORVANE_info(int type);

#ifdef __cplusplus
}
#endif

#endif
