#include "core/output_pipeline.h"

#include <exception>
#include <utility>

#include "platform/abandon.h"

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
  IgnoreFailure(Drain());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void OutputPipeline::Finish(const Status& status) {
  if (!status.ok() && failure_.ok()) failure_ = status;
}

void OutputPipeline::Submit(Job job) {
  if (workers_.empty()) {
    // Synchronous: the job runs now, unless an earlier one failed.
    if (!failure_.ok()) return;
    Status status = Run(job.prepare);
    if (status.ok()) status = Run(job.commit);
    Finish(status);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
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

void OutputPipeline::CommitReady(std::unique_lock<std::mutex>& lock) {
  // One committer at a time; the others leave the front to it.
  if (committing_) return;
  committing_ = true;
  while (!entries_.empty() && entries_.front()->prepared) {
    const std::shared_ptr<Entry> entry = entries_.front();
    const bool skip = !failure_.ok();
    lock.unlock();
    Status status = entry->status;
    if (!skip && status.ok()) status = Run(entry->job.commit);
    lock.lock();
    if (!skip) Finish(status);
    entries_.pop_front();
    settled_.notify_all();
  }
  committing_ = false;
}

Status OutputPipeline::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  settled_.wait(lock, [&] { return entries_.empty(); });
  return std::exchange(failure_, Status::Ok());
}

}  // namespace dorvesta
