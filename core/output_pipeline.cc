/*
 * Prepares jobs on several workers at once but commits them one by one in the order of submission.
 * `Submit` queues an entry, `Work` claims and prepares it, and whichever worker finds the front
 * prepared commits from there through `CommitReady`. One mutex guards the queue, the flags and the
 * failures, and the workers release it while a job's own code runs.
 */
#include "core/output_pipeline.h"

#include <exception>
#include <utility>

namespace dorvesta {
namespace {

// A part of a job as a Status, also when it throws (a failed CHECK).
Status Run(const std::function<Status()>& part) {
  if (!part) return Status::Ok();
  try {
    return part();
  } catch (const std::exception& error) {
    return InternalError(std::string("writing an output: ") + error.what());
  }
}

}  // namespace

OutputPipeline::OutputPipeline(int threads, std::size_t max_pending)
    : max_pending_(max_pending < 1 ? 1 : max_pending) {
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

OutputPipeline::~OutputPipeline() {
  Drain();
  {
    // Set under the mutex, so that a worker between testing its condition and going to sleep
    // cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void OutputPipeline::Submit(Job job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (workers_.empty()) {
    // Synchronous: the job runs now.
    Commit(job, Run(job.prepare), lock);
    return;
  }
  settled_.wait(lock, [&] { return entries_.size() < max_pending_; });
  auto entry = std::make_shared<Entry>();
  entry->job = std::move(job);
  entries_.push_back(std::move(entry));
  work_.notify_one();
}

void OutputPipeline::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::shared_ptr<Entry> entry;
    // Takes the oldest unclaimed entry. `stop_` counts only when there is none, so stopping leaves
    // no queued job unprepared.
    work_.wait(lock, [&] {
      for (const auto& e : entries_) {
        if (!e->claimed) {
          entry = e;
          return true;
        }
      }
      return stop_;
    });
    if (!entry) return;  // stopping, nothing left to prepare
    entry->claimed = true;
    lock.unlock();
    Status status = Run(entry->job.prepare);
    lock.lock();
    entry->status = std::move(status);
    entry->prepared = true;
    CommitReady(lock);
  }
}

void OutputPipeline::Commit(const Job& job, Status prepared, std::unique_lock<std::mutex>& lock) {
  if (failed_groups_.count(job.group)) return;  // skipped
  lock.unlock();
  // A failed `prepare` also arrives here, so its failure is recorded in the job's turn and its
  // `commit` does not run.
  Status status = prepared.ok() ? Run(job.commit) : std::move(prepared);
  lock.lock();
  if (!status.ok()) {
    failed_groups_.insert(job.group);
    failures_.push_back({job.group, std::move(status)});
  }
}

void OutputPipeline::CommitReady(std::unique_lock<std::mutex>& lock) {
  // One committer at a time; the others leave the front to it.
  if (committing_) return;
  committing_ = true;
  // The front is looked at again after each commit, which picks up entries whose workers returned
  // above because a commit was under way.
  while (!entries_.empty() && entries_.front()->prepared) {
    const std::shared_ptr<Entry> entry = entries_.front();
    Commit(entry->job, entry->status, lock);
    // Removed only after its commit: an empty queue therefore means finished work, which is what
    // `Drain` waits for.
    entries_.pop_front();
    settled_.notify_all();
  }
  committing_ = false;
}

void OutputPipeline::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  settled_.wait(lock, [&] { return entries_.empty(); });
  // With `open_from_` at 5, failed groups 3 and 4 are forgotten; 5 stays, since its later jobs
  // must still be skipped.
  std::erase_if(failed_groups_, [&](int group) { return group < open_from_; });
}

void OutputPipeline::CloseGroupsBefore(int group) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_from_ = group;
}

std::vector<OutputPipeline::Failure> OutputPipeline::TakeFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(failures_, {});
}

}  // namespace dorvesta
