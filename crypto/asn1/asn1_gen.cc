// Generator strings: a one-line description of an ASN.1 value (modifiers,
// then a type and its content) turned into an ASN1_TYPE, and the string-type
// mask texts that share the same table of names.
//
// Tagging is applied to the encoding of the plain value: the outermost
// wrappers come first in the text, an IMPLICIT tag replaces the value's own
// header, and the finished bytes are decoded again so the caller gets an
// ordinary ANY.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/asn1/asn1_gen_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Modifier codes, above every universal tag number.
constexpr int kGenImp = 0x10001;
constexpr int kGenExp = 0x10002;
constexpr int kGenBitWrap = 0x10004;
constexpr int kGenOctWrap = 0x10005;
constexpr int kGenSeqWrap = 0x10006;
constexpr int kGenSetWrap = 0x10007;
constexpr int kGenFormat = 0x10008;
// The bit that every modifier code carries and no type number has. parse_element uses it to tell a
// modifier from the closing type, and ASN1_str2mask uses it to refuse modifiers.
constexpr int kGenModifierFlag = 0x10000;

constexpr int kFormatAscii = 1;
constexpr int kFormatUtf8 = 2;
constexpr int kFormatHex = 3;
constexpr int kFormatBitlist = 4;

// Bounds ParseState::tags. An IMPLICIT tag takes no slot of its own: it waits in imp_tag.
constexpr int kMaxTags = 20;
constexpr unsigned long kDirStringMask = 0x2906;

struct TagName {
  const char *name;
  int len;
  int code;
};

// sizeof counts the terminating zero, hence the minus one: "INT" is 4 bytes with a length of 3.
#define KRVN_GEN_TAG(text, code) {text, static_cast<int>(sizeof(text) - 1), code}

// Searched in order; the first row whose name matches wins.
const TagName kTagNames[] = {
    KRVN_GEN_TAG("BOOL", V_ASN1_BOOLEAN),
    KRVN_GEN_TAG("BOOLEAN", V_ASN1_BOOLEAN),
    KRVN_GEN_TAG("NULL", V_ASN1_NULL),
    KRVN_GEN_TAG("INT", V_ASN1_INTEGER),
    KRVN_GEN_TAG("INTEGER", V_ASN1_INTEGER),
    KRVN_GEN_TAG("ENUM", V_ASN1_ENUMERATED),
    KRVN_GEN_TAG("ENUMERATED", V_ASN1_ENUMERATED),
    KRVN_GEN_TAG("OID", V_ASN1_OBJECT),
    KRVN_GEN_TAG("OBJECT", V_ASN1_OBJECT),
    KRVN_GEN_TAG("UTCTIME", V_ASN1_UTCTIME),
    KRVN_GEN_TAG("UTC", V_ASN1_UTCTIME),
    KRVN_GEN_TAG("GENERALIZEDTIME", V_ASN1_GENERALIZEDTIME),
    KRVN_GEN_TAG("GENTIME", V_ASN1_GENERALIZEDTIME),
    KRVN_GEN_TAG("OCT", V_ASN1_OCTET_STRING),
    KRVN_GEN_TAG("OCTETSTRING", V_ASN1_OCTET_STRING),
    KRVN_GEN_TAG("BITSTR", V_ASN1_BIT_STRING),
    KRVN_GEN_TAG("BITSTRING", V_ASN1_BIT_STRING),
    KRVN_GEN_TAG("UNIVERSALSTRING", V_ASN1_UNIVERSALSTRING),
    KRVN_GEN_TAG("UNIV", V_ASN1_UNIVERSALSTRING),
    KRVN_GEN_TAG("IA5", V_ASN1_IA5STRING),
    KRVN_GEN_TAG("IA5STRING", V_ASN1_IA5STRING),
    KRVN_GEN_TAG("UTF8", V_ASN1_UTF8STRING),
    KRVN_GEN_TAG("UTF8String", V_ASN1_UTF8STRING),
    KRVN_GEN_TAG("BMP", V_ASN1_BMPSTRING),
    KRVN_GEN_TAG("BMPSTRING", V_ASN1_BMPSTRING),
    KRVN_GEN_TAG("VISIBLESTRING", 26),
    KRVN_GEN_TAG("VISIBLE", 26),
    KRVN_GEN_TAG("PRINTABLESTRING", V_ASN1_PRINTABLESTRING),
    KRVN_GEN_TAG("PRINTABLE", V_ASN1_PRINTABLESTRING),
    KRVN_GEN_TAG("T61", V_ASN1_T61STRING),
    KRVN_GEN_TAG("T61STRING", V_ASN1_T61STRING),
    KRVN_GEN_TAG("TELETEXSTRING", V_ASN1_T61STRING),
    KRVN_GEN_TAG("GeneralString", 27),
    KRVN_GEN_TAG("GENSTR", 27),
    KRVN_GEN_TAG("NUMERIC", V_ASN1_NUMERICSTRING),
    KRVN_GEN_TAG("NUMERICSTRING", V_ASN1_NUMERICSTRING),
    KRVN_GEN_TAG("SEQUENCE", V_ASN1_SEQUENCE),
    KRVN_GEN_TAG("SEQ", V_ASN1_SEQUENCE),
    KRVN_GEN_TAG("SET", V_ASN1_SET),
    KRVN_GEN_TAG("EXP", kGenExp),
    KRVN_GEN_TAG("EXPLICIT", kGenExp),
    KRVN_GEN_TAG("IMP", kGenImp),
    KRVN_GEN_TAG("IMPLICIT", kGenImp),
    KRVN_GEN_TAG("OCTWRAP", kGenOctWrap),
    KRVN_GEN_TAG("SEQWRAP", kGenSeqWrap),
    KRVN_GEN_TAG("SETWRAP", kGenSetWrap),
    KRVN_GEN_TAG("BITWRAP", kGenBitWrap),
    KRVN_GEN_TAG("FORM", kGenFormat),
    KRVN_GEN_TAG("FORMAT", kGenFormat),
};

