// The configuration file scanner as the loader uses it: the character
// classes of the two methods, and the scans and value copying over a line
// held in place.
#ifndef QUORIX_CRYPTO_CONF_CONF_SCAN_H
#define QUORIX_CRYPTO_CONF_CONF_SCAN_H

#include "include/internal/conf.h"

namespace krvn::conf {

enum : unsigned short {
  kNumber = 0x0001,
  kUpper = 0x0002,
  kLower = 0x0004,
  kEof = 0x0008,
  kWs = 0x0010,
  kEsc = 0x0020,
  kQuote = 0x0040,
  kComment = 0x0080,
  kUnder = 0x0100,
  kPunct = 0x0200,
  kDquote = 0x0400,
  kFcomment = 0x0800,
  kDollar = 0x1000,
  kAlnum = kNumber | kUpper | kLower | kUnder,
  kNameChar = kAlnum | kPunct,
};

struct ClassTable {
  unsigned short c[128];
};

// The default method's classes and those of "WIN32".
extern const ClassTable kDefaultClasses;
extern const ClassTable kWin32Classes;

// Characters of 128 and above have no class.
inline bool is(const CONF *conf, char ch, unsigned short mask) {
  const auto u = static_cast<unsigned char>(ch);
  return u < 128 && (conf->meth_data[u] & mask) != 0;
}

char *eat_ws(const CONF *conf, char *p);
// Cuts trailing blanks off start.
void trim_ws(const CONF *conf, char *start);
char *eat_name(const CONF *conf, char *p);
// Ends the line at its comment, outside quotes and escapes.
void clear_comments(const CONF *conf, char *p);
// The value of the text `from`: quotes dropped, escapes translated,
// variables (looked up in `section`, else "default") expanded. Replaces
// *pto; 0 after recording why.
int str_copy(CONF *conf, const char *section, char **pto, char *from);

}  // namespace krvn::conf

#endif
