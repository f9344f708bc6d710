// The opener's tables and table flags, and the generic table operations
// under the global engine lock.
#include "include/internal/err.h"
#include "include/korvane/init.h"
#include "crypto/engine/tb_local.h"
#include "runtime/runtime.h"

namespace {

struct Tables {
  krvn::engine::EngineTable *slot[krvn::engine::kTableKinds];
  unsigned int flags;
};

KRVN_GLOBAL(static, Tables, tables, {});

int functional_refs(const ENGINE *e) { return e->funct_ref > 0 ? 1 : 0; }

const krvn::engine::TableRefs kRefs = {engine_unlocked_init, engine_unlocked_finish, engine_cleanup_add_first,
                                       functional_refs};

// The tables exist only after an engine registered, which made the lock.
struct Locked {
  Locked() : ok(CRYPTO_THREAD_write_lock(engine_lock()) != 0) {}
  ~Locked() {
    if (ok) CRYPTO_THREAD_unlock(engine_lock());
  }
  bool ok;
};

}  // namespace

namespace krvn::engine {

EngineTable **table_slot(TableKind kind) { return &KRVN_G(tables).slot[kind]; }

int engine_table_register(EngineTable **slot, ENGINE_CLEANUP_CB *cleanup, ENGINE *e, const int *nids, int num,
                          int setdefault) {
  if (engine_lock_init() == 0) KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ERR_R_CRYPTO_LIB, 0);
  Locked lock;
  if (!lock.ok) return 0;
  return table_register(slot, kRefs, cleanup, e, nids, num, setdefault);
}

void engine_table_unregister(EngineTable **slot, ENGINE *e) {
  if (*slot == nullptr) return;
  Locked lock;
  if (lock.ok) table_unregister(*slot, kRefs, e);
}

void engine_table_cleanup(EngineTable **slot) {
  if (*slot == nullptr) return;
  Locked lock;
  if (lock.ok) table_cleanup(slot, kRefs);
}

// The table is looked up after the configuration, which may register
// engines, has loaded.
ENGINE *engine_table_select(TableKind kind, int nid) {
  KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr);
  EngineTable **slot = &KRVN_G(tables).slot[kind];
  if (*slot == nullptr) return nullptr;
  Locked lock;
  if (!lock.ok) return nullptr;
  return table_select(*slot, kRefs, nid, KRVN_G(tables).flags);
}

void engine_table_doall(EngineTable *table, TableWalk cb, void *arg) { table_doall(table, cb, arg); }

}  // namespace krvn::engine

extern "C" {

unsigned int ENGINE_get_table_flags(void) { return KRVN_G(tables).flags; }

void ENGINE_set_table_flags(unsigned int flags) { KRVN_G(tables).flags = flags; }

}  // extern "C"
