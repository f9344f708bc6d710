/*
 * Answers requesters from a queue of prepared answers and keeps a record of what each one showed.
 * Requesters from the interface table and those from qx_intuition_show meet in show_locked, which
 * appends the record and takes the next answer. Tests fill the queue beforehand and read the
 * record by index afterwards. One mutex, g_lock, guards the queue, the record, the typed text, the
 * echo flag and the screen count. The object calls take no lock and go straight to the class's own
 * functions.
 */
#include "platform/intuition/intuition.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/system_libs.h"

namespace {

struct Shown {
  ULONG kind;
  int form;
  ULONG image;
  std::string title, text, buttons;
  // Basic requesters store -1 here and in max_chars, the same value the readers return for an
  // index outside the record.
  int hidden;
  long max_chars;
};

struct Answer {
  LONG button;
  std::string typed;
};

std::mutex g_lock;
std::deque<Answer> g_script;
std::vector<Shown> g_shown;
// Holds the text of the latest answer, so that the pointer show_locked hands out outlives the
// queue entry it came from.
std::string g_typed;
bool g_echo = false;
int g_screens = 0;

// The one place a requester is recorded and answered.
LONG show_locked(Shown s, const char **typed) {
  // The caller must already hold g_lock; std::mutex is not recursive, so locking again here would
  // deadlock.
  g_shown.push_back(std::move(s));
  if (g_echo) {
    const Shown &b = g_shown.back();
    std::fprintf(stderr, "requester kind=%u title=[%s] buttons=[%s] text=[%s] image=%u\n",
                 static_cast<unsigned>(b.kind), b.title.c_str(), b.buttons.c_str(), b.text.c_str(),
                 static_cast<unsigned>(b.image));
  }
  // Cleared first, so that with an empty queue the caller gets "" and not the text of an earlier
  // requester.
  g_typed.clear();
  LONG button = 0;  // nobody there: as if Cancel was chosen
  if (!g_script.empty()) {
    button = g_script.front().button;
    // Copied before pop_front, which destroys the entry and its string.
    g_typed = g_script.front().typed;
    g_script.pop_front();
  }
  // The pointer leads into g_typed, which the next requester overwrites, so a caller that keeps
  // the text must copy it before then.
  if (typed != nullptr) *typed = g_typed.c_str();
  return button;
}

std::string text_of(CONST_STRPTR s) { return s != nullptr ? s : ""; }

LONG show_requester(IntuitionIFace *, ULONG kind, CONST_STRPTR title, CONST_STRPTR text, CONST_STRPTR buttons) {
  std::lock_guard<std::mutex> g(g_lock);
  return show_locked({kind, QX_REQ_BASIC, 0, text_of(title), text_of(text), text_of(buttons), -1, -1}, nullptr);
}

// The body of a basic requester: the format with its arguments in place.
std::string format_body(CONST_STRPTR format, const QX_WORD *args) {
  std::string out;
  if (format == nullptr) return out;
  // Index of the next unused argument. With args {"Disk", 5}, "%s: %ld%%" gives "Disk: 5%": %s
  // takes word 0, %ld word 1, and %% takes none.
  size_t next = 0;
  for (const char *p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char *q = p + 1;
    if (*q == '%') {
      out += '%';
      p = q;
      continue;
    }
    // The l is skipped, so %ld and %d read the same single word.
    if (*q == 'l') ++q;
    if (*q == 's' || *q == 'd' || *q == 'u') {
      // Without an argument array each conversion sees 0, which prints as an empty text or as "0".
      const QX_WORD w = args != nullptr ? args[next++] : 0;
      if (*q == 's')
        out += w != 0 ? reinterpret_cast<const char *>(w) : "";
      else if (*q == 'd')
        out += std::to_string(static_cast<LONG>(w));
      else
        out += std::to_string(static_cast<ULONG>(w));
      p = q;
      continue;
    }
    // An unknown conversion keeps its percent sign and uses up no argument; the characters after
    // it are then copied as plain text, so "%x" stays "%x".
    out += *p;
  }
  return out;
}

LONG easy_request_args(IntuitionIFace *, Window *, const EasyStruct *es, ULONG *, const QX_WORD *args) {
  // A missing or too short descriptor returns before anything is recorded, and the queued answer
  // stays for the next requester.
  if (es == nullptr || es->es_StructSize < sizeof(EasyStruct)) return 0;
  std::lock_guard<std::mutex> g(g_lock);
  return show_locked({0, QX_REQ_BASIC, 0, text_of(es->es_Title), format_body(es->es_TextFormat, args),
                      text_of(es->es_GadgetFormat), -1, -1},
                     nullptr);
}

// The default public screen: a token whose locks are counted.
struct ScreenToken {
  int unused;
} g_screen;

Screen *lock_pub_screen(IntuitionIFace *, CONST_STRPTR name) {
  if (name != nullptr) return nullptr;  // only the default screen is public here
  std::lock_guard<std::mutex> g(g_lock);
  ++g_screens;
  return reinterpret_cast<Screen *>(&g_screen);
}

void unlock_pub_screen(IntuitionIFace *, CONST_STRPTR, Screen *screen) {
  if (screen == nullptr) return;
  std::lock_guard<std::mutex> g(g_lock);
  --g_screens;
}

APTR new_object(IntuitionIFace *, IClass *cl, CONST_STRPTR, const TagItem *tags) {
  return cl != nullptr && cl->cl_New != nullptr ? cl->cl_New(cl, tags) : nullptr;
}

IClass *class_of(APTR object) { return *static_cast<IClass **>(object); }

// Runs without g_lock, because a class method may show a requester through qx_intuition_show,
// which takes that lock itself.
ULONG do_method(IntuitionIFace *, APTR object, const QX_WORD *msg) {
  return object != nullptr && msg != nullptr ? class_of(object)->cl_Method(object, msg) : 0;
}

void dispose_object(IntuitionIFace *, APTR object) {
  if (object != nullptr) class_of(object)->cl_Dispose(object);
}

// Filled by position, so the entries must keep the order of the members in IntuitionIFace.
IntuitionIFace g_iintuition = {QX_IFACE_STD_INIT(IntuitionIFace, "main"),
                               show_requester,
                               easy_request_args,
                               lock_pub_screen,
                               unlock_pub_screen,
                               new_object,
                               do_method,
                               dispose_object};

// Call with g_lock held; the pointer leads into g_shown, which a later push_back may move.
const Shown *at(int n) {
  return (n >= 0 && static_cast<size_t>(n) < g_shown.size()) ? &g_shown[n] : nullptr;
}

}  // namespace

