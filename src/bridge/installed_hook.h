// A function slot that the client fills at start-up and the catalogues call through.
//
// The catalogues' entries point at stable hook functions (a wield animation, an entity renderer) so
// that the server, the tools and the tests can link the catalogue without any drawing code. Each
// hook forwards to whatever the client installed in its slot, or does nothing while the slot is
// empty. The slot is atomic: it may be filled on one thread and called on another.
#pragma once

#include <atomic>

namespace zven {

template <class Function>
class installed_hook;

template <class... Args>
class installed_hook<void (*)(Args...)> {
public:
    using function_type = void (*)(Args...);

    void install(function_type function) noexcept { function_.store(function, std::memory_order_release); }

    void operator()(Args... args) const {
        if (function_type function = function_.load(std::memory_order_acquire)) function(args...);
    }

private:
    std::atomic<function_type> function_{nullptr};
};

}  // namespace zven
