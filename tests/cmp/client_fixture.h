// A scripted CMP peer for the client tests: the transfer callback answers
// each request with the next step of a script, a response built and
// MAC-protected ("insta") by a server-side context that takes over the
// request's transaction ID and nonce, so the client accepts it unless the
// step spoils it on purpose. The requests sent are kept for inspection.
#ifndef QUORIX_TESTS_CMP_CLIENT_FIXTURE_H
#define QUORIX_TESTS_CMP_CLIENT_FIXTURE_H

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "platform/common/local_clock.h"
#include "platform/timer/timer.h"
#include "runtime/time.h"
#include "tests/cmp/srv_fixture.h"

namespace qtest::cmp {

using Pkisi = Own<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
inline void free_itav_list(KORVANE_STACK_OF(KRVN_CMP_ITAV) *l) { sk_KRVN_CMP_ITAV_pop_free(l, KRVN_CMP_ITAV_free); }
inline void free_cert_list(KORVANE_STACK_OF(X509) *l) { sk_X509_pop_free(l, X509_free); }
struct Script;
using Step = std::function<KRVN_CMP_MSG *(Script &, const KRVN_CMP_MSG *req)>;

struct Script {
  Ctx peer = new_ctx();
  Ca ca;
  std::deque<Step> steps;
  std::vector<Msg> sent;  // every request the client sent, in order
  Script() {
    KRVN_CMP_CTX_set1_secretValue(peer.get(), kSrvSecret, sizeof kSrvSecret - 1);
    KRVN_CMP_CTX_set1_cert(peer.get(), pki_cert("ra").get());  // names the sender
  }

  // Takes the request's transaction and nonce before a response is built.
  void answer_to(const KRVN_CMP_MSG *req) {
    KRVN_CMP_CTX_set1_transactionID(peer.get(), req->header->transactionID);
    krvn_cmp_ctx_set1_recipNonce(peer.get(), req->header->senderNonce);
  }
  std::string sent_types() const {
    std::string out;
    for (const auto &m : sent) out += (out.empty() ? "" : " ") + std::string(type_of(m.get()));
    return out;
  }
  static const char *type_of(const KRVN_CMP_MSG *m) {
    return krvn_cmp_bodytype_to_string(KRVN_CMP_MSG_get_bodytype(m));
  }
};

inline KRVN_CMP_MSG *scripted_transfer(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req) {
  auto *script = static_cast<Script *>(KRVN_CMP_CTX_get_transfer_cb_arg(ctx));
  script->sent.emplace_back(KRVN_CMP_MSG_dup(req));
  if (script->steps.empty()) return nullptr;
  Step step = std::move(script->steps.front());
  script->steps.pop_front();
  script->answer_to(req);
  return step(*script, req);
}

// A MAC-protected client whose transfer is the script.
inline Ctx scripted_client(Script &script) {
  Ctx ctx = new_client(true);
  KRVN_CMP_CTX_set_transfer_cb(ctx.get(), scripted_transfer);
  KRVN_CMP_CTX_set_transfer_cb_arg(ctx.get(), &script);
  capture_log(ctx.get());
  return ctx;
}

// Re-protects a response a step changed after building it.
inline KRVN_CMP_MSG *protected_again(Script &s, KRVN_CMP_MSG *msg) {
  EXPECT_EQ(krvn_cmp_msg_protect(s.peer.get(), msg), 1);
  return msg;
}

// An ip, cp or kup with one CertResponse of the status; with a certificate
// for the end entity's key when the status lets one come.
inline KRVN_CMP_MSG *certrep(Script &s, int type, int status, X509 *cert = nullptr) {
  Pkisi si(KRVN_CMP_STATUSINFO_new(status, 0, nullptr));
  Cert made;
  if (cert == nullptr && status != KRVN_CMP_PKISTATUS_rejection && status != KRVN_CMP_PKISTATUS_waiting) {
    made = Cert(issue(&s.ca, pki_key("ee").get(), name_of("Quorix Client").get()));
    cert = made.get();
  }
  return krvn_cmp_certrep_new(s.peer.get(), type, 0, si.get(), cert, nullptr, nullptr, nullptr, 0);
}

inline Step answer_certrep(int type, int status) {
  return [type, status](Script &s, const KRVN_CMP_MSG *) { return certrep(s, type, status); };
}
inline Step answer_pollRep(int64_t check_after) {
  return [check_after](Script &s, const KRVN_CMP_MSG *) { return krvn_cmp_pollRep_new(s.peer.get(), 0, check_after); };
}
inline Step answer_pkiconf() {
  return [](Script &s, const KRVN_CMP_MSG *) { return krvn_cmp_pkiconf_new(s.peer.get()); };
}
inline Step answer_error(int status, const char *text = nullptr, int64_t code = -1, const char *details = nullptr,
                         bool unprotected = false) {
  return [=](Script &s, const KRVN_CMP_MSG *) {
    Pkisi si(KRVN_CMP_STATUSINFO_new(status, 0, text));
    return krvn_cmp_error_new(s.peer.get(), si.get(), code, details, unprotected ? 1 : 0);
  };
}
// A genp holding the given values, or an empty list with null.
inline Step answer_genp(std::function<std::vector<KRVN_CMP_ITAV *>()> make) {
  return [make](Script &s, const KRVN_CMP_MSG *) {
    KRVN_CMP_MSG *genp = krvn_cmp_genp_new(s.peer.get(), nullptr);
    if (make == nullptr) return genp;
    for (KRVN_CMP_ITAV *itav : make()) krvn_cmp_msg_gen_push0_ITAV(genp, itav);
    return protected_again(s, genp);
  };
}

// Whether a line of that text was logged, at that level when given.
inline bool logged(const std::string &text, int level = -1) {
  for (const auto &l : log_lines())
    if (l.msg == text && (level < 0 || l.level == level)) return true;
  return false;
}

// The oldest error's reason and the texts of all entries.
inline bool has_reason(const std::vector<Err> &errs, int reason) {
  for (const auto &e : errs)
    if (e.lib == ERR_LIB_CMP && e.reason == reason) return true;
  return false;
}
inline std::string all_data(const std::vector<Err> &errs) {
  std::string out;
  for (const auto &e : errs) out += e.data + "|";
  return out;
}

// Stops the clock at a host time, and lets pauses pass without waiting
// while recording them.
class FrozenClock {
 public:
  explicit FrozenClock(int64_t host_seconds) {
    EXPECT_EQ(frame_task_init(nullptr, nullptr), 0);  // a task that can pause
    set(host_seconds);
    qx_timer_set_waits(0);
    qx_timer_clear_pauses();
  }
  ~FrozenClock() {
    frame_task_cleanup(nullptr);
    qx_clock_thaw();
    qx_timer_set_waits(1);
  }
  FrozenClock(const FrozenClock &) = delete;
  FrozenClock &operator=(const FrozenClock &) = delete;
  static void set(int64_t host_seconds) { qx_clock_freeze(qx_local_from_host(host_seconds), 0); }
  // The pauses taken, in seconds.
  static std::string pauses() {
    TimeVal p[8];
    const int n = qx_timer_pauses(p, 8);
    std::string out;
    for (int i = 0; i < n && i < 8; i++) out += (out.empty() ? "" : " ") + std::to_string(p[i].Seconds);
    return out;
  }
};

}  // namespace qtest::cmp

#endif
