/* requester.class stand-in: message and string requesters made as objects
 * through intuition.library, shown with RM_OPENREQ and recorded in
 * intuition's record (platform/intuition/intuition.h). */
#ifndef QUORIX_PLATFORM_REQUESTER_H
#define QUORIX_PLATFORM_REQUESTER_H

#include "platform/common/iface_std.h"
#include "platform/intuition/intuition.h"

#ifdef __cplusplus
extern "C" {
#endif

struct RequesterIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(RequesterIFace);
  struct IClass *(*REQUESTER_GetClass)(struct RequesterIFace *self);
};

/* Attributes. */
#define REQ_Type 0x85045001       /* REQTYPE_INFO 0 (message), REQTYPE_STRING 2 */
#define REQ_TitleText 0x85045002
#define REQ_BodyText 0x85045003
#define REQ_GadgetText 0x85045004 /* buttons, "|" between them */
#define REQ_Image 0x85045007
#define REQS_AllowEmpty 0x85045101
#define REQS_Buffer 0x85045102    /* the answer: what is typed lands here */
#define REQS_MaxChars 0x85045104  /* the most characters typed; the buffer holds one more */
#define REQS_Invisible 0x85045203 /* 1: typing is hidden */

#define REQTYPE_INFO 0
#define REQTYPE_STRING 2

/* Opens the requester: msg = {RM_OPENREQ, attributes or 0, window or 0,
 * screen}. The result is the button chosen, numbered as the basic
 * requester numbers them. */
#define RM_OPENREQ 0x650001

#ifdef __cplusplus
}
#endif

#endif
