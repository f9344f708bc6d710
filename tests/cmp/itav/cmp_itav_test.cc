// General-information values and key specifications built, read back with
// their type checked and carried through their encoding; CRL status
// records made from their parts and derived from certificates and CRLs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "tests/crmf/crmf_fixture.h"
#include "tests/support/err_records.h"

namespace {

using qtest::crmf::Bytes;
using qtest::crmf::der_of;
using qtest::crmf::Own;

using Itav = Own<KRVN_CMP_ITAV, KRVN_CMP_ITAV_free>;
using Atav = Own<KRVN_CMP_ATAV, KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free>;
using Atavs = Own<KRVN_CMP_ATAVS, KRVN_CMP_ATAVS_free>;
using Status = Own<KRVN_CMP_CRLSTATUS, KRVN_CMP_CRLSTATUS_free>;
using Template = Own<KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE_free>;
using Names = Own<GENERAL_NAMES, GENERAL_NAMES_free>;

// Builds general-information values, key specifications and CRL status records, and compares what
// their getters return with DER made separately from the same inputs. The typed values run through
// the table kTyped, whose rows pair a constructor with a getter. A row is read directly, after
// re-encoding, and through the other rows' getters. The rows use the globals that WithFixtures
// loads, so they work only inside its tests. CRL status tests reduce a record to a short text with
// source_of(). The ids are written as numbers, so a renumbered object table fails here.
constexpr int kNidCaCerts = 1223;
constexpr int kNidRootCaKeyUpdate = 1224;
constexpr int kNidCertReqTemplate = 1225;
constexpr int kNidRootCaCert = 1254;
constexpr int kNidCertProfile = 1255;
constexpr int kNidCrlStatusList = 1256;
constexpr int kNidCrls = 1257;
constexpr int kNidRegToken = 315;
constexpr int kNidCrlDistPoints = 103;
constexpr int kNidIssuingDistPoint = 770;
constexpr int kNidSha256 = 672;

// Two different reasons stand for a null input: the typed getters and KRVN_CMP_CRLSTATUS_new1
// report ERR_R_PASSED_NULL_PARAMETER, while the push functions, the template getter and
// KRVN_CMP_CRLSTATUS_get0 report CMP_R_NULL_ARGUMENT. They cannot be swapped in the checks below.
const qtest::OneError kNullParameter{ERR_LIB_CMP, ERR_R_PASSED_NULL_PARAMETER, ""};
const qtest::OneError kInvalidArgument{ERR_LIB_CMP, ERR_R_PASSED_INVALID_ARGUMENT, ""};
const qtest::OneError kNullArgument{ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, ""};

Bytes itav_der(const KRVN_CMP_ITAV *itav) { return der_of(itav, i2d_KRVN_CMP_ITAV); }

// Encodes and decodes again, giving a separate object, so a test can compare it with the original
// or free the two independently.
Itav reencoded(const KRVN_CMP_ITAV *itav) {
  return Itav(qtest::crmf::decoded(d2i_KRVN_CMP_ITAV, itav_der(itav)));
}

// Null becomes an empty string of bytes, which is how the table rows express that a getter lent
// nothing.
Bytes cert_der(const X509 *x) { return x != nullptr ? der_of(x, i2d_X509) : Bytes{}; }

// Every typed value: its constructor, its getter reduced to "the DER of
// what it lends" (empty for none), what a made value lends, and what one
// without value lends.
struct TypedRow {
  const char *name;
  int nid;
  // With false the constructor is given null, or for caCerts an empty list, in place of its value.
  KRVN_CMP_ITAV *(*make)(bool with_value);
  // Returns the library's own result code and puts the DER in lent. These are plain function
  // pointers, so the lambdas cannot capture and must reach the inputs through globals.
  int (*get)(const KRVN_CMP_ITAV *, Bytes *lent);
};

// certtool's CA, leaf and CRL, held for the length of one test so that
// none outlives the opener it was made in.
qtest::crmf::Cert g_ca, g_leaf;
qtest::crmf::Crl g_crl;

// Loads the inputs afresh for a test and releases them after it. Both suites below are aliases of
// this class, so a change here reaches the two of them.
class WithFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ca = qtest::crmf::cert("ca_cert.der");
    g_leaf = qtest::crmf::cert("leaf_cert.der");
    g_crl = qtest::crmf::crl("ca_crl.der");
    // A fatal failure here makes gtest skip the body, so tests may use the three globals without
    // checking them.
    ASSERT_TRUE(g_ca && g_leaf && g_crl);
  }
  void TearDown() override {
    g_ca.reset();
    g_leaf.reset();
    g_crl.reset();
  }
};
using CmpItav = WithFixtures;
using CmpCrlStatus = WithFixtures;

