// The configuration file scanner: the character classes of the two
// methods, the scans over a line, and the copying of a value with its
// quotes, escapes and variables.
#include "crypto/conf/conf_scan.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace krvn::conf {

namespace {

// Turns a configuration line, held in a writable NUL-ended buffer, into names and values.
// make_classes sorts the ASCII characters into classes for each method, and the scans step by
// class, so the same code serves both syntaxes. The forward scans stop at the NUL, the one
// character of class kEof, and so need no length. str_copy then builds a value as a fresh string,
// calling expand_variable for each reference it meets.
constexpr ClassTable make_classes(bool win32) {
  ClassTable t{};
  for (int i = '0'; i <= '9'; i++) t.c[i] = kNumber;
  for (int i = 'A'; i <= 'Z'; i++) t.c[i] = kUpper;
  for (int i = 'a'; i <= 'z'; i++) t.c[i] = kLower;
  t.c[0] = kEof;
  for (char ch : {'\t', '\n', '\r', ' '}) t.c[static_cast<int>(ch)] = kWs;
  t.c[static_cast<unsigned char>('_')] = kUnder;
  for (char ch : {'!', '%', '&', '*', '+', ',', '-', '.', '/', ';', '?', '@', '^', '|', '~'})
    t.c[static_cast<int>(ch)] = kPunct;
  t.c[static_cast<unsigned char>('$')] = kDollar;
  if (win32) {
    t.c[static_cast<unsigned char>('"')] = kDquote;
    // Added to kPunct rather than replacing it: ';' opens a comment only as the first non-blank of
    // a line, and elsewhere still counts as a name character.
    t.c[static_cast<unsigned char>(';')] |= kFcomment;
  } else {
    t.c[static_cast<unsigned char>('\\')] = kEsc;
    for (char ch : {'"', '\'', '`'}) t.c[static_cast<int>(ch)] = kQuote;
    t.c[static_cast<unsigned char>('#')] = kComment;
  }
  return t;
}

}  // namespace

const ClassTable kDefaultClasses = make_classes(false);
const ClassTable kWin32Classes = make_classes(true);

namespace {

bool is_name_char(const CONF *conf, char ch) {
  return is(conf, ch, kNameChar) || (conf->flag_dollarid != 0 && is(conf, ch, kDollar));
}
// Narrower than is_name_char: punctuation ends a variable name, so in $dir/file the name is dir.
bool is_var_char(const CONF *conf, char ch) {
  return is(conf, ch, kAlnum) || (conf->flag_dollarid != 0 && is(conf, ch, kDollar));
}

// A value may not grow past this through variable expansion.
constexpr size_t kMaxValueLength = 65536;

}  // namespace

// ---- scanning ----

char *eat_ws(const CONF *conf, char *p) {
  while (is(conf, *p, kWs) && !is(conf, *p, kEof)) p++;
  return p;
}

void trim_ws(const CONF *conf, char *start) {
  char *p = start + std::strlen(start);
  while (p > start && is(conf, p[-1], kWs)) p--;
  *p = '\0';
}

namespace {

// A backslash just before the NUL moves one step, since two would jump past the end.
char *scan_esc(const CONF *conf, char *p) { return is(conf, p[1], kEof) ? p + 1 : p + 2; }

char *scan_quote(const CONF *conf, char *p) {
  const char q = *p++;
  while (!is(conf, *p, kEof) && *p != q) {
    if (is(conf, *p, kEsc)) {
      p++;
      if (is(conf, *p, kEof)) return p;
    }
    p++;
  }
  return *p == q ? p + 1 : p;
}

// A doubled quote stands for a quote inside the string: over "a""b" the scan ends after the last
// quote.
char *scan_dquote(const CONF *conf, char *p) {
  const char q = *p++;
  while (!is(conf, *p, kEof)) {
    if (*p == q) {
      if (p[1] != q) break;
      p++;
    }
    p++;
  }
  return *p == q ? p + 1 : p;
}

}  // namespace

// An escaped character belongs to the name whatever its class, so a\=b is one name, its backslash
// still in place.
char *eat_name(const CONF *conf, char *p) {
  for (;;) {
    if (is(conf, *p, kEsc)) {
      p = scan_esc(conf, p);
      continue;
    }
    if (!is_name_char(conf, *p)) return p;
    p++;
  }
}

void clear_comments(const CONF *conf, char *p) {
  while (is(conf, *p, kWs)) p++;
  if (is(conf, *p, kFcomment)) {
    *p = '\0';
    return;
  }
  while (!is(conf, *p, kEof)) {
    if (is(conf, *p, kComment)) {
      *p = '\0';
      return;
    }
    if (is(conf, *p, kDquote))
      p = scan_dquote(conf, p);
    else if (is(conf, *p, kQuote))
      p = scan_quote(conf, p);
    else if (is(conf, *p, kEsc))
      p = scan_esc(conf, p);
    else
      p++;
  }
}

// ---- value processing ----

