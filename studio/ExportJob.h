// ExportJob: one export of the export library run on a worker thread, reporting progress to the
// window's thread and ending in exactly one of finished, failed or cancelled.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <stop_token>
#include <thread>

#include "export/Export.h"

namespace studio {

// The work gets the progress to report through and to stop by; it writes its output itself (the
// library removes a partial file when the work ends early). Cancel asks the work to stop at its
// next check. The destructor cancels and waits for the worker, so no export outlives its job.
// The signals arrive on the thread that made the job, through its event loop.
class ExportJob : public QObject {
  Q_OBJECT

 public:
  using Work = std::function<void(const exporting::Progress& progress)>;

  explicit ExportJob(Work work, QObject* parent = nullptr);
  ~ExportJob() override;

  void Start();
  void Cancel();
  bool Running() const { return Running_; }

 signals:
  void progressed(qint64 done, qint64 total);
  void finished();
  void failed(const QString& message);
  void cancelled();

 private:
  void Run();

  Work Work_;
  std::stop_source Stop_;
  bool Running_ = false;
  std::thread Worker_;
};

}  // namespace studio
