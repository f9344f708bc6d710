// The message header as a context fills it: which names become sender and
// recipient, what a transaction shares and what each message draws anew,
// the version's range, the free text, general information, and the
// implicit-confirmation marker as an independent reader sees it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "include/internal/cmp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/cmp/msg_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::cmp;

// One way of filling a context and the header texts it must lead to. "<NULL-DN>" stands for a name
// that is present but empty, "<null>" for a nonce that is not there at all. Most fill functions
// capture the test's locals by reference, so rows must not outlive them.
struct HeaderRow {
  const char *what;
  std::function<void(KRVN_CMP_CTX *)> fill;
  const char *sender, *recipient, *recip_nonce;
};

// Taken together the rows fix an order of preference. The sender is the subject of cert, then that
// of oldCert, and the subject name serves when neither is set. For the recipient, an explicit one
// beats the subject of srvCert, which beats the issuer name; failing these, the issuer of oldCert
// goes before the issuer of cert.
TEST(CmpHdr, SenderRecipientAndRecipNonceFollowTheContext) {
  const Cert ee = pki_cert("ee"), ed = pki_cert("ed"), ra = pki_cert("ra");
  const Name chosen = name_of("Chosen Recipient"), issuer = name_of("Named Issuer"), subject = name_of("Subject");
  const unsigned char nonce_bytes[] = {1, 2, 3, 4};
  const HeaderRow rows[] = {
      {"nothing set", [](KRVN_CMP_CTX *) {}, "<NULL-DN>", "<NULL-DN>", "<null>"},
      {"cert and oldCert",
       [&](KRVN_CMP_CTX *c) {
         // The two certificates have different issuers, which shows the split: the sender comes
         // from cert, while the recipient is the issuer of oldCert. With cert alone, the next row
         // gets the RA instead of the CA.
         KRVN_CMP_CTX_set1_cert(c, ee.get());
         KRVN_CMP_CTX_set1_oldCert(c, ed.get());
       },
       "/CN=Message Test End Entity", "/O=Quorix Tests/CN=Message Test CA", "<null>"},
      {"cert alone",
       [&](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set1_cert(c, ee.get()); }, "/CN=Message Test End Entity",
       "/O=Quorix Tests/CN=Message Test RA", "<null>"},
      {"srvCert and recipient",
       [&](KRVN_CMP_CTX *c) {
         KRVN_CMP_CTX_set1_srvCert(c, ra.get());
         KRVN_CMP_CTX_set1_recipient(c, chosen.get());
       },
       "<NULL-DN>", "/CN=Chosen Recipient", "<null>"},
      {"srvCert and issuer",
       [&](KRVN_CMP_CTX *c) {
         // The server certificate's subject wins over the issuer name. Neither setting says
         // anything about the client, so the sender stays empty.
         KRVN_CMP_CTX_set1_srvCert(c, ra.get());
         KRVN_CMP_CTX_set1_issuer(c, issuer.get());
       },
       "<NULL-DN>", "/O=Quorix Tests/CN=Message Test RA", "<null>"},
      {"issuer only", [&](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set1_issuer(c, issuer.get()); }, "<NULL-DN>",
       "/CN=Named Issuer", "<null>"},
      {"oldCert only", [&](KRVN_CMP_CTX *c) { KRVN_CMP_CTX_set1_oldCert(c, ed.get()); }, "/CN=Message Test Ed25519",
       "/O=Quorix Tests/CN=Message Test CA", "<null>"},
      {"subject name and a recipient nonce",
       [&](KRVN_CMP_CTX *c) {
         // Without a certificate the subject name becomes the sender, but it gives no hint of a
         // recipient.
         KRVN_CMP_CTX_set1_subjectName(c, subject.get());
         // This nonce is freed when the lambda ends, before the header is made, so the context has
         // to keep a copy of its own. Its four bytes read back as the eight hex digits 01020304.
         Own<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> n(ASN1_OCTET_STRING_new());
         ASN1_OCTET_STRING_set(n.get(), nonce_bytes, sizeof nonce_bytes);
         krvn_cmp_ctx_set1_recipNonce(c, n.get());
       },
       "/CN=Subject", "<NULL-DN>", "01020304"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // A new context for each row keeps the settings of one from deciding the names of the next.
    Ctx ctx = new_ctx();
    row.fill(ctx.get());
    Hdr hdr(KRVN_CMP_PKIHEADER_new());
    ASSERT_EQ(krvn_cmp_hdr_init(ctx.get(), hdr.get()), 1);
    EXPECT_EQ(general_name_text(hdr->sender), row.sender);
    EXPECT_EQ(general_name_text(hdr->recipient), row.recipient);
    EXPECT_EQ(octets_text(KRVN_CMP_HDR_get0_recipNonce(hdr.get())), row.recip_nonce);
    // The predicate has to agree with the text in both directions, and the comparison with a bool
    // also pins its result to exactly 0 or 1.
    EXPECT_EQ(krvn_cmp_general_name_is_NULL_DN(hdr->sender), std::string(row.sender) == "<NULL-DN>");
    EXPECT_EQ(krvn_cmp_general_name_is_NULL_DN(hdr->recipient), std::string(row.recipient) == "<NULL-DN>");
    EXPECT_EQ(krvn_cmp_hdr_get_pvno(hdr.get()), 2);
    ASSERT_NE(hdr->messageTime, nullptr);
    EXPECT_EQ(hdr->messageTime->type, V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(ASN1_GENERALIZEDTIME_check(hdr->messageTime), 1);
    // A context without a free text leaves the field null rather than creating an empty list.
    EXPECT_EQ(hdr->freeText, nullptr);
  }
  // Looked at once after the loop: an empty queue here means that no row left an error behind, not
  // even the one with nothing set.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(CmpHdr, ATransactionSharesItsIdAndEachHeaderDrawsItsOwnNonce) {
  Ctx ctx = new_ctx();
  // Must come before the first header, because that is when the transaction line is logged.
  capture_log(ctx.get());
  Hdr first(KRVN_CMP_PKIHEADER_new()), second(KRVN_CMP_PKIHEADER_new());
  ASSERT_EQ(krvn_cmp_hdr_init(ctx.get(), first.get()), 1);
  ASSERT_EQ(krvn_cmp_hdr_init(ctx.get(), second.get()), 1);
  const std::string id = octets_text(KRVN_CMP_HDR_get0_transactionID(first.get()));
  // Two hex digits are printed per byte, so 32 characters are 16 bytes; the same holds for the
  // nonces below.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(octets_text(KRVN_CMP_HDR_get0_transactionID(second.get())), id);
  // The first header stores the ID in the context, and the second finds it there instead of
  // drawing a new one.
  EXPECT_EQ(octets_text(ctx->transactionID), id);
  const std::string nonce1 = octets_text(krvn_cmp_hdr_get0_senderNonce(first.get()));
  const std::string nonce2 = octets_text(krvn_cmp_hdr_get0_senderNonce(second.get()));
  EXPECT_EQ(nonce1.size(), 32u);
  EXPECT_EQ(nonce2.size(), 32u);
  EXPECT_NE(nonce1, nonce2);
  // The context keeps just the latest nonce, so the second header has replaced the first one's.
  EXPECT_EQ(octets_text(ctx->senderNonce), nonce2);

  // One line for the one new transaction, its ID as colon-separated pairs.
  auto id_line = [](const ASN1_OCTET_STRING *tid) {
    std::string text;
    for (int i = 0; i < tid->length; i++) {
      // Room for a colon, two hex digits and the terminator. The first byte gets no colon, so the
      // bytes 0A FF come out as "0A:FF".
      char pair[4];
      std::snprintf(pair, sizeof pair, "%s%02X", i == 0 ? "" : ":", tid->data[i]);
      text += pair;
    }
    return "Starting new transaction with ID=" + text;
  };
  // Two headers were made but one line was logged: the second reused the ID and so started
  // nothing.
  ASSERT_EQ(log_lines().size(), 1u);
  EXPECT_EQ(log_lines()[0].func, "krvn_cmp_hdr_set_transactionID");
  EXPECT_EQ(log_lines()[0].level, KRVN_CMP_LOG_DEBUG);
  EXPECT_EQ(log_lines()[0].msg, id_line(ctx->transactionID));

  // The reinit ends the transaction, so the next header draws a new ID and logs a second line. The
  // captured lines add up, which is why the new one is at index 1.
  ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
  Hdr third(KRVN_CMP_PKIHEADER_new());
  ASSERT_EQ(krvn_cmp_hdr_init(ctx.get(), third.get()), 1);
  const ASN1_OCTET_STRING *new_id = KRVN_CMP_HDR_get0_transactionID(third.get());
  EXPECT_NE(octets_text(new_id), id);
  ASSERT_EQ(log_lines().size(), 2u);
  EXPECT_EQ(log_lines()[1].msg, id_line(new_id));
}

TEST(CmpHdr, VersionReadsOnlyWithinTheIntRange) {
  Hdr hdr(KRVN_CMP_PKIHEADER_new());
  const struct {
    int64_t set;
    // The int the getter returns, with -1 for a value it can't represent. INT_MAX + 1 is computed
    // in 64 bits, since the sum would overflow an int. A stored -1 also reads as -1, so callers
    // can only treat a negative result as a failure.
    int read;
  } rows[] = {{2, 2}, {0, 0}, {INT_MAX, INT_MAX}, {int64_t{INT_MAX} + 1, -1}, {-1, -1}};
  for (const auto &row : rows) {
    ASSERT_EQ(ASN1_INTEGER_set_int64(hdr->pvno, row.set), 1);
    EXPECT_EQ(krvn_cmp_hdr_get_pvno(hdr.get()), row.read) << row.set;
  }
  EXPECT_EQ(krvn_cmp_hdr_get_pvno(nullptr), -1);
  // The refused reads may leave records, and the test that follows expects an empty queue without
  // clearing it first.
  ERR_clear_error();
}

TEST(CmpHdr, NullHeadersAnswerWithoutErrorExceptThePublicGetters) {
  EXPECT_EQ(krvn_cmp_hdr_get_protection_nid(nullptr), 0);
  EXPECT_EQ(krvn_cmp_hdr_get0_senderNonce(nullptr), nullptr);
  EXPECT_EQ(krvn_cmp_hdr_has_implicitConfirm(nullptr), 0);
  EXPECT_EQ(krvn_cmp_hdr_init(nullptr, nullptr), 0);
  // A missing name counts as the empty one, so callers need no null check of their own.
  EXPECT_EQ(krvn_cmp_general_name_is_NULL_DN(nullptr), 1);
  // Splits the test in two: the calls above must have left no record, and the three getters below
  // add one each, which the last line reads as three equal reasons.
  EXPECT_EQ(reasons(), "");
  EXPECT_EQ(KRVN_CMP_HDR_get0_transactionID(nullptr), nullptr);
  EXPECT_EQ(KRVN_CMP_HDR_get0_recipNonce(nullptr), nullptr);
  EXPECT_EQ(KRVN_CMP_HDR_get0_geninfo_ITAVs(nullptr), nullptr);
  EXPECT_EQ(reasons(), "103 103 103");
}

TEST(CmpHdr, FreeTextAndGeneralInformationAppendInOrder) {
  Ctx ctx = new_ctx();
  ctx->freeText = ASN1_UTF8STRING_new();
  // A length of -1 makes the function measure the string itself.
  ASN1_STRING_set(ctx->freeText, "from the context", -1);
  Hdr hdr(KRVN_CMP_PKIHEADER_new());
  ASSERT_EQ(krvn_cmp_hdr_init(ctx.get(), hdr.get()), 1);
  // The header takes over this string, so it is not freed here. The pointer comparison below shows
  // that the object itself was stored, not a copy.
  ASN1_UTF8STRING *own = ASN1_UTF8STRING_new();
  ASN1_STRING_set(own, "taken", -1);
  ASSERT_EQ(krvn_cmp_hdr_push0_freeText(hdr.get(), own), 1);
  ASSERT_EQ(sk_ASN1_UTF8STRING_num(hdr->freeText), 2);
  // The context's text is copied: header and context each free their own string. It comes first
  // because the init adds it before the push.
  EXPECT_NE(sk_ASN1_UTF8STRING_value(hdr->freeText, 0), ctx->freeText);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(sk_ASN1_UTF8STRING_value(hdr->freeText, 0)->data)),
            "from the context");
  EXPECT_EQ(sk_ASN1_UTF8STRING_value(hdr->freeText, 1), own);

  EXPECT_EQ(krvn_cmp_hdr_has_implicitConfirm(hdr.get()), 0);
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *items = sk_KRVN_CMP_ITAV_new_null();
  // Two different object types, so that the checks below can tell whether the order was kept.
  // Neither item has a value.
  sk_KRVN_CMP_ITAV_push(items, KRVN_CMP_ITAV_create(OBJ_nid2obj(1255), nullptr));
  sk_KRVN_CMP_ITAV_push(items, KRVN_CMP_ITAV_create(OBJ_nid2obj(1223), nullptr));
  // The items are copied into the header, so the list stays with the test and is freed at the end.
  // If the header shared them, they would be freed twice.
  ASSERT_EQ(krvn_cmp_hdr_generalInfo_push1_items(hdr.get(), items), 1);
  ASSERT_EQ(krvn_cmp_hdr_set_implicitConfirm(hdr.get()), 1);
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *info = KRVN_CMP_HDR_get0_geninfo_ITAVs(hdr.get());
  ASSERT_EQ(sk_KRVN_CMP_ITAV_num(info), 3);
  EXPECT_NE(sk_KRVN_CMP_ITAV_value(info, 0), sk_KRVN_CMP_ITAV_value(items, 0));
  EXPECT_EQ(OBJ_obj2nid(sk_KRVN_CMP_ITAV_value(info, 0)->infoType), 1255);
  EXPECT_EQ(OBJ_obj2nid(sk_KRVN_CMP_ITAV_value(info, 1)->infoType), 1223);
  // The marker was added last, as the third of three entries, so the lookup has to go past the
  // first ones to find it.
  EXPECT_EQ(krvn_cmp_hdr_has_implicitConfirm(hdr.get()), 1);
  sk_KRVN_CMP_ITAV_pop_free(items, KRVN_CMP_ITAV_free);
}

