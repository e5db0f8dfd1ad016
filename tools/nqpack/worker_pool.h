// Running independent tasks on a number of threads.
#pragma once
#include <cstddef>
#include <functional>

namespace nqpack {

// The number of processors this process may use; at least 1.
int ProcessorCount();

// Calls task(i) once for every i in [0, count), on at most `workers` threads
// at once (the calling thread is one of them), and returns when all calls
// have returned. Tasks are taken in increasing order of i; once a task has
// returned false no further task is started, so every task below the first
// that failed has run. False when any task returned false.
bool RunOnWorkers(size_t count, int workers, const std::function<bool(size_t)>& task);

}  // namespace nqpack
