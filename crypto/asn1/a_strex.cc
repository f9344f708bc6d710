// Strings as display text: escaping for directory names and search
// filters, quoting, conversion to UTF-8, type names and hexadecimal dumps;
// and the distinguished-name printer built on it.
//
// Every value is printed twice: a counting pass with no output tells the
// length and whether the value needs quotes, which must be known before
// the first character goes out.
#include <climits>
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "runtime/runtime.h"
#include "include/internal/asn1_name_print.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

// The options that escape characters. do_print_ex keeps just these bits for do_buf, which leaves
// the bits of the position marks free for do_buf to add.
constexpr unsigned long kEscapeMask = ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_CTRL |
                                      ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_ESC_QUOTE |
                                      ASN1_STRFLGS_ESC_2254;

// Character classes share their bits with the escape options that act on
// them, so masking the classes by the options leaves what applies. The two
// position classes count only where the option word carries the mark of
// the character's position.
constexpr unsigned long kClass2253 = ASN1_STRFLGS_ESC_2253;
constexpr unsigned long kClassCtrl = ASN1_STRFLGS_ESC_CTRL;
constexpr unsigned long kClassQuotable = ASN1_STRFLGS_ESC_QUOTE;
constexpr unsigned long kClass2254 = ASN1_STRFLGS_ESC_2254;
constexpr unsigned long kFirstPosition = 0x1000;
constexpr unsigned long kLastPosition = 0x2000;

// Width codes of the character reader; the conversion bit rides along.
constexpr int kWidthUtf8 = 0;
// Covers the codes 0, 1, 2 and 4, where a nonzero code is the bytes per character. The conversion
// bit lies outside it.
constexpr int kWidthMask = 0x7;
constexpr int kConvertToUtf8 = 0x8;
// Means the value has no readable characters and is to be dumped. It must be tested before any
// masking, since -1 has all bits set.
constexpr int kNoWidth = -1;

constexpr unsigned long kMaskUtf8String = 0x2000;

constexpr int kIndentChunk = 20;
constexpr int kOidTextSize = 80;
constexpr char kSpaces[kIndentChunk + 1] = "                    ";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Where characters go: a stream, or nowhere when counting (arg null).
// 1 when all of them were taken, else 0.
typedef int krvn_char_io(void *arg, const void *buf, int len);

// Expects a 7-bit character; do_esc_char handles higher bytes itself. The double quote and the
// backslash lack the quotable class because surrounding quotes would not protect them, so they get
// a backslash even inside quotes.
unsigned long char_classes(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return c == 0 ? kClassCtrl | kClass2254 : kClassCtrl;
  switch (c) {
    case '"':
      return kClass2253;
    case ';':
    case '<':
    case '>':
    case '+':
    case ',':
      return kClass2253 | kClassQuotable;
    case '#':
      return kClassQuotable | kFirstPosition;
    case ' ':
      return kClassQuotable | kFirstPosition | kLastPosition;
    case '\\':
      return kClass2253 | kClass2254;
    case '(':
    case ')':
    case '*':
      return kClass2254;
    default:
      return 0;
  }
}

// The codes double as the low bits of the MBSTRING input forms, which ASN1_STRING_to_UTF8 relies
// on when it combines them with MBSTRING_FLAG.
int8_t width_of_type(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
      return kWidthUtf8;
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
    case 26:  // VisibleString
      return 1;
    case V_ASN1_UNIVERSALSTRING:
      return 4;
    case V_ASN1_BMPSTRING:
      return 2;
    default:
      return kNoWidth;
  }
}

// Adds n to *total unless either is negative or the sum leaves int range.
bool add_count(int *total, int n) {
  if (n < 0 || *total > INT_MAX - n) return false;
  *total += n;
  return true;
}

int emit(krvn_char_io *io, void *arg, const void *buf, int len) {
  return krvn_call(io, arg, buf, len);
}

int send_bio_chars(void *arg, const void *buf, int len) {
  if (arg == nullptr) return 1;
  // A partial write counts as a failure.
  return BIO_write(static_cast<BIO *>(arg), buf, len) == len ? 1 : 0;
}

// Writes in pieces of the constant run of spaces: 45 go out as 20, 20 and 5. Zero or less writes
// nothing.
bool write_spaces(krvn_char_io *io, void *arg, int n) {
  while (n > 0) {
    const int piece = n > kIndentChunk ? kIndentChunk : n;
    if (emit(io, arg, kSpaces, piece) == 0) return false;
    n -= piece;
  }
  return true;
}

