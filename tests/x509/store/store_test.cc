// The store's cache, its lookups and the searches verification runs.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/x509/store/store_fixture.h"

namespace {

using qtest::CertPtr;
using qtest::StorePtr;

// Gives each test a fresh store and four certificates, then drives the store from plain adds up to
// issuer selection. Searches run through a SearchContext that borrows the store, so the store must
// outlive it. Results of the get1 calls belong to the test and are released there, while get0
// results are only borrowed. The lookup test counts callback calls in the global g_calls and has
// to reset it first. TearDown empties the error queue, so errors left by one test do not reach the
// next.
class Store : public ::testing::Test {
 protected:
  void TearDown() override { ERR_clear_error(); }
  StorePtr store_{X509_STORE_new()};
  CertPtr valid_ = qtest::load_cert("ca_valid.pem");
  CertPtr old_ = qtest::load_cert("ca_old.pem");
  CertPtr older_ = qtest::load_cert("ca_older.pem");
  CertPtr leaf_ = qtest::load_cert("leaf.pem");
};

TEST_F(Store, AddingTwiceKeepsOneEntry) {
  ASSERT_NE(valid_, nullptr);
  // Taken before the first add, so the later comparison shows that three successful adds left the
  // store with just one reference to this object.
  const int32_t before = valid_->references;
  EXPECT_EQ(X509_STORE_add_cert(store_.get(), valid_.get()), 1);
  EXPECT_EQ(X509_STORE_add_cert(store_.get(), valid_.get()), 1);
  // A separate object with equal content, which a duplicate check by pointer alone would miss.
  CertPtr copy(X509_dup(valid_.get()));
  EXPECT_EQ(X509_STORE_add_cert(store_.get(), copy.get()), 1) << "an equal certificate is the same entry";
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store_.get())), 1);
  EXPECT_EQ(valid_->references, before + 1) << "the second call's reference was dropped";
  EXPECT_EQ(X509_STORE_add_cert(store_.get(), nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_X509_LIB, ""}));

  // The list is the caller's own, so its objects are released along with it. Its single entry
  // still points to valid_, not to the copy: the first object added is the one kept.
  auto *objs = X509_STORE_get1_objects(store_.get());
  ASSERT_EQ(sk_X509_OBJECT_num(objs), 1);
  EXPECT_EQ(X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objs, 0)), valid_.get());
  sk_X509_OBJECT_pop_free(objs, X509_OBJECT_free);
}

TEST_F(Store, OneSubjectTwoCertificates) {
  ASSERT_EQ(X509_STORE_add_cert(store_.get(), valid_.get()), 1);
  ASSERT_EQ(X509_STORE_add_cert(store_.get(), old_.get()), 1);
  ASSERT_EQ(X509_STORE_add_cert(store_.get(), leaf_.get()), 1);
  qtest::SearchContext sc(store_.get());
  // The two CA certificates share a subject and the leaf has another, so this search gives 2, the
  // full list 3 and the leaf's subject 1.
  KORVANE_STACK_OF(X509) *certs = X509_STORE_CTX_get1_certs(&sc.ctx, X509_get0_subject_name(valid_.get()));
  EXPECT_EQ(qtest::cert_count(certs), 2);
  sk_X509_pop_free(certs, X509_free);
  KORVANE_STACK_OF(X509) *all = X509_STORE_get1_all_certs(store_.get());
  EXPECT_EQ(qtest::cert_count(all), 3);
  sk_X509_pop_free(all, X509_free);
  certs = X509_STORE_CTX_get1_certs(&sc.ctx, X509_get0_subject_name(leaf_.get()));
  EXPECT_EQ(qtest::cert_count(certs), 1);
  sk_X509_pop_free(certs, X509_free);
}

// Stand in for the context's issuer check. With accept_all each candidate passes, so the validity
// dates alone decide; with accept_none no candidate does.
int accept_all(X509_STORE_CTX *, X509 *, X509 *) { return 1; }
int accept_none(X509_STORE_CTX *, X509 *, X509 *) { return 0; }

