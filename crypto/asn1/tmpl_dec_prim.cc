// The leaves of the template decoder: header checks with the one-header
// cache, end-of-contents markers, gathering constructed strings, skipping
// whole encodings, and turning content octets into primitive values.
#include <stdint.h>
#include <string.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// A constructed string may hold this many constructed levels below itself.
constexpr int kMaxStringNesting = 5;

// Tag bits of the universal tags 0-30; 0 means never allowed in a
// multi-string, 0x1000 marks tags without a string type of their own.
constexpr unsigned long kTagBits[31] = {
    0,      0,      0,      0x400,  0x200,  0,      0,      0x1000, 0x1000, 0x1000, 0,
    0x1000, 0x2000, 0x1000, 0x1000, 0x1000, 0x10000, 0,     0x1,    0x2,    0x4,    0x8,
    0x10,   0x4000, 0x8000, 0x20,   0x40,   0x80,   0x100,  0x1000, 0x800};

// A cached header carries no position, so it has to be dropped when the cursor moves past it or
// the check fails.
void clear_cache(ASN1_TLC *ctx) {
  if (ctx != nullptr) ctx->valid = 0;
}

// Appends one primitive segment of a constructed string.
bool append_segment(BUF_MEM *buf, const unsigned char **p, long plen) {
  const uint32_t have = buf->length;
  // The buffer's size is 32 bits and one byte is kept for the final zero.
  if (static_cast<unsigned long>(plen) > UINT32_MAX - 1u - have ||
      BUF_MEM_grow_clean(buf, have + static_cast<uint32_t>(plen)) == 0) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_BUF_LIB, false);
  }
  memcpy(buf->data + have, *p, static_cast<size_t>(plen));
  *p += plen;
  return true;
}

// BOOLEAN handles are 32-bit values kept in the slot itself, which for a
// record field is an int32_t and not a pointer.
void store_boolean(ASN1_VALUE **pval, ASN1_TYPE *typ, int32_t v) {
  if (typ != nullptr)
    typ->value.boolean = v;
  else
    memcpy(pval, &v, sizeof v);
}

// Checks length only, not characters. BMPString has 2 octets to a character and UniversalString 4,
// so a 6-octet UniversalString fails on 6 & 3 = 2. The time minimums are YYMMDDHHMMSSZ, 13 octets,
// and YYYYMMDDHHMMSSZ, 15.
bool string_length_ok(int utype, int len) {
  int reason = 0;
  if (utype == V_ASN1_BMPSTRING && (len & 1) != 0)
    reason = ASN1_R_BMPSTRING_IS_WRONG_LENGTH;
  else if (utype == V_ASN1_UNIVERSALSTRING && (len & 3) != 0)
    reason = ASN1_R_UNIVERSALSTRING_IS_WRONG_LENGTH;
  else if (utype == V_ASN1_GENERALIZEDTIME && len < 15)
    reason = ASN1_R_GENERALIZEDTIME_IS_TOO_SHORT;
  else if (utype == V_ASN1_UTCTIME && len < 13)
    reason = ASN1_R_UTCTIME_IS_TOO_SHORT;
  if (reason == 0) return true;
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, reason, false);
}

// Strings, times, whole encodings and unknown tags: the content becomes
// the octets of an ASN1_STRING of that type.
bool content_to_string(ASN1_VALUE **pval, const unsigned char *cont, int len, int utype,
                       char *free_cont) {
  if (!string_length_ok(utype, len)) return false;
  ASN1_STRING *s = reinterpret_cast<ASN1_STRING *>(*pval);
  if (s == nullptr) {
    s = ASN1_STRING_type_new(utype);
    KRVN_RAISE_RETURN_IF(s == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, false);
    *pval = reinterpret_cast<ASN1_VALUE *>(s);
  } else {
    s->type = utype;
  }
  if (*free_cont != 0) {
    // The string takes over the collected buffer, and clearing the flag keeps
    // asn1_d2i_ex_primitive from freeing it as well. Content lying in the input is copied below
    // instead.
    ASN1_STRING_set0(s, const_cast<unsigned char *>(cont), len);
    *free_cont = 0;
    return true;
  }
  if (ASN1_STRING_set(s, cont, len) == 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    // Also frees a string that was handed in for reuse; the slot is nulled so that nothing frees
    // it again.
    ASN1_STRING_free(s);
    *pval = nullptr;
    return false;
  }
  return true;
}

