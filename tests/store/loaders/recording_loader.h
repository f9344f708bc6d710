// A registered loader of the tests' own that records the URIs it is
// opened on and hands out a scripted list of results.
#ifndef QUORIX_TESTS_STORE_LOADERS_RECORDING_LOADER_H
#define QUORIX_TESTS_STORE_LOADERS_RECORDING_LOADER_H

#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/store.h"

namespace qtest {

// Provides a scripted store loader whose callbacks share one Recording through a global pointer. A
// test creates a Registered, which sets the pointer, adds one or more RecordingLoader objects to
// it, and then opens URIs through the store. The callbacks write what they were given into the
// recording and take their results from its list. The pointer must be set before a loader is
// opened, and it is cleared when the Registered goes.
struct Recording {
  std::vector<std::string> opened;  // "scheme uri"
  std::vector<int> results;         // result types still to hand out
  // -1 means that the function has not been called yet.
  int ctrl_seen = -1;
  int expect_seen = -1;
};

// The loader's context is the recording itself.
inline Recording *g_recording = nullptr;

struct RecordingLoader {
  KRVN_STORE_LOADER *loader;
  // Leaving out the error function makes a loader that the registry refuses as incomplete. Attach
  // is off unless asked for.
  explicit RecordingLoader(const char *scheme, bool with_error = true, bool with_attach = false) {
    loader = KRVN_STORE_LOADER_new(nullptr, scheme);
    KRVN_STORE_LOADER_set_open(loader, [](const KRVN_STORE_LOADER *l, const char *uri, const UI_METHOD *,
                                          void *) -> KRVN_STORE_LOADER_CTX * {
      // The scheme is read from the loader itself, so the same function serves loaders of
      // different schemes and the entries tell them apart.
      g_recording->opened.push_back(std::string(KRVN_STORE_LOADER_get0_scheme(l)) + " " + uri);
      return reinterpret_cast<KRVN_STORE_LOADER_CTX *>(g_recording);
    });
    KRVN_STORE_LOADER_set_load(loader, [](KRVN_STORE_LOADER_CTX *ctx, const UI_METHOD *, void *) {
      auto *r = reinterpret_cast<Recording *>(ctx);
      if (r->results.empty()) return static_cast<KRVN_STORE_INFO *>(nullptr);
      const int type = r->results.front();
      // The result is removed as it is handed out, so eof reports 1 right after the last one.
      r->results.erase(r->results.begin());
      if (type == KRVN_STORE_INFO_NAME) return KRVN_STORE_INFO_new_NAME(KRVN_strdup("name"));
      // There is no object behind the result; only its type may be relied on.
      return KRVN_STORE_INFO_new(type, nullptr);
    });
    KRVN_STORE_LOADER_set_eof(loader, [](KRVN_STORE_LOADER_CTX *ctx) {
      return reinterpret_cast<Recording *>(ctx)->results.empty() ? 1 : 0;
    });
    if (with_error) KRVN_STORE_LOADER_set_error(loader, [](KRVN_STORE_LOADER_CTX *) { return 0; });
    KRVN_STORE_LOADER_set_close(loader, [](KRVN_STORE_LOADER_CTX *) { return 1; });
    KRVN_STORE_LOADER_set_ctrl(loader, [](KRVN_STORE_LOADER_CTX *ctx, int cmd, va_list args) {
      // The first variable argument must be an int. Values from 0 to 999 keep the command readable
      // in the sum.
      reinterpret_cast<Recording *>(ctx)->ctrl_seen = cmd * 1000 + va_arg(args, int);
      return 1;
    });
    KRVN_STORE_LOADER_set_expect(loader, [](KRVN_STORE_LOADER_CTX *ctx, int expected) {
      reinterpret_cast<Recording *>(ctx)->expect_seen = expected;
      return 1;
    });
    if (with_attach)
      KRVN_STORE_LOADER_set_attach(loader, [](const KRVN_STORE_LOADER *, BIO *, KRVN_LIB_CTX *, const char *,
                                              const UI_METHOD *, void *) {
        return reinterpret_cast<KRVN_STORE_LOADER_CTX *>(g_recording);
      });
  }
  ~RecordingLoader() {
    // The loader has to leave the registry before it is freed, or the registry would keep a
    // dangling pointer.
    if (registered) KRVN_STORE_unregister_loader(KRVN_STORE_LOADER_get0_scheme(loader));
    KRVN_STORE_LOADER_free(loader);
  }
  // Set by Registered::add. A test that unregisters the loader itself must set it back to false.
  bool registered = false;
  RecordingLoader(const RecordingLoader &) = delete;
  RecordingLoader &operator=(const RecordingLoader &) = delete;
};

// The recording of a test's loaders, which each take themselves out of
// the registry when they go.
struct Registered {
  Recording recording;
  Registered() { g_recording = &recording; }
  ~Registered() { g_recording = nullptr; }
  bool add(RecordingLoader &l) {
    // A refused loader stays unregistered, and its RecordingLoader still frees it.
    l.registered = KRVN_STORE_register_loader(l.loader) == 1;
    return l.registered;
  }
};

}  // namespace qtest

#endif
