#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace docstore {

// The result of an operation that ends later, on the owner thread: co_await it (from a
// QCoro::Task or QCoro::waitFor), attach a callback, or drop it. Copies share one result.
template <typename T> class Completion {
    struct State;

public:
    Completion()
        : m_state(std::make_shared<State>()) {}
    static Completion ready(T value) {
        Completion c;
        c.complete(std::move(value));
        return c;
    }

    bool isDone() const { return m_state->result.has_value(); }

    // Refers to the operation without keeping its result alive: for whoever only needs to reach
    // it while it is under way (a result kept by a timer would be freed where that timer ends).
    class Weak {
    public:
        std::optional<Completion> lock() const {
            std::shared_ptr<State> s = m_state.lock();
            if (!s) return std::nullopt;
            return Completion(std::move(s));
        }

    private:
        friend class Completion;
        explicit Weak(const std::shared_ptr<State>& s)
            : m_state(s) {}
        std::weak_ptr<State> m_state;
    };
    Weak weak() const { return Weak(m_state); }
    // Valid once done.
    const T& result() const { return *m_state->result; }

    // Runs f with the result once done (at once when it already is).
    void then(std::function<void(const T&)> f) const {
        if (isDone())
            f(*m_state->result);
        else
            m_state->callbacks.push_back(std::move(f));
    }

    // Ends the operation; later calls are ignored. Resumes whoever waits.
    void complete(T value) const {
        if (isDone()) return;
        m_state->result = std::move(value);
        auto waiters = std::move(m_state->waiters);
        auto callbacks = std::move(m_state->callbacks);
        const std::shared_ptr<State> keep = m_state;
        for (auto& f : callbacks)
            f(*keep->result);
        for (auto h : waiters)
            h.resume();
    }

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(std::coroutine_handle<> h) const { m_state->waiters.push_back(h); }
    T await_resume() const { return *m_state->result; }

private:
    struct State {
        std::optional<T> result;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<std::function<void(const T&)>> callbacks;
    };
    explicit Completion(std::shared_ptr<State> s)
        : m_state(std::move(s)) {}
    std::shared_ptr<State> m_state;
};

} // namespace docstore
