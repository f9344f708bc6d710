// The DER dump: the raw TLV structure of BER/DER data, one line per TLV,
// without an item descriptor.
#include <stdint.h>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

// Prints BER/DER as text by walking the tag and length headers, with one head per TLV and the
// value behind it where the type has a readable form. asn1_parse2 does the walk: it prints the
// head, then either calls itself for constructed content or passes a universal primitive to
// print_primitive. Its result steers the recursion: 0 stops everything, 1 means the range was used
// up, and 2 means an end-of-contents marker was met. The two public entry points start it at
// offset and depth zero and differ only in whether the caller chooses the hex dump limit.
constexpr int kMaxDepth = 128;
constexpr int kPrefixSize = 64;

const char *const kTagNames[31] = {
    "EOC",         "BOOLEAN",         "INTEGER",          "BIT STRING",      "OCTET STRING",
    "NULL",        "OBJECT",          "OBJECT DESCRIPTOR", "EXTERNAL",       "REAL",
    "ENUMERATED",  "<ASN1 11>",       "UTF8STRING",       "<ASN1 13>",       "<ASN1 14>",
    "<ASN1 15>",   "SEQUENCE",        "SET",              "NUMERICSTRING",   "PRINTABLESTRING",
    "T61STRING",   "VIDEOTEXSTRING",  "IA5STRING",        "UTCTIME",         "GENERALIZEDTIME",
    "GRAPHICSTRING", "VISIBLESTRING", "GENERALSTRING",    "UNIVERSALSTRING", "<ASN1 29>",
    "BMPSTRING"};

// A decoded negative number carries its sign in the string's type as the 0x100 bit: INTEGER is 2,
// so a negative one is 0x102. The content then holds the magnitude alone.
constexpr int kNegInteger = 0x100 | V_ASN1_INTEGER;
constexpr int kNegEnumerated = 0x100 | V_ASN1_ENUMERATED;

// The line head: offset, depth, lengths and the tag label, written through
// the stream's prefix (or a prefix filter pushed for this line).
bool print_head(BIO *bp, long offset, int depth, long hl, long len, int tag, int xclass,
                int constructed, int indefinite, int indent) {
  char prefix[kPrefixSize];
  const char *kind = constructed != 0 ? "cons: " : "prim: ";
  int n = indefinite != 0
              ? BIO_snprintf(prefix, sizeof prefix, "%5ld:d=%-2d hl=%ld l=inf  %s", offset, depth, hl, kind)
              : BIO_snprintf(prefix, sizeof prefix, "%5ld:d=%-2d hl=%ld l=%4ld %s", offset, depth, hl, len, kind);
  if (n <= 0) return false;
  BIO *bio = bp;
  BIO *pushed = nullptr;
  // A stream that takes a prefix itself is used as it is. Otherwise a prefix filter is pushed for
  // the head alone and removed below, so the value that follows goes straight to bp.
  if (BIO_set_prefix(bp, prefix) <= 0) {
    pushed = BIO_new(BIO_f_prefix());
    if (pushed == nullptr) return false;
    bio = BIO_push(pushed, bp);
    if (BIO_set_prefix(bio, prefix) <= 0) {
      BIO_pop(pushed);
      BIO_free(pushed);
      return false;
    }
  }
  // The indent is changed only while the label is written and put back on success and failure
  // alike, since bio may be the caller's own stream.
  const long saved_indent = BIO_get_indent(bio);
  bool ok = BIO_set_indent(bio, indent != 0 ? depth : 0) > 0;
  char label[32];
  if (ok) {
    // The private class has both class bits set (0xc0), so it is compared in full and tested
    // first; the single-bit tests for context (0x80) and application (0x40) would match it too.
    if ((xclass & V_ASN1_PRIVATE) == V_ASN1_PRIVATE)
      n = BIO_snprintf(label, sizeof label, "priv [ %d ] ", tag);
    else if ((xclass & V_ASN1_CONTEXT_SPECIFIC) != 0)
      n = BIO_snprintf(label, sizeof label, "cont [ %d ]", tag);
    else if ((xclass & V_ASN1_APPLICATION) != 0)
      n = BIO_snprintf(label, sizeof label, "appl [ %d ]", tag);
    else if (tag > 30)
      n = BIO_snprintf(label, sizeof label, "<ASN1 %d>", tag);
    else
      n = BIO_snprintf(label, sizeof label, "%s", ASN1_tag2str(tag));
    ok = n > 0 && BIO_printf(bio, "%-18s", label) > 0;
  }
  BIO_set_indent(bio, saved_indent);
  if (pushed != nullptr) {
    BIO_pop(pushed);
    BIO_free(pushed);
  }
  return ok;
}