#undef KRVN_GEN_TAG

// Adding or removing a row means changing this number too.
static_assert(sizeof(kTagNames) / sizeof(kTagNames[0]) == 49, "49 tag names");

// Lengths must be equal before the text is compared, so "INT" never matches "INTEGER", and name
// need not be terminated. Case is ignored.
int tag_code(const char *name, size_t len) {
  for (const TagName &t : kTagNames) {
    if (static_cast<size_t>(t.len) == len && KORVANE_strncasecmp(t.name, name, len) == 0)
      return t.code;
  }
  return -1;
}

// One header to write around the value. Entries stand in text order, outermost first; content_len
// stays 0 until apply_tags has worked out the sizes.
struct TagEntry {
  int tag;
  int xclass;
  int constructed;
  bool pad;
  int content_len;
};

// What the modifiers have gathered by the time the type is reached. An imp_tag of -1 means no
// IMPLICIT tag is waiting; value points into the caller's text, so that text must outlive the
// parse.
struct ParseState {
  int imp_tag = -1;
  int imp_class = -1;
  int utype = 0;
  int format = kFormatAscii;
  const char *value = nullptr;
  TagEntry tags[kMaxTags] = {};
  int tag_count = 0;
};

// The number at the start of a tag argument and the class letter after it.
bool parse_tagging(const char *vstart, size_t vlen, int *ptag, int *pclass) {
  if (vstart == nullptr) return false;
  char *eptr = nullptr;
  // Reading stops at the first non-digit: "3A" gives tag 3 and leaves eptr at the A, which selects
  // the application class. A number too large for the type comes back as its maximum and fails the
  // range test below.
  const unsigned long long num = std::strtoull(vstart, &eptr, 10);
  KRVN_RAISE_RETURN_IF(num > static_cast<unsigned long long>(INT32_MAX),
                       ERR_LIB_ASN1, ASN1_R_INVALID_NUMBER, false);
  *ptag = static_cast<int>(num);
  const size_t used = static_cast<size_t>(eptr - vstart);
  // The argument ended with the digits, so the class defaults to context-specific. Without this
  // test the switch would look at the separator or terminator after the argument.
  if (used >= vlen) {
    *pclass = V_ASN1_CONTEXT_SPECIFIC;
    return true;
  }
  switch (*eptr) {
    case 'U':
      *pclass = V_ASN1_UNIVERSAL;
      return true;
    case 'A':
      *pclass = V_ASN1_APPLICATION;
      return true;
    case 'P':
      *pclass = V_ASN1_PRIVATE;
      return true;
    case 'C':
      *pclass = V_ASN1_CONTEXT_SPECIFIC;
      return true;
    default:
      ERR_raise_data(ERR_LIB_ASN1, ASN1_R_INVALID_MODIFIER, "Char=%c", *eptr);
      return false;
  }
}

