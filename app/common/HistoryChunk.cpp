/*
 * Turns a SavedHistory into the bytes of a save's history chunk and back. EncodeHistoryChunk
 * serialises with Payload, compresses the result with zlib and puts the format version
 * uncompressed in front; DecodeHistoryChunk reads the version, inflates the rest and parses it
 * with ReadPayload. Payload and ReadPayload must handle the same fields in the same order, as the
 * stream carries no field names. The reading side checks counts, coordinates and generations
 * against the save's own picture and last generation, and reports a fault as a HistoryChunkError
 * through Damaged.
 */
#include "HistoryChunk.h"

#include <zlib.h>

#include <limits>
#include <new>

#include "Legend.h"
#include "RasterPack.h"

namespace kestrava {
namespace {

// The inflated form, every number a little-endian base-128 count:
//   start      0 and the built-in map's width, height and CRC, or 1, a length and that many
//              bytes of PackRaster
//   state      generator, generation, census phase, switches
//   changes    a count; each: generations since the one before (the first: since the start),
//              0 and switches, or 1, a count of pixels and each pixel as its step from the one
//              before (the first: from (0, 0)): x's step zigzag-coded, times two, plus one when
//              the colour differs from the pixel before's; y's step zigzag-coded; then, if it
//              differs (always for the first), its red, green and blue bytes. A brushed stroke
//              takes steps of one pixel in one colour, about two bytes a pixel before zlib.
//   marks      a count; each: generations since the one before, generator, raster CRC
// Switches are one count: bit k - 1 for faction k's double move, bit 20 for the favour.
enum : std::uint8_t { kBuiltInStart = 0, kRasterStart = 1 };
// These values are stored in saves, so renumbering them would change the meaning of existing ones.
enum : std::uint8_t { kSwitchesChange = 0, kPixelsChange = 1 };
constexpr int kFavourBit = kFactionCount;

// The `false` marks a fault in the data itself; DecodeHistoryChunk passes `true` for a format that
// is merely too new.
[[noreturn]] void Damaged(const std::string& fault) {
  throw HistoryChunkError("history is damaged: " + fault, false);
}

class Writer {
 public:
  // Seven bits a byte, lowest first, with the top bit set on all bytes but the last. 300 becomes
  // 0xAC 0x02: its low seven bits are 0x2C, plus 0x80, and 300 >> 7 is 2. Zero still takes one
  // byte.
  void Count(std::uint64_t value) {
    while (value >= 0x80) {
      bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(value));
  }
  void Byte(std::uint8_t b) { bytes_.push_back(b); }
  void Bytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t>& Result() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A cursor over bytes it does not own, which must outlive it and the spans Take gives out. Reading
// past the end throws through Damaged; `what` names the field in the message.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Undoes Writer::Count: 0xAC 0x02 gives 44 + (2 << 7) = 300. A number has at most ten bytes,
  // shifts 0 to 63. Callers choose `max` so that the value fits the type they cast it to and the
  // sizes they derive from it.
  std::uint64_t Count(std::uint64_t max, const char* what) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte(what);
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) {
        if (value > max)
          Damaged(std::string(what) + " " + std::to_string(value) + " is over " +
                  std::to_string(max));
        return value;
      }
    }
    Damaged(std::string(what) + " runs on too long");
  }
  std::uint8_t Byte(const char* what) {
    if (at_ == bytes_.size()) Damaged(std::string("cut short in ") + what);
    return bytes_[at_++];
  }
  std::span<const std::uint8_t> Take(std::size_t count, const char* what) {
    // Compared with what is left, not by adding `count` to `at_`, a sum that could wrap round for
    // a huge count.
    if (count > Left()) Damaged(std::string("cut short in ") + what);
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }
  std::size_t Left() const { return bytes_.size() - at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Folds the sign into the lowest bit so that small steps either way stay small counts: 0, -1, 1,
// -2 become 0, 1, 2, 3.
std::uint64_t Zigzag(std::int64_t step) {
  return step < 0 ? (static_cast<std::uint64_t>(-step) << 1) - 1
                  : static_cast<std::uint64_t>(step) << 1;
}

std::int64_t Unzigzag(std::uint64_t coded) {
  // Odd codes are the negative steps: 3 gives -((3 + 1) >> 1) = -2, and 4 gives 2.
  return (coded & 1) ? -static_cast<std::int64_t>((coded + 1) >> 1)
                     : static_cast<std::int64_t>(coded >> 1);
}

// A coordinate a step from `from`, which must stay on the map's `side` pixels.
int Stepped(int from, std::uint64_t coded, int side, const char* what) {
  // Steps of more than the side are out whichever way they go; the bound keeps the sum small.
  const std::int64_t to = from + Unzigzag(std::min<std::uint64_t>(coded, 4 * std::uint64_t(side)));
  // A clamped step still lands outside. With side 100, a code of 1001 means -501 but is cut to
  // 400, a step of +200, so from 50 it reaches 250 and is refused.
  if (to < 0 || to >= side)
    Damaged(std::string(what) + " " + std::to_string(to) + " is outside the map's 0 to " +
            std::to_string(side - 1));
  return static_cast<int>(to);
}

// `doubleMove[0]` and `doubleMove[2]` alone give 1 + 4 = 5; the favour takes the bit just above
// the last faction's.
std::uint64_t SwitchBits(const Switches& switches) {
  std::uint64_t bits = switches.favour ? std::uint64_t{1} << kFavourBit : 0;
  for (int k = 0; k < kFactionCount; ++k)
    if (switches.doubleMove[k]) bits |= std::uint64_t{1} << k;
  return bits;
}

Switches ReadSwitches(Reader& in) {
  // The limit has all known bits set, so a count with any higher bit is refused, not silently
  // dropped.
  const std::uint64_t bits = in.Count((std::uint64_t{1} << (kFavourBit + 1)) - 1, "switches");
  Switches switches;
  switches.favour = (bits >> kFavourBit) & 1;
  for (int k = 0; k < kFactionCount; ++k) switches.doubleMove[k] = (bits >> k) & 1;
  return switches;
}

// Changes and marks must be in order of generation, none before the start: each is stored as an
// unsigned distance from the one before, and a negative distance would turn into a huge count. Two
// changes may share a generation; ReadPayload refuses that for marks.
std::vector<std::uint8_t> Payload(const SavedHistory& history) {
  Writer out;
  if (history.builtInMap) {
    out.Byte(kBuiltInStart);
    out.Count(static_cast<std::uint64_t>(history.builtInMap->width));
    out.Count(static_cast<std::uint64_t>(history.builtInMap->height));
    out.Count(history.builtInMap->crc);
  } else {
    out.Byte(kRasterStart);
    const std::vector<std::uint8_t> packed = PackRaster(history.startMap);
    out.Count(packed.size());
    out.Bytes(packed);
  }
  const RunState& start = history.startState;
  out.Count(start.generator);
  out.Count(static_cast<std::uint64_t>(start.generation));
  out.Count(static_cast<std::uint64_t>(start.censusPhase));
  out.Count(SwitchBits(start.switches));

  std::int64_t previous = start.generation;
  out.Count(history.changes.size());
  for (const RecordedChange& change : history.changes) {
    out.Count(static_cast<std::uint64_t>(change.generation - previous));
    previous = change.generation;
    if (change.kind == WorldChange::Kind::Switches) {
      out.Byte(kSwitchesChange);
      out.Count(SwitchBits(change.switches));
    } else {
      out.Byte(kPixelsChange);
      out.Count(change.pixels.size());
      // The default value is the origin of the first step. ReadChange begins from the same
      // default, and the two must stay alike.
      PixelWrite before;
      for (std::size_t i = 0; i < change.pixels.size(); ++i) {
        const PixelWrite& p = change.pixels[i];
        // The first pixel carries its colour even if that equals the default one, since ReadChange
        // insists on it.
        const bool newColour = i == 0 || p.colour != before.colour;
        // The lowest bit announces a colour. A pixel one to the left in the same colour gives
        // Zigzag(-1) * 2 = 2 and a y step of 0, two bytes in all; in a new colour it gives 3 and
        // three more bytes.
        out.Count(Zigzag(p.x - before.x) * 2 + (newColour ? 1 : 0));
        out.Count(Zigzag(p.y - before.y));
        if (newColour)
          out.Bytes(std::initializer_list<std::uint8_t>{p.colour.r, p.colour.g, p.colour.b});
        before = p;
      }
    }
  }
  // Marks are counted from the start again, not from the last change.
  previous = start.generation;
  out.Count(history.marks.size());
  for (const HistoryMark& mark : history.marks) {
    out.Count(static_cast<std::uint64_t>(mark.generation - previous));
    previous = mark.generation;
    out.Count(mark.generator);
    out.Count(mark.rasterCrc);
  }
  // Result gives a reference, so without the move the whole buffer would be copied.
  return std::move(out.Result());
}

// Inflates at most kMaxHistoryBytes.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> compressed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  std::vector<std::uint8_t> out;
  std::size_t produced = 0;
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    // The buffer grows only when full: 64 KB first, then doubling up to the limit. Small histories
    // stay cheap, and a tiny input that expands enormously is stopped at the limit.
    if (produced == out.size()) {
      // Leaves `status` at Z_OK, by which the test after the loop tells too much output from
      // broken data.
      if (out.size() >= kMaxHistoryBytes) break;
      out.resize(std::min(kMaxHistoryBytes, std::max<std::size_t>(out.size() * 2, 1 << 16)));
    }
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    // Input that stops early ends the loop too: with nothing left to read and room still to write,
    // zlib answers Z_BUF_ERROR, which is reported as broken data below.
    status = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
  }
  const bool leftOver = z.avail_in != 0;
  // Frees zlib's state before the checks below, as they throw. `leftOver` was taken from the
  // stream beforehand.
  inflateEnd(&z);
  if (status == Z_OK && produced == kMaxHistoryBytes)
    Damaged("it inflates past " + std::to_string(kMaxHistoryBytes) + " bytes");
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_STREAM_END) Damaged("its compressed data is broken");
  if (leftOver) Damaged("bytes follow its compressed data");
  out.resize(produced);
  return out;
}