TEST_F(Store, IssuerPreference) {
  // Valid beats expired whatever the order of adding.
  const std::vector<std::vector<X509 *>> orders = {{old_.get(), valid_.get(), older_.get()},
                                                   {valid_.get(), older_.get(), old_.get()},
                                                   {older_.get(), old_.get(), valid_.get()}};
  for (const auto &order : orders) {
    StorePtr store(X509_STORE_new());
    for (X509 *x : order) ASSERT_EQ(X509_STORE_add_cert(store.get(), x), 1);
    qtest::SearchContext sc(store.get());
    // The certificates are judged against this fixed time, otherwise the outcome would depend on
    // the day the test runs.
    sc.at_fixed_time();
    sc.ctx.check_issued = accept_all;
    X509 *issuer = nullptr;
    ASSERT_EQ(X509_STORE_CTX_get1_issuer(&issuer, &sc.ctx, leaf_.get()), 1);
    EXPECT_EQ(issuer, valid_.get());
    X509_free(issuer);
  }
  // Two expired: the one that expired last.
  for (bool swap : {false, true}) {
    // The first pass adds older_ and then old_, the second the reverse. Both must choose old_, so
    // the order of adding cannot be what decides.
    StorePtr store(X509_STORE_new());
    ASSERT_EQ(X509_STORE_add_cert(store.get(), swap ? old_.get() : older_.get()), 1);
    ASSERT_EQ(X509_STORE_add_cert(store.get(), swap ? older_.get() : old_.get()), 1);
    qtest::SearchContext sc(store.get());
    sc.at_fixed_time();
    sc.ctx.check_issued = accept_all;
    X509 *issuer = nullptr;
    ASSERT_EQ(X509_STORE_CTX_get1_issuer(&issuer, &sc.ctx, leaf_.get()), 1);
    EXPECT_EQ(issuer, old_.get());
    X509_free(issuer);
    // issuer still holds the pointer released just above, so the null check below shows that the
    // failing call overwrites its output.
    sc.ctx.check_issued = accept_none;
    EXPECT_EQ(X509_STORE_CTX_get1_issuer(&issuer, &sc.ctx, leaf_.get()), 0);
    EXPECT_EQ(issuer, nullptr);
  }
}

struct Calls {
  int subject = 0, serial = 0;
};
// Global because the lookup callbacks are plain function pointers and cannot capture a local
// counter.
Calls g_calls;

// Returning 0 reports nothing found, so a search that gets this far fails after being counted.
int count_subject(X509_LOOKUP *, X509_LOOKUP_TYPE, const X509_NAME *, X509_OBJECT *) {
  ++g_calls.subject;
  return 0;
}
int count_serial(X509_LOOKUP *, X509_LOOKUP_TYPE, const X509_NAME *, const ASN1_INTEGER *, X509_OBJECT *) {
  ++g_calls.serial;
  return 0;
}

