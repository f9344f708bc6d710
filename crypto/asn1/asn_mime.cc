// Writing S/MIME: the opaque form (a Base64 body under pkcs7-mime headers),
// the clear-signed multipart form, PEM-style armour around a streamed
// object, and the line-end canonicaliser every signed content passes
// through. The object is reached only through its item, so the message
// types of later modules plug in by their streaming callbacks.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/asn_mime_local.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace krvn::mime {

// Writes a message object as S/MIME or PEM text and brings its content to the required line ends.
// SMIME_write_ASN1_ex picks the multipart form when the content is detached and present, and the
// single Base64 body otherwise. Both forms, and the PEM writer, send the object through
// b64_write_asn1 and i2d_ASN1_bio_stream; content is drawn through SMIME_crlf_copy, which uses
// strip_eol line by line unless the input is binary. Filters are pushed on the caller's stream for
// one step and removed afterwards, so that stream stays the caller's. In the multipart form the
// content must go out before the signature, which is completed from it.
bool strip_eol(const char *line, int *len, int flags) {
  int n = *len;
  // Binary content loses at most one line end, and only of the exact kind asked for: without the
  // CRLF option "a\r\n" becomes "a\r", and with it a lone "\n" is kept.
  if ((flags & SMIME_BINARY) != 0) {
    if ((flags & SMIME_CRLFEOL) != 0) {
      if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
        *len = n - 2;
        return true;
      }
      return false;
    }
    if (n >= 1 && line[n - 1] == '\n') {
      *len = n - 1;
      return true;
    }
    return false;
  }
  bool eol = false;
  // Text loses its whole trailing run of CR and LF. With SMIME_ASCIICRLF, blanks in front of the
  // line end go too: "ab \r\n" shrinks to 2 bytes, but to 3 without the flag. Blanks at the end of
  // a piece that has no LF are kept.
  for (; n > 0; --n) {
    const char c = line[n - 1];
    if (c == '\n') {
      eol = true;
    } else if (c == '\r') {
    } else if ((flags & SMIME_ASCIICRLF) != 0 && eol && (c == ' ' || c == '\t')) {
    } else {
      break;
    }
  }
  *len = n;
  return eol;
}

}  // namespace krvn::mime

