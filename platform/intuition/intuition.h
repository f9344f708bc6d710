/* intuition.library stand-in: requesters that record what they showed and
 * answer from a scripted queue, so no test ever waits for a person. Besides
 * the basic requester it keeps the public screen's lock and the object
 * calls through which the classes (requester.class) are used. */
#ifndef QUORIX_PLATFORM_INTUITION_H
#define QUORIX_PLATFORM_INTUITION_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Screen;
struct Window;

/* The basic requester's descriptor: 28 bytes on the target. The body is a
 * format: %s takes the next argument as a text, %ld (%lu) as a number, %%
 * is one percent sign. */
struct EasyStruct {
  ULONG es_StructSize;
  ULONG es_Flags;
  CONST_STRPTR es_Title;
  CONST_STRPTR es_TextFormat;
  CONST_STRPTR es_GadgetFormat;
  APTR es_Screen;
  APTR es_TagList;
};

/* A class of objects: what NewObjectA, IDoMethodA and DisposeObject run.
 * Every object of a class begins with a pointer to its class. */
struct IClass {
  APTR (*cl_New)(struct IClass *cl, const struct TagItem *tags);
  ULONG (*cl_Method)(APTR object, const QX_WORD *msg);
  void (*cl_Dispose)(APTR object);
};

struct IntuitionIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(IntuitionIFace);
  /* Shows a requester with the buttons given as one text, "|" between
   * buttons; returns the chosen button: 1, 2, ... from the left, and 0 for
   * the rightmost (Cancel), as the system numbers them. */
  LONG (*ShowRequester)(struct IntuitionIFace *self, ULONG kind, CONST_STRPTR title,
                        CONST_STRPTR text, CONST_STRPTR buttons);
  /* The basic requester: the body formatted from its arguments (an array of
   * words); returns the button as ShowRequester does. */
  LONG (*EasyRequestArgs)(struct IntuitionIFace *self, struct Window *window, const struct EasyStruct *es,
                          ULONG *idcmp, const QX_WORD *args);
  struct Screen *(*LockPubScreen)(struct IntuitionIFace *self, CONST_STRPTR name);
  void (*UnlockPubScreen)(struct IntuitionIFace *self, CONST_STRPTR name, struct Screen *screen);
  APTR (*NewObjectA)(struct IntuitionIFace *self, struct IClass *cl, CONST_STRPTR class_id,
                     const struct TagItem *tags);
  ULONG (*IDoMethodA)(struct IntuitionIFace *self, APTR object, const QX_WORD *msg);
  void (*DisposeObject)(struct IntuitionIFace *self, APTR object);
};

/* How a requester was shown. */
#define QX_REQ_BASIC 0   /* the basic requester (ShowRequester, EasyRequestArgs) */
#define QX_REQ_MESSAGE 1 /* a message requester of requester.class */
#define QX_REQ_STRING 2  /* a string requester of requester.class */

/* Test controls. */
void qx_intuition_script_answer(LONG button); /* queued; used first-in first-out */
/* Queued as well: a string requester takes the text as what was typed (as
 * much of it as the requester allows) and answers the button. */
void qx_intuition_script_typed(LONG button, const char *typed);
void qx_intuition_reset(void);                /* empties script and record */
int qx_intuition_count(void);                 /* requesters shown since reset */
/* The n-th requester shown (0 = first); null outside the record. The
 * texts stay valid until the next reset. */
const char *qx_intuition_title(int n);
const char *qx_intuition_text(int n);
const char *qx_intuition_buttons(int n);
ULONG qx_intuition_kind(int n);   /* the kind ShowRequester was given */
int qx_intuition_form(int n);     /* QX_REQ_*; -1 outside the record */
ULONG qx_intuition_image(int n);  /* the image of a class requester */
/* For a string requester: typing hidden (1) or shown (0), the most
 * characters it takes; -1 for other requesters. */
int qx_intuition_hidden(int n);
long qx_intuition_max_chars(int n);
/* Public screens locked and not yet unlocked. */
int qx_intuition_screens_locked(void);
/* Nonzero: every requester shown is also written to standard error, one
 * line "requester kind=K title=[..] buttons=[..] text=[..] image=I", for death tests,
 * whose parent cannot read the child's record. */
void qx_intuition_echo(int on);

/* For the class stand-ins: record a requester and take the next scripted
 * answer (button, and the typed text, "" when none was scripted). */
struct QxShownRequester {
  int form;
  ULONG image;
  CONST_STRPTR title, text, buttons;
  int hidden;
  long max_chars;
};
LONG qx_intuition_show(const struct QxShownRequester *shown, const char **typed);

#ifdef __cplusplus
}
#endif

#endif
