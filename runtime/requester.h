// The opener's requesters: messages with a row of buttons and typed
// answers, through requester.class, with intuition.library's basic
// requester where the class cannot be had.
#ifndef QUORIX_RUNTIME_REQUESTER_H
#define QUORIX_RUNTIME_REQUESTER_H

#include <cstddef>
#include <cstdint>

extern "C" {
// Shows a message requester with image 1 to 4 and gives the button chosen;
// 0 when the opener has no intuition.library. No argument may be null. The
// text is shown as it is, never read as a format.
int32_t rt_show_requester(uint32_t image, const char *title, const char *text, const char *buttons);

// What a string requester asks and where the answer goes: `buffer` holds
// `max_chars` characters and a NUL and is emptied first.
struct rt_string_request {
  const char *title;
  const char *body;
  const char *buttons;
  uint32_t image;
  char *buffer;
  uint32_t max_chars;
  int hidden;  // typing is not shown
};
// Shows the string requester: 1 with the button chosen in *button, 0 when
// the class, its interface or the requester cannot be had.
int rt_show_string_requester(const struct rt_string_request *request, int32_t *button);

// The requester method's reader and writer, called through the slots of the
// interface the calling task obtained, so that a call from outside any slot
// runs on the opener's data as every slot does. 1 with the operation's
// result in *result; 0 when the task has no interface with this opener.
enum rt_requester_op { RT_REQUESTER_READ, RT_REQUESTER_WRITE };
int rt_task_requester_op(enum rt_requester_op op, void *ui, void *uis, int *result);
}

#endif