// The order matters in one place: the test of the typed values takes kTyped[1] to be the caCerts
// row.
const TypedRow kTyped[] = {
    {"certProfile", kNidCertProfile,
     [](bool v) {
       KORVANE_STACK_OF(ASN1_UTF8STRING) *names = nullptr;
       if (v) {
         names = sk_ASN1_UTF8STRING_new_null();
         krvn_cmp_sk_ASN1_UTF8STRING_push_str(names, "profile-one", -1);
       }
       // new0 takes the list over, so it is not freed here, unlike the list in the caCerts row.
       return KRVN_CMP_ITAV_new0_certProfile(names);
     },
     [](const KRVN_CMP_ITAV *i, Bytes *lent) {
       KORVANE_STACK_OF(ASN1_UTF8STRING) *out = nullptr;
       const int r = KRVN_CMP_ITAV_get0_certProfile(i, &out);
       *lent = out == nullptr ? Bytes{} : der_of(sk_ASN1_UTF8STRING_value(out, 0), i2d_ASN1_UTF8STRING);
       return r;
     }},
    {"caCerts", kNidCaCerts,
     [](bool v) {
       // The list is made even without a value: an empty list, not a null one, must give an item
       // with no value.
       KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
       if (v) sk_X509_push(certs, g_ca.get());
       KRVN_CMP_ITAV *itav = KRVN_CMP_ITAV_new_caCerts(certs);
       // Frees the list alone. The push added no reference, so the certificate still belongs to
       // g_ca, and freeing the elements too would release it twice.
       sk_X509_free(certs);
       return itav;
     },
     [](const KRVN_CMP_ITAV *i, Bytes *lent) {
       KORVANE_STACK_OF(X509) *out = nullptr;
       const int r = KRVN_CMP_ITAV_get0_caCerts(i, &out);
       *lent = out == nullptr ? Bytes{} : cert_der(sk_X509_value(out, 0));
       return r;
     }},
    {"rootCaCert", kNidRootCaCert, [](bool v) { return KRVN_CMP_ITAV_new_rootCaCert(v ? g_ca.get() : nullptr); },
     [](const KRVN_CMP_ITAV *i, Bytes *lent) {
       X509 *out = nullptr;
       const int r = KRVN_CMP_ITAV_get0_rootCaCert(i, &out);
       *lent = cert_der(out);
       return r;
     }},
    {"rootCaKeyUpdate", kNidRootCaKeyUpdate,
     [](bool v) { return KRVN_CMP_ITAV_new_rootCaKeyUpdate(v ? g_ca.get() : nullptr, g_leaf.get(), nullptr); },
     [](const KRVN_CMP_ITAV *i, Bytes *lent) {
       // own starts out non-null so that a getter which leaves it untouched can be told from one
       // that writes null for the absent oldWithNew.
       X509 *nwn = nullptr, *nwo = nullptr, *own = g_ca.get();
       const int r = KRVN_CMP_ITAV_get0_rootCaKeyUpdate(i, &nwn, &nwo, &own);
       // newWithNew, then newWithOld; oldWithNew was not given.
       *lent = cert_der(nwn);
       const Bytes old = cert_der(nwo);
       lent->insert(lent->end(), old.begin(), old.end());
       // The extra byte spoils the comparison: expected is the CA's DER followed by the leaf's,
       // and a leftover own would make lent one byte longer. Without a value even the leaf handed
       // to the constructor must not come back, as expected is then empty.
       if (r == 1 && own != nullptr) lent->push_back(0xee);
       return r;
     }},
    {"crlStatusList", kNidCrlStatusList,
     [](bool v) {
       KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *list = nullptr;
       if (v) {
         list = sk_KRVN_CMP_CRLSTATUS_new_null();
         // The list owns the new status, and new0 below takes over the list with it.
         sk_KRVN_CMP_CRLSTATUS_push(list, KRVN_CMP_CRLSTATUS_create(g_crl.get(), nullptr, 0));
       }
       return KRVN_CMP_ITAV_new0_crlStatusList(list);
     },
     [](const KRVN_CMP_ITAV *i, Bytes *lent) {
       KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *out = nullptr;
       const int r = KRVN_CMP_ITAV_get0_crlStatusList(i, &out);
       *lent = out == nullptr ? Bytes{} : der_of(sk_KRVN_CMP_CRLSTATUS_value(out, 0), i2d_KRVN_CMP_CRLSTATUS);
       return r;
     }},
    {"crls", kNidCrls, [](bool v) { return KRVN_CMP_ITAV_new_crls(v ? g_crl.get() : nullptr); },
     [](const KRVN_CMP_ITAV *i, Bytes *lent) {
       KORVANE_STACK_OF(X509_CRL) *out = nullptr;
       // The constructor takes a single CRL but the getter lends a list, so the first element is
       // compared.
       const int r = KRVN_CMP_ITAV_get0_crls(i, &out);
       *lent = out == nullptr ? Bytes{} : der_of(sk_X509_CRL_value(out, 0), i2d_X509_CRL);
       return r;
     }},
};

