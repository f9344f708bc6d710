// The template decoder: walks an item descriptor over BER or DER input and
// builds the value it describes. The leaves (headers, strings, content
// conversion) are in tmpl_dec_prim.cc.
#include <stdint.h>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"

namespace {

// Items nest at most this deep, the top item counting as level 1.
constexpr int kMaxItemDepth = 30;

// What a decode call carries down unchanged.
struct Env {
  // One-header cache, the part that changes during a decode: a header peeked at but not consumed
  // is kept here for the next reader at the same position. With null, each check parses the header
  // afresh.
  ASN1_TLC *ctx;
  KRVN_LIB_CTX *libctx;
  const char *propq;
};

// Returns 1 for a value read, 0 for failure and -1 for an optional value that is absent. A tag of
// -1 means the item's own tag applies; otherwise tag and aclass replace it.
int decode_item(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                int tag, int aclass, char opt, int depth, bool embed, const Env &env);
// depth is the level of the enclosing item. Only decode_item adds to it, so explicit tags and
// stacks do not count as levels.
int decode_template(ASN1_VALUE **pval, const unsigned char **in, long len,
                    const ASN1_TEMPLATE *tt, char opt, int depth, const Env &env);
int decode_template_noexp(ASN1_VALUE **pval, const unsigned char **in, long len,
                          const ASN1_TEMPLATE *tt, char opt, int depth, const Env &env);

int callback(const ASN1_AUX *aux, int op, ASN1_VALUE **pval, const ASN1_ITEM *it) {
  if (aux == nullptr || aux->asn1_cb == nullptr) return 1;
  return krvn_call(aux->asn1_cb, op, pval, it, static_cast<void *>(nullptr));
}

// Names the item, and the field when one is to blame, on the newest error.
void blame(const ASN1_ITEM *it, const ASN1_TEMPLATE *errtt) {
  // The number counts the strings that follow. A field pkey of an item named X reads as
  // Field=pkey, Type=X.
  if (errtt != nullptr)
    ERR_add_error_data(4, "Field=", errtt->field_name, ", Type=", it->sname);
  else
    ERR_add_error_data(2, "Type=", it->sname);
}

// Its own refusals name the item; the primitive's failures add nothing.
int decode_mstring(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                   int tag, char opt, const Env &env) {
  int reason = 0;
  const unsigned char *p = *in;
  int otag = 0, oclass = 0;
  // The tag in the input tells which string type this is. An implicit tag would hide it, so a
  // template that sets one is refused.
  if (tag != -1) {
    reason = ASN1_R_BAD_TEMPLATE;
  } else if (asn1_check_tlen(nullptr, &otag, &oclass, nullptr, nullptr, &p, len, -1, 0, 1,
                             env.ctx) == 0) {
    reason = ERR_R_NESTED_ASN1_ERROR;
  } else if (oclass != V_ASN1_UNIVERSAL) {
    if (opt != 0) return -1;
    reason = ASN1_R_MSTRING_NOT_UNIVERSAL;
  } else if ((ASN1_tag2bit(otag) & static_cast<uint32_t>(it->utype)) == 0) {
    // Tag 22 maps to bit 0x10, which the DIRECTORYSTRING mask 0x2906 lacks, so it ends here; tag
    // 19 maps to 0x2 and goes on to the leaf decoder below.
    if (opt != 0) return -1;
    reason = ASN1_R_MSTRING_WRONG_TAG;
  } else {
    // The tag found is passed as the type to build. The value is known to match by now, so opt is
    // 0, and the header just peeked at is taken from the cache.
    return asn1_d2i_ex_primitive(pval, in, len, it, otag, 0, 0, env.ctx);
  }
  ERR_raise(ERR_LIB_ASN1, reason);
  blame(it, nullptr);
  return 0;
}

int decode_extern(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                  int tag, int aclass, char opt, const Env &env) {
  const auto *ef = static_cast<const ASN1_EXTERN_FUNCS *>(it->funcs);
  if (ef == nullptr) return 0;
  if (ef->asn1_ex_d2i_ex != nullptr)
    return krvn_call(ef->asn1_ex_d2i_ex, pval, in, len, it, tag, aclass, opt, env.ctx, env.libctx,
                     env.propq);
  if (ef->asn1_ex_d2i != nullptr)
    return krvn_call(ef->asn1_ex_d2i, pval, in, len, it, tag, aclass, opt, env.ctx);
  return 0;
}

// Returns 1, 0 (error, *errtt names the field to blame) or -1.
int decode_choice(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                  char opt, int depth, bool embed, const Env &env,
                  const ASN1_TEMPLATE **errtt) {
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  // For a new value *pval is still null here, unlike in decode_sequence, which allocates before
  // this callback.
  KRVN_RAISE_RETURN_IF(callback(aux, ASN1_OP_D2I_PRE, pval, it) == 0,
                       ERR_LIB_ASN1, ASN1_R_AUX_ERROR, 0);
  if (*pval != nullptr) {
    // A reused value first drops its old alternative. The selector goes back to -1 so that, if the
    // decode fails further on, it does not name a freed field.
    const int old = krvn_asn1_get_choice_selector(pval, it);
    if (old >= 0 && old < it->tcount) {
      const ASN1_TEMPLATE *tt = it->templates + old;
      krvn_asn1_template_free(krvn_asn1_get_field_ptr(pval, tt), tt);
      krvn_asn1_set_choice_selector(pval, -1, it);
    }
  } else if (krvn_asn1_item_ex_new_intern(pval, it, env.libctx, env.propq) == 0) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  }
  const unsigned char *p = *in;
  int i = 0;
  for (; i < it->tcount; i++) {
    const ASN1_TEMPLATE *tt = it->templates + i;
    ASN1_VALUE **pchptr = krvn_asn1_get_field_ptr(pval, tt);
    // Each alternative is tried as optional, so a wrong tag gives -1 and leaves p where it was;
    // the next try reuses the cached header.
    const int ret = decode_template(pchptr, &p, len, tt, 1, depth, env);
    if (ret == -1) continue;
    if (ret > 0) break;
    // The selector is not set yet, so freeing the CHOICE later would not reach this half-read
    // field.
    krvn_asn1_template_free(pchptr, tt);
    *errtt = tt;
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  }
  if (i == it->tcount) {
    if (opt != 0) {
      // Alternatives may share one slot: an absent CHOICE leaves nothing
      // behind for the next reader of that slot. A record inside its
      // parent is emptied, not freed.
      if (embed)
        krvn_asn1_item_embed_free(pval, it, 1);
      else
        ASN1_item_ex_free(pval, it);
      return -1;
    }
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_NO_MATCHING_CHOICE_TYPE, 0);
  }
  // Set before the callback, so that it sees a complete value and a failure there still frees the
  // chosen field.
  krvn_asn1_set_choice_selector(pval, i, it);
  KRVN_RAISE_RETURN_IF(callback(aux, ASN1_OP_D2I_POST, pval, it) == 0,
                       ERR_LIB_ASN1, ASN1_R_AUX_ERROR, 0);
  *in = p;
  return 1;
}

