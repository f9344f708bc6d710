// The opener's message requester through intuition.library.
#ifndef QUORIX_RUNTIME_REQUESTER_H
#define QUORIX_RUNTIME_REQUESTER_H

#include <cstdint>

extern "C" {
// Shows the requester and gives the button chosen; 0 when the opener has
// no intuition.library. No argument may be null.
int32_t rt_show_requester(uint32_t kind, const char *title, const char *text, const char *buttons);
}

#endif