namespace {

// The reference starting at from[0] == '$': its value goes into buf at
// *to and *from moves past it. 0 after recording why.
int expand_variable(CONF *conf, const char *section, BUF_MEM *buf, size_t *to, char **from) {
  char *s = *from + 1;
  char close = '\0';
  if (*s == '{')
    close = '}';
  else if (*s == '(')
    close = ')';
  if (close != '\0') s++;

  char *name = s;
  char *e = s;
  while (is_var_char(conf, *e)) e++;
  char *sec_end = nullptr;
  // In $a::b the text before the colons is the section and name moves on to b; a single colon just
  // ends the name.
  if (e[0] == ':' && e[1] == ':') {
    sec_end = e;
    e += 2;
    name = e;
    while (is_var_char(conf, *e)) e++;
  }
  char *name_end = e;
  const char saved = *name_end;
  if (close != '\0') {
    if (saved != close) {
      ERR_raise(ERR_LIB_CONF, CONF_R_NO_CLOSE_BRACE);
      return 0;
    }
    e++;
  }

  // Terminate the names in place for the look-up, then put the line back.
  *name_end = '\0';
  const char *value;
  if (sec_end != nullptr) {
    *sec_end = '\0';
    value = _CONF_get_string(conf, s, name);
    *sec_end = ':';
  } else {
    value = _CONF_get_string(conf, section, name);
  }
  *name_end = saved;
  // The line is whole again by now. An unknown variable fails the copy rather than expanding to
  // nothing.
  if (value == nullptr) {
    ERR_raise(ERR_LIB_CONF, CONF_R_VARIABLE_HAS_NO_VALUE);
    return 0;
  }

  const size_t vlen = std::strlen(value);
  const size_t reflen = static_cast<size_t>(e - *from);
  // buf->length covers the output so far, the unread text and the NUL, so only the difference is
  // added. For "$a/x" with a set to hello, 5 + 5 - 2 = 8 holds hello/x and its NUL.
  const size_t newsize = buf->length + vlen - reflen;
  if (newsize > kMaxValueLength) {
    ERR_raise(ERR_LIB_CONF, CONF_R_VARIABLE_EXPANSION_TOO_LONG);
    return 0;
  }
  if (BUF_MEM_grow_clean(buf, static_cast<uint32_t>(newsize)) == 0) {
    ERR_raise(ERR_LIB_CONF, ERR_R_BUF_LIB);
    return 0;
  }
  // Growing may move the data, so the output position is kept as an offset, not a pointer.
  std::memcpy(buf->data + *to, value, vlen);
  *to += vlen;
  *from = e;
  return 1;
}

}  // namespace

// The value of the text `from`: quotes dropped, escapes translated,
// variables (looked up in `section`, else "default") expanded. Replaces
// *pto; 0 after recording why.
int str_copy(CONF *conf, const char *section, char **pto, char *from) {
  BUF_MEM *buf = BUF_MEM_new();
  // Quotes and escapes only shorten the output, so room for the whole text and its NUL lets the
  // plain appends below go without bounds checks; only variables need more.
  if (buf == nullptr || BUF_MEM_grow(buf, static_cast<uint32_t>(std::strlen(from) + 1)) == 0) {
    BUF_MEM_free(buf);
    ERR_raise(ERR_LIB_CONF, ERR_R_BUF_LIB);
    return 0;
  }
  size_t to = 0;
  for (;;) {
    if (is(conf, *from, kQuote)) {
      const char q = *from++;
      while (!is(conf, *from, kEof) && *from != q) {
        // Within these quotes a backslash just makes the next character literal: \n gives the
        // letter n here but a newline outside. A '$' is not expanded either.
        if (is(conf, *from, kEsc)) {
          from++;
          if (is(conf, *from, kEof)) break;
        }
        buf->data[to++] = *from++;
      }
      if (*from == q) from++;
    } else if (is(conf, *from, kDquote)) {
      const char q = *from++;
      while (!is(conf, *from, kEof)) {
        if (*from == q) {
          if (from[1] != q) break;
          from++;
        }
        buf->data[to++] = *from++;
      }
      if (*from == q) from++;
    } else if (is(conf, *from, kEsc)) {
      from++;
      char v = *from++;
      // The backslash was the last character. from is already beyond the NUL, so the loop has to
      // end here.
      if (is(conf, v, kEof)) break;
      switch (v) {
        case 'r': v = '\r'; break;
        case 'n': v = '\n'; break;
        case 'b': v = '\b'; break;
        case 't': v = '\t'; break;
        default: break;
      }
      buf->data[to++] = v;
    } else if (is(conf, *from, kEof)) {
      break;
    } else if (*from == '$' && (conf->flag_dollarid == 0 || from[1] == '{' || from[1] == '(')) {
      // With flag_dollarid set, a bare $name is copied as ordinary text and only the bracketed
      // forms come here.
      if (expand_variable(conf, section, buf, &to, &from) == 0) {
        BUF_MEM_free(buf);
        return 0;
      }
    } else {
      buf->data[to++] = *from++;
    }
  }
  buf->data[to] = '\0';
  // The old value goes only once the new one is complete; a failed copy leaves *pto as it was.
  KRVN_free(*pto);
  *pto = buf->data;
  buf->data = nullptr;
  BUF_MEM_free(buf);
  return 1;
}

}  // namespace krvn::conf
