// Writing the analysis's outputs beside it, on the machine's other cores.
//
// A picture is laid out by the analysis (the view is the analysis's own),
// then painted and JPEG-encoded, the largest cost of a result file, on a
// worker while the analysis goes on. A job has two parts: `prepare`, which may run
// on any worker at the same time as other jobs' `prepare` (it turns its own
// input into bytes and touches nothing shared), and `commit`, which writes;
// commits run one at a time in the order the jobs were submitted. So every
// ordering of the synchronous program holds: a picture exists whole before
// the upload that names it is written, a later picture of the same name
// replaces an earlier one, an upload's numbering sees every upload
// submitted before it, and the deletion of a result file, submitted after
// its outputs, happens only once they all exist.
//
// Jobs belong to a group, the outputs of one input file. After a job fails,
// the later jobs of its group are skipped (an upload must not name a picture
// that was not written; the input must not be deleted); other groups go on.
// The failures are taken by the analysis thread, which reports them.
//
// With no worker thread every job runs whole inside Submit(), as a plain
// synchronous program would.
#ifndef DORVESTA_CORE_OUTPUT_PIPELINE_H_
#define DORVESTA_CORE_OUTPUT_PIPELINE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

class OutputPipeline {
 public:
  struct Job {
    std::function<Status()> prepare;  // may be empty
    std::function<Status()> commit;
    int group = 0;
  };
  struct Failure {
    int group = 0;
    Status status;
  };

  // `threads` workers (0: synchronous). At most `max_pending` jobs wait at
  // once; Submit() blocks beyond that, which bounds the memory the waiting
  // pictures hold.
  explicit OutputPipeline(int threads, std::size_t max_pending = 24);
  ~OutputPipeline();  // finishes every submitted job
  OutputPipeline(const OutputPipeline&) = delete;
  OutputPipeline& operator=(const OutputPipeline&) = delete;

  void Submit(Job job);

  // Waits until every job submitted so far is committed or skipped.
  void Drain();

  // No job of a group below `group` will be submitted any more: what is
  // kept of their failures may go once their jobs are done.
  void CloseGroupsBefore(int group);

  // The first failure of each group that failed since the last call, in
  // the order they happened; does not wait.
  std::vector<Failure> TakeFailures();

  int threads() const { return static_cast<int>(workers_.size()); }

 private:
  struct Entry {
    Job job;
    bool claimed = false;   // a worker runs its prepare
    bool prepared = false;  // its prepare is done
    Status status;          // of its prepare
  };

  void Work();
  // Commits the prepared jobs at the front, in order. REQUIRES: lock held;
  // releases it while a commit runs.
  void CommitReady(std::unique_lock<std::mutex>& lock);
  // Runs the commit of `job` unless its group failed; records a failure.
  // REQUIRES: lock held; releases it while the commit runs.
  void Commit(const Job& job, Status prepared, std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;                // a job to prepare, or stop
  std::condition_variable settled_;             // a job committed: room, or drained
  std::deque<std::shared_ptr<Entry>> entries_;  // submitted, not yet committed
  std::size_t max_pending_;
  bool committing_ = false;
  bool stop_ = false;
  std::set<int> failed_groups_;    // forgotten once closed and drained
  int open_from_ = 0;              // groups below it are closed
  std::vector<Failure> failures_;  // not yet taken
  std::vector<std::thread> workers_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_OUTPUT_PIPELINE_H_