// One character: the number written, or -1.
int do_esc_char(unsigned long c, unsigned long flags, bool *do_quotes, krvn_char_io *io,
                void *arg) {
  char tmp[16];
  // Ten characters: 0x1F600 prints as \W0001F600. Wide characters take this form whatever the
  // flags say.
  if (c > 0xffff) {
    BIO_snprintf(tmp, sizeof tmp, "\\W%08lX", c);
    return emit(io, arg, tmp, 10) != 0 ? 10 : -1;
  }
  // Six characters: 0x20AC prints as \U20AC.
  if (c > 0xff) {
    BIO_snprintf(tmp, sizeof tmp, "\\U%04lX", c);
    return emit(io, arg, tmp, 6) != 0 ? 6 : -1;
  }
  const unsigned char ch = static_cast<unsigned char>(c);
  // Bytes above 0x7f belong to no class and answer to the MSB option alone.
  const unsigned long applies =
      ch > 0x7f ? flags & ASN1_STRFLGS_ESC_MSB : char_classes(ch) & flags;
  if ((applies & (kClass2253 | kFirstPosition | kLastPosition)) != 0) {
    // When quoting is on, a quotable character goes out bare and asks for quotes around the whole
    // value; otherwise it gets a backslash. A comma is thus one character with quotes or two
    // without. Quoting alone, without the RFC 2253 option, does not reach this branch.
    if ((applies & kClassQuotable) != 0) {
      if (do_quotes != nullptr) *do_quotes = true;
      return emit(io, arg, &ch, 1) != 0 ? 1 : -1;
    }
    const char pair[2] = {'\\', static_cast<char>(ch)};
    return emit(io, arg, pair, 2) != 0 ? 2 : -1;
  }
  // Three characters, a backslash and two digits: a line feed becomes \0A, and '(' under the RFC
  // 2254 option becomes \28. A backslash gets here under RFC 2254 alone; with RFC 2253 also set,
  // the branch above has doubled it.
  if ((applies & (kClassCtrl | ASN1_STRFLGS_ESC_MSB | kClass2254)) != 0) {
    BIO_snprintf(tmp, sizeof tmp, "\\%02X", static_cast<unsigned>(ch));
    return emit(io, arg, tmp, 3) != 0 ? 3 : -1;
  }
  // With some other escape option on, a plain backslash is doubled so that it cannot be taken for
  // the start of an escape.
  if (ch == '\\' && (flags & kEscapeMask) != 0) return emit(io, arg, "\\\\", 2) != 0 ? 2 : -1;
  return emit(io, arg, &ch, 1) != 0 ? 1 : -1;
}

