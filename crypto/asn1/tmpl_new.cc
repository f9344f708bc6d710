// Creating a value of any item with every mandatory part in place, by
// walking the item descriptor. OPTIONAL fields are not created but put in
// their "absent" state, which for some primitives is not an empty handle.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

// A BOOLEAN's value slot is the 32-bit field itself, narrower than a
// pointer on a 64-bit host: only those four bytes may be written.
void store_boolean(ASN1_VALUE **pval, int32_t v) { memcpy(pval, &v, sizeof v); }

void template_clear(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt);

void item_clear(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  switch (it->itype) {
    case ASN1_ITYPE_EXTERN: {
      const ASN1_EXTERN_FUNCS *ef = static_cast<const ASN1_EXTERN_FUNCS *>(it->funcs);
      if (ef != nullptr && ef->asn1_ex_clear != nullptr)
        krvn_call(ef->asn1_ex_clear, pval, it);
      else
        *pval = nullptr;
      return;
    }
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        template_clear(pval, it->templates);
        return;
      }
      [[fallthrough]];
    case ASN1_ITYPE_MSTRING: {
      const ASN1_PRIMITIVE_FUNCS *pf = static_cast<const ASN1_PRIMITIVE_FUNCS *>(it->funcs);
      if (pf != nullptr) {
        if (pf->prim_clear != nullptr)
          krvn_call(pf->prim_clear, pval, it);
        else
          *pval = nullptr;
      } else if (it->itype == ASN1_ITYPE_PRIMITIVE && it->utype == V_ASN1_BOOLEAN) {
        store_boolean(pval, it->size);
      } else {
        *pval = nullptr;
      }
      return;
    }
    default:
      *pval = nullptr;
      return;
  }
}

void template_clear(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt) {
  if ((tt->flags & (ASN1_TFLG_ADB_MASK | ASN1_TFLG_SK_MASK)) != 0)
    *pval = nullptr;
  else
    item_clear(pval, krvn_asn1_template_item(tt));
}

int primitive_new(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed) {
  const ASN1_PRIMITIVE_FUNCS *pf = static_cast<const ASN1_PRIMITIVE_FUNCS *>(it->funcs);
  if (pf != nullptr) {
    if (embed != 0) {
      if (pf->prim_clear != nullptr) {
        krvn_call(pf->prim_clear, pval, it);
        return 1;
      }
    } else if (pf->prim_new != nullptr) {
      return krvn_call(pf->prim_new, pval, it);
    }
  }

  const bool mstring = it->itype == ASN1_ITYPE_MSTRING;
  const int32_t utype = mstring ? -1 : it->utype;
  switch (utype) {
    case V_ASN1_OBJECT:
      *pval = reinterpret_cast<ASN1_VALUE *>(OBJ_nid2obj(0));
      break;
    case V_ASN1_BOOLEAN:
      // The default is a value, not a handle: FALSE (0) is as good a
      // start as TRUE.
      store_boolean(pval, it->size);
      return 1;
    case V_ASN1_NULL:
      *pval = reinterpret_cast<ASN1_VALUE *>(static_cast<uintptr_t>(1));
      break;
    case V_ASN1_ANY: {
      ASN1_TYPE *typ = static_cast<ASN1_TYPE *>(KRVN_zalloc(sizeof(ASN1_TYPE)));
      if (typ == nullptr) return 0;
      typ->value.ptr = nullptr;
      typ->type = -1;
      *pval = reinterpret_cast<ASN1_VALUE *>(typ);
      break;
    }
    default: {
      ASN1_STRING *str;
      if (embed != 0) {
        str = reinterpret_cast<ASN1_STRING *>(*pval);
        memset(str, 0, sizeof *str);
        str->type = utype;
        str->flags = ASN1_STRING_FLAG_EMBED;
      } else {
        str = ASN1_STRING_type_new(utype);
        *pval = reinterpret_cast<ASN1_VALUE *>(str);
      }
      if (str != nullptr && mstring) str->flags |= ASN1_STRING_FLAG_MSTRING;
      break;
    }
  }
  return *pval != nullptr ? 1 : 0;
}

// How constructing one item ended; the item level records the reason, so
// that it names the codec's entry rather than a helper.
enum class Built {
  kDone,
  kAuxError,   // an item callback refused
  kAsn1Error,  // a part failed: "ASN1 lib"
  kQuiet,      // the record was not allocated: nothing to add
};

Built of_result(int ok) { return ok != 0 ? Built::kDone : Built::kAsn1Error; }

// The record of a SEQUENCE or CHOICE: in place when embedded, else fresh.
bool make_record(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed) {
  if (it->size <= 0) {
    if (embed == 0) *pval = nullptr;
    return false;
  }
  const uint32_t size = static_cast<uint32_t>(it->size);
  if (embed != 0) {
    memset(*pval, 0, size);
    return true;
  }
  *pval = static_cast<ASN1_VALUE *>(KRVN_zalloc(size));
  return *pval != nullptr;
}

// NEW_POST refusing undoes the whole value.
Built finish(ASN1_aux_cb *cb, ASN1_VALUE **pval, const ASN1_ITEM *it, int embed) {
  if (cb == nullptr || krvn_call(cb, ASN1_OP_NEW_POST, pval, it, nullptr) != 0) return Built::kDone;
  krvn_asn1_item_embed_free(pval, it, embed);
  return Built::kAuxError;
}

