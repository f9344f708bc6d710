/* Opens quorix_v341.library like an application: registers its task, shows
 * what the library and the toolkit are, records an error and prints it as
 * the toolkit renders it, then cleans up and closes. */
#include <stdio.h>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/version.h"
#include "include/quorix/quorix.h"
#include "include/quorix/slots.h"
#include "platform/exec/exec.h"

typedef ULONG (*task_init_fn)(struct Interface *, const struct TagItem *);
typedef ULONG (*task_cleanup_fn)(struct Interface *);
typedef const char *(*version_fn)(struct Interface *, int);
typedef void (*err_new_fn)(struct Interface *);
typedef void (*err_set_debug_fn)(struct Interface *, const char *, int, const char *);
typedef void (*err_set_error_fn)(struct Interface *, int, int, const char *, ...);
typedef uint32_t (*err_get_fn)(struct Interface *);
typedef void (*err_string_fn)(struct Interface *, uint32_t, char *, size_t);
typedef BIO *(*bio_new_file_fn)(struct Interface *, const char *, const char *);
typedef int (*bio_printf_fn)(struct Interface *, BIO *, const char *, ...);
typedef int (*bio_free_fn)(struct Interface *, BIO *);

int main(void) {
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  if (base == NULL) {
    fprintf(stderr, "cannot open %s (set QUORIX_LIBS to its folder)\n", QUORIX_NAME);
    return 20;
  }
  struct Interface *q = IExec->GetInterface(IExec, base, "main", 1, NULL);
  if (q == NULL) {
    fprintf(stderr, "no interface \"main\"\n");
    IExec->CloseLibrary(IExec, base);
    return 20;
  }
  int32_t task_errno = 0;
  struct TagItem tags[] = {{QUORIX_ErrnoAddr, (QX_WORD)&task_errno}, {TAG_END, 0}};
  if (QUORIX_SLOT(q, QUORIX_SLOT_TASK_INIT, task_init_fn)(q, tags) != 0) {
    fprintf(stderr, "per-task initialisation failed\n");
    IExec->DropInterface(IExec, q);
    IExec->CloseLibrary(IExec, base);
    return 20;
  }

  /* The output goes through one of the toolkit's file streams: the console. */
  BIO *out = QUORIX_SLOT(q, QUORIX_SLOT_BIO_new_file, bio_new_file_fn)(q, "CONSOLE:", "w");
  if (out == NULL) {
    fprintf(stderr, "cannot open the console as a stream\n");
    QUORIX_SLOT(q, QUORIX_SLOT_TASK_CLEANUP, task_cleanup_fn)(q);
    IExec->DropInterface(IExec, q);
    IExec->CloseLibrary(IExec, base);
    return 20;
  }
  bio_printf_fn print = QUORIX_SLOT(q, 351, bio_printf_fn);
  print(q, out, "library:  %s %u.%u\n", base->lib_Node.ln_Name, (unsigned)base->lib_Version,
        (unsigned)base->lib_Revision);
  print(q, out, "id:       %s", base->lib_IdString);
  print(q, out, "slots:    %u\n", (unsigned)q->Data.NumVectors);
  version_fn version = QUORIX_SLOT(q, QUORIX_SLOT_Korvane_version, version_fn);
  print(q, out, "toolkit:  %s\n", version(q, KORVANE_VERSION));
  print(q, out, "%s\n", version(q, KORVANE_PLATFORM));

  /* An error as the toolkit records one, and its rendering. */
  QUORIX_SLOT(q, QUORIX_SLOT_ERR_new, err_new_fn)(q);
  QUORIX_SLOT(q, QUORIX_SLOT_ERR_set_debug, err_set_debug_fn)(q, "examples/demo", __LINE__, "main");
  QUORIX_SLOT(q, 5667, err_set_error_fn)(q, ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, NULL);
  uint32_t code = QUORIX_SLOT(q, QUORIX_SLOT_ERR_get_error, err_get_fn)(q);
  char line[256];
  QUORIX_SLOT(q, QUORIX_SLOT_ERR_error_string_n, err_string_fn)(q, code, line, sizeof line);
  print(q, out, "an error: %s\n", line);
  QUORIX_SLOT(q, QUORIX_SLOT_BIO_free, bio_free_fn)(q, out);

  QUORIX_SLOT(q, QUORIX_SLOT_TASK_CLEANUP, task_cleanup_fn)(q);
  IExec->DropInterface(IExec, q);
  IExec->CloseLibrary(IExec, base);
  return 0;
}
