// The routines the providers' encoders and decoders share: the look-ups in
// a key manager's table, key data made and freed through it, and reading
// one whole DER object from the core's stream.
#include "providers/implementations/encode_decode/endecoder_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/core_bio.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "providers/common/bio_prov.h"
#include "tests/support/core_table.h"
#include "tests/support/provider_stream.h"

namespace {

// A key manager that counts its calls; the key data is a counter of its own.
struct Calls {
  int news = 0, imports = 0, frees = 0, second_frees = 0;
  bool new_fails = false, import_fails = false;
  std::vector<void *> freed;
};
Calls g_calls;
int g_key;

void *km_new(void *) {
  ++g_calls.news;
  return g_calls.new_fails ? nullptr : &g_key;
}
int km_import(void *, int, const KRVN_PARAM *) {
  ++g_calls.imports;
  return g_calls.import_fails ? 0 : 1;
}
void km_free(void *key) {
  ++g_calls.frees;
  g_calls.freed.push_back(key);
}
void km_free_second(void *) { ++g_calls.second_frees; }
int km_export(void *, int, KRVN_CALLBACK *, void *) { return 1; }

const KRVN_DISPATCH kKeyManager[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free_second),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
    KRVN_DISPATCH_END,
};
const KRVN_DISPATCH kEmpty[] = {KRVN_DISPATCH_END, KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new)};
const KRVN_DISPATCH kWithoutImport[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
    KRVN_DISPATCH_END,
};

class KeyManagerTable : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = Calls{}; }
};

TEST_F(KeyManagerTable, LookupsFindTheFirstEntryOfTheirNumber) {
  EXPECT_EQ(krvn_prov_get_keymgmt_new(kKeyManager), &km_new);
  EXPECT_EQ(krvn_prov_get_keymgmt_free(kKeyManager), &km_free);
  EXPECT_EQ(krvn_prov_get_keymgmt_import(kKeyManager), &km_import);
  EXPECT_EQ(krvn_prov_get_keymgmt_export(kKeyManager), &km_export);
  // The end entry ends the walk, whatever follows it.
  EXPECT_EQ(krvn_prov_get_keymgmt_new(kEmpty), nullptr);
  EXPECT_EQ(krvn_prov_get_keymgmt_free(kEmpty), nullptr);
  EXPECT_EQ(krvn_prov_get_keymgmt_import(kEmpty), nullptr);
  EXPECT_EQ(krvn_prov_get_keymgmt_export(kEmpty), nullptr);
}

TEST_F(KeyManagerTable, ImportMakesKeyDataOrFreesWhatItMade) {
  KRVN_PARAM none[] = {{nullptr, 0, nullptr, 0, 0}};
  EXPECT_EQ(krvn_prov_import_key(kKeyManager, nullptr, 1, none), &g_key);
  EXPECT_EQ(g_calls.frees, 0);

  g_calls.import_fails = true;
  EXPECT_EQ(krvn_prov_import_key(kKeyManager, nullptr, 1, none), nullptr);
  EXPECT_EQ(g_calls.freed, std::vector<void *>{&g_key});

  // A failed new is handed to free as well, which takes null.
  g_calls = Calls{};
  g_calls.new_fails = true;
  EXPECT_EQ(krvn_prov_import_key(kKeyManager, nullptr, 1, none), nullptr);
  EXPECT_EQ(g_calls.imports, 0);
  EXPECT_EQ(g_calls.freed, std::vector<void *>{nullptr});
  EXPECT_EQ(g_calls.second_frees, 0);

  // A table that lacks one of the three is not called at all.
  g_calls = Calls{};
  EXPECT_EQ(krvn_prov_import_key(kWithoutImport, nullptr, 1, none), nullptr);
  EXPECT_EQ(krvn_prov_import_key(kEmpty, nullptr, 1, none), nullptr);
  EXPECT_EQ(g_calls.news + g_calls.frees, 0);
}

