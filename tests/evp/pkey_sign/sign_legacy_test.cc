// Signature operations of key contexts on the legacy path: a method
// record the application registered, its inits and run functions, the
// size checks of a record that leaves output sizing to the caller, and
// the refusals that leave no operation behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "sig_mock_support.h"
#include "tests/support/err_records.h"

namespace {

using sigmock::Bytes;

constexpr int kType = EVP_PKEY_DH;
constexpr int kKeySize = 8;
const Bytes kData = {'x', 'y'};

// What the record's functions received.
struct Calls {
  // What m_init answers. A test changes it after building its LegacyCtx, whose constructor resets
  // the whole struct.
  int init_result = 1;
  int inits = 0;
  int runs = 0;
  std::vector<int> ctrl_cmds;
  Bytes ctrl_bytes;
};
// Global because the record holds plain function pointers, which cannot carry a test's own state.
Calls calls;

int m_init(EVP_PKEY_CTX *) {
  ++calls.inits;
  return calls.init_result;
}
// Writes its output length of bytes 0xab.
int m_out(unsigned char *out, size_t *outlen) {
  // The incoming length is never read: three bytes are written to any non-null buffer, so a caller
  // has to provide at least three. That makes it visible whether the library checked the room
  // beforehand.
  ++calls.runs;
  *outlen = 3;
  if (out != nullptr) std::fill(out, out + 3, 0xab);
  return 1;
}
int m_sign(EVP_PKEY_CTX *, unsigned char *sig, size_t *siglen, const unsigned char *, size_t) {
  return m_out(sig, siglen);
}
int m_recover(EVP_PKEY_CTX *, unsigned char *out, size_t *outlen, const unsigned char *, size_t) {
  return m_out(out, outlen);
}
int m_verify(EVP_PKEY_CTX *, const unsigned char *sig, size_t siglen, const unsigned char *, size_t) {
  ++calls.runs;
  // The length is compared first, so sig[0] is not read from an empty signature.
  return siglen == 1 && sig[0] == 1 ? 1 : 0;
}
int m_ctrl(EVP_PKEY_CTX *, int cmd, int p1, void *p2) {
  calls.ctrl_cmds.push_back(cmd);
  const auto *bytes = static_cast<const unsigned char *>(p2);
  // Here p1 is the byte count of p2. A null pointer or a count of zero or less leaves the bytes
  // seen earlier, while the command itself is recorded either way.
  if (bytes != nullptr && p1 > 0) calls.ctrl_bytes.assign(bytes, bytes + p1);
  return 1;
}
int m_ctrl_str(EVP_PKEY_CTX *, const char *, const char *) { return 1; }

// The slots a record is made with.
struct Slots {
  bool inits = true;
  bool sign = true, verify = true, recover = true;
  int flags = 0;
};

// A registered record for kType and a context for a legacy key of that
// type of the given size; both go again at the end.
class LegacyCtx {
 public:
  // The record has to be registered before the context is made, since the context picks its method
  // at creation; the last check confirms it picked this one.
  explicit LegacyCtx(const Slots &s, int key_size = kKeySize) : pmeth_(EVP_PKEY_meth_new(kType, s.flags)) {
    calls = Calls{};
    auto init = s.inits ? m_init : nullptr;
    if (s.sign) EVP_PKEY_meth_set_sign(pmeth_, init, m_sign);
    if (s.verify) EVP_PKEY_meth_set_verify(pmeth_, init, m_verify);
    if (s.recover) EVP_PKEY_meth_set_verify_recover(pmeth_, init, m_recover);
    EVP_PKEY_meth_set_ctrl(pmeth_, m_ctrl, m_ctrl_str);
    EXPECT_EQ(EVP_PKEY_meth_add0(pmeth_), 1);
    pkey_ = EVP_PKEY_new();
    // Type and size are written straight into the key, which gets no key data. That is enough
    // because the record's functions never look at the key.
    pkey_->type = kType;
    pkey_->cache_size = key_size;
    ctx_ = EVP_PKEY_CTX_new(pkey_, nullptr);
    EXPECT_NE(ctx_, nullptr);
    EXPECT_EQ(ctx_->pmeth, pmeth_);
  }
  ~LegacyCtx() {
    // The context goes first because it points at the record. The record then leaves the registry
    // before it is freed, so no later lookup can reach freed memory and the next LegacyCtx can
    // register its own.
    EVP_PKEY_CTX_free(ctx_);
    EVP_PKEY_free(pkey_);
    EXPECT_EQ(EVP_PKEY_meth_remove(pmeth_), 1);
    EVP_PKEY_meth_free(pmeth_);
  }
  // A copy would free the same three objects a second time.
  LegacyCtx(const LegacyCtx &) = delete;
  LegacyCtx &operator=(const LegacyCtx &) = delete;
  EVP_PKEY_CTX *get() const { return ctx_; }

