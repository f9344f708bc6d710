// The command table, every switch, command and list name of it, run from
// tests/vectors/ssl/conf/commands.txt; the argument-vector form; the
// context's flags, prefix and targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ssl/conf/conf_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::KatCase;
using qtest::conf::cipher_names;

// Each case of the vector file becomes one SSL_CONF_cmd call: the fixture writes known starting
// values straight into the target's fields, runs the command, then compares the result, the error
// queue and the same fields with what the case expects. Words hides whether a context or its
// connection is being watched, so one set of checks serves both. Numbers are read through num,
// where a missing key gives the default, and so a case lists what its command changes. The later
// tests drive cctx_ by hand, and their steps build on the flags, prefix, target and argument
// position left by earlier steps.
uint64_t num(const KatCase &k, const char *key, uint64_t dflt = 0) {
  const auto v = k.get(key);
  // Base 0 takes the radix from the text: "0x10" is 16, "16" is 16 and "010" is 8.
  return v ? std::strtoull(v->c_str(), nullptr, 0) : dflt;
}

// A form other than "cmdline" counts as a file's, and a role other than the three names sets
// neither side's bit. "Flags" is or-ed in last, so a case can add bits but not remove any.
unsigned int form_flags(const KatCase &k) {
  const std::string &form = k["Form"], &role = k["Role"];
  unsigned int f = form == "cmdline" ? SSL_CONF_FLAG_CMDLINE : SSL_CONF_FLAG_FILE;
  if (role == "client" || role == "both") f |= SSL_CONF_FLAG_CLIENT;
  if (role == "server" || role == "both") f |= SSL_CONF_FLAG_SERVER;
  return f | static_cast<unsigned int>(num(k, "Flags"));
}

class CommandTable : public qtest::conf::ConfCmdTest {
 protected:
  // The words of the target a case looks at (the context's when the case
  // has no target, so that it shows nothing changed).
  struct Words {
    uint64_t *options;
    uint32_t *verify;
    CERT *cert;
    int *min, *max;
    size_t *app_pad, *hs_pad, *tickets;
    // Like cert, this is the object's current pointer, not the address of the field holding it, so
    // it goes stale once a command installs another list.
    KORVANE_STACK_OF(SSL_CIPHER) * ciphers;
  };
  // The initialisers must follow the order of Words: min and max share a type, as do the three
  // size_t pointers, so a swap would still compile.
  Words words(bool on_ssl) {
    if (on_ssl)
      return {&sc()->options, &sc()->verify_mode, sc()->cert, &sc()->min_proto_version, &sc()->max_proto_version,
              &sc()->rlayer.block_padding, &sc()->rlayer.hs_padding, &sc()->num_tickets, SSL_get_ciphers(ssl_.get())};
    SSL_CTX *c = ctx_.get();
    return {&c->options, &c->verify_mode, c->cert, &c->min_proto_version, &c->max_proto_version,
            &c->block_padding, &c->hs_padding, &c->num_tickets, SSL_CTX_get_ciphers(c)};
  }

