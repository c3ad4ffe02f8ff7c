// Finds a parser's language data file and hands each chunk to the reader registered for it.
//
//   KX_TRY(data_.RegisterData<&Rules::Load, &Rules::Free>(FourCC("EOSD"), rules_));
//   KX_TRY(data_.LoadData(FourCC("PPSE"), "pp/sent/parser"));
#pragma once

#include <optional>

#include "common/datafiles/riff_reader.h"

namespace kx {

// Readers own what they load, so destroying the loader calls none of them.
class ExternalData {
 public:
  // `module` is a constant.
  ExternalData(const ResourceBundle& rsrc, const ModuleInfo& module)
      : rsrc_(rsrc), module_(module), registrations_(rsrc.heap) {}

  // `Load` is a member `ErrorCode (mrblriff_reader&)`, called with the chunk open, and `Free` a
  // member `void ()`. Of two readers for one chunk, the first gets it.
  template <auto Load, auto Free, class Reader>
  ErrorCode RegisterData(u32 chunk_id, Reader& reader) {
    return module_.Relabel(
        registrations_.Add({chunk_id, &reader,
                            [](void* self, mrblriff_reader& riff) {
                              return (static_cast<Reader*>(self)->*Load)(riff);
                            },
                            [](void* self) { (static_cast<Reader*>(self)->*Free)(); }}));
  }
  // The index of the last registration, with which a reader that goes away first unregisters.
  ErrorCode GetIndex(size_t& index) const;
  ErrorCode UnregisterModule(size_t index);
  // Makes all readers free their data, and forgets them.
  void FreeData();

  ErrorCode LoadData(u32 form, std::string_view module_path) {
    return LoadSpecificData(form, std::nullopt, module_path);
  }
  ErrorCode LoadSpecificData(u32 form, std::optional<u32> only_chunk, std::string_view module_path);

 private:
  struct Registration {
    u32 chunk_id;
    void* reader;  // null once unregistered
    ErrorCode (*load)(void* reader, mrblriff_reader& riff);
    void (*free)(void* reader);
  };

  ErrorCode ReadDataFile(u32 form, std::string_view name, std::optional<u32> only_chunk);
  ErrorCode LoadChunk(mrblriff_reader& riff, u32 chunk_id);

  const ResourceBundle& rsrc_;
  const ModuleInfo& module_;
  Vector<Registration> registrations_;
};

}  // namespace kx
