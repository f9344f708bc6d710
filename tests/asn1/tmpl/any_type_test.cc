// ASN1_TYPE: getting, setting, copying in and comparing ANY values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/objects.h"
#include "tmpl_fixture.h"

namespace {

// Checks how one ASN1_TYPE takes, gives up, copies and compares its content. Each test builds a
// value through the tq_ANY item, fills it with ASN1_TYPE_set, which takes over the pointer it is
// given, or ASN1_TYPE_set1, which leaves the caller's value with the caller, and releases it
// through the same item. Where ownership is the point, live() is read on both sides of the work,
// so a leaked value shows as a changed count. Comparison runs from a table whose rows are turned
// into pairs of values.
class AnyType : public qtest::TmplTest {
 protected:
  static ASN1_TYPE *fresh() {
    ASN1_TYPE *t = reinterpret_cast<ASN1_TYPE *>(ASN1_item_new(tq_ANY_it()));
    EXPECT_NE(t, nullptr);
    return t;
  }
  static void release(ASN1_TYPE *t) {
    ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(t), tq_ANY_it());
  }
  // The length -1 makes the setter measure the terminated string, so "abc" gives three bytes. The
  // caller owns the result until it is handed to ASN1_TYPE_set.
  static ASN1_STRING *text(int type, const char *s) {
    ASN1_STRING *str = ASN1_STRING_type_new(type);
    EXPECT_EQ(ASN1_STRING_set(str, s, -1), 1);
    return str;
  }
  // Address 1 must not be dereferenced or freed. It serves as a TRUE for BOOLEAN and as the value
  // word of a NULL.
  static void *marker() { return reinterpret_cast<void *>(static_cast<uintptr_t>(1)); }
  // Built-in objects are shared and never copied; one outside the table is
  // a record of its own.
  static ASN1_OBJECT *own_object() {
    ASN1_OBJECT *o = OBJ_txt2obj("1.2.3.4.5", 1);
    EXPECT_NE(o, nullptr);
    // Without the dynamic flag the object would be a shared one, and the checks on freeing and
    // copying would prove nothing.
    EXPECT_NE(o->flags & ASN1_OBJECT_FLAG_DYNAMIC, 0u);
    return o;
  }
};

TEST_F(AnyType, GetReportsATypeOnlyWhenItHasWhatItNeeds) {
  ASN1_TYPE *t = fresh();
  EXPECT_EQ(ASN1_TYPE_get(t), 0) << "a fresh value has no type";
  ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(t), 0) << "an OCTET STRING without a value";
  // BOOLEAN and NULL need no pointer. For BOOLEAN a null one means FALSE, so the type is reported
  // although nothing was passed.
  ASN1_TYPE_set(t, V_ASN1_BOOLEAN, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_BOOLEAN);
  EXPECT_EQ(t->value.boolean, 0);
  ASN1_TYPE_set(t, V_ASN1_BOOLEAN, t);
  EXPECT_EQ(t->value.boolean, 0xff) << "any non-null pointer is TRUE";
  ASN1_TYPE_set(t, V_ASN1_NULL, nullptr);
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_NULL);
  ASN1_TYPE_set(t, V_ASN1_UTF8STRING, text(V_ASN1_UTF8STRING, "x"));
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_UTF8STRING);
  EXPECT_EQ(ASN1_TYPE_get(nullptr), 0);
  release(t);
}

TEST_F(AnyType, SetFreesTheValueItReplaces) {
  const long before = live();
  ASN1_TYPE *t = fresh();
  // Neighbouring calls change the kind of value, so each replacement needs another release: a
  // string, then an object, then a BOOLEAN with nothing to free, then a string, then a NULL whose
  // word 1 must not reach a free. The last string goes with the value itself.
  ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, text(V_ASN1_OCTET_STRING, "first"));
  ASN1_TYPE_set(t, V_ASN1_OBJECT, own_object());
  ASN1_TYPE_set(t, V_ASN1_BOOLEAN, marker());
  ASN1_TYPE_set(t, V_ASN1_INTEGER, text(V_ASN1_INTEGER, "\x05"));
  ASN1_TYPE_set(t, V_ASN1_NULL, marker());
  ASN1_TYPE_set(t, V_ASN1_SEQUENCE, text(V_ASN1_SEQUENCE, "\x30\x00"));
  release(t);
  EXPECT_EQ(live(), before);
}