// Generations since `previous`, which must not pass `end`.
std::int64_t NextGeneration(Reader& in, std::int64_t previous, std::int64_t end, const char* what) {
  const std::uint64_t since = in.Count(std::numeric_limits<std::uint64_t>::max(), what);
  // Compares distances, so no sum can overflow on a huge count. It relies on `previous` being at
  // most `end`, which the starting generation's limit and this test together keep true. With
  // `previous` 480 and `end` 500, 20 is accepted and 21 refused.
  if (since > static_cast<std::uint64_t>(end - previous))
    Damaged(std::string(what) + " lies past the save's, " + std::to_string(end));
  return previous + static_cast<std::int64_t>(since);
}

RecordedChange ReadChange(Reader& in, std::int64_t generation, int width, int height) {
  RecordedChange change;
  change.generation = generation;
  const std::uint8_t kind = in.Byte("a change");
  if (kind == kSwitchesChange) {
    change.kind = WorldChange::Kind::Switches;
    change.switches = ReadSwitches(in);
    return change;
  }
  if (kind != kPixelsChange) Damaged("a change of unknown kind " + std::to_string(kind));
  change.kind = WorldChange::Kind::Pixels;
  // Each pixel takes two bytes at least, so the count is bounded by what is left.
  const std::uint64_t count = in.Count(in.Left() / 2, "a stroke's pixel count");
  change.pixels.reserve(count);
  // Lives across the loop: each pixel starts from the position and colour of the one before, and a
  // pixel without the colour bit keeps that colour.
  PixelWrite p;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t xStep = in.Count(std::numeric_limits<std::uint64_t>::max(), "a pixel's x");
    // The low bit is the colour flag, the rest the zigzag step: an `xStep` of 3 means one pixel
    // left, with colour bytes after the y step.
    p.x = Stepped(p.x, xStep >> 1, width, "a pixel's x");
    p.y = Stepped(p.y, in.Count(std::numeric_limits<std::uint64_t>::max(), "a pixel's y"), height,
                  "a pixel's y");
    if (i == 0 && (xStep & 1) == 0) Damaged("a stroke's first pixel has no colour");
    if (xStep & 1) {
      p.colour.r = in.Byte("a pixel's colour");
      p.colour.g = in.Byte("a pixel's colour");
      p.colour.b = in.Byte("a pixel's colour");
    }
    change.pixels.push_back(p);
  }
  return change;
}

