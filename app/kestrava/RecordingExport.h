#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "GifWriter.h"
#include "HistoryChunk.h"
#include "RecordingChoice.h"
#include "Replay.h"

namespace kestrava {

// The window's story written as an animated GIF while the window runs on: the game is played
// again from a copy of the story on a thread of its own, so the world shown and its run are
// untouched, and the file holds the frames kestrava-sim --replay --gif gives for a save of the
// same story. A progress dialog shows how far it has come and cancels it; the file appears
// only once it is whole, and a failure or a cancel names the file.
class RecordingExport {
 public:
  explicit RecordingExport(QWidget* window);
  // A running export is cancelled and waited for; it leaves no file.
  ~RecordingExport();
  RecordingExport(const RecordingExport&) = delete;
  RecordingExport& operator=(const RecordingExport&) = delete;

  // Starts writing the story `history` told up to the world `end` in `endState` to `path`.
  // What can be refused before the play (too many colours, a file that cannot be made, an
  // export under way) is an IoError naming the file; the rest is reported when the play ends.
  void Start(const std::string& path, SavedHistory history, Raster end, const RunState& endState,
             const RecordingChoice& choice);
  bool Running() const { return job_ != nullptr; }
  // The choice of the last export started, for the next one to begin from.
  const RecordingChoice& LastChoice() const { return lastChoice_; }

 private:
  struct Job;
  void Poll();
  void End();

  QWidget* window_;
  RecordingChoice lastChoice_;
  std::unique_ptr<Job> job_;
  std::thread worker_;
  QTimer poll_;
  QPointer<QProgressDialog> progress_;
};

}  // namespace kestrava
