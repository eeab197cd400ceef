// An ordered list of strings that keeps the order of Add and never sorts.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class TStringList {
  public:
    // Keeps the strings' storage, so that refilling the list allocates little.
    void Clear() { count_ = 0; }
    int Add(std::u16string_view s) {
        if (count_ < items_.size()) {
            items_[count_].assign(s);
        } else {
            items_.emplace_back(s);
        }
        return static_cast<int>(count_++);
    }
    int Count() const { return static_cast<int>(count_); }
    const std::u16string& operator[](int index) const {
        if (index < 0 || static_cast<size_t>(index) >= count_) {
            throw std::out_of_range("TStringList index out of range");
        }
        return items_[static_cast<size_t>(index)];
    }
    const std::u16string& Strings(int index) const { return (*this)[index]; }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.begin() + static_cast<std::ptrdiff_t>(count_); }

  private:
    std::vector<std::u16string> items_;
    size_t count_ = 0;
};

}  // namespace hm