TEST_F(AnyType, SettingTheValueItAlreadyHoldsKeepsIt) {
  const long before = live();
  ASN1_TYPE *t = fresh();
  ASN1_STRING *s = text(V_ASN1_OCTET_STRING, "same");
  ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, s);
  // The same pointer comes back under a new type. Freeing the old value before storing the new one
  // would leave t pointing at released memory.
  ASN1_TYPE_set(t, V_ASN1_UTF8STRING, s);
  ASSERT_EQ(t->value.asn1_string, s);
  EXPECT_EQ(std::memcmp(s->data, "same", 4), 0);
  release(t);
  EXPECT_EQ(live(), before);
}

TEST_F(AnyType, Set1StoresCopies) {
  const long before = live();
  ASN1_TYPE *t = fresh();

  ASN1_STRING *s = text(V_ASN1_IA5STRING, "copy me");
  ASSERT_EQ(ASN1_TYPE_set1(t, V_ASN1_IA5STRING, s), 1);
  ASSERT_NE(t->value.asn1_string, s);
  EXPECT_EQ(ASN1_STRING_cmp(t->value.asn1_string, s), 0);
  // Changing the source shows that the byte buffers are separate too, not just the ASN1_STRING
  // records.
  s->data[0] = 'C';
  EXPECT_EQ(t->value.asn1_string->data[0], 'c');
  ASN1_STRING_free(s);

  ASN1_OBJECT *o = own_object();
  ASSERT_EQ(ASN1_TYPE_set1(t, V_ASN1_OBJECT, o), 1);
  EXPECT_NE(t->value.object, o);
  EXPECT_EQ(OBJ_cmp(t->value.object, o), 0);
  ASN1_OBJECT_free(o);

  ASSERT_EQ(ASN1_TYPE_set1(t, V_ASN1_BOOLEAN, t), 1);
  EXPECT_EQ(t->value.boolean, 0xff);
  // A null value counts as success and drops the BOOLEAN held before, so no type is reported
  // afterwards.
  ASSERT_EQ(ASN1_TYPE_set1(t, V_ASN1_OCTET_STRING, nullptr), 1);
  EXPECT_EQ(ASN1_TYPE_get(t), 0);
  // A NULL's value word is the decoder's marker, not a string.
  ASSERT_EQ(ASN1_TYPE_set1(t, V_ASN1_NULL, marker()), 1);
  EXPECT_EQ(ASN1_TYPE_get(t), V_ASN1_NULL);

  release(t);
  EXPECT_EQ(live(), before);
}

TEST_F(AnyType, AFailedCopyKeepsTheOldValueAndTheCallers) {
  ASN1_TYPE *t = fresh();
  ASN1_STRING *old = text(V_ASN1_OCTET_STRING, "old");
  ASN1_TYPE_set(t, V_ASN1_OCTET_STRING, old);
  ASN1_STRING *in = text(V_ASN1_OCTET_STRING, "new");
  ASN1_OBJECT *oid = own_object();
  // Counted once all the values exist, so an equal count later means that neither failed call
  // freed or left behind anything.
  const long before = live();
  qx_fault_set("alloc", 1);
  EXPECT_EQ(ASN1_TYPE_set1(t, V_ASN1_OCTET_STRING, in), 0);
  EXPECT_EQ(ASN1_TYPE_set1(t, V_ASN1_OBJECT, oid), 0);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(live(), before);
  // The second call asked for an OBJECT, so the type is checked as well as the pointer: a type
  // changed before the copy failed would show here.
  EXPECT_EQ(t->type, V_ASN1_OCTET_STRING);
  EXPECT_EQ(t->value.asn1_string, old);
  EXPECT_EQ(std::memcmp(in->data, "new", 3), 0);
  ASN1_STRING_free(in);
  ASN1_OBJECT_free(oid);
  release(t);
}

