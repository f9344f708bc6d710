/*
 * Covers object identifier records: decoding from DER, encoding, copying, printing and, above all,
 * who owns the memory. Known identifiers decode to the shared table row, while unknown ones get a
 * record of their own that a later decode may reuse. One test installs its own memory hooks to see
 * that content borrowed from the caller is left alone. Expected failures are checked through
 * last_reason.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/objects/obj_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace {

using Bytes = std::vector<unsigned char>;

int last_reason() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? 0 : ERR_GET_REASON(errs.back().code);
}

TEST(OidRecordTest, DecodingAKnownIdentifierReturnsTheSharedRow) {
  // Tag 06, length 9, then the nine content bytes of 1.2.840.113549.1.1.1.
  const Bytes der = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};
  const unsigned char *p = der.data();
  ASN1_OBJECT *o = nullptr;
  ASN1_OBJECT *r = d2i_ASN1_OBJECT(&o, &p, static_cast<long>(der.size()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, OBJ_nid2obj(NID_rsaEncryption));
  EXPECT_EQ(o, r);
  EXPECT_EQ(p, der.data() + der.size());
  p = der.data();
  // The slot now holds the shared row. Decoding into it again must return that row and not treat
  // it as a record to overwrite; the name check below would show the damage.
  EXPECT_EQ(d2i_ASN1_OBJECT(&o, &p, static_cast<long>(der.size())), r);
  EXPECT_STREQ(OBJ_nid2sn(NID_rsaEncryption), "rsaEncryption");
  ASN1_OBJECT_free(o);  // static: nothing happens
  EXPECT_EQ(OBJ_obj2nid(r), NID_rsaEncryption);
}

// Reason 216 is for bad content: an arc padded with a leading 0x80, a last byte whose high bit
// promises another one, or no content at all. Reason 116 is for a wrong tag, and 102 for input
// that ends before its header or stated length is complete.
TEST(OidRecordTest, RefusesMalformedEncodings) {
  struct Case {
    Bytes der;
    int reason;
  } cases[] = {
      {{0x06, 0x03, 0x2a, 0x80, 0x01}, 216},
      {{0x06, 0x02, 0x80, 0x01}, 216},
      {{0x06, 0x02, 0x2a, 0x86}, 216},
      {{0x06, 0x00}, 216},
      {{0x04, 0x01, 0x2a}, 116},
      {{0x06, 0x05, 0x2a}, 102},
      {{0x06}, 102},
  };
  for (const Case &c : cases) {
    ERR_clear_error();
    const unsigned char *p = c.der.data();
    ASN1_OBJECT *o = nullptr;
    EXPECT_EQ(d2i_ASN1_OBJECT(&o, &p, static_cast<long>(c.der.size())), nullptr);
    EXPECT_EQ(o, nullptr);
    // On failure neither the slot nor the input pointer may move, so the caller can still tell
    // where the bad element starts.
    EXPECT_EQ(p, c.der.data());
    EXPECT_EQ(last_reason(), c.reason) << static_cast<int>(c.der[1]);
  }
}

TEST(OidRecordTest, UnknownIdentifierIsCopiedAndReused) {
  const Bytes der = {0x06, 0x04, 0x2b, 0x06, 0x01, 0x7f};
  const unsigned char *p = der.data();
  ASN1_OBJECT *o = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->nid, NID_undef);
  EXPECT_EQ(o->flags & 0x09u, 0x09u);
  EXPECT_EQ(Bytes(o->data, o->data + o->length), Bytes(der.begin() + 2, der.end()));
  // The content is copied, so the record does not depend on the input buffer staying alive.
  EXPECT_NE(o->data, der.data() + 2);
  const Bytes shorter = {0x06, 0x02, 0x2b, 0x07};
  p = shorter.data();
  const unsigned char *kept = o->data;
  // The record is reused because the slot already holds one of its own. Two new bytes fit in the
  // room of the old four, so the data pointer stays the same and only the length shrinks.
  ASN1_OBJECT *again = d2i_ASN1_OBJECT(&o, &p, static_cast<long>(shorter.size()));
  EXPECT_EQ(again, o);
  EXPECT_EQ(o->data, kept);
  EXPECT_EQ(o->length, 2);
  ASN1_OBJECT *dup = OBJ_dup(o);
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, o);
  EXPECT_EQ(dup->flags & 0x0du, 0x0du);
  EXPECT_EQ(OBJ_cmp(dup, o), 0);
  ASN1_OBJECT_free(dup);
  ASN1_OBJECT_free(o);
  // Duplicating a shared row gives back the same pointer, unlike the separate record made above
  // for an unknown identifier.
  EXPECT_EQ(OBJ_dup(OBJ_nid2obj(NID_rsaEncryption)), OBJ_nid2obj(NID_rsaEncryption));
}

// Frees of one guarded address are counted and not carried out; the rest
// go to the C heap, where the hooks' own allocations come from.
const void *g_guarded = nullptr;
int g_guarded_frees = 0;
void *heap_malloc(uint32_t n, const char *, int) { return std::malloc(n); }
void *heap_realloc(void *p, uint32_t n, const char *, int) { return std::realloc(p, n); }
// The guarded address is a local array of the test, which must never reach the C heap's free.
// Counting the attempt instead lets the test report it and carry on.
void guarding_free(void *p, const char *, int) {
  if (p != nullptr && p == g_guarded) {
    ++g_guarded_frees;
    return;
  }
  std::free(p);
}

// A reused record whose content is the caller's (its data flag clear) gets
// content of its own: the caller's bytes are neither overwritten, when they
// have room for the new identifier, nor released, when they have not.
TEST(OidRecordTest, DecodingIntoARecordThatBorrowsItsContentLeavesThatContentAlone) {
  qtest::FreshOpener opener;
  // The hooks go in right after the fresh opener is made, before the test allocates anything, so
  // that memory is not obtained from one allocator and released to another.
  ASSERT_EQ(CRYPTO_set_mem_functions(heap_malloc, heap_realloc, guarding_free), 1);
  struct Case {
    const char *what;
    int borrowed_len;
    Bytes der;
  };
  // The first case would fit over the borrowed bytes, 2 into 4, and so tempts the decoder to
  // overwrite them. The second needs 4 where 1 is recorded, and so tempts it to release them and
  // allocate more.
  const Case cases[] = {
      {"room for the new content", 4, {0x06, 0x02, 0x2b, 0x07}},
      {"too little room", 1, {0x06, 0x04, 0x2b, 0x06, 0x01, 0x7f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    unsigned char theirs[4] = {0xa1, 0xa2, 0xa3, 0xa4};
    g_guarded = theirs;
    g_guarded_frees = 0;
    ASN1_OBJECT *o = ASN1_OBJECT_new();
    ASSERT_NE(o, nullptr);
    o->data = theirs;
    o->length = c.borrowed_len;
    // The test rests on this: with the flag clear, the record does not claim to own the bytes just
    // attached to it.
    ASSERT_EQ(o->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA, 0u);

    ASN1_OBJECT *slot = o;
    const unsigned char *p = c.der.data();
    ASSERT_EQ(d2i_ASN1_OBJECT(&slot, &p, static_cast<long>(c.der.size())), o);
    EXPECT_EQ(slot, o);
    EXPECT_EQ(o->nid, NID_undef);
    EXPECT_NE(o->data, theirs);
    // The content is now the record's own, so the free below must release it. The count is read
    // only after that free, which covers both the decoding and the clean-up.
    EXPECT_NE(o->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA, 0u);
    EXPECT_EQ(Bytes(o->data, o->data + o->length), Bytes(c.der.begin() + 2, c.der.end()));
    EXPECT_EQ(Bytes(theirs, theirs + 4), Bytes({0xa1, 0xa2, 0xa3, 0xa4}));
    ASN1_OBJECT_free(o);
    EXPECT_EQ(g_guarded_frees, 0);
  }
  // The array it pointed to is gone once the loop ends, so the stale address must not be matched
  // against later frees.
  g_guarded = nullptr;
}

TEST(OidRecordTest, EncodesTheElement) {
  ASN1_OBJECT *rsa = OBJ_nid2obj(NID_rsaEncryption);
  // Without an output argument only the size is computed: 2 header bytes and 9 of content make 11.
  EXPECT_EQ(i2d_ASN1_OBJECT(rsa, nullptr), 11);
  unsigned char *out = nullptr;
  // A null pointer behind the argument asks for a new buffer. The pointer is left at its start,
  // and the caller releases it with KRVN_free.
  ASSERT_EQ(i2d_ASN1_OBJECT(rsa, &out), 11);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 0x06);
  EXPECT_EQ(out[1], 0x09);
  EXPECT_EQ(out[10], 0x01);
  KRVN_free(out);
  unsigned char buf[16];
  unsigned char *w = buf;
  ASSERT_EQ(i2d_ASN1_OBJECT(rsa, &w), 11);
  // With a buffer supplied by the caller the pointer moves past what was written, so elements can
  // be written one after another.
  EXPECT_EQ(w, buf + 11);
  EXPECT_EQ(i2d_ASN1_OBJECT(nullptr, &w), 0);
  EXPECT_EQ(i2d_ASN1_OBJECT(OBJ_nid2obj(NID_undef), &w), 0);
  EXPECT_EQ(OBJ_length(rsa), 9u);
  EXPECT_EQ(OBJ_get0_data(rsa), rsa->data);
  EXPECT_EQ(OBJ_length(nullptr), 0u);
  EXPECT_EQ(OBJ_get0_data(nullptr), nullptr);
}

// Returns what was printed and stores the call's own result in ret. The text belongs to the BIO,
// so it is copied into the string before the BIO is freed.
std::string printed(const ASN1_OBJECT *o, int *ret) {
  BIO *b = BIO_new(BIO_s_mem());
  *ret = i2a_ASN1_OBJECT(b, o);
  char *data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  std::string s(data, static_cast<size_t>(n));
  BIO_free(b);
  return s;
}

TEST(OidRecordTest, PrintsObjects) {
  int r = 0;
  EXPECT_EQ(printed(nullptr, &r), "NULL");
  EXPECT_EQ(r, 4);
  EXPECT_EQ(printed(OBJ_nid2obj(NID_rsaEncryption), &r), "rsaEncryption");
  EXPECT_EQ(r, 13);
  // The last byte has its high bit set, so the number is cut off and has no dotted form. Printing
  // then gives a marker followed by the bytes in hex.
  unsigned char bad[] = {0x2a, 0x86};
  ASN1_OBJECT *o = ASN1_OBJECT_create(NID_undef, bad, 2, nullptr, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->data, bad);
  const std::string s = printed(o, &r);
  EXPECT_EQ(s.rfind("<INVALID>", 0), 0u);
  EXPECT_NE(s.find("2a 86"), std::string::npos);
  EXPECT_EQ(r, static_cast<int>(s.size()));
  ASN1_OBJECT_free(o);
  // A long dotted text goes through an allocated buffer.
  std::string longtext = "1.2";
  // Thirty arcs of four characters after "1.2" make 123 characters.
  for (int i = 0; i < 30; i++) longtext += ".123";
  ASN1_OBJECT *l = OBJ_txt2obj(longtext.c_str(), 1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(printed(l, &r), longtext);
  EXPECT_EQ(r, static_cast<int>(longtext.size()));
  char small[8];
  // The result is the full length, 123, even though the buffer holds only seven characters and the
  // terminator. A caller can compare it with the buffer size to detect truncation.
  EXPECT_EQ(i2t_ASN1_OBJECT(small, sizeof(small), l), static_cast<int>(longtext.size()));
  EXPECT_STREQ(small, "1.2.123");
  ASN1_OBJECT_free(l);
}

TEST(OidRecordTest, ContentOnlyDecoder) {
  // Bare content without tag or length: 0x2b is 43, or 40 * 1 + 3, which is 1.3.
  const unsigned char known[] = {0x2b};
  const unsigned char *p = known;
  ASN1_OBJECT *o = krvn_c2i_ASN1_OBJECT(nullptr, &p, 1);
  ASSERT_NE(o, nullptr);
  // 1.3 names two rows; the search answers with whichever it meets first.
  EXPECT_TRUE(o->nid == 379 || o->nid == 676) << o->nid;
  EXPECT_EQ(p, known + 1);
  // A null input, or a null pointer to it, must be refused before anything is read, even though
  // the length says 1.
  p = nullptr;
  EXPECT_EQ(krvn_c2i_ASN1_OBJECT(nullptr, &p, 1), nullptr);
  EXPECT_EQ(krvn_c2i_ASN1_OBJECT(nullptr, nullptr, 1), nullptr);
  ERR_clear_error();
}

}  // namespace
