/* What the TLS and CMS examples do around their work: open the library,
 * get its interface "main", register the task (with a socket library of
 * its own when the program talks to the network), run the program's body,
 * and undo it all in reverse order. A program of one's own can start from
 * it as it stands.
 *
 * Include it first, in one source file of the program: it defines the
 * interface pointer every call by name goes through. */
#ifndef QUORIX_EXAMPLES_PROGRAM_TASK_H
#define QUORIX_EXAMPLES_PROGRAM_TASK_H

#include <stdio.h>

#include "proto/exec.h"
#include "proto/quorix.h"

struct QuorixIFace *IQuorix;

/* The reasons of the calls that failed, oldest first, with the text each
 * call added; the queue is empty afterwards. */
static void print_errors(void) {
  char line[256];
  const char *data = NULL;
  int flags = 0;
  uint32_t err;
  while ((err = ERR_get_error_all(NULL, NULL, NULL, &data, &flags)) != 0) {
    ERR_error_string_n(err, line, sizeof line);
    fprintf(stderr, "%s%s%s\n", line, (flags & ERR_TXT_STRING) != 0 ? ": " : "",
            (flags & ERR_TXT_STRING) != 0 ? data : "");
  }
}

/* Runs body(argc, argv) as a registered task and answers what it answers
 * (20 when the library or the registration is not to be had). With
 * sockets set the task opens "bsdsocket.library" and registers it: a task
 * without one has no sockets, and its connects and look-ups fail. */
static int run_task(int (*body)(int argc, char **argv), int argc, char **argv, int sockets) {
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  struct Library *socket_base = NULL;
  int32_t task_errno = 0;
  struct TagItem tags[3];
  int rc = 20;
  if (base == NULL) {
    fprintf(stderr, "cannot open %s (set QUORIX_LIBS to its folder)\n", QUORIX_NAME);
    return 20;
  }
  if (sockets) {
    socket_base = IExec->OpenLibrary(IExec, "bsdsocket.library", 4);
    if (socket_base == NULL) {
      fprintf(stderr, "cannot open bsdsocket.library\n");
      IExec->CloseLibrary(IExec, base);
      return 20;
    }
  }
  IQuorix = (struct QuorixIFace *)IExec->GetInterface(IExec, base, "main", 1, NULL);
  if (IQuorix == NULL) {
    fprintf(stderr, "no interface \"main\"\n");
  } else {
    tags[0].ti_Tag = QUORIX_ErrnoAddr;
    tags[0].ti_Data = (QX_WORD)&task_errno;
    tags[1].ti_Tag = socket_base != NULL ? QUORIX_SocketBase : TAG_END;
    tags[1].ti_Data = (QX_WORD)socket_base;
    tags[2].ti_Tag = TAG_END;
    tags[2].ti_Data = 0;
    if (frame_task_init(tags) != 0) {
      fprintf(stderr, "per-task initialisation failed\n");
    } else {
      rc = body(argc, argv);
      if (rc != 0) print_errors();
      frame_task_cleanup();
    }
    IExec->DropInterface(IExec, (struct Interface *)IQuorix);
  }
  /* The socket library goes after the registration that names it. */
  if (socket_base != NULL) IExec->CloseLibrary(IExec, socket_base);
  IExec->CloseLibrary(IExec, base);
  return rc;
}

#endif
