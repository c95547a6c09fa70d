// The local content hash, the document hash used for lazy convergence, and snippet boxes.
#include <gtest/gtest.h>

#include "base/siphash.h"
#include "frame/test_flowables.h"
#include "lib/document_hash.h"
#include "lib/snippet.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// Tests the local content hash, the whole-document hash and the snippet helpers. hash_bytes_local
// is SipHash-1-3 over an eight-byte length prefix followed by the bytes. document_hash must change
// whenever any field of a canvas::Document changes, and must equal siphash13 over
// canonical_document_text however long that text is. wrap_html_snippet puts a fragment into a full
// HTML page. render_story_to_box lays a story into a box of fixed height and keeps only what fits,
// drawing on a canvas whose page height is the box height.
TEST(HashBytesLocal, LengthPrefixedSipHash) {
  // The length prefix keeps an empty input apart from a single zero byte, which the bare bytes
  // alone would not.
  EXPECT_NE(hash_bytes_local(""), hash_bytes_local(std::string(1, '\0')));
  EXPECT_NE(hash_bytes_local(""), hash_bytes_local("a"));
  // The C-string and std::string forms of the input must agree.
  EXPECT_EQ(hash_bytes_local("header"), hash_bytes_local(std::string("header")));
  // The expected input is the eight-byte length prefix with nothing after it.
  EXPECT_EQ(hash_bytes_local(""), base::siphash13(std::string(8, '\0')));
  // Two bytes: the prefix holds the length 2 in its first byte and zeros after it, then "ab"
  // follows, ten bytes in all.
  EXPECT_EQ(hash_bytes_local("ab"), base::siphash13(std::string("\x02\0\0\0\0\0\0\0ab", 10)));
}

// Each variant changes one thing in base (page height, page count, a meta value, a rect height by
// one raw unit, command order, a key/value split, an added opacity) and must hash differently,
// while a plain copy must hash the same.
TEST(DocumentHash, EveryFieldCounts) {
  canvas::Document base{{pt(100), pt(200)}, {canvas::Page{{canvas::Meta{"k", "v"}, canvas::DrawRect{pt(1), pt(2), pt(3), pt(4)}}}}};
  const uint64_t h = lib::document_hash(base);
  EXPECT_EQ(h, lib::document_hash(canvas::Document(base)));

  std::vector<canvas::Document> variants(8, base);
  variants[0].page_size.height = pt(201);
  variants[1].pages.push_back(canvas::Page{});
  std::get<canvas::Meta>(variants[2].pages[0].commands[0].as_variant()).value = "w";
  // One raw unit is the smallest change a Pt can take, so even that must reach the hash.
  std::get<canvas::DrawRect>(variants[3].pages[0].commands[1].as_variant()).height = Pt::from_raw(pt(4).raw() + 1);
  std::swap(variants[4].pages[0].commands[0], variants[4].pages[0].commands[1]);
  // Field boundaries cannot be shifted: key "kv" value "" differs from key "k" value "v".
  variants[5].pages[0].commands[0] = canvas::Meta{"kv", ""};
  // Opacities of -0.0 and 0.0 compare equal as floats but must hash differently, so the hash
  // depends on the sign of zero.
  variants[6].pages[0].commands.push_back(canvas::SetOpacity{1.0f, -0.0f});
  variants[7].pages[0].commands.push_back(canvas::SetOpacity{1.0f, 0.0f});
  for (size_t i = 0; i < variants.size(); ++i) EXPECT_NE(lib::document_hash(variants[i]), h) << i;
  EXPECT_NE(lib::document_hash(variants[6]), lib::document_hash(variants[7]));

  canvas::Document forms = base;
  // The commands inside a form body count too: the two documents differ only in the value of the
  // meta inside the form.
  forms.pages[0].commands.push_back(canvas::DefineForm{"f", pt(1), pt(1), {canvas::Meta{"a", "b"}}});
  canvas::Document forms2 = base;
  forms2.pages[0].commands.push_back(canvas::DefineForm{"f", pt(1), pt(1), {canvas::Meta{"a", "c"}}});
  EXPECT_NE(lib::document_hash(forms), lib::document_hash(forms2));
}

