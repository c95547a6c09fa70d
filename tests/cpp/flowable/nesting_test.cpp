// Deeply nested boxes: the deepest wrapper chain (metadata, positioned, container, flex) 256 levels deep lays out,
// splits and draws on a pool worker's stack; nesting past the cap stops short instead of overflowing the stack.
#include "flowable/nesting.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "base/pool.h"
#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;

// One level: meta( positioned( container( flex( next ) ) ) ); the innermost box is a splittable 10 x 1000 box.
BoxedFlowable chain(int levels, bool absolute) {
  auto leaf = TestBox::make("leaf", 10, 1000);
  leaf->splittable = true;
  BoxedFlowable inner = std::move(leaf);
  for (int i = 0; i < levels; ++i) {
    FlexFlowable flex;
    flex.items.push_back(FlexItem(std::move(inner), 0.0f, 1.0f, std::nullopt, std::nullopt));
    flex.direction = style::FlexDirectionMode::Column;
    std::vector<BoxedFlowable> kids;
    kids.push_back(std::make_unique<FlexFlowable>(std::move(flex)));
    ContainerFlowable box = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
    const LengthSpec half = LengthSpec::Points(pt(0.5));
    box.sides.edit().padding = BoxEdges{half, half, half, half};
    box.background_color = types::Color{0.5f, 0.5f, 0.5f};
    box.establishes_containing_block = true;
    BoxedFlowable positioned;
    if (absolute && i % 2 == 1) {
      auto a = std::make_unique<AbsolutePositionedFlowable>();
      a->inner = std::make_unique<ContainerFlowable>(std::move(box));
      a->left = LengthSpec::Points(pt(1));
      positioned = std::move(a);
    } else {
      auto r = std::make_unique<RelativePositionedFlowable>();
      r->inner = std::make_unique<ContainerFlowable>(std::move(box));
      r->top = LengthSpec::Points(pt(1));
      positioned = std::move(r);
    }
    inner = std::make_unique<MetaFlowable>(std::move(positioned), MetadataPairs{{"vlr.owner.id", std::to_string(i)}});
  }
  return inner;
}

// Wraps, splits and draws; answers the number of leaf draws. Absolute boxes take no room, so a chain holding them
// is neither tall nor cut.
size_t walk(const Flowable& root, bool absolute) {
  const WrapSize size = root.wrap(pt(5000), kUnboundedHeight);
  EXPECT_EQ(size.second > pt(1000), !absolute);
  auto parts = root.split(pt(5000), pt(800));
  EXPECT_EQ(parts.has_value(), !absolute);
  canvas::Canvas cv(pt(6000), pt(8000));
  root.draw(cv, pt(0), pt(0), pt(5000), kUnboundedHeight);
  if (parts) parts->first->draw(cv, pt(0), pt(0), pt(5000), pt(800));
  EXPECT_TRUE(cv.containing_blocks.empty());
  EXPECT_EQ(cv.saved_state_depth(), 0u);
  return testing::drawn(cv.commands).size();
}

TEST(DeepNesting, TheDeepestWrapperChainFitsAPoolWorker) {
  for (bool absolute : {false, true}) {
    const BoxedFlowable root = chain(256, absolute);
    const auto main_id = std::this_thread::get_id();
    std::atomic<int> on_worker{0};
    std::atomic<int> failures{0};
    base::parallel_for(16, [&](size_t) {
      if (std::this_thread::get_id() == main_id) {
        // Keep the calling thread busy so that the workers take the other indices.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
      }
      BoxedFlowable copy = root->clone_box();
      if (walk(*copy, absolute) != (absolute ? 1u : 2u)) ++failures;  // the whole box and the head of a split
      ++on_worker;
    });
    EXPECT_EQ(failures.load(), 0);
    if (base::pool_concurrency() > 1) {
      EXPECT_GT(on_worker.load(), 0);
    }
    EXPECT_EQ(walk(*root, absolute), absolute ? 1u : 2u);
  }
}

TEST(DeepNesting, JustBelowTheCapFitsAPoolWorkerToo) {
  // 500 levels count 2,000 boxes on the way down (metadata, positioned, container, flex): everything is still
  // laid out and drawn.
  const BoxedFlowable root = chain(500, false);
  const auto main_id = std::this_thread::get_id();
  std::atomic<int> on_worker{0};
  std::atomic<int> failures{0};
  base::parallel_for(8, [&](size_t) {
    if (std::this_thread::get_id() == main_id) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return;
    }
    if (walk(*root->clone_box(), false) != 2) ++failures;
    ++on_worker;
  });
  EXPECT_EQ(failures.load(), 0);
  if (base::pool_concurrency() > 1) {
    EXPECT_GT(on_worker.load(), 0);
  }
}

TEST(DeepNesting, PastTheCapBoxesStopShort) {
  // Each level counts four boxes; this goes far past the cap.
  const BoxedFlowable root = chain(3000, false);
  canvas::Canvas cv(pt(6000), pt(8000));
  root->draw(cv, pt(0), pt(0), pt(5000), kUnboundedHeight);
  EXPECT_TRUE(testing::drawn(cv.commands).empty());  // the leaf lies past the cap
  EXPECT_EQ(cv.saved_state_depth(), 0u);
  (void)root->wrap(pt(5000), kUnboundedHeight);
  (void)root->split(pt(5000), pt(500));
  (void)root->intrinsic_width();
}

// Runs `body` on a thread of its own with a stack of the given size; false when no such thread could start.
bool run_with_stack(size_t bytes, std::function<void()> body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool started = pthread_create(&thread, &attr, entry, &body) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}

TEST(DeepNesting, ASmallStackStopsShortInsteadOfOverflowing) {
  // Within the cap, but deeper than 512 KiB of stack holds: the boxes past the headroom lay out empty.
  const BoxedFlowable root = chain(500, false);
  size_t leaves = 99;
  size_t depth_after = 99;
  ASSERT_TRUE(run_with_stack(size_t{512} << 10, [&] {
    canvas::Canvas cv(pt(6000), pt(8000));
    const BoxedFlowable copy = root->clone_box();
    (void)copy->wrap(pt(5000), kUnboundedHeight);
    (void)copy->split(pt(5000), pt(800));
    copy->draw(cv, pt(0), pt(0), pt(5000), kUnboundedHeight);
    leaves = testing::drawn(cv.commands).size();
    depth_after = cv.saved_state_depth();
  }));
  EXPECT_EQ(leaves, 0u);
  EXPECT_EQ(depth_after, 0u);
  // A like tree on a full stack draws its leaf (clones share layout caches, hence a new one): what was cut was
  // the thread's, not the tree's.
  EXPECT_EQ(walk(*chain(500, false), false), 2u);
}

}  // namespace
}  // namespace vellora::flowable
