// Digest signing and verifying through a legacy key-operation method: a
// signing context over the digest context, a signature over the digest,
// the custom digest hook, a method that keeps its own signing context,
// one that signs only in one shot, and the inits that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "mock_dsign_provider_support.h"
#include "tests/support/err_records.h"

namespace {

// What the method saw, and what it is to answer.
struct Seen {
  int signctx_inits = 0;
  int customs = 0;
  int copies = 0;
  int ctx_init_result = 1;
  int ctrl_result = 1;
  const void *md_set = nullptr;
  const EVP_MD_CTX *last_mctx = nullptr;
  size_t last_tbslen = 0;
  std::string collected;  // the data a method with its own context took
};
Seen seen;

constexpr size_t kMax = 64;

std::string hex(const unsigned char *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += {digits[p[i] >> 4], digits[p[i] & 15]};
  return out;
}

std::string sha256_hex(const std::string &data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr), 1);
  return hex(md, n);
}

// Writes sig when it fits the caller's length; a size query gets kMax.
int put(const std::string &sig, unsigned char *out, size_t *outlen) {
  if (out == nullptr) {
    *outlen = kMax;
    return 1;
  }
  if (sig.size() > *outlen) return 0;
  std::copy(sig.begin(), sig.end(), out);
  *outlen = sig.size();
  return 1;
}

int m_ctrl(EVP_PKEY_CTX *, int cmd, int, void *p2) {
  if (cmd == EVP_PKEY_CTRL_MD) seen.md_set = p2;
  return seen.ctrl_result;
}
int m_ctrl_str(EVP_PKEY_CTX *, const char *, const char *) { return -2; }
int m_copy(EVP_PKEY_CTX *, const EVP_PKEY_CTX *) { return ++seen.copies, 1; }
int m_digest_custom(EVP_PKEY_CTX *, EVP_MD_CTX *) { return ++seen.customs, 1; }

int collect(EVP_MD_CTX *, const void *data, size_t count) {
  seen.collected.append(static_cast<const char *>(data), count);
  return 1;
}
// A context of the method's own takes the data unless the digest context
// is initialised (and then hashes it) after this.
int m_ctx_init(EVP_PKEY_CTX *, EVP_MD_CTX *mctx) {
  ++seen.signctx_inits;
  EVP_MD_CTX_set_update_fn(mctx, collect);
  return seen.ctx_init_result;
}
// Signs the digest context's digest, or what the method took itself.
std::string ctx_sig(EVP_MD_CTX *mctx) {
  if (EVP_MD_CTX_get0_md(mctx) == nullptr) return "custom:" + seen.collected;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(mctx, md, &n) != 1) return "<no digest>";
  return "ctx:" + hex(md, n);
}
int m_signctx(EVP_PKEY_CTX *, unsigned char *sig, size_t *siglen, EVP_MD_CTX *mctx) {
  seen.last_mctx = mctx;
  return put(sig != nullptr ? ctx_sig(mctx) : "", sig, siglen);
}
int m_verifyctx(EVP_PKEY_CTX *, const unsigned char *sig, int siglen, EVP_MD_CTX *mctx) {
  seen.last_mctx = mctx;
  return ctx_sig(mctx) == std::string(reinterpret_cast<const char *>(sig), static_cast<size_t>(siglen));
}

int m_op_init(EVP_PKEY_CTX *) { return 1; }
int m_sign(EVP_PKEY_CTX *, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  seen.last_tbslen = tbslen;
  return put(sig != nullptr ? "raw:" + hex(tbs, tbslen) : "", sig, siglen);
}
int m_verify(EVP_PKEY_CTX *, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  return "raw:" + hex(tbs, tbslen) == std::string(reinterpret_cast<const char *>(sig), siglen);
}