bool content_to_value(ASN1_VALUE **pval, ASN1_TYPE *typ, const unsigned char *cont, int len,
                      int utype, char *free_cont) {
  switch (utype) {
    case V_ASN1_OBJECT: {
      // The call may create or replace the object, so what it leaves in obj goes back to the slot
      // whether or not it succeeded.
      ASN1_OBJECT *obj = reinterpret_cast<ASN1_OBJECT *>(*pval);
      const unsigned char *p = cont;
      ASN1_OBJECT *got = krvn_c2i_ASN1_OBJECT(&obj, &p, len);
      *pval = reinterpret_cast<ASN1_VALUE *>(obj);
      return got != nullptr;
    }
    // NULL has no content to hold, so the slot gets the value 1 as a mark of presence. It is not
    // an address and must not be read through.
    case V_ASN1_NULL:
      KRVN_RAISE_RETURN_IF(len != 0, ERR_LIB_ASN1, ASN1_R_NULL_IS_WRONG_LENGTH, false);
      // Inside an ANY the type alone says NULL.
      if (typ == nullptr) *pval = reinterpret_cast<ASN1_VALUE *>(static_cast<uintptr_t>(1));
      return true;
    case V_ASN1_BOOLEAN:
      KRVN_RAISE_RETURN_IF(len != 1, ERR_LIB_ASN1, ASN1_R_BOOLEAN_IS_WRONG_LENGTH, false);
      // The content octet is kept as it is, so FF is stored as 255 and not as 1.
      store_boolean(pval, typ, cont[0]);
      return true;
    case V_ASN1_BIT_STRING: {
      ASN1_BIT_STRING *bs = reinterpret_cast<ASN1_BIT_STRING *>(*pval);
      const unsigned char *p = cont;
      ASN1_BIT_STRING *got = krvn_c2i_ASN1_BIT_STRING(&bs, &p, len);
      *pval = reinterpret_cast<ASN1_VALUE *>(bs);
      return got != nullptr;
    }
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED: {
      ASN1_INTEGER *in = reinterpret_cast<ASN1_INTEGER *>(*pval);
      const unsigned char *p = cont;
      ASN1_INTEGER *got = krvn_c2i_ASN1_INTEGER(&in, &p, len);
      *pval = reinterpret_cast<ASN1_VALUE *>(in);
      if (got == nullptr) return false;
      // INTEGER and ENUMERATED share one reader: put the wanted type in and keep the sign flag it
      // found.
      got->type = utype | (got->type & V_ASN1_NEG);
      return true;
    }
    default:
      return content_to_string(pval, cont, len, utype, free_cont);
  }
}

}  // namespace

