#include "vireon/record/PipelineJobs.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vireon {

void RunJobs(size_t count, int jobs, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    const size_t threads = std::min(count, static_cast<size_t>(std::max(jobs, 1)));
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(worker);
    worker();
}  // the jthreads join here

}  // namespace vireon
