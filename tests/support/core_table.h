// A stand-in for the core's dispatch table: the core's own stream
// functions, a library context for number 4, and seeding functions the
// test can count, so the built-in providers' entry points run without a
// provider store.
#ifndef QUORIX_TESTS_SUPPORT_CORE_TABLE_H
#define QUORIX_TESTS_SUPPORT_CORE_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

#include "include/internal/core_bio.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/lib_ctx.h"

namespace qtest {

template <class F>
KRVN_DISPATCH entry(int id, F *fn) {
  return {id, reinterpret_cast<void (*)(void)>(fn)};
}

struct CoreTable {
  static KRVN_LIB_CTX *&libctx() {
    static KRVN_LIB_CTX *ctx = nullptr;
    return ctx;
  }
  static KRVN_LIB_CTX *get_libctx(const KRVN_CORE_HANDLE *) { return libctx(); }

  // The core's stream functions, as the core offers them.
  static std::vector<KRVN_DISPATCH> bio_entries() {
    return {
        entry(KRVN_FUNC_BIO_NEW_FILE, krvn_core_bio_new_file),
        entry(KRVN_FUNC_BIO_NEW_MEMBUF, krvn_core_bio_new_mem_buf),
        entry(KRVN_FUNC_BIO_READ_EX, krvn_core_bio_read_ex),
        entry(KRVN_FUNC_BIO_WRITE_EX, krvn_core_bio_write_ex),
        entry(KRVN_FUNC_BIO_GETS, krvn_core_bio_gets),
        entry(KRVN_FUNC_BIO_PUTS, krvn_core_bio_puts),
        entry(KRVN_FUNC_BIO_CTRL, krvn_core_bio_ctrl),
        entry(KRVN_FUNC_BIO_UP_REF, krvn_core_bio_up_ref),
        entry(KRVN_FUNC_BIO_FREE, krvn_core_bio_free),
        entry(KRVN_FUNC_BIO_VPRINTF, krvn_core_bio_vprintf),
    };
  }

  // get-libctx, the stream functions, then `more`, then the end entry.
  static std::vector<KRVN_DISPATCH> with(std::vector<KRVN_DISPATCH> more = {}, bool libctx_entry = true) {
    std::vector<KRVN_DISPATCH> t;
    if (libctx_entry) t.push_back(entry(KRVN_FUNC_CORE_GET_LIBCTX, get_libctx));
    for (const auto &e : bio_entries()) t.push_back(e);
    for (const auto &e : more) t.push_back(e);
    t.push_back({0, nullptr});
    return t;
  }
};

// The provider's own function of that number in its dispatch table, or null.
template <class F>
F *provider_fn(const KRVN_DISPATCH *out, int id) {
  for (; out->function_id != 0; ++out)
    if (out->function_id == id) return reinterpret_cast<F *>(out->function);
  return nullptr;
}

// The names of the rows of an algorithm table that offer the dispatch
// table; a row that is not a plain "provider=default" one without a
// description is marked, so that a comparison shows it.
inline std::vector<std::string> default_rows_of(const KRVN_ALGORITHM *algs, const KRVN_DISPATCH *impl) {
  std::vector<std::string> rows;
  for (; algs->algorithm_names != nullptr; ++algs) {
    if (algs->implementation != impl) continue;
    const bool plain = algs->property_definition != nullptr &&
                       std::string(algs->property_definition) == "provider=default" &&
                       algs->algorithm_description == nullptr;
    rows.push_back(std::string(plain ? "" : "(not plain) ") + algs->algorithm_names);
  }
  return rows;
}

inline std::vector<int> function_ids(const KRVN_DISPATCH *out) {
  std::vector<int> ids;
  for (; out->function_id != 0; ++out) ids.push_back(out->function_id);
  return ids;
}

}  // namespace qtest

#endif