bool append_tag(ParseState *st, int tag, int xclass, int constructed, bool pad, bool imp_ok) {
  // EXPLICIT passes imp_ok as false, so "IMP:1,EXP:2" is refused; the wrappers pass true and take
  // the waiting tag over.
  KRVN_RAISE_RETURN_IF(st->imp_tag != -1 && !imp_ok,
                       ERR_LIB_ASN1, ASN1_R_ILLEGAL_IMPLICIT_TAG, false);
  KRVN_RAISE_RETURN_IF(st->tag_count == kMaxTags, ERR_LIB_ASN1, ASN1_R_DEPTH_EXCEEDED, false);
  TagEntry &e = st->tags[st->tag_count++];
  // The waiting IMPLICIT tag replaces the wrapper's own number and class and is then cleared, so
  // that the value inside does not get it as well. "IMP:1,SEQWRAP,INT:5" becomes A1 03 02 01 05:
  // the wrapper keeps its constructed bit and the INTEGER its own header.
  if (st->imp_tag != -1) {
    e.tag = st->imp_tag;
    e.xclass = st->imp_class;
    st->imp_tag = -1;
    st->imp_class = -1;
  } else {
    e.tag = tag;
    e.xclass = xclass;
  }
  e.constructed = constructed;
  e.pad = pad;
  e.content_len = 0;
  return true;
}

struct Format {
  const char *prefix;
  int format;
};

// Only the start of the argument is compared, case-sensitively.
constexpr Format kFormats[] = {
    {"ASCII", kFormatAscii}, {"UTF8", kFormatUtf8}, {"HEX", kFormatHex}, {"BITLIST", kFormatBitlist}};

bool set_format(ParseState *st, const char *vstart) {
  if (vstart != nullptr) {
    for (const Format &f : kFormats) {
      // The argument is not terminated at its end but runs on into the rest of the list, as in
      // "HEX,OCT:00", so the comparison stops at the length of the prefix.
      if (std::strncmp(vstart, f.prefix, std::strlen(f.prefix)) == 0) {
        st->format = f.format;
        return true;
      }
    }
  }
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_UNKNOWN_FORMAT, false);
}

// One element of the list: 1 to go on, 0 when the type element ended the
// parse, -1 on failure.
int parse_element(ParseState *st, const char *elem, size_t len) {
  if (elem == nullptr) return -1;
  const char *vstart = nullptr;
  size_t vlen = 0;
  size_t name_len = len;
  // The first colon divides name from argument, and later ones stay in the argument. "INT:5" has
  // len 5, name_len 3 and vlen 1.
  const void *colon = std::memchr(elem, ':', len);
  if (colon != nullptr) {
    vstart = static_cast<const char *>(colon) + 1;
    name_len = static_cast<size_t>(vstart - 1 - elem);
    vlen = len - name_len - 1;
  }
  const int code = tag_code(elem, name_len);
  if (code == -1) {
    ERR_raise_data(ERR_LIB_ASN1, ASN1_R_UNKNOWN_TAG, "tag=%s", elem);
    return -1;
  }
  // The type ends the list. Its value runs to the end of the whole text and not to the next comma,
  // so "UTF8:a,b" yields "a,b".
  if ((code & kGenModifierFlag) == 0) {
    st->utype = code;
    st->value = vstart;
    // A type without a colon is accepted at the very end of the text, as in "NULL"; with more text
    // after it, as in "NULL,INT:1", it is an error.
    KRVN_RAISE_RETURN_IF(vstart == nullptr && elem[len] != '\0',
                         ERR_LIB_ASN1, ASN1_R_MISSING_VALUE, -1);
    return 0;
  }
  int tag = 0, xclass = 0;
  switch (code) {
    case kGenImp:
      // A second IMPLICIT would overwrite the first while it still waits. With a wrapper between
      // them the first has been used up, and the second is allowed.
      KRVN_RAISE_RETURN_IF(st->imp_tag != -1, ERR_LIB_ASN1, ASN1_R_ILLEGAL_NESTED_TAGGING, -1);
      return parse_tagging(vstart, vlen, &st->imp_tag, &st->imp_class) ? 1 : -1;
    case kGenExp:
      if (!parse_tagging(vstart, vlen, &tag, &xclass)) return -1;
      return append_tag(st, tag, xclass, 1, false, false) ? 1 : -1;
    case kGenSeqWrap:
      return append_tag(st, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL, 1, false, true) ? 1 : -1;
    case kGenSetWrap:
      return append_tag(st, V_ASN1_SET, V_ASN1_UNIVERSAL, 1, false, true) ? 1 : -1;
    case kGenBitWrap:
      // The one wrapper with pad set: a BIT STRING's content begins with a count of unused bits.
      return append_tag(st, V_ASN1_BIT_STRING, V_ASN1_UNIVERSAL, 0, true, true) ? 1 : -1;
    case kGenOctWrap:
      return append_tag(st, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL, 0, false, true) ? 1 : -1;
    default:  // kGenFormat
      return set_format(st, vstart) ? 1 : -1;
  }
}

