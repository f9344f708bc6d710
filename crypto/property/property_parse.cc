// The text syntax of property definitions and queries, parsed into lists
// sorted by name index. Every error names the text where it was found.
#include <cstdint>
#include <cstring>

#include "crypto/property/property_local.h"
#include "include/internal/ctype.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/properr.h"
#include "include/korvane/stack.h"

namespace {

constexpr size_t kMaxNameChars = 99;
constexpr size_t kMaxValueChars = 999;

bool is(char c, unsigned mask) { return krvn_ctype_check(static_cast<unsigned char>(c), mask) != 0; }
bool is_space(char c) { return is(c, CTYPE_MASK_space); }
bool is_alpha(char c) { return is(c, CTYPE_MASK_alpha); }
bool is_digit(char c) { return is(c, CTYPE_MASK_digit); }
bool is_alnum(char c) { return is(c, CTYPE_MASK_alnum); }
char lower(char c) { return static_cast<char>(krvn_tolower_inline(static_cast<unsigned char>(c))); }

// Where a value may stop: white space, a comma or the end.
bool value_ends(char c) { return c == '\0' || c == ',' || is_space(c); }

const char *skip_space(const char *s) {
  while (is_space(*s)) ++s;
  return s;
}

bool match_ch(const char **t, char c) {
  if (**t != c) return false;
  *t = skip_space(*t + 1);
  return true;
}

bool match_ne(const char **t) {
  if ((*t)[0] != '!' || (*t)[1] != '=') return false;
  *t = skip_space(*t + 2);
  return true;
}

bool parse_name(KRVN_LIB_CTX *ctx, const char **t, bool create, KRVN_PROPERTY_IDX *idx) {
  char name[kMaxNameChars + 1];
  size_t i = 0;
  bool too_long = false;
  bool user_name = false;
  const char *s = *t;
  for (;;) {
    if (!is_alpha(*s)) {
      ERR_raise_data(ERR_LIB_PROP, PROP_R_NOT_AN_IDENTIFIER, "HERE-->%s", *t);
      return false;
    }
    do {
      if (i < kMaxNameChars)
        name[i++] = lower(*s);
      else
        too_long = true;
      ++s;
    } while (*s == '_' || is_alnum(*s));
    if (*s != '.') break;
    user_name = true;
    if (i < kMaxNameChars)
      name[i++] = '.';
    else
      too_long = true;
    ++s;
  }
  name[i] = '\0';
  if (too_long) {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_NAME_TOO_LONG, "HERE-->%s", *t);
    return false;
  }
  *t = skip_space(s);
  *idx = krvn_property_name(ctx, name, user_name && create ? 1 : 0);
  return true;
}

// Digits in one base into a signed 64-bit value; s is at the first digit.
// A missing first digit is raised with first_format.
bool parse_digits(const char **t, const char *s, unsigned base, int reason, const char *first_format,
                  KRVN_PROPERTY_DEFINITION *res) {
  auto digit_of = [base](char c) -> int {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
  };
  if (digit_of(*s) < 0) {
    ERR_raise_data(ERR_LIB_PROP, reason, first_format, s);
    return false;
  }
  const char *digits = s;
  int64_t v = 0;
  for (int d; (d = digit_of(*s)) >= 0; ++s) {
    if (v > (INT64_MAX - d) / static_cast<int64_t>(base)) {
      ERR_raise_data(ERR_LIB_PROP, PROP_R_PARSE_FAILED, "Property %s overflows", digits);
      return false;
    }
    v = v * base + d;
  }
  if (!value_ends(*s)) {
    ERR_raise_data(ERR_LIB_PROP, reason, "HERE-->%s", s);
    return false;
  }
  *t = skip_space(s);
  res->type = KRVN_PROPERTY_TYPE_NUMBER;
  res->v.int_val = v;
  return true;
}