// NEW_PRE, then the record; `handled` is set when NEW_PRE made the value.
Built start(ASN1_aux_cb *cb, ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, bool *handled) {
  *handled = false;
  if (cb != nullptr) {
    const int pre = krvn_call(cb, ASN1_OP_NEW_PRE, pval, it, nullptr);
    if (pre == 0) return Built::kAuxError;
    if (pre == 2) {
      *handled = true;
      return Built::kDone;
    }
  }
  return make_record(pval, it, embed) ? Built::kDone : Built::kQuiet;
}

Built new_sequence(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, ASN1_aux_cb *cb,
                   KRVN_LIB_CTX *libctx, const char *propq) {
  bool handled;
  const Built b = start(cb, pval, it, embed, &handled);
  if (b != Built::kDone || handled) return b;
  if (krvn_asn1_do_lock(pval, 0, it) < 0) {
    if (embed == 0) {
      KRVN_free(*pval);
      *pval = nullptr;
    }
    return Built::kAsn1Error;
  }
  krvn_asn1_enc_init(pval, it);
  for (int32_t i = 0; i < it->tcount; i++) {
    const ASN1_TEMPLATE *tt = &it->templates[i];
    if (asn1_template_new(krvn_asn1_get_field_ptr(pval, tt), tt, libctx, propq) == 0) {
      krvn_asn1_item_embed_free(pval, it, embed);
      return Built::kAsn1Error;
    }
  }
  return finish(cb, pval, it, embed);
}

Built new_choice(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, ASN1_aux_cb *cb) {
  bool handled;
  const Built b = start(cb, pval, it, embed, &handled);
  if (b != Built::kDone || handled) return b;
  krvn_asn1_set_choice_selector(pval, -1, it);
  return finish(cb, pval, it, embed);
}

}  // namespace

extern "C" {

int asn1_item_embed_new(ASN1_VALUE **pval, const ASN1_ITEM *it, int embed, KRVN_LIB_CTX *libctx,
                        const char *propq) {
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  ASN1_aux_cb *cb = aux != nullptr ? aux->asn1_cb : nullptr;
  Built b = Built::kDone;

  switch (it->itype) {
    case ASN1_ITYPE_EXTERN: {
      const ASN1_EXTERN_FUNCS *ef = static_cast<const ASN1_EXTERN_FUNCS *>(it->funcs);
      if (ef == nullptr) break;
      if (ef->asn1_ex_new_ex != nullptr)
        b = of_result(krvn_call(ef->asn1_ex_new_ex, pval, it, libctx, propq));
      else if (ef->asn1_ex_new != nullptr)
        b = of_result(krvn_call(ef->asn1_ex_new, pval, it));
      break;
    }
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) {
        b = of_result(asn1_template_new(pval, it->templates, libctx, propq));
        break;
      }
      [[fallthrough]];
    case ASN1_ITYPE_MSTRING:
      b = of_result(primitive_new(pval, it, embed));
      break;
    case ASN1_ITYPE_CHOICE:
      b = new_choice(pval, it, embed, cb);
      break;
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      b = new_sequence(pval, it, embed, cb, libctx, propq);
      break;
    default:
      break;
  }
  switch (b) {
    case Built::kDone:
      return 1;
    case Built::kAuxError:
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ASN1_R_AUX_ERROR, 0);
    case Built::kAsn1Error:
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_ASN1_LIB, 0);
    case Built::kQuiet:
      break;
  }
  return 0;
}

int asn1_template_new(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt, KRVN_LIB_CTX *libctx,
                      const char *propq) {
  const int embed = (tt->flags & ASN1_TFLG_EMBED) != 0 ? 1 : 0;
  // An embedded field is the record itself: its address is the handle.
  ASN1_VALUE *tval;
  if (embed != 0) {
    tval = reinterpret_cast<ASN1_VALUE *>(pval);
    pval = &tval;
  }
  if ((tt->flags & ASN1_TFLG_OPTIONAL) != 0) {
    template_clear(pval, tt);
    return 1;
  }
  if ((tt->flags & ASN1_TFLG_ADB_MASK) != 0) {
    *pval = nullptr;
    return 1;
  }
  if ((tt->flags & ASN1_TFLG_SK_MASK) != 0) {
    KORVANE_STACK *sk = KORVANE_sk_new_null();
    KRVN_RAISE_RETURN_IF(sk == nullptr, ERR_LIB_ASN1, ERR_R_CRYPTO_LIB, 0);
    *pval = reinterpret_cast<ASN1_VALUE *>(sk);
    return 1;
  }
  return asn1_item_embed_new(pval, krvn_asn1_template_item(tt), embed, libctx, propq);
}

int krvn_asn1_item_ex_new_intern(ASN1_VALUE **pval, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                                 const char *propq) {
  return asn1_item_embed_new(pval, it, 0, libctx, propq);
}

int ASN1_item_ex_new(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  return asn1_item_embed_new(pval, it, 0, nullptr, nullptr);
}

ASN1_VALUE *ASN1_item_new_ex(const ASN1_ITEM *it, KRVN_LIB_CTX *libctx, const char *propq) {
  ASN1_VALUE *ret = nullptr;
  if (asn1_item_embed_new(&ret, it, 0, libctx, propq) <= 0) return nullptr;
  return ret;
}

ASN1_VALUE *ASN1_item_new(const ASN1_ITEM *it) { return ASN1_item_new_ex(it, nullptr, nullptr); }

}  // extern "C"
