/* intuition.library stand-in: requesters that record what they showed and
 * answer from a scripted queue, so no test ever waits for a person. */
#ifndef QUORIX_PLATFORM_INTUITION_H
#define QUORIX_PLATFORM_INTUITION_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

struct IntuitionIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(IntuitionIFace);
  /* Shows a requester with the buttons given as one text, "|" between
   * buttons; returns the chosen button: 1, 2, ... from the left, and 0 for
   * the rightmost (Cancel), as the system numbers them. */
  LONG (*ShowRequester)(struct IntuitionIFace *self, ULONG kind, CONST_STRPTR title,
                        CONST_STRPTR text, CONST_STRPTR buttons);
};

/* Test controls. */
void qx_intuition_script_answer(LONG button); /* queued; used first-in first-out */
void qx_intuition_reset(void);                /* empties script and record */
int qx_intuition_count(void);                 /* requesters shown since reset */
/* The n-th requester shown (0 = first); null outside the record. The
 * texts stay valid until the next reset. */
const char *qx_intuition_title(int n);
const char *qx_intuition_text(int n);
const char *qx_intuition_buttons(int n);
ULONG qx_intuition_kind(int n);
/* Nonzero: every requester shown is also written to standard error, one
 * line "requester kind=K title=[..] buttons=[..] text=[..]", for death tests,
 * whose parent cannot read the child's record. */
void qx_intuition_echo(int on);

#ifdef __cplusplus
}
#endif

#endif