TEST(CmpHdr, SenderKidAndNamesAreCopiesAndNullClears) {
  Hdr hdr(KRVN_CMP_PKIHEADER_new());
  const Name n = name_of("Somebody");
  ASSERT_EQ(krvn_cmp_hdr_set1_sender(hdr.get(), n.get()), 1);
  EXPECT_NE(hdr->sender->d.directoryName, n.get());
  EXPECT_EQ(general_name_text(hdr->sender), "/CN=Somebody");
  // Null does not remove the sender: the field stays and holds an empty name. For the key
  // identifier below, null does clear the field.
  ASSERT_EQ(krvn_cmp_hdr_set1_sender(hdr.get(), nullptr), 1);
  EXPECT_EQ(general_name_text(hdr->sender), "<NULL-DN>");
  Own<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> kid(ASN1_OCTET_STRING_new());
  // The length 3 leaves out the terminator, so the text is 6b 69 64 and nothing more.
  ASN1_OCTET_STRING_set(kid.get(), reinterpret_cast<const unsigned char *>("kid"), 3);
  ASSERT_EQ(krvn_cmp_hdr_set1_senderKID(hdr.get(), kid.get()), 1);
  EXPECT_EQ(octets_text(hdr->senderKID), "6b6964");
  EXPECT_NE(hdr->senderKID, kid.get());
  ASSERT_EQ(krvn_cmp_hdr_set1_senderKID(hdr.get(), nullptr), 1);
  EXPECT_EQ(hdr->senderKID, nullptr);
}

