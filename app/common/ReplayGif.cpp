/*
 * Plays a replay on a world of its own and passes each generation's picture to the GIF, which is
 * finished only once the verdict is good.
 */
#include "ReplayGif.h"

#include "Files.h"
#include "World.h"

namespace kestrava {

bool PlayIntoGif(Replay& replay, GifWriter& gif,
                 const std::function<bool(std::int64_t played)>& goOn) {
  World world(replay.StartMap(), replay.StartState());
  replay.After(world);
  for (std::int64_t played = 0; played < replay.Generations(); ++played) {
    if (!goOn(played)) return false;
    world.Step();
    // Comes before the frame, so that changes recorded at this generation show in it.
    replay.After(world);
    gif.After(world.Generation(), world.Map());
  }
  const Replay::Verdict verdict = replay.Judge(world);
  if (!verdict.matches) throw IoError(verdict.text);
  gif.Finish(world.Generation(), world.Map());
  return true;
}

}  // namespace kestrava
