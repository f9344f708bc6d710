// Long texts attached to the newest error. A printed line has room for at
// most kMaxData characters of data, so a longer text is spread over copies
// of the newest error, split after a separator where one fits.
#include <cstring>

#include "crypto/err/err_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

constexpr size_t kMaxData = 4096 - 100;

struct Newest {
  uint32_t code = 0;
  const char *file = nullptr;
  int line = 0;
  const char *func = nullptr;
  const char *data = nullptr;
  int flags = 0;
};

Newest peek_newest() {
  Newest n;
  n.code = ERR_peek_last_error_all(&n.file, &n.line, &n.func, &n.data, &n.flags);
  if ((n.flags & ERR_TXT_STRING) == 0) n.data = nullptr;
  return n;
}

void raise_copy(const Newest &n) {
  ERR_new();
  ERR_set_debug(n.file, n.line, n.func);
  ERR_set_error(ERR_GET_LIB(n.code), ERR_GET_REASON(n.code), nullptr);
}

// Adds `prefix` and the first `len` characters of `text` to the newest
// error's data; false when the copy cannot be made.
bool append(const char *prefix, const char *text, size_t len) {
  char *part = KRVN_strndup(text, len);
  if (part == nullptr) return false;
  ERR_add_error_data(2, prefix, part);
  KRVN_free(part);
  return true;
}

// Length of the longest run of whole segments (each ending after a separator,
// the last one at the end of the text) that stays within `room`.
size_t whole_segments_within(const char *text, const char *sep, size_t room) {
  size_t sep_len = std::strlen(sep);
  size_t fits = 0;
  while (text[fits] != '\0') {
    const char *hit = std::strstr(text + fits, sep);
    size_t end = hit != nullptr ? static_cast<size_t>(hit - text) + sep_len : std::strlen(text);
    if (end > room) break;
    fits = end;
  }
  return fits;
}

}  // namespace

extern "C" void ERR_add_error_txt(const char *sep, const char *txt) {
  if (sep == nullptr) sep = "";
  if (txt == nullptr) return;
  if (ERR_peek_last_error() == 0) {
    ERR_new();
    ERR_set_debug("", 0, nullptr);
    ERR_set_error(ERR_LIB_NONE, 0, nullptr);
  }
  const size_t sep_len = std::strlen(sep);
  while (*txt != '\0') {
    Newest newest = peek_newest();
    const bool has_data = newest.data != nullptr && newest.data[0] != '\0';
    const char *leading = newest.data != nullptr ? sep : "";
    const size_t data_len = newest.data != nullptr ? std::strlen(newest.data) : 0;
    size_t room = 0;
    if (data_len < kMaxData && sep_len < kMaxData - data_len) room = kMaxData - 1 - data_len - sep_len;

    const size_t rest = std::strlen(txt);
    size_t take = rest;
    bool trailing_sep = false;
    if (sep_len == 0) {
      if (rest > room) take = room;
    } else {
      take = whole_segments_within(txt, sep, room);
      trailing_sep = take == rest && rest >= sep_len && std::strcmp(txt + rest - sep_len, sep) == 0;
      // A single segment longer than an empty error's whole room is cut
      // where the room ends, so that every pass uses up text.
      if (take == 0 && !has_data) take = room;
    }
    // Even a separator too long for any room must not stall the loop.
    if (take == 0 && !has_data) take = 1;

    if (take < rest) {
      if (take > 0 && !append(sep, txt, take)) return;
      raise_copy(newest);
      txt += take;
    } else {
      if (!append(leading, txt, trailing_sep ? rest - sep_len : rest)) return;
      return;
    }
  }
}
