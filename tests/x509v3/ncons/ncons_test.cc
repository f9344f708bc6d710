// Name constraints: names of each kind against subtrees from configuration
// text (a vector file), the subject's own names, the common-name check,
// the limits, and the printed form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/cert_names.h"
#include "tests/x509v3/ext_text.h"

namespace {

// Checks certificates against permitted and excluded subtrees and compares the verification codes
// that come back. Constraints are mostly written as short text that helpers expand and parse,
// while some tests edit the resulting structure or build it by hand to reach states the text does
// not give. Certificates carry their names in the subject, in the alternative names, or in
// alternative names given as raw DER. The general check and the separate common-name check are
// called apart, since they look at different names. The general check is also run on certificates
// just read from DER, whose extension cache is still empty.
struct NcFree {
  void operator()(NAME_CONSTRAINTS *nc) const { NAME_CONSTRAINTS_free(nc); }
};
using Nc = std::unique_ptr<NAME_CONSTRAINTS, NcFree>;

const std::string kDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_purp/";

// "DNS:a, IP:b/m" under "permitted" or "excluded", in the pair names that
// the configuration text uses.
void add_pairs(std::string &text, const char *keyword, const std::string &names) {
  // An empty side adds no text at all.
  if (names.empty()) return;
  // The parser splits at commas and at the first colon of each item, so "IP:b/m" under "excluded"
  // becomes "excluded;IP:b/m", and an IPv6 address keeps its later colons. Every name needs a
  // value, because a null one could not be appended to the string.
  qtest::ConfList list(X509V3_parse_list(names.c_str()));
  for (int i = 0; i < sk_CONF_VALUE_num(list.get()); ++i) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(list.get(), i);
    if (!text.empty()) text += ",";
    text += std::string(keyword) + ";" + v->name + ":" + v->value;
  }
}

Nc constraints(const std::string &permitted, const std::string &excluded) {
  std::string text;
  add_pairs(text, "permitted", permitted);
  add_pairs(text, "excluded", excluded);
  qtest::ConfList list(X509V3_parse_list(text.c_str()));
  // The result is null when the text is refused, and callers assert on it before use.
  return Nc(static_cast<NAME_CONSTRAINTS *>(v2i_NAME_CONSTRAINTS(nullptr, nullptr, list.get())));
}

// A certificate whose alternative names are the DER of GeneralNames, for
// names the configuration text cannot write (UTF-8 mailboxes).
qtest::Cert cert_with_san_der(const std::string &hex) {
  const std::vector<unsigned char> der = qtest::unhex(hex);
  qtest::Cert x(X509_new());
  ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
  X509_EXTENSION *ext = nullptr;
  // The bytes become the subject alternative name extension (85) unparsed, so a malformed encoding
  // would show up only when the certificate is checked.
  if (value != nullptr && ASN1_OCTET_STRING_set(value, der.data(), static_cast<int>(der.size())) == 1)
    ext = X509_EXTENSION_create_by_NID(nullptr, 85, 0, value);
  // The extension keeps its own copy of the value, and the certificate its own copy of the
  // extension, so both are freed here on success and failure alike.
  ASN1_OCTET_STRING_free(value);
  const bool ok = ext != nullptr && X509_add_ext(x.get(), ext, -1) == 1;
  X509_EXTENSION_free(ext);
  // The move is required: the certificate handle is a unique owner, and this conditional
  // expression would otherwise try to copy it.
  return ok ? std::move(x) : qtest::Cert();
}

// The certificate signed, written and read again: its extension cache not
// filled.
qtest::Cert freshly_read(X509 *x) {
  // The key is made on first use and kept for the rest of the run, so a file of vectors does not
  // generate one per case.
  static EVP_PKEY *const key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  // Validity times, a public key and a signature are filled in because a certificate without them
  // cannot be written out and read back. This changes x itself. The digest is null because Ed25519
  // does not take a separate one.
  if (key == nullptr || ASN1_TIME_set(X509_getm_notBefore(x), 0) == nullptr ||
      ASN1_TIME_set(X509_getm_notAfter(x), 0) == nullptr || X509_set_public_key(x, key) != 1 ||
      X509_sign(x, key, nullptr) <= 0)
    return qtest::Cert();
  unsigned char *der = nullptr;
  const int len = i2d_X509(x, &der);
  if (len <= 0) return qtest::Cert();
  // Decoding advances the pointer it is given, so a second one is used and der still marks the
  // start of the buffer to free.
  const unsigned char *p = der;
  qtest::Cert copy(d2i_X509(nullptr, &p, len));
  KRVN_free(der);
  return copy;
}

