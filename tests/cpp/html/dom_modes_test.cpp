// The document's start: a byte-order mark is dropped, and a legacy doctype puts the parse in quirks mode by the
// HTML standard's rules.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/ascii.h"
#include "html/dom.h"
#include "html/dom_tools.h"

namespace vellora::html {
namespace {

using testing::by_name;
using testing::expect_consistent;
using testing::parse_ok;

// In quirks mode a table start tag leaves an open p open, so the table stands inside it.
bool parses_in_quirks_mode(std::string_view head) {
  // Appends a p, then a table, to the head being tested and parses the whole text, so the head's
  // own tokens come first.
  Dom dom = parse_ok(std::string(head) + "<p><table><tr><td>cell</td></tr></table>");
  expect_consistent(dom);
  // Guards the probe itself: if the head had swallowed the markup after it, "cell" would be
  // missing and the parent check below would have no table to find.
  EXPECT_TRUE(dom.text_content(Dom::document()).ends_with("cell"));
  // Only quirks mode leaves the p open when the table starts, so the table's parent is the p;
  // otherwise the p closes and the table's parent is the body.
  return dom.name(*dom.parent(by_name(dom, "table"))) == "p";
}

// One case: `head` is the text placed before the probe markup, and `quirks` is the mode the probe
// must find.
struct DoctypeCase {
  const char* head;
  bool quirks;
};

// Lets gtest print a case as its head text when a parameterized test fails.
void PrintTo(const DoctypeCase& c, std::ostream* os) { *os << c.head; }

class Doctypes : public ::testing::TestWithParam<DoctypeCase> {};

// Each case is checked twice: by the mode the probe finds, and by whether a doctype was recorded.
TEST_P(Doctypes, DecideTheMode) {
  const DoctypeCase& c = GetParam();
  EXPECT_EQ(parses_in_quirks_mode(c.head), c.quirks);
  // The doctype flag is checked only when the head begins with the doctype, compared after ASCII
  // lower-casing. Heads that start with a comment, an XML declaration or other content skip this
  // check. "<!DOCTYPEhtml>" still matches the prefix and is checked.
  if (base::ascii_lower(c.head).starts_with("<!doctype")) {
    EXPECT_TRUE(parse_ok(c.head).has_doctype());
  }
}

// Each head is paired with the mode the standard gives it. The grouped comments below mark exact
// identifiers, malformed tokens and doctypes that come too late.
INSTANTIATE_TEST_SUITE_P(
    Cases, Doctypes,
    ::testing::Values(
        DoctypeCase{"", true}, DoctypeCase{"<!DOCTYPE html>", false}, DoctypeCase{"<!doctype HTML>", false},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", true},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">", true},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                    "\"http://www.w3.org/TR/html4/loose.dtd\">",
                    false},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", true},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
                    "\"http://www.w3.org/TR/REC-html40/loose.dtd\">",
                    true},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", true},
        DoctypeCase{"<!doctype html public '-//w3c//dtd html 3.2 final//en'>", true},
        DoctypeCase{"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
                    false},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">", false},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
                    false},
        DoctypeCase{"<?xml version=\"1.0\"?>\n<!-- x --><!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", true},
        DoctypeCase{"<!----><!---->  <!-- a --!><!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2//EN\">", true},
        DoctypeCase{"<!-- <!DOCTYPE html> --><!DOCTYPE html>", false},
        // The exact identifiers, and the system identifier that alone decides.
        DoctypeCase{"<!DOCTYPE html PUBLIC \"html\">", true},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3O//DTD W3 HTML Strict 3.0//EN//\">", true},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-/W3C/DTD HTML 4.0 Transitional/EN\">", true},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-/W3C/DTD HTML 4.0 Transitional/EN/\">", false},
        DoctypeCase{"<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/IBMXHTML1-transitional.dtd\">", true},
        DoctypeCase{"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", false},
        // Malformed tokens.
        DoctypeCase{"<!DOCTYPE>", true}, DoctypeCase{"<!DOCTYPE svg>", true}, DoctypeCase{"<!DOCTYPEhtml>", false},
        DoctypeCase{"<!DOCTYPE html PUBLIC>", true}, DoctypeCase{"<!DOCTYPE html SYSTEM>", true},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"x\">", false}, DoctypeCase{"<!DOCTYPE html PUBLIC x>", true},
        DoctypeCase{"<!DOCTYPE html junk>", true}, DoctypeCase{"<!DOCTYPE html SYSTEM \"x\" junk>", false},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN>", true},
        DoctypeCase{"<!DOCTYPE html SYSTEM 'about:legacy-compat>", true},
        DoctypeCase{"<!DOCTYPE html PUBLIC\"-//W3C//DTD HTML 4.01//EN\"'x'>", false},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\"\">", false},
        DoctypeCase{"<!DOCTYPE ht\xC3\xA9ml>", true},
        // Not the first token: the doctype is ignored and the mode is the one without a doctype.
        DoctypeCase{"x<!DOCTYPE html>", true}, DoctypeCase{"<b></b><!DOCTYPE html>", true}));

