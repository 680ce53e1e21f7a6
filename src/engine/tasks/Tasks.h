// Timed tasks: C++20 coroutines that run across frames, owned by the scheduler and keyed by
// their owner's handle.
//
//     engine::Task Blink(engine::Ref<Lamp> self) {   // or a member: Task Lamp::Blink()
//         for (;;) {
//             co_await engine::Seconds(0.5f);         // game seconds
//             if (auto* lamp = self.get()) lamp->Toggle();
//         }
//     }
//     lamp->StartTask(Blink(lamp));                  // Component::StartTask
//
// Rules:
// - A task's body first runs in the task step after it was started (a task started during
//   the task step therefore first runs in the next frame's step).
// - Before every resume the scheduler checks that the owner still exists and is active in the
//   hierarchy; when it is not, the task is cancelled (its frame destroyed, locals unwound).
// - Awaitables: NextFrame() (next task step), Seconds(s) (first step at which the game clock
//   reached now + s; never the same step), Until(pred) (first step at which pred() is true;
//   no wait when it already is).
// - Delayed calls run a function once after a delay, optionally under a name that can be
//   cancelled and queried ("is a call by this name pending").
// - Hold handles, not pointers, across co_await: the world may change between resumes.
//
// Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

// What a suspended task waits for.
enum class TaskWait : std::uint8_t { NextStep, Time, Condition };

class Task {
public:
    struct promise_type {
        TaskWait wait = TaskWait::NextStep;
        float resumeTime = 0.0f;
        std::function<bool()> condition;

        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : _h(other._h) { other._h = {}; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool valid() const { return static_cast<bool>(_h); }
    // Hands the coroutine frame over (to the scheduler).
    Handle Release() {
        Handle h = _h;
        _h = {};
        return h;
    }

private:
    explicit Task(Handle h) : _h(h) {}
    Handle _h;
};

// co_await NextFrame(): resume at the next task step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept { h.promise().wait = TaskWait::NextStep; }
    void await_resume() const noexcept {}
};

// co_await Seconds(s): resume at the first task step whose game time is at least now + s.
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await Until(pred): resume at the first task step at which pred() is true.
struct Until {
    std::function<bool()> predicate;
    explicit Until(std::function<bool()> pred) : predicate(std::move(pred)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Task::Handle h) {
        h.promise().wait = TaskWait::Condition;
        h.promise().condition = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

// Identifies one started task or delayed call; 0 is none.
struct TaskId {
    std::uint32_t value = 0;
    friend bool operator==(TaskId a, TaskId b) = default;
};

class TaskScheduler {
public:
    // Answers whether a task's owner still exists and is active. Without one the scheduler asks
    // Object::IsActive (live, active in a world, not being destroyed). A null owner is always
    // live.
    using OwnerCheck = bool (*)(Handle owner, void* context);

    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;
    ~TaskScheduler();

    void SetOwnerCheck(OwnerCheck check, void* context) {
        _check = check;
        _checkContext = context;
    }
    // The registry most owners live in (the world's): checked directly, without the
    // directory look-up, as the step walks thousands of owners a frame.
    void SetOwnerRegistry(const ObjectRegistry* registry) { _registry = registry; }

    // Starts a task under an owner (and optionally a name); it first runs in the next step.
    TaskId Start(Handle owner, Task task, std::string name = {});
    // Runs `call` once at the first step whose game time is at least now + delay.
    TaskId Call(Handle owner, std::string name, float delay, std::function<void()> call);

    // Stopping never runs any more of the task; its frame is destroyed at once (or right
    // after the step when the task stops itself).
    void Stop(TaskId id);
    // Stops every task and delayed call of the owner with that name; returns how many.
    std::size_t Stop(Handle owner, std::string_view name);
    std::size_t StopAll(Handle owner);
    void Clear();

    bool IsRunning(TaskId id) const;
    // Whether the owner has a task or delayed call of that name that has not finished.
    bool IsPending(Handle owner, std::string_view name) const;
    bool IsPending(Handle owner) const;
    std::size_t count() const { return _live; }

    // One task step: resumes every task whose wait is over (game time from Clock::time()).
    void Step();

private:
    // Small and flat: the step walks thousands of these every frame.
    struct Entry {
        Task::Handle coroutine;                       // a task, or
        std::unique_ptr<std::function<void()>> call;  // a delayed call
        Handle owner;
        TaskId id;
        std::uint32_t name = 0;  // index into _names; 0 is no name
        float callTime = 0.0f;
        bool live = true;
    };
    std::uint32_t Intern(std::string name);
    std::uint32_t FindName(std::string_view name) const;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    void Kill(std::size_t index);
    bool OwnerLive(Handle owner) const {
        if (owner.isNull()) {
            return true;
        }
        if (_check) {
            return _check(owner, _checkContext);
        }
        if (_registry != nullptr && owner.registry() == _registry->number()) {
            return _registry->IsActive(owner);
        }
        return Object::IsActive(owner);
    }

    std::vector<Entry> _entries;
    std::vector<std::string> _names{std::string()};
    std::uint32_t _nextId = 1;
    std::size_t _live = 0;
    int _stepping = 0;
    std::size_t _running = kNone;
    bool _dirty = false;
    OwnerCheck _check = nullptr;
    void* _checkContext = nullptr;
    const ObjectRegistry* _registry = nullptr;
};

}  // namespace engine