// Rebuilds from the inputs what a row's getter should lend. caCerts and rootCaCert share the last
// return, so a new row in kTyped needs a branch here unless its value is the CA certificate.
Bytes expected_value(const TypedRow &r) {
  if (r.nid == kNidCertProfile) {
    Own<ASN1_UTF8STRING, ASN1_UTF8STRING_free> s(ASN1_UTF8STRING_new());
    ASN1_STRING_set(s.get(), "profile-one", -1);
    return der_of(s.get(), i2d_ASN1_UTF8STRING);
  }
  if (r.nid == kNidRootCaKeyUpdate) {
    Bytes b = cert_der(g_ca.get());
    // The leaf stands for newWithOld and must follow the CA, in the order in which the getter
    // lambda joins the two.
    const Bytes old = cert_der(g_leaf.get());
    b.insert(b.end(), old.begin(), old.end());
    return b;
  }
  if (r.nid == kNidCrlStatusList) {
    Status s(KRVN_CMP_CRLSTATUS_create(g_crl.get(), nullptr, 0));
    return der_of(s.get(), i2d_KRVN_CMP_CRLSTATUS);
  }
  if (r.nid == kNidCrls) return der_of(g_crl.get(), i2d_X509_CRL);
  return cert_der(g_ca.get());
}

