/*
 * Checks the contract callers of eng::parallelFor and eng::runJob rely on: both return only once
 * the work is done, so results written through captured references can be read straight after the
 * call. The tests cover how a range is cut into batches, which thread a job runs on, wake-up after
 * idle gaps, nested calls and exceptions. Callbacks may run at the same time on several threads,
 * so shared tallies are atomic or locked, while plain writes go to separate elements or come from
 * a single job.
 */
#include "engine/core/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct ForCase {
    int count;
    int batch;
};

TEST(Jobs, ParallelForVisitsEveryIndexOnceInWholeBatches) {
    // The pairs sit around the batch edges: 427 by 60 gives seven full batches and a last one of 7
    // (420 to 427), and 5 by 1000 gives one short batch.
    const ForCase cases[] = {{0, 60}, {1, 60}, {59, 60}, {60, 60}, {61, 60}, {427, 60},
                             {1000, 1}, {1000, 7}, {100003, 128}, {5, 1000}};
    for (const ForCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " batch " << c.batch);
        std::vector<std::atomic<int>> hits(c.count);
        std::atomic<bool> badBatch{false};
        eng::parallelFor(c.count, c.batch, [&](int begin, int end) {
            // Batches start on a multiple of the batch size and are full except the last.
            if (begin % c.batch != 0 || end <= begin || (end - begin != c.batch && end != c.count)) badBatch = true;
            for (int i = begin; i < end; ++i) hits[i].fetch_add(1);
        });
        EXPECT_FALSE(badBatch);
        // Wrong indices are tallied so that a failure prints one line, not up to 100003.
        int wrong = 0;
        for (auto& h : hits) wrong += h.load() != 1;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Jobs, ParallelForIgnoresNonPositiveCount) {
    int calls = 0;
    eng::parallelFor(-5, 10, [&](int, int) { ++calls; });
    eng::parallelFor(0, 10, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(Jobs, ParallelForWritesAreVisibleToTheCaller) {
    // Plain (non-atomic) writes: the caller must see them after the call.
    std::vector<int> out(50000, 0);
    // The factor changes each round, so a value left over from the round before shows up as wrong
    // at every index but 0.
    for (int round = 1; round <= 20; ++round) {
        eng::parallelFor(static_cast<int>(out.size()), 60, [&](int b, int e) {
            for (int i = b; i < e; ++i) out[i] = round * i;
        });
        int wrong = 0;
        for (int i = 0; i < static_cast<int>(out.size()); ++i) wrong += out[i] != round * i;
        ASSERT_EQ(wrong, 0) << "round " << round;
    }
}

TEST(Jobs, RunJobRunsOnAWorkerAndItsResultIsVisible) {
    std::vector<int> result;
    std::thread::id jobThread;
    eng::runJob([&] {
        jobThread = std::this_thread::get_id();
        for (int i = 0; i < 1000; ++i) result.push_back(i * i);
    });
    EXPECT_NE(jobThread, std::this_thread::get_id());
    ASSERT_EQ(result.size(), 1000u);
    EXPECT_EQ(result[999], 999 * 999);
}

TEST(Jobs, ManyCallsReuseTheSameThreads) {
    std::mutex m;
    std::vector<std::thread::id> seen;
    for (int i = 0; i < 200; ++i) {
        eng::runJob([&] {
            std::lock_guard<std::mutex> lock(m);
            auto id = std::this_thread::get_id();
            if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
        });
    }
    // The caller's own thread is left out of the bound. It is an upper limit because a worker may
    // happen to get none of the 200 jobs.
    EXPECT_LE(static_cast<int>(seen.size()), eng::jobConcurrency() - 1);
}

TEST(Jobs, CallsKeepWorkingAcrossIdleGaps) {
    // Gaps longer than the workers' spin send them to sleep; jobs posted then
    // must still be picked up.
    long long total = 0;
    // The two remainders combine so that both kinds of call follow a sleep: round 0 sleeps before
    // runJob, round 3 before parallelFor.
    for (int round = 0; round < 300; ++round) {
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(120));
        if (round % 2 == 0) {
            int v = 0;
            eng::runJob([&] { v = round; });
            total += v;
        } else {
            std::atomic<int> n{0};
            eng::parallelFor(997, 13, [&](int b, int e) { n += e - b; });
            total += n.load();
        }
    }
    const long long evenRounds = 149LL * 150;  // 0 + 2 + ... + 298
    // The 150 odd rounds add 997 each, so the total is 22350 + 149550 = 171900.
    EXPECT_EQ(total, evenRounds + 150LL * 997);
}

TEST(Jobs, NestedCallsFromAWorkerDoNotDeadlock) {
    std::atomic<int> sum{0};
    // The outer job holds its worker while it waits for the inner calls, so those must finish even
    // if no other worker is free.
    eng::runJob([&] {
        eng::runJob([&] { sum += 1; });
        eng::parallelFor(1000, 10, [&](int b, int e) { sum += e - b; });
    });
    EXPECT_EQ(sum.load(), 1001);
}

TEST(Jobs, ExceptionsReachTheCaller) {
    EXPECT_THROW(eng::runJob([] { throw std::runtime_error("job"); }), std::runtime_error);
    std::atomic<int> ran{0};
    EXPECT_THROW(eng::parallelFor(1000, 10,
                                  [&](int b, int) {
                                      // Counted before the throw, so the failing batch is among
                                      // the 1000 / 10 = 100.
                                      ran += 1;
                                      if (b == 500) throw std::runtime_error("batch");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 100);  // the other batches still ran
    // The pool keeps working afterwards.
    int x = 0;
    eng::runJob([&] { x = 7; });
    EXPECT_EQ(x, 7);
}

}  // namespace