// Returns 1, 0 (error, *errtt names the field to blame) or -1.
int decode_sequence(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                    int tag, int aclass, char opt, int depth, const Env &env,
                    const ASN1_TEMPLATE **errtt) {
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  const unsigned char *p = *in;
  const long tmplen = len;
  if (tag == -1) {
    tag = V_ASN1_SEQUENCE;
    aclass = V_ASN1_UNIVERSAL;
  }
  char seq_eoc = 0, cst = 0;
  const int hdr = asn1_check_tlen(&len, nullptr, nullptr, &seq_eoc, &cst, &p, len, tag, aclass,
                                  opt, env.ctx);
  KRVN_RAISE_RETURN_IF(hdr == 0, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  if (hdr == -1) return -1;
  bool seq_nolen = seq_eoc != 0;
  if (aux != nullptr && (aux->flags & ASN1_AFLG_BROKEN) != 0) {
    // The header's own length is ignored: with 50 bytes on offer and a 2-byte header, the content
    // is taken to be the remaining 48, and bytes left after the last field are no error.
    len = tmplen - (p - *in);
    seq_nolen = true;
  }
  KRVN_RAISE_RETURN_IF(cst == 0, ERR_LIB_ASN1, ASN1_R_SEQUENCE_NOT_CONSTRUCTED, 0);
  if (*pval == nullptr && krvn_asn1_item_ex_new_intern(pval, it, env.libctx, env.propq) == 0)
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  KRVN_RAISE_RETURN_IF(callback(aux, ASN1_OP_D2I_PRE, pval, it) == 0,
                       ERR_LIB_ASN1, ASN1_R_AUX_ERROR, 0);
  // A reused record may still hold values selected by an old selector.
  for (int i = 0; i < it->tcount; i++) {
    const ASN1_TEMPLATE *tt = it->templates + i;
    if ((tt->flags & ASN1_TFLG_ADB_MASK) == 0) continue;
    // With the last argument 0, a selector that matches no entry just means nothing to free; the
    // later lookups pass 1 and treat it as a failure.
    const ASN1_TEMPLATE *seqtt = krvn_asn1_do_adb(*pval, tt, 0);
    if (seqtt != nullptr) krvn_asn1_template_free(krvn_asn1_get_field_ptr(pval, seqtt), seqtt);
  }
  int i = 0;
  for (; i < it->tcount; i++) {
    // The lookup reads the selector out of the record, so the field that selects has to stand
    // before the one it governs in the template.
    const ASN1_TEMPLATE *seqtt = krvn_asn1_do_adb(*pval, it->templates + i, 1);
    if (seqtt == nullptr) return 0;
    ASN1_VALUE **pseqval = krvn_asn1_get_field_ptr(pval, seqtt);
    if (len == 0) break;
    const int end = krvn_asn1_content_end(&p, &len, &seq_eoc);
    if (end < 0) return 0;
    if (end > 0) break;
    const unsigned char *q = p;
    // The last field is read whenever content remains, so that content
    // left over is reported against that field.
    const char isopt =
        i == it->tcount - 1 ? 0 : static_cast<char>(seqtt->flags & ASN1_TFLG_OPTIONAL);
    const int ret = decode_template(pseqval, &p, len, seqtt, isopt, depth, env);
    if (ret == 0) {
      *errtt = seqtt;
      return 0;
    }
    if (ret == -1) {
      // A reused record may hold an old value for this field; absent in the input must mean absent
      // in the result.
      krvn_asn1_template_free(pseqval, seqtt);
      continue;
    }
    len -= p - q;
  }
  // Still set when the loop met no end marker, so the marker has to be next. The check moves p but
  // not len, which is why the length test below leaves out the indefinite case.
  KRVN_RAISE_RETURN_IF(seq_eoc != 0 && krvn_asn1_check_eoc(&p, len) == 0,
                       ERR_LIB_ASN1, ASN1_R_MISSING_EOC, 0);
  KRVN_RAISE_RETURN_IF(!seq_nolen && len != 0, ERR_LIB_ASN1, ASN1_R_SEQUENCE_LENGTH_MISMATCH, 0);
  // The content has ended: each remaining field must be optional, and is cleared of what a reused
  // record held.
  for (; i < it->tcount; i++) {
    const ASN1_TEMPLATE *seqtt = krvn_asn1_do_adb(*pval, it->templates + i, 1);
    if (seqtt == nullptr) return 0;
    if ((seqtt->flags & ASN1_TFLG_OPTIONAL) == 0) {
      *errtt = seqtt;
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_FIELD_MISSING, 0);
    }
    krvn_asn1_template_free(krvn_asn1_get_field_ptr(pval, seqtt), seqtt);
  }
  // The limit is tested first because the saved encoding's length is an int. Saving precedes the
  // callback, so the callback sees the finished record.
  const long enclen = p - *in;
  if (enclen > INT32_MAX ||
      krvn_asn1_enc_save(pval, *in, static_cast<int>(enclen), it) == 0 ||
      callback(aux, ASN1_OP_D2I_POST, pval, it) == 0) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_AUX_ERROR, 0);
  }
  *in = p;
  return 1;
}

