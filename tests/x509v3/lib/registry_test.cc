// The extension method registry: lookups by NID with the standard table
// winning, methods and aliases an application registers, decoding and
// finding extensions in a list, and every operation of X509V3_add1_i2d.
// The test methods sit on NIDs that no standard method will ever take
// (distinguished-name attributes), so the table may grow under them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/x509v3/v3_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "platform/common/fault.h"
#include "tests/support/err_records.h"

namespace {

// Exercises the table that maps an extension's NID to the method that encodes, decodes and prints
// it. Two home-made methods, one working through an ASN.1 item and one through its own codec
// functions, are registered under attribute NIDs and then used to build, read and edit extension
// lists. The registered list is global state and holds pointers to the tests' own records, so it
// has to be emptied before those records die. Extensions are compared as short "nid:text" strings
// that go through lookup, decoding and printing together. Several tests repeat one call with an
// allocation failure placed ever later until none occurs.
constexpr int kNidIa5 = 13;     // commonName
constexpr int kNidInt = 14;     // countryName
constexpr int kNidAlias = 15;   // localityName
constexpr int kNidLater = 16;   // stateOrProvinceName
constexpr int kNidNoMethod = 17;  // organizationName

// An IA5String value through its item, with one-string text forms.
char *ia5_i2s(const X509V3_EXT_METHOD *, void *value) {
  const auto *s = static_cast<const ASN1_STRING *>(value);
  // The copy is sized by the string's length, as ASN.1 strings carry one. The caller releases it
  // with KRVN_free, as show does.
  return KRVN_strndup(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                      static_cast<size_t>(ASN1_STRING_length(s)));
}
void *ia5_s2i(const X509V3_EXT_METHOD *, X509V3_CTX *, const char *str) {
  ASN1_STRING *s = ASN1_IA5STRING_new();
  if (s != nullptr) ASN1_STRING_set(s, str, static_cast<int>(std::strlen(str)));
  return s;
}

// An INTEGER value through a codec of its own.
void *int_new() { return ASN1_INTEGER_new(); }
void int_free(void *v) { ASN1_INTEGER_free(static_cast<ASN1_INTEGER *>(v)); }
// Passing null as the object to reuse makes each decode return a fresh object, which int_free
// later releases.
void *int_d2i(void *, const unsigned char **in, long len) { return d2i_ASN1_INTEGER(nullptr, in, len); }
int int_i2d(const void *v, unsigned char **out) {
  return i2d_ASN1_INTEGER(static_cast<const ASN1_INTEGER *>(v), out);
}
char *int_i2s(const X509V3_EXT_METHOD *m, void *v) {
  return i2s_ASN1_INTEGER(m, static_cast<const ASN1_INTEGER *>(v));
}

X509V3_EXT_METHOD ia5_method(int nid) {
  // Zeroing the record first matters: with the codec pointers null and item set, encoding and
  // decoding go through the item. It also leaves flags at 0, which the alias test relies on.
  X509V3_EXT_METHOD m{};
  m.nid = nid;
  m.item = ASN1_IA5STRING_it;
  m.i2s = ia5_i2s;
  m.s2i = ia5_s2i;
  return m;
}

X509V3_EXT_METHOD int_method(int nid) {
  // The mirror image of ia5_method: item stays null, so the library has to call the four codec
  // functions. There is no s2i, so this method cannot build a value from text.
  X509V3_EXT_METHOD m{};
  m.nid = nid;
  m.new_value = int_new;
  m.free_value = int_free;
  m.d2i = int_d2i;
  m.i2d = int_i2d;
  m.i2s = int_i2s;
  return m;
}

struct ExtFree {
  void operator()(X509_EXTENSION *e) const { X509_EXTENSION_free(e); }
};
using Ext = std::unique_ptr<X509_EXTENSION, ExtFree>;
struct ExtsFree {
  // Releases the extensions in the stack as well as the stack, so a list owned this way must hold
  // no extension that something else also frees.
  void operator()(X509_EXTENSIONS *sk) const { sk_X509_EXTENSION_pop_free(sk, X509_EXTENSION_free); }
};
using Exts = std::unique_ptr<X509_EXTENSIONS, ExtsFree>;
struct StrFree {
  void operator()(ASN1_STRING *s) const { ASN1_STRING_free(s); }
};
using Str = std::unique_ptr<ASN1_STRING, StrFree>;

Str ia5(const char *text) {
  return Str(static_cast<ASN1_STRING *>(ia5_s2i(nullptr, nullptr, text)));
}

// Empties the registered list before the records it names go out of scope.
struct Registered {
  // Locals are destroyed in reverse order, so a guard declared after the methods runs before they
  // vanish. The fixture's TearDown would be too late for them, because it runs once the test
  // body's locals are gone.
  ~Registered() { X509V3_EXT_cleanup(); }
};

// Each test starts and ends with an empty registered list.
class Registry : public ::testing::Test {
 protected:
  // Old error records are dropped as well, so that a later check for an empty error queue speaks
  // only of the test itself.
  void SetUp() override {
    X509V3_EXT_cleanup();
    ERR_clear_error();
  }
  // Fixture members are still alive here, so a method kept as a member, as in Decoded, needs no
  // guard of its own.
  void TearDown() override { X509V3_EXT_cleanup(); }
};

// One extension as its method prints it, "<nid>:<text>" ("<nid>:?" when
// it does not decode).
std::string show(const X509_EXTENSION *ext) {
  const int nid = OBJ_obj2nid(X509_EXTENSION_get0_oid(ext));
  const X509V3_EXT_METHOD *m = X509V3_EXT_get(ext);
  void *value = X509V3_EXT_d2i(ext);
  std::string text = "?";
  // Printing needs both a method and a decoded value. A failure of either leaves the "?", and i2s
  // is then not called.
  if (m != nullptr && value != nullptr) {
    char *s = m->i2s(m, value);
    text = s;
    KRVN_free(s);
  }
  // The value is released through its method, since only that knows whether an item or a free
  // function applies.
  if (value != nullptr) krvn_v3_free_value(m, value);
  return std::to_string(nid) + ":" + text;
}

std::vector<std::string> show_all(const X509_EXTENSIONS *exts) {
  std::vector<std::string> out;
  for (int i = 0; i < X509v3_count_exts(exts); i++) out.push_back(show(X509v3_ext_at(exts, i)));
  return out;
}

TEST(StandardTable, IsStrictlyAscendingAndFoundByEveryNid) {
  const int n = krvn_v3_standard_count();
  for (int i = 0; i < n; i++) {
    const X509V3_EXT_METHOD *m = krvn_v3_standard_at(i);
    ASSERT_NE(m, nullptr);
    if (i > 0) {
      // Strictly less also rules out two rows with the same NID, which would make the lookup below
      // return the wrong row for one of them.
      EXPECT_LT(krvn_v3_standard_at(i - 1)->nid, m->nid) << "row " << i;
    }
    EXPECT_EQ(X509V3_EXT_get_nid(m->nid), m);
    // A row with neither an item nor a decoder could be found but never decode anything.
    EXPECT_TRUE(m->item != nullptr || m->d2i != nullptr) << "row " << i;
  }
  // One past the end gives null, not a read beyond the table.
  EXPECT_EQ(krvn_v3_standard_at(n), nullptr);
}

TEST_F(Registry, LooksUpRegisteredNidsAndNothingBelowOne) {
  // The methods are declared before the guard so that they outlive the cleanup it performs.
  X509V3_EXT_METHOD a = ia5_method(kNidIa5), b = int_method(kNidInt);
  const Registered registered;
  EXPECT_EQ(X509V3_EXT_get_nid(-1), nullptr);
  EXPECT_EQ(X509V3_EXT_get_nid(0), nullptr);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidIa5), nullptr);
  // Registered out of order: the lookup still finds both.
  ASSERT_EQ(X509V3_EXT_add(&b), 1);
  ASSERT_EQ(X509V3_EXT_add(&a), 1);
  // The address is compared, not the content: the registry hands back the caller's own record, so
  // that record must stay in place while registered.
  EXPECT_EQ(X509V3_EXT_get_nid(kNidIa5), &a);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidInt), &b);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidNoMethod), nullptr);
  EXPECT_EQ(X509V3_EXT_get_nid(-1), nullptr);
  EXPECT_EQ(X509V3_add_standard_extensions(), 1);
  // The guard empties the list again at the end of the test, so a second cleanup of an empty list
  // is exercised too.
  X509V3_EXT_cleanup();
  EXPECT_EQ(X509V3_EXT_get_nid(kNidIa5), nullptr);
  // None of the failed lookups above left an error behind. Not finding a method is an ordinary
  // answer.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Registry, FirstRegisteredOfOneNidWinsAndStandardMethodsWinOverAll) {
  // Both records carry NID 13 but different codecs, and only the address tells which one was
  // found.
  X509V3_EXT_METHOD first = ia5_method(kNidIa5), second = int_method(kNidIa5);
  X509V3_EXT_METHOD around[] = {int_method(kNidInt), ia5_method(kNidAlias)};
  const Registered registered;
  // Registration order is 15, 13, 14, 13. With neighbours on both sides, the first of the equal
  // pair has to be found wherever ordering puts it.
  ASSERT_EQ(X509V3_EXT_add(&around[1]), 1);
  ASSERT_EQ(X509V3_EXT_add(&first), 1);
  ASSERT_EQ(X509V3_EXT_add(&around[0]), 1);
  ASSERT_EQ(X509V3_EXT_add(&second), 1);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidIa5), &first);
  if (krvn_v3_standard_count() > 0) {
    const X509V3_EXT_METHOD *std = krvn_v3_standard_at(0);
    X509V3_EXT_METHOD shadow = int_method(std->nid);
    // The inner guard is needed because shadow dies at the end of this block, before the outer
    // guard runs. It empties the whole list, including the methods registered above, so nothing
    // after it may expect them.
    const Registered registered;
    ASSERT_EQ(X509V3_EXT_add(&shadow), 1);
    EXPECT_EQ(X509V3_EXT_get_nid(std->nid), std);
  }
}

