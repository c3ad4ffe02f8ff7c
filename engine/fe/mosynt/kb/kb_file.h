// Finds and reads the file of a knowledge base (KB). Its chunks come in a fixed order, and are used
// where they lie.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {

// "mosynt_" short name "_" language, behind the front end's prefix and archive.
ErrorCode tts_kx_kbaux_BuildBrokerString(const ResourceBundle& rsrc, std::string_view short_name,
                                         mrblstring& name);

class KbFile {
 public:
  explicit KbFile(const ResourceBundle& rsrc) : rsrc_(rsrc), riff_(rsrc) {}

  ErrorCode OpenRiffForReading(std::string_view short_name, u32 form_type);
  // Closes the file; the failure of the reading comes before that of closing.
  ErrorCode CloseRiff(ErrorCode reading);

  // These take the next chunk. If it has another id they pass over it, with kChunkOutOfPlace.
  // `data` lasts until the next call.
  ErrorCode openChunk(u32 id, ByteReader* data = nullptr);
  ErrorCode detachChunk(u32 id, DetachedData& data);

  ErrorCode CloseChunk() { return riff_.CloseChunk(); }

 private:
  const ResourceBundle& rsrc_;
  mrblriff_reader riff_;
};

// For a chunk that may be absent: its being out of place is no failure.
constexpr ErrorCode Optional(ErrorCode code) { return code == kChunkOutOfPlace ? kOk : code; }

// Loads a KB that is one chunk with the id of its form. Any other chunk gives kChunkOutOfPlace.
ErrorCode LoadSingleChunk(const ResourceBundle& rsrc, std::string_view short_name, u32 id,
                          DetachedData& data);

}  // namespace kx::mosynt
