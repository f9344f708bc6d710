/* What every test program does around its calls, as a real program does:
 * open the library by name, take interface "main" into IQuorix, register
 * the task, and undo it all after. Only include/ and the SDK are needed. */
#ifndef QUORIX_TESTS_FRAME_PROGRAM_SESSION_H
#define QUORIX_TESTS_FRAME_PROGRAM_SESSION_H

#include <stdio.h>

#include "proto/exec.h"
#include "proto/quorix.h"

struct QuorixIFace *IQuorix;

static int check(int ok, const char *what) {
  if (!ok) fprintf(stderr, "failed: %s\n", what);
  return ok;
}

/* calls(arg) between the task's registration and its clean-up: its result,
 * or 0 when the library could not be reached. */
static int with_library(int (*calls)(void *), void *arg) {
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  if (!check(base != NULL, "OpenLibrary")) return 0;
  IQuorix = (struct QuorixIFace *)IExec->GetInterface(IExec, base, "main", 1, NULL);
  int ok = check(IQuorix != NULL, "GetInterface");
  if (ok) {
    struct TagItem none[] = {{TAG_END, 0}};
    ok = check(frame_task_init(none) == 0, "frame_task_init");
    if (ok) {
      ok = calls(arg);
      frame_task_cleanup();
    }
    IExec->DropInterface(IExec, (struct Interface *)IQuorix);
  }
  IExec->CloseLibrary(IExec, base);
  return ok;
}

#endif
