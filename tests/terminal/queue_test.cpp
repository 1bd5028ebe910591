/*
 * Tests t_Queue, which takes an external atomic flag at construction and keeps it true exactly
 * while events are queued. One test streams events from a producer thread to a consumer and checks
 * that they arrive in order and that the flag is clear once the queue is drained. The other test
 * checks that takeFirst removes the oldest matching event and leaves the rest in order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "terminal/events.h"

namespace {

// A producer and a consumer on different threads: every event arrives once,
// in order, and the flag agrees with the queue when it is drained.
TEST(EventQueue, ProducerAndConsumerOnDifferentThreads) {
  std::atomic<bool> available{false};
  t_Queue<t_Event> queue(available);
  constexpr Int kEvents = 20000;
  std::thread producer([&] {
    for (Int i = 0; i < kEvents; ++i) {
      t_Event event;
      event.Kind = t_KindKey;
      event.Value = i;
      queue.append(event);
    }
  });
  Int expected = 0;
  t_Event taken;
  while (expected < kEvents) {
    // The consumer polls the flag before taking; when the flag is set but takeOldest returns
    // false, it simply loops again.
    if (!available.load()) continue;
    if (queue.takeOldest(taken)) {
      ASSERT_EQ(taken.Value, expected);
      ++expected;
    }
  }
  producer.join();
  EXPECT_FALSE(queue.takeOldest(taken));
  EXPECT_FALSE(available.load());
}

TEST(EventQueue, TakeFirstLeavesOtherEventsInOrder) {
  std::atomic<bool> available{false};
  t_Queue<t_Event> queue(available);
  for (const uint8_t window : {uint8_t{1}, uint8_t{0}, uint8_t{1}}) {
    t_Event event;
    event.Window = window;
    // Values encode window times ten plus position, giving 10, 1 and 12, so each taken value
    // identifies its event.
    event.Value = window * 10 + static_cast<Int>(queue.size());
    queue.append(event);
  }
  t_Event taken;
  ASSERT_TRUE(queue.takeFirst([](const t_Event& e) { return e.Window == 0; }, taken));
  EXPECT_EQ(taken.Value, 1);
  EXPECT_FALSE(queue.takeFirst([](const t_Event& e) { return e.Window == 5; }, taken));
  ASSERT_TRUE(queue.takeOldest(taken));
  EXPECT_EQ(taken.Value, 10);
  EXPECT_TRUE(available.load());
  ASSERT_TRUE(queue.takeOldest(taken));
  EXPECT_EQ(taken.Value, 12);
  EXPECT_FALSE(available.load());
}

}  // namespace
