/*
 * Checks that the pipeline commits jobs in submission order however long their prepare steps take,
 * and how a failure affects later jobs. Recorder builds jobs whose commit notes a number, and the
 * first two tests compare that list with the expected order. The jobs keep a pointer to their
 * recorder, so the tests drain the pipeline before reading the list and before the recorder goes
 * out of scope.
 */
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
  OutputPipeline::Job Job(int n, int total, bool fail = false, int group = 1) {
    return {.prepare =
                [n, total] {
                  // With a total of 8, job 0 sleeps 24 ms and job 7 only 3 ms, so with several
                  // threads a later job can be ready before an earlier one.
                  std::this_thread::sleep_for(std::chrono::milliseconds(3 * (total - n)));
                  return Status::Ok();
                },
            .commit =
                [this, n, fail] {
                  std::lock_guard<std::mutex> lock(mutex_);
                  // Noted before the failure is returned, so a failing commit is in the list while
                  // a skipped one is not.
                  committed_.push_back(n);
                  return fail ? IoError("job " + std::to_string(n) + " failed") : Status::Ok();
                },
            .group = group};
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
    // Eight jobs exceed the limit of three pending, and the groups 0, 1, 2, 0 and so on show that
    // the order holds across groups.
    for (int n = 0; n < 8; ++n) pipeline.Submit(recorder.Job(n, 8, false, n % 3));
    pipeline.Drain();
    EXPECT_TRUE(pipeline.TakeFailures().empty());
    EXPECT_EQ(recorder.committed(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
}

TEST(OutputPipeline, AfterAFailureTheLaterJobsOfItsGroupAreSkipped) {
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    OutputPipeline pipeline(threads);
    Recorder recorder;
    pipeline.Submit(recorder.Job(0, 5, false, /*group=*/1));
    pipeline.Submit(recorder.Job(1, 5, /*fail=*/true, 1));
    pipeline.Submit(recorder.Job(2, 5, false, 2));  // another file's outputs go on
    pipeline.Submit(recorder.Job(3, 5, false, 1));  // the upload of a picture not written
    pipeline.Drain();
    const std::vector<OutputPipeline::Failure> failures = pipeline.TakeFailures();
    // Job 3, skipped because of job 1, adds no failure of its own.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].group, 1);
    EXPECT_EQ(failures[0].status.message(), "job 1 failed");
    EXPECT_TRUE(pipeline.TakeFailures().empty());
    EXPECT_EQ(recorder.committed(), (std::vector<int>{0, 1, 2}));

    // Still skipped until the group is closed; then forgotten.
    pipeline.Submit(recorder.Job(4, 5, false, 1));
    // Closes group 1, since 1 is below 2. Job 4, submitted before this, stays skipped; job 5,
    // submitted after, is committed.
    pipeline.CloseGroupsBefore(2);
    pipeline.Drain();
    pipeline.Submit(recorder.Job(5, 5, false, 1));
    pipeline.Drain();
    EXPECT_EQ(recorder.committed(), (std::vector<int>{0, 1, 2, 5}));
  }
}

TEST(OutputPipeline, AFailedPrepareFailsItsJob) {
  OutputPipeline pipeline(2);
  bool committed = false;
  // The status returned by prepare becomes the job's failure, and commit is never called.
  pipeline.Submit({.prepare = [] { return CorruptError("cannot encode"); },
                   .commit =
                       [&] {
                         committed = true;
                         return Status::Ok();
                       }});
  pipeline.Drain();
  const std::vector<OutputPipeline::Failure> failures = pipeline.TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].status.message(), "cannot encode");
  EXPECT_FALSE(committed);
}

}  // namespace
}  // namespace dorvesta
