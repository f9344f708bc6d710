// The class table is written out rather than computed from <cctype>: the C
// runtime's answers follow the locale and may classify bytes above 127.
#include "include/internal/ctype.h"

#include <cstdint>

namespace {

// These aliases are the same bits callers pass as a mask, so krvn_ctype_check can test an entry
// with a plain AND. Entries are 16 bits wide, so a class bit above bit 15 would not survive here.
constexpr uint16_t kLower = CTYPE_MASK_lower;
constexpr uint16_t kUpper = CTYPE_MASK_upper;
constexpr uint16_t kDigit = CTYPE_MASK_digit;
constexpr uint16_t kSpace = CTYPE_MASK_space;
constexpr uint16_t kXdigit = CTYPE_MASK_xdigit;
constexpr uint16_t kBlank = CTYPE_MASK_blank;
constexpr uint16_t kCntrl = CTYPE_MASK_cntrl;
constexpr uint16_t kGraph = CTYPE_MASK_graph;
constexpr uint16_t kPrint = CTYPE_MASK_print;
constexpr uint16_t kPunct = CTYPE_MASK_punct;
constexpr uint16_t kBase64 = CTYPE_MASK_base64;
constexpr uint16_t kAsn1print = CTYPE_MASK_asn1print;

// Printable, visible characters of each kind, without their own classes.
constexpr uint16_t kVisible = kGraph | kPrint;
// Also the base for punctuation that belongs to further sets: '+' adds kBase64 and kAsn1print on
// its own row.
constexpr uint16_t kPunctOnly = kVisible | kPunct;
constexpr uint16_t kDigitRow = kVisible | kDigit | kXdigit | kBase64 | kAsn1print;
// Letters are split after F because 'A' to 'F' are hex digits too; the lower-case pair below
// splits at 'f' for the same reason.
constexpr uint16_t kUpperHex = kVisible | kUpper | kXdigit | kBase64 | kAsn1print;
constexpr uint16_t kUpperRow = kVisible | kUpper | kBase64 | kAsn1print;
constexpr uint16_t kLowerHex = kVisible | kLower | kXdigit | kBase64 | kAsn1print;
constexpr uint16_t kLowerRow = kVisible | kLower | kBase64 | kAsn1print;

// The index is the character code, so rows must stay in ASCII order: 32 controls, then ' ' at 32,
// which puts 'A' at 65. Space has kPrint but not kGraph, and tab is the one control that is also
// kBlank.
constexpr uint16_t kClasses[] = {
    /* 0x00 */ kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl,
    /* 0x08 */ kCntrl, kCntrl | kSpace | kBlank, kCntrl | kSpace, kCntrl | kSpace,
    /* 0x0C */ kCntrl | kSpace, kCntrl | kSpace, kCntrl, kCntrl,
    /* 0x10 */ kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl,
    /* 0x18 */ kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl, kCntrl,
    /* ' ' */ kPrint | kSpace | kBlank | kAsn1print,
    /* '!' */ kPunctOnly,
    /* '"' */ kPunctOnly,
    /* '#' */ kPunctOnly,
    /* '$' */ kPunctOnly,
    /* '%' */ kPunctOnly,
    /* '&' */ kPunctOnly,
    /* '\'' */ kPunctOnly | kAsn1print,
    /* '(' */ kPunctOnly | kAsn1print,
    /* ')' */ kPunctOnly | kAsn1print,
    /* '*' */ kPunctOnly,
    /* '+' */ kPunctOnly | kBase64 | kAsn1print,
    /* ',' */ kPunctOnly | kAsn1print,
    /* '-' */ kPunctOnly | kAsn1print,
    /* '.' */ kPunctOnly | kAsn1print,
    /* '/' */ kPunctOnly | kBase64 | kAsn1print,
    /* '0'..'9' */ kDigitRow, kDigitRow, kDigitRow, kDigitRow, kDigitRow,
    kDigitRow, kDigitRow, kDigitRow, kDigitRow, kDigitRow,
    /* ':' */ kPunctOnly | kAsn1print,
    /* ';' */ kPunctOnly,
    /* '<' */ kPunctOnly,
    /* '=' */ kPunctOnly | kBase64 | kAsn1print,
    /* '>' */ kPunctOnly,
    /* '?' */ kPunctOnly | kAsn1print,
    /* '@' */ kPunctOnly,
    /* 'A'..'F' */ kUpperHex, kUpperHex, kUpperHex, kUpperHex, kUpperHex, kUpperHex,
    /* 'G'..'Z' */ kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow,
    kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow,
    kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow, kUpperRow,
    /* '[' */ kPunctOnly,
    /* '\\' */ kPunctOnly,
    /* ']' */ kPunctOnly,
    /* '^' */ kPunctOnly,
    /* '_' */ kPunctOnly,
    /* '`' */ kPunctOnly,
    /* 'a'..'f' */ kLowerHex, kLowerHex, kLowerHex, kLowerHex, kLowerHex, kLowerHex,
    /* 'g'..'z' */ kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow,
    kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow,
    kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow, kLowerRow,
    /* '{' */ kPunctOnly,
    /* '|' */ kPunctOnly,
    /* '}' */ kPunctOnly,
    /* '~' */ kPunctOnly,
    /* 0x7F */ kCntrl,
};

// Unsized on purpose: a missing or extra row fails the build instead of
// shifting every class by one.
static_assert(sizeof kClasses / sizeof kClasses[0] == 128);

}  // namespace

extern "C" {

// A mask may combine classes, and one shared bit is enough: digit|xdigit gives 1 for 'F' and 0 for
// 'G'.
int krvn_ctype_check(int c, unsigned int mask) {
  // Must come before the lookup, since the table has 128 entries. EOF and bytes that turned
  // negative through a signed char belong to no class.
  if (c < 0 || c > 127) return 0;
  return (kClasses[c] & mask) != 0 ? 1 : 0;
}

int krvn_isdigit(int c) { return krvn_ctype_check(c, CTYPE_MASK_digit); }
// Needs no table, because C++ guarantees that '0' to '9' have consecutive codes.
int krvn_ascii_isdigit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }
int krvn_isupper(int c) { return krvn_ctype_check(c, CTYPE_MASK_upper); }
int krvn_islower(int c) { return krvn_ctype_check(c, CTYPE_MASK_lower); }

int krvn_tolower(int c) { return krvn_tolower_inline(c); }
// ASCII cases differ only in bit 0x20, so 'a' (0x61) becomes 'A' (0x41). The XOR flips both ways,
// so without the islower test 'A' would turn into 'a'. Other values, including those outside 0 to
// 127, come back unchanged.
int krvn_toupper(int c) { return krvn_islower(c) ? c ^ 0x20 : c; }

}  // extern "C"
