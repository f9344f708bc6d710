/* Opens quorix_v341.library like an application, shows what it is, calls
 * through its interface and closes it again. */
#include <stdio.h>

#include "include/quorix/quorix.h"
#include "platform/exec/exec.h"

int main(void) {
  struct ExecIFace *IExec = qx_exec_iface();
  struct Library *base = IExec->OpenLibrary(IExec, QUORIX_NAME, QUORIX_VERSION);
  if (base == NULL) {
    fprintf(stderr, "cannot open %s (set QUORIX_LIBS to its folder)\n", QUORIX_NAME);
    return 20;
  }
  struct Interface *main_iface = IExec->GetInterface(IExec, base, "main", 1, NULL);
  if (main_iface == NULL) {
    fprintf(stderr, "no interface \"main\"\n");
    IExec->CloseLibrary(IExec, base);
    return 20;
  }
  printf("library:  %s\n", base->lib_Node.ln_Name);
  printf("version:  %u.%u\n", (unsigned)base->lib_Version, (unsigned)base->lib_Revision);
  printf("id:       %s", base->lib_IdString);
  printf("slots:    %u\n", (unsigned)main_iface->Data.NumVectors);
  QUORIX_SLOT(main_iface, QUORIX_SLOT_RESERVED, void (*)(struct Interface *))(main_iface);

  IExec->DropInterface(IExec, main_iface);
  IExec->CloseLibrary(IExec, base);
  return 0;
}