// Every public identifier the standard matches by its start, in either case, with the rest a document adds.
TEST(Doctypes, EveryLegacyPublicIdentifierMeansQuirks) {
  // Each entry ends with "//", so a full identifier such as entry + "EN" matches by its start.
  static constexpr std::string_view kPrefixes[] = {
      "+//Silmaril//dtd html Pro v0r11 19970101//",
      "-//AS//DTD HTML 3.0 asWedit + extensions//",
      "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
      "-//IETF//DTD HTML 2.0 Level 1//",
      "-//IETF//DTD HTML 2.0 Level 2//",
      "-//IETF//DTD HTML 2.0 Strict Level 1//",
      "-//IETF//DTD HTML 2.0 Strict Level 2//",
      "-//IETF//DTD HTML 2.0 Strict//",
      "-//IETF//DTD HTML 2.0//",
      "-//IETF//DTD HTML 2.1E//",
      "-//IETF//DTD HTML 3.0//",
      "-//IETF//DTD HTML 3.2 Final//",
      "-//IETF//DTD HTML 3.2//",
      "-//IETF//DTD HTML 3//",
      "-//IETF//DTD HTML Level 0//",
      "-//IETF//DTD HTML Level 1//",
      "-//IETF//DTD HTML Level 2//",
      "-//IETF//DTD HTML Level 3//",
      "-//IETF//DTD HTML Strict Level 0//",
      "-//IETF//DTD HTML Strict Level 1//",
      "-//IETF//DTD HTML Strict Level 2//",
      "-//IETF//DTD HTML Strict Level 3//",
      "-//IETF//DTD HTML Strict//",
      "-//IETF//DTD HTML//",
      "-//Metrius//DTD Metrius Presentational//",
      "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
      "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
      "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
      "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
      "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
      "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
      "-//Netscape Comm. Corp.//DTD HTML//",
      "-//Netscape Comm. Corp.//DTD Strict HTML//",
      "-//O'Reilly and Associates//DTD HTML 2.0//",
      "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
      "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
      "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
      "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
      "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
      "-//Spyglass//DTD HTML 2.0 Extended//",
      "-//Sun Microsystems Corp.//DTD HotJava HTML//",
      "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
      "-//W3C//DTD HTML 3 1995-03-24//",
      "-//W3C//DTD HTML 3.2 Draft//",
      "-//W3C//DTD HTML 3.2 Final//",
      "-//W3C//DTD HTML 3.2//",
      "-//W3C//DTD HTML 3.2S Draft//",
      "-//W3C//DTD HTML 4.0 Frameset//",
      "-//W3C//DTD HTML 4.0 Transitional//",
      "-//W3C//DTD HTML Experimental 19960712//",
      "-//W3C//DTD HTML Experimental 970421//",
      "-//W3C//DTD W3 HTML//",
      "-//W3O//DTD W3 HTML 3.0//",
      "-//WebTechs//DTD Mozilla HTML 2.0//",
      "-//WebTechs//DTD Mozilla HTML//",
  };
  // Every prefix is tried in three casings, each followed by a language suffix in the same case,
  // and once cut short.
  for (std::string_view prefix : kPrefixes) {
    const std::string id(prefix);
    std::string upper = id;
    for (char& ch : upper) ch = base::ascii_upper(ch);
    for (const std::string& v : {id + "EN", base::ascii_lower(id) + "en", upper + "EN"}) {
      // A system identifier is always present. This makes the public identifier alone decide,
      // including for prefixes that give quirks only when the system identifier is missing.
      const std::string head = "<!DOCTYPE HTML PUBLIC \"" + v + "\" \"sys.dtd\">";
      EXPECT_TRUE(parses_in_quirks_mode(head)) << head;
    }
    // Cut before its end the identifier is no longer one of the list.
    const std::string cut = "<!DOCTYPE html PUBLIC \"" + id.substr(0, id.size() - 3) + "\" \"s\">";
    // Dropping the last three characters removes the closing "//" and one more character. For
    // example, "-//IETF//DTD HTML//" becomes "-//IETF//DTD HTM", which starts no entry, so the
    // probe must find no quirks.
    EXPECT_FALSE(parses_in_quirks_mode(cut)) << cut;
  }
}

