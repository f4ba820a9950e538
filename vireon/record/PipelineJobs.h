#pragma once
// Runs the per-file steps of a batch on a few threads.
#include <cstddef>
#include <functional>

namespace vireon {

// Calls work(i) once for every i in [0, count), on up to `jobs` threads (the
// calling thread included). Items are handed out in order; each item's work must
// touch only its own data. Returns when every item is done.
void RunJobs(size_t count, int jobs, const std::function<void(size_t)>& work);

}  // namespace vireon
