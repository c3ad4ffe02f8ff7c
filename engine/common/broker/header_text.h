// Component headers as text, read and written. The syntax is a subset of XML in a fixed frame:
//
//   <?xml version="1.0"?>
//   <OSTREL><VERSION>OSTR_1.0</VERSION><HEADER> ...tags... </HEADER></OSTREL>
#pragma once

#include "common/broker/tag_map.h"
#include "common/os/os_services.h"

namespace kx {

inline constexpr ModuleInfo kHeaderParserModule{"HDRPARS", "5.0", 0x22, ErrorClass::kService};

// How deep the tags of a header may be nested.
inline constexpr int kMaxTagDepth = 64;

// Parses the text, up to its first NUL, into one tag map for each HEADER element. The maps are made
// on the heap of `headers`, which is empty after a failure. Bad syntax gives kBadData.
ErrorCode tts_kx_hdrpars_ReadHeader(std::string_view text, Vector<TagMap>& headers);

// The same for a file. Each map also gets the tag "HDRFILE" with the file's name.
ErrorCode tts_kx_hdrpars_ReadHeader(const OsServices* os, const char* file_name,
                                    Vector<TagMap>& headers);

// The header of a data file that has none.
ErrorCode tts_kx_hdrpars_CreateSurrogateTagMap(std::string_view broker_string,
                                               std::string_view path, TagMap& tags);

// Appends a whole header, which the parser reads back as `tags`.
ErrorCode AppendHeaderText(const TagMap& tags, mrblstring& out);

}  // namespace kx