int decode_item(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                int tag, int aclass, char opt, int depth, bool embed, const Env &env) {
  KRVN_RAISE_RETURN_IF(pval == nullptr || it == nullptr,
                       ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Applies to optional values too, so decode_sequence stops at the end of its content before
  // asking for another field.
  KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_ASN1, ASN1_R_TOO_SMALL, 0);
  const ASN1_TEMPLATE *errtt = nullptr;
  int ret = 0;
  // The outside entry starts at 0, so the top item becomes 1, level 30 passes and level 31 is
  // refused. This bounds the recursion for items that contain themselves.
  if (++depth > kMaxItemDepth) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_NESTED_TOO_DEEP);
    blame(it, nullptr);
    return 0;
  }
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates == nullptr)
        return asn1_d2i_ex_primitive(pval, in, len, it, tag, aclass, opt, env.ctx);
      // An item template is its single field; tagging and optionality
      // belong to the field that refers to the item.
      if (tag != -1 || opt != 0) {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_ILLEGAL_OPTIONS_ON_ITEM_TEMPLATE);
        break;
      }
      return decode_template(pval, in, len, it->templates, 0, depth, env);
    case ASN1_ITYPE_MSTRING:
      return decode_mstring(pval, in, len, it, tag, opt, env);
    case ASN1_ITYPE_EXTERN:
      return decode_extern(pval, in, len, it, tag, aclass, opt, env);
    case ASN1_ITYPE_CHOICE:
      // A CHOICE has no tag of its own that an implicit one could replace.
      if (tag != -1) {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_BAD_TEMPLATE);
        break;
      }
      ret = decode_choice(pval, in, len, it, opt, depth, embed, env, &errtt);
      if (ret != 0) return ret;
      break;
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      ret = decode_sequence(pval, in, len, it, tag, aclass, opt, depth, env, &errtt);
      if (ret != 0) return ret;
      break;
    default:
      return 0;
  }
  // Only failures leave the switch by break; success and absence have returned. errtt stays null
  // when no single field is to blame.
  blame(it, errtt);
  return 0;
}

