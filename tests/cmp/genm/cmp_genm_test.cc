// The general-message operations against the scripted peer of
// tests/cmp/client_fixture.h: the shared exchange's checks of the genp, CA
// certificates with their findings, a root CA key update made by certtool
// (tests/vectors/cmp/pki/make_rootkey.sh), request templates and CRL
// updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/cmp/client_fixture.h"

namespace {

using namespace qtest::cmp;

using Crl = Own<X509_CRL, X509_CRL_free>;
using Certs = Own<KORVANE_STACK_OF(X509), free_cert_list>;
using Itavs = std::vector<KRVN_CMP_ITAV *>;

// The fixture loader's path is stepped up into the CMP key material, so these CRLs are the files
// next to the certificates used in the same rows. The returned Crl owns the decoded object;
// release() it before handing it to a list that frees its members.
Crl pki_crl(const std::string &name) {
  return Crl(qtest::crmf::decoded(d2i_X509_CRL, qtest::crmf::fixture("../cmp/pki/" + name + ".der")));
}

// Gives the DER encoding, so that two separately decoded CRLs can be compared by content. i2d
// allocates the buffer because der starts out null, which is why it is freed here after the copy.
// A length of zero or less yields an empty result.
Bytes crl_der(const X509_CRL *crl) {
  unsigned char *der = nullptr;
  const int len = i2d_X509_CRL(crl, &der);
  Bytes out(der, der + (len > 0 ? len : 0));
  KRVN_free(der);
  return out;
}

// Each certificate is released into the list, which then owns it. The list itself stays with certs
// and is freed on return, so the finished item must not depend on it.
KRVN_CMP_ITAV *ca_certs_itav(std::vector<std::string> names) {
  Certs certs(sk_X509_new_null());
  for (const auto &n : names) sk_X509_push(certs.get(), pki_cert(n).release());
  return KRVN_CMP_ITAV_new_caCerts(certs.get());
}

// Takes a maker rather than finished values: nothing is built at this point, and each run of the
// maker yields fresh items. The makers return raw pointers that no test frees.
Step genp_of(std::function<Itavs()> make) { return answer_genp(std::move(make)); }

TEST(CmpGenm, CaCertificates) {
  const struct {
    const char *name;
    std::function<Itavs()> genp;
    // Puts a store holding "ca" into the context. For the expired certificate this raises the
    // logged level from warning to error; the call fails either way.
    bool trusted;
    // The expected size of the returned list, where -1 is what sk_X509_num gives for a null list.
    // "none sent" expects ok 1 with count -1, so success does not promise a list, and only ok
    // tells it from a failure.
    int ok, count;
    const char *line;
    int level;
  } rows[] = {
      {"one CA", [] { return Itavs{ca_certs_itav({"ca"})}; }, false, 1, 1, nullptr, 0},
      {"none sent", [] { return Itavs{KRVN_CMP_ITAV_new_caCerts(nullptr)}; }, false, 1, -1, nullptr, 0},
      {"expired, with a trust store",
       [] {
         // The valid "ca" comes first and the expired one second: a single bad certificate fails
         // the whole call, and the good one is not handed out either.
         return Itavs{ca_certs_itav({"ca", "old_ca"})};
       },
       true, 0, -1, "certificate from 'genp' with subject '/CN=Expired Test CA' has expired", KRVN_CMP_LOG_ERR},
      {"expired, without", [] { return Itavs{ca_certs_itav({"old_ca"})}; }, false, 0, -1,
       "certificate from 'genp' with subject '/CN=Expired Test CA' has expired", KRVN_CMP_LOG_WARNING},
      {"no CA", [] { return Itavs{ca_certs_itav({"ee"})}; }, false, 0, -1,
       "certificate from 'genp' with subject '/CN=Message Test End Entity' is not a CA cert", KRVN_CMP_LOG_WARNING},
      {"after an unrelated value",
       [] {
         // The foreign item comes first, so the search has to log it, pass over it and still find
         // the CA certificates behind it: ok is 1 and one certificate is returned.
         return Itavs{KRVN_CMP_ITAV_new0_certProfile(nullptr), ca_certs_itav({"ca"})};
       },
       false, 1, 1, "genp contains InfoType 'id-it-certProfile' while expecting 'id-it-caCerts'", KRVN_CMP_LOG_WARNING},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    // The script is declared before the context and therefore destroyed after it, which matters
    // because the client works on this very object during the call.
    s.steps = {genp_of(row.genp)};
    Ctx ctx = scripted_client(s);
    if (row.trusted) KRVN_CMP_CTX_set0_trustedStore(ctx.get(), store_of("ca"));
    KORVANE_STACK_OF(X509) *out = nullptr;
    // The error queue outlives a row. A record left from an earlier one would show up in the
    // reasons() check further down.
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_get1_caCerts(ctx.get(), &out), row.ok) << reasons();
    // Ownership is taken before the checks; on a failed row this holds null and frees nothing.
    Certs got(out);
    EXPECT_EQ(sk_X509_num(got.get()), row.count);
    if (row.line != nullptr) {
      EXPECT_TRUE(logged(row.line, row.level)) << row.line;
    }
    // A certificate that is turned down leaves only its log line and no error record, unlike a
    // failure of the exchange itself, which the next test looks at.
    if (row.ok == 0) {
      EXPECT_EQ(reasons(), "") << "the log tells why";
    }
  }
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_get1_caCerts(nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_NULL_ARGUMENT));
}

