#include "core/output_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dorvesta {
namespace {

// Jobs whose prepares finish in the reverse order of their submission.
class Recorder {
 public:
  OutputPipeline::Job Job(int n, int total, bool fail = false) {
    return {.prepare =
                [n, total] {
                  std::this_thread::sleep_for(std::chrono::milliseconds(3 * (total - n)));
                  return Status::Ok();
                },
            .commit =
                [this, n, fail] {
                  std::lock_guard<std::mutex> lock(mutex_);
                  committed_.push_back(n);
                  return fail ? IoError("job " + std::to_string(n) + " failed") : Status::Ok();
                }};
  }
  std::vector<int> committed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return committed_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> committed_;
};

TEST(OutputPipeline, CommitsInTheOrderOfSubmission) {
  for (const int threads : {0, 1, 2, 3}) {
    SCOPED_TRACE(threads);
    OutputPipeline pipeline(threads, /*max_pending=*/3);
    Recorder recorder;
    for (int n = 0; n < 8; ++n) pipeline.Submit(recorder.Job(n, 8));
    EXPECT_TRUE(pipeline.Drain().ok());
    EXPECT_EQ(recorder.committed(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
}

TEST(OutputPipeline, AfterAFailureTheLaterJobsAreSkippedUntilDrained) {
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    OutputPipeline pipeline(threads);
    Recorder recorder;
    pipeline.Submit(recorder.Job(0, 4));
    pipeline.Submit(recorder.Job(1, 4, /*fail=*/true));
    pipeline.Submit(recorder.Job(2, 4));  // the upload of a picture not written
    const Status drained = pipeline.Drain();
    EXPECT_EQ(drained.message(), "job 1 failed");
    EXPECT_EQ(recorder.committed(), (std::vector<int>{0, 1}));

    pipeline.Submit(recorder.Job(3, 4));  // the next file's outputs run again
    EXPECT_TRUE(pipeline.Drain().ok());
    EXPECT_EQ(recorder.committed(), (std::vector<int>{0, 1, 3}));
  }
}

TEST(OutputPipeline, AFailedPrepareFailsItsJob) {
  OutputPipeline pipeline(2);
  bool committed = false;
  pipeline.Submit({.prepare = [] { return CorruptError("cannot encode"); },
                   .commit =
                       [&] {
                         committed = true;
                         return Status::Ok();
                       }});
  EXPECT_EQ(pipeline.Drain().message(), "cannot encode");
  EXPECT_FALSE(committed);
}

}  // namespace
}  // namespace dorvesta