TEST_F(Registry, ListStopsAtMinusOne) {
  // The third record's NID of -1 ends the list. The fourth lies beyond it and must stay unknown,
  // and that is what the last check looks up.
  X509V3_EXT_METHOD list[] = {ia5_method(kNidIa5), int_method(kNidInt), int_method(-1),
                              ia5_method(kNidLater)};
  const Registered registered;
  EXPECT_EQ(X509V3_EXT_add_list(list), 1);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidIa5), &list[0]);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidInt), &list[1]);
  EXPECT_EQ(X509V3_EXT_get_nid(kNidLater), nullptr);
}

TEST_F(Registry, AliasCopiesTheSourceUnderAnotherNid) {
  X509V3_EXT_METHOD src = ia5_method(kNidIa5);
  const Registered registered;
  ASSERT_EQ(X509V3_EXT_add(&src), 1);
  ASSERT_EQ(X509V3_EXT_add_alias(kNidAlias, kNidIa5), 1);
  const X509V3_EXT_METHOD *alias = X509V3_EXT_get_nid(kNidAlias);
  ASSERT_NE(alias, nullptr);
  EXPECT_NE(alias, &src);
  EXPECT_EQ(alias->nid, kNidAlias);
  // The flag marks the copy as allocated by the registry, which tells cleanup to free it. The
  // source keeps flags 0 because its storage belongs to the test.
  EXPECT_EQ(alias->flags & X509V3_EXT_DYNAMIC, X509V3_EXT_DYNAMIC);
  EXPECT_EQ(alias->i2s, src.i2s);
  EXPECT_EQ(src.flags, 0);

  // The alias decodes and prints like its source.
  Str v = ia5("example");
  // The value is encoded under NID 15 with the functions copied from 13. The printed "15:example"
  // shows that the copy is complete enough for both directions.
  Ext ext(X509V3_EXT_i2d(kNidAlias, 0, v.get()));
  ASSERT_TRUE(ext);
  EXPECT_EQ(show(ext.get()), "15:example");

  // An alias needs an existing source. Without one the call returns 0 and records exactly one
  // error.
  EXPECT_EQ(X509V3_EXT_add_alias(kNidLater, kNidNoMethod), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, X509V3_R_EXTENSION_NOT_FOUND, ""}));
  if (krvn_v3_standard_count() > 0) {
    // An alias onto a standard NID is kept but never found.
    const X509V3_EXT_METHOD *std = krvn_v3_standard_at(0);
    EXPECT_EQ(X509V3_EXT_add_alias(std->nid, kNidIa5), 1);
    EXPECT_EQ(X509V3_EXT_get_nid(std->nid), std);
  }
}