TEST_F(KeyManagerTable, FreeGoesThroughTheFirstFreeOnly) {
  krvn_prov_free_key(kKeyManager, &g_key);
  EXPECT_EQ(g_calls.freed, std::vector<void *>{&g_key});
  EXPECT_EQ(g_calls.second_frees, 0);
  krvn_prov_free_key(kEmpty, &g_key);
  const KRVN_DISPATCH null_free[] = {{KRVN_FUNC_KEYMGMT_FREE, nullptr},
                                     KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free), KRVN_DISPATCH_END};
  krvn_prov_free_key(null_free, &g_key);
  EXPECT_EQ(g_calls.frees, 1);
}

// A provider's view of a core handle on a memory stream of the core.
class DerFromCoreStream : public qtest::ProviderStream {
 protected:
  void put(const std::string &bytes) { ASSERT_EQ(BIO_write(mem_, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size())); }
  // What krvn_read_der gave, or "<failed>".
  std::string read() {
    unsigned char *data = nullptr;
    long len = -1;
    if (krvn_read_der(pctx_, handle_, &data, &len) != 1) return "<failed>";
    std::string out(reinterpret_cast<char *>(data), static_cast<size_t>(len));
    KRVN_free(data);
    return out;
  }
};

TEST_F(DerFromCoreStream, OnlyTheFirstOfTwoObjectsWithItsHeader) {
  const std::string first("\x30\x03\x02\x01\x05", 5);
  const std::string second("\x04\x02\xAB\xCD", 4);
  put(first + second);
  EXPECT_EQ(read(), first);
}

TEST_F(DerFromCoreStream, ALongFormLengthAndATruncatedObject) {
  const std::string body(200, '\x11');
  const std::string longform = std::string("\x04\x81\xC8", 3) + body;
  put(longform);
  EXPECT_EQ(read(), longform);
  ERR_clear_error();
  put(std::string("\x30\x05\x02\x01", 4));
  EXPECT_EQ(read(), "<failed>");
  ERR_clear_error();
}

// A memory stream is read in one piece; any other stream, a filter over the
// same bytes here, through the stream reader. Both give the same object and
// leave the same bytes behind, whatever the header.
TEST_F(DerFromCoreStream, AMemoryStreamReadsAsAnyOtherStream) {
  const std::string body300(300, '\x22');
  const std::string cases[] = {
      std::string("\x30\x03\x02\x01\x05", 5) + "tail",              // shorter than a header read
      std::string("\x30\x08\x02\x01\x05\x04\x03\x01\x02\x03", 10) + "tail",
      std::string("\x04\x82\x01\x2C", 4) + body300 + "rest",         // two length bytes
      std::string("\x04\x81\x05\x01\x02\x03\x04\x05\x06\x07", 10),  // a long form for a short length
      std::string("\x30\x80\x04\x02\xAB\xCD\x00\x00\x05\x00", 10),  // indefinite length
      std::string("\x1F\x81\x01\x06\x01\x02\x03\x04\x05\x06\x07\x08", 12),  // a high tag number
      std::string("\x30\x0A\x02\x01\x05\x04\x03", 7),                // truncated
  };
  for (const std::string &in : cases) {
    SCOPED_TRACE(in.size());
    BIO *under = BIO_new(BIO_s_mem());
    BIO *filter = BIO_push(BIO_new(BIO_f_null()), under);
    ASSERT_NE(filter, nullptr);
    KRVN_CORE_BIO *filtered = krvn_core_bio_new_from_bio(filter);
    ASSERT_NE(filtered, nullptr);
    ASSERT_EQ(BIO_write(under, in.data(), static_cast<int>(in.size())), static_cast<int>(in.size()));
    put(in);
    const std::string direct = read();
    unsigned char *data = nullptr;
    long len = -1;
    const std::string through =
        krvn_read_der(pctx_, filtered, &data, &len) == 1 ? std::string(reinterpret_cast<char *>(data), len) : "<failed>";
    KRVN_free(data);
    EXPECT_EQ(direct, through);
    EXPECT_EQ(BIO_pending(mem_), BIO_pending(under));
    krvn_core_bio_free(filtered);
    BIO_free_all(filter);
    BIO_reset(mem_);
    ERR_clear_error();
  }
}

}  // namespace

// The controls a watched stream's callback saw before each call, and the
// one it refuses (0: none).
std::vector<int> g_ctrls;
int g_refused_ctrl;

