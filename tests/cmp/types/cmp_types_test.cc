// Messages of every body type made by pyasn1 decode into the alternative
// their tag names and encode again byte for byte, copies included; the
// general-information values and the body tags follow their tables; a copy
// or a decoding keeps the message's library context; an INTEGER reads as
// an int only within range, its failures under the codec's reasons.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/internal/cmp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "tests/cmp/cmp_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using qtest::Bytes;
using qtest::ItemValue;

constexpr int kNidImplicitConfirm = 310;
constexpr int kNidCaCerts = 1223;

TEST(CmpTypes, EveryBodyRoundTrips) {
  int seen[27] = {};
  for (const auto &c : qtest::cmp_vectors("messages.txt")) {
    SCOPED_TRACE(c["Name"]);
    const Bytes der = qtest::unhex(c["Der"]);
    ItemValue msg = qtest::decode_item(der, KRVN_CMP_MSG_it());
    ASSERT_TRUE(msg);
    const auto *m = msg.as<KRVN_CMP_MSG>();
    const int body = std::stoi(c["Body"]);
    ASSERT_EQ(m->body->type, body);
    seen[body]++;
    EXPECT_NE(m->body->value.ir, nullptr);
    EXPECT_EQ(krvn_cmp_asn1_get_int(m->header->pvno), 2);
    EXPECT_EQ(sk_KRVN_CMP_ITAV_num(m->header->generalInfo), 1);
    EXPECT_EQ(sk_X509_num(m->extraCerts), 1);
    EXPECT_EQ(qtest::item_der(m, KRVN_CMP_MSG_it()), der);
    KRVN_CMP_MSG *copy = KRVN_CMP_MSG_dup(m);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qtest::item_der(copy, KRVN_CMP_MSG_it()), der);
    ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(copy), KRVN_CMP_MSG_it());
  }
  for (int n = 0; n < 27; n++) EXPECT_GE(seen[n], 1) << "body " << n;
}

// The contents reach the fields their tables name.
TEST(CmpTypes, ContentsLandInTheirFields) {
  for (const auto &c : qtest::cmp_vectors("messages.txt")) {
    const std::string name = c["Name"];
    ItemValue msg = qtest::decode_item(qtest::unhex(c["Der"]), KRVN_CMP_MSG_it());
    ASSERT_TRUE(msg) << name;
    const KRVN_CMP_PKIBODY *b = msg.as<KRVN_CMP_MSG>()->body;
    if (name == "ip") {
      const KRVN_CMP_CERTRESPONSE *r = sk_KRVN_CMP_CERTRESPONSE_value(b->value.ip->response, 0);
      EXPECT_EQ(krvn_cmp_asn1_get_int(r->certReqId), 0);
      EXPECT_EQ(r->certifiedKeyPair->certOrEncCert->type, 0);
      EXPECT_NE(r->certifiedKeyPair->certOrEncCert->value.certificate, nullptr);
      EXPECT_EQ(sk_X509_num(b->value.ip->caPubs), 1);
    } else if (name == "pollRep") {
      const KRVN_CMP_POLLREP *r = sk_KRVN_CMP_POLLREP_value(b->value.pollRep, 0);
      EXPECT_EQ(krvn_cmp_asn1_get_int(r->checkAfter), 60);
    } else if (name == "certConf") {
      EXPECT_EQ(sk_KRVN_CMP_CERTSTATUS_value(b->value.certConf, 0)->hashAlg, nullptr);
    } else if (name == "certConf with hashAlg") {
      const KRVN_CMP_CERTSTATUS *s = sk_KRVN_CMP_CERTSTATUS_value(b->value.certConf, 0);
      ASSERT_NE(s->hashAlg, nullptr);
      EXPECT_EQ(OBJ_obj2nid(s->hashAlg->algorithm), 672);
      EXPECT_EQ(s->statusInfo, nullptr);
    } else if (name == "error") {
      EXPECT_EQ(krvn_cmp_asn1_get_int(b->value.error->pKIStatusInfo->status), 2);
      EXPECT_EQ(krvn_cmp_asn1_get_int(b->value.error->errorCode), 7);
    } else if (name == "genm") {
      ASSERT_EQ(sk_KRVN_CMP_ITAV_num(b->value.genm), 3);
      const KRVN_CMP_ITAV *confirm = sk_KRVN_CMP_ITAV_value(b->value.genm, 0);
      EXPECT_EQ(OBJ_obj2nid(confirm->infoType), kNidImplicitConfirm);
      EXPECT_NE(confirm->infoValue.implicitConfirm, nullptr);
      EXPECT_EQ(sk_KRVN_CMP_ITAV_value(b->value.genm, 1)->infoValue.other, nullptr);
      EXPECT_EQ(ASN1_TYPE_get(sk_KRVN_CMP_ITAV_value(b->value.genm, 2)->infoValue.other), V_ASN1_UTF8STRING);
    } else if (name == "genm rootCaKeyUpdate") {
      const KRVN_CMP_ROOTCAKEYUPDATE *u = sk_KRVN_CMP_ITAV_value(b->value.genm, 0)->infoValue.rootCaKeyUpdate;
      ASSERT_NE(u, nullptr);
      EXPECT_NE(u->newWithOld, nullptr);
      EXPECT_EQ(u->oldWithNew, nullptr);
    } else if (name == "genm certReqTemplate") {
      const KRVN_CMP_CERTREQTEMPLATE *t = sk_KRVN_CMP_ITAV_value(b->value.genm, 0)->infoValue.certReqTemplate;
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(t->keySpec), 2);
      EXPECT_NE(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(t->keySpec, 0)->value.algId, nullptr);
      EXPECT_EQ(ASN1_INTEGER_get(sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(t->keySpec, 1)->value.rsaKeyLen), 2048);
    } else if (name == "genm crlStatusList") {
      const auto *list = sk_KRVN_CMP_ITAV_value(b->value.genm, 0)->infoValue.crlStatusList;
      ASSERT_EQ(sk_KRVN_CMP_CRLSTATUS_num(list), 2);
      EXPECT_EQ(sk_KRVN_CMP_CRLSTATUS_value(list, 0)->source->type, 1);
      EXPECT_NE(sk_KRVN_CMP_CRLSTATUS_value(list, 0)->thisUpdate, nullptr);
      EXPECT_EQ(sk_KRVN_CMP_CRLSTATUS_value(list, 1)->source->type, 0);
    } else if (name == "rp") {
      EXPECT_EQ(sk_X509_CRL_num(b->value.rp->crls), 1);
      EXPECT_EQ(sk_KRVN_CRMF_CERTID_num(b->value.rp->revCerts), 1);
    }
  }
}

