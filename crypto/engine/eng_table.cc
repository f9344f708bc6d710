// Piles keyed by identifier in a classic hash table. A pile is never
// removed before the table's clean-up: unregistering leaves it empty, and
// `uptodate` keeps a pile whose engines all failed from being retried
// until its list changes.
#include "crypto/engine/eng_table.h"

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"

namespace krvn::engine {

namespace {

uint32_t pile_hash(const void *item) { return static_cast<uint32_t>(static_cast<const EnginePile *>(item)->nid); }

int pile_cmp(const void *a, const void *b) {
  return static_cast<const EnginePile *>(a)->nid != static_cast<const EnginePile *>(b)->nid;
}

EnginePile *find_pile(EngineTable *table, int nid) {
  EnginePile key{};
  key.nid = nid;
  return static_cast<EnginePile *>(KORVANE_LH_retrieve(table, &key));
}

void free_pile(EnginePile *p) {
  KORVANE_sk_free(p->engines);
  KRVN_free(p);
}

// The pile for nid, made when missing; null when memory is short or the
// new pile cannot be found again.
EnginePile *pile_for(EngineTable *table, int nid) {
  if (EnginePile *p = find_pile(table, nid)) return p;
  auto *p = static_cast<EnginePile *>(KRVN_zalloc(sizeof(EnginePile)));
  if (p == nullptr) return nullptr;
  p->nid = nid;
  p->uptodate = 1;
  p->engines = KORVANE_sk_new_null();
  if (p->engines == nullptr) {
    free_pile(p);
    return nullptr;
  }
  KORVANE_LH_insert(table, p);
  if (find_pile(table, nid) != p) {
    free_pile(p);
    return nullptr;
  }
  return p;
}

// Drops every occurrence, so an engine registered again ends up last.
bool remove_engine(EnginePile *p, ENGINE *e) {
  bool removed = false;
  while (KORVANE_sk_delete_ptr(p->engines, e) != nullptr) removed = true;
  return removed;
}

void replace_default(EnginePile *p, const TableRefs &refs, ENGINE *e) {
  if (p->funct != nullptr) refs.finish(p->funct, 0);
  p->funct = e;
}

struct UnregisterArg {
  const TableRefs *refs;
  ENGINE *e;
};

void unregister_pile(void *item, void *arg) {
  auto *p = static_cast<EnginePile *>(item);
  auto *u = static_cast<UnregisterArg *>(arg);
  if (remove_engine(p, u->e)) p->uptodate = 0;
  if (p->funct == u->e) {
    u->refs->finish(u->e, 0);
    p->funct = nullptr;
  }
}

void cleanup_pile(void *item, void *arg) {
  auto *p = static_cast<EnginePile *>(item);
  if (p->funct != nullptr) static_cast<const TableRefs *>(arg)->finish(p->funct, 0);
  free_pile(p);
}

struct WalkArg {
  TableWalk cb;
  void *arg;
};

void walk_pile(void *item, void *arg) {
  auto *p = static_cast<EnginePile *>(item);
  auto *w = static_cast<WalkArg *>(arg);
  w->cb(p->nid, p->engines, p->funct, w->arg);
}

}  // namespace

int table_register(EngineTable **slot, const TableRefs &refs, void (*cleanup)(void), ENGINE *e, const int *nids,
                   int num, int setdefault) {
  if (*slot == nullptr) {
    EngineTable *t = KORVANE_LH_new(pile_hash, pile_cmp);
    if (t == nullptr) return 0;
    if (refs.add_cleanup_first(cleanup) == 0) {
      KORVANE_LH_free(t);
      return 0;
    }
    *slot = t;
  }
  for (int i = 0; i < num; i++) {
    EnginePile *p = pile_for(*slot, nids[i]);
    if (p == nullptr) return 0;
    remove_engine(p, e);
    if (KORVANE_sk_push(p->engines, e) <= 0) return 0;
    p->uptodate = 0;
    if (setdefault != 0) {
      if (refs.init(e) == 0) KRVN_RAISE_RETURN(ERR_LIB_ENGINE, ENGINE_R_INIT_FAILED, 0);
      replace_default(p, refs, e);
      p->uptodate = 1;
    }
  }
  return 1;
}

void table_unregister(EngineTable *table, const TableRefs &refs, ENGINE *e) {
  if (table == nullptr) return;
  UnregisterArg u{&refs, e};
  KORVANE_LH_doall_arg(table, unregister_pile, &u);
}

void table_cleanup(EngineTable **slot, const TableRefs &refs) {
  if (*slot == nullptr) return;
  KORVANE_LH_doall_arg(*slot, cleanup_pile, const_cast<TableRefs *>(&refs));
  KORVANE_LH_free(*slot);
  *slot = nullptr;
}

ENGINE *table_select(EngineTable *table, const TableRefs &refs, int nid, unsigned flags) {
  if (table == nullptr) return nullptr;
  ERR_set_mark();
  ENGINE *ret = nullptr;
  EnginePile *p = find_pile(table, nid);
  if (p != nullptr) {
    if (p->funct != nullptr && refs.init(p->funct) != 0) {
      ret = p->funct;
    } else if (p->uptodate == 0) {
      const int n = KORVANE_sk_num(p->engines);
      for (int i = 0; i < n && ret == nullptr; i++) {
        auto *e = static_cast<ENGINE *>(KORVANE_sk_value(p->engines, i));
        // Engines that are not initialised yet are tried only when the
        // table may initialise them; an engine already in use is.
        if ((flags & kTableFlagNoInit) != 0 && refs.in_use(e) == 0) continue;
        if (refs.init(e) == 0) continue;
        ret = e;
        if (p->funct != e && refs.init(e) != 0) replace_default(p, refs, e);
      }
    }
    p->uptodate = 1;
  }
  ERR_pop_to_mark();
  return ret;
}

void table_doall(EngineTable *table, TableWalk cb, void *arg) {
  if (table == nullptr) return;
  WalkArg w{cb, arg};
  KORVANE_LH_doall_arg(table, walk_pile, &w);
}

}  // namespace krvn::engine