bool parse_number(const char **t, KRVN_PROPERTY_DEFINITION *res) {
  return parse_digits(t, *t, 10, PROP_R_NOT_A_DECIMAL_DIGIT, "HERE-->%s", res);
}
bool parse_hex(const char **t, KRVN_PROPERTY_DEFINITION *res) {
  return parse_digits(t, *t + 2, 16, PROP_R_NOT_AN_HEXADECIMAL_DIGIT, "%s", res);
}
bool parse_oct(const char **t, KRVN_PROPERTY_DEFINITION *res) {
  return parse_digits(t, *t + 1, 8, PROP_R_NOT_AN_OCTAL_DIGIT, "HERE-->%s", res);
}

bool intern_value(KRVN_LIB_CTX *ctx, const char *v, bool create, KRVN_PROPERTY_DEFINITION *res) {
  res->type = KRVN_PROPERTY_TYPE_STRING;
  res->v.str_val = krvn_property_value(ctx, v, create ? 1 : 0);
  return res->v.str_val != 0;
}

bool parse_quoted(KRVN_LIB_CTX *ctx, const char **t, bool create, KRVN_PROPERTY_DEFINITION *res) {
  const char delim = **t;
  char v[kMaxValueChars + 1];
  size_t i = 0;
  bool too_long = false;
  const char *s = *t + 1;
  for (; *s != '\0' && *s != delim; ++s) {
    if (i < kMaxValueChars)
      v[i++] = *s;
    else
      too_long = true;
  }
  if (*s == '\0') {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_NO_MATCHING_STRING_DELIMITER, "HERE-->%c%s", delim, *t + 1);
    return false;
  }
  v[i] = '\0';
  if (too_long) {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_STRING_TOO_LONG, "HERE-->%s", *t);
    return false;
  }
  *t = skip_space(s + 1);
  // A text that is not interned and may not be stays a string of index 0.
  intern_value(ctx, v, create, res);
  return true;
}

bool parse_unquoted(KRVN_LIB_CTX *ctx, const char **t, bool create, KRVN_PROPERTY_DEFINITION *res) {
  char v[kMaxValueChars + 1];
  size_t i = 0;
  bool too_long = false;
  const char *s = *t;
  for (; is(*s, CTYPE_MASK_print) && !is_space(*s) && *s != ','; ++s) {
    if (i < kMaxValueChars)
      v[i++] = lower(*s);
    else
      too_long = true;
  }
  if (!value_ends(*s)) {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_NOT_AN_ASCII_CHARACTER, "HERE-->%s", s);
    return false;
  }
  v[i] = '\0';
  if (too_long) {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_STRING_TOO_LONG, "HERE-->%s", *t);
    return false;
  }
  *t = skip_space(s);
  return intern_value(ctx, v, create, res);
}

bool parse_value(KRVN_LIB_CTX *ctx, const char **t, bool create, KRVN_PROPERTY_DEFINITION *res) {
  std::memset(&res->v, 0, sizeof res->v);
  const char *s = *t;
  if (*s == '"' || *s == '\'') return parse_quoted(ctx, t, create, res);
  if (*s == '+' || *s == '-') {
    const char *p = s + 1;
    if (!parse_number(&p, res)) return false;
    if (*s == '-') res->v.int_val = -res->v.int_val;
    *t = p;
    return true;
  }
  if (s[0] == '0' && s[1] == 'x') return parse_hex(t, res);
  if (s[0] == '0' && is_digit(s[1])) return parse_oct(t, res);
  if (is_digit(*s)) return parse_number(t, res);
  if (is_alpha(*s)) return parse_unquoted(ctx, t, create, res);
  return false;
}

void set_true(KRVN_PROPERTY_DEFINITION *p) {
  p->type = KRVN_PROPERTY_TYPE_STRING;
  std::memset(&p->v, 0, sizeof p->v);
  p->v.str_val = KRVN_PROPERTY_TRUE;
}

int by_name(const void *a, const void *b) {
  const auto *pa = *static_cast<const KRVN_PROPERTY_DEFINITION *const *>(a);
  const auto *pb = *static_cast<const KRVN_PROPERTY_DEFINITION *const *>(b);
  return pa->name_idx < pb->name_idx ? -1 : pa->name_idx > pb->name_idx ? 1 : 0;
}

void free_clause(void *p) { KRVN_free(p); }

