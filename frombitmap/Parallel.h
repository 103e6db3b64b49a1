// Parallel: independent jobs of one conversion spread over the calling thread and worker
// threads, their results taken back on the calling thread in job order, so that what the caller
// builds from them does not depend on the number of threads. The workers are kept from one call
// to the next; a job may split its own work with RunOrdered again.
//
// Internal to the converter library (its public header is FromBitmap.h); its tests use it too.
#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <vector>

namespace engraving::frombitmap::detail {

// The threads a conversion asks for when it names none: one per processor it may run on.
unsigned DefaultThreads();

// The threads the job running on this thread was given (its call's Threads), for splitting its
// own work further; 1 outside any job.
unsigned ThreadsForJob();

struct OrderedJobs {
  // The number of jobs, numbered 0 .. Count - 1.
  std::size_t Count = 0;
  // Threads, the calling one included; 0 or 1 runs every job on the calling thread, each
  // collected before the next one starts.
  unsigned Threads = 1;
  // Runs job I, on the calling thread or a worker: while the job it waits to collect runs
  // elsewhere, the calling thread runs the next one. The token is set once the caller is
  // leaving early (a collect threw or returned false): a long job on a worker may poll it and
  // throw to end sooner. Anything thrown is carried to the calling thread and thrown there when
  // job I's turn to be collected comes.
  std::function<void(std::size_t, std::stop_token)> Run;
  // Takes job I's result on the calling thread, in order 0, 1, ...; false stops the jobs after
  // it from being collected (those running are waited for, those not started never start).
  std::function<bool(std::size_t)> Collect;
  // The size of job I against Budget, or nothing: jobs start in order while those running
  // together stay within the budget; a job larger than the budget runs alone.
  std::function<std::size_t(std::size_t)> Weight;
  std::size_t Budget = 0;
};

// Cuts items 0 .. Count - 1 into pieces of consecutive items, each closed once its items' sizes
// reach MinSize (the last one takes what is left): piece k is items starts[k] .. starts[k + 1] - 1
// of the starts returned, which begin with 0 and end with Count. MinSize 0 gives every item a
// piece of its own.
std::vector<std::size_t> PieceStarts(std::size_t count,
                                     const std::function<std::size_t(std::size_t)>& size,
                                     std::size_t minSize);

// Runs the jobs and collects them in order. When a job throws, or Collect throws, the jobs not
// started are dropped, those running are waited for, and the exception leaves this call.
void RunOrdered(const OrderedJobs& jobs);

}  // namespace engraving::frombitmap::detail
