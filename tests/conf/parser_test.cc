// The file format as the parser reads it: lines, comments, quotes, escapes,
// sections, variables and pragmas, with both built-in methods.
#include <string>

#include "conf_fixture.h"

namespace {

using qtest::conf_reason;
using qtest::ConfTest;

using Parser = ConfTest;

// One value of one small text under the default method.
struct ValueCase {
  const char *text;
  const char *section;
  const char *name;
  const char *value;
};

// Each row loads its text into an object of its own and looks up one name. In the row with
// k=${b}$(b)$b all three spellings are used inside section t, which has no b, so each takes 1 from
// the default section and the value is 111.
TEST_F(Parser, ValuesOfTheDefaultMethod) {
  const ValueCase cases[] = {
      {"\xEF\xBB\xBF" "a=1\n", "default", "a", "1"},
      {"a=x\\\ny\n", "default", "a", "xy"},                    // one backslash continues
      {"a=x\\\\\nb=2\n", "default", "a", "x\\"},               // two do not
      {"a=x\\\\\nb=2\n", "default", "b", "2"},
      {"a = \"x # y\"  # gone\n", "default", "a", "x # y"},    // # inside quotes stays
      {"a = x y   # gone\n", "default", "a", "x y"},           // blanks before # trimmed
      {"a='q\\'s'\n", "default", "a", "q's"},                  // an escape inside quotes
      {"a=`x`\n", "default", "a", "x"},
      {"a=\"open\n", "default", "a", "open"},                  // unterminated quote runs on
      {"a=1\\t2\\n\\r\\b\\z\n", "default", "a", "1\t2\n\r\bz"},
      {"a=x\\", "default", "a", "x"},                          // escape at the end of the text
      {"[ my  sect ]\nk=v\n", "my  sect", "k", "v"},           // inner blanks stay
      {"[s]junk\nk=v\n", "s", "k", "v"},                       // text after ] ignored
      {"[s]\nk=v\n[t]\nk=$s::k\n", "t", "k", "v"},
      {"b=1\n[t]\nk=${b}$(b)$b\n", "t", "k", "111"},            // falls back to default
      {"[t]\nb=2\nk=${t::b}x\n", "t", "k", "2x"},
      {"a=1\ns::k=v\n", "s", "k", "v"},                         // a line's own section
      {"n\\=ame=v\n", "default", "n\\=ame", "v"},               // names keep escapes
      {"a=$\n", "default", "a", "<none>"},
      {"a=1\na=2\n", "default", "a", "2"},
      {"  \n# only a comment\n\na=1\n", "default", "a", "1"},
      {"a=1\r\nb=2\r\n", "default", "b", "2"},
  };
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.text);
    // A load into an object with data adds to it, so without this reset a value left by an earlier
    // row could satisfy a later one.
    NCONF_free(conf_);
    conf_ = nullptr;
    const int r = load(c.text);
    if (std::string(c.value) == "<none>") {
      EXPECT_EQ(r, 0);
    } else {
      // A failed ASSERT leaves the whole test, so a row that does not load also hides the rows
      // after it; a wrong value marks just its own row.
      ASSERT_EQ(r, 1);
      EXPECT_EQ(get(c.section, c.name), c.value);
    }
    // The row that is meant to fail leaves errors queued, and they must not reach the next row or
    // the next test.
    ERR_clear_error();
  }
}

// In c the doubled quotes inside the quoted part each give one quote and the outer pair is
// dropped. The rest of the line, # included, then joins the value because # starts no comment
// here.
TEST_F(Parser, TheWin32MethodsClasses) {
  ASSERT_EQ(load(" ; a comment\na=1;2\nb=x\\y\nc=\"say \"\"hi\"\"\" # no comment\n", NCONF_WIN32()), 1);
  EXPECT_EQ(get("default", "a"), "1;2") << "; inside a value stays";
  EXPECT_EQ(get("default", "b"), "x\\y") << "backslashes are ordinary";
  EXPECT_EQ(get("default", "c"), "say \"hi\" # no comment");
  NCONF_free(conf_);
  conf_ = nullptr;
  EXPECT_EQ(load("#a=1\n", NCONF_WIN32()), 0) << "# has no class";
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_MISSING_EQUAL_SIGN));
  // The data is the text from where the parser stopped, followed directly by the line number, with
  // no separator between them.
  EXPECT_EQ(errs[0].data, "HERE-->#a=1line 1");
}