// The clauses gathered, sorted by name and copied into one list.
KRVN_PROPERTY_LIST *stack_to_list(KRVN_LIB_CTX *ctx, KORVANE_STACK *sk) {
  const int n = KORVANE_sk_num(sk);
  KORVANE_sk_sort(sk);
  KRVN_PROPERTY_LIST *r = krvn_property_list_alloc(n);
  if (r == nullptr) return nullptr;
  KRVN_PROPERTY_IDX prev = 0;
  for (int i = 0; i < n; ++i) {
    const auto *p = static_cast<const KRVN_PROPERTY_DEFINITION *>(KORVANE_sk_value(sk, i));
    if (i > 0 && p->name_idx == prev) {
      const char *name = krvn_property_name_str(ctx, prev);
      ERR_raise_data(ERR_LIB_PROP, PROP_R_PARSE_FAILED, "Duplicated name `%s'", name != nullptr ? name : "");
      krvn_property_free(r);
      return nullptr;
    }
    prev = p->name_idx;
    r->properties[i] = *p;
    if (p->optional) r->has_optional = 1;
  }
  r->num_properties = n;
  return r;
}

// One clause of a definition (query false) or of a query (query true).
bool parse_clause(KRVN_LIB_CTX *ctx, const char **t, bool query, bool create_values, KRVN_PROPERTY_DEFINITION *p) {
  const char *start = *t;
  p->optional = 0;
  p->oper = KRVN_PROPERTY_OPER_EQ;
  if (query && match_ch(t, '-')) {
    p->oper = KRVN_PROPERTY_OVERRIDE;
    p->type = KRVN_PROPERTY_TYPE_STRING;
    return parse_name(ctx, t, true, &p->name_idx);
  }
  if (query && match_ch(t, '?')) p->optional = 1;
  if (!parse_name(ctx, t, true, &p->name_idx)) return false;
  if (!query && p->name_idx == 0) {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_PARSE_FAILED, "Unknown name HERE-->%s", start);
    return false;
  }
  if (match_ch(t, '=')) {
  } else if (query && match_ne(t)) {
    p->oper = KRVN_PROPERTY_OPER_NE;
  } else {
    set_true(p);
    return true;
  }
  if (parse_value(ctx, t, create_values, p)) return true;
  if (query) {
    // The value parser's error stays on the queue; the clause matches
    // only what a missing value can.
    p->type = KRVN_PROPERTY_TYPE_VALUE_UNDEFINED;
    return true;
  }
  ERR_raise_data(ERR_LIB_PROP, PROP_R_NO_VALUE, "HERE-->%s", start);
  return false;
}

KRVN_PROPERTY_LIST *parse_list(KRVN_LIB_CTX *ctx, const char *text, bool query, bool create_values) {
  if (text == nullptr) return nullptr;
  KORVANE_STACK *sk = KORVANE_sk_new(by_name);
  if (sk == nullptr) return nullptr;
  KRVN_PROPERTY_LIST *res = nullptr;
  const char *s = skip_space(text);
  bool done = *s == '\0';
  bool ok = true;
  while (ok && !done) {
    auto *p = static_cast<KRVN_PROPERTY_DEFINITION *>(KRVN_zalloc(sizeof(KRVN_PROPERTY_DEFINITION)));
    if (p == nullptr || !parse_clause(ctx, &s, query, create_values, p) || KORVANE_sk_push(sk, p) == 0) {
      KRVN_free(p);
      ok = false;
      break;
    }
    done = !match_ch(&s, ',');
  }
  if (ok && *s != '\0') {
    ERR_raise_data(ERR_LIB_PROP, PROP_R_TRAILING_CHARACTERS, "HERE-->%s", s);
    ok = false;
  }
  if (ok) res = stack_to_list(ctx, sk);
  KORVANE_sk_pop_free(sk, free_clause);
  return res;
}

}  // namespace

extern "C" {

KRVN_PROPERTY_LIST *krvn_parse_property(KRVN_LIB_CTX *ctx, const char *defn) {
  return parse_list(ctx, defn, false, true);
}

KRVN_PROPERTY_LIST *krvn_parse_query(KRVN_LIB_CTX *ctx, const char *s, int create_values) {
  return parse_list(ctx, s, true, create_values != 0);
}

}  // extern "C"
