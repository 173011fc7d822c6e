#include "engine/core/jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace eng {

#if defined(__EMSCRIPTEN__)
// The web build has no threads: the browser's main thread runs every job itself.
int jobConcurrency() { return 1; }

void runJob(const std::function<void()>& job) { job(); }

void parallelFor(int count, int batchSize, const std::function<void(int begin, int end)>& body) {
    if (count <= 0) return;
    if (batchSize < 1) batchSize = 1;
    // Batch by batch, as the workers would: a body may rely on its batch bounds.
    std::exception_ptr error;
    for (int begin = 0; begin < count; begin += batchSize) {
        try {
            body(begin, std::min(count, begin + batchSize));
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace eng
#else

namespace {

thread_local bool tOnWorker = false;

// Waking a sleeping thread costs tens of microseconds on some systems, more
// than a brush frame itself. Workers and waiters therefore spin this long
// before they sleep: a frame's jobs come in quick succession.
constexpr auto kSpinTime = std::chrono::microseconds(50);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Spins until pred() or kSpinTime has passed; returns pred().
template <class Pred>
bool spinFor(Pred pred, std::chrono::microseconds spinTime) {
    if (spinTime.count() <= 0) return pred();
    auto until = std::chrono::steady_clock::now() + spinTime;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (pred()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

class ThreadPool {
public:
    // On a single core a spinning thread only keeps the one it waits for
    // from running.
    ThreadPool(int threads, bool spin) : spinTime_(spin ? kSpinTime : std::chrono::microseconds(0)) {
        threads_.reserve(threads);
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { workerLoop(); });
    }

    ~ThreadPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_.store(true, std::memory_order_relaxed);
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    int size() const { return static_cast<int>(threads_.size()); }

    void post(const std::function<void()>& task, int copies) {
        int toWake, asleep;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int i = 0; i < copies; ++i) queue_.push_back(task);
            queued_.fetch_add(copies, std::memory_order_release);
            // Spinning workers take tasks without being woken; wake sleepers
            // only for the rest. A spinner that gives up re-checks the queue
            // under this lock before it sleeps, so nothing is left behind.
            asleep = sleepers_;
            toWake = std::min(asleep, copies - spinners_.load(std::memory_order_acquire));
        }
        if (toWake <= 0) return;
        if (toWake >= asleep) wake_.notify_all();
        else
            for (int i = 0; i < toWake; ++i) wake_.notify_one();
    }

    // Completion: the flag lives on the waiter's stack. It is set under
    // doneMutex_, and the setter touches nothing of the waiter's afterwards.
    void markDone(std::atomic<bool>& flag) {
        {
            std::lock_guard<std::mutex> lock(doneMutex_);
            flag.store(true, std::memory_order_release);
        }
        doneCv_.notify_all();
    }
    void waitDone(const std::atomic<bool>& flag) {
        auto isDone = [&] { return flag.load(std::memory_order_acquire); };
        if (spinFor(isDone, spinTime_)) return;
        std::unique_lock<std::mutex> lock(doneMutex_);
        doneCv_.wait(lock, isDone);
    }

private:
    // Takes the right to pop one queued task. Spinning workers claim through
    // the counter alone, so a new task does not send all of them at the lock.
    bool tryClaim() {
        int q = queued_.load(std::memory_order_acquire);
        while (q > 0)
            if (queued_.compare_exchange_weak(q, q - 1, std::memory_order_acq_rel)) return true;
        return false;
    }

    void workerLoop() {
        tOnWorker = true;
        for (;;) {
            bool claimed = false;
            spinners_.fetch_add(1, std::memory_order_acq_rel);
            spinFor([&] { return (claimed = tryClaim()) || stopping_.load(std::memory_order_relaxed); }, spinTime_);
            spinners_.fetch_sub(1, std::memory_order_acq_rel);
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!claimed) {
                    ++sleepers_;
                    wake_.wait(lock, [&] { return (claimed = tryClaim()) || stopping_.load(std::memory_order_relaxed); });
                    --sleepers_;
                    if (!claimed) return;  // stopping, nothing left
                }
                // Every claim is backed by a queued task: the counter is raised
                // only after the push, under this lock.
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    const std::chrono::microseconds spinTime_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;  // guarded by mutex_
    std::atomic<int> queued_{0};               // queue_.size(), readable without the lock
    int sleepers_ = 0;                         // guarded by mutex_
    std::atomic<int> spinners_{0};             // workers spinning for a task
    std::atomic<bool> stopping_{false};

    std::mutex doneMutex_;
    std::condition_variable doneCv_;
};

// Cores this process may run on: a CPU set (containers, taskset) can be
// smaller than the machine, and spinning workers must not outnumber it.
int usableCores() {
    int hw = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int allowed = CPU_COUNT(&set);
        if (allowed > 0 && (hw <= 0 || allowed < hw)) hw = allowed;
    }
#endif
    return hw;
}

int workerThreadCount() {
    int cores = usableCores();
    return cores > 1 ? cores - 1 : 1;
}

ThreadPool& pool() {
    static ThreadPool instance(workerThreadCount(), usableCores() > 1);
    return instance;
}

// Shared by the caller and the helpers of one parallelFor; a helper that
// starts late may still hold it after the caller has returned, so it is
// ref-counted. `body` is only used while batches remain, i.e. before the
// caller can return.
struct ForState {
    const std::function<void(int, int)>* body = nullptr;
    int count = 0;
    int batchSize = 0;
    int batches = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::atomic<bool> allDone{false};
    std::mutex errorMutex;
    std::exception_ptr error;
};

// Runs batches until none are left. True if this thread finished the last one.
bool drainBatches(ForState& s) {
    bool finishedLast = false;
    for (;;) {
        int b = s.next.fetch_add(1, std::memory_order_relaxed);
        if (b >= s.batches) break;
        int begin = b * s.batchSize;
        int end = std::min(s.count, begin + s.batchSize);
        try {
            (*s.body)(begin, end);
        } catch (...) {
            std::lock_guard<std::mutex> lock(s.errorMutex);
            if (!s.error) s.error = std::current_exception();
        }
        if (s.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == s.batches) finishedLast = true;
    }
    return finishedLast;
}

}  // namespace

int jobConcurrency() { return pool().size() + 1; }

void runJob(const std::function<void()>& job) {
    if (tOnWorker) {
        job();
        return;
    }
    ThreadPool& p = pool();
    std::atomic<bool> done{false};
    std::exception_ptr error;
    p.post([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        p.markDone(done);
    }, 1);
    p.waitDone(done);
    if (error) std::rethrow_exception(error);
}

void parallelFor(int count, int batchSize, const std::function<void(int begin, int end)>& body) {
    if (count <= 0) return;
    if (batchSize < 1) batchSize = 1;
    const int batches = static_cast<int>((static_cast<long long>(count) + batchSize - 1) / batchSize);
    if (batches == 1) {
        // Not worth a hand-off; the caller waits either way.
        body(0, count);
        return;
    }
    ThreadPool& p = pool();
    auto state = std::make_shared<ForState>();
    state->body = &body;
    state->count = count;
    state->batchSize = batchSize;
    state->batches = batches;

    const int helpers = std::min(p.size(), batches - 1);
    p.post([state, &p] {
        if (drainBatches(*state)) p.markDone(state->allDone);
    }, helpers);
    if (drainBatches(*state)) p.markDone(state->allDone);
    p.waitDone(state->allDone);
    if (state->error) std::rethrow_exception(state->error);
}

}  // namespace eng
#endif