// Shows that very long or unterminated doctype tokens still parse, and that the mode follows the
// same rules at that size.
TEST(Doctypes, LongAndUnclosedDoctypesParse) {
  const std::string long_id(100'000, 'x');
  // Public and system identifiers of 100,000 bytes each that start no listed prefix give no
  // quirks.
  EXPECT_FALSE(parses_in_quirks_mode("<!DOCTYPE html PUBLIC \"" + long_id + "\" \"" + long_id + "\">"));
  // A listed prefix followed by 100,000 more bytes still gives quirks, because the match is by the
  // identifier's start.
  EXPECT_TRUE(parses_in_quirks_mode("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2//" + long_id + "\">"));
  // A long run of junk after the name makes the doctype give quirks.
  EXPECT_TRUE(parses_in_quirks_mode("<!DOCTYPE html " + long_id + ">"));
  // Left open, the doctype takes in the rest of the text, and nothing of it is a node.
  for (const char* open : {"<!DOCTYPE", "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2//EN\" <p x",
                           "<!-- never closed <!DOCTYPE html><p>x"}) {
    // Each of these inputs ends inside a doctype or a comment, so the tree must stay consistent
    // and hold no text at all.
    Dom dom = parse_ok(open);
    expect_consistent(dom);
    EXPECT_EQ(dom.text_content(Dom::document()), "") << open;
  }
}

// Covers the three-byte mark at the very start: it is dropped before any token, so the tokens
// after it keep their meaning.
TEST(ByteOrderMark, OneLeadingMarkIsDropped) {
  Dom plain = parse_ok("\xEF\xBB\xBF<p>Hello</p>");
  expect_consistent(plain);
  EXPECT_EQ(plain.text_content(Dom::document()), "Hello");
  Dom marked = parse_ok("\xEF\xBB\xBF<!DOCTYPE html><p><table></table>");
  EXPECT_TRUE(marked.has_doctype());
  // The table's parent is the body, so the doctype after the mark was read as the first token and
  // the parse is in no-quirks mode.
  EXPECT_EQ(marked.name(*marked.parent(by_name(marked, "table"))), "body");  // no quirks: the table closes the p
  // A legacy doctype after the mark still puts the parse in quirks mode.
  EXPECT_TRUE(parses_in_quirks_mode("\xEF\xBB\xBF<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">"));
  // Only the first; a mark later in the text is a character of it.
  Dom twice = parse_ok("\xEF\xBB\xBF\xEF\xBB\xBFx");
  // Only the first mark is dropped; the second becomes text ahead of "x".
  EXPECT_EQ(twice.text_content(Dom::document()), "\xEF\xBB\xBFx");
  // A mark inside an element is ordinary text and is kept byte for byte.
  Dom inner = parse_ok("<p>a\xEF\xBB\xBF</p>");
  EXPECT_EQ(inner.text_content(Dom::document()), "a\xEF\xBB\xBF");
}

}  // namespace
}  // namespace vellora::html