int m_digestsign(EVP_MD_CTX *, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  return put("one:" + std::string(reinterpret_cast<const char *>(tbs), tbslen), sig, siglen);
}
int m_digestverify(EVP_MD_CTX *, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  return "one:" + std::string(reinterpret_cast<const char *>(tbs), tbslen) ==
         std::string(reinterpret_cast<const char *>(sig), siglen);
}

// Which of the method's forms a record offers.
enum Form : unsigned {
  kSignCtx = 1,     // signing and verifying contexts
  kRaw = 2,         // sign and verify over a digest
  kOneshot = 4,     // one-shot digest-sign and digest-verify
  kCustomHook = 8,  // the custom digest hook
};

class DigestSignLegacy : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = Seen{};
    ERR_clear_error();
  }
  // Registers a method for DH with the forms and flags asked for, and
  // attaches a key context of it to a new digest context.
  void make(unsigned forms, int flags = 0) {
    pmeth_ = EVP_PKEY_meth_new(EVP_PKEY_DH, flags);
    ASSERT_NE(pmeth_, nullptr);
    EVP_PKEY_meth_set_ctrl(pmeth_, m_ctrl, m_ctrl_str);
    EVP_PKEY_meth_set_copy(pmeth_, m_copy);
    if ((forms & kSignCtx) != 0) {
      EVP_PKEY_meth_set_signctx(pmeth_, m_ctx_init, m_signctx);
      EVP_PKEY_meth_set_verifyctx(pmeth_, m_ctx_init, m_verifyctx);
    }
    if ((forms & kRaw) != 0) {
      EVP_PKEY_meth_set_sign(pmeth_, m_op_init, m_sign);
      EVP_PKEY_meth_set_verify(pmeth_, m_op_init, m_verify);
    }
    if ((forms & kOneshot) != 0) {
      EVP_PKEY_meth_set_digestsign(pmeth_, m_digestsign);
      EVP_PKEY_meth_set_digestverify(pmeth_, m_digestverify);
    }
    if ((forms & kCustomHook) != 0) EVP_PKEY_meth_set_digest_custom(pmeth_, m_digest_custom);
    ASSERT_EQ(EVP_PKEY_meth_add0(pmeth_), 1);
    pctx_ = EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr);
    ASSERT_NE(pctx_, nullptr);
    mctx_ = EVP_MD_CTX_new();
    ASSERT_NE(mctx_, nullptr);
    EVP_MD_CTX_set_pkey_ctx(mctx_, pctx_);
  }
  void TearDown() override {
    EVP_MD_CTX_free(mctx_);
    EVP_PKEY_CTX_free(pctx_);
    if (pmeth_ != nullptr) {
      EXPECT_EQ(EVP_PKEY_meth_remove(pmeth_), 1);
      EVP_PKEY_meth_free(pmeth_);
    }
    ERR_clear_error();
  }
  int sign_init(const EVP_MD *md = EVP_sha256()) {
    EVP_PKEY_CTX *out = nullptr;
    const int ret = EVP_DigestSignInit(mctx_, &out, md, nullptr, nullptr);
    if (ret == 1) {
      EXPECT_EQ(out, pctx_);
    }
    return ret;
  }
  int verify_init(const EVP_MD *md = EVP_sha256()) {
    return EVP_DigestVerifyInit(mctx_, nullptr, md, nullptr, nullptr);
  }
  int update(const std::string &data) { return EVP_DigestSignUpdate(mctx_, data.data(), data.size()); }
  std::string final_sig() {
    unsigned char buf[512];
    size_t len = sizeof buf;
    if (EVP_DigestSignFinal(mctx_, buf, &len) != 1) return "<failed>";
    return std::string(reinterpret_cast<char *>(buf), len);
  }
  int verify(const std::string &sig, const std::string &tbs) {
    return EVP_DigestVerify(mctx_, reinterpret_cast<const unsigned char *>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char *>(tbs.data()), tbs.size());
  }
  size_t size_query() {
    size_t len = 0;
    EXPECT_EQ(EVP_DigestSignFinal(mctx_, nullptr, &len), 1);
    return len;
  }
  EVP_PKEY_METHOD *pmeth_ = nullptr;
  EVP_PKEY_CTX *pctx_ = nullptr;
  EVP_MD_CTX *mctx_ = nullptr;
};