 private:
  EVP_PKEY_METHOD *pmeth_;
  EVP_PKEY *pkey_;
  EVP_PKEY_CTX *ctx_;
};

class LegacySign : public testing::Test {
 protected:
  void SetUp() override {
    sigmock::load();
    // Errors left by loading or by an earlier test would otherwise fail the check in TearDown.
    ERR_clear_error();
  }
  void TearDown() override { EXPECT_EQ(ERR_peek_error(), 0u) << "unread errors"; }
};

// The reasons and entries of the errors left, oldest first.
std::vector<std::pair<int, std::string>> errors() {
  std::vector<std::pair<int, std::string>> out;
  // Draining empties the queue, so a test that has looked at its errors here also passes the check
  // in TearDown.
  for (const qtest::ErrRecord &e : qtest::drain_errors()) out.emplace_back(ERR_GET_REASON(e.code), e.func);
  return out;
}

// Runs three operations in turn on one context, showing that a new init replaces the operation
// before it without a fresh context.
TEST_F(LegacySign, RunsTheRecordsInitsAndFunctions) {
  LegacyCtx c(Slots{});
  ASSERT_EQ(EVP_PKEY_sign_init(c.get()), 1);
  EXPECT_EQ(calls.inits, 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(c.get()), EVP_PKEY_OP_SIGN);
  Bytes out(2);
  size_t len = out.size();
  // Without the automatic length flag the record sizes its own output.
  ASSERT_EQ(EVP_PKEY_sign(c.get(), nullptr, &len, kData.data(), kData.size()), 1);
  // The length went in as 2 and comes back as 3, so the library neither checked nor limited it,
  // and the record was called even for a size query.
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(calls.runs, 1);

  ASSERT_EQ(EVP_PKEY_verify_init_ex(c.get(), nullptr), 1);
  const unsigned char good = 1, bad = 2;
  EXPECT_EQ(EVP_PKEY_verify(c.get(), &good, 1, kData.data(), kData.size()), 1);
  EXPECT_EQ(EVP_PKEY_verify(c.get(), &bad, 1, kData.data(), kData.size()), 0);

  ASSERT_EQ(EVP_PKEY_verify_recover_init(c.get()), 1);
  // Eight bytes leave room for the three that m_out writes unconditionally.
  out.assign(8, 0);
  len = out.size();
  ASSERT_EQ(EVP_PKEY_verify_recover(c.get(), out.data(), &len, kData.data(), kData.size()), 1);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(out[0], 0xab);
  // One for each of the sign, verify and recover inits.
  EXPECT_EQ(calls.inits, 3);
}

// A null init slot counts as success as long as the run function itself is present.
TEST_F(LegacySign, RecordWithoutInitStartsAtOnce) {
  Slots s;
  s.inits = false;
  LegacyCtx c(s);
  EXPECT_EQ(EVP_PKEY_sign_init(c.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_operation(c.get()), EVP_PKEY_OP_SIGN);
}

// One legacy init refusal and what it leaves.
struct RefusalCase {
  const char *what;
  Slots slots;
  int init_result;
  // Holds both the plain init functions and the lambdas that bind the extra arguments of the
  // message forms.
  std::function<int(EVP_PKEY_CTX *)> init;
  int result;
  // Zero means that no error may be queued: the record's own answer is passed on without one.
  int reason;
};

// Results tell the causes apart: -2 for an operation the record lacks, 0 for a message form on the
// legacy path, and otherwise whatever the record's init returned.
const RefusalCase kRefusals[] = {
    {"record without sign", {true, false, true, true, 0}, 1, EVP_PKEY_sign_init, -2,
     EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE},
    {"record without verify", {true, true, false, true, 0}, 1, EVP_PKEY_verify_init, -2,
     EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE},
    {"record without verify-recover", {true, true, true, false, 0}, 1, EVP_PKEY_verify_recover_init, -2,
     EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE},
    {"sign-message has no legacy form", {}, 1,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_sign_message_init(c, nullptr, nullptr); }, 0,
     EVP_R_INITIALIZATION_ERROR},
    {"verify-message has no legacy form", {}, 1,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_verify_message_init(c, nullptr, nullptr); }, 0,
     EVP_R_INITIALIZATION_ERROR},
    {"record's init refuses", {}, 0, EVP_PKEY_sign_init, 0, 0},
    {"record's init fails", {}, -1, EVP_PKEY_verify_init, -1, 0},
};

