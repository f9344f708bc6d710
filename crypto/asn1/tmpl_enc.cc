// The template encoder: DER (and, on request, indefinite-length BER) of a
// value of any item, driven only by its descriptors.
//
// Every level measures its content before it writes its header, so each
// writer runs twice: once without output for the length, once with it.
// A failure in the writing pass (only a sorted SET OF can fail there, when
// its sorting space is not allocated) makes the whole encoding fail and
// leaves the caller's cursor where it was: a measured length that counts
// bytes never written must not be reported as an encoding.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"

namespace {

// Item and template encoders call each other recursively: ASN1_item_ex_i2d dispatches on the kind
// of item, and SEQUENCE, CHOICE and templated items go on through asn1_template_ex_i2d, which
// settles tagging and optionality and comes back for the inner item. Throughout, a positive result
// is a length, 0 means nothing to encode, and a negative one is an error. A null `out` only
// measures; otherwise `*out` is a cursor that advances past the bytes written. One int carries
// both the tag class bits and the NDEF request down the recursion.
constexpr int kDefinite = 1;
constexpr int kIndefinite = 2;

// Runs the item callback for `op`; 1 when the item has none.
int run_callback(const ASN1_AUX *aux, int op, const ASN1_VALUE **pval, const ASN1_ITEM *it) {
  if (aux == nullptr) return 1;
  // The flag decides which of the two callback members is read. A missing callback counts as
  // success, because callers stop only on 0.
  if ((aux->flags & ASN1_AFLG_CONST_CB) != 0) {
    if (aux->asn1_const_cb == nullptr) return 1;
    return krvn_call(aux->asn1_const_cb, op, pval, it, static_cast<void *>(nullptr));
  }
  if (aux->asn1_cb == nullptr) return 1;
  return krvn_call(aux->asn1_cb, op, const_cast<ASN1_VALUE **>(pval), it,
                   static_cast<void *>(nullptr));
}

// One pass over the fields of a SEQUENCE: the sum of their lengths when
// measuring, the bytes when `out` is given. 0 when a field's ANY DEFINED BY
// cannot be resolved, -1 on error.
int sequence_fields(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int aclass,
                    int32_t *sum) {
  *sum = 0;
  for (int32_t i = 0; i < it->tcount; i++) {
    const ASN1_TEMPLATE *tt = krvn_asn1_do_adb(*pval, it->templates + i, 1);
    if (tt == nullptr) return 0;
    const ASN1_VALUE **pfield = krvn_asn1_get_const_field_ptr(pval, tt);
    // Passing -1 leaves each field to its own template's tag; the sequence's tag must not leak
    // into its fields.
    const int len = asn1_template_ex_i2d(pfield, out, tt, -1, aclass);
    // Tested before adding, so the sum cannot overflow: with *sum at 2147483640 only 7 more fit,
    // and a field of 10 gives -1.
    if (len < 0 || len > INT32_MAX - *sum) return -1;
    *sum += len;
  }
  return 1;
}

int sequence_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int tag,
                 int aclass, const ASN1_AUX *aux) {
  const int form = (it->itype == ASN1_ITYPE_NDEF_SEQUENCE && (aclass & ASN1_TFLG_NDEF_REQUEST) != 0)
                       ? kIndefinite
                       : kDefinite;
  int cached = 0;
  // A restored encoding is returned as it stands: no callback runs and no field is visited.
  if (krvn_asn1_enc_restore(&cached, out, pval, it) > 0) return cached;
  // Without an implicit tag the universal SEQUENCE tag applies, so class bits left by the caller
  // have to go. With one, both the tag and its class are kept.
  if (tag == -1) {
    tag = V_ASN1_SEQUENCE;
    aclass &= ~ASN1_TFLG_TAG_CLASS;
  }
  // Runs before measuring so that changes made by the callback count in the length. A nested
  // sequence is entered once to measure and again to write, so the callback has to tolerate
  // repeated calls.
  if (run_callback(aux, ASN1_OP_I2D_PRE, pval, it) == 0) return 0;

  int32_t content = 0;
  int r = sequence_fields(pval, nullptr, it, aclass, &content);
  if (r <= 0) return r;
  const int total = ASN1_object_size(form, content, tag);
  // Measuring ends here, so the POST callback below runs only after bytes were written.
  if (out == nullptr || total == -1) return total;

  unsigned char *const start = *out;
  ASN1_put_object(out, form, content, tag, aclass);
  int32_t written = 0;
  r = sequence_fields(pval, out, it, aclass, &written);
  if (r <= 0) {
    *out = start;
    return r;
  }
  // `total` already includes these two octets, since ASN1_object_size adds them for the indefinite
  // form.
  if (form == kIndefinite) ASN1_put_eoc(out);
  if (run_callback(aux, ASN1_OP_I2D_POST, pval, it) == 0) return 0;
  return total;
}

