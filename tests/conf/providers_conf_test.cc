// The configuration modules over providers and fetching: "providers"
// loads, parameterises and activates providers in the configuration's
// context; "alg_section" sets the context's default property query.
#include <string>
#include <vector>

#include "include/internal/evp_fetch.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509v3err.h"
#include "conf_fixture.h"
#include "tests/provider/test_provider.h"

namespace {

using qtest::conf_reason;

// A provider of the test's own: counts its starts and keeps the core's
// table and handle, through which it reads its configured parameters.
struct TestProvider {
  int inits = 0;
  // The core's function table, ended by an entry with id 0; null until the provider has been
  // started.
  const KRVN_DISPATCH *core = nullptr;
  // Goes back to the core as the first argument of its functions, so that it knows which provider
  // is asking.
  const KRVN_CORE_HANDLE *handle = nullptr;
};
// The init function receives no pointer of the test's own, so the record has to be global; SetUp
// clears it before each test.
TestProvider g_prov;

// The entry with id 0 ends the table, so this provider offers no functions at all.
const KRVN_DISPATCH kNoFunctions[] = {{0, nullptr}};

int test_provider_init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in, const KRVN_DISPATCH **out,
                       void **provctx) {
  g_prov.inits++;
  g_prov.core = in;
  g_prov.handle = handle;
  *out = kNoFunctions;
  *provctx = &g_prov;
  return 1;
}

// The provider's parameter of that name as the core hands it over.
std::string provider_param(const char *name) {
  using get_params_fn = int(const KRVN_CORE_HANDLE *, KRVN_PARAM *);
  // Searches the core's table by function id. Without a started provider the table is null, the
  // loop does not run and "<no core>" is returned.
  get_params_fn *get = nullptr;
  for (const KRVN_DISPATCH *d = g_prov.core; d != nullptr && d->function_id != 0; ++d)
    if (d->function_id == KRVN_FUNC_CORE_GET_PARAMS) get = reinterpret_cast<get_params_fn *>(d->function);
  if (get == nullptr) return "<no core>";
  // The core stores a pointer to its own string here. If it succeeds without knowing the name, the
  // preset text shows that nothing was written.
  const char *value = "<unset>";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_ptr(name, const_cast<char **>(&value), 0),
                         KRVN_PARAM_construct_end()};
  return get(g_prov.handle, params) == 1 ? value : "<refused>";
}

using tprov::active;

class ContextModules : public qtest::ContextConfTest {
 protected:
  // The base class goes first because ctx_ is used below. Adding the built-in only makes the name
  // known to this context; the provider starts when a configuration activates it, so inits is
  // still 0 when a test begins.
  void SetUp() override {
    ContextConfTest::SetUp();
    g_prov = {};
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(ctx_, "qxprov", test_provider_init), 1);
  }
};

using ProvidersModule = ContextModules;

// The start of the chain of names: korvane_conf leads to mods, and its line providers leads to
// provs. A test that uses this must append the section [provs] itself.
const char kHead[] = "korvane_conf=mods\n[mods]\nproviders=provs\n";

TEST_F(ProvidersModule, ActivatesOncePerContext) {
  const std::string text = std::string(kHead) + "[provs]\nqxprov=qxsect\n[qxsect]\nactivate=1\n";
  ASSERT_EQ(run(text), 1);
  EXPECT_EQ(active(ctx_), (std::vector<std::string>{"qxprov"}));
  EXPECT_EQ(run(text), 1);
  EXPECT_EQ(g_prov.inits, 1) << "a provider the configuration activated is not activated again";
  // A null context means the default one, where the same activation must not show.
  EXPECT_TRUE(active(nullptr) != std::vector<std::string>{"qxprov"}) << "the default context is untouched";
}

// The suffixes .a and .b let two providers lines stand in one section, where equal names would
// replace each other. Section one is empty and does no harm; in section two the identity line, not
// the name p.x, decides which provider is loaded.
TEST_F(ProvidersModule, IdentityNamesTheProviderAndLinesMayRepeat) {
  ASSERT_EQ(run("korvane_conf=mods\n[mods]\nproviders.a=one\nproviders.b=two\n[one]\n[two]\n"
                "p.x=sect\n[sect]\nidentity=qxprov\nactivate=on\n"),
            1);
  EXPECT_EQ(active(ctx_), (std::vector<std::string>{"qxprov"}));
}

