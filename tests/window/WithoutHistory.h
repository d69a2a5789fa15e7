#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

#include "Files.h"
#include "HistoryChunk.h"
#include "PngChunks.h"

namespace kestrava {

// A save's bytes without its history chunk: what a program that keeps no history (the window,
// as yet) writes for the same world. Anything that is no PNG comes back as it is.
inline QByteArray WithoutHistory(const QByteArray& save) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(save.constData()),
                        static_cast<std::size_t>(save.size()));
  std::vector<PngChunk> chunks;
  try {
    chunks = ReadPngChunks(bytes, "the save");
  } catch (const IoError&) {
    return save;
  }
  QByteArray kept = save.left(8);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].type == kHistoryChunkType) continue;
    const std::size_t end = i + 1 < chunks.size() ? chunks[i + 1].offset : bytes.size();
    kept.append(save.mid(static_cast<qsizetype>(chunks[i].offset),
                         static_cast<qsizetype>(end - chunks[i].offset)));
  }
  return kept;
}

}  // namespace kestrava