int check(X509 *x, NAME_CONSTRAINTS *nc) {
  // A certificate whose extensions cannot be read gives -100. The X509_V codes are not negative,
  // so this failure cannot pass for an expected result.
  if (krvn_x509v3_cache_extensions(x) != 1) return -100;
  return NAME_CONSTRAINTS_check(x, nc);
}

TEST(NameConstraints, VectorCases) {
  for (const auto &c : qtest::read_kat(kDir + "ncons.txt")) {
    SCOPED_TRACE(c.where());
    // A record with NamesDer takes its names from there, and its Names field is then not used.
    qtest::Cert x = c.has("NamesDer") ? cert_with_san_der(c["NamesDer"]) : qtest::cert_with_names(c["Names"]);
    ASSERT_TRUE(x);
    qtest::Cert fresh = freshly_read(x.get());
    ASSERT_TRUE(fresh);
    Nc nc = constraints(c.has("Permitted") ? c["Permitted"] : "", c.has("Excluded") ? c["Excluded"] : "");
    ASSERT_TRUE(nc);
    EXPECT_EQ(check(x.get(), nc.get()), std::stoi(c["Result"]));
    // A caller that reads a certificate and checks it at once, cache or no
    // cache, gets the same answer.
    EXPECT_EQ(NAME_CONSTRAINTS_check(fresh.get(), nc.get()), std::stoi(c["Result"]));
  }
}

TEST(NameConstraints, SubjectNamesAndCommonNames) {
  Nc nc = constraints("email:b.c, DNS:.b.c", "");
  ASSERT_TRUE(nc);
  // These certificates have no alternative names, so the address can come only from the subject's
  // emailAddress attribute (48).
  qtest::Cert mail_ok = qtest::cert_with_names("", 48, "joe@b.c");
  qtest::Cert mail_bad = qtest::cert_with_names("", 48, "joe@d.e");
  ASSERT_TRUE(mail_ok && mail_bad);
  EXPECT_EQ(check(mail_ok.get(), nc.get()), X509_V_OK);
  EXPECT_EQ(check(mail_bad.get(), nc.get()), X509_V_ERR_PERMITTED_VIOLATION);

  // A common name is held against the DNS subtrees only if it has the shape of a host name.
  // "a.d.e" has it and lies outside ".b.c", so it fails. The names with a blank, a leading hyphen
  // or an empty label are just as far outside but pass, because they are not taken as DNS names.
  struct Cn {
    const char *cn;
    int expect;
  } const cns[] = {
      {"a.b.c", X509_V_OK},
      {"a.d.e", X509_V_ERR_PERMITTED_VIOLATION},
      {"localhost", X509_V_OK},  // no ".": not a DNS name
      {"Joe Bloggs", X509_V_OK},
      {"-a.d.e", X509_V_OK},
      {"a..d.e", X509_V_OK},
  };
  for (const Cn &c : cns) {
    SCOPED_TRACE(c.cn);
    qtest::Cert x = qtest::cert_with_names("", 13, c.cn);
    ASSERT_TRUE(x);
    EXPECT_EQ(NAME_CONSTRAINTS_check_CN(x.get(), nc.get()), c.expect);
  }
  qtest::Cert nul(X509_new());
  // The explicit length of 6 carries the NUL into the name. The result is a syntax error rather
  // than a comparison of the part before the NUL.
  ASSERT_EQ(X509_NAME_add_entry_by_NID(X509_get0_subject_name(nul.get()), 13, V_ASN1_UTF8STRING,
                                       reinterpret_cast<const unsigned char *>("a.b\0.c"), 6, -1, 0),
            1);
  EXPECT_EQ(NAME_CONSTRAINTS_check_CN(nul.get(), nc.get()), X509_V_ERR_UNSUPPORTED_NAME_SYNTAX);
}

