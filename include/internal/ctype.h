/* ASCII character classes that do not depend on the C locale: the toolkit
 * parses protocol text (PEM, DER printable strings, configuration files),
 * whose meaning must not change with the user's language settings. */
#ifndef QUORIX_INTERNAL_CTYPE_H
#define QUORIX_INTERNAL_CTYPE_H

#ifdef __cplusplus
extern "C" {
#endif

#define CTYPE_MASK_lower 0x1
#define CTYPE_MASK_upper 0x2
#define CTYPE_MASK_digit 0x4
#define CTYPE_MASK_space 0x8
#define CTYPE_MASK_xdigit 0x10
#define CTYPE_MASK_blank 0x20
#define CTYPE_MASK_cntrl 0x40
#define CTYPE_MASK_graph 0x80
#define CTYPE_MASK_print 0x100
#define CTYPE_MASK_punct 0x200
#define CTYPE_MASK_base64 0x400
#define CTYPE_MASK_asn1print 0x800

#define CTYPE_MASK_alpha (CTYPE_MASK_lower | CTYPE_MASK_upper)
#define CTYPE_MASK_alnum (CTYPE_MASK_alpha | CTYPE_MASK_digit)

/* 1 when c is an ASCII code (0..127) whose classes share a bit with mask. */
int krvn_ctype_check(int c, unsigned int mask);

int krvn_isdigit(int c);
int krvn_ascii_isdigit(int c);
int krvn_isupper(int c);
int krvn_islower(int c);
int krvn_tolower(int c);
int krvn_toupper(int c);

/* krvn_tolower for the loops that compare and hash names letter by letter. */
static inline int krvn_tolower_inline(int c) { return c >= 'A' && c <= 'Z' ? c ^ 0x20 : c; }

#ifdef __cplusplus
}
#endif

#endif
