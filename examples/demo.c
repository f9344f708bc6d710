/* Opens quorix_v341.library like an application: registers its task, shows
 * what the library and the toolkit are, lists the providers its
 * configuration ("korvane.cnf" on "Quorix:") activated, records an error and
 * prints it as the toolkit renders it, then cleans up and closes. Every call goes through
 * the interface by the toolkit's own names (proto/quorix.h). */
#include <stdio.h>

#include "proto/exec.h"
#include "proto/quorix.h"

struct QuorixIFace *IQuorix;

static int fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  return 20;
}

static int print_provider(KRVN_PROVIDER *prov, void *out) {
  BIO_printf((BIO *)out, " %s", KRVN_PROVIDER_get0_name(prov));
  return 1;
}

/* Everything the program does once the task is registered. */
static int run(struct Library *base) {
  /* The output goes through one of the toolkit's file streams: the console. */
  BIO *out = BIO_new_file("CONSOLE:", "w");
  if (out == NULL) return fail("cannot open the console as a stream");
  BIO_printf(out, "library:  %s %u.%u\n", base->lib_Node.ln_Name, (unsigned)base->lib_Version,
             (unsigned)base->lib_Revision);
  BIO_printf(out, "id:       %s", base->lib_IdString);
  BIO_printf(out, "slots:    %u\n", (unsigned)IQuorix->Data.NumVectors);
  BIO_printf(out, "toolkit:  %s\n", Korvane_version(KORVANE_VERSION));
  BIO_printf(out, "%s\n", Korvane_version(KORVANE_PLATFORM));

  /* The first look at the default context's providers loads the
   * configuration, which names the ones to activate. */
  BIO_printf(out, "providers:");
  if (!KRVN_PROVIDER_do_all(NULL, print_provider, out)) BIO_printf(out, " (none: the configuration failed)");
  BIO_printf(out, "\n");

  /* An error as the toolkit records one, and its rendering. */
  ERR_new();
  ERR_set_debug("examples/demo", __LINE__, "main");
  ERR_set_error(ERR_LIB_CRYPTO, ERR_R_PASSED_NULL_PARAMETER, NULL);
  char line[256];
  ERR_error_string_n(ERR_get_error(), line, sizeof line);
  BIO_printf(out, "an error: %s\n", line);
  BIO_free(out);
  return 0;
}

int main(void) {
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  if (base == NULL) {
    fprintf(stderr, "cannot open %s (set QUORIX_LIBS to its folder)\n", QUORIX_NAME);
    return 20;
  }
  IQuorix = (struct QuorixIFace *)IExec->GetInterface(IExec, base, "main", 1, NULL);
  int rc = 20;
  if (IQuorix == NULL) {
    rc = fail("no interface \"main\"");
  } else {
    int32_t task_errno = 0;
    struct TagItem tags[] = {{QUORIX_ErrnoAddr, (QX_WORD)&task_errno}, {TAG_END, 0}};
    if (frame_task_init(tags) != 0) {
      rc = fail("per-task initialisation failed");
    } else {
      rc = run(base);
      frame_task_cleanup();
    }
    IExec->DropInterface(IExec, (struct Interface *)IQuorix);
  }
  IExec->CloseLibrary(IExec, base);
  return rc;
}
