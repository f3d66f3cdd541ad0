// A list that keeps the first entries noted, up to its limit, in the order noted, and
// counts every entry noted, kept or not. Its room is taken when it is made (and when it
// is copied), so noting an entry never allocates: a walk may note one at any address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename Entry>
class BoundedList {
 public:
  BoundedList() = default;
  explicit BoundedList(size_t limit) : limit_(limit) { entries_.reserve(limit); }
  BoundedList(const BoundedList& other) : limit_(other.limit_), noted_(other.noted_) {
    entries_.reserve(limit_);
    entries_.assign(other.entries_.begin(), other.entries_.end());
  }
  BoundedList& operator=(const BoundedList& other) {
    BoundedList copy(other);
    *this = std::move(copy);
    return *this;
  }
  BoundedList(BoundedList&&) noexcept = default;
  BoundedList& operator=(BoundedList&&) noexcept = default;
  ~BoundedList() = default;

  // Counts entry, and keeps it while the list has room.
  void Note(const Entry& entry) {
    ++noted_;
    if (entries_.size() < limit_) entries_.push_back(entry);
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& operator[](size_t index) const { return entries_[index]; }
  const Entry& back() const { return entries_.back(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  size_t Limit() const { return limit_; }
  // Every entry noted, those beyond the limit too.
  int64_t Noted() const { return noted_; }
  // The entries noted but not kept.
  int64_t NotKept() const { return noted_ - static_cast<int64_t>(entries_.size()); }

 private:
  size_t limit_ = 0;
  int64_t noted_ = 0;
  std::vector<Entry> entries_;
};