namespace {

using krvn::mime::kLineSize;

// Object numbers of the digests and content types the headers name.
constexpr int kNidMd5 = 4, kNidSha1 = 64, kNidSha256 = 672, kNidSha384 = 673, kNidSha512 = 674;
constexpr int kNidGost94 = 809, kNidGost12_256 = 982, kNidGost12_512 = 983;
constexpr int kNidSigned = 22, kNidEnveloped = 23, kNidReceipt = 204, kNidCompressed = 786;
constexpr int kNidAuthEnveloped = 1059;

const char *eol_of(int flags) { return (flags & SMIME_CRLFEOL) != 0 ? "\r\n" : "\n"; }
const char *prefix_of(int flags) {
  return (flags & SMIME_OLDMIME) != 0 ? "application/x-pkcs7-" : "application/pkcs7-";
}

// Pops and frees every filter from `head` down to (not including) `out`.
void free_filters_down_to(BIO *head, BIO *out) {
  // BIO_pop returns the next stream in the chain, so it has to run before the free. A null head is
  // accepted and does nothing.
  while (head != nullptr && head != out) {
    BIO *next = BIO_pop(head);
    BIO_free(head);
    head = next;
  }
}

int b64_write_asn1(BIO *out, ASN1_VALUE *val, BIO *in, int flags, const ASN1_ITEM *it) {
  BIO *b64 = BIO_new(BIO_f_base64());
  KRVN_RAISE_RETURN_IF(b64 == nullptr, ERR_LIB_ASN1, ERR_R_BIO_LIB, 0);
  // From here out names the Base64 filter, not the caller's stream. The flush pushes out a last
  // group of fewer than three bytes, and popping before the free leaves the caller's stream
  // unlinked and alive.
  out = BIO_push(b64, out);
  const int r = i2d_ASN1_bio_stream(out, val, in, flags, it);
  (void)BIO_flush(out);
  BIO_pop(out);
  BIO_free(b64);
  return r;
}

// The MIC algorithm names of the digests, for the multipart header. A
// digest's own control answers first; the fixed names are the fall-back.
int write_micalg(BIO *out, const KORVANE_STACK_OF(X509_ALGOR) *mdalgs) {
  bool have_unknown = false;
  bool write_comma = false;
  for (int i = 0; i < sk_X509_ALGOR_num(mdalgs); ++i) {
    if (write_comma) BIO_write(out, ",", 1);
    write_comma = true;
    const int nid = OBJ_obj2nid(sk_X509_ALGOR_value(mdalgs, i)->algorithm);
    const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(nid));
    auto *ctrl = md != nullptr ? EVP_MD_meth_get_ctrl(md) : nullptr;
    if (ctrl != nullptr) {
      char *name = nullptr;
      const int rv = krvn_call(ctrl, static_cast<EVP_MD_CTX *>(nullptr), EVP_MD_CTRL_MICALG, 0,
                               static_cast<void *>(&name));
      if (rv > 0) {
        BIO_puts(out, name);
        KRVN_free(name);
        continue;
      }
      // A result of -2 means the digest does not know this control, so the fixed names below are
      // tried. Other results that are not positive fail the header.
      if (rv != -2) return 0;
    }
    switch (nid) {
      case kNidSha1:
        BIO_puts(out, "sha1");
        break;
      case kNidMd5:
        BIO_puts(out, "md5");
        break;
      case kNidSha256:
        BIO_puts(out, "sha-256");
        break;
      case kNidSha384:
        BIO_puts(out, "sha-384");
        break;
      case kNidSha512:
        BIO_puts(out, "sha-512");
        break;
      case kNidGost94:
        BIO_puts(out, "gostr3411-94");
        // The GOST names end the list at once; digests after them are not written.
        return 1;
      case kNidGost12_256:
        BIO_puts(out, "gostr3411-2012-256");
        return 1;
      case kNidGost12_512:
        BIO_puts(out, "gostr3411-2012-512");
        return 1;
      default:
        // "unknown" is written once. The comma for a repeat is already out, so the next entry must
        // not add another: two unknown digests followed by SHA-1 give "unknown,sha1".
        if (have_unknown) {
          write_comma = false;
        } else {
          BIO_puts(out, "unknown");
          have_unknown = true;
        }
        break;
    }
  }
  return 1;
}

// The content part of the clear-signed form: through the item's digesting
// filters, which the detached-post step turns into the signature.
int output_data(BIO *out, BIO *data, ASN1_VALUE *val, int flags, const ASN1_ITEM *it) {
  // With SMIME_REUSE_DIGEST the content is only copied; no digest filters are set up and the
  // item's callback is not involved.
  if ((flags & SMIME_REUSE_DIGEST) != 0) return SMIME_crlf_copy(data, out, flags);
  const ASN1_AUX *aux = krvn_asn1_item_aux(it);
  KRVN_RAISE_RETURN_IF(aux == nullptr || aux->asn1_cb == nullptr, ERR_LIB_ASN1,
                       ASN1_R_STREAMING_NOT_SUPPORTED, 0);
  ASN1_STREAM_ARG sarg = {out, nullptr, nullptr};
  // The pre step supplies the filter chain in sarg.ndef_bio. The post step runs even when the copy
  // failed, and it must come before the chain is freed because it gets the same sarg.
  if (krvn_call(aux->asn1_cb, ASN1_OP_DETACHED_PRE, &val, it, static_cast<void *>(&sarg)) <= 0) return 0;
  int ok = SMIME_crlf_copy(data, sarg.ndef_bio, flags);
  if (krvn_call(aux->asn1_cb, ASN1_OP_DETACHED_POST, &val, it, static_cast<void *>(&sarg)) <= 0) ok = 0;
  free_filters_down_to(sarg.ndef_bio, out);
  return ok;
}

