// A step that reaches outside the program (the shell, a message box, where
// the version block is read from, how Windows asked to show the window).
// Tests put a function of their own in its place; without one, the real
// step runs.
#pragma once

#include <functional>
#include <utility>

namespace hm {

template <class Signature>
class Seam;

template <class R, class... Args>
class Seam<R(Args...)> {
  public:
    explicit Seam(R (*real)(Args...)) : real_(real) {}

    R operator()(Args... args) const {
        if (replacement_)
            return replacement_(std::forward<Args>(args)...);
        return real_(std::forward<Args>(args)...);
    }
    // An empty function puts the real step back.
    void Replace(std::function<R(Args...)> replacement) { replacement_ = std::move(replacement); }

  private:
    R (*real_)(Args...);
    std::function<R(Args...)> replacement_;
};

}  // namespace hm