// Whatever allocation fails, a refused alias leaves no copy behind (the
// leak check holds it) and a registered one is found. The list is filled
// to each length in turn so that the alias also lands where it must grow.
TEST_F(Registry, AliasSurvivesEveryAllocationFailure) {
  // All fillers share one NID that is neither the source's nor the alias's, so they lengthen the
  // list without affecting either lookup.
  std::vector<X509V3_EXT_METHOD> fillers(32, int_method(kNidLater));
  const Registered registered;
  X509V3_EXT_METHOD src = int_method(kNidInt);
  // This guard is destroyed first and empties the list while src is alive. The earlier guard then
  // finds nothing left to do before the fillers go.
  const Registered registered_src;
  for (size_t fill = 0; fill < fillers.size(); fill++) {
    bool fired = true;
    // Each step moves the failing allocation one further along. The loop ends at the first step
    // where the fault was never reached, which means the call ran undisturbed.
    for (long step = 0; fired; step++) {
      SCOPED_TRACE(std::to_string(fill) + " fillers, step " + std::to_string(step));
      // Every step starts from the same list, the source plus fill fillers, so that an alias added
      // by the previous step cannot answer the lookup.
      X509V3_EXT_cleanup();
      ASSERT_EQ(X509V3_EXT_add(&src), 1);
      for (size_t i = 0; i < fill; i++) ASSERT_EQ(X509V3_EXT_add(&fillers[i]), 1);
      // The fault is armed only after the setup, so the allocations it counts are those of the
      // alias call. It is disarmed before the checks, which may allocate as well.
      qx_fault_arm(step);
      const int r = X509V3_EXT_add_alias(kNidAlias, kNidInt);
      fired = qx_fault_fired() != 0;
      qx_fault_disarm();
      // Success and visibility must agree whichever way the call ended. A fault that fired does
      // not by itself have to make the call fail.
      EXPECT_EQ(r == 1, X509V3_EXT_get_nid(kNidAlias) != nullptr);
      if (!fired) {
        EXPECT_EQ(r, 1);
      }
      ERR_clear_error();
    }
  }
}