#ifdef QUORIX_SYSTEM_PYTHON3
// pyasn1 reads the marker as the object and an empty NULL.
TEST(CmpHdr, ImplicitConfirmReadsInPyasn1AsTheObjectAndAnEmptyNull) {
  Ctx ctx = new_ctx();
  const Name chosen = name_of("Chosen Recipient");
  // Only the recipient is named, so that the two names differ in the script's line: sender=0 but
  // recipient=1.
  KRVN_CMP_CTX_set1_recipient(ctx.get(), chosen.get());
  Hdr hdr(KRVN_CMP_PKIHEADER_new());
  ASSERT_EQ(krvn_cmp_hdr_init(ctx.get(), hdr.get()), 1);
  ASSERT_EQ(krvn_cmp_hdr_set_implicitConfirm(hdr.get()), 1);
  // The folder object has to live until the script has run, since both the input and the output
  // path lie inside it.
  const qtest::TempFolder folder("cmp_hdr");
  const std::string path = (folder.path() / "hdr.der").string();
  write_file(path, qtest::crmf::der_of(hdr.get(), i2d_KRVN_CMP_PKIHEADER));
  const PyResult r = run_python(QUORIX_SYSTEM_PYTHON3, "read_header.py", path, path + ".out");
  ASSERT_EQ(r.status, 0) << r.all;
  // The value 0500 is the complete DER of a NULL: tag 05 and length 00. The marker is the only
  // general information shown, as the context had none to add.
  EXPECT_EQ(r.line, "pvno=2 sender=0 recipient=1 geninfo=1.3.6.1.5.5.7.4.13:0500");
}
#endif

}  // namespace
