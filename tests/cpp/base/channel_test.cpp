// The bounded channel: order, back-pressure, closing from either side, many senders; and the duration text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "base/duration_text.h"

namespace {

using vellora::base::bounded_channel;

// Capacity 8 holds all six values, so no send blocks. The copy is gone before tx.close(), so the
// buffered 0 to 5 still come out in order, and only then does recv return nullopt, again on every
// later call.
TEST(Channel, DeliversInSendOrderAndClosesWhenTheLastSenderGoes) {
  auto [tx, rx] = bounded_channel<int>(8);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(tx.send(i));
  {
    auto copy = tx;  // a second sender
    EXPECT_TRUE(copy.send(5));
  }
  tx.close();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rx.recv(), i);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, CapacityBlocksTheSenderUntilTheReceiverTakesOne) {
  auto [tx, rx] = bounded_channel<int>(2);
  EXPECT_EQ(rx.capacity(), 2u);
  std::atomic<int> sent{0};
  // The producer takes tx by move, so once the thread ends no sender is left and the final recv
  // returns nullopt.
  std::thread producer([&, tx = std::move(tx)]() mutable {
    for (int i = 0; i < 3; ++i) {
      tx.send(i);
      sent.fetch_add(1);
    }
  });
  // Two fit; the third waits for room.
  while (sent.load() < 2) std::this_thread::yield();
  // The pause gives a third send that wrongly went through time to show up in the count before it
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sent.load(), 2);
  EXPECT_EQ(rx.recv(), 0);
  producer.join();
  EXPECT_EQ(sent.load(), 3);
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, DroppingTheReceiverReleasesBlockedSendersAndFailsLaterSends) {
  auto [tx, rx] = bounded_channel<std::unique_ptr<int>>(1);
  EXPECT_TRUE(tx.send(std::make_unique<int>(1)));
  std::atomic<bool> second_result{true};
  // The channel already holds one item, so this send waits until rx.close() releases it with
  // false.
  std::thread blocked([&, tx = tx]() mutable { second_result = tx.send(std::make_unique<int>(2)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rx.close();
  blocked.join();
  EXPECT_FALSE(second_result.load());
  EXPECT_FALSE(tx.send(std::make_unique<int>(3)));
}

TEST(Channel, ZeroCapacityMeansOne) {
  auto [tx, rx] = bounded_channel<int>(0);
  EXPECT_EQ(rx.capacity(), 1u);
  EXPECT_TRUE(tx.send(7));
  EXPECT_EQ(rx.recv(), 7);
}

TEST(Channel, ManySendersOneReceiverLoseNothing) {
  constexpr int kThreads = 8, kEach = 2000;
  // Each value t * 2000 + i carries its sender and position: 4005 is sender 2, message 5.
  auto [tx, rx] = bounded_channel<int>(4);
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([t, tx = tx]() mutable {
      for (int i = 0; i < kEach; ++i) tx.send(t * kEach + i);
    });
  }
  // Only this handle closes; the test needs the copies in the threads to keep sending, and recv
  // ends with nullopt once all of them are gone.
  tx.close();
  std::vector<int> seen(kThreads * kEach, 0);
  std::vector<int> last(kThreads, -1);
  while (auto v = rx.recv()) {
    ++seen[*v];
    // Each sender's messages keep their order.
    EXPECT_GT(*v % kEach, last[*v / kEach]);
    last[*v / kEach] = *v % kEach;
  }
  for (auto& s : senders) s.join();
  for (int c : seen) ASSERT_EQ(c, 1);
}

// The unit is chosen from the value before rounding, so 999999999 ns stays in ms as 1000.00ms;
// negative input prints as 0.00ns.
TEST(DurationText, LargestUnitWithTwoDecimals) {
  using std::chrono::nanoseconds;
  const struct {
    int64_t ns;
    const char* text;
  } cases[] = {
      {1250000000, "1.25s"},  {37500000, "37.50ms"},    {2000, "2.00\u00b5s"}, {0, "0.00ns"},
      {999, "999.00ns"},      {1000, "1.00\u00b5s"},    {1005, "1.01\u00b5s"}, {999999999, "1000.00ms"},
      {61234567890, "61.23s"}, {1000000, "1.00ms"},      {-5, "0.00ns"},
  };
  for (const auto& c : cases) EXPECT_EQ(vellora::base::duration_text(nanoseconds(c.ns)), c.text) << c.ns;
}

}  // namespace
