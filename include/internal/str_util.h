// Hexadecimal and error-text helpers shared by the toolkit's modules.
#ifndef QUORIX_INTERNAL_STR_UTIL_H
#define QUORIX_INTERNAL_STR_UTIL_H

#include <cstddef>
#include <cstdint>

extern "C" {

// Writes c as two upper-case digits (no terminator); returns 2.
size_t krvn_to_hex(char *out, uint8_t c);
// Allocated forms with a chosen separator (0 for none); null on failure.
unsigned char *krvn_hexstr2buf_sep(const char *str, long *buflen, const char sep);
char *krvn_buf2hexstr_sep(const unsigned char *buf, long buflen, char sep);

// The C runtime's text for an error number, cut to fit; 1 when copied.
int krvn_strerror_r(int errnum, char *buf, size_t buflen);

// A configuration's truth value ("TRUE", "yes", "n", ...) into *out as 1
// or 0; 0 for any other text.
int krvn_parse_bool_text(const char *str, int *out);
// The same over a reader's own words: 1 with *out set when str is one of
// them, else 0 (also for null).
int krvn_match_bool_words(const char *str, const char *const *truths, size_t ntrue,
                          const char *const *falses, size_t nfalse, int *out);
}

#endif