int write_signed(BIO *bio, ASN1_VALUE *val, BIO *data, int flags, const KORVANE_STACK_OF(X509_ALGOR) *mdalgs,
                 const ASN1_ITEM *it, KRVN_LIB_CTX *libctx) {
  const char *e = eol_of(flags);
  const char *p = prefix_of(flags);
  unsigned char rnd[32];
  if (RAND_bytes_ex(libctx, rnd, sizeof(rnd), 0) <= 0) return 0;
  char bound[33];
  // Each random byte gives one hex digit from its low four bits, so 0x5A becomes "A" and the 32
  // digits carry 128 random bits. The header names the boundary with four dashes in front;
  // delimiter lines have six, as MIME puts two more before the boundary.
  for (int i = 0; i < 32; ++i) bound[i] = "0123456789ABCDEF"[rnd[i] & 0xf];
  bound[32] = '\0';
  // Every write is checked: a message cut short must not report success.
  bool ok = BIO_printf(bio, "MIME-Version: 1.0%s", e) > 0 && BIO_puts(bio, "Content-Type: multipart/signed;") > 0 &&
            BIO_printf(bio, " protocol=\"%ssignature\";", p) > 0 && BIO_puts(bio, " micalg=\"") > 0 &&
            write_micalg(bio, mdalgs) > 0 && BIO_printf(bio, "\"; boundary=\"----%s\"%s%s", bound, e, e) > 0 &&
            BIO_printf(bio, "This is an S/MIME signed message%s%s", e, e) > 0 &&
            BIO_printf(bio, "------%s%s", bound, e) > 0;
  ok = ok && output_data(bio, data, val, flags, it) > 0;
  // The line end in front of the delimiter belongs to the delimiter under the MIME rules, so it is
  // not part of the signed content.
  ok = ok && BIO_printf(bio, "%s------%s%s", e, bound, e) > 0 &&
       BIO_printf(bio, "Content-Type: %ssignature;", p) > 0 && BIO_printf(bio, " name=\"smime.p7s\"%s", e) > 0 &&
       BIO_printf(bio, "Content-Transfer-Encoding: base64%s", e) > 0 &&
       BIO_puts(bio, "Content-Disposition: attachment;") > 0 &&
       BIO_printf(bio, " filename=\"smime.p7s\"%s%s", e, e) > 0;
  // No content and no stream flag are passed: the content is already out as the first part, and
  // the signature is encoded in one go.
  ok = ok && b64_write_asn1(bio, val, nullptr, 0, it) > 0;
  ok = ok && BIO_printf(bio, "%s------%s--%s%s", e, bound, e, e) > 0;
  return ok ? 1 : 0;
}

int write_opaque(BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid,
                 const KORVANE_STACK_OF(X509_ALGOR) *mdalgs, const ASN1_ITEM *it) {
  const char *e = eol_of(flags);
  const char *name = "smime.p7m";
  const char *type = nullptr;
  if (ctype_nid == kNidEnveloped) {
    type = "enveloped-data";
  } else if (ctype_nid == kNidAuthEnveloped) {
    type = "authEnveloped-data";
  } else if (ctype_nid == kNidSigned) {
    // Signed data is told apart further: a receipt by its inner content type, a bare certificate
    // bundle by the null digest list. A content type that matches no case leaves type null, and
    // the smime-type parameter is left out.
    type = econt_nid == kNidReceipt ? "signed-receipt" : mdalgs == nullptr ? "certs-only" : "signed-data";
  } else if (ctype_nid == kNidCompressed) {
    type = "compressed-data";
    name = "smime.p7z";
  }
  BIO_printf(bio, "MIME-Version: 1.0%s", e);
  BIO_puts(bio, "Content-Disposition: attachment;");
  BIO_printf(bio, " filename=\"%s\"%s", name, e);
  BIO_printf(bio, "Content-Type: %smime;", prefix_of(flags));
  if (type != nullptr) BIO_printf(bio, " smime-type=%s;", type);
  BIO_printf(bio, " name=\"%s\"%s", name, e);
  BIO_printf(bio, "Content-Transfer-Encoding: base64%s%s", e, e);
  if (!b64_write_asn1(bio, val, data, flags, it)) return 0;
  BIO_printf(bio, "%s", e);
  return 1;
}

}  // namespace