TEST_F(Registry, DecodingAnUnknownExtensionGivesNullWithoutError) {
  Str v = ia5("x");
  Ext ext(X509_EXTENSION_create_by_NID(nullptr, kNidNoMethod, 0, v.get()));
  ASSERT_TRUE(ext);
  EXPECT_EQ(X509V3_EXT_get(ext.get()), nullptr);
  EXPECT_EQ(X509V3_EXT_d2i(ext.get()), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // Encoding is stricter than decoding: with no method there is nothing to turn the value into
  // bytes, so this direction does record an error.
  EXPECT_EQ(X509V3_EXT_i2d(kNidNoMethod, 0, v.get()), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509V3, X509V3_R_UNKNOWN_EXTENSION, ""}));
}

TEST_F(Registry, EncodesThroughItemAndOwnCodec) {
  X509V3_EXT_METHOD a = ia5_method(kNidIa5), b = int_method(kNidInt);
  const Registered registered;
  ASSERT_EQ(X509V3_EXT_add(&a), 1);
  ASSERT_EQ(X509V3_EXT_add(&b), 1);
  Str v = ia5("ab");
  Ext e1(X509V3_EXT_i2d(kNidIa5, 1, v.get()));
  ASSERT_TRUE(e1);
  EXPECT_EQ(X509_EXTENSION_is_critical(e1.get()), 1);
  const ASN1_OCTET_STRING *o1 = X509_EXTENSION_get0_value(e1.get());
  // The extension value is the DER of the string: tag 0x16, length 2, then the text. The literal
  // is split because "a" and "b" are hexadecimal digits and would be swallowed by the \x02 escape.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(o1->data), o1->length), "\x16\x02" "ab");

  ASN1_INTEGER *n = ASN1_INTEGER_new();
  ASN1_INTEGER_set(n, 300);
  // The method for NID 14 has no item, so a correct "14:300" means that int_i2d, int_d2i and
  // int_i2s were all used.
  Ext e2(X509V3_EXT_i2d(kNidInt, 0, n));
  ASN1_INTEGER_free(n);
  ASSERT_TRUE(e2);
  EXPECT_EQ(X509_EXTENSION_is_critical(e2.get()), 0);
  EXPECT_EQ(show(e2.get()), "14:300");
}

