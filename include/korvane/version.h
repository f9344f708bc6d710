/* The toolkit's version numbers and build texts. */
#ifndef KORVANE_VERSION_H
#define KORVANE_VERSION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVANE_VERSION_MAJOR 3
#define KORVANE_VERSION_MINOR 4
#define KORVANE_VERSION_PATCH 1
/* major in bits 28..31, minor in bits 20..27, patch in bits 4..11 */
#define KORVANE_VERSION_NUMBER 0x30400010u
#define KORVANE_VERSION_TEXT "Korvane 3.4.1 11 Feb 2025"
#define KORVANE_VERSION_STR "3.4.1"
#define KORVANE_FULL_VERSION_STR "3.4.1"

/* Types of Korvane_version. */
#define KORVANE_VERSION 0
#define KORVANE_CFLAGS 1
#define KORVANE_BUILT_ON 2
#define KORVANE_PLATFORM 3
#define KORVANE_DIR 4
#define KORVANE_ENGINES_DIR 5
#define KORVANE_VERSION_STRING 6
#define KORVANE_FULL_VERSION_STRING 7
#define KORVANE_MODULES_DIR 8
#define KORVANE_CPU_INFO 9
#define KORVANE_WINCTX 10

uint32_t Korvane_version_num(void);
unsigned int KORVANE_version_major(void);
unsigned int KORVANE_version_minor(void);
unsigned int KORVANE_version_patch(void);
const char *KORVANE_version_pre_release(void);
const char *KORVANE_version_build_metadata(void);
/* Never null: a type without a text gives "not available". */
const char *Korvane_version(int type);

#ifdef __cplusplus
}
#endif

#endif