// KRVN_CMP_get1_caCerts merely serves as the way in here. The rows separate two refusals with the
// same reason code, so the attached text is what tells an answer without items from one whose
// items are all of another type.
TEST(CmpGenm, TheSharedExchangeRefusesUnsuitableAnswers) {
  const struct {
    const char *name;
    std::function<Itavs()> genp;
    int reason;
    const char *data;
  } rows[] = {
      {"an empty genp", [] { return Itavs{}; }, CMP_R_INVALID_GENP,
       "response on genm requesting infoType caCerts does not include suitable value"},
      {"only other values", [] { return Itavs{KRVN_CMP_ITAV_new_rootCaCert(nullptr)}; }, CMP_R_INVALID_GENP,
       "could not find any ITAV for caCerts"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    s.steps = {genp_of(row.genp)};
    Ctx ctx = scripted_client(s);
    KORVANE_STACK_OF(X509) *out = nullptr;
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_get1_caCerts(ctx.get(), &out), 0);
    const auto errs = take_errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs.back().reason, row.reason);
    EXPECT_EQ(errs.back().data, row.data);
  }
  // No answer at all, and a context already used.
  Script s;
  // One step serves three calls. The first uses it up and returns 1; the second is refused for the
  // state of the context; the third, after the reinit, gets as far as asking for an answer and
  // finds none left.
  s.steps = {genp_of([] { return Itavs{ca_certs_itav({"ca"})}; })};
  Ctx ctx = scripted_client(s);
  KRVN_CMP_CTX_set_transfer_cb_arg(ctx.get(), &s);
  KORVANE_STACK_OF(X509) *out = nullptr;
  ASSERT_EQ(KRVN_CMP_get1_caCerts(ctx.get(), &out), 1) << reasons();
  // From here on first owns the list, although out still points to it. The two later calls are
  // expected to fail, so out is not wrapped again.
  Certs first(out);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_get1_caCerts(ctx.get(), &out), 0);
  auto errs = take_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].reason, CMP_R_UNCLEAN_CTX);
  EXPECT_EQ(errs[0].data, "client context in unsuitable state; should call CMPclient_reinit() before");
  ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
  EXPECT_EQ(KRVN_CMP_get1_caCerts(ctx.get(), &out), 0) << "the script has ended";
  errs = take_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs.back().reason, CMP_R_GETTING_GENP);
  EXPECT_EQ(errs.back().data, "with infoType caCerts");
}

// A null name loads as an empty Cert, whose get() is null, so that part is absent from the item.
// With three nulls the item says that there is no update. The loaded certificates are freed on
// return.
KRVN_CMP_ITAV *key_update(const char *nwn, const char *nwo, const char *own) {
  auto load = [](const char *n) { return n != nullptr ? pki_cert(n) : Cert(); };
  Cert a = load(nwn), b = load(nwo), c = load(own);
  return KRVN_CMP_ITAV_new_rootCaKeyUpdate(a.get(), b.get(), c.get());
}

