// The item printer: an indented, readable rendering of a value of any item,
// walking the descriptors the way the codec does. Types may take over their
// own rendering through their print callbacks or print functions.
//
// Output that is already written stays written when a later write fails;
// the printer only reports the failure.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "runtime/runtime.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

namespace {

constexpr int kIndentChunk = 20;
constexpr char kSpaces[kIndentChunk + 1] = "                    ";
constexpr int kOidTextSize = 80;
// Numbers this wide and wider are shown in hexadecimal.
constexpr int kDecimalBits = 128;

const ASN1_PCTX kDefaultContext = {ASN1_PCTX_FLAGS_SHOW_ABSENT, 0, 0, 0, 0};

bool write_text(BIO *out, const char *s) {
  const size_t n = strlen(s);
  return n == 0 || BIO_write(out, s, static_cast<int>(n)) == static_cast<int>(n);
}

bool write_spaces(BIO *out, int n) {
  while (n > 0) {
    const int piece = n > kIndentChunk ? kIndentChunk : n;
    if (BIO_write(out, kSpaces, piece) != piece) return false;
    n -= piece;
  }
  return true;
}

// "name (struct): " at the indent, with what the context leaves of the two.
bool print_fsname(BIO *out, int indent, const char *fname, const char *sname,
                  const ASN1_PCTX *pctx) {
  if (!write_spaces(out, indent)) return false;
  if ((pctx->flags & ASN1_PCTX_FLAGS_NO_STRUCT_NAME) != 0) sname = nullptr;
  if ((pctx->flags & ASN1_PCTX_FLAGS_NO_FIELD_NAME) != 0) fname = nullptr;
  if (sname == nullptr && fname == nullptr) return true;
  if (fname != nullptr && !write_text(out, fname)) return false;
  if (sname != nullptr) {
    if (fname != nullptr) {
      if (BIO_printf(out, " (%s)", sname) <= 0) return false;
    } else if (!write_text(out, sname)) {
      return false;
    }
  }
  return write_text(out, ": ");
}

// BOOLEAN, NULL and the native-number items keep their value in the slot,
// so the slot of those is read by width, never as a pointer.
int32_t boolean_in_slot(const ASN1_VALUE **fld) {
  int32_t v;
  memcpy(&v, static_cast<const void *>(fld), sizeof v);
  return v;
}

// Decimal below 128 bits, "0x" and hexadecimal digits from there on.
char *integer_text(const ASN1_INTEGER *a) {
  const bool enumerated = (a->type & ~V_ASN1_NEG) == V_ASN1_ENUMERATED;
  BIGNUM *bn = enumerated ? ASN1_ENUMERATED_to_BN(a, nullptr) : ASN1_INTEGER_to_BN(a, nullptr);
  if (bn == nullptr) return nullptr;
  char *text = nullptr;
  if (BN_num_bits(bn) < kDecimalBits) {
    text = BN_bn2dec(bn);
  } else {
    char *hex = BN_bn2hex(bn);
    if (hex != nullptr) {
      const bool neg = hex[0] == '-';
      const char *digits = neg ? hex + 1 : hex;
      const size_t n = strlen(digits);
      text = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(n + 4)));
      if (text != nullptr) {
        char *p = text;
        if (neg) *p++ = '-';
        *p++ = '0';
        *p++ = 'x';
        memcpy(p, digits, n + 1);
      }
      KRVN_free(hex);
    }
  }
  BN_free(bn);
  return text;
}

bool print_integer(BIO *out, const ASN1_INTEGER *a) {
  char *text = integer_text(a);
  if (text == nullptr) return false;
  const bool ok = write_text(out, text);
  KRVN_free(text);
  return ok;
}