SavedHistory ReadPayload(std::span<const std::uint8_t> payload, int width, int height,
                         std::int64_t end) {
  Reader in(payload);
  SavedHistory history;
  const std::uint8_t startKind = in.Byte("the start");
  if (startKind == kBuiltInStart) {
    RasterFingerprint map;
    map.width = static_cast<int>(in.Count(std::numeric_limits<int>::max(), "the map's width"));
    map.height = static_cast<int>(in.Count(std::numeric_limits<int>::max(), "the map's height"));
    map.crc = static_cast<std::uint32_t>(in.Count(0xFFFFFFFFu, "the map's CRC"));
    // Pixel steps are checked against the save's sides, so the starting map must have the same
    // ones. The CRC is only kept here, not compared with anything.
    if (map.width != width || map.height != height)
      Damaged("it begins on a map of " + std::to_string(map.width) + " x " +
              std::to_string(map.height) + " pixels, not the save's " + std::to_string(width) +
              " x " + std::to_string(height));
    history.builtInMap = map;
  } else if (startKind == kRasterStart) {
    // Left() is taken before the length's own bytes are read, so it can be slightly too generous;
    // Take checks again against what then remains.
    const auto packed = in.Take(in.Count(in.Left(), "the start's length"), "the start");
    try {
      // The sides are compared before unpacking, so a raster of the wrong size is refused without
      // being expanded.
      if (PackedRasterSides(packed) != std::pair{width, height})
        Damaged("its starting raster is not the size of the save's picture");
      history.startMap = UnpackRaster(packed);
    } catch (const HistoryChunkError&) {
      // Lets the size fault above through unchanged; the handler below is for faults from the
      // raster code and adds their context.
      throw;
    } catch (const std::runtime_error& e) {
      Damaged(std::string("its starting raster: ") + e.what());
    }
  } else {
    Damaged("a start of unknown kind " + std::to_string(startKind));
  }

  RunState& start = history.startState;
  start.generator = static_cast<std::uint32_t>(in.Count(0xFFFFFFFFu, "the generator"));
  // Limiting the start to `end` is what keeps the subtraction in NextGeneration from going
  // negative. `end` itself must not be negative, as it is cast to unsigned.
  start.generation = static_cast<std::int64_t>(
      in.Count(static_cast<std::uint64_t>(end), "the starting generation"));
  start.censusPhase = static_cast<int>(in.Count(kCensusPeriod - 1, "the census phase"));
  start.switches = ReadSwitches(in);

  // Every change takes two bytes at least, every mark three.
  const std::uint64_t changes = in.Count(in.Left() / 2, "the count of changes");
  std::int64_t previous = start.generation;
  for (std::uint64_t i = 0; i < changes; ++i) {
    previous = NextGeneration(in, previous, end, "a change's generation");
    history.changes.push_back(ReadChange(in, previous, width, height));
  }
  const std::uint64_t marks = in.Count(in.Left() / 3, "the count of marks");
  previous = start.generation;
  for (std::uint64_t i = 0; i < marks; ++i) {
    HistoryMark mark;
    mark.generation = NextGeneration(in, previous, end, "a mark's generation");
    // Here `previous` is still the mark before, or the start for the first one, so a distance of
    // zero is the fault. This keeps marks strictly increasing and after the start.
    if (mark.generation == previous) Damaged("two marks at one generation, or one at the start");
    mark.generator = static_cast<std::uint32_t>(in.Count(0xFFFFFFFFu, "a mark's generator"));
    mark.rasterCrc = static_cast<std::uint32_t>(in.Count(0xFFFFFFFFu, "a mark's CRC"));
    history.marks.push_back(mark);
    previous = mark.generation;
  }
  // Leftover bytes mean that writer and reader disagree about the layout, so the parsed values are
  // not accepted either.
  if (in.Left() != 0) Damaged(std::to_string(in.Left()) + " bytes after its end");
  return history;
}

}  // namespace

