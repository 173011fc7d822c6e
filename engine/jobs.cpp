/*
 * Runs work on one process-wide pool of threads, either as a single job the caller waits for or as
 * an index range split into batches. A hand-off posts closures to a shared queue that the workers
 * drain, blocks until the work is finished, and then rethrows a caught exception on the calling
 * thread. For ranges, the caller and its helpers claim batches from a shared atomic counter, and
 * the thread that finishes the last batch wakes the waiter. The pool starts on first use.
 */
#include "engine/jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {
namespace {

// Set once by workerLoop. runJob reads it to run nested jobs inline, since a sole worker waiting
// on its own queue would block forever.
thread_local bool tOnWorker = false;

class ThreadPool {
public:
    explicit ThreadPool(int threads) {
        threads_.reserve(threads);
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { workerLoop(); });
    }

    // The flag is set under mutex_ so a worker between testing its condition and going to sleep
    // cannot miss the wake-up. Tasks still queued are run before the joins return.
    ~ThreadPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    int size() const { return static_cast<int>(threads_.size()); }

    void post(std::function<void()> task, int copies) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int i = 0; i < copies; ++i) queue_.push_back(task);
        }
        if (copies == 1) wake_.notify_one();
        else wake_.notify_all();
    }

    // Completion signalling: a waiter's flag lives on its own stack, so it is
    // only touched under doneMutex_ and never after the waiter has seen it set.
    void markDone(bool& flag) {
        {
            std::lock_guard<std::mutex> lock(doneMutex_);
            flag = true;
        }
        doneCv_.notify_all();
    }
    template <class Pred>
    void waitUntil(Pred pred) {
        std::unique_lock<std::mutex> lock(doneMutex_);
        doneCv_.wait(lock, pred);
    }

private:
    void workerLoop() {
        tOnWorker = true;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping and drained
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;

    std::mutex doneMutex_;
    std::condition_variable doneCv_;
};

int workerThreadCount() {
    // hardware_concurrency may return 0 when the count is unknown, which yields one worker; 8
    // yields 7, leaving a core for the caller.
    unsigned hw = std::thread::hardware_concurrency();
    return hw > 1 ? static_cast<int>(hw) - 1 : 1;
}

ThreadPool& pool() {
    static ThreadPool instance(workerThreadCount());
    return instance;
}

// Shared by the caller and the helpers of one parallelFor; helpers that start
// late may still hold it after the caller has returned, so it is ref-counted.
struct ForState {
    // Points at the caller's function, not a copy. A late helper finds no batch left and so never
    // dereferences it.
    const std::function<void(int, int)>* body = nullptr;
    int count = 0;
    int batchSize = 0;
    int batches = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    bool allDone = false;  // guarded by the pool's done mutex
    std::mutex errorMutex;
    std::exception_ptr error;
};

// Runs batches until none are left. Returns true if this thread finished the last one.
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
        // A batch counts even if it threw, so the total still reaches batches and the waiter
        // wakes. Exactly one thread sees the final count.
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
    bool done = false;
    std::exception_ptr error;
    // Capturing locals by reference works because this frame stays in place until done is set.
    p.post([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        p.markDone(done);
    }, 1);
    p.waitUntil([&] { return done; });
    if (error) std::rethrow_exception(error);
}

void parallelFor(int count, int batchSize, const std::function<void(int begin, int end)>& body) {
    if (count <= 0) return;
    if (batchSize < 1) batchSize = 1;
    // Rounds up in 64 bits so the sum cannot overflow: count 10 with batchSize 4 gives 3 batches,
    // (0,4), (4,8) and (8,10).
    int batches = static_cast<int>((static_cast<long long>(count) + batchSize - 1) / batchSize);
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

    auto finish = [&p](ForState& s) { p.markDone(s.allDone); };
    // The caller takes batches too, so one helper fewer than there are batches is enough.
    int helpers = std::min(p.size(), batches - 1);
    p.post([state, finish] {
        if (drainBatches(*state)) finish(*state);
    }, helpers);
    if (drainBatches(*state)) finish(*state);
    p.waitUntil([&] { return state->allDone; });
    if (state->error) std::rethrow_exception(state->error);
}

}  // namespace eng