bool print_object(BIO *out, const ASN1_OBJECT *obj) {
  // An object without a numeric identifier has no name to show.
  const int nid = OBJ_obj2nid(obj);
  const char *ln = nid != NID_undef ? OBJ_nid2ln(nid) : nullptr;
  if (ln == nullptr) ln = "";
  char oid[kOidTextSize];
  oid[0] = '\0';
  OBJ_obj2txt(oid, sizeof oid, obj, 1);
  return BIO_printf(out, "%s (%s)", ln, oid) > 0;
}

bool print_boolean(BIO *out, int32_t v) {
  if (v == -1) return write_text(out, "BOOL ABSENT");
  return write_text(out, v != 0 ? "TRUE" : "FALSE");
}

bool print_obstring(BIO *out, const ASN1_STRING *str, int indent) {
  if (str->type == V_ASN1_BIT_STRING) {
    if (BIO_printf(out, " (%ld unused bits)\n", static_cast<long>(str->flags & 0x7)) <= 0)
      return false;
  } else if (!write_text(out, "\n")) {
    return false;
  }
  return str->length <= 0 || BIO_dump_indent(out, str->data, str->length, indent + 2) > 0;
}

bool print_item(BIO *out, const ASN1_VALUE **fld, int indent, const ASN1_ITEM *it,
                const char *fname, const char *sname, bool header, const ASN1_PCTX *pctx);

bool print_primitive(BIO *out, const ASN1_VALUE **fld, const ASN1_ITEM *it, int indent,
                     const char *fname, const char *sname, const ASN1_PCTX *pctx) {
  if (!print_fsname(out, indent, fname, sname, pctx)) return false;
  const auto *pf = it->itype == ASN1_ITYPE_PRIMITIVE
                       ? static_cast<const ASN1_PRIMITIVE_FUNCS *>(it->funcs)
                       : nullptr;
  // A print function's negative result is a failed write like any other.
  if (pf != nullptr && pf->prim_print != nullptr)
    return krvn_call(pf->prim_print, out, fld, it, indent, pctx) > 0;

  int utype;
  const char *pname = nullptr;
  if (it->itype == ASN1_ITYPE_MSTRING) {
    utype = reinterpret_cast<const ASN1_STRING *>(*fld)->type & ~V_ASN1_NEG;
  } else {
    utype = it->utype;
  }
  if (utype == V_ASN1_ANY) {
    const auto *any = reinterpret_cast<const ASN1_TYPE *>(*fld);
    utype = any->type;
    fld = const_cast<const ASN1_VALUE **>(&any->value.asn1_value);
    if ((pctx->flags & ASN1_PCTX_FLAGS_NO_ANY_TYPE) == 0) pname = ASN1_tag2str(utype);
  } else if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_TYPE) != 0) {
    pname = ASN1_tag2str(utype);
  }

  if (utype == V_ASN1_NULL) return write_text(out, "NULL\n");
  if (pname != nullptr && (!write_text(out, pname) || !write_text(out, ":"))) return false;

  if (utype == V_ASN1_BOOLEAN) {
    int32_t v = boolean_in_slot(fld);
    if (v == -1) v = it->size;
    return print_boolean(out, v) && write_text(out, "\n");
  }
  // An ANY may hold no value at all.
  if (*fld == nullptr) return write_text(out, "<ABSENT>\n");
  const auto *str = reinterpret_cast<const ASN1_STRING *>(*fld);
  bool ok;
  switch (utype) {
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
      ok = print_integer(out, str);
      break;
    case V_ASN1_UTCTIME:
      ok = ASN1_UTCTIME_print(out, str) > 0;
      break;
    case V_ASN1_GENERALIZEDTIME:
      ok = ASN1_GENERALIZEDTIME_print(out, str) > 0;
      break;
    case V_ASN1_OBJECT:
      ok = print_object(out, reinterpret_cast<const ASN1_OBJECT *>(*fld));
      break;
    case V_ASN1_BIT_STRING:
    case V_ASN1_OCTET_STRING:
      return print_obstring(out, str, indent);
    case V_ASN1_SEQUENCE:
    case V_ASN1_SET:
    case V_ASN1_OTHER:
      return write_text(out, "\n") && ASN1_parse_dump(out, str->data, str->length, indent, 0) > 0;
    default:
      // An empty value prints nothing and is no failure.
      ok = ASN1_STRING_print_ex(out, str, pctx->str_flags) >= 0;
      break;
  }
  return ok && write_text(out, "\n");
}