TEST_F(Store, LookupsAndTheirSkip) {
  X509_LOOKUP_METHOD *m = X509_LOOKUP_meth_new("counting");
  ASSERT_NE(m, nullptr);
  X509_LOOKUP_meth_set_get_by_subject(m, count_subject);
  X509_LOOKUP_meth_set_get_by_issuer_serial(m, count_serial);
  EXPECT_EQ(X509_LOOKUP_meth_get_get_by_subject(m), count_subject);
  X509_LOOKUP *lu = X509_STORE_add_lookup(store_.get(), m);
  ASSERT_NE(lu, nullptr);
  // Adding the same method again returns the existing lookup. A second one would make each cache
  // miss count twice and upset the tallies below.
  EXPECT_EQ(X509_STORE_add_lookup(store_.get(), m), lu);
  EXPECT_EQ(X509_LOOKUP_get_store(lu), store_.get());
  EXPECT_EQ(X509_LOOKUP_ctrl(lu, 99, nullptr, 0, nullptr), 1) << "no control slot";

  // Starts the tallies from zero; everything counted below depends on it.
  g_calls = {};
  ASSERT_EQ(X509_STORE_add_cert(store_.get(), valid_.get()), 1);
  qtest::SearchContext sc(store_.get());
  X509_OBJECT *obj = X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(valid_.get()));
  ASSERT_NE(obj, nullptr);
  X509_OBJECT_free(obj);
  EXPECT_EQ(g_calls.subject, 0) << "a cache hit asks no lookup";
  // The leaf was never added, so the search misses the cache and goes on to the callback, raising
  // the subject tally from 0 to 1.
  EXPECT_EQ(X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(leaf_.get())), nullptr);
  EXPECT_EQ(g_calls.subject, 1);
  // The subject has a certificate in the store but no CRL. The result is an empty list and the
  // callback is asked a second time; with no elements to release, freeing the list itself is
  // enough.
  KORVANE_STACK_OF(X509_CRL) *crls = X509_STORE_CTX_get1_crls(&sc.ctx, X509_get0_subject_name(valid_.get()));
  EXPECT_EQ(sk_X509_CRL_num(crls), 0);
  sk_X509_CRL_free(crls);
  EXPECT_EQ(g_calls.subject, 2);

  lu->skip = 1;
  EXPECT_EQ(X509_STORE_CTX_get_obj_by_subject(&sc.ctx, X509_LU_X509, X509_get0_subject_name(leaf_.get())), nullptr);
  EXPECT_EQ(g_calls.subject, 2) << "skipped by subject searches";
  // The null name, serial and result do no harm in the callback, as count_serial reads none of its
  // arguments.
  EXPECT_EQ(X509_LOOKUP_by_issuer_serial(lu, X509_LU_X509, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(g_calls.serial, 1) << "but not by the others";

  // A lookup without a method has nothing to forward to: control calls give -1 and init gives 0,
  // unlike the method with an empty control slot above, which gives 1.
  X509_LOOKUP *bare = X509_LOOKUP_new(nullptr);
  EXPECT_EQ(X509_LOOKUP_ctrl(bare, X509_L_FILE_LOAD, nullptr, 0, nullptr), -1);
  EXPECT_EQ(X509_LOOKUP_init(bare), 0);
  X509_LOOKUP_free(bare);
  // The store goes first because its lookup still points to m; freeing the method earlier would
  // leave that pointer dangling while the store is torn down.
  store_.reset();
  X509_LOOKUP_meth_free(m);
}

TEST_F(Store, ObjectsAndReferences) {
  X509_OBJECT *obj = X509_OBJECT_new();
  EXPECT_EQ(X509_OBJECT_get_type(obj), X509_LU_NONE);
  ASSERT_EQ(X509_OBJECT_set1_X509(obj, valid_.get()), 1);
  EXPECT_EQ(X509_OBJECT_get0_X509(obj), valid_.get());
  EXPECT_EQ(X509_OBJECT_get0_X509_CRL(obj), nullptr);
  qtest::CrlPtr crl = qtest::load_crl("crl1.pem");
  // Reuses the object that already holds a certificate, so the type must change along with the
  // content.
  ASSERT_EQ(X509_OBJECT_set1_X509_CRL(obj, crl.get()), 1);
  EXPECT_EQ(X509_OBJECT_get_type(obj), X509_LU_CRL);
  X509_OBJECT_free(obj);
  EXPECT_EQ(X509_OBJECT_set1_X509(nullptr, valid_.get()), 0);

  // A raw pointer, since the reference count is what is tested: it goes from 1 to 2, back to 1
  // with the store still usable, and the last free ends it.
  X509_STORE *shared = X509_STORE_new();
  ASSERT_EQ(X509_STORE_up_ref(shared), 1);
  X509_STORE_free(shared);
  EXPECT_EQ(X509_STORE_add_crl(shared, crl.get()), 1) << "one reference is left";
  X509_STORE_free(shared);
  EXPECT_EQ(X509_STORE_get1_objects(nullptr), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));
}

TEST_F(Store, SettingsReachTheParameters) {
  EXPECT_EQ(X509_STORE_set_depth(store_.get(), 4), 1);
  EXPECT_EQ(X509_STORE_set_flags(store_.get(), X509_V_FLAG_CRL_CHECK), 1);
  EXPECT_EQ(X509_STORE_set_trust(store_.get(), X509_TRUST_EMAIL), 1);
  // Borrowed from the store, so it is not freed here. Depth, flags and trust are set through the
  // store but stored in these parameters.
  const X509_VERIFY_PARAM *p = X509_STORE_get0_param(store_.get());
  EXPECT_EQ(X509_VERIFY_PARAM_get_depth(p), 4);
  EXPECT_EQ(X509_VERIFY_PARAM_get_flags(p), static_cast<unsigned long>(X509_V_FLAG_CRL_CHECK));
  X509_STORE_set_check_issued(store_.get(), accept_all);
  EXPECT_EQ(X509_STORE_get_check_issued(store_.get()), accept_all);
  EXPECT_EQ(X509_STORE_get_verify(store_.get()), nullptr);
}

}  // namespace
