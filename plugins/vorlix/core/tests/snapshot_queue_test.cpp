#include "vorlix/core/snapshot_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorlix {
namespace {

// A value whose every word carries its sequence number, so a torn copy shows.
struct Stamped {
  std::array<std::uint64_t, 512> words{};
  static Stamped make(std::uint64_t seq) {
    Stamped s;
    s.words.fill(seq);
    return s;
  }
  bool whole() const {
    for (auto w : words)
      if (w != words[0]) return false;
    return true;
  }
};

TEST(SnapshotQueueOrder, KeepsTheTwoNewestInOrder) {
  DropOldestQueue<Stamped> q;
  EXPECT_FALSE(q.try_pop());
  for (std::uint64_t i = 1; i <= 5; ++i) q.push(Stamped::make(i));
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q.pushed(), 5u) << "dropped values count as pushed";
  EXPECT_EQ(q.try_pop()->words[0], 4u);
  q.push(Stamped::make(6));
  q.push(Stamped::make(7));  // drops 5
  EXPECT_EQ(q.try_pop()->words[0], 6u);
  EXPECT_EQ(q.try_pop()->words[0], 7u);
  EXPECT_FALSE(q.try_pop());
  EXPECT_EQ(q.pushed(), 7u) << "pops leave the count";
}

TEST(SnapshotQueueThreads, NeverTearsAndKeepsOrderUnderContention) {
  DropOldestQueue<Stamped> q;
  constexpr std::uint64_t pushes = 200000;
  // The producer starts once the consumer runs and stops only after the
  // consumer took something, however the scheduler shares the cores.
  std::atomic<bool> consuming{false};
  std::atomic<std::uint64_t> taken{0};
  std::atomic<bool> done{false};
  std::thread producer([&] {
    while (!consuming.load()) std::this_thread::yield();
    for (std::uint64_t i = 1; i <= pushes; ++i) q.push(Stamped::make(i));
    while (taken.load() == 0) std::this_thread::yield();
    done.store(true, std::memory_order_release);
  });

  std::uint64_t last = 0;
  std::uint64_t popped = 0;
  bool torn = false;
  bool out_of_order = false;
  auto drain = [&] {
    while (auto v = q.try_pop()) {
      torn |= !v->whole();
      out_of_order |= v->words[0] <= last;
      last = v->words[0];
      ++popped;
    }
    taken.store(popped);
  };
  consuming = true;
  while (!done.load(std::memory_order_acquire)) drain();
  producer.join();

  // After the producer stops, at most the two newest remain.
  std::vector<std::uint64_t> left;
  while (auto v = q.try_pop()) left.push_back(v->words[0]);
  ASSERT_LE(left.size(), 2u);
  for (auto seq : left) {
    EXPECT_GT(seq, last);
    last = seq;
  }
  if (!left.empty()) {
    EXPECT_EQ(left.back(), pushes);
  }
  EXPECT_FALSE(torn);
  EXPECT_FALSE(out_of_order);
  EXPECT_GT(popped, 0u);
}

}  // namespace
}  // namespace vorlix
