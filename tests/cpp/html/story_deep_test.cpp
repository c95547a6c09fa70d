// Hostile depth and concurrency: 100,000 nested divs become a story holding their text on the calling thread
// and on a pool worker, and one resolver serves several threads at once with identical results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pool.h"
#include "base/pool_worker.h"
#include "html/story_tools.h"

namespace vellora::html {
namespace {

// The texts of every paragraph in the story, in order, found without recursion.
std::vector<std::string> paragraph_texts(const Story& s) {
  std::vector<std::string> out;
  std::vector<const flowable::Flowable*> stack;
  for (auto it = s.rbegin(); it != s.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    const flowable::Flowable* f = stack.back();
    stack.pop_back();
    if (auto* p = testing::as<flowable::Paragraph>(*f)) {
      out.push_back(p->text());
    } else if (auto* c = testing::as<flowable::ContainerFlowable>(*f)) {
      for (size_t i = c->children.size(); i-- > 0;) stack.push_back(c->children[i]);
    } else if (auto* m = testing::as<flowable::MetaFlowable>(*f)) {
      stack.push_back(&m->inner());
    }
  }
  return out;
}

void deep_story() {
  const int levels = 100000;
  std::string html;
  html.reserve(levels * 5 + 16);
  for (int i = 0; i < levels; ++i) html += "<div>";
  html += "deep text";
  Story s = testing::story(html);
  EXPECT_EQ(paragraph_texts(s), std::vector<std::string>{"deep text"});
}

TEST(StoryDepthTest, HundredThousandNestedDivsOnTheCallingThread) { deep_story(); }

TEST(StoryDepthTest, HundredThousandNestedDivsOnAPoolWorker) {
  if (base::pool_concurrency() < 2) GTEST_SKIP() << "the pool has no worker besides the calling thread";
  EXPECT_TRUE(testing_support::run_on_pool_worker([] { deep_story(); }));
}

TEST(StoryDepthTest, DeepInlineAndBlockMixKeepsAllText) {
  // Spans and divs alternate 2,000 levels deep, with text at every level.
  std::string html;
  std::vector<std::string> want;
  for (int i = 0; i < 2000; ++i) {
    html += (i % 2 ? "<span>" : "<div>");
    html += "t" + std::to_string(i) + " ";
  }
  Story s = testing::story(html);
  std::string all;
  for (const std::string& t : paragraph_texts(s)) all += t + " ";
  for (int i = 0; i < 2000; ++i) EXPECT_NE(all.find("t" + std::to_string(i) + " "), std::string::npos) << i;
}

TEST(StoryThreadsTest, OneResolverManyThreadsSameStories) {
  style::StyleResolver r = testing::resolver(
      "p + p { text-transform: uppercase } .c::before { content: 'g' } div { padding: 2pt }");
  std::string html;
  for (int i = 0; i < 200; ++i) {
    html += "<div class=c><p>a" + std::to_string(i) + "</p><p>b</p><span style='display:inline-block'>s</span></div>";
  }
  auto convert = [&] {
    Story s = html_to_story_with_resolver_and_fonts_and_report(html, r, nullptr, nullptr, nullptr, false, false,
                                                               std::nullopt, std::nullopt)
                  .value();
    return testing::dump(s);
  };
  const std::string expected = convert();
  std::vector<std::string> results = base::parallel_map<std::string>(16, [&](std::size_t) { return convert(); });
  for (const std::string& got : results) EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vellora::html
