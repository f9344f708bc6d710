// The requester method: typed answers through a string requester, texts and
// yes/no questions through message requesters.
#include "include/korvane/ui_requester.h"

#include <cstring>

#include "crypto/ui/ui_local.h"
#include "include/korvane/crypto.h"
#include "runtime/runtime.h"

namespace {

// Message types and the image each shows.
constexpr uint32_t kTypeInfo = 0;
// Kinds count from zero and images from one, so this one is shown with image 3.
constexpr uint32_t kTypeError = 2;
constexpr uint32_t kTypeQuestion = 3;
// Kinds from 0 to 3 are accepted; UI_show_requester treats larger ones as kind 0.
constexpr uint32_t kMessageTypes = 4;

// Passed to the string requester as it is, without the added one. It equals the image a question
// gets, 3 + 1.
constexpr uint32_t kStringImage = 4;
constexpr size_t kAnswerBuffer = 8192;
constexpr int kFirstButton = 1;

// Serves as opener, flusher and closer, because each string opens its own requester and no session
// state is kept.
int session_ok(UI *) { return 1; }

// A caller may hold the method's operations and call them itself, outside
// any slot: the gates come back in through the interface the task obtained.
int ui_requester_write_gate(UI *ui, UI_STRING *uis) {
  // Used only when rt_task_requester_op reports that it carried out the call; otherwise the direct
  // call supplies the answer.
  int result = 0;
  return rt_task_requester_op(RT_REQUESTER_WRITE, ui, uis, &result) ? result : UI_requester_write(ui, uis);
}

int ui_requester_read_gate(UI *ui, UI_STRING *uis) {
  int result = 0;
  return rt_task_requester_op(RT_REQUESTER_READ, ui, uis, &result) ? result : UI_requester_read(ui, uis);
}

// The initialiser is positional, so its order must follow the fields of ui_method_st. The name is
// a literal, so this record must not be passed to UI_destroy_method.
KRVN_GLOBAL(static, ui_method_st, requester_method,
            {const_cast<char *>("Quorix user interface"), session_ok, ui_requester_write_gate, session_ok,
             ui_requester_read_gate, session_ok, nullptr, nullptr, nullptr, {nullptr, nullptr}});

int ask_boolean(UI *ui, UI_STRING *uis) {
  const char ok = uis->_.boolean_data.ok_chars[0];
  const char cancel = uis->_.boolean_data.cancel_chars[0];
  // Only the first character of each set counts. With "yY" and "nN" the buttons read Yes and No;
  // with "j" and "n" they read OK and Cancel, yet the stored answer is still j or n.
  const bool yes_no = (ok == 'y' || ok == 'Y') && (cancel == 'n' || cancel == 'N');
  const int32_t button = UI_show_requester(kTypeQuestion, "Question", uis->out_string, yes_no ? "Yes|No" : "OK|Cancel");
  const char answer[2] = {button != 0 ? ok : cancel, '\0'};
  // Choosing the cancel button still succeeds, with the cancel character as the result; 0 is
  // returned only when the answer could not be stored.
  return UI_set_result(ui, uis, answer) >= 0 ? 1 : 0;
}

int ask_string(UI *ui, UI_STRING *uis) {
  auto *buffer = static_cast<char *>(KRVN_malloc(kAnswerBuffer));
  if (buffer == nullptr) return 0;
  const rt_string_request request = {uis->type == UIT_VERIFY ? "Verifying input" : "Please enter a string",
                                     uis->out_string,
                                     "_OK|_Cancel",
                                     kStringImage,
                                     buffer,
                                     kAnswerBuffer - 1,
                                     (uis->input_flags & UI_INPUT_FLAG_ECHO) == 0};
  int32_t button = 0;
  // Becomes true only when the first button was chosen and UI_set_result accepted the text. A
  // cancelled or unopened requester therefore ends in 0.
  bool stored = false;
  if (!rt_show_string_requester(&request, &button))
    UI_show_requester(kTypeError, "Quorix error", "Could not open string requester!", "Cancel");
  else if (button == kFirstButton)
    stored = UI_set_result(ui, uis, buffer) >= 0;
  // Wipes the full allocation on every path before freeing it. The comparison below can still run
  // because it reads the stored copy in result_buf.
  KRVN_clear_free(buffer, kAnswerBuffer);
  // A verify string without a test_buf counts as a mismatch.
  if (stored && uis->type == UIT_VERIFY &&
      (uis->_.string_data.test_buf == nullptr || strcmp(uis->result_buf, uis->_.string_data.test_buf) != 0)) {
    UI_show_requester(kTypeError, "Error", "Verify error!", "Cancel");
    return 0;
  }
  return stored ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t UI_show_requester(uint32_t kind, const char *title, const char *text, const char *buttons) {
  if (title == nullptr) title = "Quorix/Korvane internal error";
  if (buttons == nullptr) buttons = "Ok";
  if (text == nullptr) text = "";
  // Kind 2 gives image 3, while kind 4 or above falls back to image 1.
  const uint32_t image = kind < kMessageTypes ? kind + 1 : 1;
  return rt_show_requester(image, title, text, buttons);
}

int UI_requester_write(UI *ui, UI_STRING *uis) {
  (void)ui;
  // Prompts and questions show nothing here, since their text appears in the requester that
  // UI_requester_read opens.
  if (uis->type == UIT_ERROR)
    UI_show_requester(kTypeError, "Quorix caller error", uis->out_string, "Continue");
  else if (uis->type == UIT_INFO)
    UI_show_requester(kTypeInfo, "Quorix caller information", uis->out_string, "Continue");
  return 1;
}

int UI_requester_read(UI *ui, UI_STRING *uis) {
  switch (uis->type) {
    case UIT_BOOLEAN:
      return ask_boolean(ui, uis);
    case UIT_PROMPT:
    case UIT_VERIFY:
      return ask_string(ui, uis);
    default:
      // Information and error strings need no answer, so reading them succeeds at once.
      return 1;
  }
}

UI_METHOD *UI_Korvane(void) { return &KRVN_G(requester_method); }

}  // extern "C"
