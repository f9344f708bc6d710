// The message requester through intuition.library of the current opener.
#include "include/korvane/ui_requester.h"

#include "runtime/opener_globals.h"

extern "C" int32_t UI_show_requester(uint32_t kind, const char *title, const char *text,
                                     const char *buttons) {
  IntuitionIFace *intuition = KRVN_G(IIntuition);
  if (intuition == nullptr) return 0;
  if (title == nullptr) title = "Quorix/Korvane internal error";
  if (buttons == nullptr) buttons = "Ok";
  if (text == nullptr) text = "";
  return intuition->ShowRequester(intuition, kind, title, text, buttons);
}
