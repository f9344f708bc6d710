// The algorithm tables' generic mechanism: for each algorithm identifier,
// the engines that registered it, in order, and the default among them.
//
// Every operation here runs with the global engine lock held by its
// caller; the engine layer hands in its unlocked reference operations,
// which are the only way a table touches an engine.
#ifndef QUORIX_CRYPTO_ENGINE_ENG_TABLE_H
#define QUORIX_CRYPTO_ENGINE_ENG_TABLE_H

#include "include/korvane/lhash.h"
#include "include/korvane/stack.h"
#include "include/korvane/types.h"

namespace krvn::engine {

// One identifier's entry.
struct EnginePile {
  int nid;
  KORVANE_STACK *engines;  // registration order, no engine twice
  ENGINE *funct;           // the default, holding one functional reference
  int uptodate;            // funct reflects the list
};

using EngineTable = KORVANE_LHASH;

struct TableRefs {
  int (*init)(ENGINE *e);                        // takes a functional reference
  int (*finish)(ENGINE *e, int unlock_handlers);  // drops one
  int (*add_cleanup_first)(void (*cb)(void));     // the engine clean-up list
  int (*in_use)(const ENGINE *e);                // holds functional references
};

// Stops selection from initialising engines that are not already.
constexpr unsigned kTableFlagNoInit = 1;

int table_register(EngineTable **slot, const TableRefs &refs, void (*cleanup)(void), ENGINE *e, const int *nids,
                   int num, int setdefault);
void table_unregister(EngineTable *table, const TableRefs &refs, ENGINE *e);
void table_cleanup(EngineTable **slot, const TableRefs &refs);
// The engine for nid with a new functional reference, or null. Leaves no
// error behind: engines that fail to initialise are merely skipped.
ENGINE *table_select(EngineTable *table, const TableRefs &refs, int nid, unsigned flags);

using TableWalk = void (*)(int nid, KORVANE_STACK *engines, ENGINE *def, void *arg);
void table_doall(EngineTable *table, TableWalk cb, void *arg);

}  // namespace krvn::engine

#endif
