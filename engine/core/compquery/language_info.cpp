/*
 * Reads two pieces of language data into the caller's records. One function looks up a single
 * entry in a dictionary, under a key made from the language code. The other walks the chunks of a
 * RIFF resource one by one and picks text lines out of them until it has read the configuration
 * chunk. The first step that fails ends either function with its error.
 */
#include "core/compquery/language_info.h"

#include "common/datafiles/riff_reader.h"
#include "common/dctrom/dct_rom.h"
#include "common/runtime/voice_parameters.h"
#include "core/compquery/installed_pipelines.h"

namespace kx {
namespace {

constexpr size_t kClmLineSize = 2048;
constexpr size_t kClmAlignment = 4;

// The lines are stored with their line ends.
std::string_view WithoutLast(size_t count, std::string_view line) {
  // The minimum keeps the subtraction from wrapping: taking 2 off a line of 1 character gives an
  // empty line.
  return line.substr(0, line.size() - std::min(count, line.size()));
}

// Returns whether this was the configuration chunk. The rules in the other chunks are no text, so
// a string that cannot be read only ends its chunk.
bool ReadClmChunk(const mrblriff_reader& riff, ByteReader in, std::string_view langcode,
                  CompQueryClmInfo& info) {
  char text[kClmLineSize];
  size_t size = 0;
  if (riff.ReadStringZ(in, text, &size).failed()) return false;
  const bool is_configuration = Contains(text, "clmcfg");
  // The lines start at the next multiple of 4 behind the string. A size of 10 skips 2 bytes; for a
  // size of 8 the outer remainder turns 4 into 0.
  if (is_configuration) in.Skip((kClmAlignment - size % kClmAlignment) % kClmAlignment);

  while (in.remaining() > 0 && riff.ReadStringZ(in, text).ok()) {
    const std::string_view line = text;
    if (line.starts_with("source_version")) {
      CopyCut(WithoutLast(2, line), info.source_version);
    } else if (line.starts_with("file_version")) {
      CopyCut(WithoutLast(1, line), info.file_version);
    } else if (!line.empty() && tts_kx_QZ_strnicmp(line, langcode, kLanguageCodeLength) == 0) {
      // The language's line ends the reading, so version lines count only when they stand before
      // it.
      CopyCut(WithoutLast(1, line), info.language_entry);
      break;
    }
  }
  return is_configuration;
}

}  // namespace

ErrorCode ReadXtsInfo(const ResourceBundle& rsrc, std::string_view langcode, std::span<char> text) {
  DctRom dictionary(rsrc);
  KX_TRY(dictionary.open_DctRom("sysdct"));
  KX_TRY(dictionary.init_DctRom("xtscfg"));
  if (dictionary.GetMaxOutLen() == 0) return kCompQueryModule.Error(Reason::kBadArgument);
  mrblstring key(rsrc.heap);
  KX_TRY(key.AssignAll({"xts_", langcode}));

  const DctRom::Outcome outcome = dictionary.DctLookup(key, DctRom::Case::kFolded);
  if (outcome == DctRom::kNotFound) return kNoXtsEntry;
  if (outcome == DctRom::kUnreadable) return kCompQueryModule.Error(Reason::kOutOfMemory);
  // An entry that fills `text` completely is refused rather than cut: 64 characters need room for
  // 65.
  if (dictionary.entry().size() >= text.size()) return kCompQueryModule.Error(Reason::kNoRoom);
  CopyCut(dictionary.entry(), text);
  return kOk;
}

ErrorCode ReadClmInfo(const ResourceBundle& rsrc, std::string_view langcode,
                      CompQueryClmInfo& info) {
  // Cleared first, so a field whose line is not found stays empty.
  info = {};
  mrblriff_reader riff(rsrc);
  KX_TRY(riff.ObjOpen(RiffSource::kBrokerQuietly, "clm", FourCC("CLMP"), RiffVersion(5, 2, 4)));
  for (bool done = false; !done;) {
    RiffChunk chunk;
    ByteReader in;
    const ErrorCode opened = riff.OpenChunk(chunk, &in);
    // Running out of chunks is no failure, so this test has to come before the general one. The
    // result is then whatever lines were found.
    if (opened == mrblriff_reader::kNoMoreChunks) break;
    KX_TRY(opened);
    done = ReadClmChunk(riff, in, langcode, info);
    KX_TRY(riff.CloseChunk());
  }
  return riff.ObjClose();
}

}  // namespace kx
