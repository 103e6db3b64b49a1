/*
 * Runs the converter on a worker thread and posts its progress and outcome back as queued calls,
 * so signals are emitted on the job's own thread.
 */
#include "studio/ConversionJob.h"

#include <QMetaObject>

#include <exception>

namespace studio {

ConversionJob::ConversionJob(canvas::Image picture,
                             const engraving::frombitmap::ConvertOptions& options, QObject* parent)
    : QObject(parent), Picture_(std::move(picture)), Options_(options) {
  // The converter sees Cancel through this token, which shares its state with Stop_.
  Options_.Stop = Stop_.get_token();
}

ConversionJob::~ConversionJob() {
  Cancel();
  if (Worker_.joinable()) Worker_.join();
}

void ConversionJob::Start() {
  // A job runs once: the thread stays joinable after its work ends, until the destructor joins it.
  if (Running_ || Worker_.joinable()) return;
  Running_ = true;
  Worker_ = std::thread([this] { Run(); });
}

void ConversionJob::Cancel() {
  Cancelled_ = true;
  Stop_.request_stop();
}

void ConversionJob::Run() {
  auto progress = [this](std::size_t done, std::size_t total) {
    QMetaObject::invokeMethod(
        this, [this, done, total] { emit progressed(qint64(done), qint64(total)); },
        Qt::QueuedConnection);
  };
  std::shared_ptr<const engraving::frombitmap::ConvertResult> result;
  QString error;
  // Nothing may escape the thread function, as that would terminate the program; a cancelled
  // conversion leaves both result and error empty.
  try {
    result = std::make_shared<engraving::frombitmap::ConvertResult>(
        engraving::frombitmap::ConvertImage(Picture_, Options_, progress));
  } catch (const engraving::frombitmap::ConvertCancelled&) {
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  }
  // Delivered after every progress report; dropped with the job if it is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, result, error] {
        // Running_ is changed only on the job's thread, so it needs no atomic.
        Running_ = false;
        if (Cancelled_) {
        } else if (result != nullptr) {
          emit finished(result);
        } else {
          emit failed(error);
        }
        emit ended();
      },
      Qt::QueuedConnection);
}

}  // namespace studio
