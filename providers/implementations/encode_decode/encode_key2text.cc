// The "text" encoders: a key, its public half or its parameters as text
// for people, in the layouts key dumps have always had (numbers as colon-
// separated hexadecimal bytes, 15 to a line, four spaces in).
#include <cstring>

#include "include/internal/ec.h"
#include "include/internal/dh.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/dsa.h"
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

// Turns a native key object into readable text. encode wraps the core BIO and calls the Printer of
// its TextType; the printer picks the header and the parts from the selection bits and leaves
// number layout to print_labeled_bignum and print_labeled_buf, which share print_hex_lines.
// Nothing is kept between calls. A failed write or an absent required part ends the run with 0,
// and lines written before that stay in the BIO.
constexpr int kSelPrivate = 0x01;
constexpr int kSelPublic = 0x02;
constexpr int kSelDomain = 0x04;
// Looked at only by rsa_to_text, for the PSS section.
constexpr int kSelOther = 0x80;
constexpr size_t kBytesPerLine = 15;
constexpr int kNidSha1 = 64;
constexpr int kNidMgf1 = 911;
constexpr int kNidSm2 = 1172;
constexpr int kNidCharTwoField = 407;
// Together with SHA-1 and MGF1 above, the RSASSA-PSS defaults; they only decide where " (default)"
// is added.
constexpr int kDefaultSaltLen = 20;
constexpr int kDefaultTrailer = 1;

// Zero counts as failure too, so a format passed through here must always produce at least one
// character.
bool printed(int r) { return r > 0; }

// Bytes as two lower-case digits each, joined by ':', 15 to a line of four
// spaces' indent; a full line ends with ':'. A leading 00 byte first when
// asked for.
bool print_hex_lines(BIO *out, bool lead_zero, const unsigned char *buf, size_t len) {
  // The extra 00 counts towards the line length: a 128-byte modulus with its top bit set prints
  // 129 bytes, eight full lines and one of nine.
  const size_t total = len + (lead_zero ? 1 : 0);
  for (size_t i = 0; i < total; ++i) {
    if (i % kBytesPerLine == 0) {
      // The closing colon of a full line is written only once another byte is known to follow, so
      // a value of exactly 15 bytes ends without one.
      if (i > 0 && !printed(BIO_printf(out, ":\n"))) return false;
      if (!printed(BIO_printf(out, "    "))) return false;
    } else if (!printed(BIO_printf(out, ":"))) {
      return false;
    }
    // With a leading zero the output index runs one ahead of buf: position 0 is the 00, position 1
    // is buf[0].
    const unsigned int byte = lead_zero ? (i == 0 ? 0 : buf[i - 1]) : buf[i];
    if (!printed(BIO_printf(out, "%02x", byte))) return false;
  }
  return printed(BIO_printf(out, "\n"));
}

// Picks one of three layouts by size: a bare 0, decimal with hexadecimal on the label's line, or a
// hex block below it. A null number fails, and callers rely on that to reject keys with a required
// part missing; optional parts need a null check before the call.
int print_labeled_bignum(BIO *out, const char *label, const BIGNUM *bn) {
  if (bn == nullptr) return 0;
  // Has to be worked out before a null label is replaced by "", or the space would be printed for
  // unlabelled numbers as well.
  const char *post_label = label != nullptr ? " " : "";
  if (label == nullptr) label = "";
  const char *neg = BN_is_negative(bn) ? "-" : "";
  // Without this branch zero would take the next one and print as "0 (0x0)".
  if (BN_is_zero(bn)) return printed(BIO_printf(out, "%s%s0\n", label, post_label));
  // Up to 32 bits the magnitude fits an unsigned int. 65537 prints as "65537 (0x10001)"; the sign
  // is added by hand, so -5 becomes "-5 (-0x5)".
  if (BN_num_bits(bn) <= 32) {
    const unsigned int word = static_cast<unsigned int>(BN_get_word(bn));
    return printed(BIO_printf(out, "%s%s%s%u (%s0x%x)\n", label, post_label, neg, word, neg, word));
  }
  // More than 32 bits are left here, so len is at least 5 and bytes[0] below always exists.
  const size_t len = static_cast<size_t>(BN_num_bytes(bn));
  krvn::SecretBytes bytes(static_cast<unsigned char *>(KRVN_malloc(len)), len);
  if (bytes.get() == nullptr || BN_bn2bin(bn, bytes.get()) != static_cast<int>(len)) return 0;
  if (!printed(BIO_printf(out, "%s%s\n", label, *neg != '\0' ? " (Negative)" : ""))) return 0;
  // A first digit above 7 would read as a sign: one 00 byte goes first.
  return print_hex_lines(out, (bytes.get()[0] & 0x80) != 0, bytes.get(), len) ? 1 : 0;
}