  void run(const KatCase &k) {
    SCOPED_TRACE(k.where());
    const std::string target = k.get("Target").value_or("ctx");
    // A "dtls" case must not name "ssl": make then builds no connection and leaves ssl_ as the
    // previous case had it.
    const bool on_ssl = target == "ssl";
    // DTLS cases run on the context alone.
    if (k.get("Method") == "dtls")
      make(DTLS_any_version_method(), false);
    else
      make(TLS_any_version_method());
    // Taken after make, because the pointers reach into the objects it has just created.
    Words w = words(on_ssl);
    *w.options = num(k, "Start");
    *w.verify = static_cast<uint32_t>(num(k, "StartVerify"));
    // Zeroed so that a case without "CertFlags" expects exactly 0 below.
    w.cert->cert_flags = 0;
    *w.min = static_cast<int>(num(k, "StartMin"));
    *w.max = 0;
    // Any other target text attaches nothing to cctx_, and the context's fields are still the ones
    // watched.
    if (on_ssl)
      SSL_CONF_CTX_set_ssl(cctx_.get(), ssl_.get());
    else if (target == "ctx")
      SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
    // Flags add to those already set, so the result is exactly form_flags because cctx_ is new for
    // the case.
    SSL_CONF_CTX_set_flags(cctx_.get(), form_flags(k));
    if (auto p = k.get("Prefix")) {
      // A failed ASSERT returns from run alone; the loop over the cases carries on with the next
      // one.
      ASSERT_EQ(SSL_CONF_CTX_set1_prefix(cctx_.get(), p->c_str()), 1);
    }
    const std::string &name = k["Name"];
    // Asked after the prefix is in place, since the name is looked up through it.
    if (k.has("Type")) {
      EXPECT_EQ(SSL_CONF_cmd_value_type(cctx_.get(), name.c_str()), num(k, "Type"));
    }
    const auto value = k.get("Value");
    // Padding and tickets get no start value from the case, so "unchanged" means whatever make
    // gave them.
    const size_t pad_before = *w.app_pad;
    const size_t tickets_before = *w.tickets;
    ERR_clear_error();

    // A case without "Value" passes null, which is not the same as an empty value.
    const int r = SSL_CONF_cmd(cctx_.get(), name.c_str(), value ? value->c_str() : nullptr);

    const auto errs = qtest::drain_errors();
    EXPECT_EQ(r, std::stoi(k["Result"]));
    if (auto e = k.get("Error")) {
      ASSERT_FALSE(errs.empty());
      // "Error" is a reason number, a space and the data: "12 cmd=a b" gives 12 and "cmd=a b". The
      // space is needed even for empty data, since without it npos + 1 wraps to 0 and the whole
      // text is compared as data.
      const size_t sp = e->find(' ');
      EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_SSL);
      EXPECT_EQ(ERR_GET_REASON(errs.back().code), std::stoi(e->substr(0, sp)));
      EXPECT_EQ(errs.back().data, e->substr(sp + 1));
    } else if (r > 0) {
      EXPECT_TRUE(errs.empty()) << "an applied command leaves nothing queued";
    }
    // Without "Options" the start value is expected back: a start of 0x4 must still read 0x4.
    EXPECT_EQ(*w.options, num(k, "Options", num(k, "Start")));
    EXPECT_EQ(*w.verify, num(k, "Verify", num(k, "StartVerify")));
    EXPECT_EQ(w.cert->cert_flags, num(k, "CertFlags"));
    EXPECT_EQ(*w.min, static_cast<int>(num(k, "Min", num(k, "StartMin"))));
    EXPECT_EQ(*w.max, static_cast<int>(num(k, "Max")));
    if (auto p = k.get("Padding")) {
      // "64,32" means 64 for app_pad and 32 for hs_pad. With no comma both reads take the whole
      // text, so "512" expects 512 in each.
      const size_t comma = p->find(',');
      EXPECT_EQ(*w.app_pad, std::stoul(p->substr(0, comma)));
      EXPECT_EQ(*w.hs_pad, std::stoul(p->substr(comma + 1)));
    } else {
      EXPECT_EQ(*w.app_pad, pad_before);
    }
    EXPECT_EQ(*w.tickets, num(k, "Tickets", tickets_before));
    w = words(on_ssl);  // a new cipher list is a new stack
    if (auto c = k.get("Ciphers")) {
      EXPECT_EQ(cipher_names(w.ciphers), *c);
    }
    if (auto c = k.get("CiphersBegin")) {
      // A search backwards from position 0 can match at index 0 alone, which makes this a "starts
      // with" test.
      EXPECT_EQ(cipher_names(w.ciphers).rfind(*c, 0), 0u) << cipher_names(w.ciphers);
    }
    // Checked both ways: a case without "DH" also asserts that no parameters were set.
    EXPECT_EQ(w.cert->dh_tmp != nullptr, k.has("DH"));
    const auto store = k.get("Store");
    // An absent "Store" equals neither word, so both pointers must then be null.
    EXPECT_EQ(w.cert->chain_store != nullptr, store == "chain");
    EXPECT_EQ(w.cert->verify_store != nullptr, store == "verify");

    // Run after refused commands too. It has to come before the CA names are counted, because they
    // reach the target at this step.
    EXPECT_EQ(SSL_CONF_CTX_finish(cctx_.get()), 1);
    if (k.has("CANames")) {
      const auto *names = on_ssl ? SSL_get0_CA_list(ssl_.get()) : SSL_CTX_get0_CA_list(ctx_.get());
      EXPECT_EQ(sk_X509_NAME_num(names), static_cast<int>(num(k, "CANames")));
    }
    ERR_clear_error();
  }
};

TEST_F(CommandTable, EveryRowAsData) {
  for (const KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/conf/commands.txt")) {
    // Flags accumulate and a prefix stays set, so a reused object would carry one case into the
    // next.
    cctx_.reset(SSL_CONF_CTX_new());
    ASSERT_NE(cctx_, nullptr);
    run(k);
  }
}

using ConfCtx = qtest::conf::ConfCmdTest;