bool printable_octets(const unsigned char *p, int len) {
  for (int i = 0; i < len; ++i) {
    const unsigned char c = p[i];
    if ((c < 0x20 || c > 0x7e) && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

bool print_hex_bytes(BIO *bp, const unsigned char *p, long len) {
  for (long i = 0; i < len; ++i)
    if (BIO_printf(bp, "%02X", p[i]) <= 0) return false;
  return true;
}

// Shows content that would not decode as bare hex, for instance ":[FF00]" for the two bytes FF 00.
bool print_raw_suffix(BIO *bp, const unsigned char *p, long len) {
  return BIO_puts(bp, ":[") > 0 && print_hex_bytes(bp, p, len) && BIO_puts(bp, "]") > 0;
}

// A hex dump of at most `dump` bytes (-1: all) on lines of their own.
bool print_dump(BIO *bp, const unsigned char *p, long len, int dump) {
  if (BIO_puts(bp, "\n") <= 0) return false;
  // The limit is clamped to the content: with len 20, a dump of 8 shows 8 bytes, while 50 or -1
  // shows all 20.
  const long n = dump == -1 || dump > len ? len : dump;
  return BIO_dump_indent(bp, p, static_cast<int>(n), 6) > 0;
}

// An INTEGER or ENUMERATED: sign and magnitude bytes, or the raw content.
bool print_integer(BIO *bp, const unsigned char *op, long tlv_len, const unsigned char *content,
                   long len, bool enumerated) {
  // The decoder wants the whole TLV, header included, and advances the pointer it is given, so it
  // works on a copy. The bare content is needed only for the raw output when decoding fails.
  const unsigned char *q = op;
  ASN1_STRING *v = enumerated ? d2i_ASN1_ENUMERATED(nullptr, &q, tlv_len) : d2i_ASN1_INTEGER(nullptr, &q, tlv_len);
  bool ok;
  if (v == nullptr) {
    ok = BIO_puts(bp, enumerated ? ":BAD ENUMERATED" : ":BAD INTEGER") > 0 &&
         print_raw_suffix(bp, content, len);
  } else {
    const int neg = enumerated ? kNegEnumerated : kNegInteger;
    // The bytes 02 01 FF decode to minus one, with magnitude 01, and print as ":-01". A value
    // without magnitude bytes prints as "00", so the colon is never left bare.
    ok = BIO_puts(bp, ":") > 0 && (v->type != neg || BIO_puts(bp, "-") > 0);
    if (ok) ok = v->length == 0 ? BIO_puts(bp, "00") > 0 : print_hex_bytes(bp, v->data, v->length);
    ASN1_STRING_free(v);
  }
  return ok;
}

// Content of a universal primitive; `ended` tells a hex dump ended the line.
bool print_primitive(BIO *bp, int tag, const unsigned char *op, long tlv_len,
                     const unsigned char *p, long len, int dump, bool *ended) {
  switch (tag) {
    case 18:  // NumericString
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case 26:  // VisibleString
    case V_ASN1_UTF8STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
      return BIO_puts(bp, ":") > 0 && (len <= 0 || BIO_write(bp, p, static_cast<int>(len)) == len);
    case V_ASN1_OBJECT: {
      const unsigned char *q = op;
      ASN1_OBJECT *o = d2i_ASN1_OBJECT(nullptr, &q, tlv_len);
      bool ok;
      if (o != nullptr) {
        ok = BIO_puts(bp, ":") > 0 && i2a_ASN1_OBJECT(bp, o) > 0;
        ASN1_OBJECT_free(o);
      } else {
        ok = BIO_puts(bp, ":BAD OBJECT") > 0 && print_raw_suffix(bp, p, len);
      }
      return ok;
    }
    case V_ASN1_BOOLEAN:
      // The raw bytes of a malformed value close the line, after the value.
      if (len != 1 && BIO_puts(bp, ":BAD BOOLEAN") <= 0) return false;
      // A good value prints its byte in decimal, so FF gives ":255". Content FF 00 has the wrong
      // length and gives ":BAD BOOLEAN:255:[FF00]"; empty content has no byte to show and gives
      // ":BAD BOOLEAN:[]".
      if (len > 0 && BIO_printf(bp, ":%u", static_cast<unsigned>(p[0])) <= 0) return false;
      return len == 1 || print_raw_suffix(bp, p, len);
    case V_ASN1_BMPSTRING:
      return true;
    case V_ASN1_OCTET_STRING: {
      const unsigned char *q = op;
      ASN1_OCTET_STRING *os = d2i_ASN1_OCTET_STRING(nullptr, &q, tlv_len);
      bool ok = true;
      if (os != nullptr && os->length > 0) {
        // Text is preferred over hex: one byte outside printable ASCII, tab, LF and CR turns the
        // whole value into hex, inline when dump is 0 and as a block otherwise.
        if (printable_octets(os->data, os->length)) {
          ok = BIO_puts(bp, ":") > 0 && BIO_write(bp, os->data, os->length) == os->length;
        } else if (dump == 0) {
          ok = BIO_puts(bp, "[HEX DUMP]:") > 0 && print_hex_bytes(bp, os->data, os->length);
        } else {
          ok = print_dump(bp, os->data, os->length, dump);
          *ended = true;
        }
      }
      ASN1_OCTET_STRING_free(os);
      return ok;
    }
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      return print_integer(bp, op, tlv_len, p, len, tag == V_ASN1_ENUMERATED);
    default:
      // Types without a case of their own, BIT STRING among them, show only their head unless a
      // dump was asked for.
      if (dump != 0 && len > 0) {
        *ended = true;
        return print_dump(bp, p, len, dump);
      }
      return true;
  }
}

}  // namespace

extern "C" {

int asn1_parse2(BIO *bp, const unsigned char **pp, long length, int offset, int depth, int indent,
                int dump);

const char *ASN1_tag2str(int tag) {
  // Drops the sign bit so that 0x102 finds the same name as 2. The range check must follow,
  // because it guards the 31-entry table.
  if (tag == kNegInteger || tag == kNegEnumerated) tag &= ~0x100;
  if (tag < 0 || tag > 30) return "(unknown)";
  return kTagNames[tag];
}

int asn1_parse2(BIO *bp, const unsigned char **pp, long length, int offset, int depth, int indent,
                int dump) {
  // p moves through the input while *pp stays at the start of this range until the exit. Every
  // offset printed or passed down is computed from that difference, so *pp must not be updated
  // inside the loop.
  const unsigned char *p = *pp;
  const unsigned char *const tot = p + length;
  int ret = 0;
  if (depth > kMaxDepth) {
    BIO_puts(bp, "BAD RECURSION DEPTH\n");
    return 0;
  }
  while (p < tot) {
    const unsigned char *op = p;
    int32_t len = 0;
    int tag = 0, xclass = 0;
    const int j = ASN1_get_object(&p, &len, &tag, &xclass, static_cast<long>(tot - p));
    if ((j & KRVN_ASN1_HDR_ERROR) != 0) {
      BIO_puts(bp, "Error in encoding\n");
      goto end;
    }
    {
      // These locals sit in a block of their own because C++ forbids a goto that enters the scope
      // of an initialised variable, and the error paths jump to the label below.
      const long hl = static_cast<long>(p - op);
      const long remaining = static_cast<long>(tot - p);
      const int constructed = j & V_ASN1_CONSTRUCTED;
      const int indefinite = j & KRVN_ASN1_HDR_INDEFINITE;
      // For 30 03 02 01 05 the outer head reads offset 0, d=0, hl=2, l=3, and the INTEGER inside
      // it offset 2, d=1, hl=2, l=1.
      if (!print_head(bp, static_cast<long>(offset + (op - *pp)), depth, hl, len, tag, xclass,
                      constructed, indefinite && constructed, indent))
        goto end;
      if (constructed != 0) {
        if (BIO_puts(bp, "\n") <= 0) goto end;
        if (len > remaining) {
          BIO_printf(bp, "length is greater than %ld\n", remaining);
          goto end;
        }
        if (indefinite != 0 && len == 0) {
          for (;;) {
            // Indefinite content has no known end, so the nested call may read up to the end of
            // this range. It moves p itself and returns 2 once it has consumed the end-of-contents
            // marker.
            const int r = asn1_parse2(bp, &p, static_cast<long>(tot - p),
                                      offset + static_cast<int>(p - *pp), depth + 1, indent, dump);
            if (r == 0) goto end;
            if (r == 2 || p >= tot) break;
          }
        } else {
          const unsigned char *sub = p;
          const unsigned char *const end = p + len;
          while (sub < end) {
            const int r = asn1_parse2(bp, &sub, static_cast<long>(end - sub),
                                      offset + static_cast<int>(sub - *pp), depth + 1, indent, dump);
            if (r == 0) {
              // Carries the point where the nested walk stopped out through *pp.
              p = sub;
              goto end;
            }
            // An end-of-contents marker closes only indefinite content: in
            // definite content what follows it is still printed.
          }
          p = end;
        }
      } else if (xclass != 0) {
        // The type behind a non-universal primitive tag is not known without a descriptor, so its
        // content is skipped and only the head is shown.
        p += len;
        if (BIO_puts(bp, "\n") <= 0) goto end;
      } else {
        bool ended = false;
        // The value is printed before p moves past it, since both op and p are needed: op for
        // decoders that read the header, p for raw content.
        if (!print_primitive(bp, tag, op, hl + len, p, len, dump, &ended)) goto end;
        if (!ended && BIO_puts(bp, "\n") <= 0) goto end;
        p += len;
        if (tag == V_ASN1_EOC) {
          ret = 2;
          goto end;
        }
      }
    }
  }
  ret = 1;
end:
  *pp = p;
  return ret;
}

int ASN1_parse_dump(BIO *bp, const unsigned char *pp, long len, int indent, int dump) {
  return asn1_parse2(bp, &pp, len, 0, 0, indent, dump);
}

int ASN1_parse(BIO *bp, const unsigned char *pp, long len, int indent) {
  return asn1_parse2(bp, &pp, len, 0, 0, indent, 0);
}

}  // extern "C"