int decode_template(ASN1_VALUE **val, const unsigned char **in, long inlen,
                    const ASN1_TEMPLATE *tt, char opt, int depth, const Env &env) {
  if (val == nullptr) return 0;
  const uint32_t flags = tt->flags;
  if ((flags & ASN1_TFLG_EXPTAG) == 0)
    return decode_template_noexp(val, in, inlen, tt, opt, depth, env);
  const int aclass = static_cast<int>(flags & ASN1_TFLG_TAG_CLASS);
  const unsigned char *p = *in;
  long len = 0;
  char exp_eoc = 0, cst = 0;
  const int hdr = asn1_check_tlen(&len, nullptr, nullptr, &exp_eoc, &cst, &p, inlen, tt->tag,
                                  aclass, opt, env.ctx);
  KRVN_RAISE_RETURN_IF(hdr == 0, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  if (hdr == -1) return -1;
  KRVN_RAISE_RETURN_IF(cst == 0, ERR_LIB_ASN1, ASN1_R_EXPLICIT_TAG_NOT_CONSTRUCTED, 0);
  const unsigned char *q = p;
  // The outer tag has matched, so the inner value must be there: opt is 0 even for an optional
  // field.
  KRVN_RAISE_RETURN_IF(decode_template_noexp(val, &p, len, tt, 0, depth, env) == 0,
                       ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  len -= p - q;
  // An outer length of 10 around a 7-byte value leaves 3 and fails; with an indefinite outer
  // length, what follows must be the end marker.
  if (exp_eoc != 0) {
    KRVN_RAISE_RETURN_IF(krvn_asn1_check_eoc(&p, len) == 0, ERR_LIB_ASN1, ASN1_R_MISSING_EOC, 0);
  } else if (len != 0) {
    KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_EXPLICIT_LENGTH_MISMATCH, 0);
  }
  *in = p;
  return 1;
}

int decode_stack(ASN1_VALUE **val, const unsigned char **in, long len, const ASN1_TEMPLATE *tt,
                 char opt, int depth, const Env &env) {
  const uint32_t flags = tt->flags;
  int sktag = 0, skaclass = V_ASN1_UNIVERSAL;
  if ((flags & ASN1_TFLG_IMPTAG) != 0) {
    sktag = tt->tag;
    skaclass = static_cast<int>(flags & ASN1_TFLG_TAG_CLASS);
  } else {
    sktag = (flags & ASN1_TFLG_SET_OF) != 0 ? V_ASN1_SET : V_ASN1_SEQUENCE;
  }
  const unsigned char *p = *in;
  char sk_eoc = 0;
  const int hdr =
      asn1_check_tlen(&len, nullptr, nullptr, &sk_eoc, nullptr, &p, len, sktag, skaclass, opt,
                      env.ctx);
  KRVN_RAISE_RETURN_IF(hdr == 0, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  if (hdr == -1) return -1;
  const ASN1_ITEM *item = krvn_asn1_template_item(tt);
  KORVANE_STACK *sk = reinterpret_cast<KORVANE_STACK *>(*val);
  if (sk == nullptr) {
    sk = KORVANE_sk_new_null();
    *val = reinterpret_cast<ASN1_VALUE *>(sk);
  } else {
    while (KORVANE_sk_num(sk) > 0) {
      ASN1_VALUE *member = static_cast<ASN1_VALUE *>(KORVANE_sk_pop(sk));
      ASN1_item_ex_free(&member, item);
    }
  }
  KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, 0);
  // Empty content skips the loop and yields an empty stack, which stays distinct from the null
  // slot of an absent field.
  while (len > 0) {
    const int end = krvn_asn1_content_end(&p, &len, &sk_eoc);
    if (end < 0) return 0;
    if (end > 0) break;
    const unsigned char *q = p;
    ASN1_VALUE *member = nullptr;
    // Members carry their own tag and are never optional, so -1 counts as failure too. What was
    // half built is not in the stack yet and is freed here.
    if (decode_item(&member, &p, len, item, -1, 0, 0, depth, false, env) <= 0) {
      ERR_raise(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR);
      ASN1_item_ex_free(&member, item);
      return 0;
    }
    len -= p - q;
    if (KORVANE_sk_push(sk, member) == 0) {
      ERR_raise(ERR_LIB_ASN1, ERR_R_CRYPTO_LIB);
      ASN1_item_ex_free(&member, item);
      return 0;
    }
  }
  // krvn_asn1_content_end clears the flag on meeting the marker, so if it is still set the content
  // ran out first.
  KRVN_RAISE_RETURN_IF(sk_eoc != 0, ERR_LIB_ASN1, ASN1_R_MISSING_EOC, 0);
  *in = p;
  return 1;
}

int decode_template_noexp(ASN1_VALUE **val, const unsigned char **in, long len,
                          const ASN1_TEMPLATE *tt, char opt, int depth, const Env &env) {
  if (val == nullptr) return 0;
  const uint32_t flags = tt->flags;
  if ((flags & ASN1_TFLG_SK_MASK) != 0) return decode_stack(val, in, len, tt, opt, depth, env);
  // An embedded field is its own value record: hand on a slot that holds
  // the field's address.
  const bool embed = (flags & ASN1_TFLG_EMBED) != 0;
  ASN1_VALUE *tval = nullptr;
  if (embed) {
    tval = reinterpret_cast<ASN1_VALUE *>(val);
    val = &tval;
  }
  const unsigned char *p = *in;
  int tag = -1, aclass = 0;
  if ((flags & ASN1_TFLG_IMPTAG) != 0) {
    tag = tt->tag;
    aclass = static_cast<int>(flags & ASN1_TFLG_TAG_CLASS);
  }
  // embed tells a CHOICE that turns out absent to empty the record in place, since it is part of
  // its parent and was not allocated by itself.
  const int ret =
      decode_item(val, &p, len, krvn_asn1_template_item(tt), tag, aclass, opt, depth, embed, env);
  KRVN_RAISE_RETURN_IF(ret == 0, ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR, 0);
  if (ret == -1) return -1;
  *in = p;
  return 1;
}

}  // namespace