// The method's signing context signs the digest context's digest; the
// custom hook runs once, before the first data.
TEST_F(DigestSignLegacy, SigningContextOverTheDigest) {
  make(kSignCtx | kCustomHook);
  ASSERT_EQ(sign_init(), 1);
  EXPECT_EQ(seen.signctx_inits, 1);
  EXPECT_EQ(seen.md_set, EVP_sha256());
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_SIGNCTX);
  EXPECT_EQ(EVP_MD_CTX_get0_md(mctx_), EVP_sha256());
  EXPECT_EQ(seen.customs, 0);
  ASSERT_EQ(update("abc"), 1);
  ASSERT_EQ(update("def"), 1);
  EXPECT_EQ(seen.customs, 1);

  EXPECT_EQ(size_query(), kMax);
  const std::string want = "ctx:" + sha256_hex("abcdef");
  EXPECT_EQ(final_sig(), want);
  EXPECT_NE(seen.last_mctx, mctx_);
  EXPECT_EQ(final_sig(), want);
  EVP_MD_CTX_set_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(final_sig(), want);
  EXPECT_EQ(seen.last_mctx, mctx_);

  ASSERT_EQ(verify_init(), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_VERIFYCTX);
  EVP_MD_CTX_clear_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(verify("ctx:" + sha256_hex("msg"), "msg"), 1);
  ASSERT_EQ(verify_init(), 1);
  EXPECT_EQ(verify("ctx:" + sha256_hex("msh"), "msg"), 0);
  // The context's length is an int: a longer signature is no good one and
  // never reaches it.
  ASSERT_EQ(verify_init(), 1);
  seen.last_mctx = nullptr;
  const unsigned char sig[1] = {0};
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, sig, static_cast<size_t>(INT_MAX) + 1), 0);
  EXPECT_EQ(seen.last_mctx, nullptr);
}

// Without a context of its own the method signs the digest the digest
// context makes, through the key context's sign and verify.
TEST_F(DigestSignLegacy, SignatureOverTheDigest) {
  make(kRaw);
  ASSERT_EQ(sign_init(), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_SIGN);
  ASSERT_EQ(update("abc"), 1);
  EXPECT_EQ(size_query(), kMax);
  EXPECT_EQ(seen.last_tbslen, 32u);  // the size query offers the digest's size
  EXPECT_EQ(final_sig(), "raw:" + sha256_hex("abc"));
  EXPECT_EQ(final_sig(), "raw:" + sha256_hex("abc"));

  ASSERT_EQ(verify_init(), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_VERIFY);
  EXPECT_EQ(verify("raw:" + sha256_hex("msg"), "msg"), 1);
  ASSERT_EQ(verify_init(), 1);
  EXPECT_EQ(verify("raw:" + sha256_hex("msh"), "msg"), 0);
}

// A digest longer than EVP_MAX_MD_SIZE reaches the method whole.
TEST_F(DigestSignLegacy, LongProviderDigest) {
  dsmock::load();
  EVP_MD *md = dsmock::fetch_big_digest();
  ASSERT_NE(md, nullptr);
  make(kRaw);
  ASSERT_EQ(sign_init(md), 1);
  ASSERT_EQ(update("abc"), 1);
  const std::string want = dsmock::big_digest(3);
  const auto *bytes = reinterpret_cast<const unsigned char *>(want.data());
  EXPECT_EQ(final_sig(), "raw:" + hex(bytes, want.size()));
  EVP_MD_CTX_set_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(final_sig(), "raw:" + hex(bytes, want.size()));
  EVP_MD_CTX_free(mctx_);
  mctx_ = nullptr;
  EVP_MD_free(md);
}