// The characters of one value, read at `type`'s width; the number written,
// or -1.
int do_buf(const unsigned char *buf, int buflen, int type, unsigned long flags, bool *quotes,
           krvn_char_io *io, void *arg) {
  const int width = type & kWidthMask;
  // The loop below ends when p equals end exactly, so a length that is no whole number of
  // characters has to be refused first.
  KRVN_RAISE_RETURN_IF(width == 4 && (buflen & 3) != 0,
                       ERR_LIB_ASN1, ASN1_R_INVALID_UNIVERSALSTRING_LENGTH, -1);
  KRVN_RAISE_RETURN_IF(width == 2 && (buflen & 1) != 0,
                       ERR_LIB_ASN1, ASN1_R_INVALID_BMPSTRING_LENGTH, -1);
  if (buflen <= 0) return 0;
  const unsigned char *p = buf;
  const unsigned char *const end = buf + buflen;
  // The position marks belong to RFC 2253 escaping: a leading '#' and a leading or trailing space
  // are special, while the same characters in the middle are not.
  const bool marks = (flags & ASN1_STRFLGS_ESC_2253) != 0;
  int total = 0;
  while (p != end) {
    unsigned long position = marks && p == buf ? kFirstPosition : 0;
    unsigned long c;
    switch (width) {
      case 4:
        c = (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
            (static_cast<unsigned long>(p[2]) << 8) | p[3];
        p += 4;
        break;
      case 2:
        c = (static_cast<unsigned long>(p[0]) << 8) | p[1];
        p += 2;
        break;
      case 1:
        c = *p++;
        break;
      case kWidthUtf8: {
        const int n = UTF8_getc(p, static_cast<int>(end - p), &c);
        if (n < 0) return -1;
        p += n;
        break;
      }
      default:
        return -1;
    }
    // A one-character value is the last character, not the first.
    if (marks && p == end) position = kLastPosition;
    // The character is re-encoded and each UTF-8 byte escaped by itself. A T61String byte E9
    // becomes C3 A9, which prints as \C3\A9 when the MSB option is on.
    if ((type & kConvertToUtf8) != 0) {
      unsigned char utf8[6];
      const int n = UTF8_putc(utf8, sizeof utf8, c);
      // Only single-byte forms can be special characters, and those are
      // the first and last positions of the value as well.
      for (int i = 0; i < n; i++) {
        const int len = do_esc_char(utf8[i], flags | position, quotes, io, arg);
        if (len < 0 || !add_count(&total, len)) return -1;
      }
    } else {
      const int len = do_esc_char(c, flags | position, quotes, io, arg);
      if (len < 0 || !add_count(&total, len)) return -1;
    }
  }
  return total;
}

// Collects up to 32 bytes as 64 digits for each write; 40 bytes go out as 64 digits and then 16.
bool write_hex(krvn_char_io *io, void *arg, const unsigned char *buf, int len) {
  char line[64];
  int n = 0;
  for (int i = 0; i < len; i++) {
    line[n++] = kHexDigits[buf[i] >> 4];
    line[n++] = kHexDigits[buf[i] & 0xf];
    if (n == static_cast<int>(sizeof line) || i + 1 == len) {
      if (emit(io, arg, line, n) == 0) return false;
      n = 0;
    }
  }
  return true;
}

// The DER of a string value as an ANY of its own type. The ANY of a
// BOOLEAN or OBJECT IDENTIFIER holds no string, so those get their header
// written around the content directly.
int string_der(const ASN1_STRING *str, unsigned char **der) {
  int type = str->type;
  // The sign mark is no part of the tag. str itself keeps it, so the encoder still sees that the
  // number is negative.
  if (type == V_ASN1_NEG_INTEGER || type == V_ASN1_NEG_ENUMERATED) type &= ~V_ASN1_NEG;
  if (type == V_ASN1_BOOLEAN || type == V_ASN1_OBJECT) {
    const int total = ASN1_object_size(0, str->length, type);
    if (total <= 0) return -1;
    auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(total)));
    if (buf == nullptr) return -1;
    unsigned char *p = buf;
    // Moves p past the header, so the content is copied right behind it.
    ASN1_put_object(&p, 0, str->length, type, V_ASN1_UNIVERSAL);
    if (str->length > 0) memcpy(p, str->data, static_cast<size_t>(str->length));
    *der = buf;
    return total;
  }
  ASN1_TYPE t;
  t.type = type;
  t.value.asn1_string = const_cast<ASN1_STRING *>(str);
  // The first call measures and the second writes; a differing length is treated as a failure. The
  // caller frees the buffer.
  const int len = i2d_ASN1_TYPE(&t, nullptr);
  if (len <= 0) return -1;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (buf == nullptr) return -1;
  unsigned char *p = buf;
  if (i2d_ASN1_TYPE(&t, &p) != len) {
    KRVN_free(buf);
    return -1;
  }
  *der = buf;
  return len;
}

// "#" and the value in hexadecimal: 1 + twice the dumped length, or -1.
int do_dump(unsigned long flags, krvn_char_io *io, void *arg, const ASN1_STRING *str) {
  if (emit(io, arg, "#", 1) == 0) return -1;
  if ((flags & ASN1_STRFLGS_DUMP_DER) == 0) {
    const int len = str->length > 0 ? str->length : 0;
    // Keeps 1 + 2 * len within int.
    if (len > (INT_MAX - 1) / 2) return -1;
    // The counting pass skips the digits because their number follows from the length: 3 bytes
    // give 1 + 6 = 7.
    if (arg != nullptr && !write_hex(io, arg, str->data, len)) return -1;
    return 1 + 2 * len;
  }
  unsigned char *der = nullptr;
  // Dumps tag and length along with the content: an OCTET STRING of 01 02 prints as #04020102, 9
  // characters.
  const int len = string_der(str, &der);
  if (len < 1) return -1;
  bool ok = len <= (INT_MAX - 1) / 2;
  if (ok && arg != nullptr) ok = write_hex(io, arg, der, len);
  KRVN_free(der);
  return ok ? 1 + 2 * len : -1;
}