extern "C" {

unsigned long ASN1_tag2bit(int tag) {
  if (tag < 0 || tag > 30) return 0;
  return kTagBits[tag];
}

int krvn_asn1_check_eoc(const unsigned char **in, long len) {
  const unsigned char *p = *in;
  if (len >= 2 && p[0] == 0 && p[1] == 0) {
    *in = p + 2;
    return 1;
  }
  return 0;
}

// Returns 0 when content goes on, 1 when the end marker was consumed, and -1 for a marker inside a
// definite length. Clearing the flag records that the marker was met; a caller that finds it still
// set at the end reports a missing one.
int krvn_asn1_content_end(const unsigned char **in, long *len, char *indefinite) {
  if (krvn_asn1_check_eoc(in, *len) == 0) return 0;
  KRVN_RAISE_RETURN_IF(*indefinite == 0, ERR_LIB_ASN1, ASN1_R_UNEXPECTED_EOC, -1);
  *len -= 2;
  *indefinite = 0;
  return 1;
}

// Reads one header and moves *in to the content. A negative exptag accepts whatever tag is there;
// otherwise a mismatch gives -1 if opt is set and an error if not. The outputs and *in are written
// on success alone, and null outputs are skipped.
int asn1_check_tlen(long *olen, int *otag, int *oclass, char *inf, char *cst,
                    const unsigned char **in, long len, int exptag, int expclass, char opt,
                    ASN1_TLC *ctx) {
  const unsigned char *p = *in;
  int status = 0, ptag = 0, pclass = 0;
  long plen = 0, hdrlen = 0;
  if (len <= 0) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_TOO_SMALL);
    clear_cache(ctx);
    return 0;
  }
  if (ctx != nullptr && ctx->valid != 0) {
    status = ctx->ret;
    plen = ctx->plen;
    ptag = ctx->ptag;
    pclass = ctx->pclass;
    hdrlen = ctx->hdrlen;
  } else {
    int32_t len32 = 0;
    const unsigned char *q = p;
    status = ASN1_get_object(&q, &len32, &ptag, &pclass, len);
    plen = len32;
    hdrlen = q - p;
    if (ctx != nullptr) {
      ctx->ret = status;
      ctx->plen = len32;
      ctx->ptag = ptag;
      ctx->pclass = pclass;
      ctx->hdrlen = static_cast<int32_t>(hdrlen);
      ctx->valid = 1;
    }
  }
  // Checked for cached headers as well: the same position may be read
  // again under a shorter length.
  if ((status & (KRVN_ASN1_HDR_ERROR | KRVN_ASN1_HDR_INDEFINITE)) == 0 &&
      (hdrlen > len || plen > len - hdrlen)) {
    // With 10 bytes left and a 2-byte header, a content length of 9 fails since 9 > 8. Subtracting
    // after hdrlen > len has been ruled out avoids an overflowing sum.
    ERR_raise(ERR_LIB_ASN1, ASN1_R_TOO_LONG);
    clear_cache(ctx);
    return 0;
  }
  if ((status & KRVN_ASN1_HDR_ERROR) != 0) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_BAD_OBJECT_HEADER);
    clear_cache(ctx);
    return 0;
  }
  if (exptag >= 0) {
    if (exptag != ptag || expclass != pclass) {
      // The cache is kept: the next candidate reads the same position.
      if (opt != 0) return -1;
      ERR_raise(ERR_LIB_ASN1, ASN1_R_WRONG_TAG);
      clear_cache(ctx);
      return 0;
    }
    // The caller goes on into the content, where this header no longer applies. A check for no
    // particular tag skips this, so that a peek can be followed by the real read.
    clear_cache(ctx);
  }
  // No length is given, so the content is taken as the rest of the input and the caller has to
  // find the end marker.
  if ((status & KRVN_ASN1_HDR_INDEFINITE) != 0) plen = len - hdrlen;
  if (inf != nullptr) *inf = static_cast<char>(status & KRVN_ASN1_HDR_INDEFINITE);
  if (cst != nullptr) *cst = static_cast<char>((status & KRVN_ASN1_HDR_CONSTRUCTED) != 0);
  if (olen != nullptr) *olen = plen;
  if (oclass != nullptr) *oclass = pclass;
  if (otag != nullptr) *otag = ptag;
  *in = p + hdrlen;
  return 1;
}

// Joins the segments of a constructed string into buf, calling itself for constructed segments;
// with a null buf it just steps over them.
int asn1_collect(struct buf_mem_st *buf, const unsigned char **in, long len, char inf, int tag,
                 int aclass, int depth) {
  const unsigned char *p = *in;
  inf &= 1;
  if (buf == nullptr && inf == 0) {
    *in += len;
    return 1;
  }
  while (len > 0) {
    const int end = krvn_asn1_content_end(&p, &len, &inf);
    if (end < 0) return 0;
    if (end > 0) break;
    const unsigned char *q = p;
    long plen = 0;
    char seg_inf = 0, seg_cst = 0;
    if (asn1_check_tlen(&plen, nullptr, nullptr, &seg_inf, &seg_cst, &p, len, tag, aclass, 0,
                        nullptr) == 0) {
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
    }
    if (seg_cst != 0) {
      // The string's own content is depth 0, so nesting reaches depth 5, and a constructed segment
      // found there is refused.
      KRVN_RAISE_RETURN_IF(depth >= kMaxStringNesting, ERR_LIB_ASN1, ASN1_R_NESTED_ASN1_STRING, 0);
      if (asn1_collect(buf, &p, plen, seg_inf, tag, aclass, depth + 1) == 0) return 0;
    } else if (plen > 0) {
      if (buf == nullptr)
        p += plen;
      else if (!append_segment(buf, &p, plen))
        return 0;
    }
    // Counted from the cursor and not from plen, which for an indefinite segment covers the rest
    // of the input.
    len -= p - q;
  }
  KRVN_RAISE_RETURN_IF(inf != 0, ERR_LIB_ASN1, ASN1_R_MISSING_EOC, 0);
  *in = p;
  return 1;
}