struct BodyCase {
  const char *name;
  const char *der;
  int type;  // -1: refused
};

// The explicit tag of the alternative is the body type; there is no [27].
TEST(CmpTypes, BodyTagsAreTheTypes) {
  const BodyCase cases[] = {
      {"pkiconf as NULL", "b3020500", 19},
      {"pollReq of one", "b9073005300302012a", 25},
      {"popdecr of one", "a605300302012a", 6},
      {"tag 27", "bb020500", -1},
      {"tag 30", "be020500", -1},
      {"implicit instead of explicit", "9300", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes der = qtest::unhex(c.der);
    ERR_clear_error();
    ItemValue body = qtest::decode_item(der, KRVN_CMP_PKIBODY_it());
    if (c.type < 0) {
      EXPECT_FALSE(body);
      EXPECT_NE(ERR_peek_error(), 0u);
      continue;
    }
    ASSERT_TRUE(body);
    EXPECT_EQ(body.as<KRVN_CMP_PKIBODY>()->type, c.type);
    EXPECT_EQ(qtest::item_der(body.get(), KRVN_CMP_PKIBODY_it()), der);
  }
  ERR_clear_error();
}

// An ITAV may carry its type alone, known or not; implicitConfirm is an
// empty NULL; a known value of the wrong type is refused.
TEST(CmpTypes, GeneralInformationTable) {
  const BodyCase cases[] = {
      {"implicitConfirm alone", "300a06082b060105050704 0d", 0},
      {"caCerts alone", "300a06082b0601050507041 1", 0},
      {"unknown alone", "300506032a0304", 0},
      {"unknown with a value", "300806032a0304020105", 0},
      {"implicitConfirm as NULL", "300c06082b060105050704 0d0500", 0},
      {"implicitConfirm as INTEGER", "300d06082b060105050704 0d020100", -1},
      {"caCerts as INTEGER", "300d06082b06010505070411020100", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string hex;
    for (const char *p = c.der; *p != '\0'; p++)
      if (*p != ' ') hex += *p;
    const Bytes der = qtest::unhex(hex);
    ItemValue itav = qtest::decode_item(der, KRVN_CMP_ITAV_it());
    if (c.type < 0) {
      EXPECT_FALSE(itav);
      continue;
    }
    ASSERT_TRUE(itav);
    EXPECT_EQ(qtest::item_der(itav.get(), KRVN_CMP_ITAV_it()), der);
    KRVN_CMP_ITAV *copy = KRVN_CMP_ITAV_dup(itav.as<KRVN_CMP_ITAV>());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qtest::item_der(copy, KRVN_CMP_ITAV_it()), der);
    KRVN_CMP_ITAV_free(copy);
  }
  ERR_clear_error();

  // Built here: the NULL is two bytes after the type.
  KRVN_CMP_ITAV *itav = KRVN_CMP_ITAV_new();
  ASSERT_NE(itav, nullptr);
  itav->infoType = OBJ_nid2obj(kNidImplicitConfirm);
  itav->infoValue.implicitConfirm = ASN1_NULL_new();
  EXPECT_EQ(qtest::item_der(itav, KRVN_CMP_ITAV_it()), qtest::unhex("300c06082b0601050507040d0500"));
  KRVN_CMP_ITAV_free(itav);
  EXPECT_NE(OBJ_nid2obj(kNidCaCerts), nullptr);
}

KRVN_CMP_MSG *message_with_context(KRVN_LIB_CTX *libctx, const char *propq) {
  const auto cases = qtest::cmp_vectors("messages.txt");
  const Bytes der = qtest::unhex(cases.at(0)["Der"]);
  const unsigned char *p = der.data();
  auto *msg = reinterpret_cast<KRVN_CMP_MSG *>(
      ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), KRVN_CMP_MSG_it()));
  if (msg == nullptr) return nullptr;
  msg->libctx = libctx;
  msg->propq = KRVN_strdup(propq);
  return msg;
}

