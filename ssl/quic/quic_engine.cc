// The QUIC engine: its record, its clock and its tick over the ports.
#include "include/internal/quic_engine.h"

#include "include/korvane/crypto.h"

namespace {

// The reactor's tick: the union of the ports' network wishes and the
// earliest of their deadlines; nothing at all while ticks are inhibited.
void quic_engine_tick(QUIC_TICK_RESULT *res, void *arg, uint32_t flags) {
  const auto *qeng = static_cast<const QUIC_ENGINE *>(arg);
  krvn_quic_tick_result_none(res);
  if ((qeng->flags & KRVN_QUIC_ENGINE_INHIBIT_TICK) != 0) return;
  for (QUIC_PORT *port = qeng->port_list.head; port != nullptr; port = port->next) {
    QUIC_TICK_RESULT sub{};
    krvn_quic_port_subtick(port, &sub, flags);
    krvn_quic_tick_result_merge(res, &sub);
  }
}

}  // namespace

QUIC_ENGINE *krvn_quic_engine_new(const QUIC_ENGINE_ARGS *args) {
  auto *qeng = static_cast<QUIC_ENGINE *>(KRVN_zalloc(sizeof(QUIC_ENGINE)));
  if (qeng == nullptr) return nullptr;
  qeng->args = *args;
  krvn_quic_reactor_init(&qeng->rtor, quic_engine_tick, qeng, 0);
  return qeng;
}

void krvn_quic_engine_free(QUIC_ENGINE *qeng) { KRVN_free(qeng); }

QUIC_REACTOR *krvn_quic_engine_get0_reactor(QUIC_ENGINE *qeng) { return &qeng->rtor; }

CRYPTO_MUTEX *krvn_quic_engine_get0_mutex(QUIC_ENGINE *qeng) { return qeng->args.mutex; }

KRVN_TIME krvn_quic_engine_get_time(QUIC_ENGINE *qeng) {
  return qeng->args.now_cb != nullptr ? qeng->args.now_cb(qeng->args.now_cb_arg) : krvn_time_now();
}

void krvn_quic_engine_set_inhibit_tick(QUIC_ENGINE *qeng, int inhibit) {
  if (inhibit != 0)
    qeng->flags |= KRVN_QUIC_ENGINE_INHIBIT_TICK;
  else
    qeng->flags &= ~KRVN_QUIC_ENGINE_INHIBIT_TICK;
}

QUIC_PORT *krvn_quic_engine_create_port(QUIC_ENGINE *qeng, const QUIC_PORT_ARGS *args) {
  if (qeng->port_list.head != nullptr || args->engine != nullptr) return nullptr;
  QUIC_PORT_ARGS mine = *args;
  mine.engine = qeng;
  return krvn_quic_port_new(&mine);
}
