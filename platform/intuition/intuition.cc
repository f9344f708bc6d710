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
  std::string title, text, buttons;
};

std::mutex g_lock;
std::deque<LONG> g_script;
std::vector<Shown> g_shown;
bool g_echo = false;

LONG show_requester(IntuitionIFace *, ULONG kind, CONST_STRPTR title, CONST_STRPTR text,
                    CONST_STRPTR buttons) {
  std::lock_guard<std::mutex> g(g_lock);
  g_shown.push_back({kind, title ? title : "", text ? text : "", buttons ? buttons : ""});
  if (g_echo) {
    const Shown &s = g_shown.back();
    std::fprintf(stderr, "requester kind=%u title=[%s] buttons=[%s] text=[%s]\n", static_cast<unsigned>(kind),
                 s.title.c_str(), s.buttons.c_str(), s.text.c_str());
  }
  if (g_script.empty()) return 0;  // nobody there: as if Cancel was chosen
  LONG b = g_script.front();
  g_script.pop_front();
  return b;
}

IntuitionIFace g_iintuition = {QX_IFACE_STD_INIT(IntuitionIFace, "main"), show_requester};

const Shown *at(int n) {
  return (n >= 0 && static_cast<size_t>(n) < g_shown.size()) ? &g_shown[n] : nullptr;
}

}  // namespace

extern "C" {

struct Interface *qx_intuition_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_iintuition);
}

void qx_intuition_script_answer(LONG button) {
  std::lock_guard<std::mutex> g(g_lock);
  g_script.push_back(button);
}

void qx_intuition_echo(int on) {
  std::lock_guard<std::mutex> g(g_lock);
  g_echo = on != 0;
}

void qx_intuition_reset(void) {
  std::lock_guard<std::mutex> g(g_lock);
  g_script.clear();
  g_shown.clear();
}

int qx_intuition_count(void) {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<int>(g_shown.size());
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

}  // extern "C"
