#pragma once
#include <functional>

namespace eng {

// Worker jobs: a fixed pool of hardware_concurrency - 1 threads (at least one),
// started on first use and joined at exit. Every call waits for its work before
// it returns, so no job outlives the call that started it.

// Runs `job` on a worker thread and waits for it. Whatever the job wrote is
// visible to the caller on return. Called from a worker, it runs inline.
// An exception thrown by the job is rethrown here.
void runJob(const std::function<void()>& job);

// Splits [0, count) into consecutive batches of `batchSize` indices (the last
// one may be shorter) and calls body(begin, end) once per batch, spread over
// the workers; the calling thread runs batches too. Every index belongs to
// exactly one batch. Returns when all batches are done. The first exception
// thrown by a batch is rethrown here after the others have finished.
void parallelFor(int count, int batchSize, const std::function<void(int begin, int end)>& body);

// Threads that run parallelFor batches: the workers plus the caller.
int jobConcurrency();

}  // namespace eng
