// The certificate dump, the signature line and value shared by every
// dump, the trust settings and the identifier hashes OCSP responders use.
#include <cstring>

#include "crypto/x509/x509_print_local.h"
#include "include/internal/asn1_hex_print.h"
#include "include/internal/asn1_method.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace krvn::x509print {

NameLayout name_layout(unsigned long nmflags) {
  if ((nmflags & XN_FLAG_SEP_MASK) == XN_FLAG_SEP_MULTILINE) return {'\n', 12};
  return {' ', 0};
}

bool name_line(BIO *bp, const char *label, const X509_NAME *name, unsigned long nmflags) {
  const NameLayout layout = name_layout(nmflags);
  if (BIO_printf(bp, "%s%c", label, layout.sep) <= 0) return false;
  const int r = X509_NAME_print_ex(bp, name, layout.indent, nmflags);
  if (nmflags == XN_FLAG_COMPAT ? r < 1 : r < 0) return false;
  return BIO_write(bp, "\n", 1) > 0;
}

bool pubkey_block(BIO *bp, const X509_PUBKEY *key) {
  ASN1_OBJECT *alg = nullptr;
  X509_PUBKEY_get0_parts(&alg, nullptr, nullptr, nullptr, key);
  if (BIO_printf(bp, "        Subject Public Key Info:\n") <= 0) return false;
  if (BIO_printf(bp, "%12sPublic Key Algorithm: ", "") <= 0) return false;
  if (i2a_ASN1_OBJECT(bp, alg) <= 0) return false;
  if (BIO_puts(bp, "\n") <= 0) return false;
  const EVP_PKEY *pkey = X509_PUBKEY_get0(key);
  if (pkey == nullptr) {
    BIO_printf(bp, "%12sUnable to load Public Key\n", "");
    ERR_print_errors(bp);
    return true;
  }
  return EVP_PKEY_print_public(bp, pkey, 16, nullptr) > 0;
}

bool is_text_value(int type) {
  switch (type) {
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING:
      return true;
    default:
      return false;
  }
}

}  // namespace krvn::x509print

namespace {

namespace xp = krvn::x509print;

bool print_serial(BIO *bp, const ASN1_INTEGER *bs) {
  if (BIO_puts(bp, "        Serial Number:") <= 0) return false;
  const bool neg = bs->type == V_ASN1_NEG_INTEGER;
  if (bs->length <= 4) {
    ERR_set_mark();
    const long l = ASN1_INTEGER_get(bs);
    ERR_pop_to_mark();
    if (l != -1) {
      const unsigned long mag = l < 0 ? 0UL - static_cast<unsigned long>(l) : static_cast<unsigned long>(l);
      const char *sign = neg ? "-" : "";
      return BIO_printf(bp, " %s%lu (%s0x%lx)\n", sign, mag, sign, mag) > 0;
    }
  }
  if (BIO_printf(bp, "\n%12s%s", "", neg ? " (Negative)" : "") <= 0) return false;
  for (int i = 0; i < bs->length; ++i)
    if (BIO_printf(bp, "%02x%c", bs->data[i], i + 1 == bs->length ? '\n' : ':') <= 0) return false;
  return true;
}

bool print_uses(BIO *bp, const KORVANE_STACK_OF(ASN1_OBJECT) *uses, const char *title, const char *none,
                int indent) {
  if (uses == nullptr || sk_ASN1_OBJECT_num(uses) == 0) return BIO_printf(bp, "%*s%s\n", indent, "", none) > 0;
  if (BIO_printf(bp, "%*s%s\n%*s", indent, "", title, indent + 2, "") <= 0) return false;
  for (int i = 0; i < sk_ASN1_OBJECT_num(uses); ++i) {
    char text[80];
    OBJ_obj2txt(text, sizeof(text), sk_ASN1_OBJECT_value(uses, i), 0);
    if (BIO_printf(bp, "%s%s", i == 0 ? "" : ", ", text) <= 0) return false;
  }
  return BIO_puts(bp, "\n") > 0;
}

// The SHA-1 of len bytes in upper-case hexadecimal.
bool print_sha1(BIO *bp, const EVP_MD *sha1, const unsigned char *data, size_t len) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  if (!EVP_Digest(data, len, md, &mdlen, sha1, nullptr)) return false;
  for (unsigned int i = 0; i < mdlen; ++i)
    if (BIO_printf(bp, "%02X", md[i]) <= 0) return false;
  return true;
}