TEST_F(CmpItav, TypedValuesComeBackThroughTheirGetters) {
  for (const TypedRow &r : kTyped) {
    SCOPED_TRACE(r.name);
    for (const bool with_value : {true, false}) {
      SCOPED_TRACE(with_value ? "with value" : "without value");
      Itav itav(r.make(with_value));
      ASSERT_NE(itav, nullptr);
      EXPECT_EQ(OBJ_obj2nid(KRVN_CMP_ITAV_get0_type(itav.get())), r.nid);
      // The value is null exactly when the item was made without one.
      EXPECT_EQ(KRVN_CMP_ITAV_get0_value(itav.get()) == nullptr, !with_value);
      const Bytes expected = with_value ? expected_value(r) : Bytes{};
      Bytes lent;
      // Cleared once before both reads, so the check at the end of the loop body covers the direct
      // read, the encoding and the read of the decoded copy.
      ERR_clear_error();
      ASSERT_EQ(r.get(itav.get(), &lent), 1);
      EXPECT_EQ(lent, expected);
      // The value's template follows its type through the encoding.
      Itav back = reencoded(itav.get());
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(r.get(back.get(), &lent), 1);
      EXPECT_EQ(lent, expected);
      EXPECT_EQ(ERR_peek_error(), 0u);
    }
    // Every other getter refuses this type, leaving its output alone.
    Itav itav(r.make(true));
    // With six rows this makes five refused reads for a type, thirty in the whole test.
    for (const TypedRow &o : kTyped) {
      if (&o == &r) continue;
      SCOPED_TRACE(std::string("read as ") + o.name);
      Bytes lent = {0x55};
      EXPECT_EQ(o.get(itav.get(), &lent), 0);
      EXPECT_EQ(qtest::one_error(), kInvalidArgument);
    }
    Bytes lent;
    EXPECT_EQ(r.get(nullptr, &lent), 0);
    EXPECT_EQ(qtest::one_error(), kNullParameter);
  }
  KORVANE_STACK_OF(X509) *out = nullptr;
  // Direct calls are needed for these cases, because the row lambdas pass a valid output pointer
  // and so cannot show how a null one is refused.
  EXPECT_EQ(KRVN_CMP_ITAV_get0_caCerts(nullptr, &out), 0);
  EXPECT_EQ(qtest::one_error(), kNullParameter);
  Itav certs(kTyped[1].make(true));
  EXPECT_EQ(KRVN_CMP_ITAV_get0_caCerts(certs.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullParameter);
}

TEST_F(CmpItav, PlainValuesAndLists) {
  ERR_clear_error();
  // A null type gives null without queueing an error, unlike the refusals further down.
  EXPECT_EQ(KRVN_CMP_ITAV_create(nullptr, nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASN1_TYPE *value = ASN1_TYPE_new();
  ASN1_TYPE_set(value, V_ASN1_NULL, nullptr);
  ASN1_OBJECT *type = OBJ_txt2obj("1.3.6.1.4.1.55555.7", 1);
  Itav itav(KRVN_CMP_ITAV_create(type, value));
  ASSERT_NE(itav, nullptr);
  // The same pointers come back: create takes over type and value, so neither is freed separately
  // here.
  EXPECT_EQ(KRVN_CMP_ITAV_get0_type(itav.get()), type);
  EXPECT_EQ(KRVN_CMP_ITAV_get0_value(itav.get()), value);
  EXPECT_EQ(KRVN_CMP_ITAV_get0_type(nullptr), nullptr);
  EXPECT_EQ(KRVN_CMP_ITAV_get0_value(nullptr), nullptr);
  Itav back = reencoded(itav.get());
  ASSERT_NE(back, nullptr);
  // An explicit ASN.1 NULL has to survive as a value of its own and not turn into an absent one.
  EXPECT_EQ(ASN1_TYPE_get(KRVN_CMP_ITAV_get0_value(back.get())), V_ASN1_NULL);

  KORVANE_STACK_OF(KRVN_CMP_ITAV) *list = nullptr;
  // The first push creates the list from the null pointer. push0 takes the item over, hence
  // release(); the list and both items are freed together below.
  ASSERT_EQ(KRVN_CMP_ITAV_push0_stack_item(&list, itav.release()), 1);
  ASSERT_EQ(KRVN_CMP_ITAV_push0_stack_item(&list, back.release()), 1);
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(list), 2);
  EXPECT_EQ(KRVN_CMP_ITAV_push0_stack_item(&list, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  sk_KRVN_CMP_ITAV_pop_free(list, KRVN_CMP_ITAV_free);

  // The same for attribute types and values.
  ASN1_TYPE *avalue = ASN1_TYPE_new();
  ASN1_TYPE_set(avalue, V_ASN1_NULL, nullptr);
  ASN1_OBJECT *atype = OBJ_txt2obj("1.3.6.1.4.1.55555.8", 1);
  Atav atav(KRVN_CMP_ATAV_create(atype, avalue));
  ASSERT_NE(atav, nullptr);
  EXPECT_EQ(KRVN_CMP_ATAV_get0_type(atav.get()), atype);
  EXPECT_EQ(KRVN_CMP_ATAV_get0_value(atav.get()), avalue);
  EXPECT_EQ(KRVN_CMP_ATAV_get0_type(nullptr), nullptr);
  KRVN_CMP_ATAVS *atavs = nullptr;
  // push1 copies, so the same entry can go in twice and still belongs to atav afterwards.
  ASSERT_EQ(KRVN_CMP_ATAV_push1(&atavs, atav.get()), 1);
  ASSERT_EQ(KRVN_CMP_ATAV_push1(&atavs, atav.get()), 1);
  // Ownership is taken after the pushes because the first of them sets atavs. The raw pointer
  // stays usable below as long as owned lives.
  Atavs owned(atavs);
  EXPECT_EQ(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(atavs), 2);
  EXPECT_NE(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(atavs, 0), atav.get()) << "push1 keeps a copy";
  EXPECT_EQ(KRVN_CMP_ATAV_push1(&atavs, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_ATAV_push1(nullptr, atav.get()), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
}

// A key-length value holding any INTEGER, as a peer may send it.
Atav key_length_of(const char *der_hex) {
  // Starts from a valid length of 1 to get the right type, then swaps in the decoded INTEGER. The
  // constructor refuses 0 and negative lengths, so such values cannot be made through it.
  Atav atav(KRVN_CMP_ATAV_new_rsaKeyLen(1));
  const Bytes der = qtest::unhex(der_hex);
  const unsigned char *p = der.data();
  ASN1_INTEGER *len = d2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(der.size()));
  EXPECT_NE(len, nullptr);
  // The old INTEGER must be freed before its pointer is overwritten; the entry owns the new one
  // from then on.
  ASN1_INTEGER_free(atav->value.rsaKeyLen);
  atav->value.rsaKeyLen = len;
  return atav;
}

TEST(CmpAtav, KeyLengthsAndAlgorithms) {
  struct Row {
    const char *integer;
    int expected;
  };
  // Lengths from 1 to 2147483647 come back as they are: 0x0800 gives 2048. The rows with 0, with
  // -1 (0201ff) and with 2147483648, one more than an int holds, give -2. The nine-byte number, 2
  // to the power 64, cannot be read as a 64-bit integer and gives -1.
  const Row rows[] = {
      {"02020800", 2048}, {"020101", 1}, {"020100", 0 - 2}, {"0201ff", -2},
      {"020500" "80000000", -2},  // 2147483648
      {"02047fffffff", 2147483647},
      {"020901" "0000000000000000", -1},  // beyond 64 bits
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.integer);
    Atav atav = key_length_of(r.integer);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_ATAV_get_rsaKeyLen(atav.get()), r.expected);
  }
  ERR_clear_error();
  // Null shares the result -1 with a number that cannot be read, while -2 is kept for one that was
  // read but is out of range.
  EXPECT_EQ(KRVN_CMP_ATAV_get_rsaKeyLen(nullptr), -1);
  Atav made(KRVN_CMP_ATAV_new_rsaKeyLen(2048));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(KRVN_CMP_ATAV_get_rsaKeyLen(made.get()), 2048);
  EXPECT_EQ(KRVN_CMP_ATAV_get0_algId(made.get()), nullptr);
  for (const int bad : {0, -1}) {
    EXPECT_EQ(KRVN_CMP_ATAV_new_rsaKeyLen(bad), nullptr);
    EXPECT_EQ(qtest::one_error(), kInvalidArgument);
  }

  Own<X509_ALGOR, X509_ALGOR_free> alg(X509_ALGOR_new());
  // V_ASN1_UNDEF leaves the algorithm's parameters out altogether, as opposed to an explicit NULL.
  X509_ALGOR_set0(alg.get(), OBJ_nid2obj(kNidSha256), V_ASN1_UNDEF, nullptr);
  Atav by_alg(KRVN_CMP_ATAV_new_algId(alg.get()));
  ASSERT_NE(by_alg, nullptr);
  ASSERT_NE(KRVN_CMP_ATAV_get0_algId(by_alg.get()), nullptr);
  // A different pointer shows that the algorithm was copied, so alg is still freed here by its
  // owner.
  EXPECT_NE(KRVN_CMP_ATAV_get0_algId(by_alg.get()), alg.get());
  EXPECT_EQ(OBJ_obj2nid(KRVN_CMP_ATAV_get0_algId(by_alg.get())->algorithm), kNidSha256);
  EXPECT_EQ(KRVN_CMP_ATAV_get_rsaKeyLen(by_alg.get()), -1);
  // Reading an entry as the wrong kind gives -1 or null but queues no error.
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(KRVN_CMP_ATAV_new_algId(nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
}

// A list of key specifications: an algorithm, then a key length or, when
// odd, the odd entry given (null included).
Atavs key_specs(bool odd = false, KRVN_CMP_ATAV *extra = nullptr) {
  // push1 creates the list from this null pointer and stores copies, so by_alg and by_len can be
  // freed on return.
  KRVN_CMP_ATAVS *specs = nullptr;
  Own<X509_ALGOR, X509_ALGOR_free> alg(X509_ALGOR_new());
  X509_ALGOR_set0(alg.get(), OBJ_nid2obj(kNidSha256), V_ASN1_UNDEF, nullptr);
  Atav by_alg(KRVN_CMP_ATAV_new_algId(alg.get()));
  Atav by_len(KRVN_CMP_ATAV_new_rsaKeyLen(3072));
  KRVN_CMP_ATAV_push1(&specs, by_alg.get());
  if (odd) {
    // The raw stack push is used because push1 refuses null. It stores extra itself, so the list
    // then owns it.
    sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_push(specs, extra);
  } else {
    KRVN_CMP_ATAV_push1(&specs, by_len.get());
  }
  return Atavs(specs);
}

// Fills in the subject alone, taken from the leaf; the other fields are passed as null and stay
// out of the template.
Template subject_template() {
  Template tmpl(KRVN_CRMF_CERTTEMPLATE_new());
  KRVN_CRMF_CERTTEMPLATE_fill(tmpl.get(), nullptr, X509_get0_subject_name(g_leaf.get()), nullptr, nullptr);
  return tmpl;
}

TEST_F(CmpItav, RequestTemplateWithKeySpecifications) {
  // Neither: a request for the template, which has no value.
  Itav ask(KRVN_CMP_ITAV_new0_certReqTemplate(nullptr, nullptr));
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(OBJ_obj2nid(KRVN_CMP_ITAV_get0_type(ask.get())), kNidCertReqTemplate);
  // Recognisable non-null markers, not to be dereferenced: they show that the getter really writes
  // null to both outputs.
  KRVN_CRMF_CERTTEMPLATE *tmpl = reinterpret_cast<KRVN_CRMF_CERTTEMPLATE *>(1);
  KRVN_CMP_ATAVS *specs = reinterpret_cast<KRVN_CMP_ATAVS *>(1);
  ASSERT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(ask.get(), &tmpl, &specs), 1);
  EXPECT_EQ(tmpl, nullptr);
  EXPECT_EQ(specs, nullptr);

  Atavs lone = key_specs();
  ERR_clear_error();
  // Key specifications without a template are refused. The list is passed with get(), so lone
  // still owns it and frees it after the refusal.
  EXPECT_EQ(KRVN_CMP_ITAV_new0_certReqTemplate(nullptr, lone.get()), nullptr);
  EXPECT_EQ(qtest::one_error(), kInvalidArgument);

  Template want = subject_template();
  // Taken now because want gives up its template in the next call.
  const Bytes want_der = der_of(want.get(), i2d_KRVN_CRMF_CERTTEMPLATE);
  Itav given(KRVN_CMP_ITAV_new0_certReqTemplate(want.release(), key_specs().release()));
  ASSERT_NE(given, nullptr);
  Itav back = reencoded(given.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(back.get(), &tmpl, &specs), 1);
  // get1 returns copies, which the test has to own and free apart from back.
  Template got(tmpl);
  Atavs got_specs(specs);
  EXPECT_EQ(der_of(tmpl, i2d_KRVN_CRMF_CERTTEMPLATE), want_der);
  ASSERT_EQ(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(specs), 2);
  EXPECT_EQ(OBJ_obj2nid(KRVN_CMP_ATAV_get0_algId(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(specs, 0))->algorithm),
            kNidSha256);
  EXPECT_EQ(KRVN_CMP_ATAV_get_rsaKeyLen(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(specs, 1)), 3072);
  // Without asking for the key specifications only the template comes.
  ASSERT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(back.get(), &tmpl, nullptr), 1);
  Template only(tmpl);
  EXPECT_EQ(der_of(tmpl, i2d_KRVN_CRMF_CERTTEMPLATE), want_der);

  // A key specification no template carries is refused by index and name.
  struct Bad {
    const char *name;
    KRVN_CMP_ATAV *spec;
    const char *text;
  };
  // Index 1 in the texts follows from key_specs(), which puts the algorithm at index 0 and the odd
  // entry after it. A spec is handed over to the list in its one pass through the loop, so the
  // rows cannot be used twice.
  const Bad bad[] = {
      {"registration token", KRVN_CMP_ATAV_create(OBJ_nid2obj(kNidRegToken), nullptr),
       "keySpec with index 1 in certReqTemplate has invalid type id-regCtrl-regToken"},
      {"missing", nullptr, "keySpec with index 1 in certReqTemplate does not exist"},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.name);
    Itav odd(KRVN_CMP_ITAV_new0_certReqTemplate(subject_template().release(), key_specs(true, b.spec).release()));
    // Building such an item succeeds; the entries are checked when the template is read.
    ASSERT_NE(odd, nullptr);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(odd.get(), &tmpl, &specs), 0);
    // Both variables still held results of earlier calls, so null here shows that a refused read
    // resets its outputs.
    EXPECT_EQ(tmpl, nullptr);
    EXPECT_EQ(specs, nullptr);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CMP, CMP_R_INVALID_KEYSPEC, b.text}));
  }

  EXPECT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(nullptr, &tmpl, &specs), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  // The template output is required, whereas the one for the key specifications may be null, as
  // used above.
  EXPECT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(given.get(), nullptr, &specs), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  // This item has no value, so the refusal must come from its type.
  Itav other(KRVN_CMP_ITAV_new_rootCaCert(nullptr));
  EXPECT_EQ(KRVN_CMP_ITAV_get1_certReqTemplate(other.get(), &tmpl, &specs), 0);
  EXPECT_EQ(qtest::one_error(), kInvalidArgument);
}

