// ConversionJob: one picture converted into engraving records on a worker thread, reporting
// progress to the window's thread and ending in exactly one of finished, failed or nothing at
// all (cancelled).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"

namespace studio {

// Cancel asks the converter to stop at its next check, and drops the result of a conversion that
// ends before that. The destructor cancels and
// waits for the worker, so no conversion outlives its job; a job deleted once `ended` arrives
// waits for nothing. The signals arrive on the thread that made the job, through its event loop.
class ConversionJob : public QObject {
  Q_OBJECT

 public:
  ConversionJob(canvas::Image picture, const engraving::frombitmap::ConvertOptions& options,
                QObject* parent = nullptr);
  ~ConversionJob() override;

  void Start();
  void Cancel();
  bool Cancelled() const { return Cancelled_; }
  bool Running() const { return Running_; }

 signals:
  void progressed(qint64 done, qint64 total);
  void finished(std::shared_ptr<const engraving::frombitmap::ConvertResult> result);
  void failed(const QString& message);
  // The worker is done, after finished or failed, or after a cancelled conversion stopped.
  void ended();

 private:
  void Run();

  canvas::Image Picture_;
  engraving::frombitmap::ConvertOptions Options_;
  std::atomic<bool> Cancelled_ = false;
  std::stop_source Stop_;
  bool Running_ = false;
  std::thread Worker_;
};

}  // namespace studio