bool print_cert(BIO *bp, X509 *x, unsigned long nmflags, unsigned long cflag) {
  const X509_CINF &ci = x->cert_info;
  if ((cflag & X509_FLAG_NO_HEADER) == 0 && BIO_puts(bp, "Certificate:\n    Data:\n") <= 0) return false;
  if ((cflag & X509_FLAG_NO_VERSION) == 0) {
    const long v = X509_get_version(x);
    const int r = v >= 0 && v <= 2 ? BIO_printf(bp, "%8sVersion: %ld (0x%lx)\n", "", v + 1, v)
                                   : BIO_printf(bp, "%8sVersion: Unknown (%ld)\n", "", v);
    if (r <= 0) return false;
  }
  if ((cflag & X509_FLAG_NO_SERIAL) == 0 && !print_serial(bp, &ci.serialNumber)) return false;
  if ((cflag & X509_FLAG_NO_SIGNAME) == 0) {
    if (BIO_puts(bp, "    ") <= 0 || X509_signature_print(bp, &ci.signature, nullptr) <= 0) return false;
  }
  if ((cflag & X509_FLAG_NO_ISSUER) == 0 && !xp::name_line(bp, "        Issuer:", ci.issuer, nmflags)) return false;
  if ((cflag & X509_FLAG_NO_VALIDITY) == 0) {
    if (BIO_puts(bp, "        Validity\n            Not Before: ") <= 0 ||
        ASN1_TIME_print_ex(bp, ci.validity.notBefore, 0) <= 0 || BIO_puts(bp, "\n            Not After : ") <= 0 ||
        ASN1_TIME_print_ex(bp, ci.validity.notAfter, 0) <= 0 || BIO_puts(bp, "\n") <= 0)
      return false;
  }
  if ((cflag & X509_FLAG_NO_SUBJECT) == 0 && !xp::name_line(bp, "        Subject:", ci.subject, nmflags))
    return false;
  if ((cflag & X509_FLAG_NO_PUBKEY) == 0 && !xp::pubkey_block(bp, ci.key)) return false;
  if ((cflag & X509_FLAG_NO_IDS) == 0) {
    if (ci.issuerUID != nullptr && (BIO_printf(bp, "%8sIssuer Unique ID: ", "") <= 0 ||
                                    X509_signature_hex_dump(bp, ci.issuerUID, 12) <= 0))
      return false;
    if (ci.subjectUID != nullptr && (BIO_printf(bp, "%8sSubject Unique ID: ", "") <= 0 ||
                                     X509_signature_hex_dump(bp, ci.subjectUID, 12) <= 0))
      return false;
  }
  if ((cflag & X509_FLAG_NO_EXTENSIONS) == 0 &&
      X509V3_print_extension_list(bp, "X509v3 extensions", ci.extensions, cflag, 8) <= 0)
    return false;
  if ((cflag & X509_FLAG_NO_SIGDUMP) == 0 && X509_signature_print(bp, &x->sig_alg, &x->signature) <= 0)
    return false;
  if ((cflag & X509_FLAG_NO_AUX) == 0 && X509_aux_print(bp, x, 0) <= 0) return false;
  return true;
}

}  // namespace

extern "C" {

int X509_signature_print(BIO *bp, const X509_ALGOR *sigalg, const ASN1_STRING *sig) {
  if (BIO_printf(bp, "%*sSignature Algorithm: ", 4, "") <= 0) return 0;
  if (i2a_ASN1_OBJECT(bp, sigalg->algorithm) <= 0) return 0;
  if (sig != nullptr && BIO_printf(bp, "\n%*sSignature Value:", 4, "") <= 0) return 0;
  int pknid = NID_undef;
  if (OBJ_find_sigid_algs(OBJ_obj2nid(sigalg->algorithm), nullptr, &pknid) != 0) {
    const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, pknid);
    if (ameth != nullptr && ameth->sig_print != nullptr) return krvn_call(ameth->sig_print, bp, sigalg, sig, 8, nullptr);
  }
  if (BIO_puts(bp, "\n") <= 0) return 0;
  return sig != nullptr ? X509_signature_hex_dump(bp, sig, 8) : 1;
}

int X509_aux_print(BIO *out, X509 *x, int indent) {
  if (x->aux == nullptr) return 1;
  KORVANE_STACK_OF(ASN1_OBJECT) *trust = X509_get0_trust_objects(x);
  KORVANE_STACK_OF(ASN1_OBJECT) *reject = X509_get0_reject_objects(x);
  print_uses(out, trust, "Trusted Uses:", "No Trusted Uses.", indent);
  print_uses(out, reject, "Rejected Uses:", "No Rejected Uses.", indent);
  int len = 0;
  const unsigned char *alias = X509_alias_get0(x, &len);
  if (alias != nullptr) BIO_printf(out, "%*sAlias: %.*s\n", indent, "", len, alias);
  const unsigned char *keyid = X509_keyid_get0(x, &len);
  if (keyid != nullptr) {
    BIO_printf(out, "%*sKey Id: ", indent, "");
    for (int i = 0; i < len; ++i) BIO_printf(out, "%s%02X", i == 0 ? "" : ":", keyid[i]);
    BIO_write(out, "\n", 1);
  }
  return 1;
}

int X509_ocspid_print(BIO *bp, X509 *x) {
  if (bp == nullptr || x == nullptr) return 0;
  unsigned char *der = nullptr;
  const int der_len = i2d_X509_NAME(X509_get0_subject_name(x), &der);
  EVP_MD *sha1 = der_len > 0 ? EVP_MD_fetch(x->libctx, "SHA1", x->propq) : nullptr;
  const ASN1_BIT_STRING *keybits = X509_get0_pubkey_bits(x);
  const bool ok = sha1 != nullptr && keybits != nullptr && BIO_puts(bp, "        Subject OCSP hash: ") > 0 &&
                  print_sha1(bp, sha1, der, static_cast<size_t>(der_len)) &&
                  BIO_puts(bp, "\n        Public key OCSP hash: ") > 0 &&
                  print_sha1(bp, sha1, keybits->data, static_cast<size_t>(keybits->length)) &&
                  BIO_puts(bp, "\n") > 0;
  EVP_MD_free(sha1);
  KRVN_free(der);
  return ok ? 1 : 0;
}

int X509_print_ex(BIO *bp, X509 *x, unsigned long nmflags, unsigned long cflag) {
  return print_cert(bp, x, nmflags, cflag) ? 1 : 0;
}

int X509_print(BIO *bp, X509 *x) { return X509_print_ex(bp, x, XN_FLAG_COMPAT, X509_FLAG_COMPAT); }

}  // extern "C"
