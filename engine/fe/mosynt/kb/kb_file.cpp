#include "fe/mosynt/kb/kb_file.h"

#include "fe/support/data_names.h"

namespace kx::mosynt {

ErrorCode tts_kx_kbaux_BuildBrokerString(const ResourceBundle& rsrc, std::string_view short_name,
                                         mrblstring& name) {
  constexpr size_t kMaxNameLength = 255;
  name.Clear();
  if (rsrc.paramc == nullptr) return kMissingArgument;
  const DataNames names(*rsrc.paramc);
  KX_TRY(names.Require({kLangCodeParameter, kFeCfgParameter}));
  KX_TRY(
      Own(names.Build(name, {"mosynt_", short_name, "_", names.language()}, {.keep_case = true})));
  return name.size() <= kMaxNameLength ? kOk : kNameTooLong;
}

ErrorCode KbFile::OpenRiffForReading(std::string_view short_name, u32 form_type) {
  mrblstring name(rsrc_.heap);
  KX_TRY(tts_kx_kbaux_BuildBrokerString(rsrc_, short_name, name));
  return riff_.ObjOpen(RiffSource::kBrokerQuietly, name, form_type, RiffVersion(5, 2, 4));
}

ErrorCode KbFile::CloseRiff(ErrorCode reading) {
  reading.KeepFirstFailure(riff_.ObjClose());
  return reading;
}

ErrorCode KbFile::openChunk(u32 id, ByteReader* data) {
  RiffChunk chunk;
  KX_TRY(riff_.OpenChunk(chunk));
  if (chunk.id == id) return data != nullptr ? riff_.GetChunkData(*data) : kOk;
  KX_TRY(CloseChunk());
  return kChunkOutOfPlace;
}

ErrorCode KbFile::detachChunk(u32 id, DetachedData& data) {
  data = {};
  KX_TRY(openChunk(id));
  KX_TRY(riff_.DetachChunkData(data));
  return CloseChunk();
}

ErrorCode LoadSingleChunk(const ResourceBundle& rsrc, std::string_view short_name, u32 id,
                          DetachedData& data) {
  KbFile file(rsrc);
  KX_TRY(file.OpenRiffForReading(short_name, id));
  return file.CloseRiff(file.detachChunk(id, data));
}

}  // namespace kx::mosynt