// Common names the host check would match though they do not read like
// plain host names: each against the subtrees of its row.
TEST(NameConstraints, CommonNamesTheHostCheckMatches) {
  struct Row {
    const char *cn, *permitted, *excluded;
    int expect;
  } const rows[] = {
      {"*.victim.com", "", "DNS:www.victim.com", X509_V_ERR_EXCLUDED_VIOLATION},
      {"*.victim.com", "DNS:victim.com", "DNS:www.other.com", X509_V_OK},
      {"*.victim.com", "DNS:.other.com", "", X509_V_ERR_PERMITTED_VIOLATION},
      {"*.com", "", "DNS:victim.com", X509_V_OK},  // no wildcard to the host check: not a host name
      {"10.0.0.5", "", "IP:10.0.0.0/255.0.0.0", X509_V_ERR_EXCLUDED_VIOLATION},
      {"10.0.0.5", "IP:10.0.0.0/255.0.0.0", "", X509_V_OK},
      {"10.0.0.5", "DNS:.example.com", "", X509_V_ERR_PERMITTED_VIOLATION},  // still a DNS name too
      {"2001:db8::5", "IP:192.0.2.0/255.255.255.0", "", X509_V_ERR_PERMITTED_VIOLATION},
      {"::ffff:10.0.0.5", "", "IP:10.0.0.0/255.0.0.0", X509_V_ERR_EXCLUDED_VIOLATION},
      {"192.0.2.5", "", "IP:10.0.0.0/255.0.0.0", X509_V_OK},
      {"10.0.0.05", "", "IP:10.0.0.0/255.0.0.0", X509_V_OK},  // no address: a DNS-like name only
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.cn) + " permitted " + r.permitted + " excluded " + r.excluded);
    Nc nc = constraints(r.permitted, r.excluded);
    qtest::Cert x = qtest::cert_with_names("", 13, r.cn);
    ASSERT_TRUE(nc && x);
    EXPECT_EQ(NAME_CONSTRAINTS_check_CN(x.get(), nc.get()), r.expect);
  }
}

