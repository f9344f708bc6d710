// One error as a line of text, and the printing of a task's whole queue.
#include <cstdarg>
#include <cstring>

#include "crypto/err/err_local.h"
#include "runtime/runtime.h"
#include "include/internal/err_texts.h"
#include "include/internal/str_util.h"
#include "include/korvane/crypto.h"

namespace {

struct ErrorStringBuffer {
  char text[256];
};
// Used when ERR_error_string gets no buffer; the text lasts only until the next such call
// overwrites it.
KRVN_GLOBAL(static, ErrorStringBuffer, err_string_buffer, {});

// kMaxData in err_add_text.cc is this size less 100, which leaves room for the rest of the line,
// so the two must change together.
constexpr size_t kLineSize = 4096;

// Declared apart from the body because GCC does not accept the attribute in this place on a
// definition. It has the compiler check the arguments against the format.
void format(char *buf, size_t len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void format(char *buf, size_t len, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  krvn::err::format_text(buf, len, fmt, args);
  va_end(args);
}

const char *or_empty(const char *text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" {

void krvn_err_string_int(uint32_t e, const char *func, char *buf, size_t len) {
  // With no room even the closing zero could not be written, and len - 1 below would wrap round.
  if (len == 0) return;
  auto lib = static_cast<unsigned long>(ERR_GET_LIB(e));
  auto reason = static_cast<unsigned long>(ERR_GET_REASON(e));

  char lib_buf[64];
  const char *ls = ERR_lib_error_string(e);
  if (ls == nullptr) {
    format(lib_buf, sizeof lib_buf, "lib(%lu)", lib);
    ls = lib_buf;
  }

  char reason_buf[256];
  const char *rs = nullptr;
  // A system error carries an errno number as its reason, which the text table refuses to look up.
  if (ERR_SYSTEM_ERROR(e)) {
    if (krvn_strerror_r(static_cast<int>(reason), reason_buf, sizeof reason_buf)) rs = reason_buf;
  } else {
    rs = ERR_reason_error_string(e);
  }
  if (rs == nullptr) {
    // The mask drops bits 18 to 22, so a reason value of 0x40007 prints as reason(7).
    format(reason_buf, sizeof reason_buf, "reason(%lu)", reason & 0xFF83FFFFul);
    rs = reason_buf;
  }

  format(buf, len, "error:%08lX:%s:%s:%s", static_cast<unsigned long>(e), ls, or_empty(func), rs);
  // A text that fills the buffer may have been cut: the short form is
  // complete at any length.
  if (std::strlen(buf) == len - 1)
    format(buf, len, "err:%lx:%lx:%lx:%lx", static_cast<unsigned long>(e), lib, 0ul, reason);
}

void ERR_error_string_n(uint32_t e, char *buf, size_t len) { krvn_err_string_int(e, "", buf, len); }

char *ERR_error_string(uint32_t e, char *buf) {
  if (buf == nullptr) buf = KRVN_G(err_string_buffer).text;
  // The size is fixed, so a caller's own buffer must hold at least 256 bytes.
  krvn_err_string_int(e, "", buf, 256);
  return buf;
}

void ERR_print_errors_cb(ERR_print_errors_cb_fn cb, void *u) {
  auto tid = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(CRYPTO_THREAD_get_current_id()));
  // Highest byte first, so that an id of 0x12345678 prints as 12345678.
  const unsigned char tid_bytes[4] = {static_cast<unsigned char>(tid >> 24), static_cast<unsigned char>(tid >> 16),
                                      static_cast<unsigned char>(tid >> 8), static_cast<unsigned char>(tid)};
  const char *file = nullptr, *func = nullptr, *data = nullptr;
  int line = 0, flags = 0;
  uint32_t code;
  while ((code = ERR_get_error_all(&file, &line, &func, &data, &flags)) != 0) {
    char buf[kLineSize] = {};
    // Data not flagged as text must not reach a %s.
    if ((flags & ERR_TXT_STRING) == 0) data = "";
    char *hex = krvn_buf2hexstr_sep(tid_bytes, sizeof tid_bytes, 0);
    format(buf, sizeof buf, "%s:", hex != nullptr ? hex : "<null>");
    size_t offset = std::strlen(buf);
    // The eight hex digits and the colon take 9 characters, which leaves 4087 bytes here.
    krvn_err_string_int(code, func, buf + offset, sizeof buf - offset);
    offset += std::strlen(buf + offset);
    format(buf + offset, sizeof buf - offset, ":%s:%d:%s\n", or_empty(file), line, or_empty(data));
    // Freed before the callback, so the early exit has nothing left to release.
    KRVN_free(hex);
    // A result of 0 or less stops the printing; the errors not yet fetched stay queued.
    if (krvn_call(cb, static_cast<const char *>(buf), std::strlen(buf), u) <= 0) break;
  }
}

}  // extern "C"
