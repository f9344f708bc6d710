// RSA keys as text: the printer of the RSA and RSA-PSS key methods (the
// numbers, then an RSA-PSS key's restriction), and RSA_print, which runs
// the key object's private-key printer over a key object that holds a
// reference to the key for the length of the print; and the records'
// signature printer.
#include "include/internal/asn1_hex_print.h"
#include "include/internal/owned.h"
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_pss_params.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

namespace {

// RSA keys and PSS parameters are written to a BIO as indented text. The public and private
// printers differ by one flag to pkey_rsa_print, which writes a heading, the numbers and, for an
// RSA-PSS key, its restriction. rsa_pss_param_print serves that restriction and a signature's
// parameters alike. Text goes out as it is produced, so an answer of 0 can leave part of it in the
// BIO.
constexpr int kMaxIndent = 128;

// A deeper offset is cut to kMaxIndent spaces instead of failing.
bool indent(BIO *bp, int off) { return BIO_indent(bp, off, kMaxIndent) != 0; }

bool puts(BIO *bp, const char *text) { return BIO_puts(bp, text) > 0; }

// An algorithm's object name, or the default's text when it is absent.
bool object_or(BIO *bp, const X509_ALGOR *alg, const char *absent) {
  return alg != nullptr ? i2a_ASN1_OBJECT(bp, alg->algorithm) > 0 : puts(bp, absent);
}

bool integer_or(BIO *bp, const ASN1_INTEGER *a, const char *absent) {
  // The number comes out as hex digits, which is why callers print 0x before it and give the
  // default salt length of 20 bytes as 14.
  return a != nullptr ? i2a_ASN1_INTEGER(bp, a) > 0 : puts(bp, absent);
}

bool mask_line(BIO *bp, const RSA_PSS_PARAMS *pss) {
  if (!puts(bp, "Mask Algorithm: ")) return false;
  if (pss->maskGenAlgorithm == nullptr) return puts(bp, "mgf1 with sha1 (default)");
  // The decoded MGF1 digest is there only when the mask is MGF1.
  return i2a_ASN1_OBJECT(bp, pss->maskGenAlgorithm->algorithm) > 0 && puts(bp, " with ") &&
         object_or(bp, pss->maskHash, "INVALID");
}

// A null pss means no restriction for a key, which is a normal state, but undecodable parameters
// for a signature. Both are printed as a line of their own and count as success.
int rsa_pss_param_print(BIO *bp, bool pss_key, const RSA_PSS_PARAMS *pss, int off) {
  if (!indent(bp, off)) return 0;
  if (pss_key) {
    if (pss == nullptr) return puts(bp, "No PSS parameter restrictions\n") ? 1 : 0;
    if (!puts(bp, "PSS parameter restrictions:")) return 0;
  } else if (pss == nullptr) {
    return puts(bp, "(INVALID PSS PARAMETERS)\n") ? 1 : 0;
  }
  if (!puts(bp, "\n")) return 0;
  // A key's fields sit two columns under their heading; a signature's have no heading and stay at
  // off.
  if (pss_key) off += 2;
  // The terms run in output order and the chain stops at the first failed write.
  const bool ok = indent(bp, off) && puts(bp, "Hash Algorithm: ") &&
                  object_or(bp, pss->hashAlgorithm, "sha1 (default)") && puts(bp, "\n") && indent(bp, off) &&
                  mask_line(bp, pss) && puts(bp, "\n") && indent(bp, off) &&
                  BIO_printf(bp, "%s Salt Length: 0x", pss_key ? "Minimum" : "") > 0 &&
                  integer_or(bp, pss->saltLength, "14 (default)") && puts(bp, "\n") && indent(bp, off) &&
                  puts(bp, "Trailer Field: 0x") && integer_or(bp, pss->trailerField, "01 (default)") &&
                  puts(bp, "\n");
  return ok ? 1 : 0;
}

bool extra_primes(BIO *bp, const RSA *x, int off) {
  const int count = sk_RSA_PRIME_INFO_num(x->prime_infos);
  for (int i = 0; i < count; ++i) {
    const RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(x->prime_infos, i);
    // p and q are primes 1 and 2, so the first extra prime, i = 0, is printed as prime3. Each
    // label is itself the format string and must take exactly one int.
    const struct {
      const char *label;
      const BIGNUM *value;
    } lines[] = {{"prime%d:", pinfo->r}, {"exponent%d:", pinfo->d}, {"coefficient%d:", pinfo->t}};
    for (const auto &line : lines)
      if (!indent(bp, off) || BIO_printf(bp, line.label, i + 3) <= 0 ||
          ASN1_bn_print(bp, "", line.value, nullptr, off) == 0)
        return false;
  }
  return true;
}

int pkey_rsa_print(BIO *bp, const EVP_PKEY *pkey, int off, bool priv) {
  const RSA *x = EVP_PKEY_get0_RSA(pkey);
  if (x == nullptr) return 0;
  const bool pss = EVP_PKEY_get_id(pkey) == EVP_PKEY_RSA_PSS;
  const int mod_len = x->n != nullptr ? BN_num_bits(x->n) : 0;
  const int ex_primes = sk_RSA_PRIME_INFO_num(x->prime_infos);
  if (!indent(bp, off) || BIO_printf(bp, "%s ", pss ? "RSA-PSS" : "RSA") <= 0) return 0;
  const char *modulus = "Modulus:";
  const char *exponent = "Exponent:";
  // The heading follows what the key holds: without d it reads Public-Key and keeps the public
  // labels, even when a private print was asked for.
  if (priv && x->d != nullptr) {
    // prime_infos lists just the primes beyond p and q, so one entry prints as 3 primes, while an
    // empty or absent list prints as 2.
    if (BIO_printf(bp, "Private-Key: (%d bit, %d primes)\n", mod_len, ex_primes <= 0 ? 2 : ex_primes + 2) <= 0)
      return 0;
    modulus = "modulus:";
    exponent = "publicExponent:";
  } else if (BIO_printf(bp, "Public-Key: (%d bit)\n", mod_len) <= 0) {
    return 0;
  }
  if (ASN1_bn_print(bp, modulus, x->n, nullptr, off) == 0 || ASN1_bn_print(bp, exponent, x->e, nullptr, off) == 0)
    return 0;
  if (priv) {
    const struct {
      const char *label;
      const BIGNUM *value;
    } numbers[] = {{"privateExponent:", x->d}, {"prime1:", x->p},    {"prime2:", x->q},
                   {"exponent1:", x->dmp1},    {"exponent2:", x->dmq1}, {"coefficient:", x->iqmp}};
    for (const auto &n : numbers)
      if (ASN1_bn_print(bp, n.label, n.value, nullptr, off) == 0) return 0;
    if (!extra_primes(bp, x, off)) return 0;
  }
  if (pss && rsa_pss_param_print(bp, true, x->pss, off) == 0) return 0;
  return 1;
}

}  // namespace

