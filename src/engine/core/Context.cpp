#include "engine/core/Context.h"

#include <algorithm>

namespace engine {

namespace {

// The worlds' contexts alive on this thread, oldest first.
thread_local std::vector<Context*> tLive __attribute__((tls_model("initial-exec")));

}  // namespace

std::size_t detail::NextContextSlot() {
    static std::size_t next = 0;
    return next++;
}

std::size_t Context::NextActiveSlot() {
    static std::size_t next = 0;
    return next++;
}

Context::Context(World* world) : _world(world) {
    if (world == nullptr) {
        random.seed(std::random_device{}());
    } else {
        // What start-up code (or a test) set before the world existed carries over.
        const Context& process = Process();
        clock = process.clock;
        random = process.random;
        screenWidth = process.screenWidth;
        screenHeight = process.screenHeight;
        tLive.push_back(this);
        _newest = this;
    }
}

Context::~Context() {
    if (_world != nullptr) {
        if (auto it = std::find(tLive.rbegin(), tLive.rend(), this); it != tLive.rend()) {
            tLive.erase(std::next(it).base());
        }
        _newest = tLive.empty() ? nullptr : tLive.back();
    }
    // A scope left open on a context that goes would leave a dangling current one.
    if (_entered == this) {
        _entered = nullptr;
    }
}

Context& Context::Process() {
    static Context process;
    return process;
}

}  // namespace engine