// A failing text: its reasons oldest first and the newest error's data.
struct FailCase {
  const char *text;
  // The bare reason; conf_reason turns it into the full code that the queue holds.
  int reason;
  const char *data;
  // The number expected in eline_ after the load, checked apart from the one written into the
  // error's data.
  long line;
};

TEST_F(Parser, FailuresNameTheirLine) {
  const std::string big(40000, 'x');
  const FailCase cases[] = {
      {"a=$undefined\n", CONF_R_VARIABLE_HAS_NO_VALUE, "line 1", 1},
      {"a=1\n\n[sect\n", CONF_R_MISSING_CLOSE_SQUARE_BRACKET, "line 3", 3},
      {"[a (b)]\n", CONF_R_MISSING_CLOSE_SQUARE_BRACKET, "line 1", 1},
      {"a=1\nlonely word\n", CONF_R_MISSING_EQUAL_SIGN, "HERE-->wordline 2", 2},
      {"a=${a\n", CONF_R_NO_CLOSE_BRACE, "line 1", 1},
      {"a=${x::}\n", CONF_R_VARIABLE_HAS_NO_VALUE, "line 1", 1},
      {".pragma nocolon\n", CONF_R_INVALID_PRAGMA, "line 1", 1},
      {".pragma :x\n", CONF_R_INVALID_PRAGMA, "line 1", 1},
      {".pragma dollarid:\n", CONF_R_INVALID_PRAGMA, "line 1", 1},
      {".pragma dollarid:maybe\n", CONF_R_INVALID_PRAGMA, "line 1", 1},
      {".pragma:x\n", CONF_R_MISSING_EQUAL_SIGN, "HERE-->:xline 1", 1},
      {".include:x\n", CONF_R_MISSING_EQUAL_SIGN, "HERE-->:xline 1", 1},
  };
  for (const FailCase &c : cases) {
    SCOPED_TRACE(c.text);
    NCONF_free(conf_);
    conf_ = nullptr;
    EXPECT_EQ(load(c.text), 0);
    EXPECT_EQ(eline_, c.line);
    auto errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    // The queue is drained oldest first, so back() is the newest error; a row may queue others
    // before it, and those are not compared.
    EXPECT_EQ(errs.back().code, conf_reason(c.reason));
    EXPECT_EQ(errs.back().data, c.data);
    // In the row "a=1\nlonely word\n" the first line is good, yet not even the default section can
    // be found afterwards. A failing load into an object that already has data behaves
    // differently, see ASecondLoadAddsToTheFirst.
    EXPECT_EQ(NCONF_get_section(conf_, "default"), nullptr) << "a failed first load leaves nothing";
  }
}

TEST_F(Parser, ExpansionStopsAt65536Bytes) {
  const std::string chunk(16384, 'x');
  // The fourth substitution takes the value to 65537 bytes, one past the
  // limit.
  EXPECT_EQ(load("a=" + chunk + "\nb=$a$a$a$a\n"), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_VARIABLE_EXPANSION_TOO_LONG));
  NCONF_free(conf_);
  conf_ = nullptr;
  // Four times 16383 is 65532 characters, and with the one extra byte that the limit counts 65533,
  // so this value still fits.
  ASSERT_EQ(load("a=" + std::string(16383, 'x') + "\nb=$a$a$a$a\n"), 1);
  EXPECT_EQ(get("default", "b").size(), 65532u);
}

// The values are far longer than those of the other tests: the first line has 602 characters and
// the last 1502. The pieces must join without loss, and the line count must follow line ends, not
// pieces.
TEST_F(Parser, ALongLineIsReadInPiecesAndCounted) {
  const std::string v(600, 'v');
  ASSERT_EQ(load("a=" + v + "\nb=$a\n[s]\nc=" + std::string(1500, 'c')), 1);
  EXPECT_EQ(get("default", "b"), v);
  EXPECT_EQ(get("s", "c").size(), 1500u) << "the last line needs no line end";
  NCONF_free(conf_);
  conf_ = nullptr;
  // The unknown variable stands on the second line, so an error there shows what the 602
  // characters before it added to the count.
  EXPECT_EQ(load("a=" + v + "\nb=$nothing\n"), 0);
  EXPECT_EQ(eline_, 2) << "the long line counts once";
}