TEST(CmpGenm, RootCaKeyUpdate) {
  const struct {
    const char *name;
    // Plays two parts: it is the anchor the answer is validated against, and the certificate that
    // the request has to name.
    const char *old_root;
    // Files for newWithNew, newWithOld and oldWithNew, in the order that key_update() and the
    // getter both use. Null means the part is not sent and must come back null.
    const char *nwn, *nwo, *own;
    int ok;
    const char *data;
  } rows[] = {
      {"all three", "root_old_with_old", "root_new_with_new", "root_new_with_old", "root_old_with_new", 1, nullptr},
      {"newWithNew and newWithOld", "root_old_with_old", "root_new_with_new", "root_new_with_old", nullptr, 1, nullptr},
      {"newWithNew not signed by the given root", "ca", "root_new_with_new", nullptr, nullptr, 0,
       "failed to validate newWithNew certificate received in genp with given certificate as trust anchor"},
      {"oldWithNew of another key", "root_old_with_old", "root_new_with_new", "root_new_with_old", "root_new_with_old",
       0, "failed to validate oldWithOld certificate received in genp with given certificate as trust anchor"},
      {"no update", "root_old_with_old", nullptr, nullptr, nullptr, 1, nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    // Plain pointers are copied so that the maker captures only these three and not the row. They
    // point to string literals, which outlive it.
    const char *nwn = row.nwn, *nwo = row.nwo, *own = row.own;
    s.steps = {genp_of([=] { return Itavs{key_update(nwn, nwo, own)}; })};
    Ctx ctx = scripted_client(s);
    Cert old_root = pki_cert(row.old_root);
    X509 *got_nwn = nullptr, *got_nwo = nullptr, *got_own = nullptr;
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_get1_rootCaKeyUpdate(ctx.get(), old_root.get(), &got_nwn, &got_nwo, &got_own), row.ok);
    // Owners are set up before the first ASSERT, which leaves the function at once and would
    // otherwise leak whatever had been returned.
    Cert a(got_nwn), b(got_nwo), c(got_own);
    const auto errs = take_errors();
    if (row.ok == 1) {
      EXPECT_TRUE(errs.empty()) << errors_text(errs);
      // Presence is compared in both directions. In "no update" the call succeeds and all three
      // results are null, so a caller must test the pointer and not just the return value.
      EXPECT_EQ(a == nullptr, row.nwn == nullptr);
      if (row.nwn != nullptr) {
        EXPECT_EQ(X509_compare_certs(a.get(), pki_cert(row.nwn).get()), 0);
      }
      EXPECT_EQ(b == nullptr, row.nwo == nullptr);
      EXPECT_EQ(c == nullptr, row.own == nullptr);
    } else {
      // The check's record with its text, then the operation's own.
      ASSERT_GE(errs.size(), 2u);
      EXPECT_EQ(errs.back().reason, CMP_R_INVALID_ROOTCAKEYUPDATE) << errors_text(errs);
      // The size is unsigned, so this index relies on the ASSERT_GE above; with fewer than two
      // records the subtraction could wrap round.
      EXPECT_EQ(errs[errs.size() - 2].reason, CMP_R_INVALID_ROOTCAKEYUPDATE) << errors_text(errs);
      EXPECT_EQ(errs[errs.size() - 2].data, row.data);
      EXPECT_EQ(a, nullptr);
    }
    // The request named the root the client holds.
    ASSERT_EQ(s.sent.size(), 1u);
    // Both the item and the certificate read from it are borrowed from the recorded request, so
    // neither is freed here.
    const KRVN_CMP_ITAV *asked = sk_KRVN_CMP_ITAV_value(s.sent[0]->body->value.genm, 0);
    X509 *named = nullptr;
    ASSERT_EQ(KRVN_CMP_ITAV_get0_rootCaCert(asked, &named), 1);
    EXPECT_EQ(X509_compare_certs(named, old_root.get()), 0);
  }
  // Without the old root the trust store is the anchor.
  Script s;
  s.steps = {genp_of([] { return Itavs{key_update("root_new_with_new", "root_new_with_old", nullptr)}; })};
  Ctx ctx = scripted_client(s);
  KRVN_CMP_CTX_set0_trustedStore(ctx.get(), store_of("root_old_with_old"));
  X509 *got = nullptr;
  // The answer does carry newWithOld, but the caller may pass null for the two parts it does not
  // want.
  EXPECT_EQ(KRVN_CMP_get1_rootCaKeyUpdate(ctx.get(), nullptr, &got, nullptr, nullptr), 1) << reasons();
  Cert held(got);
  EXPECT_NE(held, nullptr);
  // The place for newWithNew is mandatory. The context has been used and not reinitialised, yet
  // the missing pointer is the only reason reported, so the arguments are checked before the
  // state.
  EXPECT_EQ(KRVN_CMP_get1_rootCaKeyUpdate(ctx.get(), nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), std::to_string(ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)));
}