// The return value is the number of words used, and argc and p move by it: 7 words, less 2 for
// "-cipher" and its value, less 1 for "-no_ticket", leaves 4 at "-nonsense".
TEST_F(ConfCtx, ArgumentVectorsAdvanceByWhatACommandUsed) {
  make(TLS_any_version_server_method());
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
  // The form is the command line's whatever the flags said before.
  SSL_CONF_CTX_set_flags(cctx_.get(), SSL_CONF_FLAG_FILE | SSL_CONF_FLAG_SERVER);
  char a0[] = "-cipher", a1[] = "AES128-SHA", a2[] = "-no_ticket", a3[] = "-nonsense", a4[] = "-num_tickets",
       a5[] = "ten", a6[] = "-num_tickets";
  char *argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
  char **p = argv;
  int argc = 7;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), &argc, &p), 2);
  EXPECT_EQ(p, argv + 2);
  EXPECT_EQ(argc, 5);
  // Clearing no bits returns the flags as they stand.
  EXPECT_EQ(SSL_CONF_CTX_clear_flags(cctx_.get(), 0), SSL_CONF_FLAG_CMDLINE | SSL_CONF_FLAG_SERVER);
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), &argc, &p), 1);
  EXPECT_EQ(p, argv + 3);
  EXPECT_NE(ctx_->options & SSL_OP_NO_TICKET, 0u);
  // Unknown, refused and missing values leave the vector where it was.
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), &argc, &p), 0);
  // Skipping a word that was not taken is the caller's job; this leaves 3 words, starting at
  // "-num_tickets".
  p++;
  argc--;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), &argc, &p), -1);
  EXPECT_EQ(p, argv + 4);
  p += 2;
  argc -= 2;
  ASSERT_EQ(argc, 1);
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), &argc, &p), -3) << "the value would be past the count";
  argc = 0;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), &argc, &p), 0);
  // Without a count the vector ends at its null entry.
  char **q = argv + 6;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), nullptr, &q), -3);
  q = argv + 7;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), nullptr, &q), 0);
  q = argv;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx_.get(), nullptr, &q), 2);
  EXPECT_EQ(q, argv + 2);
  EXPECT_EQ(ctx_->num_tickets, 2u) << "\"ten\" changed nothing";
  ERR_clear_error();
}

TEST_F(ConfCtx, NullNamesAndSwitchesOutsideTheirRangeAreAlwaysRecorded) {
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), nullptr, "x"), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, SSL_R_INVALID_NULL_CMD_NAME, ""}));
  EXPECT_EQ(SSL_CONF_cmd_value_type(cctx_.get(), nullptr), SSL_CONF_TYPE_UNKNOWN);
  // Other failures are quiet unless errors are shown.
  SSL_CONF_CTX_set_flags(cctx_.get(), SSL_CONF_FLAG_FILE | SSL_CONF_FLAG_CLIENT);
  // The codes differ from the vector form: an unknown name is -2 here and 0 there, a refused value
  // 0 here and -1 there, while a missing value is -3 in both.
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), "Nonsense", "x"), -2);
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), "VerifyMode", "Nonsense"), 0);
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), "VerifyMode", nullptr), -3);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ConfCtx, FlagsPrefixAndTargets) {
  EXPECT_EQ(SSL_CONF_CTX_set_flags(cctx_.get(), 0x1 | 0x8), 0x9u);
  EXPECT_EQ(SSL_CONF_CTX_set_flags(cctx_.get(), 0x10), 0x19u);
  // 0x19 without 0x11 leaves 0x8.
  EXPECT_EQ(SSL_CONF_CTX_clear_flags(cctx_.get(), 0x11), 0x8u);
  SSL_CONF_CTX_set_flags(cctx_.get(), SSL_CONF_FLAG_CMDLINE);
  ASSERT_EQ(SSL_CONF_CTX_set1_prefix(cctx_.get(), "x-"), 1);
  EXPECT_EQ(SSL_CONF_cmd_value_type(cctx_.get(), "x-no_ticket"), SSL_CONF_TYPE_NONE);
  // A prefix takes the place of the leading dash, so the plain form is unknown until the prefix is
  // reset.
  EXPECT_EQ(SSL_CONF_cmd_value_type(cctx_.get(), "-no_ticket"), SSL_CONF_TYPE_UNKNOWN);
  ASSERT_EQ(SSL_CONF_CTX_set1_prefix(cctx_.get(), nullptr), 1);
  EXPECT_EQ(SSL_CONF_cmd_value_type(cctx_.get(), "-no_ticket"), SSL_CONF_TYPE_NONE);

  // Each target replaces the other; a null one leaves none.
  make(TLS_any_version_method());
  const uint64_t ctx_options = ctx_->options;
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
  SSL_CONF_CTX_set_ssl(cctx_.get(), ssl_.get());
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), "-no_etm", nullptr), 1);
  EXPECT_NE(sc()->options & 0x80000u, 0u);
  EXPECT_EQ(ctx_->options, ctx_options);
  SSL_CONF_CTX_set_ssl(cctx_.get(), nullptr);
  // With no target the command is still recognised and reports its one word used, but no options
  // change.
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), "-no_ems", nullptr), 1);
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), ctx_.get());
  SSL_CONF_CTX_set_ssl_ctx(cctx_.get(), nullptr);
  EXPECT_EQ(SSL_CONF_cmd(cctx_.get(), "-no_ems", nullptr), 1);
  EXPECT_EQ(ctx_->options, ctx_options);
  EXPECT_EQ(sc()->options & 0x1u, 0u);
  SSL_CONF_CTX_free(nullptr);
  SSL_add_ssl_module();
}

}  // namespace