// The CRC covers the pixel bytes alone, so the sides are kept beside it as part of the comparison.
RasterFingerprint FingerprintOf(const Raster& map) {
  const auto& bytes = map.Bytes();
  // crc32_z takes the whole length: a raster may pass 4 GB only in principle, but that is enough.
  const std::uint32_t crc =
      static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), bytes.data(), bytes.size()));
  return {map.Width(), map.Height(), crc};
}

// Reads the whole map for its CRC, so the cost grows with the map's size. The sides are left out
// of the mark.
HistoryMark MarkOf(const World& world) {
  return {world.Generation(), world.Generator().Seed(), FingerprintOf(world.Map()).crc};
}

std::vector<std::uint8_t> EncodeHistoryChunk(const SavedHistory& history) {
  const std::vector<std::uint8_t> payload = Payload(history);
  // The same limit that Inflate enforces, applied before compressing, so that an oversized history
  // fails when saving and not when the save is loaded.
  if (payload.size() > kMaxHistoryBytes)
    throw HistoryChunkError("the history of " + std::to_string(payload.size()) +
                                " bytes is longer than a save keeps (" +
                                std::to_string(kMaxHistoryBytes) + ")",
                            false);
  Writer out;
  out.Count(kHistoryFormatVersion);
  std::vector<std::uint8_t>& chunk = out.Result();
  // `chunk` is the writer's own buffer, already holding the version; the compressed data starts
  // right after it.
  const std::size_t at = chunk.size();
  uLongf compressedBytes = compressBound(static_cast<uLong>(payload.size()));
  // Room for zlib's worst case, so compress2 cannot run out of space. It sets `compressedBytes` to
  // the size really used, and the second resize cuts the rest off.
  chunk.resize(at + compressedBytes);
  // zlib's default level: 9 took five times as long for 4 % fewer bytes.
  if (compress2(chunk.data() + at, &compressedBytes, payload.data(),
                static_cast<uLong>(payload.size()), 6) != Z_OK)
    throw std::bad_alloc();
  chunk.resize(at + compressedBytes);
  return std::move(chunk);
}

SavedHistory DecodeHistoryChunk(std::span<const std::uint8_t> data, int width, int height,
                                std::int64_t end) {
  Reader in(data);
  // The version comes first: a newer format may hold anything after it.
  const std::uint64_t version = in.Count(std::numeric_limits<std::uint32_t>::max(), "the format");
  if (version > kHistoryFormatVersion)
    throw HistoryChunkError("history of format " + std::to_string(version) +
                                " is newer than this program reads (" +
                                std::to_string(kHistoryFormatVersion) + ")",
                            true);
  if (version < 1) Damaged("format 0 does not exist");
  // The coordinate checks need sides of at least one pixel, since they allow 0 to side - 1.
  if (width < 1 || height < 1) Damaged("the save's picture is empty");
  // `data.size() - in.Left()` is the number of bytes the version took, so inflating starts just
  // behind it. The inflated buffer is a temporary that lives until ReadPayload returns.
  return ReadPayload(Inflate(data.subspan(data.size() - in.Left())), width, height, end);
}

}  // namespace kestrava
