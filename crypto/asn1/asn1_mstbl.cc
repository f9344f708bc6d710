// One line of a string-table configuration section: an object name and a
// list of settings ("min:1, max:64, mask:UTF8|PRINTABLE, flags:nomask")
// that becomes a row of the string table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/asn1_stable_line.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The item list, parsed into a buffer of records "name\0" followed by
// "\1value\0" or "\0" when the item has no value. Parsing first, as a
// whole, lets a malformed list be reported before any item is looked at.
class ItemList {
 public:
  ~ItemList() { KRVN_free(buf_); }

  // false: memory was short or the list is malformed (an empty name, a
  // missing last value).
  bool parse(const char *text) {
    const size_t n = std::strlen(text);
    buf_ = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(2 * n + 4)));
    if (buf_ == nullptr) return false;
    end_ = buf_;
    const char *p = text;
    for (;;) {
      const char *name_end = p;
      while (*name_end != '\0' && *name_end != ':' && *name_end != ',') name_end++;
      if (!put(p, name_end)) return false;
      if (*name_end != ':') {
        *end_++ = '\0';
        if (*name_end == '\0') return true;
        p = name_end + 1;
        continue;
      }
      const char *value = name_end + 1;
      const char *value_end = value;
      while (*value_end != '\0' && *value_end != ',') value_end++;
      *end_++ = '\1';
      if (!put(value, value_end)) {
        // An empty value inside the list makes an item without value; at
        // the end of the list it makes the list malformed.
        if (*value_end == '\0') return false;
        end_[-1] = '\0';
      }
      if (*value_end == '\0') return true;
      p = value_end + 1;
    }
  }

  // Steps through the items: name and value (null when absent).
  bool next(const char **cursor, const char **name, const char **value) const {
    const char *p = *cursor == nullptr ? buf_ : *cursor;
    if (p >= end_) return false;
    *name = p;
    p += std::strlen(p) + 1;
    if (*p == '\1') {
      *value = p + 1;
      p += std::strlen(p) + 1;
    } else {
      *value = nullptr;
      p++;
    }
    *cursor = p;
    return true;
  }

 private:
  // Appends [b, e) without surrounding blanks and a terminator; false when
  // nothing is left (and nothing is appended).
  bool put(const char *b, const char *e) {
    while (b < e && is_space(*b)) b++;
    while (e > b && is_space(e[-1])) e--;
    if (b == e) return false;
    std::memcpy(end_, b, static_cast<size_t>(e - b));
    end_ += e - b;
    *end_++ = '\0';
    return true;
  }

  char *buf_ = nullptr;
  char *end_ = nullptr;
};

// A number in the base its prefix selects; the whole text must be numeric.
bool parse_number(const char *text, long *out) {
  char *eptr = nullptr;
  const unsigned long v = std::strtoul(text, &eptr, 0);
  if (eptr == text || *eptr != '\0') return false;
  *out = static_cast<long>(v);
  return true;
}

struct Settings {
  long minsize = -1;
  long maxsize = -1;
  unsigned long mask = 0;
  unsigned long flags = 0;
};

bool apply_item(Settings *s, const char *name, const char *value) {
  if (value == nullptr) return false;
  if (std::strcmp(name, "min") == 0) return parse_number(value, &s->minsize);
  if (std::strcmp(name, "max") == 0) return parse_number(value, &s->maxsize);
  if (std::strcmp(name, "mask") == 0) return ASN1_str2mask(value, &s->mask) != 0 && s->mask != 0;
  if (std::strcmp(name, "flags") == 0) {
    if (std::strcmp(value, "nomask") == 0) {
      s->flags = STABLE_NO_MASK;
      return true;
    }
    if (std::strcmp(value, "none") == 0) {
      s->flags = STABLE_FLAGS_MALLOC;
      return true;
    }
  }
  return false;
}

bool create_row(const char *name, const char *value) {
  int nid = OBJ_sn2nid(name);
  if (nid == NID_undef) nid = OBJ_ln2nid(name);
  ItemList items;
  if (nid == NID_undef || !items.parse(value)) {
    ERR_raise_data(ERR_LIB_ASN1, ASN1_R_INVALID_STRING_TABLE_VALUE, "name=%s, value=%s", name, value);
    return false;
  }
  Settings s;
  const char *cursor = nullptr;
  const char *item_name = nullptr;
  const char *item_value = nullptr;
  while (items.next(&cursor, &item_name, &item_value)) {
    if (!apply_item(&s, item_name, item_value)) {
      ERR_raise_data(ERR_LIB_ASN1, ASN1_R_INVALID_STRING_TABLE_VALUE, "field=%s, value=%s", item_name,
                     item_value != nullptr ? item_value : "");
      return false;
    }
  }
  KRVN_RAISE_RETURN_IF(ASN1_STRING_TABLE_add(nid, s.minsize, s.maxsize, s.mask, s.flags) == 0,
                       ERR_LIB_ASN1, ERR_R_ASN1_LIB, false);
  return true;
}

}  // namespace

int krvn_asn1_stable_line(const char *name, const char *value) {
  KRVN_RAISE_RETURN_IF(name == nullptr || value == nullptr || !create_row(name, value),
                       ERR_LIB_ASN1, ASN1_R_INVALID_VALUE, 0);
  return 1;
}