extern "C" {

int i2d_ASN1_bio_stream(BIO *out, ASN1_VALUE *val, BIO *in, int flags, const ASN1_ITEM *it) {
  // Without SMIME_STREAM the object is encoded as it stands and in is not read.
  if ((flags & SMIME_STREAM) == 0) return ASN1_item_i2d_bio(it, out, val) > 0 ? 1 : 0;
  // The streaming path builds a filter chain on top of out that wraps the content in the object's
  // encoding. After the flush everything above out is freed.
  BIO *bio = BIO_new_NDEF(out, val, it);
  KRVN_RAISE_RETURN_IF(bio == nullptr, ERR_LIB_ASN1, ERR_R_BUF_LIB, 0);
  const int r = SMIME_crlf_copy(in, bio, flags);
  (void)BIO_flush(bio);
  free_filters_down_to(bio, out);
  return r > 0 ? 1 : 0;
}

int PEM_write_bio_ASN1_stream(BIO *out, ASN1_VALUE *val, BIO *in, int flags, const char *hdr, const ASN1_ITEM *it) {
  BIO_printf(out, "-----BEGIN %s-----\n", hdr);
  const int r = b64_write_asn1(out, val, in, flags, it);
  BIO_printf(out, "-----END %s-----\n", hdr);
  return r;
}

int SMIME_write_ASN1_ex(BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid,
                        KORVANE_STACK_OF(X509_ALGOR) *mdalgs, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                        const char *propq) {
  (void)propq;
  // The detached flag alone is not enough: with null data there is no content part to write, so
  // the opaque form is used.
  if ((flags & SMIME_DETACHED) != 0 && data != nullptr) return write_signed(bio, val, data, flags, mdalgs, it, libctx);
  return write_opaque(bio, val, data, flags, ctype_nid, econt_nid, mdalgs, it);
}

int SMIME_write_ASN1(BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid,
                     KORVANE_STACK_OF(X509_ALGOR) *mdalgs, const ASN1_ITEM *it) {
  return SMIME_write_ASN1_ex(bio, val, data, flags, ctype_nid, econt_nid, mdalgs, it, nullptr, nullptr);
}

int SMIME_crlf_copy(BIO *in, BIO *out, int flags) {
  KRVN_RAISE_RETURN_IF(in == nullptr || out == nullptr, ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Streamed encoders see large writes, not one per line.
  BIO *bf = BIO_new(BIO_f_buffer());
  KRVN_RAISE_RETURN_IF(bf == nullptr, ERR_LIB_ASN1, ERR_R_BIO_LIB, 0);
  out = BIO_push(bf, out);
  char line[kLineSize];
  if ((flags & SMIME_BINARY) != 0) {
    int n;
    while ((n = BIO_read(in, line, kLineSize)) > 0) BIO_write(out, line, n);
  } else {
    // The text header always ends in CRLF and goes through the same output as the content, so
    // digest filters below see it as well.
    if ((flags & SMIME_TEXT) != 0) BIO_printf(out, "Content-Type: text/plain\r\n\r\n");
    int held_back = 0;
    int n;
    while ((n = BIO_gets(in, line, kLineSize)) > 0) {
      // A line longer than the buffer arrives in pieces. Only the piece holding the LF reports a
      // line end, so no CRLF is put into the middle of the line.
      const bool eol = krvn::mime::strip_eol(line, &n, flags);
      if (n > 0) {
        // Under SMIME_ASCIICRLF empty lines are counted and written only when text follows, which
        // drops those at the end: "a \n\n\nb\n\n" becomes "a", CRLF, two more CRLFs, "b", CRLF.
        if ((flags & SMIME_ASCIICRLF) != 0)
          for (; held_back > 0; --held_back) BIO_write(out, "\r\n", 2);
        BIO_write(out, line, n);
        if (eol) BIO_write(out, "\r\n", 2);
      } else if ((flags & SMIME_ASCIICRLF) != 0) {
        ++held_back;
      } else if (eol) {
        BIO_write(out, "\r\n", 2);
      }
    }
  }
  // The buffer filter may still hold output, so it is flushed before it is unlinked and freed. The
  // flush result decides the return value.
  const long flushed = BIO_flush(out);
  BIO_pop(out);
  BIO_free(bf);
  return flushed > 0 ? 1 : 0;
}

}  // extern "C"