// set0 gives the string to the name and the caller owns the name; -1 lets the length be taken from
// the terminated text.
GENERAL_NAME *uri_name(const char *uri) {
  GENERAL_NAME *gn = GENERAL_NAME_new();
  ASN1_IA5STRING *s = ASN1_IA5STRING_new();
  ASN1_STRING_set(s, uri, -1);
  GENERAL_NAME_set0_value(gn, GEN_URI, s);
  return gn;
}

// The name passed in belongs to a certificate, and set0 takes over what it gets, so a duplicate is
// stored.
GENERAL_NAME *dir_name(const X509_NAME *name) {
  GENERAL_NAME *gn = GENERAL_NAME_new();
  GENERAL_NAME_set0_value(gn, GEN_DIRNAME, X509_NAME_dup(name));
  return gn;
}

DIST_POINT_NAME *full_name(const char *uri) {
  DIST_POINT_NAME *dpn = DIST_POINT_NAME_new();
  // type selects the member of the union in use, so it has to agree with the fullname set below.
  // The caller owns the result with the list in it.
  dpn->type = KRVN_DPN_FULLNAME;
  dpn->name.fullname = sk_GENERAL_NAME_new_null();
  sk_GENERAL_NAME_push(dpn->name.fullname, uri_name(uri));
  return dpn;
}