// Prints the optional type name, then either a hexadecimal dump or the escaped characters. Returns
// the characters written, or with a null arg the number that would be, and -1 on failure.
int do_print_ex(krvn_char_io *io, void *arg, unsigned long flags, const ASN1_STRING *str) {
  int outlen = 0;
  int type = str->type;
  if ((flags & ASN1_STRFLGS_SHOW_TYPE) != 0) {
    const int named = type == V_ASN1_NEG_INTEGER || type == V_ASN1_NEG_ENUMERATED
                          ? type & ~V_ASN1_NEG
                          : type;
    const char *name = ASN1_tag2str(named);
    const int len = static_cast<int>(strlen(name));
    if (emit(io, arg, name, len) == 0 || emit(io, arg, ":", 1) == 0) return -1;
    outlen = len + 1;
  }

  int width;
  // Dumping everything wins over ignoring the type. Otherwise a type without a character width,
  // which includes the negative number types as they lie above 30, is dumped if the flags ask for
  // it and read as single bytes if not.
  if ((flags & ASN1_STRFLGS_DUMP_ALL) != 0) {
    width = kNoWidth;
  } else if ((flags & ASN1_STRFLGS_IGNORE_TYPE) != 0) {
    width = 1;
  } else {
    width = type > 0 && type <= 30 ? width_of_type(type) : kNoWidth;
    if (width == kNoWidth && (flags & ASN1_STRFLGS_DUMP_UNKNOWN) == 0) width = 1;
  }

  if (width == kNoWidth) {
    const int len = do_dump(flags, io, arg, str);
    if (len < 0 || !add_count(&outlen, len)) return -1;
    return outlen;
  }

  // UTF-8 content is already in the target form, so it is read byte by byte and passed through;
  // the other widths get the conversion bit.
  if ((flags & ASN1_STRFLGS_UTF8_CONVERT) != 0) width = width == kWidthUtf8 ? 1 : width | kConvertToUtf8;

  bool quotes = false;
  const unsigned long esc = flags & kEscapeMask;
  // The null arg makes this the counting pass, which also finds out whether quotes are needed. For
  // a,b with RFC 2253 escaping it counts 4, as a\,b; with quoting added it counts 3, and the two
  // quotes make 5.
  const int len = do_buf(str->data, str->length, width, esc, &quotes, io, nullptr);
  if (len < 0 || !add_count(&outlen, len)) return -1;
  if (quotes && !add_count(&outlen, 2)) return -1;
  if (arg == nullptr) return outlen;
  if (quotes && emit(io, arg, "\"", 1) == 0) return -1;
  // The length is known by now, so this pass is checked for failure alone and needs no quotes
  // flag.
  if (do_buf(str->data, str->length, width, esc, nullptr, io, arg) < 0) return -1;
  if (quotes && emit(io, arg, "\"", 1) == 0) return -1;
  return outlen;
}

// dn goes between name components and mv between the entries of one multi-valued component.
// keep_indent repeats the indent after each dn, as the multi-line form needs.
struct Separators {
  const char *dn;
  int dn_len;
  const char *mv;
  int mv_len;
  bool keep_indent;
};

// Returns false when the flags name none of these four styles, which makes the name printer fail.
bool separators_for(unsigned long flags, Separators *s) {
  switch (flags & XN_FLAG_SEP_MASK) {
    case XN_FLAG_SEP_COMMA_PLUS:
      *s = {",", 1, "+", 1, false};
      return true;
    case XN_FLAG_SEP_CPLUS_SPC:
      *s = {", ", 2, " + ", 3, false};
      return true;
    case XN_FLAG_SEP_SPLUS_SPC:
      *s = {"; ", 2, " + ", 3, false};
      return true;
    case XN_FLAG_SEP_MULTILINE:
      *s = {"\n", 1, " + ", 3, true};
      return true;
    default:
      return false;
  }
}

// The field name of one entry and the "=" after it; false on a failed write.
bool write_field_name(krvn_char_io *io, void *arg, const ASN1_OBJECT *obj, int nid,
                      unsigned long flags, int *outlen) {
  const unsigned long form = flags & XN_FLAG_FN_MASK;
  char oid[kOidTextSize];
  const char *text;
  int width;
  // An object with no known identifier has no name to show, so its dotted number is used whatever
  // form was asked for. Width 0 leaves it without padding.
  if (form == XN_FLAG_FN_OID || nid == NID_undef) {
    oid[0] = '\0';
    OBJ_obj2txt(oid, sizeof oid, obj, 1);
    text = oid;
    width = 0;
  } else if (form == XN_FLAG_FN_SN) {
    text = OBJ_nid2sn(nid);
    width = 10;
  } else {
    text = OBJ_nid2ln(nid);
    width = 25;
  }
  if (text == nullptr) text = "";
  const int len = static_cast<int>(strlen(text));
  if (emit(io, arg, text, len) == 0 || !add_count(outlen, len)) return false;
  // Pads to the column of the chosen form: CN as a short name gets 8 spaces to reach 10. Longer
  // names are not cut.
  if (len < width && (flags & XN_FLAG_FN_ALIGN) != 0) {
    if (!write_spaces(io, arg, width - len) || !add_count(outlen, width - len)) return false;
  }
  const bool spaced = (flags & XN_FLAG_SPC_EQ) != 0;
  const int eq_len = spaced ? 3 : 1;
  return emit(io, arg, spaced ? " = " : "=", eq_len) != 0 && add_count(outlen, eq_len);
}