TEST(CmpGenm, CertificateRequestTemplate) {
  Script s;
  s.steps = {genp_of([] {
    Own<KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE_free> tmpl(KRVN_CRMF_CERTTEMPLATE_new());
    // Only the subject is filled in. The temporary name is gone after this statement, so the
    // template needs its own copy.
    KRVN_CRMF_CERTTEMPLATE_fill(tmpl.get(), nullptr, name_of("Template Subject").get(), nullptr, nullptr);
    // The list starts as null and is created by the first push, hence the address passed below.
    // The pushed entry still belongs to len, which frees it when the maker ends.
    KRVN_CMP_ATAVS *specs = nullptr;
    Own<KRVN_CMP_ATAV, KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free> len(KRVN_CMP_ATAV_new_rsaKeyLen(3072));
    KRVN_CMP_ATAV_push1(&specs, len.get());
    // The item takes over both the template and the list: one is released to it, the other never
    // had an owner here.
    return Itavs{KRVN_CMP_ITAV_new0_certReqTemplate(tmpl.release(), specs)};
  })};
  Ctx ctx = scripted_client(s);
  KRVN_CRMF_CERTTEMPLATE *tmpl = nullptr;
  KRVN_CMP_ATAVS *specs = nullptr;
  ASSERT_EQ(KRVN_CMP_get1_certReqTemplate(ctx.get(), &tmpl, &specs), 1) << reasons();
  // The owners take over the results, while tmpl and specs stay usable as plain pointers for the
  // checks below.
  Own<KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE_free> got(tmpl);
  Own<KRVN_CMP_ATAVS, KRVN_CMP_ATAVS_free> got_specs(specs);
  EXPECT_EQ(name_text(KRVN_CRMF_CERTTEMPLATE_get0_subject(tmpl)), "/CN=Template Subject");
  ASSERT_EQ(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(specs), 1);
  EXPECT_EQ(KRVN_CMP_ATAV_get_rsaKeyLen(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(specs, 0)), 3072);
  EXPECT_EQ(KRVN_CMP_get1_certReqTemplate(ctx.get(), nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_NULL_ARGUMENT));
}

TEST(CmpGenm, CrlUpdate) {
  const struct {
    const char *name;
    std::vector<std::string> crls;
    // Separates an item without any list from one with an empty list. Both have no names in crls,
    // but the first is a valid "nothing newer" and the second is refused with a count of 0.
    bool none;
    int ok;
    const char *data;
  } rows[] = {
      {"no list", {}, true, 1, nullptr},
      {"one CRL", {"ca_crl2"}, false, 1, nullptr},
      {"zero CRLs", {}, false, 0, "Unexpected number of CRLs in genp: 0"},
      {"two CRLs", {"ca_crl1", "ca_crl2"}, false, 0, "Unexpected number of CRLs in genp: 2"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    const std::vector<std::string> names = row.crls;
    const bool none = row.none;
    s.steps = {genp_of([names, none] {
      KRVN_CMP_ITAV *itav = KRVN_CMP_ITAV_new_crls(nullptr);
      if (!none) {
        // The list is put straight into the item, so that it can hold the zero or two entries the
        // client must refuse. Each CRL is released into it and then belongs to the item.
        itav->infoValue.crls = sk_X509_CRL_new_null();
        for (const auto &n : names) sk_X509_CRL_push(itav->infoValue.crls, pki_crl(n).release());
      }
      return Itavs{itav};
    })};
    Ctx ctx = scripted_client(s);
    Cert ca = pki_cert("ca");
    Crl last = pki_crl("ca_crl1");
    X509_CRL *out = nullptr;
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_get1_crlUpdate(ctx.get(), ca.get(), last.get(), &out), row.ok);
    Crl got(out);
    const auto errs = take_errors();
    if (row.data != nullptr) {
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(errs.back().reason, CMP_R_INVALID_GENP);
      EXPECT_EQ(errs.back().data, row.data);
    }
    // A CRL is expected only when the call succeeds and one was sent; "no list" succeeds with
    // null.
    EXPECT_EQ(got != nullptr, row.ok == 1 && !row.crls.empty());
    if (got) {
      EXPECT_EQ(crl_der(got.get()), crl_der(pki_crl("ca_crl2").get()));
    }
    // The request carried the status of the CRL known.
    ASSERT_EQ(s.sent.size(), 1u);
    KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *list = nullptr;
    ASSERT_EQ(KRVN_CMP_ITAV_get0_crlStatusList(sk_KRVN_CMP_ITAV_value(s.sent[0]->body->value.genm, 0), &list), 1);
    // One CRL was passed in, so exactly one status entry goes out, whatever the answer turns out
    // to be.
    EXPECT_EQ(sk_KRVN_CMP_CRLSTATUS_num(list), 1);
  }
}

}  // namespace