TEST_F(Parser, TheEnvironmentSectionAndItsShadow) {
  // Variables are replaced while the text is read, so the environment must be ready before the
  // load.
  setenv("QX_CONF_VAR", "from env");
  ASSERT_EQ(load("a=$ENV::QX_CONF_VAR\n[ENV]\nOTHER=own\nb=$ENV::OTHER\n"), 1);
  EXPECT_EQ(get("default", "a"), "from env");
  // The file has a section ENV by now, but without this name, so the lookup goes on from that
  // section to the environment.
  EXPECT_EQ(get("ENV", "QX_CONF_VAR"), "from env");
  EXPECT_EQ(get("ENV", "b"), "own") << "a section ENV of the file comes first";
}

TEST_F(Parser, PragmasChangeHowTheRestIsRead) {
  ASSERT_EQ(load("b=1\n.pragma dollarid:on\na=$b\nc=${b}\nd$x=2\ne=$(d$x)\n"
                 ".pragma = dollarid : OFF\nf=$b\n.pragma unknown:thing\n"
                 ".pragma includedir:Quorix:inc\n"),
            1);
  EXPECT_EQ(get("default", "a"), "$b");
  EXPECT_EQ(get("default", "c"), "1");
  EXPECT_EQ(get("default", "e"), "2") << "$ is a name character under dollarid";
  EXPECT_EQ(get("default", "f"), "1");
  EXPECT_EQ(conf_->flag_dollarid, 0);
  EXPECT_STREQ(conf_->includedir, "Quorix:inc");
}

TEST_F(Parser, TheNewestDefinitionWinsAndStandsLast) {
  ASSERT_EQ(load("[s]\na=1\nb=2\nc=3\na=4\n"), 1);
  EXPECT_EQ(get("s", "a"), "4");
  // The second a does not take over the old place: the old entry goes and the new one is appended,
  // which turns a, b, c into b, c, a.
  EXPECT_EQ(names("s"), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(Parser, ASecondLoadAddsToTheFirst) {
  ASSERT_EQ(load("x=1\n[one]\na=1\nb=first\n"), 1);
  // The second text opens section one again, which merges into the old section: a stays, b is
  // replaced and d is added. $x is found in the default section that the first load filled.
  ASSERT_EQ(load("[two]\nc=3\n[one]\nb=second\nd=$x\n"), 1);
  EXPECT_EQ(get("one", "a"), "1");
  EXPECT_EQ(get("two", "c"), "3");
  EXPECT_EQ(get("one", "b"), "second");
  EXPECT_EQ(get("one", "d"), "1");
  // A failing load into an object with data keeps what came before the
  // failure.
  EXPECT_EQ(load("[three]\nk=v\nbroken\n"), 0);
  // k was stored before the line without an equals sign stopped the load, and nothing is rolled
  // back.
  EXPECT_EQ(get("three", "k"), "v");
  EXPECT_EQ(get("one", "a"), "1");
}

TEST_F(Parser, DumpWritesEveryEntry) {
  ASSERT_EQ(load("[s]\nk=v\n"), 1);
  BIO *out = BIO_new(BIO_s_mem());
  ASSERT_EQ(NCONF_dump_bio(conf_, out), 1);
  char *data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  // The pointer leads into the BIO's own buffer, which carries no closing zero, so the text is
  // copied by its length and before BIO_free.
  const std::string text(data, static_cast<size_t>(len));
  BIO_free(out);
  // The default section is written even though the text puts nothing in it.
  EXPECT_NE(text.find("[[default]]\n"), std::string::npos);
  EXPECT_NE(text.find("[[s]]\n"), std::string::npos);
  EXPECT_NE(text.find("[s] k=v\n"), std::string::npos);
}

}  // namespace
