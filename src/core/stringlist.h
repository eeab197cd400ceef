// An ordered list of strings that keeps the order of Add and never sorts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class TStringList {
  public:
    // Keeps the storage, so that refilling the list allocates little.
    void Clear() {
        entries_.clear();
        own_.clear();
        shared_.reset();
    }
    int Add(std::u16string_view s) {
        if (s.size() > kLengthMask || own_.size() > UINT32_MAX - s.size())
            throw std::length_error("TStringList string too long");
        entries_.push_back(
            {static_cast<uint32_t>(own_.size()), static_cast<uint32_t>(s.size()) | kOwn});
        own_.append(s);
        return Count() - 1;
    }
    int Count() const { return static_cast<int>(entries_.size()); }
    std::u16string_view operator[](int index) const {
        if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
            throw std::out_of_range("TStringList index out of range");
        }
        return At(static_cast<size_t>(index));
    }
    std::u16string_view Strings(int index) const { return (*this)[index]; }

    // A reader's strings are taken as places in its text, which the list
    // keeps alive: a section of 100,000 short names then costs the list 8
    // bytes a name, not a copy of each. One text at a time; Clear lets go.
    void ShareText(std::shared_ptr<const std::u16string> text) {
        if (shared_ && shared_ != text && !entries_.empty())
            throw std::logic_error("TStringList shares one text at a time");
        shared_ = std::move(text);
    }
    int AddShared(size_t offset, size_t length) {
        if (!shared_ || offset > shared_->size() || length > shared_->size() - offset ||
            length > kLengthMask)
            throw std::out_of_range("TStringList shared string outside its text");
        entries_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(length)});
        return Count() - 1;
    }
    void Reserve(size_t count) { entries_.reserve(count); }

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::u16string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::u16string_view;

        const_iterator() = default;
        std::u16string_view operator*() const { return list_->At(index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

      private:
        friend class TStringList;
        const_iterator(const TStringList* list, size_t index) : list_(list), index_(index) {}
        const TStringList* list_ = nullptr;
        size_t index_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, entries_.size()}; }

  private:
    static constexpr uint32_t kOwn = uint32_t{1} << 31;
    static constexpr uint32_t kLengthMask = kOwn - 1;
    // Where a string lies: in the list's own storage, or in the shared text.
    struct Entry {
        uint32_t offset;
        uint32_t length;  // kOwn set: in own_
    };
    std::u16string_view At(size_t index) const {
        const Entry& e = entries_[index];
        const std::u16string& text = (e.length & kOwn) ? own_ : *shared_;
        return std::u16string_view(text).substr(e.offset, e.length & kLengthMask);
    }

    std::vector<Entry> entries_;
    std::u16string own_;
    std::shared_ptr<const std::u16string> shared_;
};

}  // namespace hm