// A method that signs only in one shot and hashes for itself: the data
// cannot come in pieces and there is nothing to finish.
TEST_F(DigestSignLegacy, OneshotOnlyMethod) {
  make(kOneshot, EVP_PKEY_FLAG_SIGCTX_CUSTOM);
  ASSERT_EQ(sign_init(nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_SIGN);
  EXPECT_EQ(update("a"), 0);
  const auto errors = qtest::drain_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errors[0].code), EVP_R_ONLY_ONESHOT_SUPPORTED);
  EXPECT_EQ(errors[0].func, "update");
  EXPECT_EQ(final_sig(), "<failed>");
  EXPECT_EQ(qtest::take_last_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  unsigned char buf[kMax];
  size_t len = sizeof buf;
  ASSERT_EQ(EVP_DigestSign(mctx_, buf, &len, reinterpret_cast<const unsigned char *>("msg"), 3), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), len), "one:msg");

  ASSERT_EQ(verify_init(nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_VERIFY);
  EXPECT_EQ(verify("one:msg", "msg"), 1);
  EXPECT_EQ(verify("one:msh", "msg"), 0);
  // Its digest context never started: a final has no digest to check.
  EXPECT_EQ(EVP_DigestVerifyFinal(mctx_, reinterpret_cast<const unsigned char *>("one:"), 4), 0);
}

// A method flagged to keep its own signing context: the digest context
// is not initialised, and a final without the finalise flag runs on a
// duplicate of the key context.
TEST_F(DigestSignLegacy, CustomSigningContext) {
  make(kSignCtx, EVP_PKEY_FLAG_SIGCTX_CUSTOM);
  ASSERT_EQ(sign_init(nullptr), 1);
  EXPECT_EQ(EVP_MD_CTX_get0_md(mctx_), nullptr);
  ASSERT_EQ(update("ab"), 1);
  EXPECT_EQ(size_query(), kMax);
  EXPECT_EQ(seen.copies, 0);
  EXPECT_EQ(final_sig(), "custom:ab");
  EXPECT_EQ(seen.copies, 1);
  EVP_MD_CTX_set_flags(mctx_, EVP_MD_CTX_FLAG_FINALISE);
  EXPECT_EQ(final_sig(), "custom:ab");
  EXPECT_EQ(seen.copies, 1);
  EXPECT_EQ(final_sig(), "<failed>");
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_FINAL_ERROR);
}

// Every failed init leaves the key context without operation, whatever
// code it held before.
TEST_F(DigestSignLegacy, FailedInitsLeaveNoOperation) {
  struct Case {
    const char *what;
    unsigned forms;
    const EVP_MD *md;
    int ctx_init_result, ctrl_result;
    bool drop_method;
    int reason;  // 0: none of this code's own
  };
  const Case cases[] = {
      {"no legacy method", kSignCtx, EVP_sha256(), 1, 1, true, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE},
      {"no digest and no key to ask", kSignCtx, nullptr, 1, 1, false, EVP_R_NO_DEFAULT_DIGEST},
      {"the signing context refuses", kSignCtx, EVP_sha256(), 0, 1, false, 0},
      {"the digest is refused", kSignCtx, EVP_sha256(), 1, 0, false, 0},
      {"no way to sign", kCustomHook, EVP_sha256(), 1, 1, false, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    pmeth_ = nullptr;
    pctx_ = nullptr;
    mctx_ = nullptr;
    SetUp();
    make(c.forms);
    seen.ctx_init_result = c.ctx_init_result;
    seen.ctrl_result = c.ctrl_result;
    pctx_->operation = EVP_PKEY_OP_SIGNCTX;
    if (c.drop_method) pctx_->pmeth = nullptr;
    EXPECT_EQ(sign_init(c.md), 0);
    if (c.reason != 0) {
      EXPECT_EQ(qtest::take_last_reason(), c.reason);
    }
    EXPECT_EQ(EVP_PKEY_CTX_get_operation(pctx_), EVP_PKEY_OP_UNDEFINED);
  }
}

}  // namespace