// document_hash feeds the hasher in pieces; this checks that the result equals one siphash13 call
// over the whole canonical text.
TEST(DocumentHash, PieceByPieceEqualsTheWholeText) {
  // Documents whose canonical text is shorter than, about as long as and many times longer than one piece fed to
  // the hasher, with a form body in the middle.
  for (int commands : {0, 1, 3000, 20000}) {
    canvas::Document doc{{pt(595), pt(842)}, {canvas::Page{}, canvas::Page{}}};
    for (int i = 0; i < commands; ++i) {
      // Commands alternate between the two pages through i % 2.
      doc.pages[i % 2].commands.push_back(canvas::DrawString{pt(i), pt(2 * i), "text " + std::to_string(i)});
      // For 0 commands no form is added; for 1 command it is added at i == 0.
      if (i == commands / 2) {
        doc.pages[0].commands.push_back(canvas::DefineForm{"f", pt(1), pt(1), {canvas::Meta{"a", "b"}}});
      }
    }
    // Unlike hash_bytes_local, this is plain siphash13 over the text, with no length prefix.
    EXPECT_EQ(lib::document_hash(doc), base::siphash13(lib::canonical_document_text(doc))) << commands;
  }
}

TEST(Snippet, WrapsTheSnippetAsADocument) {
  // The snippet is inserted verbatim; "{page}" is not replaced. The transparent flag only adds the
  // background style to the body.
  EXPECT_EQ(wrap_html_snippet("<b>x</b>", false), "<!doctype html><html><body><b>x</b></body></html>");
  EXPECT_EQ(wrap_html_snippet("{page}", true),
            "<!doctype html><html><body style=\"background: transparent;\">{page}</body></html>");
}

// Box height 50pt: "first" takes 20pt, "split" keeps only the part that fits below it, and "after"
// is never placed.
TEST(Snippet, ATallSnippetKeepsOnlyWhatFits) {
  const auto cmds = render_story_to_box(story(box(50, 20, "first"), lines(50, 10, 5, "split"), box(50, 5, "after")),
                                        pt(595), pt(100), pt(50));
  EXPECT_EQ(metas(cmds, "test.draw"), (std::vector<std::string>{"first", "split"}));
  // Boxes are in thousandths of a point. The split part starts at y 20000, right under the 20pt
  // first box.
  EXPECT_EQ(metas(cmds, "__vlr_bbox"), (std::vector<std::string>{"0,0,50000,20000", "0,20000,50000,30000"}));
  // A box that cannot be placed ends the snippet too.
  const auto none = render_story_to_box(story(box(50, 50, "fills"), box(50, 1, "dropped")), pt(595), pt(100), pt(50));
  // "fills" takes the whole 50pt, so the 1pt box cannot be placed.
  EXPECT_EQ(metas(none, "test.draw"), (std::vector<std::string>{"fills"}));
  // An empty story yields no commands at all.
  EXPECT_TRUE(render_story_to_box(story(), pt(595), pt(100), pt(50)).empty());
}

// The probe draws a rect the size of the canvas it is given, which shows the canvas's page size.
TEST(Snippet, TheCanvasFlipsAboutTheBox) {
  struct HeightProbe : TestBox {
    using TestBox::TestBox;
    void draw(canvas::Canvas& c, Pt, Pt, Pt, Pt) const override {
      c.commands.emplace_back(canvas::DrawRect{Pt::zero(), Pt::zero(), c.page_size().width, c.page_size().height});
    }
  };
  std::vector<flowable::BoxedFlowable> s;
  s.push_back(std::make_unique<HeightProbe>(pt(10), pt(10), "probe"));
  const auto cmds = render_story_to_box(std::move(s), pt(595), pt(200), pt(40));
  ASSERT_FALSE(cmds.empty());
  // The canvas page is 595 wide but only 40 high, the box height rather than 200. The probe's rect
  // is also the first command emitted.
  EXPECT_EQ(std::get<canvas::DrawRect>(cmds[0].as_variant()), (canvas::DrawRect{Pt::zero(), Pt::zero(), pt(595), pt(40)}));
}

}  // namespace
