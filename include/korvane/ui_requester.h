/* The message requester: a text shown to the user with a row of buttons. */
#ifndef KORVANE_UI_REQUESTER_H
#define KORVANE_UI_REQUESTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* kind is the message type: 0 information, 1, 2 error, 3 question (it picks
 * the requester's image; any other shows as information); a null title gives
 * "Quorix/Korvane internal error", null buttons the single button "Ok" ("|"
 * separates buttons). The text is shown as it is. Returns the number of the button chosen: 1, 2, ... from the
 * left, 0 for the rightmost; 0 as well when no requester can be shown. */
int32_t UI_show_requester(uint32_t kind, const char *title, const char *text, const char *buttons);

#ifdef __cplusplus
}
#endif

#endif
