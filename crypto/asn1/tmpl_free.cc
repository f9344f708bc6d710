// Releasing a value of any item with everything it owns, by walking the
// item descriptor. Release never fails: whatever cannot be resolved (an ANY
// DEFINED BY field without a matching template) is left alone.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

void store_boolean(ASN1_VALUE **pval, int32_t v) { memcpy(pval, &v, sizeof v); }

void free_record(ASN1_VALUE **pval, int embed) {
  if (embed != 0) return;
  KRVN_free(*pval);
  *pval = nullptr;
}

void free_choice(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, ASN1_aux_cb *cb) {
  if (cb != nullptr && krvn_call(cb, ASN1_OP_FREE_PRE, pval, it, nullptr) == 2) return;
  const int sel = krvn_asn1_get_choice_selector(pval, it);
  if (sel >= 0 && sel < it->tcount) {
    const ASN1_TEMPLATE *tt = &it->templates[sel];
    krvn_asn1_template_free(krvn_asn1_get_field_ptr(pval, tt), tt);
  }
  if (cb != nullptr) krvn_call(cb, ASN1_OP_FREE_POST, pval, it, nullptr);
  free_record(pval, embed);
}

void free_sequence(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, ASN1_aux_cb *cb) {
  // Other holders remain (or the count is broken): the record is theirs.
  if (krvn_asn1_do_lock(pval, -1, it) != 0) {
    *pval = nullptr;
    return;
  }
  if (cb != nullptr && krvn_call(cb, ASN1_OP_FREE_PRE, pval, it, nullptr) == 2) return;
  krvn_asn1_enc_free(pval, it);
  // Last field first: an ANY DEFINED BY field is resolved while the field
  // that selects it is still intact.
  for (int32_t i = it->tcount - 1; i >= 0; i--) {
    const ASN1_TEMPLATE *tt = krvn_asn1_do_adb(*pval, &it->templates[i], 0);
    if (tt == nullptr) continue;
    krvn_asn1_template_free(krvn_asn1_get_field_ptr(pval, tt), tt);
  }
  if (cb != nullptr) krvn_call(cb, ASN1_OP_FREE_POST, pval, it, nullptr);
  free_record(pval, embed);
}

}  // namespace

extern "C" {

void krvn_asn1_item_embed_free(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed) {
  if (pval == nullptr) return;
  // A primitive's "absent" may be a value in the slot (BOOLEAN), not a
  // handle, so only structured values stop at an empty slot.
  if (it->itype != ASN1_ITYPE_PRIMITIVE && *pval == nullptr) return;

  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  ASN1_aux_cb *cb = aux != nullptr ? aux->asn1_cb : nullptr;

  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr)
        krvn_asn1_template_free(pval, it->templates);
      else
        krvn_asn1_primitive_free(pval, it, embed);
      break;
    case ASN1_ITYPE_MSTRING:
      krvn_asn1_primitive_free(pval, it, embed);
      break;
    case ASN1_ITYPE_CHOICE:
      free_choice(pval, it, embed, cb);
      break;
    case ASN1_ITYPE_EXTERN: {
      const ASN1_EXTERN_FUNCS *ef = static_cast<const ASN1_EXTERN_FUNCS *>(it->funcs);
      if (ef != nullptr && ef->asn1_ex_free != nullptr) krvn_call(ef->asn1_ex_free, pval, it);
      break;
    }
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      free_sequence(pval, it, embed, cb);
      break;
    default:
      break;
  }
}

void krvn_asn1_template_free(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt) {
  const int embed = (tt->flags & ASN1_TFLG_EMBED) != 0 ? 1 : 0;
  ASN1_VALUE *tval;
  if (embed != 0) {
    tval = reinterpret_cast<ASN1_VALUE *>(pval);
    pval = &tval;
  }
  const ASN1_ITEM *it = krvn_asn1_template_item(tt);
  if ((tt->flags & ASN1_TFLG_SK_MASK) == 0) {
    krvn_asn1_item_embed_free(pval, it, embed);
    return;
  }
  KORVANE_STACK *sk = reinterpret_cast<KORVANE_STACK *>(*pval);
  const int n = KORVANE_sk_num(sk);
  for (int i = 0; i < n; i++) {
    ASN1_VALUE *member = static_cast<ASN1_VALUE *>(KORVANE_sk_value(sk, i));
    krvn_asn1_item_embed_free(&member, it, embed);
  }
  KORVANE_sk_free(sk);
  *pval = nullptr;
}

void krvn_asn1_primitive_free(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed) {
  if (pval == nullptr) return;
  if (it != nullptr) {
    const ASN1_PRIMITIVE_FUNCS *pf = static_cast<const ASN1_PRIMITIVE_FUNCS *>(it->funcs);
    if (pf != nullptr) {
      if (embed != 0) {
        if (pf->prim_clear != nullptr) {
          krvn_call(pf->prim_clear, pval, it);
          return;
        }
      } else if (pf->prim_free != nullptr) {
        krvn_call(pf->prim_free, pval, it);
        return;
      }
    }
  }

  int32_t utype;
  if (it == nullptr) {
    // The contents of an ASN1_TYPE: its type word says what the value is.
    ASN1_TYPE *typ = reinterpret_cast<ASN1_TYPE *>(*pval);
    if (typ == nullptr) return;
    utype = typ->type;
    pval = &typ->value.asn1_value;
    if (*pval == nullptr) return;
  } else if (it->itype == ASN1_ITYPE_MSTRING) {
    utype = -1;
    if (*pval == nullptr) return;
  } else {
    utype = it->utype;
    if (utype != V_ASN1_BOOLEAN && *pval == nullptr) return;
  }

  switch (utype) {
    case V_ASN1_OBJECT:
      ASN1_OBJECT_free(reinterpret_cast<ASN1_OBJECT *>(*pval));
      break;
    case V_ASN1_BOOLEAN:
      store_boolean(pval, it != nullptr ? it->size : -1);
      return;
    case V_ASN1_NULL:
      break;
    case V_ASN1_ANY:
      krvn_asn1_primitive_free(pval, nullptr, 0);
      KRVN_free(*pval);
      break;
    default:
      krvn_asn1_string_embed_free(reinterpret_cast<ASN1_STRING *>(*pval), embed);
      break;
  }
  *pval = nullptr;
}

void ASN1_item_ex_free(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  krvn_asn1_item_embed_free(pval, it, 0);
}

void ASN1_item_free(ASN1_VALUE *val, const ASN1_ITEM *it) { krvn_asn1_item_embed_free(&val, it, 0); }

}  // extern "C"
