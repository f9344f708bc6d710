// A made context and connection for the control tests, and a record layer
// that keeps every parameter and size handed to it.
#ifndef QUORIX_TESTS_SSL_CTRL_CTRL_FIXTURE_H
#define QUORIX_TESTS_SSL_CTRL_CTRL_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/params.h"
#include "tests/ssl/ssl_fixture.h"

namespace qtest {

namespace c = krvn::ssl::ctrl;

// Makes a context and one connection from it, and frees both when the test's scope ends, the
// connection first. Copying is deleted because two copies would free the same pair twice. A failed
// SSL_new leaves a null ssl, which a test has to check itself before using sc().
struct Made {
  explicit Made(const SSL_METHOD *m = TLS_any_version_method()) : ctx(SSL_CTX_new(m)), ssl(SSL_new(ctx)) {}
  ~Made() {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  Made(const Made &) = delete;
  Made &operator=(const Made &) = delete;
  SSL_CONNECTION *sc() const { return conn(ssl); }
  // Declared before ssl on purpose: members are initialised in declaration order, and ssl is made
  // from ctx.
  SSL_CTX *ctx;
  SSL *ssl;
};

// What a layer was told: each parameter as "name=value", each size.
struct ToldLayer {
  std::vector<std::string> params;
  std::vector<size_t> max_frag, pipelines;
  // Undoes the cast made in install, so the pointer passed in must be one that install put on the
  // connection.
  static ToldLayer *of(KRVN_RECORD_LAYER *rl) { return reinterpret_cast<ToldLayer *>(rl); }
};

namespace told {

// Walks the array up to the entry with a null key. The data size picks the integer's width, and a
// value that is neither 4 nor 8 bytes long is recorded as 0.
inline int set_options(KRVN_RECORD_LAYER *rl, const KRVN_PARAM *p) {
  for (; p->key != nullptr; ++p) {
    uint64_t v = 0;
    if (p->data_size == sizeof(uint32_t))
      v = *static_cast<const uint32_t *>(p->data);
    else if (p->data_size == sizeof(uint64_t))
      v = *static_cast<const uint64_t *>(p->data);
    ToldLayer::of(rl)->params.push_back(std::string(p->key) + "=" + std::to_string(v));
  }
  return 1;
}
inline void set_max_frag_len(KRVN_RECORD_LAYER *rl, size_t n) { ToldLayer::of(rl)->max_frag.push_back(n); }
inline void set_max_pipelines(KRVN_RECORD_LAYER *rl, size_t n) { ToldLayer::of(rl)->pipelines.push_back(n); }
// Reports success without freeing, since the ToldLayer belongs to the test.
inline int free_layer(KRVN_RECORD_LAYER *) { return 1; }

constexpr KRVN_RECORD_METHOD make_method() {
  KRVN_RECORD_METHOD m{};
  m.free = free_layer;
  m.set_options = set_options;
  m.set_max_frag_len = set_max_frag_len;
  m.set_max_pipelines = set_max_pipelines;
  return m;
}
inline constexpr KRVN_RECORD_METHOD kMethod = make_method();

}  // namespace told

// Lets go of the layers the connection already has before putting the two recorders in their
// place. The connection only borrows the recorders, so a test must set rrl and wrl back to null
// before they go out of scope.
inline void install(SSL_CONNECTION *s, ToldLayer &read, ToldLayer &write) {
  drop_layer(s->rlayer.rrlmethod, s->rlayer.rrl);
  drop_layer(s->rlayer.wrlmethod, s->rlayer.wrl);
  s->rlayer.rrlmethod = &told::kMethod;
  s->rlayer.rrl = reinterpret_cast<KRVN_RECORD_LAYER *>(&read);
  s->rlayer.wrlmethod = &told::kMethod;
  s->rlayer.wrl = reinterpret_cast<KRVN_RECORD_LAYER *>(&write);
}

}  // namespace qtest

#endif