TEST(NameConstraints, DirectoryNames) {
  qtest::Cert x = qtest::cert_with_names("", 13, "leaf");
  ASSERT_TRUE(x);
  X509_NAME *subject = X509_get0_subject_name(x.get());
  // Position 0 puts the organization in front of the common name. A directory subtree matches from
  // the start of the name, so this entry has to come first for the base to be its prefix.
  X509_NAME_add_entry_by_NID(subject, 10, MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Org"), -1, 0, 0);
  Nc nc(NAME_CONSTRAINTS_new());
  nc->permittedSubtrees = sk_GENERAL_SUBTREE_new_null();
  GENERAL_SUBTREE *sub = GENERAL_SUBTREE_new();
  X509_NAME *base = X509_NAME_new();
  // The base is written in capitals and still matches "Org", since names are compared without
  // regard to case.
  X509_NAME_add_entry_by_NID(base, 10, MBSTRING_ASC, reinterpret_cast<const unsigned char *>("ORG"), -1, -1, 0);
  // Ownership passes from base to the general name, from sub to the stack, and so in the end to
  // nc. That is why nothing here is freed on its own.
  GENERAL_NAME_set0_value(sub->base, GEN_DIRNAME, base);
  sk_GENERAL_SUBTREE_push(nc->permittedSubtrees, sub);
  EXPECT_EQ(check(x.get(), nc.get()), X509_V_OK);
  // The pointer base still refers to the name inside the constraint, so this lengthens the subtree
  // in place. The subject has no matching second entry, and the same certificate now falls
  // outside.
  X509_NAME_add_entry_by_NID(base, 3, MBSTRING_ASC, reinterpret_cast<const unsigned char *>("other"), -1, -1, 0);
  EXPECT_EQ(check(x.get(), nc.get()), X509_V_ERR_PERMITTED_VIOLATION);
}

TEST(NameConstraints, UnsupportedBasesAndLimits) {
  qtest::Cert ip = qtest::cert_with_names("IP:192.0.2.1, DNS:a.b.c");
  ASSERT_TRUE(ip);
  Nc nine = constraints("IP:192.0.2.0/255.255.255.0", "");
  ASSERT_TRUE(nine);
  GENERAL_SUBTREE *sub = sk_GENERAL_SUBTREE_value(nine->permittedSubtrees, 0);
  // Nine bytes are neither an IPv4 address with mask (8) nor an IPv6 one (32), so the base cannot
  // be compared and the answer is not a plain violation.
  ASN1_OCTET_STRING_set(sub->base->d.ip, reinterpret_cast<const unsigned char *>("123456789"), 9);
  EXPECT_EQ(check(ip.get(), nine.get()), X509_V_ERR_UNSUPPORTED_NAME_SYNTAX);

  // A minimum other than zero, or any maximum, in a subtree of the name's
  // kind; the same in a subtree of another kind is ignored.
  for (const char *field : {"minimum", "maximum", "other kind"}) {
    SCOPED_TRACE(field);
    Nc nc = constraints("DNS:b.c, email:b.c", "");
    ASSERT_TRUE(nc);
    // Subtree 0 is the DNS one and 1 the e-mail one. The certificate has no e-mail name, so a
    // limit set on subtree 1 is never consulted.
    GENERAL_SUBTREE *s = sk_GENERAL_SUBTREE_value(nc->permittedSubtrees, field[0] == 'o' ? 1 : 0);
    ASN1_INTEGER *v = ASN1_INTEGER_new();
    // The second letter of the label picks both value and field: "minimum" sets the minimum to 1,
    // "maximum" the maximum to 5, and "other kind" the minimum of the e-mail subtree to 5. The
    // subtree then owns the integer.
    ASN1_INTEGER_set(v, field[1] == 'i' ? 1 : 5);
    (field[1] == 'a' ? s->maximum : s->minimum) = v;
    EXPECT_EQ(check(ip.get(), nc.get()), field[0] == 'o' ? X509_V_OK : X509_V_ERR_SUBTREE_MINMAX);
  }

  // Builds a list of distinct names, "DNS:n0.b.c, DNS:n1.b.c" and so on, which all lie under b.c.
  const auto many = [](int names) {
    std::string text;
    for (int i = 0; i < names; ++i) text += (i ? ", DNS:n" : "DNS:n") + std::to_string(i) + ".b.c";
    return text;
  };
  std::string bases;
  for (int i = 0; i < 1023; ++i) bases += (i ? ", DNS:b" : "DNS:b") + std::to_string(i) + ".c";
  // This is the 1024th base and the only one the generated names fall under. It stands last, so
  // each name has to be compared with the bases before it.
  bases += ", DNS:b.c";
  Nc big = constraints(bases, "");
  ASSERT_TRUE(big);
  qtest::Cert too_many = qtest::cert_with_names(many(2048));
  qtest::Cert enough = qtest::cert_with_names(many(1024));  // 1024 by 1024: just within the limit
  ASSERT_TRUE(too_many && enough);
  // 2048 names by 1024 bases make 2097152 comparisons, twice the 1048576 that pass below. The
  // check gives up with an unspecified error although every name is permitted.
  EXPECT_EQ(check(too_many.get(), big.get()), X509_V_ERR_UNSPECIFIED);
  EXPECT_EQ(check(enough.get(), big.get()), X509_V_OK);
}

TEST(NameConstraints, TextForms) {
  Nc nc = constraints("DNS:.b.c, IP:192.0.2.0/255.255.255.0", "email:x.b.c, IP:2001:db8::/ffff:ffff::");
  ASSERT_TRUE(nc);
  // The indent of 2 applies to the headings, and the entries get two more. The last entry has no
  // line break after it.
  const std::string out = qtest::printed([&](BIO *b) { i2r_NAME_CONSTRAINTS(nullptr, nc.get(), b, 2); });
  EXPECT_EQ(out,
            "  Permitted:\n    DNS:.b.c\n    IP:192.0.2.0/255.255.255.0\n"
            "  Excluded:\n    email:x.b.c\n    IP:2001:DB8:0:0:0:0:0:0/FFFF:FFFF:0:0:0:0:0:0");

  // The kind must follow "permitted" after a semicolon. With a colon the parser takes "permitted"
  // alone as the name, and no kind of name can be read from it.
  qtest::ConfList bad(X509V3_parse_list("permitted:DNS:b.c"));
  EXPECT_EQ(v2i_NAME_CONSTRAINTS(nullptr, nullptr, bad.get()), nullptr);
  qtest::ConfList bare(X509V3_parse_list("permitted:b.c"));
  EXPECT_EQ(v2i_NAME_CONSTRAINTS(nullptr, nullptr, bare.get()), nullptr);

  // The three rows share the type and the conversions.
  for (int nid : {666, 1298, 1313}) {
    SCOPED_TRACE(nid);
    // The word "critical" is taken off before the rest is parsed, so one subtree remains.
    qtest::Ext ext(X509V3_EXT_nconf_nid(nullptr, nullptr, nid, "critical,permitted;DNS:b.c"));
    ASSERT_TRUE(ext);
    Nc back(static_cast<NAME_CONSTRAINTS *>(X509V3_EXT_d2i(ext.get())));
    ASSERT_TRUE(back);
    EXPECT_EQ(sk_GENERAL_SUBTREE_num(back->permittedSubtrees), 1);
    // A side with no subtrees comes back as null, not as an empty stack.
    EXPECT_EQ(back->excludedSubtrees, nullptr);
  }
  // The two refused texts above left error records, which are dropped so that they do not reach a
  // later test.
  ERR_clear_error();
}

}  // namespace