TEST(CmpTypes, CopyKeepsTheLibraryContext) {
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  ASSERT_NE(libctx, nullptr);
  KRVN_CMP_MSG *msg = message_with_context(libctx, "provider=default");
  ASSERT_NE(msg, nullptr);
  KRVN_CMP_MSG *copy = KRVN_CMP_MSG_dup(msg);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->libctx, libctx);
  ASSERT_NE(copy->propq, nullptr);
  EXPECT_NE(copy->propq, msg->propq);
  EXPECT_STREQ(copy->propq, "provider=default");
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(msg), KRVN_CMP_MSG_it());
  EXPECT_STREQ(copy->propq, "provider=default");
  EXPECT_EQ(copy->libctx, libctx);

  // Decoding into an existing message keeps what it was decoded under.
  const auto cases = qtest::cmp_vectors("messages.txt");
  const Bytes der = qtest::unhex(cases.at(1)["Der"]);
  const unsigned char *p = der.data();
  auto *slot = reinterpret_cast<ASN1_VALUE *>(copy);
  ASSERT_NE(ASN1_item_d2i(&slot, &p, static_cast<long>(der.size()), KRVN_CMP_MSG_it()), nullptr);
  copy = reinterpret_cast<KRVN_CMP_MSG *>(slot);
  EXPECT_EQ(copy->body->type, KRVN_CMP_PKIBODY_IP);
  EXPECT_EQ(copy->libctx, libctx);
  EXPECT_STREQ(copy->propq, "provider=default");
  KRVN_LIB_CTX *answered = nullptr;
  const char *propq = nullptr;
  const ASN1_AUX *aux = static_cast<const ASN1_AUX *>(KRVN_CMP_MSG_it()->funcs);
  ASSERT_NE(aux, nullptr);
  EXPECT_EQ(aux->asn1_cb(ASN1_OP_GET0_LIBCTX, &slot, KRVN_CMP_MSG_it(), &answered), 1);
  EXPECT_EQ(aux->asn1_cb(ASN1_OP_GET0_PROPQ, &slot, KRVN_CMP_MSG_it(), &propq), 1);
  EXPECT_EQ(answered, libctx);
  EXPECT_EQ(propq, copy->propq);
  ASN1_item_free(slot, KRVN_CMP_MSG_it());
  KRVN_LIB_CTX_free(libctx);
}

struct IntCase {
  const char *hex;  // DER of the INTEGER; empty: a null INTEGER
  int result;
  int reason;  // 0: none recorded
  const char *text;
};