// One comparison, built by make() from each type and its text. A null text means FALSE for a
// BOOLEAN and a missing value for strings and objects.
struct CmpCase {
  const char *name;
  int type_a;
  int type_b;
  const char *a;  // string contents or, for objects, the NID as text
  const char *b;
  int want;       // 0 equal, -1 exactly -1, 1 any non-zero
};

TEST_F(AnyType, CompareNeedsTheSameTypeAndThenTheSameValue) {
  // Rows that want -1 differ in type or lack a value on one side, so there are no contents to
  // compare. Where both values exist and differ, only a non-zero result is asked for.
  const CmpCase cases[] = {
      {"two NULLs", V_ASN1_NULL, V_ASN1_NULL, nullptr, nullptr, 0},
      {"NULL and BOOLEAN", V_ASN1_NULL, V_ASN1_BOOLEAN, nullptr, "t", -1},
      {"TRUE and TRUE", V_ASN1_BOOLEAN, V_ASN1_BOOLEAN, "t", "t", 0},
      {"TRUE and FALSE", V_ASN1_BOOLEAN, V_ASN1_BOOLEAN, "t", nullptr, 1},
      {"same object", V_ASN1_OBJECT, V_ASN1_OBJECT, "6", "6", 0},
      {"other object", V_ASN1_OBJECT, V_ASN1_OBJECT, "6", "64", 1},
      {"same octets", V_ASN1_OCTET_STRING, V_ASN1_OCTET_STRING, "ab", "ab", 0},
      {"longer octets", V_ASN1_OCTET_STRING, V_ASN1_OCTET_STRING, "ab", "abc", 1},
      {"string types differ", V_ASN1_OCTET_STRING, V_ASN1_UTF8STRING, "ab", "ab", -1},
      {"both without value", V_ASN1_OCTET_STRING, V_ASN1_OCTET_STRING, nullptr, nullptr, 0},
      {"one without value", V_ASN1_OCTET_STRING, V_ASN1_OCTET_STRING, "ab", nullptr, -1},
      {"objects without value", V_ASN1_OBJECT, V_ASN1_OBJECT, nullptr, "6", -1},
  };
  auto make = [](int type, const char *v) {
    ASN1_TYPE *t = fresh();
    // These two types own nothing, so the text pointer itself can be passed as a flag. The others
    // need a value that t may release.
    if (type == V_ASN1_BOOLEAN || type == V_ASN1_NULL)
      ASN1_TYPE_set(t, type, const_cast<char *>(v));
    else if (v == nullptr)
      ASN1_TYPE_set(t, type, nullptr);
    else if (type == V_ASN1_OBJECT)
      ASN1_TYPE_set(t, type, OBJ_dup(OBJ_nid2obj(std::atoi(v))));
    else
      ASN1_TYPE_set(t, type, text(type, v));
    return t;
  };
  for (const CmpCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASN1_TYPE *a = make(c.type_a, c.a);
    ASN1_TYPE *b = make(c.type_b, c.b);
    const int got = ASN1_TYPE_cmp(a, b);
    if (c.want == 1)
      EXPECT_NE(got, 0);
    else
      EXPECT_EQ(got, c.want);
    // A missing operand gives -1 whatever the other side holds, so both positions are tried with
    // every row.
    EXPECT_EQ(ASN1_TYPE_cmp(a, nullptr), -1);
    EXPECT_EQ(ASN1_TYPE_cmp(nullptr, b), -1);
    release(a);
    release(b);
  }
}

}  // namespace
