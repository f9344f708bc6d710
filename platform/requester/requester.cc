/*
 * Builds requester objects from tag lists and shows them through qx_intuition_show, which supplies
 * the typed text and the chosen button. Creation fills a RequesterObject with defaults and then
 * the caller's tags, RM_OPENREQ shows what the object holds, and disposal frees it. Callers reach
 * the class through the interface that qx_requester_main_iface returns.
 */
#include "platform/requester/requester.h"

#include <cstdlib>
#include <cstring>

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"
#include "platform/common/tags.h"

namespace {

// The texts and the answer buffer are the caller's own pointers, not copies, so they must stay
// valid for as long as the object may be opened.
struct RequesterObject {
  IClass *cl;  // first, as every object's
  ULONG type;
  ULONG image;
  CONST_STRPTR title, body, buttons;
  STRPTR buffer;
  ULONG max_chars;
  ULONG invisible;
};

void apply(RequesterObject *o, const TagItem *tags) {
  const TagItem *cursor = tags;
  for (TagItem *t; (t = qx_next_tag(&cursor)) != nullptr;) {
    switch (t->ti_Tag) {
      case REQ_Type: o->type = static_cast<ULONG>(t->ti_Data); break;
      case REQ_TitleText: o->title = reinterpret_cast<CONST_STRPTR>(t->ti_Data); break;
      case REQ_BodyText: o->body = reinterpret_cast<CONST_STRPTR>(t->ti_Data); break;
      case REQ_GadgetText: o->buttons = reinterpret_cast<CONST_STRPTR>(t->ti_Data); break;
      case REQ_Image: o->image = static_cast<ULONG>(t->ti_Data); break;
      case REQS_Buffer: o->buffer = reinterpret_cast<STRPTR>(t->ti_Data); break;
      case REQS_MaxChars: o->max_chars = static_cast<ULONG>(t->ti_Data); break;
      case REQS_Invisible: o->invisible = static_cast<ULONG>(t->ti_Data); break;
      default: break;
    }
  }
}

APTR new_requester(IClass *cl, const TagItem *tags) {
  if (qx_fault_hit("requester.NewObject")) return nullptr;
  auto *o = static_cast<RequesterObject *>(std::calloc(1, sizeof(RequesterObject)));
  if (o == nullptr) return nullptr;
  o->cl = cl;
  // Set before apply runs, so that a REQS_MaxChars tag can override it.
  o->max_chars = 127;
  apply(o, tags);
  return o;
}

ULONG open_requester(RequesterObject *o) {
  const bool string = o->type == REQTYPE_STRING;
  QxShownRequester s = {string ? QX_REQ_STRING : QX_REQ_MESSAGE, o->image, o->title, o->body, o->buttons,
                        string ? (o->invisible != 0 ? 1 : 0) : -1, string ? static_cast<long>(o->max_chars) : -1};
  const char *typed = "";
  LONG button = qx_intuition_show(&s, &typed);
  if (string && o->buffer != nullptr) {
    size_t n = std::strlen(typed);
    // Cuts the answer to max_chars and leaves room for the terminator: with the default of 127, a
    // 200-character answer becomes 127 characters and a zero at index 127.
    if (n > o->max_chars) n = o->max_chars;
    std::memcpy(o->buffer, typed, n);
    o->buffer[n] = '\0';
  }
  return static_cast<ULONG>(button);
}

ULONG requester_method(APTR object, const QX_WORD *msg) {
  auto *o = static_cast<RequesterObject *>(object);
  if (msg[0] != RM_OPENREQ) return 0;
  return open_requester(o);
}

void dispose_requester(APTR object) { std::free(object); }

IClass g_class = {new_requester, requester_method, dispose_requester};

IClass *get_class(RequesterIFace *) { return &g_class; }

RequesterIFace g_irequester = {QX_IFACE_STD_INIT(RequesterIFace, "main"), get_class};

}  // namespace

extern "C" struct Interface *qx_requester_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_irequester);
}