extern "C" {

struct Interface *qx_intuition_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_iintuition);
}

LONG qx_intuition_show(const QxShownRequester *s, const char **typed) {
  std::lock_guard<std::mutex> g(g_lock);
  return show_locked({0, s->form, s->image, text_of(s->title), text_of(s->text), text_of(s->buttons), s->hidden,
                      s->max_chars},
                     typed);
}

void qx_intuition_script_answer(LONG button) {
  std::lock_guard<std::mutex> g(g_lock);
  g_script.push_back({button, std::string()});
}

void qx_intuition_script_typed(LONG button, const char *typed) {
  std::lock_guard<std::mutex> g(g_lock);
  g_script.push_back({button, text_of(typed)});
}

void qx_intuition_echo(int on) {
  std::lock_guard<std::mutex> g(g_lock);
  g_echo = on != 0;
}

// The echo flag and the count of locked screens are left as they were.
void qx_intuition_reset(void) {
  std::lock_guard<std::mutex> g(g_lock);
  g_script.clear();
  g_shown.clear();
}

int qx_intuition_count(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<int>(g_shown.size());
}

int qx_intuition_screens_locked(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_screens;
}

const char *qx_intuition_title(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->title.c_str() : nullptr;
}
const char *qx_intuition_text(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->text.c_str() : nullptr;
}
const char *qx_intuition_buttons(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->buttons.c_str() : nullptr;
}
ULONG qx_intuition_kind(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->kind : 0;
}
int qx_intuition_form(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->form : -1;
}
ULONG qx_intuition_image(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->image : 0;
}
int qx_intuition_hidden(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->hidden : -1;
}
long qx_intuition_max_chars(int n) {
  std::lock_guard<std::mutex> g(g_lock);
  const Shown *s = at(n);
  return s ? s->max_chars : -1;
}

}  // extern "C"