// Walks the entries through the view's callbacks, writing for each a separator, the field name and
// the value. The total, which includes the indent, is returned, or -1 on failure.
int do_name_ex(krvn_char_io *io, void *arg, const KRVN_NAME_VIEW *view, int indent,
               unsigned long flags) {
  if (indent < 0) indent = 0;
  int outlen = indent;
  if (!write_spaces(io, arg, indent)) return -1;
  Separators sep;
  if (!separators_for(flags, &sep)) return -1;
  // For the single-line styles the indent applies to the start alone, so nothing is added after
  // later separators.
  if (!sep.keep_indent) indent = 0;

  const int count = krvn_call(view->count, view->name);
  int prev_set = -1;
  for (int i = 0; i < count; i++) {
    // In reverse order three entries are taken as 2, 1, 0.
    const int at = (flags & XN_FLAG_DN_REV) != 0 ? count - i - 1 : i;
    KRVN_NAME_ENTRY_VIEW entry = {nullptr, nullptr, 0};
    if (krvn_call(view->entry, view->name, at, &entry) == 0 || entry.object == nullptr ||
        entry.value == nullptr)
      return -1;
    if (i > 0) {
      // Neighbouring entries with the same set number belong to one multi-valued component and are
      // joined by mv instead of dn.
      if (entry.set == prev_set) {
        if (emit(io, arg, sep.mv, sep.mv_len) == 0 || !add_count(&outlen, sep.mv_len)) return -1;
      } else {
        if (emit(io, arg, sep.dn, sep.dn_len) == 0 || !add_count(&outlen, sep.dn_len)) return -1;
        if (!write_spaces(io, arg, indent) || !add_count(&outlen, indent)) return -1;
      }
    }
    prev_set = entry.set;
    const int nid = OBJ_obj2nid(entry.object);
    if ((flags & XN_FLAG_FN_MASK) != XN_FLAG_FN_NONE &&
        !write_field_name(io, arg, entry.object, nid, flags, &outlen))
      return -1;
    // A value whose field type is unknown is dumped in hexadecimal when the flags ask for it, even
    // if its string type is readable.
    const unsigned long extra =
        nid == NID_undef && (flags & XN_FLAG_DUMP_UNKNOWN_FIELDS) != 0 ? ASN1_STRFLGS_DUMP_ALL : 0;
    const int len = do_print_ex(io, arg, flags | extra, entry.value);
    if (len < 0 || !add_count(&outlen, len)) return -1;
  }
  return outlen;
}

}  // namespace

extern "C" {

// A null out writes nothing and returns the length the text would have.
int ASN1_STRING_print_ex(BIO *out, const ASN1_STRING *str, unsigned long flags) {
  if (str == nullptr) return -1;
  return do_print_ex(send_bio_chars, out, flags, str);
}

int krvn_asn1_name_print_ex(BIO *out, const KRVN_NAME_VIEW *view, int indent,
                            unsigned long flags) {
  if (view == nullptr) return -1;
  return do_name_ex(send_bio_chars, out, view, indent, flags);
}

// On success *out receives a buffer that the caller must free, and the result is its length
// without the closing zero. On failure *out is left alone.
int ASN1_STRING_to_UTF8(unsigned char **out, const ASN1_STRING *in) {
  if (in == nullptr || out == nullptr) return -1;
  const int type = in->type;
  if (type < 0 || type > 30) return -1;
  const int width = width_of_type(type);
  if (width == kNoWidth) return -1;
  // An empty string on the stack: as dest is not null, ASN1_mbstring_copy fills it instead of
  // allocating a new one, and its data then passes to the caller.
  ASN1_STRING tmp = {0, 0, nullptr, 0};
  ASN1_STRING *dest = &tmp;
  const int ret = ASN1_mbstring_copy(&dest, in->data, in->length, MBSTRING_FLAG | width,
                                     kMaskUtf8String);
  if (ret < 0) return ret;
  *out = tmp.data;
  return tmp.length;
}

}  // extern "C"
