/*
 * Writes a decoded value as text by recursing over its item. dec_render chooses by item type and
 * passes each field's address to render_template, which unwraps embedded and stack fields and
 * calls dec_render again with the field's item. Values travel as slot addresses because a BOOLEAN
 * sits in the slot itself, where other values have a pointer.
 */
#include "dec_render.h"

#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/stack.h"
#include "tests/support/kat_file.h"

namespace {

std::string render_string(const ASN1_STRING *s) {
  if (s == nullptr) return "-";
  std::string out = std::to_string(s->type) + ":" +
                    qtest::hex(s->data, static_cast<size_t>(s->length));
  // Higher flag bits are left out of the text; the low four print in decimal, so 0x0b gives "/11".
  if (s->type == V_ASN1_BIT_STRING) out += "/" + std::to_string(s->flags & 0xf);
  return out;
}

std::string render_object(const ASN1_OBJECT *o) {
  if (o == nullptr) return "-";
  return "O:" + qtest::hex(o->data, static_cast<size_t>(o->length));
}

std::string render_any(const ASN1_TYPE *t) {
  if (t == nullptr) return "-";
  std::string inner;
  switch (t->type) {
    case V_ASN1_BOOLEAN:
      inner = "1:" + std::to_string(t->value.boolean);
      break;
    case V_ASN1_NULL:
      // A pointer left behind in a NULL shows up as "ANY(5:junk)" rather than being followed.
      inner = t->value.ptr == nullptr ? "5:" : "5:junk";
      break;
    case V_ASN1_OBJECT:
      inner = render_object(t->value.object);
      break;
    default:
      // The number printed here is the string's own type, not t->type.
      inner = render_string(t->value.asn1_string);
  }
  return "ANY(" + inner + ")";
}

std::string render_template(ASN1_VALUE **pval, const ASN1_TEMPLATE *tt) {
  const ASN1_ITEM *item = tt->item();
  if ((tt->flags & ASN1_TFLG_EMBED) != 0) {
    // An embedded field is the record itself, so a local pointer supplies the level of indirection
    // dec_render expects.
    ASN1_VALUE *h = reinterpret_cast<ASN1_VALUE *>(pval);
    return dec_render(&h, item);
  }
  if ((tt->flags & ASN1_TFLG_SK_MASK) != 0) {
    auto *sk = reinterpret_cast<KORVANE_STACK *>(*pval);
    if (sk == nullptr) return "-";
    std::string out = "[";
    for (int i = 0; i < KORVANE_sk_num(sk); i++) {
      ASN1_VALUE *m = static_cast<ASN1_VALUE *>(KORVANE_sk_value(sk, i));
      if (i != 0) out += ",";
      out += dec_render(&m, item);
    }
    return out + "]";
  }
  return dec_render(pval, item);
}

}  // namespace

std::string dec_render(ASN1_VALUE **pval, const ASN1_ITEM *it) {
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      // Such an item wraps one template, and the slot is already the field, so no offset is
      // applied.
      if (it->templates != nullptr) return render_template(pval, it->templates);
      switch (it->utype) {
        case V_ASN1_BOOLEAN: {
          int32_t v;
          // Copies just the four bytes of the BOOLEAN, since the slot may be no wider than that;
          // -1 means absent.
          std::memcpy(&v, pval, sizeof v);
          return v == -1 ? "-" : "B:" + std::to_string(v);
        }
        case V_ASN1_NULL:
          return *pval == nullptr ? "-" : "NULL";
        case V_ASN1_OBJECT:
          return render_object(reinterpret_cast<ASN1_OBJECT *>(*pval));
        case V_ASN1_ANY:
          return render_any(reinterpret_cast<ASN1_TYPE *>(*pval));
        default:
          return render_string(reinterpret_cast<ASN1_STRING *>(*pval));
      }
    case ASN1_ITYPE_MSTRING:
      return render_string(reinterpret_cast<ASN1_STRING *>(*pval));
    case ASN1_ITYPE_CHOICE: {
      if (*pval == nullptr) return "-";
      const int sel = krvn_asn1_get_choice_selector(pval, it);
      // The selector indexes the templates, so it is checked before use.
      if (sel < 0 || sel >= it->tcount) return "<>";
      const ASN1_TEMPLATE *tt = it->templates + sel;
      return std::string("<") + tt->field_name + "=" +
             render_template(krvn_asn1_get_field_ptr(pval, tt), tt) + ">";
    }
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE: {
      if (*pval == nullptr) return "-";
      std::string out = "{";
      for (int i = 0; i < it->tcount; i++) {
        // The template may depend on another field's value, so name, address and item must come
        // from the one returned here.
        const ASN1_TEMPLATE *tt = krvn_asn1_do_adb(*pval, it->templates + i, 0);
        if (i != 0) out += ",";
        if (tt == nullptr) {
          out += it->templates[i].field_name + std::string("=?");
          continue;
        }
        out += tt->field_name + std::string("=") +
               render_template(krvn_asn1_get_field_ptr(pval, tt), tt);
      }
      return out + "}";
    }
    default:
      // Extern items end here; the tests render an EXT value through PAIR_it() instead.
      return "?";
  }
}