int choice_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int tag,
               int aclass, const ASN1_AUX *aux) {
  // A CHOICE has no tag of its own. An implicit tag would replace the one that tells a decoder
  // which alternative follows.
  KRVN_RAISE_RETURN_IF(tag != -1, ERR_LIB_ASN1, ASN1_R_BAD_TEMPLATE, -1);
  if (run_callback(aux, ASN1_OP_I2D_PRE, pval, it) == 0) return 0;
  const int sel = krvn_asn1_get_choice_selector_const(pval, it);
  if (sel >= 0 && sel < it->tcount) {
    const ASN1_TEMPLATE *tt = it->templates + sel;
    return asn1_template_ex_i2d(krvn_asn1_get_const_field_ptr(pval, tt), out, tt, -1, aclass);
  }
  // Nothing selected: nothing to write.
  if (run_callback(aux, ASN1_OP_I2D_POST, pval, it) == 0) return 0;
  return 0;
}

int illegal_zero_content() {
  KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_ILLEGAL_ZERO_CONTENT, -1);
}

// SET OF / SEQUENCE OF: `ttag`/`tclass` are the template's (or the handed
// down) tag, -1 for none.
int stack_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_TEMPLATE *tt, int ttag,
              int tclass, int iclass, int form) {
  const uint32_t flags = tt->flags;
  const KORVANE_STACK *sk = reinterpret_cast<const KORVANE_STACK *>(*pval);
  // A null stack is an absent field, while an empty one still gets a header: an empty SEQUENCE OF
  // encodes as 30 00, length 2.
  if (sk == nullptr) return 0;
  const bool set_of = (flags & ASN1_TFLG_SET_OF) != 0;
  int sort = 0;
  // 0 keeps stack order, 1 sorts the output only, and 2 also stores the sorted order back into the
  // stack.
  if (set_of) sort = (flags & ASN1_TFLG_SEQUENCE_OF) != 0 ? 2 : 1;
  const bool explicit_tag = (flags & ASN1_TFLG_EXPTAG) != 0;
  int inner_tag, inner_class;
  // An implicit tag replaces the SET or SEQUENCE tag; an explicit one goes on an outer header and
  // leaves the universal tag inside.
  if (ttag != -1 && !explicit_tag) {
    inner_tag = ttag;
    inner_class = tclass;
  } else {
    inner_tag = set_of ? V_ASN1_SET : V_ASN1_SEQUENCE;
    inner_class = V_ASN1_UNIVERSAL;
  }

  const ASN1_ITEM *item = krvn_asn1_template_item(tt);
  const int n = KORVANE_sk_num(sk);
  int32_t content = 0;
  for (int i = 0; i < n; i++) {
    const ASN1_VALUE *member = static_cast<const ASN1_VALUE *>(KORVANE_sk_value(sk, i));
    const int len = ASN1_item_ex_i2d(&member, nullptr, item, -1, iclass);
    if (len < 0 || len > INT32_MAX - content) return -1;
    if (len == 0 && (flags & ASN1_TFLG_OPTIONAL) == 0) return illegal_zero_content();
    content += len;
  }
  const int inner = ASN1_object_size(form, content, inner_tag);
  if (inner == -1) return -1;
  // Content of 5 bytes gives inner 7, and 9 with a low explicit tag. In indefinite form each level
  // adds two more octets: inner 9, total 13.
  const int total = explicit_tag ? ASN1_object_size(form, inner, ttag) : inner;
  if (out == nullptr || total == -1) return total;

  unsigned char *const start = *out;
  if (explicit_tag) ASN1_put_object(out, form, inner, ttag, tclass);
  ASN1_put_object(out, form, content, inner_tag, inner_class);
  // `content` must be the exact measured sum, because sorting encodes all members into a buffer of
  // that size.
  if (krvn_asn1_set_seq_out(sk, out, content, item, sort, iclass) == 0) {
    *out = start;
    return -1;
  }
  if (form == kIndefinite) {
    // One end marker for each header opened above.
    ASN1_put_eoc(out);
    if (explicit_tag) ASN1_put_eoc(out);
  }
  return total;
}

int explicit_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_TEMPLATE *tt, int ttag,
                 int tclass, int iclass, int form) {
  const ASN1_ITEM *item = krvn_asn1_template_item(tt);
  const int len = ASN1_item_ex_i2d(pval, nullptr, item, -1, iclass);
  // Checked before any header is written, so an absent optional value leaves no empty wrapper
  // behind.
  if (len == 0) {
    if ((tt->flags & ASN1_TFLG_OPTIONAL) != 0) return 0;
    return illegal_zero_content();
  }
  if (len < 0) return -1;
  // INTEGER 5 is 02 01 05, so `len` is 3 and an explicit [0] makes the total 5.
  const int total = ASN1_object_size(form, len, ttag);
  if (out == nullptr || total == -1) return total;
  unsigned char *const start = *out;
  ASN1_put_object(out, form, len, ttag, tclass);
  if (ASN1_item_ex_i2d(pval, out, item, -1, iclass) < 0) {
    *out = start;
    return -1;
  }
  if (form == kIndefinite) ASN1_put_eoc(out);
  return total;
}