long watch_ctrls(BIO *, int oper, const char *, size_t, int argi, long, int ret, size_t *) {
  if (oper != BIO_CB_CTRL) return ret;
  g_ctrls.push_back(argi);
  return argi == g_refused_ctrl ? 0 : 1;
}

// A method of the memory kind that is not the memory stream's own: the
// core asks it through the generic layer.
BIO_METHOD *foreign_memory_method() {
  const BIO_METHOD *mem = BIO_s_mem();
  BIO_METHOD *m = BIO_meth_new(BIO_TYPE_MEM, "foreign memory");
  if (m == nullptr || !BIO_meth_set_write(m, BIO_meth_get_write(mem)) ||
      !BIO_meth_set_read(m, BIO_meth_get_read(mem)) || !BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(mem)) ||
      !BIO_meth_set_create(m, BIO_meth_get_create(mem)) || !BIO_meth_set_destroy(m, BIO_meth_get_destroy(mem))) {
    BIO_meth_free(m);
    return nullptr;
  }
  return m;
}

// A memory stream's next object is viewed in place and the stream moves
// past it, whichever way the core answers: from the stream's state, or
// through its controls when a callback watches them (the callback sees
// the data asked for, a tell and a seek; a refused seek leaves a copying
// read) or the method is not the memory stream's own.
TEST_F(DerFromCoreStream, AMemoryStreamsObjectIsViewedWhereverItLies) {
  const std::string first("\x30\x08\x02\x01\x05\x04\x03\x01\x02\x03", 10);
  const std::string second("\x04\x02\xAB\xCD", 4);
  const std::string both = first + second;
  BIO_METHOD *foreign = foreign_memory_method();
  ASSERT_NE(foreign, nullptr);
  enum Kind { kView, kWritable, kWatched, kSeekRefused, kForeign };
  struct Case {
    Kind kind;
    bool copied;
    std::vector<int> ctrls;
  } const cases[] = {
      {kView, false, {}},
      {kWritable, false, {}},
      {kWatched, false, {BIO_CTRL_INFO, BIO_C_FILE_TELL, BIO_C_FILE_SEEK}},
      {kSeekRefused, true, {BIO_CTRL_INFO, BIO_C_FILE_TELL, BIO_C_FILE_SEEK, BIO_CTRL_INFO}},
      {kForeign, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    BIO *b = c.kind == kView      ? BIO_new_mem_buf(both.data(), static_cast<int>(both.size()))
             : c.kind == kForeign ? BIO_new(foreign)
                                  : BIO_new(BIO_s_mem());
    ASSERT_NE(b, nullptr);
    if (c.kind != kView) {
      ASSERT_EQ(BIO_write(b, both.data(), static_cast<int>(both.size())), static_cast<int>(both.size()));
    }
    g_ctrls.clear();
    g_refused_ctrl = c.kind == kSeekRefused ? BIO_C_FILE_SEEK : 0;
    if (c.kind == kWatched || c.kind == kSeekRefused) BIO_set_callback_ex(b, watch_ctrls);
    KRVN_CORE_BIO *cb = krvn_core_bio_new_from_bio(b);
    ASSERT_NE(cb, nullptr);
    const unsigned char *data = nullptr;
    unsigned char *owned = nullptr;
    long len = -1;
    ASSERT_EQ(krvn_read_der_view(pctx_, cb, &data, &len, &owned), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(len)), first);
    EXPECT_EQ(owned != nullptr, c.copied);
    if (c.kind == kView) {
      EXPECT_EQ(reinterpret_cast<const char *>(data), both.data());
    }
    EXPECT_EQ(g_ctrls, c.ctrls);
    BIO_set_callback_ex(b, nullptr);
    char rest[8];
    EXPECT_EQ(BIO_read(b, rest, sizeof(rest)), static_cast<int>(second.size()));
    EXPECT_EQ(std::string(rest, second.size()), second);
    KRVN_free(owned);
    krvn_core_bio_free(cb);
    BIO_free(b);
    ERR_clear_error();
  }
  BIO_meth_free(foreign);
}
