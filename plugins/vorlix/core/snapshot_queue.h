// A bounded lock-free hand-off of whole values from one producer thread to one
// consumer thread, capacity 2: a push never waits and, when two values are
// already waiting, discards the oldest of them; a pop never waits either.
//
// Four slots change hands through one atomic state word: the producer owns one
// slot it writes into, up to two slots wait in order, and the consumer owns the
// slot it last took. A slot is only ever written by its owner, so a value is
// never read while it is being written (no torn value), and ownership passes
// with release/acquire on the state word. Both sides only retry a
// compare-exchange that the other side's single step made fail.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

namespace vorlix {

template <class T>
class DropOldestQueue {
  static_assert(std::is_trivially_copyable_v<T>, "values are handed over by copy");

 public:
  static constexpr std::uint32_t capacity = 2;

  DropOldestQueue() : slots_(std::make_unique<std::array<T, slot_count>>()) {}
  DropOldestQueue(const DropOldestQueue&) = delete;
  DropOldestQueue& operator=(const DropOldestQueue&) = delete;

  // Producer side. Never waits and never allocates.
  void push(const T& value) noexcept {
    std::uint32_t state = state_.load(std::memory_order_relaxed);
    (*slots_)[write_slot(state)] = value;
    for (;;) {
      const std::uint32_t w = write_slot(state);
      const std::uint32_t n = count(state);
      std::uint32_t next;
      if (n == capacity) {
        // The oldest waiting slot is dropped and becomes the next write slot.
        next = pack(queued(state, 1), w, 2, queued(state, 0), reading(state), has_reading(state));
      } else {
        const std::uint32_t q0 = n == 0 ? w : queued(state, 0);
        const std::uint32_t q1 = n == 0 ? 0 : w;
        next = pack(q0, q1, n + 1, free_slot(state, w), reading(state), has_reading(state));
      }
      if (state_.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        pushed_.fetch_add(1, std::memory_order_release);
        return;
      }
      // The consumer took a value meanwhile; the write slot is still ours.
    }
  }

  // Consumer side: the oldest waiting value, or nothing. Never waits.
  [[nodiscard]] std::optional<T> try_pop() noexcept {
    std::uint32_t state = state_.load(std::memory_order_acquire);
    for (;;) {
      const std::uint32_t n = count(state);
      if (n == 0) return std::nullopt;
      const std::uint32_t taken = queued(state, 0);
      const std::uint32_t next = pack(queued(state, 1), 0, n - 1, write_slot(state), taken, true);
      if (state_.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire))
        return (*slots_)[taken];
    }
  }

  // Values waiting now; exact only when neither side is running.
  [[nodiscard]] std::uint32_t size() const noexcept { return count(state_.load(std::memory_order_acquire)); }

  // Values pushed so far, dropped ones included; any thread, never waits. A
  // reader that sees the count move on can pop the value that moved it.
  [[nodiscard]] std::uint64_t pushed() const noexcept { return pushed_.load(std::memory_order_acquire); }

 private:
  static constexpr std::uint32_t slot_count = capacity + 2;

  // State word: bits 0-1 oldest waiting slot, 2-3 second waiting slot, 4-5
  // waiting count, 6-7 the producer's write slot, 8-9 the consumer's slot,
  // bit 10 set once the consumer holds a slot.
  static constexpr std::uint32_t pack(std::uint32_t q0, std::uint32_t q1, std::uint32_t n, std::uint32_t w,
                                      std::uint32_t r, bool has_r) noexcept {
    return q0 | (q1 << 2) | (n << 4) | (w << 6) | (r << 8) | (std::uint32_t{has_r} << 10);
  }
  static constexpr std::uint32_t queued(std::uint32_t s, std::uint32_t i) noexcept { return (s >> (2 * i)) & 3u; }
  static constexpr std::uint32_t count(std::uint32_t s) noexcept { return (s >> 4) & 3u; }
  static constexpr std::uint32_t write_slot(std::uint32_t s) noexcept { return (s >> 6) & 3u; }
  static constexpr std::uint32_t reading(std::uint32_t s) noexcept { return (s >> 8) & 3u; }
  static constexpr bool has_reading(std::uint32_t s) noexcept { return ((s >> 10) & 1u) != 0; }

  // A slot that is neither waiting, nor the consumer's, nor the one just written.
  static constexpr std::uint32_t free_slot(std::uint32_t s, std::uint32_t just_written) noexcept {
    bool used[slot_count] = {};
    used[just_written] = true;
    for (std::uint32_t i = 0; i < count(s); ++i) used[queued(s, i)] = true;
    if (has_reading(s)) used[reading(s)] = true;
    for (std::uint32_t i = 0; i < slot_count; ++i)
      if (!used[i]) return i;
    return just_written;  // unreachable: at most three of the four slots are taken
  }

  std::unique_ptr<std::array<T, slot_count>> slots_;
  std::atomic<std::uint32_t> state_{0};  // nothing waiting, write slot 0, consumer holds none
  std::atomic<std::uint64_t> pushed_{0};
};

}  // namespace vorlix
