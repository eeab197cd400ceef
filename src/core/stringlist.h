// An ordered list of strings that keeps the order of Add and never sorts.
#pragma once

#include <string>
#include <vector>

namespace hm {

class TStringList {
public:
    void Clear() { items_.clear(); }
    int Add(std::u16string s) {
        items_.push_back(std::move(s));
        return static_cast<int>(items_.size()) - 1;
    }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::u16string& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
    const std::u16string& Strings(int index) const { return (*this)[index]; }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::u16string> items_;
};

}  // namespace hm