// The leaf with its distribution points replaced by these: each point
// either names where the CRL is or, with a null uri, only who issues it.
struct Point {
  const char *uri;
  int issuer_names;  // CRL issuer: 0 none, 1 the CA's name, 2 that and a URI
};
// Works on a copy, leaving g_leaf as it was for other rows. A point of {null, 0} still becomes an
// entry, but one with neither a name nor an issuer.
qtest::crmf::Cert leaf_with(std::vector<Point> points) {
  qtest::crmf::Cert leaf(X509_dup(g_leaf.get()));
  Own<CRL_DIST_POINTS, CRL_DIST_POINTS_free> dps(sk_DIST_POINT_new_null());
  for (const Point &p : points) {
    DIST_POINT *dp = DIST_POINT_new();
    if (p.uri != nullptr) dp->distpoint = full_name(p.uri);
    if (p.issuer_names > 0) {
      dp->CRLissuer = sk_GENERAL_NAME_new_null();
      sk_GENERAL_NAME_push(dp->CRLissuer, dir_name(X509_get0_subject_name(g_ca.get())));
      if (p.issuer_names > 1) sk_GENERAL_NAME_push(dp->CRLissuer, uri_name("http://ca.example.org/"));
    }
    // The list takes over the point with the names in it, so freeing dps on return frees them too.
    sk_DIST_POINT_push(dps.get(), dp);
  }
  // The leaf already has distribution points, so they are replaced rather than added to. The
  // extension stores an encoding, which is why dps can be freed afterwards.
  EXPECT_EQ(X509_add1_ext_i2d(leaf.get(), kNidCrlDistPoints, dps.get(), 0, X509V3_ADD_REPLACE), 1);
  return leaf;
}

