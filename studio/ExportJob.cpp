/*
 * Runs the work on a thread of its own and carries its reports and its ending back as queued calls
 * on the job's thread. The worker never touches Running_: Start() sets it and the queued ending
 * clears it, before the closing signal, so a slot already sees the job as not running.
 */
#include "studio/ExportJob.h"

#include <QMetaObject>

#include <exception>

namespace studio {

ExportJob::ExportJob(Work work, QObject* parent) : QObject(parent), Work_(std::move(work)) {}

ExportJob::~ExportJob() {
  Cancel();
  if (Worker_.joinable()) Worker_.join();
}

void ExportJob::Start() {
  // The thread stays joinable until the destructor joins it, so a job runs once: a second Start()
  // does nothing, even after the work has ended.
  if (Running_ || Worker_.joinable()) return;
  Running_ = true;
  Worker_ = std::thread([this] { Run(); });
}

void ExportJob::Cancel() { Stop_.request_stop(); }

void ExportJob::Run() {
  const exporting::Progress progress{
      .Report =
          [this](std::int64_t done, std::int64_t total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progressed(done, total); }, Qt::QueuedConnection);
          },
      .Stop = Stop_.get_token()};
  enum class End { Finished, Failed, Cancelled } end = End::Finished;
  QString error;
  try {
    Work_(progress);
  } catch (const exporting::Cancelled&) {
    end = End::Cancelled;
  } catch (const std::exception& e) {
    end = End::Failed;
    error = QString::fromStdString(e.what());
  }
  // Delivered after every progress report; dropped with the job if it is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, end, error] {
        Running_ = false;
        if (end == End::Finished) emit finished();
        if (end == End::Failed) emit failed(error);
        if (end == End::Cancelled) emit cancelled();
      },
      Qt::QueuedConnection);
}

}  // namespace studio