// Provides a list with a repeated NID: index 0 is "one" (13), 1 a filler (17), 2 "two" (13,
// critical) and 3 another filler. The indexes expected in the tests below follow from this layout.
class Decoded : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    ASSERT_EQ(X509V3_EXT_add(&method_), 1);
    X509_EXTENSIONS *l = nullptr;
    for (const char *text : {"one", "two"}) {
      Str v = ia5(text);
      // Append is needed because the default operation would refuse the second entry of NID 13.
      // Only "two" begins with a t, so only it is critical.
      ASSERT_EQ(X509V3_add1_i2d(&l, kNidIa5, v.get(), text[0] == 't', X509V3_ADD_APPEND), 1);
      Str other = ia5("x");
      Ext filler(X509_EXTENSION_create_by_NID(nullptr, kNidNoMethod, 0, other.get()));
      // The list receives a copy, and filler still frees its own extension at the end of the pass.
      // Position -1 means at the end.
      X509v3_add_ext(&l, filler.get(), -1);
    }
    list_.reset(l);
  }
  X509V3_EXT_METHOD method_ = ia5_method(kNidIa5);
  Exts list_;
};

std::string text_of(void *value) {
  // Takes over the decoded value and frees it on return, so callers can pass a decode result
  // straight in.
  Str s(static_cast<ASN1_STRING *>(value));
  if (!s) return "<null>";
  return std::string(reinterpret_cast<const char *>(s->data), s->length);
}

TEST_F(Decoded, NidTwiceWithoutIndexIsAnError) {
  int crit = 7;
  EXPECT_EQ(X509V3_get_ext_decoded(list_.get(), kNidIa5, &crit, nullptr), nullptr);
  // The criticality output doubles as a status when null is returned: -2 means the NID occurs more
  // than once, -1 that it is absent.
  EXPECT_EQ(crit, -2);
  EXPECT_EQ(X509V3_get_ext_decoded(list_.get(), kNidLater, &crit, nullptr), nullptr);
  EXPECT_EQ(crit, -1);
  // The odd starting value shows that idx is written even when there is no list at all.
  int idx = 5;
  EXPECT_EQ(X509V3_get_ext_decoded(nullptr, kNidIa5, &crit, &idx), nullptr);
  EXPECT_EQ(crit, -1);
  EXPECT_EQ(idx, -1);
}

