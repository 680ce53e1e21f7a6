/*
 * Runs coroutines and one-off delayed calls from one flat list, which Step walks by index,
 * resuming or calling the live entries whose wait is over. Awaiters record the wait in the
 * coroutine's promise, and Step reads it there on a later walk. Stopping marks an entry dead, but
 * the list is compacted only outside the walk, so indexes hold while running tasks start or stop
 * others. Entries hold raw coroutine handles, so Kill or Step has to destroy the frames
 * explicitly.
 */
#include "engine/tasks/Tasks.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

#include "engine/time/Time.h"

namespace engine {

// Called while the exception is being handled, so the bare throw rethrows it just to read its
// text. Returning leads to the final suspend, where Step sees done() and frees the frame.
void Task::promise_type::unhandled_exception() {
    // A failing task ends; the frame goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        spdlog::error("timed task failed: {}", e.what());
    } catch (...) {
        spdlog::error("timed task failed");
    }
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (_h) {
            _h.destroy();
        }
        _h = other._h;
        other._h = {};
    }
    return *this;
}

Task::~Task() {
    if (_h) {
        _h.destroy();
    }
}

void Seconds::await_suspend(Task::Handle h) const noexcept {
    h.promise().wait = TaskWait::Time;
    // Suspending at time 10.0 with Seconds(0.5) stores 10.5; a step at 10.4 skips the task and one
    // at 10.6 resumes it.
    h.promise().resumeTime = Clock::time() + seconds;
}

TaskScheduler::~TaskScheduler() {
    Clear();
}

std::uint32_t TaskScheduler::Intern(std::string name) {
    if (name.empty()) {
        return 0;
    }
    std::uint32_t found = FindName(name);
    if (found != 0) {
        return found;
    }
    // Names are never removed, so the indexes stored in entries stay valid.
    _names.push_back(std::move(name));
    return static_cast<std::uint32_t>(_names.size() - 1);
}

std::uint32_t TaskScheduler::FindName(std::string_view name) const {
    // Slot 0 holds the empty name, so the search starts at 1 and 0 can mean "not found".
    for (std::size_t i = 1; i < _names.size(); ++i) {
        if (_names[i] == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return 0;
}

TaskId TaskScheduler::Start(Handle owner, Task task, std::string name) {
    if (!task.valid()) {
        return {};
    }
    Entry e;
    // Without Release, the parameter's destructor would free the frame the entry now refers to.
    e.coroutine = task.Release();
    e.owner = owner;
    e.id = {_nextId++};
    e.name = Intern(std::move(name));
    _entries.push_back(std::move(e));
    ++_live;
    return _entries.back().id;
}

TaskId TaskScheduler::Call(Handle owner, std::string name, float delay,
                           std::function<void()> call) {
    if (!call) {
        return {};
    }
    Entry e;
    e.call = std::make_unique<std::function<void()>>(std::move(call));
    e.callTime = Clock::time() + delay;
    e.owner = owner;
    e.id = {_nextId++};
    e.name = Intern(std::move(name));
    _entries.push_back(std::move(e));
    ++_live;
    return _entries.back().id;
}

void TaskScheduler::Kill(std::size_t index) {
    Entry& e = _entries[index];
    if (!e.live) {
        return;
    }
    e.live = false;
    --_live;
    _dirty = true;
    if (index == _running) {
        return;  // it stopped itself: Step destroys the frame once it has suspended
    }
    // Coroutine and call move to locals first, because destructors run below may start tasks and
    // reallocate _entries.
    Task::Handle h = e.coroutine;
    e.coroutine = {};
    auto call = std::move(e.call);
    if (h) {
        h.destroy();  // may run destructors of the task's locals; `e` is not used after this
    }
}

void TaskScheduler::Stop(TaskId id) {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].id == id) {
            Kill(i);
            return;
        }
    }
}

std::size_t TaskScheduler::Stop(Handle owner, std::string_view nameText) {
    const std::uint32_t name = FindName(nameText);
    // An unknown name also yields 0, which would otherwise match the owner's unnamed entries.
    if (name == 0 && !nameText.empty()) {
        return 0;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].live && _entries[i].owner == owner && _entries[i].name == name) {
            Kill(i);
            ++n;
        }
    }
    return n;
}

std::size_t TaskScheduler::StopAll(Handle owner) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].live && _entries[i].owner == owner) {
            Kill(i);
            ++n;
        }
    }
    return n;
}

void TaskScheduler::Clear() {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        Kill(i);
    }
    // During a step the dead entries must stay, since Step still indexes the list; it erases them
    // itself.
    if (_stepping == 0) {
        _entries.clear();
        _dirty = false;
    }
}

bool TaskScheduler::IsRunning(TaskId id) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& e) { return e.live && e.id == id; });
}

bool TaskScheduler::IsPending(Handle owner, std::string_view nameText) const {
    const std::uint32_t name = FindName(nameText);
    if (name == 0 && !nameText.empty()) {
        return false;
    }
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) {
        return e.live && e.owner == owner && e.name == name;
    });
}

bool TaskScheduler::IsPending(Handle owner) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& e) { return e.live && e.owner == owner; });
}

void TaskScheduler::Step() {
    if (_stepping > 0) {
        return;  // no nested steps
    }
    ++_stepping;
    const float now = Clock::time();
    // Entries added during the step lie past n and first run in the next step.
    const std::size_t n = _entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!_entries[i].live) {
            continue;
        }
        // Checked per entry, as a task earlier in this walk may have deactivated the owner.
        if (!OwnerLive(_entries[i].owner)) {
            Kill(i);
            continue;
        }
        if (Task::Handle h = _entries[i].coroutine) {
            Task::promise_type& p = h.promise();
            bool ready = true;
            if (p.wait == TaskWait::Time) {
                ready = now >= p.resumeTime;
            } else if (p.wait == TaskWait::Condition) {
                ready = p.condition && p.condition();
                if (!_entries[i].live) {
                    continue;  // the condition stopped it
                }
            }
            if (!ready) {
                continue;
            }
            // Reset before resuming, because the next co_await writes its own wait during
            // resume().
            p.condition = nullptr;
            p.wait = TaskWait::NextStep;
            _running = i;
            h.resume();
            _running = kNone;
            // Looked up again, since the task may have started others and reallocated the list.
            Entry& e = _entries[i];
            if (h.done() || !e.live) {
                // A task that stopped itself was already uncounted by Kill.
                if (e.live) {
                    e.live = false;
                    --_live;
                    _dirty = true;
                }
                e.coroutine = {};
                h.destroy();
            }
        } else if (now >= _entries[i].callTime) {
            // Taken out before Kill so it outlives the entry; while it runs, its name no longer
            // counts as pending and can be scheduled again.
            auto call = std::move(_entries[i].call);
            Kill(i);
            (*call)();
        }
    }
    --_stepping;
    if (_dirty) {
        std::erase_if(_entries, [](const Entry& e) { return !e.live; });
        _dirty = false;
    }
}

}  // namespace engine
