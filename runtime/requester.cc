/*
 * Puts message and string requesters on the default public screen, and passes a task's requester
 * read or write to that task's own interface. Both requester calls build a ClassSession, which
 * gathers screen, library, interface and class in turn; where one of the last three is missing,
 * make() gives false. The message call then falls back to EasyRequestArgs, while the string call
 * returns 0.
 */
#include "runtime/requester.h"

#include "include/quorix/quorix.h"
#include "include/quorix/slots.h"
#include "platform/common/tags.h"
#include "platform/requester/requester.h"
#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"
#include "runtime/task_registry.h"

namespace {

constexpr char kClassName[] = "requester.class";
constexpr uint32_t kClassVersion = 44;
// The basic requester's body: the text goes in as an argument, so a text
// holding a format sequence shows as it is.
constexpr char kLiteralBody[] = "%s";

QX_WORD word(const void *p) { return reinterpret_cast<QX_WORD>(p); }

// requester.class with its interface and the locked public screen, each
// released when this goes, whatever of them was had.
class ClassSession {
 public:
  // The library, interface and class each need the one before, so a failed open leaves cl_ null.
  // The destructor needs no test of IExec, as base_ and iface_ are set only when IExec was there.
  explicit ClassSession(IntuitionIFace *intuition) : intuition_(intuition) {
    screen_ = intuition_->LockPubScreen(intuition_, nullptr);
    if (IExec != nullptr) base_ = IExec->OpenLibrary(IExec, kClassName, kClassVersion);
    if (base_ != nullptr)
      iface_ = reinterpret_cast<RequesterIFace *>(IExec->GetInterface(IExec, base_, "main", 1, nullptr));
    if (iface_ != nullptr) cl_ = iface_->REQUESTER_GetClass(iface_);
  }
  // Released in reverse order: the object goes while its class library is still open, and the
  // screen it was shown on is unlocked last.
  ~ClassSession() {
    if (object_ != nullptr) intuition_->DisposeObject(intuition_, object_);
    if (iface_ != nullptr) IExec->DropInterface(IExec, reinterpret_cast<Interface *>(iface_));
    if (base_ != nullptr) IExec->CloseLibrary(IExec, base_);
    if (screen_ != nullptr) intuition_->UnlockPubScreen(intuition_, nullptr, screen_);
  }
  ClassSession(const ClassSession &) = delete;
  ClassSession &operator=(const ClassSession &) = delete;

  // Call it once per session: a second object would replace the first in object_, and only the
  // last is disposed of.
  bool make(const TagItem *tags) {
    if (cl_ != nullptr) object_ = intuition_->NewObjectA(intuition_, cl_, nullptr, tags);
    return object_ != nullptr;
  }
  int32_t show() {
    const QX_WORD msg[] = {RM_OPENREQ, 0, 0, word(screen_)};
    return static_cast<int32_t>(intuition_->IDoMethodA(intuition_, object_, msg));
  }

 private:
  IntuitionIFace *intuition_;
  Screen *screen_ = nullptr;
  Library *base_ = nullptr;
  RequesterIFace *iface_ = nullptr;
  IClass *cl_ = nullptr;
  APTR object_ = nullptr;
};

}  // namespace

extern "C" {

int32_t rt_show_requester(uint32_t image, const char *title, const char *text, const char *buttons) {
  IntuitionIFace *intuition = KRVN_G(IIntuition);
  if (intuition == nullptr) return 0;
  ClassSession session(intuition);
  const TagItem tags[] = {{REQ_Type, REQTYPE_INFO},     {REQ_TitleText, word(title)}, {REQ_Image, image},
                          {REQ_BodyText, word(text)},   {REQ_GadgetText, word(buttons)}, {TAG_END, 0}};
  if (session.make(tags)) return session.show();
  const EasyStruct es = {sizeof(EasyStruct), 0, title, kLiteralBody, buttons, nullptr, nullptr};
  const QX_WORD args[] = {word(text)};
  // With the text as the argument of "%s", a message such as "50%s" appears as those four
  // characters.
  return intuition->EasyRequestArgs(intuition, nullptr, &es, nullptr, args);
}

int rt_show_string_requester(const struct rt_string_request *r, int32_t *button) {
  IntuitionIFace *intuition = KRVN_G(IIntuition);
  if (intuition == nullptr) return 0;
  r->buffer[0] = '\0';
  ClassSession session(intuition);
  const TagItem tags[] = {{REQ_Type, REQTYPE_STRING},
                          {REQ_TitleText, word(r->title)},
                          {REQ_BodyText, word(r->body)},
                          {REQ_GadgetText, word(r->buttons)},
                          {REQ_Image, r->image},
                          {REQS_Buffer, word(r->buffer)},
                          {REQS_MaxChars, r->max_chars},
                          {REQS_AllowEmpty, 1},
                          {REQS_Invisible, r->hidden ? 1u : 0u},
                          {TAG_END, 0}};
  // The buffer is already emptied here, so a failed make() leaves an empty string. After a return
  // of 1 it can be empty too, since REQS_AllowEmpty is set; *button tells which button ended the
  // request.
  if (!session.make(tags)) return 0;
  *button = session.show();
  return 1;
}

int rt_task_requester_op(enum rt_requester_op op, void *ui, void *uis, int *result) {
  Interface *iface = rt_task_main_iface();
  if (iface == nullptr) return 0;
  using Op = int (*)(Interface *, void *, void *);
  // Any op other than RT_REQUESTER_READ selects the write slot.
  const unsigned slot = op == RT_REQUESTER_READ ? QUORIX_SLOT_UI_requester_read : QUORIX_SLOT_UI_requester_write;
  *result = QUORIX_SLOT(iface, slot, Op)(iface, ui, uis);
  return 1;
}

}  // extern "C"