// What a status says its source is: "dpn <uri>", or "issuer" with a
// count and whether the first name is the CA's directory name.
std::string source_of(const KRVN_CMP_CRLSTATUS *st) {
  // Looks at the distribution point first and at the issuer names if there is none. The name has
  // to be a full name whose first entry is a URI, as full_name() builds it. The time is of no
  // interest here, and its output may be null.
  DIST_POINT_NAME *dpn = nullptr;
  GENERAL_NAMES *issuer = nullptr;
  if (KRVN_CMP_CRLSTATUS_get0(st, &dpn, &issuer, nullptr) != 1) return "unreadable";
  if (dpn != nullptr) {
    const GENERAL_NAME *gn = sk_GENERAL_NAME_value(dpn->name.fullname, 0);
    // Built with the stored length, since the string is read as counted bytes and not as
    // terminated text.
    return "dpn " + std::string(reinterpret_cast<const char *>(gn->d.ia5->data), gn->d.ia5->length);
  }
  const GENERAL_NAME *first = sk_GENERAL_NAME_value(issuer, 0);
  // "ca" means that the DER equals the CA's subject, "another" is some other directory name, and
  // "other" is a name of a different kind.
  std::string who = first->type != GEN_DIRNAME ? "other"
                    : der_of(first->d.directoryName, i2d_X509_NAME) ==
                            der_of(X509_get0_subject_name(g_ca.get()), i2d_X509_NAME)
                        ? "ca"
                        : "another";
  return "issuer " + std::to_string(sk_GENERAL_NAME_num(issuer)) + " " + who;
}

