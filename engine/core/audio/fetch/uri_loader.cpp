#include "core/audio/fetch/uri_loader.h"

#include "common/runtime/shared_object.h"

namespace kx {
namespace {

using Event = AudioFetchEvent;

constexpr ErrorCode kBadAudio = kAudioFetchModule.Error(Reason::kBadData);
constexpr u64 kGrowthStep = 64000;         // for audio of unknown size
constexpr u64 kMaxTaskBytes = 4294967215;  // audio and URI together

// The fetch properties that the application gave with the running request, if any.
ObjectReference InstanceProperties(const ResourceBundle& rsrc) {
  const ObjcEntry* entry = nullptr;
  rsrc.objc->GetObject("INETPROPERTIES", entry).Ignore();
  return {rsrc.objc, entry};
}

AudioConverter& ConverterFor(AudioEncoding file_format) {
  switch (file_format) {
    case AudioEncoding::kWav:
      return tts_kx_Wav2PCM;
    case AudioEncoding::kAu:
      return tts_kx_Au2PCM;
    case AudioEncoding::kSphere:
      return tts_kx_NistSphere2PCM;
    default:
      return tts_kx_OstrelAudio2PCM;
  }
}

}  // namespace

ErrorCode UriLoader::Load(std::string_view base_uri, SafeHandle caller_properties) {
  KX_TRY(log_.Report(info_.Create(rsrc_.handle()), Event::kOutOfMemory));
  KX_TRY(OpenFetch(base_uri, caller_properties));
  const u64 size = AnnouncedSize();
  KX_TRY(CheckSize(size));
  KX_TRY(ReadFormat());
  KX_TRY(ReadAll(size));
  if (task_.format.is_file()) {
    KX_TRY(Convert());
  } else {
    DropSpareRoom();
  }
  task_.sample_count = u32(task_.data.size() / task_.format.bytes_per_sample);
  if (task_.data.empty()) log_.OutPublic(Event::kNoSamples, {"uri", task_.uri});
  return kOk;
}

// ---- Opening ----

ErrorCode UriLoader::OpenFetch(std::string_view base_uri, SafeHandle caller_properties) {
  const ObjectReference instance = InstanceProperties(rsrc_);
  SafeHandle properties = instance.entry() != nullptr ? instance.entry()->handle : kNullHandle;
  SafeHandle added = caller_properties;
  if (properties.is_null()) std::swap(properties, added);

  InetPropertyMap merged(*inet_.table());
  if (!added.is_null() || !base_uri.empty()) {
    KX_TRY(log_.Report(MergeProperties(properties, added, base_uri, merged), Event::kOutOfMemory));
    properties = merged.handle();
  }
  const ErrorCode opened = fetch_.Open(task_.uri, properties, info_.handle());
  if (opened.ok() && fetch_.is_open()) return kOk;
  KX_LOG(log_, kLogCalls, "Failure of Inet FetchOpen for URI \"%s\"", task_.uri.CStr());
  return opened.failed() ? opened : kBadAudio;
}

ErrorCode UriLoader::MergeProperties(SafeHandle base, SafeHandle added, std::string_view base_uri,
                                     InetPropertyMap& merged) const {
  KX_TRY(base.is_null() ? merged.Create(rsrc_.handle()) : merged.Clone(base));
  if (!added.is_null()) KX_TRY(CopyProperties(added, merged));
  return base_uri.empty() ? kOk : Override(merged, kInetUrlBase, InetProperty::String(base_uri));
}

ErrorCode UriLoader::CopyProperties(SafeHandle source, InetPropertyMap& target) const {
  const IInetspi& table = *inet_.table();
  SafeHandle iterator;
  KX_TRY(table.MapIteratorCreate(source, iterator));
  ErrorCode result;
  while (result.ok()) {
    std::string_view key;
    const InetProperty* property = nullptr;
    result = table.MapGetNextProperty(iterator, key, property);
    if (result.ok()) result = Override(target, key, *property);
  }
  table.MapIteratorDestroy(iterator).Ignore();
  return result.Is(Reason::kEndOfIteration) ? kOk : result;
}

ErrorCode UriLoader::Override(InetPropertyMap& map, std::string_view key,
                              InetProperty value) const {
  inet_.table()->MapDeleteProperty(map.handle(), key).Ignore();
  return map.Set(key, value);
}

// ---- Checking ----

// 0 when it is unknown.
u64 UriLoader::AnnouncedSize() const {
  InetProperty size;
  const bool known = info_.Get(kInetSizeBytes, size).ok() && size.type == InetPropertyType::kNumber;
  return known ? size.number : 0;
}

ErrorCode UriLoader::CheckSize(u64 size) const {
  const u64 uri_bytes = (task_.uri.size() + 2) / 2 * 2;  // with its terminator, made even
  const u64 limit = kMaxTaskBytes - uri_bytes;
  if (size <= limit) return kOk;
  return log_.Fail(Event::kTooLarge, Reason::kBadData, {"maxBytes", limit - kGrowthStep});
}

ErrorCode UriLoader::ReadFormat() {
  InetProperty type;
  if (info_.Get(kInetMimeType, type).failed() || type.type != InetPropertyType::kString ||
      type.text.size() > kMaxAudioContentType) {
    return log_.Fail(Event::kNoContentType, Reason::kBadData, {"uri", task_.uri});
  }
  task_.format = ParseAudioMimeType(type.text, FileFormats::kAccept);
  if (task_.format.encoding == AudioEncoding::kNone) {
    return log_.Fail(Event::kUnsupportedContentType, Reason::kBadData,
                     {"uri", task_.uri, "mimeType", type.text});
  }
  if (task_.format.is_file() || task_.format.sample_rate == engine_rate_) return kOk;
  return log_.Fail(Event::kWrongRate, Reason::kBadData, {"uri", task_.uri});
}

// ---- Reading ----

// What lies beyond an announced size is not read.
ErrorCode UriLoader::ReadAll(u64 announced_size) {
  Vector<u8>& data = task_.data;
  KX_TRY(data.Resize(announced_size));
  size_t filled = 0;
  ErrorCode result;
  while (result == kOk) {
    if (filled == data.size()) {
      if (announced_size != 0) return kOk;
      KX_TRY(CheckSize(filled + kGrowthStep));
      KX_TRY(data.Resize(filled + kGrowthStep));
    }
    u32 count = 0;
    result = fetch_.Read(data.span().subspan(filled), count);
    KX_TRY(result);
    filled += std::min<size_t>(count, data.size() - filled);
  }
  data.Truncate(filled);
  // Any other notice leaves the audio incomplete, which must not pass for success.
  return result.reason() == kInetEndOfData.reason() ? kOk
                                                    : kAudioFetchModule.Error(result.reason());
}

ErrorCode UriLoader::Convert() {
  if (task_.data.empty()) return kBadAudio;
  RawAudio audio(rsrc_.heap);
  KX_TRY(ConverterFor(task_.format.encoding)(rsrc_, task_.uri, task_.data, audio));
  task_.data = std::move(audio.bytes);
  task_.format = ParseAudioMimeType(audio.content_type(), FileFormats::kRefuse);
  if (task_.format.encoding == AudioEncoding::kNone) {
    return log_.Fail(Event::kUnsupportedFileCoding, Reason::kBadData,
                     {"uri", task_.uri, "Format", audio.content_type()});
  }
  if (task_.format.sample_rate == engine_rate_) return kOk;
  return log_.Fail(Event::kWrongFileRate, Reason::kBadData,
                   {"uri", task_.uri, "uriSampleRate", task_.format.sample_rate, "voiceSampleRate",
                    engine_rate_});
}

void UriLoader::DropSpareRoom() {
  if (task_.data.capacity() == task_.data.size()) return;
  Vector<u8> exact(rsrc_.heap);
  if (exact.Append(task_.data).ok()) task_.data.Swap(exact);
}

}  // namespace kx