// Wraps the encoding of `value` (which is consumed) in the pending tags.
ASN1_TYPE *apply_tags(ASN1_TYPE *value, ParseState *st) {
  krvn::OwnedBytes<> orig;
  const int orig_len = i2d_ASN1_TYPE(value, orig.out());
  ASN1_TYPE_free(value);
  if (orig_len <= 0) return nullptr;

  const unsigned char *copy_start = orig.get();
  long copy_len = orig_len;
  int hdr_constructed = 0;
  int32_t hdr_len = 0;
  long size;
  // A tag still waiting here belongs to the value itself, so the old header is parsed and left
  // out. For 02 01 05, hdr_len becomes 1, copy_len drops from 3 to 1 and copy_start points at the
  // 05.
  if (st->imp_tag != -1) {
    const unsigned char *p = orig.get();
    int hdr_tag = 0, hdr_class = 0;
    const int r = ASN1_get_object(&p, &hdr_len, &hdr_tag, &hdr_class, orig_len);
    if ((r & KRVN_ASN1_HDR_ERROR) != 0) return nullptr;
    copy_len -= p - orig.get();
    copy_start = p;
    if ((r & KRVN_ASN1_HDR_INDEFINITE) != 0) {
      // The content and its end-of-contents octets follow the new header
      // as they are.
      hdr_constructed = 2;
      hdr_len = 0;
      size = ASN1_object_size(0, 0, st->imp_tag) + copy_len;
    } else {
      hdr_constructed = r & V_ASN1_CONSTRUCTED;
      size = ASN1_object_size(0, hdr_len, st->imp_tag);
    }
  } else {
    size = orig_len;
  }

  // Sizes are worked out from the inside, since each wrapper's content is everything within it.
  // For "EXP:0,OCTWRAP,INT:5" the INTEGER takes 3 bytes, the OCTET STRING holds 3 and takes 5, and
  // the outer tag holds 5 and takes 7.
  for (int i = st->tag_count - 1; i >= 0; i--) {
    TagEntry &e = st->tags[i];
    // The pad byte is part of the content: BITWRAP around 3 bytes has a content_len of 4.
    if (e.pad) size++;
    e.content_len = static_cast<int>(size);
    size = ASN1_object_size(0, e.content_len, e.tag);
    if (size < 0) break;
  }
  if (size < 0 || size > INT32_MAX) return nullptr;

  krvn::OwnedBytes<> der(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(size))));
  if (der.get() == nullptr) return nullptr;
  unsigned char *p = der.get();
  // Headers are written outermost first, the reverse of the sizing loop. The buffer holds exactly
  // size bytes, so both loops must count the same headers and pad bytes.
  for (int i = 0; i < st->tag_count; i++) {
    const TagEntry &e = st->tags[i];
    ASN1_put_object(&p, e.constructed, e.content_len, e.tag, e.xclass);
    // Zero unused bits, as the wrapped encoding is whole bytes.
    if (e.pad) *p++ = 0;
  }
  if (st->imp_tag != -1) {
    // SEQUENCE and SET are constructed by definition, so the bit is set even when the header being
    // replaced was a primitive one.
    if (st->imp_class == V_ASN1_UNIVERSAL &&
        (st->imp_tag == V_ASN1_SEQUENCE || st->imp_tag == V_ASN1_SET) && hdr_constructed == 0)
      hdr_constructed = V_ASN1_CONSTRUCTED;
    ASN1_put_object(&p, hdr_constructed, hdr_len, st->imp_tag, st->imp_class);
  }
  // copy_start points into orig, which therefore has to live until this copy is done.
  std::memcpy(p, copy_start, static_cast<size_t>(copy_len));
  orig.reset();

  const unsigned char *cp = der.get();
  return d2i_ASN1_TYPE(nullptr, &cp, size);
}

// A configuration's sections, read through its public calls.
void *nconf_section(void *conf, const char *name) { return NCONF_get_section(static_cast<const CONF *>(conf), name); }
int nconf_count(void *, void *section) { return sk_CONF_VALUE_num(static_cast<KORVANE_STACK_OF(CONF_VALUE) *>(section)); }
const char *nconf_value(void *, void *section, int index) {
  return sk_CONF_VALUE_value(static_cast<KORVANE_STACK_OF(CONF_VALUE) *>(section), index)->value;
}
// The section still belongs to the configuration, so there is nothing to give back; v3_release, in
// contrast, returns its section to the context.
void nconf_release(void *, void *) {}