bool print_template(BIO *out, const ASN1_VALUE **fld, int indent, const ASN1_TEMPLATE *tt,
                    const ASN1_PCTX *pctx) {
  const uint32_t flags = tt->flags;
  // An embedded field is the value record itself, not a slot holding it.
  const ASN1_VALUE *embedded = nullptr;
  if ((flags & ASN1_TFLG_EMBED) != 0) {
    embedded = reinterpret_cast<const ASN1_VALUE *>(fld);
    fld = &embedded;
  }
  const ASN1_ITEM *item = krvn_asn1_template_item(tt);
  const char *sname =
      (pctx->flags & ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME) != 0 ? item->sname : nullptr;
  const char *fname = (pctx->flags & ASN1_PCTX_FLAGS_NO_FIELD_NAME) != 0 ? nullptr : tt->field_name;

  if ((flags & ASN1_TFLG_SK_MASK) == 0)
    return print_item(out, fld, indent, item, fname, sname, true, pctx);

  const auto *stack = reinterpret_cast<const KORVANE_STACK *>(*fld);
  if (fname != nullptr) {
    if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_SSOF) != 0) {
      const char *kind = (flags & ASN1_TFLG_SET_OF) != 0 ? "SET" : "SEQUENCE";
      if (BIO_printf(out, "%*s%s OF %s {\n", indent, "", kind, fname) <= 0) return false;
    } else if (BIO_printf(out, "%*s%s:\n", indent, "", fname) <= 0) {
      return false;
    }
  }
  const int n = stack != nullptr ? KORVANE_sk_num(stack) : 0;
  for (int i = 0; i < n; i++) {
    if (i > 0 && !write_text(out, "\n")) return false;
    const ASN1_VALUE *member = static_cast<const ASN1_VALUE *>(KORVANE_sk_value(stack, i));
    if (!print_item(out, &member, indent + 2, item, nullptr, nullptr, false, pctx)) return false;
  }
  if (n <= 0 &&
      BIO_printf(out, "%*s<%s>\n", indent + 2, "", stack == nullptr ? "ABSENT" : "EMPTY") <= 0)
    return false;
  if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) != 0 && BIO_printf(out, "%*s}\n", indent, "") <= 0)
    return false;
  return true;
}

// Runs a print callback: 0 failure, 1 go on, 2 the callback printed it all.
int print_callback(const ASN1_AUX *aux, int op, const ASN1_VALUE **fld, const ASN1_ITEM *it,
                   ASN1_PRINT_ARG *parg) {
  if (aux == nullptr) return 1;
  if ((aux->flags & ASN1_AFLG_CONST_CB) != 0) {
    if (aux->asn1_const_cb == nullptr) return 1;
    return krvn_call(aux->asn1_const_cb, op, fld, it, static_cast<void *>(parg));
  }
  if (aux->asn1_cb == nullptr) return 1;
  return krvn_call(aux->asn1_cb, op, const_cast<ASN1_VALUE **>(fld), it, static_cast<void *>(parg));
}