extern "C" {

int asn1_item_embed_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                        const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx,
                        int depth, KRVN_LIB_CTX *libctx, const char *propq) {
  const Env env{ctx, libctx, propq};
  return decode_item(pval, in, len, it, tag, aclass, opt, depth, false, env);
}

int asn1_template_ex_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                         const ASN1_TEMPLATE *tt, char opt, ASN1_TLC *ctx, int depth,
                         KRVN_LIB_CTX *libctx, const char *propq) {
  const Env env{ctx, libctx, propq};
  return decode_template(pval, in, len, tt, opt, depth, env);
}

// Reads the field as if its explicit tag were already consumed.
int asn1_template_noexp_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                            const ASN1_TEMPLATE *tt, char opt, ASN1_TLC *ctx, int depth,
                            KRVN_LIB_CTX *libctx, const char *propq) {
  const Env env{ctx, libctx, propq};
  return decode_template_noexp(pval, in, len, tt, opt, depth, env);
}

int asn1_item_ex_d2i_intern(ASN1_VALUE **pval, const unsigned char **in, long len,
                            const ASN1_ITEM *it, int tag, int aclass, char opt, ASN1_TLC *ctx,
                            KRVN_LIB_CTX *libctx, const char *propq) {
  // A missing cursor would be read through before any check could see it.
  KRVN_RAISE_RETURN_IF(pval == nullptr || it == nullptr || in == nullptr || *in == nullptr,
                       ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, 0);
  const int ret = asn1_item_embed_d2i(pval, in, len, it, tag, aclass, opt, ctx, 0, libctx, propq);
  // A value handed in for reuse is freed as well, so after a failure the caller must not go on
  // using it. The null checks above return before this and leave it alone.
  if (ret <= 0) ASN1_item_ex_free(pval, it);
  return ret;
}

