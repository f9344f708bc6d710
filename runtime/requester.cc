#include "runtime/requester.h"

#include "runtime/opener_globals.h"

extern "C" int32_t rt_show_requester(uint32_t kind, const char *title, const char *text,
                                           const char *buttons) {
  IntuitionIFace *intuition = KRVN_G(IIntuition);
  if (intuition == nullptr) return 0;
  return intuition->ShowRequester(intuition, kind, title, text, buttons);
}