// The unknown provider comes first in the section, so the second one becomes active only if the
// failure neither ends the walk nor leaves an error behind.
TEST_F(ProvidersModule, ASoftLoadOfAnUnknownProviderGoesOn) {
  ASSERT_EQ(run(std::string(kHead) + "[provs]\nqxnosuch=ns\nqxprov=qxsect\n[ns]\nactivate=yes\nsoft_load=1\n"
                "[qxsect]\nactivate=TRUE\n"),
            1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(active(ctx_), (std::vector<std::string>{"qxprov"}));
}

// The other tests switch activation on with 1, on, yes and TRUE; the mixed spelling Yes is
// refused, not read as false.
TEST_F(ProvidersModule, BooleansAreSpelledExactly) {
  EXPECT_LE(run(std::string(kHead) + "[provs]\nqxprov=qxsect\n[qxsect]\nactivate=Yes\n"), 0);
  auto errs = qtest::drain_errors();
  // Two errors, oldest first: the cause from the provider code, then the general one of the module
  // that failed to initialise.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_CRYPTO, 0, CRYPTO_R_PROVIDER_SECTION_ERROR));
  EXPECT_EQ(errs[0].data, "directive activate set to unrecognized value");
  EXPECT_EQ(errs[0].func, "provider_conf_parse_bool_setting");
  EXPECT_EQ(errs[0].file, "crypto/provider_conf");
  EXPECT_EQ(errs[1].code, conf_reason(CONF_R_MODULE_INITIALIZATION_ERROR));
  EXPECT_EQ(g_prov.inits, 0);
}

// A value that names a section is followed, and the names on the way are joined with dots: outer
// leads to nest, leaf to nest2, and x there gives outer.leaf.x with the value y.
TEST_F(ProvidersModule, NestedSectionsGiveDottedParameters) {
  ASSERT_EQ(run(std::string(kHead) + "[provs]\nqxprov=qxsect\n[qxsect]\nactivate=1\nplain=value\n"
                "outer=nest\n[nest]\ninner=deep\nleaf=nest2\n[nest2]\nx=y\n"),
            1);
  // The parameters are read through the table saved at the start, so the test ends here if the
  // provider was not started.
  ASSERT_EQ(g_prov.inits, 1);
  EXPECT_EQ(provider_param("plain"), "value");
  EXPECT_EQ(provider_param("outer.inner"), "deep");
  EXPECT_EQ(provider_param("outer.leaf.x"), "y");
  EXPECT_EQ(provider_param("activate"), "1") << "every pair of the section is a parameter";
}

// The path is qxsect, again, again: the section names itself one level down. The walk must end
// with an error, and before the provider is started.
TEST_F(ProvidersModule, ASectionReachingItselfFails) {
  EXPECT_LE(run(std::string(kHead) + "[provs]\nqxprov=qxsect\n[qxsect]\nactivate=1\nloop=again\n"
                "[again]\nself=again\n"),
            0);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_RECURSIVE_SECTION_REFERENCE));
  EXPECT_EQ(g_prov.inits, 0);
}

// Two levels can be missing. If the list of providers is absent, the error carries no data; if the
// list exists but a provider's own section does not, the data names that section.
TEST_F(ProvidersModule, MissingSections) {
  EXPECT_LE(run("korvane_conf=mods\n[mods]\nproviders=absent\n"), 0);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_CRYPTO, 0, CRYPTO_R_PROVIDER_SECTION_ERROR));
  EXPECT_EQ(errs[0].data, "");
  EXPECT_LE(run(std::string(kHead) + "[provs]\nqxprov=nowhere\n"), 0);
  errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs[0].data, "section=nowhere not found");
}

using AlgSection = ContextModules;

TEST_F(AlgSection, SetsTheDefaultQuery) {
  // The line is split at its first equals sign, so the whole text provider=qxprov is the value.
  ASSERT_EQ(run("korvane_conf=mods\n[mods]\nalg_section=algs\n[algs]\ndefault_properties=provider=qxprov\n"), 1);
  char *props = evp_get_global_properties_str(ctx_, 0);
  ASSERT_NE(props, nullptr);
  EXPECT_STREQ(props, "provider=qxprov");
  // The string belongs to the caller, who must free it.
  KRVN_free(props);
  ASSERT_EQ(run("korvane_conf=mods\n[mods]\nalg_section=algs\n[algs]\nfips_mode=yes\n"), 1);
  EXPECT_EQ(EVP_default_properties_is_fips_enabled(ctx_), 1);
}

// In the last row the text has no section algs at all, although the module's line names it, so
// loading the section fails before any option is looked at.
TEST_F(AlgSection, RefusesWhatItDoesNotKnow) {
  const struct {
    const char *section;
    uint32_t code;
    const char *data;
  } cases[] = {
      {"[algs]\nbogus=1\n", ERR_PACK(ERR_LIB_EVP, 0, EVP_R_UNKNOWN_OPTION), "name=bogus, value=1"},
      {"[algs]\nfips_mode=maybe\n", ERR_PACK(ERR_LIB_X509V3, 0, X509V3_R_INVALID_BOOLEAN_STRING),
       "name=fips_mode, value=maybe"},
      {"", ERR_PACK(ERR_LIB_EVP, 0, EVP_R_ERROR_LOADING_SECTION), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_LE(run(std::string("korvane_conf=mods\n[mods]\nalg_section=algs\n") + c.section), 0);
    auto errs = qtest::drain_errors();
    // The first error is the specific cause and is compared below; the second comes on top of it,
    // as with the providers module.
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].code, c.code);
    EXPECT_EQ(errs[0].data, c.data);
  }
}

}  // namespace
