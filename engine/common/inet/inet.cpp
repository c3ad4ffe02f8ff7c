#include "common/inet/inet.h"

#include "common/inet/property_map.h"
#include "common/os/os_data.h"
#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"

namespace kx {
namespace {

enum class Event {
  kOutOfMemory = 525,
  kBadFetchMode = 526,
  kCannotOpen = 527,
  kCannotStoreInfo = 528,
  kCannotRead = 529,
  kCannotClose = 530,
};

constexpr std::string_view kRawPcm = "audio/L16;rate=";
constexpr std::string_view kDefaultRate = "8000";

constexpr std::pair<std::string_view, std::string_view> kTypesByExtension[] = {
    {".alaw", "audio/x-alaw-basic"},
    {".ulaw", "audio/basic"},
    {".mulaw", "audio/basic"},
    {".wav", "audio/x-wav"},
    {".osa", "audio/x-ostrel-audio"},
    {".L16", kRawPcm},
    {".pcm", kRawPcm},
    {".txt", "text/plain"},
    {".xml", "text/xml"},
    {".ssml", "application/synthesis+ssml"},
    {".bdc", "application/edct-bin-dictionary"},
    {".dcb", "application/edct-bin-dictionary"},
    {".dct", "application/edct-text-dictionary"},
    {".tdc", "application/edct-text-dictionary"},
};

std::string_view InetMimeByExtension(std::string_view uri) {
  const std::string_view extension = Slice(uri, uri.rfind('.'));
  for (const auto& [known, type] : kTypesByExtension) {
    if (EqualsNoCase(extension, known)) return type;
  }
  return "application/octet-stream";
}

}  // namespace

struct InetSource {
  explicit InetSource(Heap heap) : name(heap), content_type(heap) {}

  mrblstring name;
  mrblstring content_type;
};

class InetStream : public InetSource {
 public:
  using InetSource::InetSource;
  OsFile file;
};

class InetDocument : public InetSource {
 public:
  using InetSource::InetSource;
  OsData data;
};

namespace {

class Inet : public Component {
 public:
  static constexpr ModuleInfo kModule = kInetModule;
  static constexpr u32 kTag = 1602;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines = LogScope::kSilent;

