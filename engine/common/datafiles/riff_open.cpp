// Opening a RIFF file: its source, its form chunk and its version record.
#include <cstdio>
#include <optional>

#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "common/datafiles/riff_events.h"
#include "common/datafiles/riff_reader.h"

namespace kx {
namespace {

constexpr ErrorCode kBadArgument = mrblriff_reader::kModule.Error(Reason::kBadArgument);
constexpr ErrorCode kBadData = mrblriff_reader::kModule.Error(Reason::kBadData);
constexpr size_t kInitialDepth = 4;
constexpr size_t kVersionTextSize = 16;

using Version = std::array<u64, 3>;  // major, minor, revision

Version Unpack(u32 version) { return {u8(version), u8(version >> 8), u8(version >> 16)}; }

// Whatever follows a third dot is ignored.
std::optional<Version> ParseVersion(std::string_view text) {
  Version version;
  for (u64& number : version) {
    const std::string_view digits = TakeField(text, '.');
    if (digits.empty() || !TrimLeft(digits, "0123456789").empty()) return std::nullopt;
    number = u64(tts_kx_cstdlib_atol(digits));
  }
  return version.front() > 0 ? std::optional(version) : std::nullopt;
}

// 0 for an id that is no form's.
u32 AlignmentOf(u32 form_id) {
  switch (form_id) {
    case FourCC("RIFF"):
      return 2;
    case FourCC("RIF4"):
      return 4;
    case FourCC("RIF8"):
      return 8;
    default:
      return 0;
  }
}

}  // namespace

mrblriff_reader::mrblriff_reader(const ResourceBundle& rsrc)
    : log_(rsrc, kModule), window_(rsrc, log_), open_chunks_(rsrc.heap) {}

mrblriff_reader::~mrblriff_reader() { ObjClose().Ignore(); }

ErrorCode mrblriff_reader::ObjOpen(RiffSource source, std::string_view name, u32 form_type,
                                   u32 version) {
  LogScope scope(log_, "mrblriff_reader_ObjOpen");
  return scope.End(FinishOpen(OpenSource(source, name, form_type, version)));
}

ErrorCode mrblriff_reader::ObjOpenEx(std::string_view name, ByteSpan memory, u32 form_type,
                                     u32 version) {
  LogScope scope(log_, "mrblriff_reader_ObjOpen");
  return scope.End(FinishOpen(OpenMemory(name, memory, form_type, version)));
}

ErrorCode mrblriff_reader::ObjClose() {
  if (!is_open()) return kOk;
  LogScope scope(log_, "mrblriff_reader_ObjClose");
  open_chunks_.Clear();
  position_ = 0;
  return scope.End(window_.Close());
}

ErrorCode mrblriff_reader::Prepare(std::string_view name) {
  if (name.empty()) return kBadArgument;
  KX_TRY(ObjClose());
  if (window_.SetName(name).failed() || open_chunks_.Reserve(kInitialDepth).failed()) {
    return log_.Fail(RiffEvent::kOutOfMemory, Reason::kOutOfMemory);
  }
  return kOk;
}

ErrorCode mrblriff_reader::OpenSource(RiffSource source, std::string_view name, u32 form_type,
                                      u32 version) {
  const bool brokered = source == RiffSource::kBroker || source == RiffSource::kBrokerQuietly;
  if (source > RiffSource::kFileQuietly || (brokered && form_type == kRiffAnyForm)) {
    return kBadArgument;
  }
  KX_TRY(Prepare(name));

  const ErrorCode opened =
      brokered ? window_.OpenBrokerData(source == RiffSource::kBrokerQuietly) : window_.OpenFile();
  if (opened.failed() && source == RiffSource::kFile) {
    log_.OutPublic(RiffEvent::kCannotOpenFile, {"file", name, "qzerror", opened});
  } else if (opened.failed() && source == RiffSource::kFileQuietly) {
    KX_LOG(log_, kLogCalls, "osspi_DataOpen failed for %.*s, %x", KX_SV(name), opened.value());
  }
  KX_TRY(opened);

  KX_TRY(OpenForm(form_type));
  return brokered || Unpack(version).front() > 0 ? CheckVersion(version) : kOk;
}

ErrorCode mrblriff_reader::OpenMemory(std::string_view name, ByteSpan memory, u32 form_type,
                                      u32 version) {
  if (memory.empty()) return kBadArgument;
  KX_TRY(Prepare(name));
  window_.OpenMemory(memory);
  KX_TRY(OpenForm(form_type));
  return Unpack(version).front() > 0 ? CheckVersion(version) : kOk;
}

ErrorCode mrblriff_reader::RequireWholeForm() {
  if (open_chunks_.empty()) return kModule.Error(Reason::kWrongState);
  const Extent& form = open_chunks_.front();
  ByteSpan last;
  const ErrorCode reached = form.size() > 0 ? window_.Get(form.end - 1, 1, last) : ErrorCode();
  if (reached.Is(Reason::kOutOfMemory)) return reached;
  if (reached.failed()) {
    return log_.Fail(RiffEvent::kChunkTooLarge, Reason::kBadData,
                     {"file", name(), "chunk", FourCCText(form.id).CStr()});
  }
  return kOk;
}

ErrorCode mrblriff_reader::FinishOpen(ErrorCode result) {
  if (result.failed()) ObjClose().Ignore();
  return result;
}

ErrorCode mrblriff_reader::OpenForm(u32 form_type) {
  RiffChunk form;
  KX_TRY(OpenChunk(form));
  ByteSpan type_bytes;
  KX_TRY(GetChunkData(sizeof form_type, type_bytes));
  const u32 alignment = AlignmentOf(form.id);
  if (alignment == 0) return log_.Fail(RiffEvent::kNotRiff, Reason::kBadData, {"file", name()});
  alignment_ = alignment;

  ByteReader in(type_bytes);
  form_type_ = ReadFourCC(in);
  if (form_type != kRiffAnyForm && form_type != form_type_) {
    return log_.Fail(RiffEvent::kWrongFormType, Reason::kBadData, {"file", name()});
  }
  position_ += sizeof form_type;
  return kOk;
}

// Leaves the chunks "LIST" and "VERS" open.
ErrorCode mrblriff_reader::ReadVersionText(std::span<char> text) {
  RiffChunk chunk;
  ByteReader in;
  KX_TRY(OpenChunk(chunk, &in));
  if (chunk.id != FourCC("LIST") || ReadFourCC(in) != FourCC("INFO")) return kBadData;
  position_ += in.position();
  KX_TRY(Search(FourCC("VERS"), RiffSearch::kFromPosition, chunk, &in));
  return ReadStringZ(in, text);
}

ErrorCode mrblriff_reader::CheckVersion(u32 version) {
  std::array<char, kVersionTextSize> text{};
  const ErrorCode read = ReadVersionText(text);
  if (read.Is(Reason::kOutOfMemory)) return read;
  if (read.failed()) {
    return log_.Fail(RiffEvent::kNoVersionRecord, Reason::kBadData, {"file", name()});
  }

  const std::optional<Version> stored = ParseVersion(text.data());
  if (!stored) {
    return log_.Fail(RiffEvent::kBadVersionText, Reason::kBadData, {"version", text.data()});
  }
  const Version newest = Unpack(version);
  if (*stored <= newest) return CloseChunksTo(1);

  std::array<char, kVersionTextSize> newest_text{};
  std::snprintf(newest_text.data(), newest_text.size(), "%u.%u.%u", u8(newest[0]), u8(newest[1]),
                u8(newest[2]));
  return log_.Fail(RiffEvent::kFileTooNew, Reason::kBadData,
                   {"productVersion", newest_text.data(), "fileVersion", text.data()});
}

}  // namespace kx
