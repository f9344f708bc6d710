// Digest contexts carrying a key context: who owns it through copy, reset
// and free, the digest-init control a legacy key method receives, and the
// digest context made for a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "tests/support/err_records.h"

namespace {

// What the key method saw: every control, the duplications it allowed and
// the contexts it cleaned up.
struct Seen {
  int ctrl_result = 1;
  int copy_result = 1;
  std::vector<int> cmds;
  int digestinit_p1 = -1;
  void *digestinit_p2 = nullptr;
  int copies = 0;
  int cleanups = 0;
};
Seen seen;

int m_ctrl(EVP_PKEY_CTX *, int cmd, int p1, void *p2) {
  seen.cmds.push_back(cmd);
  if (cmd == EVP_PKEY_CTRL_DIGESTINIT) {
    seen.digestinit_p1 = p1;
    seen.digestinit_p2 = p2;
  }
  return seen.ctrl_result;
}
int m_ctrl_str(EVP_PKEY_CTX *, const char *, const char *) { return -2; }
int m_copy(EVP_PKEY_CTX *, const EVP_PKEY_CTX *) { return ++seen.copies, seen.copy_result; }
void m_cleanup(EVP_PKEY_CTX *) { ++seen.cleanups; }
int m_digest_custom(EVP_PKEY_CTX *, EVP_MD_CTX *) { return 1; }

// An application's copy of SHA-256, so that initialisation takes the
// legacy path; it counts the inits of its state.
int md_inits = 0;
int (*sha256_init)(EVP_MD_CTX *ctx) = nullptr;
int counting_init(EVP_MD_CTX *ctx) {
  ++md_inits;
  return sha256_init(ctx);
}

EVP_MD *app_md = nullptr;

// An engine offering the application's digest under its identifier.
int engine_nid = 0;
int engine_digests(ENGINE *, const EVP_MD **md, const int **nids, int nid) {
  if (md == nullptr) {
    *nids = &engine_nid;
    return 1;
  }
  *md = nid == engine_nid ? app_md : nullptr;
  return *md != nullptr ? 1 : 0;
}

class DigestPkey : public ::testing::Test {
 protected:
  // The key method is registered for DH; with_custom gives it the digest
  // hook, which lets controls reach it before any operation runs.
  void register_method(bool with_custom) {
    pmeth_ = EVP_PKEY_meth_new(EVP_PKEY_DH, 0);
    ASSERT_NE(pmeth_, nullptr);
    EVP_PKEY_meth_set_ctrl(pmeth_, m_ctrl, m_ctrl_str);
    EVP_PKEY_meth_set_copy(pmeth_, m_copy);
    EVP_PKEY_meth_set_cleanup(pmeth_, m_cleanup);
    if (with_custom) EVP_PKEY_meth_set_digest_custom(pmeth_, m_digest_custom);
    ASSERT_EQ(EVP_PKEY_meth_add0(pmeth_), 1);
  }
  // A key context of the method, running a signature the legacy method
  // makes (as a digest-sign init on the legacy path leaves it) unless
  // told otherwise.
  EVP_PKEY_CTX *new_pctx(int operation = EVP_PKEY_OP_SIGNCTX) {
    EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
    EXPECT_NE(pctx, nullptr);
    if (pctx != nullptr) pctx->operation = operation;
    return pctx;
  }
  // A new digest context with pctx attached.
  static EVP_MD_CTX *attached(EVP_PKEY_CTX *pctx) {
    EVP_MD_CTX *mctx = EVP_MD_CTX_new();
    EVP_MD_CTX_set_pkey_ctx(mctx, pctx);
    return mctx;
  }
  void SetUp() override {
    seen = Seen{};
    md_inits = 0;
    ERR_clear_error();
    sha256_init = EVP_MD_meth_get_init(EVP_sha256());
    app_md = EVP_MD_meth_dup(EVP_sha256());
    ASSERT_NE(app_md, nullptr);
    app_md->init = counting_init;  // the copy's setters take a slot only once
    engine_nid = EVP_MD_get_type(app_md);
  }
  void TearDown() override {
    if (pmeth_ != nullptr) {
      EXPECT_EQ(EVP_PKEY_meth_remove(pmeth_), 1);
      EVP_PKEY_meth_free(pmeth_);
    }
    EVP_MD_meth_free(app_md);
    app_md = nullptr;
    ERR_clear_error();
  }
  int digestinits() const {
    int n = 0;
    for (int c : seen.cmds) n += c == EVP_PKEY_CTRL_DIGESTINIT;
    return n;
  }
  EVP_PKEY_METHOD *pmeth_ = nullptr;
};

// What the method's answer to the digest-init control makes of a legacy
// initialisation: refusing it means the digest never starts; not knowing
// it is no failure and leaves no error behind.
TEST_F(DigestPkey, DigestInitControlDecidesTheLegacyInit) {
  register_method(false);
  struct Case {
    int ctrl_result, init_result, md_inits;
    bool error_left;
  };
  const Case cases[] = {{1, 1, 1, false}, {5, 1, 1, false}, {-2, 1, 1, false}, {0, 0, 0, false}, {-1, 0, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ctrl_result);
    seen.ctrl_result = c.ctrl_result;
    seen.cmds.clear();
    md_inits = 0;
    EVP_PKEY_CTX *pctx = new_pctx();
    EVP_MD_CTX *mctx = attached(pctx);
    EXPECT_EQ(EVP_DigestInit_ex(mctx, app_md, nullptr), c.init_result);
    EXPECT_EQ(seen.cmds, std::vector<int>{EVP_PKEY_CTRL_DIGESTINIT});
    EXPECT_EQ(seen.digestinit_p1, 0);
    EXPECT_EQ(seen.digestinit_p2, mctx);
    EXPECT_EQ(md_inits, c.md_inits);
    EXPECT_EQ(ERR_peek_error() != 0, c.error_left);
    ERR_clear_error();
    EVP_MD_CTX_free(mctx);
    EVP_PKEY_CTX_free(pctx);
  }
}

// The control goes with the legacy path only: a provider digest gets
// none, the no-init flag and an engine's digest (again on the same
// engine's re-initialisation) do.
TEST_F(DigestPkey, DigestInitControlFollowsTheLegacyPath) {
  register_method(false);
  EVP_PKEY_CTX *pctx = new_pctx();
  EVP_MD_CTX *mctx = attached(pctx);

  ASSERT_EQ(EVP_DigestInit_ex2(mctx, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(digestinits(), 0);

  EVP_MD_CTX_set_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);
  ASSERT_EQ(EVP_DigestInit_ex(mctx, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(digestinits(), 1);
  EVP_MD_CTX_clear_flags(mctx, EVP_MD_CTX_FLAG_NO_INIT);

  ENGINE *e = ENGINE_new();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(ENGINE_set_id(e, "mdhook"), 1);
  ASSERT_EQ(ENGINE_set_digests(e, engine_digests), 1);
  ASSERT_EQ(EVP_DigestInit_ex(mctx, app_md, e), 1);
  EXPECT_EQ(digestinits(), 2);
  EXPECT_EQ(md_inits, 1);
  ASSERT_EQ(EVP_DigestInit_ex(mctx, app_md, e), 1);
  EXPECT_EQ(digestinits(), 3);
  EXPECT_EQ(md_inits, 2);
  seen.ctrl_result = 0;
  EXPECT_EQ(EVP_DigestInit_ex(mctx, app_md, e), 0);
  EXPECT_EQ(md_inits, 2);
  ERR_clear_error();

  EVP_MD_CTX_free(mctx);
  ENGINE_free(e);
  EVP_PKEY_CTX_free(pctx);
  EXPECT_EQ(seen.cleanups, 1);
}

// Which key contexts are asked: one without an operation cannot take a
// signature control (the init fails) unless its method hooks digests
// itself; a signature a provider runs owns the digest and is not asked.
TEST_F(DigestPkey, DigestInitControlAndTheKeyContextsOperation) {
  register_method(false);
  EVP_PKEY_CTX *pctx = new_pctx(EVP_PKEY_OP_UNDEFINED);
  EVP_MD_CTX *mctx = attached(pctx);
  EXPECT_EQ(EVP_DigestInit_ex(mctx, app_md, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_NO_OPERATION_SET);
  EXPECT_TRUE(seen.cmds.empty());

  pctx->operation = EVP_PKEY_OP_DERIVE;
  EXPECT_EQ(EVP_DigestInit_ex(mctx, app_md, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_OPERATION);
  EXPECT_TRUE(seen.cmds.empty());

  // A signature method in place: nothing is sent, the digest starts.
  pctx->operation = EVP_PKEY_OP_SIGN;
  KRVN_PKEY_OP_METHOD stand_in = {};
  pctx->op.method = &stand_in;
  EXPECT_EQ(EVP_DigestInit_ex(mctx, app_md, nullptr), 1);
  EXPECT_TRUE(seen.cmds.empty());
  pctx->op.method = nullptr;
  EVP_MD_CTX_free(mctx);
  EVP_PKEY_CTX_free(pctx);

  EVP_PKEY_meth_remove(pmeth_);
  EVP_PKEY_meth_free(pmeth_);
  register_method(true);
  pctx = new_pctx(EVP_PKEY_OP_UNDEFINED);
  mctx = attached(pctx);
  EXPECT_EQ(EVP_DigestInit_ex(mctx, app_md, nullptr), 1);
  EXPECT_EQ(digestinits(), 1);
  EVP_MD_CTX_free(mctx);
  EVP_PKEY_CTX_free(pctx);
}

// Each way a source can be copied (empty, on a provider digest, on the
// legacy path) gives a destination that owns a duplicate of the source's
// key context; the source keeps its attached one through reset, and the
// destination's goes with the destination.
TEST_F(DigestPkey, CopyOwnsADuplicateAndResetLeavesTheAttachedOne) {
  register_method(false);
  struct Path {
    const char *name;
    const EVP_MD *md;
  };
  const Path paths[] = {{"empty", nullptr}, {"provider", EVP_sha256()}, {"legacy", app_md}};
  for (const Path &p : paths) {
    SCOPED_TRACE(p.name);
    seen.copies = seen.cleanups = 0;
    EVP_PKEY_CTX *pctx = new_pctx();
    EVP_MD_CTX *src = attached(pctx);
    if (p.md != nullptr) {
      ASSERT_EQ(EVP_DigestInit_ex(src, p.md, nullptr), 1);
      ASSERT_EQ(EVP_DigestUpdate(src, "abc", 3), 1);
    }
    EVP_MD_CTX *dst = EVP_MD_CTX_dup(src);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(seen.copies, 1);
    EVP_PKEY_CTX *dup = EVP_MD_CTX_get_pkey_ctx(dst);
    ASSERT_NE(dup, nullptr);
    EXPECT_NE(dup, pctx);
    EXPECT_EQ(dup->pmeth, pmeth_);
    EXPECT_EQ(dup->operation, pctx->operation);
    EXPECT_EQ(EVP_MD_CTX_test_flags(dst, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
    EXPECT_NE(EVP_MD_CTX_test_flags(src, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);

    // A copy of the copy duplicates again; copying over a destination
    // that owns one frees the old one.
    EVP_MD_CTX *third = EVP_MD_CTX_dup(dst);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(seen.copies, 2);
    ASSERT_EQ(EVP_MD_CTX_copy_ex(third, src), 1);
    EXPECT_EQ(seen.copies, 3);
    EXPECT_EQ(seen.cleanups, 1);
    EVP_MD_CTX_free(third);
    EXPECT_EQ(seen.cleanups, 2);

    EXPECT_EQ(EVP_MD_CTX_reset(src), 1);
    EXPECT_EQ(EVP_MD_CTX_get_pkey_ctx(src), nullptr);
    EXPECT_EQ(seen.cleanups, 2);
    EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx), EVP_PKEY_OP_SIGNCTX);
    EVP_MD_CTX_free(src);
    EXPECT_EQ(seen.cleanups, 2);

    if (p.md != nullptr) {
      unsigned char out[EVP_MAX_MD_SIZE];
      unsigned int len = 0;
      EXPECT_EQ(EVP_DigestFinal(dst, out, &len), 1);  // its reset frees the duplicate
      EXPECT_EQ(seen.cleanups, 3);
    }
    EVP_MD_CTX_free(dst);
    EXPECT_EQ(seen.cleanups, 3);
    EVP_PKEY_CTX_free(pctx);
    EXPECT_EQ(seen.cleanups, 4);
  }
}

// A key context that cannot be duplicated fails the copy and leaves the
// destination empty; the empty and provider copies say why, the legacy
// copy leaves the duplication's own errors.
TEST_F(DigestPkey, FailedDuplicationResetsTheDestination) {
  register_method(false);
  struct Path {
    const char *name;
    const EVP_MD *md;
    bool says_not_able;
  };
  const Path paths[] = {{"empty", nullptr, true}, {"provider", EVP_sha256(), true}, {"legacy", app_md, false}};
  for (const Path &p : paths) {
    SCOPED_TRACE(p.name);
    seen.copy_result = 1;
    EVP_PKEY_CTX *pctx = new_pctx();
    EVP_MD_CTX *src = attached(pctx);
    if (p.md != nullptr) {
      ASSERT_EQ(EVP_DigestInit_ex(src, p.md, nullptr), 1);
    }
    EVP_MD_CTX *dst = EVP_MD_CTX_dup(src);  // it owns a duplicate, which the failed copy frees
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(EVP_DigestInit_ex(dst, EVP_sha256(), nullptr), 1);
    ERR_clear_error();

    seen.copy_result = 0;
    EXPECT_EQ(EVP_MD_CTX_copy_ex(dst, src), 0);
    const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
    bool not_able = false;
    for (const qtest::ErrRecord &r : errs) not_able |= ERR_GET_REASON(r.code) == EVP_R_NOT_ABLE_TO_COPY_CTX;
    EXPECT_EQ(not_able, p.says_not_able);
    EXPECT_EQ(EVP_MD_CTX_get_pkey_ctx(dst), nullptr);
    EXPECT_EQ(EVP_MD_CTX_get0_md(dst), nullptr);
    EXPECT_EQ(EVP_MD_CTX_test_flags(dst, ~0), 0);
    // The emptied destination works again.
    EXPECT_EQ(EVP_DigestInit_ex(dst, EVP_sha256(), nullptr), 1);
    EVP_MD_CTX_free(dst);
    EVP_MD_CTX_free(src);
    EVP_PKEY_CTX_free(pctx);
  }
}

// Attaching over a key context the digest context owns frees that one;
// attaching the owned one itself hands it to the caller.
TEST_F(DigestPkey, AttachingOverAnOwnedKeyContext) {
  register_method(false);
  EVP_PKEY_CTX *pctx = new_pctx();
  EVP_MD_CTX *src = attached(pctx);
  EVP_MD_CTX *dst = EVP_MD_CTX_dup(src);
  ASSERT_NE(dst, nullptr);

  EVP_MD_CTX_set_pkey_ctx(dst, pctx);
  EXPECT_EQ(seen.cleanups, 1);
  EXPECT_EQ(EVP_MD_CTX_get_pkey_ctx(dst), pctx);
  EXPECT_NE(EVP_MD_CTX_test_flags(dst, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
  EVP_MD_CTX_free(dst);
  EXPECT_EQ(seen.cleanups, 1);

  dst = EVP_MD_CTX_dup(src);
  ASSERT_NE(dst, nullptr);
  EVP_PKEY_CTX *owned = EVP_MD_CTX_get_pkey_ctx(dst);
  EVP_MD_CTX_set_pkey_ctx(dst, owned);
  EVP_MD_CTX_free(dst);
  EXPECT_EQ(seen.cleanups, 1);
  EVP_PKEY_CTX_free(owned);
  EXPECT_EQ(seen.cleanups, 2);

  EVP_MD_CTX_free(src);
  EVP_PKEY_CTX_free(pctx);
}

// The digest context for a key: a key context for the key attached but
// not owned, with the distinguishing identifier kept for its operation.
TEST_F(DigestPkey, DigestContextForAKey) {
  register_method(false);
  EVP_PKEY *pkey = EVP_PKEY_new();
  ASSERT_NE(pkey, nullptr);
  ASSERT_EQ(EVP_PKEY_set_type(pkey, EVP_PKEY_DH), 1);

  const std::string id = "1234567812345678";
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASSERT_NE(os, nullptr);
  const auto *id_bytes = reinterpret_cast<const unsigned char *>(id.data());
  ASSERT_EQ(ASN1_OCTET_STRING_set(os, id_bytes, static_cast<int>(id.size())), 1);

  EVP_MD_CTX *mctx = evp_md_ctx_new_ex(pkey, os, nullptr, nullptr);
  ASSERT_NE(mctx, nullptr);
  EVP_PKEY_CTX *pctx = EVP_MD_CTX_get_pkey_ctx(mctx);
  ASSERT_NE(pctx, nullptr);
  EXPECT_NE(EVP_MD_CTX_test_flags(mctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX), 0);
  EXPECT_EQ(EVP_PKEY_CTX_get0_pkey(pctx), pkey);
  EXPECT_EQ(pctx->pmeth, pmeth_);
  ASSERT_EQ(pctx->cached_id_set, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(pctx->cached_id), pctx->cached_id_len), id);
  EVP_MD_CTX_free(mctx);
  EXPECT_EQ(seen.cleanups, 0);
  EVP_PKEY_CTX_free(pctx);
  EXPECT_EQ(seen.cleanups, 1);

  // Without identifier nothing is cached.
  mctx = evp_md_ctx_new_ex(pkey, nullptr, nullptr, nullptr);
  ASSERT_NE(mctx, nullptr);
  pctx = EVP_MD_CTX_get_pkey_ctx(mctx);
  EXPECT_EQ(pctx->cached_id_set, 0u);
  EVP_MD_CTX_free(mctx);
  EVP_PKEY_CTX_free(pctx);

  // An identifier the key context refuses frees both.
  os->length = -1;
  EXPECT_EQ(evp_md_ctx_new_ex(pkey, os, nullptr, nullptr), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_EQ(seen.cleanups, 3);
  os->length = static_cast<int>(id.size());
  ASN1_OCTET_STRING_free(os);
  EVP_PKEY_free(pkey);

  // A key no method or key manager serves.
  EVP_PKEY *bare = EVP_PKEY_new();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(evp_md_ctx_new_ex(bare, nullptr, nullptr, nullptr), nullptr);
  const uint32_t e = ERR_peek_last_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_ASN1);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_EVP_LIB));
  ERR_clear_error();
  EVP_PKEY_free(bare);
}

}  // namespace