int ASN1_item_ex_d2i(ASN1_VALUE **pval, const unsigned char **in, long len, const ASN1_ITEM *it,
                     int tag, int aclass, char opt, ASN1_TLC *ctx) {
  return asn1_item_ex_d2i_intern(pval, in, len, it, tag, aclass, opt, ctx, nullptr, nullptr);
}

ASN1_VALUE *ASN1_item_d2i_ex(ASN1_VALUE **pval, const unsigned char **in, long len,
                             const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq) {
  ASN1_VALUE *local = nullptr;
  if (pval == nullptr) pval = &local;
  // Each decode starts with an empty cache, since an entry does not say which input position it
  // belongs to.
  ASN1_TLC ctx = {0, 0, 0, 0, 0, 0};
  // On success *in stands just past the value; bytes that follow it are not looked at, so a caller
  // that wants none has to compare the cursor with the end.
  if (asn1_item_ex_d2i_intern(pval, in, len, it, -1, 0, 0, &ctx, libctx, propq) <= 0)
    return nullptr;
  return *pval;
}

ASN1_VALUE *ASN1_item_d2i(ASN1_VALUE **pval, const unsigned char **in, long len,
                          const ASN1_ITEM *it) {
  return ASN1_item_d2i_ex(pval, in, len, it, nullptr, nullptr);
}

}  // extern "C"