int asn1_find_end(const unsigned char **in, long len, char inf) {
  if (inf == 0) {
    *in += len;
    return 1;
  }
  // Counts end markers still due, in place of recursion. One indefinite value nested in another
  // raises it to 2, and the second marker met brings it to 0.
  uint32_t expected_eoc = 1;
  const unsigned char *p = *in;
  while (len > 0) {
    if (krvn_asn1_check_eoc(&p, len) != 0) {
      if (--expected_eoc == 0) break;
      len -= 2;
      continue;
    }
    const unsigned char *q = p;
    long plen = 0;
    char hdr_inf = 0;
    if (asn1_check_tlen(&plen, nullptr, nullptr, &hdr_inf, nullptr, &p, len, -1, 0, 0,
                        nullptr) == 0) {
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
    }
    if (hdr_inf != 0) {
      KRVN_RAISE_RETURN_IF(expected_eoc == UINT32_MAX, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
      expected_eoc++;
    } else {
      // A definite value is skipped whole; an indefinite one is entered, so its members pass
      // through this same loop.
      p += plen;
    }
    len -= p - q;
  }
  KRVN_RAISE_RETURN_IF(expected_eoc != 0, ERR_LIB_ASN1, ASN1_R_MISSING_EOC, 0);
  *in = p;
  return 1;
}

int asn1_ex_c2i(ASN1_VALUE **pval, const unsigned char *cont, int len, int utype,
                char *free_cont, const ASN1_ITEM *it) {
  if (it->itype == ASN1_ITYPE_PRIMITIVE && it->funcs != nullptr) {
    const auto *pf = static_cast<const ASN1_PRIMITIVE_FUNCS *>(it->funcs);
    if (pf->prim_c2i != nullptr)
      return krvn_call(pf->prim_c2i, pval, cont, len, utype, free_cont, it);
  }
  if (it->utype != V_ASN1_ANY)
    return content_to_value(pval, nullptr, cont, len, utype, free_cont) ? 1 : 0;
  ASN1_TYPE *typ = reinterpret_cast<ASN1_TYPE *>(*pval);
  if (typ == nullptr) {
    typ = ASN1_TYPE_new();
    if (typ == nullptr) return 0;
    *pval = reinterpret_cast<ASN1_VALUE *>(typ);
  }
  // Changing the type releases the old value, so that it is not taken for one of the new type;
  // with an equal type it stays for reuse.
  if (typ->type != utype) ASN1_TYPE_set(typ, utype, nullptr);
  if (content_to_value(&typ->value.asn1_value, typ, cont, len, utype, free_cont)) return 1;
  // Frees the container even if it was handed in, and the slot is nulled to match.
  ASN1_TYPE_free(typ);
  *pval = nullptr;
  return 0;
}

int asn1_d2i_ex_primitive(ASN1_VALUE **pval, const unsigned char **in, long inlen,
                          const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx) {
  KRVN_RAISE_RETURN_IF(pval == nullptr, ERR_LIB_ASN1, ASN1_R_ILLEGAL_NULL, 0);
  int utype = it->utype;
  if (it->itype == ASN1_ITYPE_MSTRING) {
    // decode_mstring passes the tag it found; it becomes the type to build and, through the -1,
    // the universal tag expected below.
    utype = tag;
    tag = -1;
  }
  if (utype == V_ASN1_ANY) {
    // ANY has no tag of its own to restore after an implicit one, and it matches whatever comes
    // next, so its absence could not be told.
    KRVN_RAISE_RETURN_IF(tag >= 0, ERR_LIB_ASN1, ASN1_R_ILLEGAL_TAGGED_ANY, 0);
    KRVN_RAISE_RETURN_IF(opt != 0, ERR_LIB_ASN1, ASN1_R_ILLEGAL_OPTIONAL_ANY, 0);
    const unsigned char *peek = *in;
    int oclass = 0;
    if (asn1_check_tlen(nullptr, &utype, &oclass, nullptr, nullptr, &peek, inlen, -1, 0, 0, ctx) ==
        0) {
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
    }
    // Universal tag 0 is only ever the end-of-contents marker: as a value,
    // in either form, it would be written back as that marker.
    KRVN_RAISE_RETURN_IF(oclass == V_ASN1_UNIVERSAL && utype == V_ASN1_EOC, ERR_LIB_ASN1, ASN1_R_UNEXPECTED_EOC, 0);
    if (oclass != V_ASN1_UNIVERSAL) utype = V_ASN1_OTHER;
  }
  if (tag == -1) {
    tag = utype;
    aclass = V_ASN1_UNIVERSAL;
  }
  const unsigned char *p = *in;
  long plen = 0;
  char inf = 0, cst = 0;
  const int hdr = asn1_check_tlen(&plen, nullptr, nullptr, &inf, &cst, &p, inlen, tag, aclass,
                                  opt, ctx);
  KRVN_RAISE_RETURN_IF(hdr == 0, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  if (hdr == -1) return -1;

  const unsigned char *cont = nullptr;
  long len = 0;
  char free_cont = 0;
  BUF_MEM buf = {0, nullptr, 0, 0};
  if (utype == V_ASN1_SEQUENCE || utype == V_ASN1_SET || utype == V_ASN1_OTHER) {
    // Kept whole: the value is the complete encoding, header included.
    if (utype == V_ASN1_OTHER) {
      // V_ASN1_OTHER is negative, so the check above took the header without comparing tags and
      // left it cached; the cursor now moves past it.
      clear_cache(ctx);
    } else if (cst == 0) {
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_TYPE_NOT_CONSTRUCTED, 0);
    }
    cont = *in;
    if (inf != 0) {
      if (asn1_find_end(&p, plen, inf) == 0) return 0;
      len = p - cont;
    } else {
      len = (p - cont) + plen;
      p += plen;
    }
  } else if (cst != 0) {
    if (utype == V_ASN1_NULL || utype == V_ASN1_BOOLEAN || utype == V_ASN1_OBJECT ||
        utype == V_ASN1_INTEGER || utype == V_ASN1_ENUMERATED) {
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_TYPE_NOT_PRIMITIVE, 0);
    }
    free_cont = 1;
    if (asn1_collect(&buf, &p, plen, inf, -1, V_ASN1_UNIVERSAL, 0) == 0) {
      KRVN_free(buf.data);
      return 0;
    }
    len = buf.length;
    // One more byte for the final zero, which len leaves out. append_segment keeps the length low
    // enough for this sum, and even empty content gets a buffer.
    if (BUF_MEM_grow_clean(&buf, buf.length + 1) == 0) {
      ERR_raise(ERR_LIB_ASN1, ERR_R_BUF_LIB);
      KRVN_free(buf.data);
      return 0;
    }
    buf.data[len] = 0;
    cont = reinterpret_cast<const unsigned char *>(buf.data);
  } else {
    // Points into the input, so free_cont stays 0 and content_to_string makes a copy.
    cont = p;
    len = plen;
    p += plen;
  }
  int ret = 0;
  // Content lengths are 32-bit; a whole encoding of a maximal definite
  // length plus its header would not fit.
  if (len > INT32_MAX)
    ERR_raise(ERR_LIB_ASN1, ASN1_R_TOO_LONG);
  else if (asn1_ex_c2i(pval, cont, static_cast<int>(len), utype, &free_cont, it) != 0)
    ret = 1;
  if (ret == 1) *in = p;
  // Still set unless the string took the buffer, so this covers failures as well as readers that
  // made their own copy.
  if (free_cont != 0) KRVN_free(buf.data);
  return ret;
}

}  // extern "C"
