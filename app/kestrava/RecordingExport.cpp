/*
 * Writes a story to a GIF on a worker thread while the window stays in use. Start prepares a Job
 * and hands it to the thread; a timer on the window's side calls Poll, which moves the progress
 * dialog until the job has ended and then lets End join the thread and report. A job_ that is not
 * null means an export is under way, and it must outlive the thread, which holds only a raw
 * pointer to it.
 */
#include "RecordingExport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <new>
#include <stdexcept>

#include "DigitGrouping.h"
#include "ErrorBox.h"
#include "Files.h"
#include "ReplayGif.h"

namespace kestrava {
namespace {

constexpr int kProgressSteps = 1000;
// A short export ends before its dialog would show; a longer one shows it after this long.
constexpr int kProgressAfterMilliseconds = 400;
constexpr int kPollMilliseconds = 50;
constexpr int kLargestScale = 3;

QString Grouped(std::int64_t count) { return QString::fromStdString(GroupDigits(count)); }

}  // namespace

// What the thread and the window share: the thread plays the game and sets `played` and, last,
// `ended`; the window sets `stop`. The names and counts are fixed; the rest is the thread's
// until `ended`.
struct RecordingExport::Job {
  // Members are initialised in declaration order, so start and generations are read from story
  // before replay moves it away; replay must stay declared after them.
  Job(std::string target, Replay story)
      : path(std::move(target)),
        start(story.StartState().generation),
        generations(story.Generations()),
        replay(std::move(story)) {}

  const std::string path;
  const std::int64_t start;
  const std::int64_t generations;
  Replay replay;
  std::unique_ptr<GifWriter> gif;
  std::atomic<std::int64_t> played{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  bool written = false;
  std::string fault;  // naming the file; empty when written or cancelled

  // An exception leaving a thread's function would end the program, so failures become text in
  // fault. An empty fault with written false is what End takes for a cancel.
  void Play() {
    try {
      written = PlayIntoGif(replay, *gif, [this](std::int64_t done) {
        played.store(done, std::memory_order_relaxed);
        return !stop.load(std::memory_order_relaxed);
      });
    } catch (const IoError& e) {
      fault = e.what();
    } catch (const std::bad_alloc&) {
      fault = path + ": out of memory";
    } catch (const std::exception& e) {
      fault = path + ": " + e.what();
    }
    // An unfinished file's temporary goes with its writer.
    gif.reset();
    // Release pairs with the acquire in Poll: a window that sees true also sees the final written
    // and fault.
    ended.store(true, std::memory_order_release);
  }
};

RecordingExport::RecordingExport(QWidget* window) : window_(window) {
  poll_.setInterval(kPollMilliseconds);
  QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { Poll(); });
}

// Joining comes before job_ is freed, since Play works on it until it returns. progress_ reads as
// null if the window has already deleted its child dialog.
RecordingExport::~RecordingExport() {
  if (!job_) return;
  job_->stop = true;
  worker_.join();
  delete progress_;
}

void RecordingExport::Start(const std::string& path, SavedHistory history, Raster end,
                            const RunState& endState, const RecordingChoice& choice) {
  if (job_)
    throw IoError(path + ": " +
                  QCoreApplication::translate("RecordingExport",
                                              "another recording is being written; wait for it "
                                              "or cancel it")
                      .toStdString());
  if (choice.every < 1 || choice.scale < 1 || choice.scale > kLargestScale)
    throw std::invalid_argument("a recording takes a frame every 1 or more generations, at 1 to 3");
  const std::int64_t startGeneration = history.startState.generation;
  auto job =
      std::make_unique<Job>(path, Replay(path, std::move(history), std::move(end), endState));
  // Refusals come now, before anything runs.
  job->gif =
      std::make_unique<GifWriter>(path, job->replay.StartMap(), startGeneration,
                                  job->replay.ColoursBeyondTheStart(), choice.every, choice.scale);
  lastChoice_ = choice;
  job_ = std::move(job);
  worker_ = std::thread([job = job_.get()] { job->Play(); });

  progress_ = new QProgressDialog(window_);
  progress_->setObjectName(QStringLiteral("recordingProgress"));
  progress_->setFont(window_->font());
  progress_->setWindowTitle(
      QCoreApplication::translate("RecordingExport", "Exporting a recording"));
  progress_->setCancelButtonText(QCoreApplication::translate("RecordingExport", "Cancel"));
  progress_->setRange(0, kProgressSteps);
  // Without this the dialog would reset and hide at its maximum, which played can reach while the
  // file is still being finished.
  progress_->setAutoReset(false);
  progress_->setAutoClose(false);
  progress_->setMinimumDuration(kProgressAfterMilliseconds);
  QObject::connect(progress_, &QProgressDialog::canceled, progress_,
                   [job = job_.get()] { job->stop = true; });
  poll_.start();
  // Fills the label at once; a job that has already ended is closed here, so Running() can be
  // false when Start returns.
  Poll();
}

void RecordingExport::Poll() {
  if (job_->ended.load(std::memory_order_acquire)) {
    End();
    return;
  }
  const std::int64_t played = job_->played.load(std::memory_order_relaxed);
  const std::int64_t generations = job_->generations;
  const std::int64_t start = job_->start;
  progress_->setLabelText(
      QCoreApplication::translate("RecordingExport", "Writing %1: generation %2 of %3")
          .arg(QFileInfo(QString::fromStdString(job_->path)).fileName(), Grouped(start + played),
               Grouped(start + generations)));
  // Multiplied before dividing so that the fraction survives: 250 of 2000 gives 125 thousandths. A
  // story of no generations stays at 0 rather than dividing by zero.
  progress_->setValue(generations == 0 ? 0
                                       : static_cast<int>(played * kProgressSteps / generations));
}

void RecordingExport::End() {
  poll_.stop();
  worker_.join();
  // job_ is null from here, so another export can start while a message is open; the local keeps
  // the Job until the dialog, whose cancel handler points at it, is gone.
  const std::unique_ptr<Job> job = std::move(job_);
  delete progress_;
  if (!job->fault.empty()) {
    ReportError(QString::fromStdString(job->fault));
  } else if (!job->written) {
    auto* box =
        new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                        QCoreApplication::translate(
                            "RecordingExport", "%1: the export was cancelled; no file was written")
                            .arg(QString::fromStdString(job->path)),
                        QMessageBox::Ok, window_);
    box->setObjectName(QStringLiteral("recordingCancelled"));
    box->setFont(window_->font());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
}

}  // namespace kestrava