bool print_sequence(BIO *out, const ASN1_VALUE **fld, int indent, const ASN1_ITEM *it,
                    const char *fname, const char *sname, bool header, const ASN1_PCTX *pctx) {
  if (header && !print_fsname(out, indent, fname, sname, pctx)) return false;
  if (fname != nullptr || sname != nullptr) {
    const bool braces = (pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) != 0;
    if (!write_text(out, braces ? " {\n" : "\n")) return false;
  }
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  ASN1_PRINT_ARG parg = {out, indent, pctx};
  const int pre = print_callback(aux, ASN1_OP_PRINT_PRE, fld, it, &parg);
  if (pre == 0) return false;
  if (pre == 2) return true;
  for (int32_t i = 0; i < it->tcount; i++) {
    const ASN1_TEMPLATE *tt = krvn_asn1_do_adb(*fld, it->templates + i, 1);
    if (tt == nullptr) return false;
    const ASN1_VALUE **field = krvn_asn1_get_const_field_ptr(fld, tt);
    if (!print_template(out, field, indent + 2, tt, pctx)) return false;
  }
  if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_SEQUENCE) != 0 && BIO_printf(out, "%*s}\n", indent, "") <= 0)
    return false;
  return print_callback(aux, ASN1_OP_PRINT_POST, fld, it, &parg) != 0;
}

bool print_extern(BIO *out, const ASN1_VALUE **fld, int indent, const ASN1_ITEM *it,
                  const char *fname, const char *sname, bool header, const ASN1_PCTX *pctx) {
  if (header && !print_fsname(out, indent, fname, sname, pctx)) return false;
  const auto *ef = static_cast<const ASN1_EXTERN_FUNCS *>(it->funcs);
  if (ef != nullptr && ef->asn1_ex_print != nullptr) {
    const int r = krvn_call(ef->asn1_ex_print, out, fld, indent, "", pctx);
    if (r == 0) return false;
    return r != 2 || write_text(out, "\n");
  }
  return sname == nullptr || BIO_printf(out, ":EXTERNAL TYPE %s\n", sname) > 0;
}

bool print_item(BIO *out, const ASN1_VALUE **fld, int indent, const ASN1_ITEM *it,
                const char *fname, const char *sname, bool header, const ASN1_PCTX *pctx) {
  const bool boolean = it->itype == ASN1_ITYPE_PRIMITIVE && it->utype == V_ASN1_BOOLEAN;
  if (!boolean && *fld == nullptr) {
    if ((pctx->flags & ASN1_PCTX_FLAGS_SHOW_ABSENT) == 0) return true;
    if (header && !print_fsname(out, indent, fname, sname, pctx)) return false;
    return write_text(out, "<ABSENT>\n");
  }
  switch (it->itype) {
    case ASN1_ITYPE_PRIMITIVE:
      if (it->templates != nullptr) return print_template(out, fld, indent, it->templates, pctx);
      return print_primitive(out, fld, it, indent, fname, sname, pctx);
    case ASN1_ITYPE_MSTRING:
      return print_primitive(out, fld, it, indent, fname, sname, pctx);
    case ASN1_ITYPE_EXTERN:
      return print_extern(out, fld, indent, it, fname, sname, header, pctx);
    case ASN1_ITYPE_CHOICE: {
      const int sel = krvn_asn1_get_choice_selector_const(fld, it);
      if (sel < 0 || sel >= it->tcount)
        return BIO_printf(out, "ERROR: selector [%d] invalid\n", sel) > 0;
      const ASN1_TEMPLATE *tt = it->templates + sel;
      return print_template(out, krvn_asn1_get_const_field_ptr(fld, tt), indent, tt, pctx);
    }
    case ASN1_ITYPE_SEQUENCE:
    case ASN1_ITYPE_NDEF_SEQUENCE:
      return print_sequence(out, fld, indent, it, fname, sname, header, pctx);
    default:
      BIO_printf(out, "Unprocessed type %d\n", static_cast<int>(it->itype));
      return false;
  }
}

}  // namespace

extern "C" {

int ASN1_item_print(BIO *out, const ASN1_VALUE *ifld, int indent, const ASN1_ITEM *it,
                    const ASN1_PCTX *pctx) {
  if (pctx == nullptr) pctx = &kDefaultContext;
  const char *sname =
      (pctx->flags & ASN1_PCTX_FLAGS_NO_STRUCT_NAME) != 0 ? nullptr : it->sname;
  return print_item(out, &ifld, indent, it, nullptr, sname, true, pctx) ? 1 : 0;
}

}  // extern "C"