TEST_F(CmpCrlStatus, DerivedFromACertificate) {
  struct Row {
    const char *name;
    std::vector<Point> points;
    int only_dn;
    const char *source;
  };
  const Row rows[] = {
      {"certtool's point", {}, 0, "dpn http://crl.example.org/ca.crl"},
      {"first named point", {{nullptr, 1}, {"http://a/", 0}, {"http://b/", 0}}, 0, "dpn http://a/"},
      {"issuer of a point without name", {{nullptr, 2}}, 0, "issuer 2 ca"},
      {"two issuer names, only a DN will do", {{nullptr, 2}}, 1, "issuer 1 ca"},
      {"one DN issuer", {{nullptr, 1}}, 1, "issuer 1 ca"},
      {"no points", {{nullptr, 0}}, 0, "issuer 1 ca"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // An empty list of points means the leaf as certtool made it; leaf_with() would instead
    // replace its points with an empty list.
    qtest::crmf::Cert leaf = r.points.empty() ? qtest::crmf::Cert(X509_dup(g_leaf.get())) : leaf_with(r.points);
    // A row runs without a CRL and with one, and the source must be the same both times. The casts
    // give the braced list a single element type.
    for (const X509_CRL *crl : {static_cast<const X509_CRL *>(nullptr), static_cast<const X509_CRL *>(g_crl.get())}) {
      Status st(KRVN_CMP_CRLSTATUS_create(crl, leaf.get(), r.only_dn));
      ASSERT_NE(st, nullptr);
      EXPECT_EQ(source_of(st.get()), r.source);
      ASN1_TIME *when = nullptr;
      DIST_POINT_NAME *dpn = nullptr;
      GENERAL_NAMES *issuer = nullptr;
      ASSERT_EQ(KRVN_CMP_CRLSTATUS_get0(st.get(), &dpn, &issuer, &when), 1);
      // The CRL given serves only for the time of its last update.
      if (crl == nullptr) {
        EXPECT_EQ(when, nullptr);
      } else {
        ASSERT_NE(when, nullptr);
        EXPECT_EQ(ASN1_TIME_compare(when, X509_CRL_get0_lastUpdate(crl)), 0);
      }
      // The choice between point and issuer has to survive the encoding too.
      Status back(qtest::crmf::decoded(d2i_KRVN_CMP_CRLSTATUS, der_of(st.get(), i2d_KRVN_CMP_CRLSTATUS)));
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(source_of(back.get()), r.source);
    }
  }
}

TEST_F(CmpCrlStatus, DerivedFromACrl) {
  qtest::crmf::Crl with_idp(X509_CRL_dup(g_crl.get()));
  Own<ISSUING_DIST_POINT, ISSUING_DIST_POINT_free> idp(ISSUING_DIST_POINT_new());
  idp->distpoint = full_name("http://crl.example.org/part1.crl");
  // X509V3_ADD_DEFAULT fails if the extension is already there, so success also shows that g_crl
  // has none, which the second row below relies on.
  ASSERT_EQ(X509_CRL_add1_ext_i2d(with_idp.get(), kNidIssuingDistPoint, idp.get(), 1, X509V3_ADD_DEFAULT), 1);
  struct Row {
    const char *name;
    const X509_CRL *crl;
    const char *source;
  };
  const Row rows[] = {
      {"issuing distribution point", with_idp.get(), "dpn http://crl.example.org/part1.crl"},
      {"none: the CRL's issuer", g_crl.get(), "issuer 1 ca"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Without a certificate the CRL supplies the source as well as the time. only_dn is 1 in both
    // rows and does not stop the distribution point's URI from being used.
    Status st(KRVN_CMP_CRLSTATUS_create(r.crl, nullptr, 1));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(source_of(st.get()), r.source);
    EXPECT_EQ(ASN1_TIME_compare(st->thisUpdate, X509_CRL_get0_lastUpdate(r.crl)), 0);
  }
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_CRLSTATUS_create(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
}

// Exactly one of name and issuer must be given, and the two wrong cases have different reasons:
// both is an invalid argument, neither a null parameter. The inputs are passed as const and stay
// with their owners here, so rows can share them.
TEST_F(CmpCrlStatus, MadeFromExactlyOneSource) {
  Own<DIST_POINT_NAME, DIST_POINT_NAME_free> dpn(full_name("http://crl.example.org/x.crl"));
  Names issuer(sk_GENERAL_NAME_new_null());
  sk_GENERAL_NAME_push(issuer.get(), dir_name(X509_get0_subject_name(g_ca.get())));
  const ASN1_TIME *when = X509_CRL_get0_lastUpdate(g_crl.get());
  struct Row {
    const char *name;
    const DIST_POINT_NAME *dpn;
    const GENERAL_NAMES *issuer;
    const char *source;  // null: refused with refusal
    qtest::OneError refusal;
  };
  const Row rows[] = {
      {"name", dpn.get(), nullptr, "dpn http://crl.example.org/x.crl", {}},
      {"issuer", nullptr, issuer.get(), "issuer 1 ca", {}},
      {"both", dpn.get(), issuer.get(), nullptr, kInvalidArgument},
      {"neither", nullptr, nullptr, nullptr, kNullParameter},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ERR_clear_error();
    Status st(KRVN_CMP_CRLSTATUS_new1(r.dpn, r.issuer, when));
    if (r.source == nullptr) {
      EXPECT_EQ(st, nullptr);
      EXPECT_EQ(qtest::one_error(), r.refusal);
      continue;
    }
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(source_of(st.get()), r.source);
    // A different pointer with an equal time shows that the time was copied; when itself belongs
    // to g_crl.
    EXPECT_NE(st->thisUpdate, when);
    EXPECT_EQ(ASN1_TIME_compare(st->thisUpdate, when), 0);
  }
  Status st(KRVN_CMP_CRLSTATUS_new1(dpn.get(), nullptr, nullptr));
  DIST_POINT_NAME *out_dpn = nullptr;
  GENERAL_NAMES *out_issuer = nullptr;
  // Both source outputs are required, unlike the time output, which is null in these calls without
  // being the cause of a refusal.
  EXPECT_EQ(KRVN_CMP_CRLSTATUS_get0(st.get(), nullptr, &out_issuer, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  EXPECT_EQ(KRVN_CMP_CRLSTATUS_get0(nullptr, &out_dpn, &out_issuer, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kNullArgument);
  // 2 selects neither form of the source, which the getter must refuse instead of lending
  // something.
  st->source->type = 2;
  EXPECT_EQ(KRVN_CMP_CRLSTATUS_get0(st.get(), &out_dpn, &out_issuer, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), kInvalidArgument);
  // Put back before st is freed, because an ASN.1 choice is released through its selector; this
  // record was made from a name, whose selector is 0.
  st->source->type = 0;
}

}  // namespace
