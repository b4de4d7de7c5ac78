// The time line of one machine in a run session: snapshots of its track
// (the machine's state and the session's book of calls, lines and output)
// taken every `interval` ticks. A snapshot keeps the state without its
// memory; the memory is kept in pages shared with the previous snapshot
// wherever they are the same, and all-zero pages share one page. When the
// snapshots hold more bytes than the cap, every other one is dropped and
// the interval doubles, so the history stays bounded for any run.
//
// Bytes are counted as allocated: the snapshot table by its capacity, each
// state's heap parts by their capacities, each distinct page once.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machines/icode_machine.h"
#include "machines/t3.h"

namespace machines {

// One active call as the session records it when the call is executed.
struct RawFrame {
    std::int32_t callee_pc = 0;    // the pc the call went to
    std::int32_t return_pc = 0;    // the pc where the caller goes on
    std::int32_t bp = 0;           // bp when the call was made
    std::int32_t caller_line = 0;  // the caller's last line, given back on return
};

// The session's part of a machine's state.
struct Book {
    std::uint64_t tick = 0;
    std::size_t out_len = 0;     // how much of the run's output has been printed
    std::int32_t last_line = 0;  // last source line executed in the current call
    std::vector<RawFrame> frames;
};

constexpr std::size_t PAGE_WORDS = 256;  // 1 KB
using Page = std::array<std::int32_t, PAGE_WORDS>;
using PageRef = std::shared_ptr<const Page>;
// What a shared page costs beside its words: the shared count's block.
constexpr std::size_t PAGE_OVERHEAD = 32;

inline std::size_t string_heap_bytes(const std::string& s) {
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

// The heap bytes of a state apart from its memory.
inline std::size_t heap_bytes(const T3State& s) {
    return string_heap_bytes(s.output) + string_heap_bytes(s.error);
}
inline std::size_t heap_bytes(const IcodeState& s) {
    return string_heap_bytes(s.output) + string_heap_bytes(s.error) +
           s.stack_words.capacity() * sizeof(std::int32_t) + s.frame_rows.capacity() * sizeof(IcodeFrame);
}

template <class State>
class Timeline {
public:
    struct Snapshot {
        State state;                 // its memory empty: `pages` hold it
        Book book;
        std::vector<PageRef> pages;
        std::size_t own_bytes = 0;   // the heap parts of state, book and page table
    };

    Timeline(std::uint64_t interval, std::size_t cap)
        : first_interval_(std::max<std::uint64_t>(interval, 1)), interval_(first_interval_), cap_(cap) {}

    void set_interval(std::uint64_t interval) { first_interval_ = std::max<std::uint64_t>(interval, 1); }
    void set_cap(std::size_t cap) { cap_ = cap; }
    std::uint64_t interval() const { return interval_; }
    std::size_t count() const { return snaps_.size(); }
    std::size_t bytes() const { return snaps_.capacity() * sizeof(Snapshot) + own_bytes_ + page_bytes_; }
    std::uint64_t last_tick() const { return snaps_.empty() ? 0 : snaps_.back().book.tick; }

    // Drops every snapshot and starts again at the first interval.
    void clear() {
        snaps_.clear();
        snaps_.shrink_to_fit();
        zero_.reset();
        own_bytes_ = 0;
        page_bytes_ = 0;
        interval_ = first_interval_;
        next_due_ = 0;
    }

    // True when a snapshot belongs at this tick and none is there yet
    // (ticks go forward one at a time, so none is passed over).
    bool due(std::uint64_t tick) const { return tick >= next_due_ && (tick == 0 || !snaps_.empty()); }
    // The tick of the next snapshot to take (0 before the first).
    std::uint64_t next_due() const { return snaps_.empty() ? 0 : next_due_; }

    // Takes a snapshot of the live state (its memory is lent and given back).
    void take(State& live, const Book& book) {
        Snapshot snap{without_memory(live), book, pages_of(live.memory), 0};
        snap.own_bytes = heap_bytes(snap.state) + snap.book.frames.capacity() * sizeof(RawFrame) +
                         snap.pages.capacity() * sizeof(PageRef);
        own_bytes_ += snap.own_bytes;
        snaps_.push_back(std::move(snap));
        while (bytes() > cap_ && snaps_.size() > 2) thin();
        next_due_ = (last_tick() / interval_ + 1) * interval_;
    }

    // The latest snapshot at or before `tick` (there is always one at 0
    // once the first was taken).
    const Snapshot& at_or_before(std::uint64_t tick) const {
        auto it = std::upper_bound(snaps_.begin(), snaps_.end(), tick,
                                   [](std::uint64_t t, const Snapshot& s) { return t < s.book.tick; });
        return it == snaps_.begin() ? snaps_.front() : *(it - 1);
    }
    // The tick of the snapshot after the one at `tick`, or `fallback`.
    std::uint64_t next_after(std::uint64_t tick, std::uint64_t fallback) const {
        auto it = std::upper_bound(snaps_.begin(), snaps_.end(), tick,
                                   [](std::uint64_t t, const Snapshot& s) { return t < s.book.tick; });
        return it == snaps_.end() ? fallback : it->book.tick;
    }

    // Puts the snapshot back into the live state, which keeps its memory.
    static void restore(const Snapshot& snap, State& live, Book& book) {
        std::vector<std::int32_t> memory;
        memory.swap(live.memory);
        live = snap.state;
        memory.swap(live.memory);
        for (std::size_t k = 0; k < snap.pages.size(); ++k) {
            const std::size_t at = k * PAGE_WORDS;
            if (at + PAGE_WORDS <= live.memory.size())
                std::memcpy(live.memory.data() + at, snap.pages[k]->data(), sizeof(Page));
        }
        book = snap.book;
    }

private:
    static State without_memory(State& live) {
        std::vector<std::int32_t> memory;
        memory.swap(live.memory);
        State copy(live);  // a copy-constructed vector holds only its size
        memory.swap(live.memory);
        return copy;
    }

    PageRef new_page(const std::int32_t* words) {
        auto page = std::make_shared<Page>();
        std::memcpy(page->data(), words, sizeof(Page));
        page_bytes_ += sizeof(Page) + PAGE_OVERHEAD;
        return page;
    }

    std::vector<PageRef> pages_of(const std::vector<std::int32_t>& memory) {
        const std::size_t count = memory.size() / PAGE_WORDS;
        const std::vector<PageRef>* last = snaps_.empty() ? nullptr : &snaps_.back().pages;
        if (!zero_) zero_ = new_page(Page{}.data());
        std::vector<PageRef> pages;
        pages.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::int32_t* live = memory.data() + k * PAGE_WORDS;
            if (last && k < last->size() && std::memcmp((*last)[k]->data(), live, sizeof(Page)) == 0)
                pages.push_back((*last)[k]);
            else if (std::memcmp(zero_->data(), live, sizeof(Page)) == 0)
                pages.push_back(zero_);
            else
                pages.push_back(new_page(live));
        }
        return pages;
    }

    // Doubles the interval and drops the snapshots off its multiples.
    void thin() {
        interval_ *= 2;
        std::vector<Snapshot> kept;
        kept.reserve(snaps_.size() / 2 + 1);
        for (Snapshot& s : snaps_) {
            if (s.book.tick % interval_ == 0) kept.push_back(std::move(s));
            else drop(s);
        }
        snaps_.swap(kept);
    }

    void drop(Snapshot& s) {
        own_bytes_ -= s.own_bytes;
        for (PageRef& page : s.pages) {
            if (page.use_count() == 1) page_bytes_ -= sizeof(Page) + PAGE_OVERHEAD;
            page.reset();
        }
    }

    std::vector<Snapshot> snaps_;
    PageRef zero_;  // counted in page_bytes_ from the first snapshot on
    std::uint64_t first_interval_;
    std::uint64_t interval_;
    std::size_t cap_;
    std::size_t own_bytes_ = 0;
    std::size_t page_bytes_ = 0;
    std::uint64_t next_due_ = 0;  // 0 while there is no snapshot
};

}  // namespace machines