// The label takes a line of its own and no 00 byte is added, since these are octet strings rather
// than numbers. An empty buffer gives the label and a blank line.
int print_labeled_buf(BIO *out, const char *label, const unsigned char *buf, size_t len) {
  if (!printed(BIO_printf(out, "%s\n", label))) return 0;
  if (len == 0) return printed(BIO_printf(out, "\n"));
  return print_hex_lines(out, false, buf, len) ? 1 : 0;
}

// P and G are required, because print_labeled_bignum fails on null; Q, J and the seed are printed
// only when present.
int ffc_params_to_text(BIO *out, const FFC_PARAMS *ffc) {
  // A known group is identified by its name alone: the numbers are skipped, and a group without a
  // name is a failure.
  if (ffc->nid != 0) {
    const char *name = krvn_ffc_named_group_name(krvn_ffc_named_group_by_nid(ffc->nid));
    return name != nullptr && printed(BIO_printf(out, "GROUP: %s\n", name));
  }
  if (!print_labeled_bignum(out, "P:   ", ffc->p)) return 0;
  if (ffc->q != nullptr && !print_labeled_bignum(out, "Q:   ", ffc->q)) return 0;
  if (!print_labeled_bignum(out, "G:   ", ffc->g)) return 0;
  if (ffc->j != nullptr && !print_labeled_bignum(out, "J:   ", ffc->j)) return 0;
  if (ffc->seed != nullptr && !print_labeled_buf(out, "SEED:", ffc->seed, ffc->seedlen)) return 0;
  // For gindex and pcounter -1 means not set, so 0 is printed as a real value. For h it is 0 that
  // means not set.
  if (ffc->gindex != -1 && !printed(BIO_printf(out, "gindex: %d\n", ffc->gindex))) return 0;
  if (ffc->pcounter != -1 && !printed(BIO_printf(out, "pcounter: %d\n", ffc->pcounter))) return 0;
  if (ffc->h != 0 && !printed(BIO_printf(out, "h: %d\n", ffc->h))) return 0;
  return 1;
}

// ---- RSA ----

using ConstStack = krvn::Owned<KORVANE_STACK_OF(BIGNUM_const), sk_BIGNUM_const_free>;

const char *default_if(bool is_default) { return is_default ? " (default)" : ""; }

