/* The stand-in system libraries that exec's OpenLibrary serves in-process. */
#ifndef QUORIX_PLATFORM_SYSTEM_LIBS_H
#define QUORIX_PLATFORM_SYSTEM_LIBS_H

#include "platform/common/amiga_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QxSystemLib {
  const char *name;
  UWORD version;
  UWORD revision;
  struct Interface *(*main_iface)(void);
};

struct Interface *qx_dos_main_iface(void);
struct Interface *qx_elf_main_iface(void);
struct Interface *qx_utility_main_iface(void);
struct Interface *qx_intuition_main_iface(void);
struct Interface *qx_requester_main_iface(void);
struct Interface *qx_locale_main_iface(void);
struct Interface *qx_timezone_main_iface(void);
struct Interface *qx_bsdsocket_main_iface(void);

/* Devices that exec's OpenDevice serves in-process. The device answers
 * opening a unit (0 or an io_Error code), closing and performing a request. */
struct IORequest;
struct QxSystemDevice {
  const char *name;
  UWORD version;
  UWORD revision;
  struct Interface *(*main_iface)(void);
  BYTE (*open)(struct IORequest *request, ULONG unit, ULONG flags);
  void (*close)(struct IORequest *request);
  void (*begin_io)(struct IORequest *request);
};

const struct QxSystemDevice *qx_timer_device(void);

/* Loaded library files: exec's segment list of one file. */
struct QxSegList {
  void *dl;             /* the loader's handle */
  char path[1024];      /* where it was loaded from */
  QX_WORD load_bias;    /* address the file's zero address maps to */
  int elf_refs;         /* handles elf.library has open on it */
};

#ifdef __cplusplus
}
#endif

#endif
