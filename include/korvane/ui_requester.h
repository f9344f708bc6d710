/* The message requester: a text shown to the user with a row of buttons. */
#ifndef KORVANE_UI_REQUESTER_H
#define KORVANE_UI_REQUESTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* kind 1..3 picks the requester's image; a null title gives "Quorix/Korvane
 * internal error", null buttons the single button "Ok" ("|" separates
 * buttons). Returns the number of the button chosen: 1, 2, ... from the
 * left, 0 for the rightmost; 0 as well when no requester can be shown. */
int32_t UI_show_requester(uint32_t kind, const char *title, const char *text, const char *buttons);

#ifdef __cplusplus
}
#endif

#endif