// Compares the key's type flag with its PSS restrictions. A plain RSA key should have none: if it
// has some, a notice is printed and the call still succeeds. A type that is neither RSA nor
// RSASSA-PSS prints nothing and returns 1.
int rsa_pss_to_text(BIO *out, RSA *rsa) {
  const RSA_PSS_RESTRICTIONS *pss = krvn_rsa_pss_params_30(rsa);
  const bool unrestricted = krvn_rsa_pss_params_30_is_default(pss) != 0;
  if (RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) == RSA_FLAG_TYPE_RSA)
    return unrestricted || printed(BIO_printf(out, "(INVALID PSS PARAMETERS)\n"));
  if (RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) != RSA_FLAG_TYPE_RSASSAPSS) return 1;
  if (unrestricted) return printed(BIO_printf(out, "No PSS parameter restrictions\n"));
  const int hash = krvn_rsa_pss_params_30_digest_nid(pss);
  const int mgf = krvn_rsa_pss_params_30_maskgen_nid(pss);
  const int mgf_hash = krvn_rsa_pss_params_30_mgf1_digest_nid(pss);
  const int salt = krvn_rsa_pss_params_30_salt_length(pss);
  const int trailer = krvn_rsa_pss_params_30_trailer_field(pss);
  // The chain stops at the first failed write. Each value is marked by itself: salt length 20
  // prints "20 (default)", 32 just "32". The mask line is marked only if both the function is MGF1
  // and its digest is SHA-1.
  return printed(BIO_printf(out, "PSS parameter restrictions:\n")) &&
         printed(BIO_printf(out, "  Hash Algorithm: %s%s\n", krvn_rsa_oaeppss_nid_to_digest_name(hash),
                            default_if(hash == kNidSha1))) &&
         printed(BIO_printf(out, "  Mask Algorithm: %s with %s%s\n", krvn_rsa_mgf_nid_to_name(mgf),
                            krvn_rsa_oaeppss_nid_to_digest_name(mgf_hash),
                            default_if(mgf == kNidMgf1 && mgf_hash == kNidSha1))) &&
         printed(BIO_printf(out, "  Minimum Salt Length: %d%s\n", salt, default_if(salt == kDefaultSaltLen))) &&
         printed(BIO_printf(out, "  Trailer Field: 0x%x%s\n", static_cast<unsigned int>(trailer),
                            default_if(trailer == kDefaultTrailer)));
}

// Primes after the second, each with its exponent and coefficient.
int rsa_extra_primes_to_text(BIO *out, const KORVANE_STACK_OF(BIGNUM_const) *primes,
                             const KORVANE_STACK_OF(BIGNUM_const) *exps,
                             const KORVANE_STACK_OF(BIGNUM_const) *coeffs) {
  // The first two primes share one coefficient, so that list is one shorter. With three primes, i
  // = 2 prints prime3 and exponent3 from index 2 and coefficient3 from index 1. The null label
  // puts the number right after the "prime3:" already written.
  for (int i = 2; i < sk_BIGNUM_const_num(primes); ++i) {
    const int n = i + 1;
    if (!printed(BIO_printf(out, "prime%d:", n)) || !print_labeled_bignum(out, nullptr, sk_BIGNUM_const_value(primes, i)) ||
        !printed(BIO_printf(out, "exponent%d:", n)) ||
        !print_labeled_bignum(out, nullptr, sk_BIGNUM_const_value(exps, i)) ||
        !printed(BIO_printf(out, "coefficient%d:", n)) ||
        !print_labeled_bignum(out, nullptr, sk_BIGNUM_const_value(coeffs, i - 1)))
      return 0;
  }
  return 1;
}