TEST_F(Decoded, IndexWalksEveryOccurrence) {
  int crit = 7, idx = -1;
  // The index is read as the position to continue after and written as the position found. From -1
  // the calls give 0, then 2, then -1 when no further occurrence exists.
  EXPECT_EQ(text_of(X509V3_get_ext_decoded(list_.get(), kNidIa5, &crit, &idx)), "one");
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(text_of(X509V3_get_ext_decoded(list_.get(), kNidIa5, &crit, &idx)), "two");
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(crit, 1);
  EXPECT_EQ(X509V3_get_ext_decoded(list_.get(), kNidIa5, &crit, &idx), nullptr);
  EXPECT_EQ(idx, -1);
  EXPECT_EQ(crit, -1);
  // An index below -1 starts at the beginning; one without method is found
  // but not decoded.
  idx = -9;
  // Null alone does not mean absent. Here idx 1 and crit 0 say that the extension is there, only
  // without a method to decode it.
  EXPECT_EQ(X509V3_get_ext_decoded(list_.get(), kNidNoMethod, &crit, &idx), nullptr);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// One row of the operation table: the starting list, the flags passed, and the return value, error
// reason and list contents expected afterwards.
struct AddCase {
  const char *what;
  bool present;
  unsigned long flags;
  int result;
  int reason;  // 0: nothing recorded
  std::vector<std::string> after;
};

// The list starts as [13:old, 14:...] when present, else [14:...]; the
// value added is 13:new.
const AddCase kAddCases[] = {
    {"default, present", true, X509V3_ADD_DEFAULT, 0, X509V3_R_EXTENSION_EXISTS, {"13:old", "14:9"}},
    {"default, present, silent", true, X509V3_ADD_DEFAULT | X509V3_ADD_SILENT, 0, 0, {"13:old", "14:9"}},
    {"default, absent", false, X509V3_ADD_DEFAULT, 1, 0, {"14:9", "13:new"}},
    {"append, present", true, X509V3_ADD_APPEND, 1, 0, {"13:old", "14:9", "13:new"}},
    {"replace, present", true, X509V3_ADD_REPLACE, 1, 0, {"13:new", "14:9"}},
    {"replace, absent", false, X509V3_ADD_REPLACE, 1, 0, {"14:9", "13:new"}},
    {"replace existing, present", true, X509V3_ADD_REPLACE_EXISTING, 1, 0, {"13:new", "14:9"}},
    {"replace existing, absent", false, X509V3_ADD_REPLACE_EXISTING, 0, X509V3_R_EXTENSION_NOT_FOUND, {"14:9"}},
    {"replace existing, absent, silent", false, X509V3_ADD_REPLACE_EXISTING | X509V3_ADD_SILENT, 0, 0, {"14:9"}},
    {"keep existing, present", true, X509V3_ADD_KEEP_EXISTING, 1, 0, {"13:old", "14:9"}},
    {"keep existing, absent", false, X509V3_ADD_KEEP_EXISTING, 1, 0, {"14:9", "13:new"}},
    {"delete, present", true, X509V3_ADD_DELETE, 1, 0, {"14:9"}},
    {"delete, absent", false, X509V3_ADD_DELETE, 0, X509V3_R_EXTENSION_NOT_FOUND, {"14:9"}},
    {"delete, absent, silent", false, X509V3_ADD_DELETE | X509V3_ADD_SILENT, 0, 0, {"14:9"}},
    {"operation 9 replaces", true, 9, 1, 0, {"13:new", "14:9"}},
    {"operation 15 appends when absent", false, 15, 1, 0, {"14:9", "13:new"}},
};

// Runs each row on a newly built list. The NID 14 entry follows the old value when there is one,
// so the outcome tells replacing in place ("13:new", "14:9") from appending ("14:9", "13:new").
// Operations 9 and 15 have no named constant in their rows; the first replaces a present value and
// the second appends when none is there.
TEST_F(Registry, Add1I2dOperations) {
  X509V3_EXT_METHOD a = ia5_method(kNidIa5), b = int_method(kNidInt);
  const Registered registered;
  ASSERT_EQ(X509V3_EXT_add(&a), 1);
  ASSERT_EQ(X509V3_EXT_add(&b), 1);
  for (const AddCase &c : kAddCases) {
    SCOPED_TRACE(c.what);
    X509_EXTENSIONS *raw = nullptr;
    if (c.present) {
      Str old = ia5("old");
      ASSERT_EQ(X509V3_add1_i2d(&raw, kNidIa5, old.get(), 0, X509V3_ADD_APPEND), 1);
    }
    ASN1_INTEGER *nine = ASN1_INTEGER_new();
    ASN1_INTEGER_set(nine, 9);
    ASSERT_EQ(X509V3_add1_i2d(&raw, kNidInt, nine, 0, X509V3_ADD_APPEND), 1);
    // The list holds an encoding of the number, not the object, so the object is freed here by its
    // creator.
    ASN1_INTEGER_free(nine);
    // From here list owns the stack while raw still points to it for the call. The call must edit
    // that stack in place, as the pointer check after it confirms, or list would free the wrong
    // one.
    Exts list(raw);
    Str value = ia5("new");
    EXPECT_EQ(X509V3_add1_i2d(&raw, kNidIa5, value.get(), 0, c.flags), c.result);
    EXPECT_EQ(raw, list.get());
    // The reason is compared after silent failures as well, where it must be 0 although the call
    // returned 0.
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
    EXPECT_EQ(show_all(list.get()), c.after);
  }
}

TEST_F(Registry, Add1I2dCreatesTheListAndReportsEncodingFailureEvenSilently) {
  X509V3_EXT_METHOD a = ia5_method(kNidIa5);
  const Registered registered;
  ASSERT_EQ(X509V3_EXT_add(&a), 1);
  Str value = ia5("first");
  // Starting from null, the call creates the stack and stores it through the pointer. Ownership
  // moves to list only once that has succeeded.
  X509_EXTENSIONS *raw = nullptr;
  ASSERT_EQ(X509V3_add1_i2d(&raw, kNidIa5, value.get(), 1, X509V3_ADD_DEFAULT), 1);
  Exts list(raw);
  EXPECT_EQ(show_all(list.get()), std::vector<std::string>{"13:first"});
  EXPECT_EQ(X509_EXTENSION_is_critical(X509v3_ext_at(list.get(), 0)), 1);

  // The value is never taken: it still belongs to the caller.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(value->data), value->length), "first");

  X509_EXTENSIONS *none = nullptr;
  // The silent flag covers only complaints about a present or absent extension. A value that
  // cannot be encoded is still reported, and no empty list is left behind.
  EXPECT_EQ(X509V3_add1_i2d(&none, kNidNoMethod, value.get(), 0,
                            X509V3_ADD_DEFAULT | X509V3_ADD_SILENT),
            0);
  EXPECT_EQ(none, nullptr);
  const auto errs = qtest::drain_errors();
  // Two records are expected, innermost first: the missing method, then the failed creation of the
  // extension.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), X509V3_R_UNKNOWN_EXTENSION);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), X509V3_R_ERROR_CREATING_EXTENSION);
}

// A replacement that cannot be built leaves the old extension in place.
TEST_F(Registry, Add1I2dReplaceKeepsTheOldOneOnEveryAllocationFailure) {
  X509V3_EXT_METHOD a = ia5_method(kNidIa5);
  const Registered registered;
  ASSERT_EQ(X509V3_EXT_add(&a), 1);
  Str old = ia5("old"), value = ia5("new");
  bool fired = true;
  for (long step = 0; fired; step++) {
    SCOPED_TRACE(step);
    X509_EXTENSIONS *raw = nullptr;
    // The list is rebuilt at every step, because a step that succeeds has already replaced the old
    // value.
    ASSERT_EQ(X509V3_add1_i2d(&raw, kNidIa5, old.get(), 0, X509V3_ADD_DEFAULT), 1);
    Exts list(raw);
    qx_fault_arm(step);
    const int r = X509V3_add1_i2d(&raw, kNidIa5, value.get(), 0, X509V3_ADD_REPLACE);
    fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    // The list holds exactly one entry in either case: the new value on success, the old one
    // otherwise. An empty list would mean the old extension was removed before its replacement was
    // ready.
    EXPECT_EQ(show_all(list.get()), std::vector<std::string>{r == 1 ? "13:new" : "13:old"});
    ERR_clear_error();
  }
}

}  // namespace