// An extension context's sections, read and released through the context.
void *v3_section(void *ctx, const char *name) { return X509V3_get_section(static_cast<X509V3_CTX *>(ctx), name); }
void v3_release(void *ctx, void *section) {
  X509V3_section_free(static_cast<X509V3_CTX *>(ctx), static_cast<KORVANE_STACK_OF(CONF_VALUE) *>(section));
}

}  // namespace

// Builds the value for one generator string at the given nesting depth. A null result with *perr
// set leaves the raising of that code to the caller; a null result with *perr at 0 is still a
// failure, without a code to add.
ASN1_TYPE *krvn_asn1_generate_at(const char *str, const krvn_asn1_gen_sections *sections,
                                 int depth, int *perr) {
  *perr = 0;
  if (str == nullptr) return nullptr;
  ParseState st;
  const int r = krvn::asn1::split_list(
      str, ',', [&st](const char *elem, size_t len) { return parse_element(&st, elem, len); });
  // parse_element answers 0 only for a type, so a text made of modifiers alone, such as "EXP:1",
  // fails here too. A more exact error may already have been raised during the parse.
  if (r != 0) {
    *perr = ASN1_R_UNKNOWN_TAG;
    return nullptr;
  }

  ASN1_TYPE *value;
  if (st.utype == V_ASN1_SEQUENCE || st.utype == V_ASN1_SET) {
    if (sections == nullptr) {
      *perr = ASN1_R_SEQUENCE_OR_SET_NEEDS_CONFIG;
      return nullptr;
    }
    // The depth goes on to krvn_asn1_gen_multi, and this test is what bounds sections that refer
    // to one another.
    if (depth >= kAsn1GenMaxDepth) {
      *perr = ASN1_R_ILLEGAL_NESTED_TAGGING;
      return nullptr;
    }
    value = krvn_asn1_gen_multi(st.utype, st.value, sections, depth, perr);
  } else {
    value = krvn_asn1_gen_value(st.value, st.format, st.utype);
  }
  if (value == nullptr) return nullptr;
  // With no tags to add, the value is returned as built, without being encoded and decoded again.
  if (st.imp_tag == -1 && st.tag_count == 0) return value;
  return apply_tags(value, &st);
}

extern "C" {

ASN1_TYPE *krvn_asn1_generate(const char *str, const krvn_asn1_gen_sections *sections) {
  int err = 0;
  ASN1_TYPE *ret = krvn_asn1_generate_at(str, sections, 0, &err);
  // The code handed back through perr is raised once here, at the outermost level.
  if (err != 0) ERR_raise(ERR_LIB_ASN1, err);
  return ret;
}

ASN1_TYPE *ASN1_generate_v3(const char *str, X509V3_CTX *cnf) {
  if (cnf == nullptr) return krvn_asn1_generate(str, nullptr);
  // The counting and reading callbacks are shared with the configuration form, because both kinds
  // of section are CONF_VALUE stacks and those two callbacks ignore the context.
  const krvn_asn1_gen_sections sections = {cnf, v3_section, nconf_count, nconf_value, v3_release};
  return krvn_asn1_generate(str, &sections);
}

ASN1_TYPE *ASN1_generate_nconf(const char *str, CONF *nconf) {
  if (nconf == nullptr) return krvn_asn1_generate(str, nullptr);
  // Built here rather than copied from a constant: the copy's image would
  // be writable data outside the per-opener section.
  const krvn_asn1_gen_sections sections = {nconf, nconf_section, nconf_count, nconf_value, nconf_release};
  return krvn_asn1_generate(str, &sections);
}

int ASN1_str2mask(const char *str, unsigned long *pmask) {
  *pmask = 0;
  if (str == nullptr) return 0;
  // An element that returns 0 makes the whole call fail, yet bits from earlier elements are
  // already in *pmask, so the mask counts only when the result is 1.
  return krvn::asn1::split_list(str, '|', [pmask](const char *elem, size_t len) {
    if (elem == nullptr) return 0;
    // "DIR" stands for a set of types and is not in the name table; unlike the table's names it
    // must be in capitals.
    if (len == 3 && std::strncmp(elem, "DIR", 3) == 0) {
      *pmask |= kDirStringMask;
      return 1;
    }
    const int code = tag_code(elem, len);
    if (code == -1 || (code & kGenModifierFlag) != 0) return 0;
    const unsigned long bit = ASN1_tag2bit(code);
    if (bit == 0) return 0;
    *pmask |= bit;
    return 1;
  }) == 1 ? 1 : 0;
}

}  // extern "C"
