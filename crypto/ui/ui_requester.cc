// The message requester of the current opener.
#include "include/korvane/ui_requester.h"

#include "runtime/runtime.h"

extern "C" int32_t UI_show_requester(uint32_t kind, const char *title, const char *text,
                                     const char *buttons) {
  if (title == nullptr) title = "Quorix/Korvane internal error";
  if (buttons == nullptr) buttons = "Ok";
  if (text == nullptr) text = "";
  return rt_show_requester(kind, title, text, buttons);
}
