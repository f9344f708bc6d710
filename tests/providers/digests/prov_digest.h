// Driving a provider digest through its dispatch table alone, as the
// envelope does: find a row by any of its names, look a function up by its
// number, run a context.
#ifndef QUORIX_TESTS_PROVIDERS_DIGESTS_PROV_DIGEST_H
#define QUORIX_TESTS_PROVIDERS_DIGESTS_PROV_DIGEST_H

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/digests/digests.h"
#include "tests/support/kat_file.h"
#include "tests/support/err_records.h"

namespace pdtest {

using Bytes = std::vector<unsigned char>;

inline std::vector<std::string> names_of(const KRVN_ALGORITHM &row) {
  std::vector<std::string> out;
  std::stringstream in(row.algorithm_names);
  for (std::string n; std::getline(in, n, ':');) out.push_back(n);
  return out;
}

inline bool same_name(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The row that knows the name, or null.
inline const KRVN_ALGORITHM *find_row(const KRVN_ALGORITHM *algs, const std::string &name) {
  for (; algs->algorithm_names != nullptr; ++algs)
    for (auto &n : names_of(*algs))
      if (same_name(n, name)) return algs;
  return nullptr;
}

inline size_t rows(const KRVN_ALGORITHM *algs) {
  size_t n = 0;
  while (algs[n].algorithm_names != nullptr) ++n;
  return n;
}

// The first function of the number, as the envelope keeps it.
template <class F>
F *fn(const KRVN_DISPATCH *t, int id) {
  for (; t->function_id != 0; ++t)
    if (t->function_id == id) return reinterpret_cast<F *>(t->function);
  return nullptr;
}

inline std::vector<int> numbers(const KRVN_DISPATCH *t) {
  std::vector<int> out;
  for (; t->function_id != 0; ++t) out.push_back(t->function_id);
  return out;
}

// One context of one implementation, freed at scope end.
class Ctx {
 public:
  explicit Ctx(const KRVN_DISPATCH *t) : t_(t), c_(fn<KRVN_FUNC_digest_newctx_fn>(t, KRVN_FUNC_DIGEST_NEWCTX)(nullptr)) {}
  Ctx(const KRVN_DISPATCH *t, void *c) : t_(t), c_(c) {}
  ~Ctx() { fn<KRVN_FUNC_digest_freectx_fn>(t_, KRVN_FUNC_DIGEST_FREECTX)(c_); }
  Ctx(const Ctx &) = delete;
  Ctx &operator=(const Ctx &) = delete;

  void *get() const { return c_; }
  int init(const KRVN_PARAM *params = nullptr) {
    return fn<KRVN_FUNC_digest_init_fn>(t_, KRVN_FUNC_DIGEST_INIT)(c_, params);
  }
  int update(const void *p, size_t n) {
    return fn<KRVN_FUNC_digest_update_fn>(t_, KRVN_FUNC_DIGEST_UPDATE)(c_, static_cast<const unsigned char *>(p), n);
  }
  int update(const Bytes &m) { return update(m.data(), m.size()); }
  int final(unsigned char *out, size_t *outl, size_t outsz) {
    return fn<KRVN_FUNC_digest_final_fn>(t_, KRVN_FUNC_DIGEST_FINAL)(c_, out, outl, outsz);
  }
  int squeeze(unsigned char *out, size_t *outl, size_t outsz) {
    return fn<KRVN_FUNC_digest_squeeze_fn>(t_, KRVN_FUNC_DIGEST_SQUEEZE)(c_, out, outl, outsz);
  }
  int set_params(const KRVN_PARAM *params) {
    return fn<KRVN_FUNC_digest_set_ctx_params_fn>(t_, KRVN_FUNC_DIGEST_SET_CTX_PARAMS)(c_, params);
  }
  int get_params(KRVN_PARAM *params) {
    return fn<KRVN_FUNC_digest_get_ctx_params_fn>(t_, KRVN_FUNC_DIGEST_GET_CTX_PARAMS)(c_, params);
  }
  void *dup() const { return fn<KRVN_FUNC_digest_dupctx_fn>(t_, KRVN_FUNC_DIGEST_DUPCTX)(c_); }
  // The digest of outsz bytes as hex, or "final failed".
  std::string finish(size_t outsz) {
    Bytes md(outsz + 1, 0xee);
    size_t outl = 12345;
    if (final(md.data(), &outl, outsz) != 1) return "final failed";
    EXPECT_EQ(md[outsz], 0xee) << "wrote past the buffer";
    return qtest::hex(md.data(), outl);
  }

 private:
  const KRVN_DISPATCH *t_;
  void *c_;
};

// The newest error's reason; the queue is emptied.
inline int last_reason() { return qtest::take_last_reason(); }

// A number given as text cannot be read: the call refuses it with
// "failed to get parameter".
template <class Call>
void expect_text_number_refused(Call call, const char *name) {
  char text[] = "12";
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(name, text, 0), KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_EQ(call(p), 0) << name;
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_FAILED_TO_GET_PARAMETER) << name;
  ERR_clear_error();
}

inline KRVN_PARAM size_param(const char *name, size_t *v) { return KRVN_PARAM_construct_size_t(name, v); }

}  // namespace pdtest

#endif