// Serves RSA and RSA-PSS keys alike. The modulus and public exponent are printed for every
// selection, so a key lacking either fails; the private numbers and the PSS section depend on
// their bits.
int rsa_to_text(BIO *out, const void *key, int selection) {
  auto *rsa = const_cast<RSA *>(static_cast<const RSA *>(key));
  KRVN_RAISE_RETURN_IF(out == nullptr || rsa == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  const bool priv = (selection & kSelPrivate) != 0;
  // The labels differ by more than the header: "modulus:" and "publicExponent:" for a private key,
  // "Modulus:" and "Exponent:" for a public one. With neither bit they stay null and the numbers
  // print unlabelled.
  const char *type_label = "RSA key", *mod_label = nullptr, *exp_label = nullptr;
  if (priv) {
    type_label = "Private-Key";
    mod_label = "modulus:";
    exp_label = "publicExponent:";
  } else if ((selection & kSelPublic) != 0) {
    type_label = "Public-Key";
    mod_label = "Modulus:";
    exp_label = "Exponent:";
  }
  // The stacks hold pointers borrowed from the key. Their owner frees only the stack itself, never
  // the numbers in it.
  ConstStack primes(sk_BIGNUM_const_new_null()), exps(sk_BIGNUM_const_new_null()),
      coeffs(sk_BIGNUM_const_new_null());
  KRVN_RAISE_RETURN_IF(!primes || !exps || !coeffs, ERR_LIB_PROV, ERR_R_CRYPTO_LIB, 0);
  krvn_rsa_get0_all_params(rsa, primes.get(), exps.get(), coeffs.get());
  const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
  RSA_get0_key(rsa, &n, &e, &d);
  const int bits = n != nullptr ? BN_num_bits(n) : 0;
  // A two-prime 2048-bit key gives "Private-Key: (2048 bit, 2 primes)"; the public form has no
  // prime count.
  const int header = priv ? BIO_printf(out, "%s: (%d bit, %d primes)\n", type_label, bits,
                                       sk_BIGNUM_const_num(primes.get()))
                          : BIO_printf(out, "%s: (%d bit)\n", type_label, bits);
  if (!printed(header) || !print_labeled_bignum(out, mod_label, n) || !print_labeled_bignum(out, exp_label, e))
    return 0;
  if (priv) {
    const auto at = [](const ConstStack &s, int i) { return sk_BIGNUM_const_value(s.get(), i); };
    // Everything in this list is required: a null entry makes print_labeled_bignum return 0, and
    // so the whole call fails after the lines already written.
    if (!print_labeled_bignum(out, "privateExponent:", d) || !print_labeled_bignum(out, "prime1:", at(primes, 0)) ||
        !print_labeled_bignum(out, "prime2:", at(primes, 1)) || !print_labeled_bignum(out, "exponent1:", at(exps, 0)) ||
        !print_labeled_bignum(out, "exponent2:", at(exps, 1)) ||
        !print_labeled_bignum(out, "coefficient:", at(coeffs, 0)) ||
        !rsa_extra_primes_to_text(out, primes.get(), exps.get(), coeffs.get()))
      return 0;
  }
  if ((selection & kSelOther) != 0 && !rsa_pss_to_text(out, rsa)) return 0;
  return 1;
}

// ---- DH and DSA ----

struct FfcLabels {
  // The three headers get ": (N bit)" added when printed, while priv and pub are complete labels
  // with their own colon.
  const char *private_header;
  const char *public_header;
  const char *params_header;
  const char *priv;
  const char *pub;
};

// DH headers name the algorithm and its labels are spelled out; DSA uses the short forms. The text
// is otherwise laid out by the same code.
constexpr FfcLabels kDhLabels{"DH Private-Key", "DH Public-Key", "DH Parameters", "private-key:", "public-key:"};
constexpr FfcLabels kDsaLabels{"Private-Key", "Public-Key", "DSA-Parameters", "priv:", "pub: "};

// Common printer for DH and DSA. It first collects the selected parts and raises an error for a
// missing one, and only then writes, so a key without a requested part leaves no partial text.
int ffc_key_to_text(BIO *out, const FfcLabels &l, const BIGNUM *priv, const BIGNUM *pub, const FFC_PARAMS *ffc,
                    int selection) {
  // A selection without any of the three parts has no header text.
  const char *header = "";
  const BIGNUM *priv_key = nullptr, *pub_key = nullptr;
  const FFC_PARAMS *params = nullptr;
  // One header is chosen, in the order private, public, parameters: selection 0x07 prints all
  // three parts under the private header.
  if ((selection & kSelPrivate) != 0) {
    KRVN_RAISE_RETURN_IF(priv == nullptr, ERR_LIB_PROV, PROV_R_NOT_A_PRIVATE_KEY, 0);
    priv_key = priv;
    header = l.private_header;
  } else if ((selection & kSelPublic) != 0) {
    header = l.public_header;
  } else if ((selection & kSelDomain) != 0) {
    header = l.params_header;
  }
  // The private text includes the public value, so selection 0x01 also fails on a key without one.
  if ((selection & (kSelPrivate | kSelPublic)) != 0) {
    KRVN_RAISE_RETURN_IF(pub == nullptr, ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY, 0);
    pub_key = pub;
  }
  if ((selection & kSelDomain) != 0) {
    KRVN_RAISE_RETURN_IF(ffc == nullptr, ERR_LIB_PROV, PROV_R_NOT_PARAMETERS, 0);
    params = ffc;
  }
  // The header's bit count is the size of p, so p is needed even when the parameters themselves
  // were not selected.
  const BIGNUM *p = ffc != nullptr ? ffc->p : nullptr;
  KRVN_RAISE_RETURN_IF(p == nullptr, ERR_LIB_PROV, PROV_R_INVALID_KEY, 0);
  if (!printed(BIO_printf(out, "%s: (%d bit)\n", header, BN_num_bits(p)))) return 0;
  if (priv_key != nullptr && !print_labeled_bignum(out, l.priv, priv_key)) return 0;
  if (pub_key != nullptr && !print_labeled_bignum(out, l.pub, pub_key)) return 0;
  if (params != nullptr && !ffc_params_to_text(out, params)) return 0;
  return 1;
}

int dh_to_text(BIO *out, const void *key, int selection) {
  auto *dh = const_cast<DH *>(static_cast<const DH *>(key));
  KRVN_RAISE_RETURN_IF(out == nullptr || dh == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  const BIGNUM *pub = nullptr, *priv = nullptr;
  DH_get0_key_pair(dh, &pub, &priv);
  if (!ffc_key_to_text(out, kDhLabels, priv, pub, krvn_dh_ffc_params(dh), selection)) return 0;
  // Written last and without regard to the selection; zero or less means no length is recorded,
  // and the line is left out.
  const long length = DH_get_length(dh);
  return length <= 0 || printed(BIO_printf(out, "recommended-private-length: %ld bits\n", length));
}

int dsa_to_text(BIO *out, const void *key, int selection) {
  auto *dsa = const_cast<DSA *>(static_cast<const DSA *>(key));
  KRVN_RAISE_RETURN_IF(out == nullptr || dsa == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  const BIGNUM *pub = nullptr, *priv = nullptr;
  DSA_get0_key_pair(dsa, &pub, &priv);
  return ffc_key_to_text(out, kDsaLabels, priv, pub, krvn_dsa_ffc_params(dsa), selection);
}

// ---- EC and SM2 ----

using Bn = krvn::Owned<BIGNUM, BN_free>;

// Null for a value outside the three forms; ec_explicit_params_to_text treats that as failure.
const char *generator_label(point_conversion_form_t form) {
  switch (form) {
    case POINT_CONVERSION_UNCOMPRESSED:
      return "Generator (uncompressed):";
    case POINT_CONVERSION_COMPRESSED:
      return "Generator (compressed):";
    case POINT_CONVERSION_HYBRID:
      return "Generator (hybrid):";
  }
  return nullptr;
}

// Spells out a curve in full: field, coefficients, generator, order, and the cofactor and seed if
// there are any. Reached only for groups not marked as named.
int ec_explicit_params_to_text(BIO *out, const EC_GROUP *group) {
  const int field = EC_GROUP_field_type_nid(group);
  if (!printed(BIO_printf(out, "Field Type: %s\n", OBJ_nid2sn(field)))) return 0;
  const char *field_label = "Prime:";
  // For a binary field the number read into p below is the reduction polynomial, not a prime,
  // hence the other label and the extra basis line. An unknown basis (0) is a failure.
  if (field == kNidCharTwoField) {
    const int basis = EC_GROUP_get_basis_type(group);
    if (basis == 0 || !printed(BIO_printf(out, "Basis Type: %s\n", OBJ_nid2sn(basis)))) return 0;
    field_label = "Polynomial:";
  }
  // EC_GROUP_get_curve copies into numbers the caller supplies, so these three are owned here,
  // unlike the order and cofactor below, which are borrowed.
  Bn p(BN_new()), a(BN_new()), b(BN_new());
  if (!p || !a || !b || EC_GROUP_get_curve(group, p.get(), a.get(), b.get(), nullptr) == 0) return 0;
  if (!print_labeled_bignum(out, field_label, p.get()) || !print_labeled_bignum(out, "A:   ", a.get()) ||
      !print_labeled_bignum(out, "B:   ", b.get()))
    return 0;
  const point_conversion_form_t form = EC_GROUP_get_point_conversion_form(group);
  const char *gen_label = generator_label(form);
  if (gen_label == nullptr) return 0;
  unsigned char *gen = nullptr;
  // The generator is encoded in the group's conversion form, the one gen_label names. The buffer
  // gets its owner before the length is checked.
  const size_t gen_len = EC_POINT_point2oct_alloc(group, EC_GROUP_get0_generator(group), form, &gen, nullptr);
  krvn::OwnedBytes<> gen_owned(gen);
  if (gen_len == 0 || !print_labeled_buf(out, gen_label, gen, gen_len)) return 0;
  if (!print_labeled_bignum(out, "Order: ", EC_GROUP_get0_order(group))) return 0;
  const BIGNUM *cofactor = EC_GROUP_get0_cofactor(group);
  if (cofactor != nullptr && !print_labeled_bignum(out, "Cofactor: ", cofactor)) return 0;
  const unsigned char *seed = EC_GROUP_get0_seed(group);
  // No seed is a normal case and counts as success.
  return seed == nullptr || print_labeled_buf(out, "Seed:", seed, EC_GROUP_get_seed_len(group));
}

int ec_params_to_text(BIO *out, const EC_GROUP *group) {
  // Bit 1 of the flag marks a named curve; without it the full parameters are printed even if the
  // group has a curve id.
  if ((EC_GROUP_get_asn1_flag(group) & 1) == 0) return ec_explicit_params_to_text(out, group);
  const int nid = EC_GROUP_get_curve_nid(group);
  const char *name = nid != 0 ? OBJ_nid2sn(nid) : nullptr;
  // A group flagged as named but without a known id fails here rather than falling back to
  // explicit parameters.
  if (name == nullptr || !printed(BIO_printf(out, "%s: %s\n", "ASN1 OID", name))) return 0;
  // A second name is added where there is one: prime256v1 also prints "NIST CURVE: P-256", while
  // secp256k1 stops after its ASN1 OID line.
  const char *nist = EC_curve_nid_to_nist_name(nid);
  return nist == nullptr || printed(BIO_printf(out, "%s: %s\n", "NIST CURVE", nist));
}

// Serves EC and SM2. The key octets are fetched and checked before the first write; the parameters
// come last and have their own printer.
int ec_to_text(BIO *out, const void *key, int selection) {
  const auto *ec = static_cast<const EC_KEY *>(key);
  KRVN_RAISE_RETURN_IF(out == nullptr || ec == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  const EC_GROUP *group = EC_KEY_get0_ec_group(ec);
  KRVN_RAISE_RETURN_IF(group == nullptr, ERR_LIB_PROV, PROV_R_INVALID_KEY, 0);
  // Stays null if no header applies: for SM2 parameters alone, or a selection with none of the
  // three bits.
  const char *header = nullptr;
  unsigned char *priv = nullptr, *pub = nullptr;
  size_t priv_len = 0, pub_len = 0;
  // The private octets are the key: wiped however this leaves.
  struct PrivOctets {
    // References, not copies: the owner is set up while both variables are still empty, and its
    // destructor must see the values EC_KEY_priv2buf stores later.
    unsigned char *&p;
    size_t &len;
    ~PrivOctets() { KRVN_clear_free(p, len); }
  } priv_owner{priv, priv_len};
  krvn::OwnedBytes<> pub_owner;
  if ((selection & kSelPrivate) != 0) {
    // Checked first so that a public-only key raises a specific error instead of just failing in
    // the conversion.
    KRVN_RAISE_RETURN_IF(EC_KEY_get0_private_scalar(ec) == nullptr, ERR_LIB_PROV, PROV_R_NOT_A_PRIVATE_KEY, 0);
    priv_len = EC_KEY_priv2buf(ec, &priv);
    if (priv_len == 0) return 0;
    header = "Private-Key";
  } else if ((selection & kSelPublic) != 0) {
    // Unlike "EC-Parameters", the key headers are the same for SM2.
    header = "Public-Key";
  } else if ((selection & kSelDomain) != 0 && EC_GROUP_get_curve_nid(group) != kNidSm2) {
    header = "EC-Parameters";
  }
  // As with DH and DSA, a private selection prints the public part too, so it requires a public
  // point.
  if ((selection & (kSelPrivate | kSelPublic)) != 0) {
    KRVN_RAISE_RETURN_IF(EC_KEY_get0_public_point(ec) == nullptr, ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY, 0);
    pub_len = EC_KEY_key2buf(ec, EC_KEY_get_point_conversion_form(ec), &pub, nullptr);
    // Ownership is taken before the length check, so the failure return frees the buffer as well.
    pub_owner.reset(pub);
    if (pub_len == 0) return 0;
  }
  if (header != nullptr) {
    // The size shown is that of the group order, not of the field or the encoded point.
    if (!printed(BIO_printf(out, "%s: (%d bit)\n", header, EC_GROUP_order_bit_length(group)))) return 0;
    if (priv != nullptr && !print_labeled_buf(out, "priv:", priv, priv_len)) return 0;
    if (pub != nullptr && !print_labeled_buf(out, "pub:", pub, pub_len)) return 0;
  }
  // Independent of the header: SM2 parameters alone print straight from here, and a selection
  // without the domain bit ends with success.
  return (selection & kSelDomain) == 0 || ec_params_to_text(out, group);
}

// ---- X25519, X448, Ed25519, Ed448 ----

int ecx_to_text(BIO *out, const void *key, int selection) {
  const auto *ecx = static_cast<const ECX_KEY *>(key);
  KRVN_RAISE_RETURN_IF(out == nullptr || ecx == nullptr, ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER, 0);
  // Indexed by ecx->type, so the order must follow that enumeration: 0 reads X25519 and 3 reads
  // ED448. A new type needs its name at the matching place.
  static constexpr const char *const kNames[] = {"X25519", "X448", "ED25519", "ED448"};
  const char *name = kNames[ecx->type];
  // The headers have no bit count, as the name already fixes the size. keylen is the length of
  // both the private and the public octets.
  if ((selection & kSelPrivate) != 0) {
    KRVN_RAISE_RETURN_IF(ecx->privkey == nullptr, ERR_LIB_PROV, PROV_R_NOT_A_PRIVATE_KEY, 0);
    if (!printed(BIO_printf(out, "%s Private-Key:\n", name)) ||
        !print_labeled_buf(out, "priv:", ecx->privkey, ecx->keylen))
      return 0;
  } else if ((selection & kSelPublic) != 0) {
    KRVN_RAISE_RETURN_IF(ecx->haspubkey == 0, ERR_LIB_PROV, PROV_R_NOT_A_PUBLIC_KEY, 0);
    if (!printed(BIO_printf(out, "%s Public-Key:\n", name))) return 0;
  }
  return print_labeled_buf(out, "pub:", ecx->pubkey, ecx->keylen);
}

// ---- the encoders ----

using Printer = int (*)(BIO *out, const void *key, int selection);

// What tells one text encoder from another: the error label, the key manager for import and free,
// and the printer. Instances are template arguments, so they must be constants with static
// storage.
struct TextType {
  const char *encode_name;
  const KRVN_DISPATCH *keymgmt;
  Printer print;
};

void *newctx(void *provctx) { return provctx; }
// The context is the provider's own, handed through by newctx, so there is nothing to release.
void freectx(void *) {}

template <const TextType &T>
int encode(void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[], int selection,
           KRVN_PASSPHRASE_CALLBACK *, void *) {
  // The printers cast key straight to the native type, so a key described by parameters is refused
  // here; import_object makes the object they can read.
  if (abstract != nullptr) {
    KRVN_RAISE_FOR(T.encode_name, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // The wrapper lives for this call only and is freed on return, after the printer has finished.
  krvn::Owned<BIO, BIO_free_all> out(krvn_bio_new_from_core_bio(static_cast<PROV_CTX *>(vctx), cout));
  if (!out) return 0;
  return T.print(out.get(), key, selection);
}

template <const TextType &T>
void *import_object(void *vctx, int selection, const KRVN_PARAM params[]) {
  // vctx can be passed on as it is, because the context is the provider context.
  return krvn_prov_import_key(T.keymgmt, vctx, selection, params);
}

template <const TextType &T>
void free_object(void *obj) {
  // Has to use the key manager that imported the object, which sharing T with import_object
  // ensures.
  krvn_prov_free_key(T.keymgmt, obj);
}

// Related types share a printer and differ in key manager and label. The printers tell them apart
// from the key itself: RSA from RSA-PSS by the type flag, SM2 by its curve id, the four ecx types
// by ecx->type.
constexpr TextType kRsaText{"rsa2text_encode", krvn_rsa_keymgmt_functions, rsa_to_text};
constexpr TextType kRsaPssText{"rsapss2text_encode", krvn_rsapss_keymgmt_functions, rsa_to_text};
constexpr TextType kDhText{"dh2text_encode", krvn_dh_keymgmt_functions, dh_to_text};
constexpr TextType kDhxText{"dhx2text_encode", krvn_dhx_keymgmt_functions, dh_to_text};
constexpr TextType kDsaText{"dsa2text_encode", krvn_dsa_keymgmt_functions, dsa_to_text};
constexpr TextType kEcText{"ec2text_encode", krvn_ec_keymgmt_functions, ec_to_text};
constexpr TextType kSm2Text{"sm22text_encode", krvn_sm2_keymgmt_functions, ec_to_text};
constexpr TextType kEd25519Text{"ed255192text_encode", krvn_ed25519_keymgmt_functions, ecx_to_text};
constexpr TextType kEd448Text{"ed4482text_encode", krvn_ed448_keymgmt_functions, ecx_to_text};
constexpr TextType kX25519Text{"x255192text_encode", krvn_x25519_keymgmt_functions, ecx_to_text};
constexpr TextType kX448Text{"x4482text_encode", krvn_x448_keymgmt_functions, ecx_to_text};

}  // namespace

extern "C" {

// Has no does-selection entry, unlike the blob, MSBLOB and PVK tables. type must name a TextType
// constant, since it becomes the template argument of three entries.
#define KRVN_KEY2TEXT_FUNCTIONS(name, type)                                       \
  const KRVN_DISPATCH name[] = {                                                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_NEWCTX, newctx),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREECTX, freectx),                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, import_object<type>),  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, free_object<type>),      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode<type>),                \
      KRVN_DISPATCH_END,                                                          \
  };
KRVN_KEY2TEXT_FUNCTIONS(krvn_rsa_to_text_encoder_functions, kRsaText)
KRVN_KEY2TEXT_FUNCTIONS(krvn_rsapss_to_text_encoder_functions, kRsaPssText)
KRVN_KEY2TEXT_FUNCTIONS(krvn_dh_to_text_encoder_functions, kDhText)
KRVN_KEY2TEXT_FUNCTIONS(krvn_dhx_to_text_encoder_functions, kDhxText)
KRVN_KEY2TEXT_FUNCTIONS(krvn_dsa_to_text_encoder_functions, kDsaText)
KRVN_KEY2TEXT_FUNCTIONS(krvn_ec_to_text_encoder_functions, kEcText)
KRVN_KEY2TEXT_FUNCTIONS(krvn_sm2_to_text_encoder_functions, kSm2Text)
KRVN_KEY2TEXT_FUNCTIONS(krvn_ed25519_to_text_encoder_functions, kEd25519Text)
KRVN_KEY2TEXT_FUNCTIONS(krvn_ed448_to_text_encoder_functions, kEd448Text)
KRVN_KEY2TEXT_FUNCTIONS(krvn_x25519_to_text_encoder_functions, kX25519Text)
KRVN_KEY2TEXT_FUNCTIONS(krvn_x448_to_text_encoder_functions, kX448Text)
#undef KRVN_KEY2TEXT_FUNCTIONS

}  // extern "C"