TEST_F(LegacySign, RefusedInitLeavesNoOperation) {
  for (const RefusalCase &r : kRefusals) {
    SCOPED_TRACE(r.what);
    LegacyCtx c(r.slots);
    // A running operation before shows that the refusal ends it.
    ASSERT_EQ(EVP_PKEY_verify_init(c.get()), r.slots.verify ? 1 : -2);
    // For the record without verify the opening init is itself refused; its error must not be
    // counted with the one under test.
    ERR_clear_error();
    // Set only now, because the LegacyCtx constructor resets calls and the opening verify init
    // needs the answer 1.
    calls.init_result = r.init_result;
    EXPECT_EQ(r.init(c.get()), r.result);
    const auto errs = errors();
    if (r.reason != 0) {
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(errs[0], std::make_pair(r.reason, std::string("evp_pkey_signature_init")));
    } else {
      EXPECT_TRUE(errs.empty());
    }
    EXPECT_EQ(EVP_PKEY_CTX_get_operation(c.get()), EVP_PKEY_OP_UNDEFINED);
  }
}

// A run call with an output the automatic length flag sizes.
struct SizedCall {
  // Also the function name expected in the errors the call leaves.
  const char *func;
  int (*init)(EVP_PKEY_CTX *);
  int (*run)(EVP_PKEY_CTX *, unsigned char *, size_t *, const unsigned char *, size_t);
};

const SizedCall kSizedCalls[] = {{"EVP_PKEY_sign", EVP_PKEY_sign_init, EVP_PKEY_sign},
                                 {"EVP_PKEY_verify_recover", EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover}};

// With the flag set, the library compares the caller's room with the key's size before it calls
// the record, and answers size queries itself.
TEST_F(LegacySign, AutomaticLengthChecksTheKeySizeFirst) {
  Slots autolen;
  autolen.flags = EVP_PKEY_FLAG_AUTOARGLEN;
  for (const SizedCall &s : kSizedCalls) {
    SCOPED_TRACE(s.func);
    {
      // The block ends before the next LegacyCtx, so two records for kType are never registered
      // together.
      LegacyCtx c(autolen);
      ASSERT_EQ(s.init(c.get()), 1);
      size_t len = 0;
      EXPECT_EQ(s.run(c.get(), nullptr, &len, kData.data(), kData.size()), 1);
      EXPECT_EQ(len, static_cast<size_t>(kKeySize)) << "the size query is answered with the key's size";
      // Seven bytes would hold the record's three, yet the call is refused because the key's size
      // of 8 is what counts.
      Bytes out(kKeySize - 1);
      len = out.size();
      EXPECT_EQ(s.run(c.get(), out.data(), &len, kData.data(), kData.size()), 0);
      EXPECT_EQ(errors(), (std::vector<std::pair<int, std::string>>{{EVP_R_BUFFER_TOO_SMALL, s.func}}));
      EXPECT_EQ(calls.runs, 0) << "the record is not asked";
      out.resize(kKeySize);
      len = out.size();
      EXPECT_EQ(s.run(c.get(), out.data(), &len, kData.data(), kData.size()), 1);
      EXPECT_EQ(calls.runs, 1);
      EXPECT_EQ(len, 3u) << "the record's own length";
    }
    {
      // A key of size 0 gives no usable bound, so the run is refused even with a buffer of 8
      // bytes.
      LegacyCtx c(autolen, 0);
      ASSERT_EQ(s.init(c.get()), 1);
      Bytes out(kKeySize);
      size_t len = out.size();
      EXPECT_EQ(s.run(c.get(), out.data(), &len, kData.data(), kData.size()), 0);
      const auto errs = errors();
      ASSERT_FALSE(errs.empty());
      // Only the newest error is compared, since others may be queued before it.
      EXPECT_EQ(errs.back(), std::make_pair(EVP_R_INVALID_KEY, std::string(s.func)));
      EXPECT_EQ(calls.runs, 0);
    }
  }
}

// An id given before any operation has to be stored by the context and handed over by the init.
TEST_F(LegacySign, DistinguishingIdSetBeforeInitReachesTheRecordDuringInit) {
  LegacyCtx c(Slots{});
  const Bytes id = {'b', 'o', 'b'};
  ASSERT_EQ(EVP_PKEY_CTX_set1_id(c.get(), id.data(), static_cast<int>(id.size())), 1);
  EXPECT_TRUE(calls.ctrl_cmds.empty()) << "kept until an operation runs";
  ASSERT_EQ(EVP_PKEY_sign_init(c.get()), 1);
  // Exactly one control command arrives, with the id's three bytes and their count.
  EXPECT_EQ(calls.ctrl_cmds, std::vector<int>{EVP_PKEY_CTRL_SET1_ID});
  EXPECT_EQ(calls.ctrl_bytes, id);
}

}  // namespace