extern "C" {

// Inside this body the parameter hides the helper function that is also called indent.
int rsa_pub_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *) {
  return pkey_rsa_print(bp, pkey, indent, false);
}

int rsa_priv_print(BIO *bp, const EVP_PKEY *pkey, int indent, ASN1_PCTX *) {
  return pkey_rsa_print(bp, pkey, indent, true);
}

// Only an RSASSA-PSS identifier carries parameters worth a line; one that
// does not decode is shown as invalid rather than failing the print.
int rsa_sig_print(BIO *bp, const X509_ALGOR *sigalg, const ASN1_STRING *sig, int indent, ASN1_PCTX *) {
  if (OBJ_obj2nid(sigalg->algorithm) == EVP_PKEY_RSA_PSS) {
    krvn::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free> pss(krvn_rsa_pss_decode(sigalg));
    if (rsa_pss_param_print(bp, false, pss.get(), indent) == 0) return 0;
  } else if (!puts(bp, "\n")) {
    return 0;
  }
  // Without a signature value the algorithm part alone is a complete print.
  return sig != nullptr ? X509_signature_hex_dump(bp, sig, indent) : 1;
}

int RSA_print(BIO *bp, const RSA *x, int off) {
  krvn::Owned<EVP_PKEY, EVP_PKEY_free> pk(EVP_PKEY_new());
  // Taking a reference changes the count kept in the key, hence the cast. Releasing the key object
  // gives that reference back on each way out.
  if (!pk || EVP_PKEY_set1_RSA(pk.get(), const_cast<RSA *>(x)) == 0) return 0;
  return EVP_PKEY_print_private(bp, pk.get(), off, nullptr);
}

}  // extern "C"