int extern_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int tag,
               int aclass) {
  const auto *ef = static_cast<const ASN1_EXTERN_FUNCS *>(it->funcs);
  // An extern type without an encoder cannot be written.
  if (ef == nullptr || ef->asn1_ex_i2d == nullptr) return -1;
  return krvn_call(ef->asn1_ex_i2d, pval, out, it, tag, aclass);
}

int item_flags_i2d(const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it, int flags) {
  // With a null `out` this measures, and with a non-null `*out` it writes there and advances it.
  // Only a null `*out` leads to the allocation below, where the caller receives the start of the
  // buffer.
  if (out == nullptr || *out != nullptr) return ASN1_item_ex_i2d(&val, out, it, -1, flags);
  const int len = ASN1_item_ex_i2d(&val, nullptr, it, -1, flags);
  if (len <= 0) return len;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (buf == nullptr) return -1;
  // The encoder advances its cursor, so a copy is passed and `buf` keeps the start.
  unsigned char *p = buf;
  const int written = ASN1_item_ex_i2d(&val, &p, it, -1, flags);
  if (written <= 0) {
    // Wiped before release, as a partial encoding may already hold secret content.
    KRVN_clear_free(buf, static_cast<uint32_t>(len));
    return written;
  }
  *out = buf;
  return len;
}

}  // namespace

extern "C" {

int asn1_template_ex_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_TEMPLATE *tt,
                         int tag, int iclass) {
  const uint32_t flags = tt->flags;
  // An embedded field is the value record itself, not a slot holding it.
  const ASN1_VALUE *embedded = nullptr;
  // The local slot gives the record the same pointer-to-handle shape as other fields, so the code
  // below needs no special case.
  if ((flags & ASN1_TFLG_EMBED) != 0) {
    embedded = reinterpret_cast<const ASN1_VALUE *>(pval);
    pval = &embedded;
  }
  int ttag, tclass;
  if ((flags & ASN1_TFLG_TAG_MASK) != 0) {
    // A template with its own tag cannot take a second one from above.
    if (tag != -1) return -1;
    ttag = tt->tag;
    tclass = static_cast<int>(flags & ASN1_TFLG_TAG_CLASS);
  } else if (tag != -1) {
    ttag = tag;
    tclass = iclass & ASN1_TFLG_TAG_CLASS;
  } else {
    ttag = -1;
    tclass = 0;
  }
  // The class now lives in `tclass`; what remains, such as the NDEF request, is passed on to inner
  // items.
  iclass &= ~ASN1_TFLG_TAG_CLASS;
  const int form = ((flags & ASN1_TFLG_NDEF) != 0 && (iclass & ASN1_TFLG_NDEF_REQUEST) != 0)
                       ? kIndefinite
                       : kDefinite;
  if ((flags & ASN1_TFLG_SK_MASK) != 0) return stack_i2d(pval, out, tt, ttag, tclass, iclass, form);
  if ((flags & ASN1_TFLG_EXPTAG) != 0)
    return explicit_i2d(pval, out, tt, ttag, tclass, iclass, form);

  // Only untagged and implicitly tagged fields get here, so the tag goes to the item itself, with
  // class and flags joined again.
  const int len = ASN1_item_ex_i2d(pval, out, krvn_asn1_template_item(tt), ttag, tclass | iclass);
  if (len == 0 && (flags & ASN1_TFLG_OPTIONAL) == 0) return illegal_zero_content();
  return len;
}

int ASN1_item_ex_i2d(const ASN1_VALUE **pval, unsigned char **out, const ASN1_ITEM *it, int tag,
                     int aclass) {
  // A primitive slot may hold the value itself: a BOOLEAN false is all zero bits and would look
  // like a null handle.
  if (it->itype != ASN1_ITYPE_PRIMITIVE && *pval == nullptr) return 0;
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr)
        return asn1_template_ex_i2d(pval, out, it->templates, tag, aclass);
      return asn1_i2d_ex_primitive(pval, out, it, tag, aclass);
    case ASN1_ITYPE_MSTRING:
      // The string's own type supplies the tag here, and an implicit tag would hide which type was
      // chosen.
      KRVN_RAISE_RETURN_IF(tag != -1, ERR_LIB_ASN1, ASN1_R_BAD_TEMPLATE, -1);
      return asn1_i2d_ex_primitive(pval, out, it, -1, aclass);
    case ASN1_ITYPE_CHOICE:
      return choice_i2d(pval, out, it, tag, aclass, aux);
    case ASN1_ITYPE_EXTERN:
      return extern_i2d(pval, out, it, tag, aclass);
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      return sequence_i2d(pval, out, it, tag, aclass, aux);
    default:
      return 0;
  }
}

int ASN1_item_i2d(const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it) {
  return item_flags_i2d(val, out, it, 0);
}

int ASN1_item_ndef_i2d(const ASN1_VALUE *val, unsigned char **out, const ASN1_ITEM *it) {
  // The request alone changes nothing: only NDEF sequences and templates flagged NDEF answer it
  // with the indefinite form.
  return item_flags_i2d(val, out, it, ASN1_TFLG_NDEF_REQUEST);
}

}  // extern "C"
