// The driver's role table, replaced at link time by one set of scripted
// role functions for both roles.
#include "tests/ssl/statem/statem_fixture.h"

namespace qtest::hs {

// One object serves the whole program, so answers and records carry over between tests until
// new_script() resets it. That assigns in place, and references already taken stay valid.
Script &script() {
  static Script s;
  return s;
}

namespace {

// With {4, 5} queued the calls give 4, then 5, then dflt from there on.
int next(std::deque<int> &q, int dflt) {
  if (q.empty()) return dflt;
  const int v = q.front();
  q.pop_front();
  return v;
}

// A failing answer comes with its fatal error, unless the script says
// it does not.
int failed(SSL_CONNECTION *s, int result) {
  if (script().fail_alert != 0) KRVN_SSLFATAL(s, script().fail_alert, script().fail_reason);
  return result;
}

int write_transition(SSL_CONNECTION *s) {
  Script &sc = script();
  if (sc.wtran.empty()) return KRVN_WTRAN_FINISHED;
  // Copied by value, since pop_front() destroys the pair. The state in it is used only with
  // KRVN_WTRAN_CONTINUE.
  const auto [result, state] = sc.wtran.front();
  sc.wtran.pop_front();
  if (result == KRVN_WTRAN_ERROR) return failed(s, result);
  if (result == KRVN_WTRAN_CONTINUE) s->statem.hand_state = state;
  return result;
}

// The work state is recorded before the answer is chosen, so a call that fails is recorded too. A
// null seen, as post_process passes, records nothing.
int work(SSL_CONNECTION *s, std::deque<int> &q, std::vector<int> *seen, int wst) {
  if (seen != nullptr) seen->push_back(wst);
  const int w = next(q, KRVN_WORK_DONE_CONTINUE);
  return w == KRVN_WORK_ERROR ? failed(s, w) : w;
}

int pre_work(SSL_CONNECTION *s, int wst) { return work(s, script().pre, &script().pre_seen, wst); }
// As the roles' post-work does, the written message is done with first.
int post_work(SSL_CONNECTION *s, int wst) {
  s->init_num = 0;
  return work(s, script().post, &script().post_seen, wst);
}
int post_process(SSL_CONNECTION *s, int wst) { return work(s, script().post_process, nullptr, wst); }

int construct_body(SSL_CONNECTION *, WPACKET *pkt) {
  Script &sc = script();
  // Counted before the result is looked at, so failed attempts count too. A scripted failure
  // writes no body and raises no error.
  sc.constructs++;
  if (sc.construct_result != KRVN_CONSTRUCT_SUCCESS) return sc.construct_result;
  return wpacket_memcpy(pkt, sc.body.data(), sc.body.size()) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
}

int construct_message(SSL_CONNECTION *, krvn_construct_fn *confunc, int *mt) {
  *confunc = construct_body;
  *mt = script().mt;
  return 1;
}

// The type is recorded even when refused. A refusal leaves the state alone, while an accepted
// message of any type moves it to KRVN_HS_CR_SERVER_HELLO.
int read_transition(SSL_CONNECTION *s, int mt) {
  script().read_types.push_back(mt);
  if (next(script().read_ok, 1) == 0) return failed(s, 0);
  s->statem.hand_state = KRVN_HS_CR_SERVER_HELLO;
  return 1;
}

size_t max_message_size(SSL_CONNECTION *) { return script().max_size; }

int process_message(SSL_CONNECTION *s, PACKET *pkt) {
  Script &sc = script();
  sc.processed.emplace_back(packet_data(pkt), packet_data(pkt) + packet_remaining(pkt));
  const int r = next(sc.process, KRVN_PROCESS_FINISHED_READING);
  if (r != KRVN_PROCESS_ERROR) return r;
  // Raises two fatal errors in one call, the script's own first (unless fail_alert is 0) and then
  // a different alert and reason.
  if (sc.second_fatal) {
    failed(s, r);
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_LEGACY_VERSION);
    return r;
  }
  return failed(s, r);
}

constexpr krvn_statem_roles kScripted = {write_transition, pre_work,         construct_message, post_work,
                                         read_transition,  max_message_size, process_message,   post_process};

}  // namespace
}  // namespace qtest::hs

// Ignores the role argument, so client and server get the same table. C linkage makes the symbol
// match the one the driver links against.
extern "C" const krvn_statem_roles *krvn_statem_role_functions(int) { return &qtest::hs::kScripted; }