  explicit Inet(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode Close() {
    Owned<Inet>(heap(), this).Reset();
    return kOk;
  }
  ErrorCode Reopen() { return kOk; }

  ErrorCode FetchOpen(std::string_view uri, InetFetchMode mode, InetStream*& fetch, SafeHandle,
                      SafeHandle info) {
    fetch = nullptr;
    if (mode != InetFetchMode::kRead) {
      return log().Fail(Event::kBadFetchMode, Reason::kNotSupported, {"fetchMode", u32(mode)});
    }
    Owned<InetStream> stream;
    KX_TRY(NewFetch(uri, stream));
    KX_TRY(Report(stream->file.Open(rsrc().osspi, stream->name.CStr(), "rb"), Event::kCannotOpen,
                  *stream));
    const ErrorCode stored = info.is_null() ? kOk : StoreInfo(*stream, info);
    if (Report(stored, Event::kCannotStoreInfo, *stream).failed()) {
      FetchClose(stream.Release()).Ignore();
      return stored;
    }
    fetch = stream.Release();
    return kOk;
  }

  ErrorCode FetchClose(InetStream* fetch) {
    const Owned<InetStream> stream(heap(), fetch);
    if (stream) Report(stream->file.Close(), Event::kCannotClose, *stream).Ignore();
    return kOk;
  }

  ErrorCode FetchRead(std::span<u8> buffer, u32& count, InetStream* fetch) {
    count = 0;
    if (fetch == nullptr) return kModule.Error(Reason::kBadArgument);
    if (fetch->file.Read(buffer, count).ok()) return count > 0 ? kOk : kInetEndOfData;
    count = 0;
    return log().Fail(Event::kCannotRead, Reason::kBadData, {"file", fetch->name, "qzError", kOk});
  }

  ErrorCode GetAbsoluteUri(std::string_view uri, mrblstring& absolute) {
    return absolute.Assign(uri);
  }

  ErrorCode Fetch(std::string_view uri, InetDocument*& fetch, InetContent& content) {
    fetch = nullptr;
    content = {};
    if (uri.data() == nullptr) return kModule.Error(Reason::kBadArgument);
    Owned<InetDocument> document;
    KX_TRY(NewFetch(uri, document));
    KX_TRY(Report(MapWhole(*document), Event::kCannotOpen, *document));
    content = {document->name, document->content_type, document->data.mapped()};
    fetch = document.Release();
    return kOk;
  }

  ErrorCode FetchFree(InetDocument* fetch) {
    Owned<InetDocument>(heap(), fetch).Reset();
    return kOk;
  }

 private:
  template <class Source>
  ErrorCode NewFetch(std::string_view uri, Owned<Source>& source) const {
    if (source.Create(heap(), heap()).failed()) {
      return log().Fail(Event::kOutOfMemory, Reason::kOutOfMemory);
    }
    KX_TRY(source->name.Assign(uri));
    const std::string_view type = InetMimeByExtension(uri);
    return source->content_type.AssignAll({type, type == kRawPcm ? EngineRate() : ""});
  }

  std::string_view EngineRate() const {
    const std::string_view rate =
        rsrc().paramc != nullptr ? params().TextOr(kSampleRateParameter) : "";
    return rate.empty() ? kDefaultRate : rate;
  }

  ErrorCode MapWhole(InetDocument& document) const {
    KX_TRY(document.data.DataOpen(rsrc().osspi, heap(), document.name.CStr()));
    ByteSpan bytes;
    return document.data.DataMap(0, kToEnd, bytes);
  }

  // A platform that cannot tell a file's size gives 0, which readers take as unknown.
  static ErrorCode StoreInfo(const InetStream& stream, SafeHandle info) {
    u32 size = 0;
    if (stream.file.GetFileSize(size).failed()) size = 0;
    KX_TRY(tts_kx_inet_MapSetProperty(info, kInetSizeBytes, InetProperty::Number(size)));
    KX_TRY(tts_kx_inet_MapSetProperty(info, kInetAbsoluteName, InetProperty::String(stream.name)));
    return tts_kx_inet_MapSetProperty(info, kInetMimeType,
                                      InetProperty::String(stream.content_type));
  }

  ErrorCode Report(ErrorCode code, Event event, const InetSource& source) const {
    return log().Report(code, event, {"file", source.name, "qzError", code});
  }
};

// The slot for a member of Inet; its arguments are deduced from the slot that it is assigned to.
template <auto Member, class... Args>
ErrorCode Slot(SafeHandle service, Args... args) {
  return WithChecked<Inet>(service, [&](Inet& inet) { return (inet.*Member)(args...); });
}

ErrorCode NotSupported(...) { return kInetModule.Error(Reason::kNotSupported); }

constexpr void BindMapSlots(IInetspi& table) {
  table.MapCreate = tts_kx_inet_MapCreate;
  table.MapDestroy = tts_kx_inet_MapDestroy;
  table.MapClone = tts_kx_inet_MapClone;
  table.MapGetProperty = tts_kx_inet_MapGetProperty;
  table.MapSetProperty = tts_kx_inet_MapSetProperty;
  table.MapFreeParam = tts_kx_inet_MapFreeParam;
  table.MapDeleteProperty = tts_kx_inet_MapDeleteProperty;
  table.MapCloneProperty = tts_kx_inet_MapCloneProperty;
  table.MapIteratorCreate = tts_kx_inet_MapIteratorCreate;
  table.MapIteratorDestroy = tts_kx_inet_MapIteratorDestroy;
  table.MapGetNextProperty = tts_kx_inet_MapGetNextProperty;
}

constexpr void BindUnsupportedSlots(IInetspi& t) {
  t.InetSetCookieJar = t.InetGetCookieJar = t.InetSetProxyRules = NotSupported;
  t.MapCreateHandle = t.MapToSOAPString = t.MapFromSOAPString = NotSupported;
  t.VectorCreate = t.VectorDestroy = t.VectorClone = t.VectorLength = NotSupported;
  t.VectorAddElement = t.VectorSetElement = t.VectorGetElement = NotSupported;
  t.VectorFreeParam = t.VectorToSOAPString = t.VectorFromSOAPString = NotSupported;
  t.CacheObjOpen = t.CacheObjClose = t.CacheOpen = t.CacheClose = NotSupported;
  t.CacheRead = t.CacheWrite = t.CacheUnlock = NotSupported;
  t.InetErrorQueueStart = t.InetErrorQueueEnd = t.InetErrorQueueFree = NotSupported;
}

constexpr IInetspi kInetTable = [] {
  auto table = MakeObjectInterface<Inet, IInetspi>();
  table.ObjClose = Slot<&Inet::Close>;
  table.ObjReopen = Slot<&Inet::Reopen>;
  table.InetFetchOpen = Slot<&Inet::FetchOpen>;
  table.InetFetchClose = Slot<&Inet::FetchClose>;
  table.InetFetchRead = Slot<&Inet::FetchRead>;
  table.InetGetAbsoluteURI = Slot<&Inet::GetAbsoluteUri>;
  table.InetFetch = Slot<&Inet::Fetch>;
  table.InetFetchFree = Slot<&Inet::FetchFree>;
  BindMapSlots(table);
  BindUnsupportedSlots(table);
  return table;
}();

}  // namespace

ErrorCode tts_kx_inetspi_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Inet>(kInetTable, version, table);
}

}  // namespace kx