TEST(CmpTypes, IntegerReadsAsIntWithinRange) {
  const IntCase cases[] = {
      {"02047fffffff", 2147483647, 0, nullptr},
      {"02050080000000", -2, ASN1_R_TOO_LARGE, "too large"},
      {"020480000000", -2147483647 - 1, 0, nullptr},
      {"0205ff7fffffff", -2, ASN1_R_TOO_SMALL, "too small"},
      {"", -2, ASN1_R_INVALID_NUMBER, "invalid number"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hex);
    ERR_clear_error();
    ItemValue i;
    if (*c.hex != '\0') {
      i = qtest::decode_item(qtest::unhex(c.hex), ASN1_INTEGER_it());
      ASSERT_TRUE(i);
    }
    EXPECT_EQ(krvn_cmp_asn1_get_int(i.as<ASN1_INTEGER>()), c.result);
    const char *file = nullptr;
    const char *func = nullptr;
    const uint32_t e = ERR_get_error_all(&file, nullptr, &func, nullptr, nullptr);
    if (c.reason == 0) {
      EXPECT_EQ(e, 0u);
      continue;
    }
    EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_ASN1);
    EXPECT_EQ(ERR_GET_REASON(e), c.reason);
    EXPECT_STREQ(ERR_reason_error_string(e), c.text);
    EXPECT_STREQ(file, "crypto/cmp/cmp_asn");
    EXPECT_STREQ(func, "krvn_cmp_asn1_get_int");
  }
}

#ifdef QUORIX_SYSTEM_PYTHON3
// A message made here from its parts, read by pyasn1.
TEST(CmpTypes, PyasnReadsWhatIsMadeHere) {
  KRVN_CMP_PKIHEADER *hdr = KRVN_CMP_PKIHEADER_new();
  ASSERT_NE(hdr, nullptr);
  ASSERT_EQ(ASN1_INTEGER_set(hdr->pvno, 2), 1);
  for (GENERAL_NAME **gn : {&hdr->sender, &hdr->recipient}) {
    GENERAL_NAME_free(*gn);
    *gn = GENERAL_NAME_new();
    ASN1_IA5STRING *dns = ASN1_IA5STRING_new();
    ASSERT_EQ(ASN1_STRING_set(dns, "ca.example.org", -1), 1);
    GENERAL_NAME_set0_value(*gn, GEN_DNS, dns);
  }
  ASSERT_EQ(krvn_cmp_asn1_octet_string_set1_bytes(&hdr->transactionID,
                                                 reinterpret_cast<const unsigned char *>("0123456789abcdef"), 16),
            1);
  const struct {
    int type;
    const char *expected;
  } bodies[] = {{KRVN_CMP_PKIBODY_PKICONF, "pkiconf"}, {KRVN_CMP_PKIBODY_POLLREQ, "pollReq"},
                {KRVN_CMP_PKIBODY_GENM, "genm"}};
  // A folder of this run's own, so runs of the program side by side never share a file.
  const qtest::TempFolder folder("cmp_types");
  for (const auto &b : bodies) {
    SCOPED_TRACE(b.expected);
    KRVN_CMP_PKIBODY *body = KRVN_CMP_PKIBODY_new();
    ASSERT_NE(body, nullptr);
    body->type = b.type;
    if (b.type == KRVN_CMP_PKIBODY_PKICONF) {
      body->value.pkiconf = ASN1_TYPE_new();
      ASN1_TYPE_set(body->value.pkiconf, V_ASN1_NULL, nullptr);
    } else if (b.type == KRVN_CMP_PKIBODY_POLLREQ) {
      body->value.pollReq = sk_KRVN_CMP_POLLREQ_new_null();
      KRVN_CMP_POLLREQ *req = KRVN_CMP_POLLREQ_new();
      ASN1_INTEGER_set(req->certReqId, 0);
      sk_KRVN_CMP_POLLREQ_push(body->value.pollReq, req);
    } else {
      body->value.genm = sk_KRVN_CMP_ITAV_new_null();
      KRVN_CMP_ITAV *itav = KRVN_CMP_ITAV_new();
      itav->infoType = OBJ_nid2obj(kNidImplicitConfirm);
      itav->infoValue.implicitConfirm = ASN1_NULL_new();
      sk_KRVN_CMP_ITAV_push(body->value.genm, itav);
    }
    KRVN_CMP_PROTECTEDPART part = {hdr, body};
    const Bytes part_der = qtest::item_der(&part, KRVN_CMP_PROTECTEDPART_it());
    KRVN_CMP_PKIBODY_free(body);
    ASSERT_FALSE(part_der.empty());
    // A message is the protected part with nothing after it.
    const std::string path = (folder.path() / "cmp_made_here.der").string();
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(part_der.data(), 1, part_der.size(), f);
    std::fclose(f);
    const std::string cmd = std::string(QUORIX_SYSTEM_PYTHON3) + " " + QUORIX_VECTORS_DIR +
                            "/cmp/make_messages.py --read " + path + " > " + path + ".out";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    FILE *o = std::fopen((path + ".out").c_str(), "r");
    ASSERT_NE(o, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, o), nullptr);
    std::fclose(o);
    EXPECT_EQ(std::string(line), std::string(b.expected) + "\n");
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
  }
  KRVN_CMP_PKIHEADER_free(hdr);
}
#endif

}  // namespace
