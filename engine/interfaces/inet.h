// The URI fetch service, the shared object "INET". It is local only: a URI is used unchanged as the
// name of a file or data stream of the platform, and its content type is guessed from its
// extension. Its property maps can be used without a service object.
//
//   FetchedData document;
//   KX_TRY(document.Fetch(inet, uri));
//   KX_TRY(Parse(document.content().data));
#pragma once

#include <array>
#include <utility>

#include "common/base/mrblstring.h"
#include "interfaces/component_interface.h"

namespace kx {

inline constexpr ModuleInfo kInetModule{"INETSPI", "5.0", 79};
// What InetFetchRead answers behind the last byte; not a failure.
inline constexpr ErrorCode kInetEndOfData = kInetModule.Error(Reason(0x003)).AsNotice();

inline constexpr std::string_view kInetUrlBase = "inet.urlBase";
// What InetFetchOpen stores in an information map: a number and two strings.
inline constexpr std::string_view kInetSizeBytes = "inet.info.sizeBytes";
inline constexpr std::string_view kInetAbsoluteName = "inet.info.absoluteName";
inline constexpr std::string_view kInetMimeType = "inet.info.mimeType";

// The types 1, 3, 4 and 7 are stored as plain values too; the engine gives them no meaning.
enum class InetPropertyType : u32 { kNumber = 0, kString = 2 };

struct InetProperty {
  static InetProperty Number(u32 number) { return {.number = number}; }
  static InetProperty String(std::string_view text) {
    return {.type = InetPropertyType::kString, .text = text};
  }

  InetPropertyType type = InetPropertyType::kNumber;
  u64 number = 0;
  std::string_view text;  // from a map: its own copy, with a NUL behind it
  std::array<u64, 2> further_values{};
};

enum class InetFetchMode : u32 { kRead = 0 };

class InetStream;    // a fetch that is read piece by piece
class InetDocument;  // a fetch that is mapped whole

// All of it lasts until the fetch is freed. The texts have a NUL behind them.
struct InetContent {
  std::string_view name;
  std::string_view content_type;
  ByteSpan data;
};

struct IInetspi : ObjectInterface {
  static constexpr std::string_view kType = "IInetspi";
  // A slot that does nothing and answers kNotSupported.
  using Unsupported = ErrorCode (*)(...);

  // `properties` is not looked at; `info` is a map, or the null handle.
  ErrorCode (*InetFetchOpen)(SafeHandle service, std::string_view uri, InetFetchMode mode,
                             InetStream*& fetch, SafeHandle properties, SafeHandle info) = nullptr;
  ErrorCode (*InetFetchClose)(SafeHandle service, InetStream* fetch) = nullptr;
  ErrorCode (*InetFetchRead)(SafeHandle service, std::span<u8> buffer, u32& count,
                             InetStream* fetch) = nullptr;
  Unsupported InetSetCookieJar = nullptr, InetGetCookieJar = nullptr;
  ErrorCode (*InetGetAbsoluteURI)(SafeHandle service, std::string_view uri,
                                  mrblstring& absolute) = nullptr;
  ErrorCode (*InetFetch)(SafeHandle service, std::string_view uri, InetDocument*& fetch,
                         InetContent& content) = nullptr;
  ErrorCode (*InetFetchFree)(SafeHandle service, InetDocument* fetch) = nullptr;
  Unsupported InetSetProxyRules = nullptr;

  ErrorCode (*MapCreate)(SafeHandle rsrc, SafeHandle& map) = nullptr;
  ErrorCode (*MapDestroy)(SafeHandle map) = nullptr;
  ErrorCode (*MapClone)(SafeHandle map, SafeHandle& clone) = nullptr;
  ErrorCode (*MapGetProperty)(SafeHandle map, std::string_view key,
                              InetProperty& property) = nullptr;
  // Never overwrites: a key that is present gives kAlreadyPresent.
  ErrorCode (*MapSetProperty)(SafeHandle map, std::string_view key,
                              InetProperty property) = nullptr;
  // Frees nothing: a property's text belongs to its map.
  ErrorCode (*MapFreeParam)(SafeHandle map, InetProperty property) = nullptr;
  ErrorCode (*MapDeleteProperty)(SafeHandle map, std::string_view key) = nullptr;
  ErrorCode (*MapCloneProperty)(SafeHandle target, std::string_view target_key, SafeHandle source,
                                std::string_view source_key) = nullptr;
  Unsupported MapCreateHandle = nullptr;
  // An iterator goes in key order, and gives kEndOfIteration behind the last entry.
  ErrorCode (*MapIteratorCreate)(SafeHandle map, SafeHandle& iterator) = nullptr;
  ErrorCode (*MapIteratorDestroy)(SafeHandle iterator) = nullptr;
  ErrorCode (*MapGetNextProperty)(SafeHandle iterator, std::string_view& key,
                                  const InetProperty*& property) = nullptr;

  Unsupported MapToSOAPString = nullptr, MapFromSOAPString = nullptr;
  Unsupported VectorCreate = nullptr, VectorDestroy = nullptr, VectorClone = nullptr,
              VectorAddElement = nullptr, VectorSetElement = nullptr, VectorGetElement = nullptr,
              VectorFreeParam = nullptr, VectorLength = nullptr, VectorToSOAPString = nullptr,
              VectorFromSOAPString = nullptr;
  Unsupported CacheObjOpen = nullptr, CacheObjClose = nullptr, CacheOpen = nullptr,
              CacheClose = nullptr, CacheRead = nullptr, CacheWrite = nullptr,
              CacheUnlock = nullptr;
  Unsupported InetErrorQueueStart = nullptr, InetErrorQueueEnd = nullptr,
              InetErrorQueueFree = nullptr;
};

using InetService = ObjectRef<IInetspi>;

// Owns a whole fetch. It must go before the service does; moving it does not move the content.
class FetchedData {
 public:
  FetchedData() = default;
  FetchedData(FetchedData&& other) { *this = std::move(other); }
  FetchedData& operator=(FetchedData&& other) {
    Free();
    inet_ = other.inet_;
    fetch_ = std::exchange(other.fetch_, nullptr);
    content_ = std::exchange(other.content_, {});
    return *this;
  }
  ~FetchedData() { Free(); }

  ErrorCode Fetch(const InetService& inet, std::string_view uri) {
    Free();
    inet_ = inet;
    return inet.Call(&IInetspi::InetFetch, uri, fetch_, content_);
  }
  void Free() {
    if (fetch_ != nullptr) inet_.Call(&IInetspi::InetFetchFree, fetch_).Ignore();
    fetch_ = nullptr;
    content_ = {};
  }

  const InetContent& content() const { return content_; }

 private:
  InetService inet_;
  InetDocument* fetch_ = nullptr;
  InetContent content_;
};

// Owns a fetch that is read piece by piece. It must go before the service does.
class FetchStream {
 public:
  explicit FetchStream(const InetService& inet) : inet_(inet) {}
  FetchStream(const FetchStream&) = delete;
  FetchStream& operator=(const FetchStream&) = delete;
  ~FetchStream() { Close(); }

  ErrorCode Open(std::string_view uri, SafeHandle properties, SafeHandle info) {
    Close();
    return inet_.Call(&IInetspi::InetFetchOpen, uri, InetFetchMode::kRead, fetch_, properties,
                      info);
  }
  ErrorCode Read(std::span<u8> buffer, u32& count) {
    return inet_.Call(&IInetspi::InetFetchRead, buffer, count, fetch_);
  }
  void Close() {
    if (fetch_ != nullptr) inet_.Call(&IInetspi::InetFetchClose, fetch_).Ignore();
    fetch_ = nullptr;
  }
  bool is_open() const { return fetch_ != nullptr; }

 private:
  InetService inet_;
  InetStream* fetch_ = nullptr;
};

// Owns a property map; its handle is null until Create or Clone.
class InetPropertyMap {
 public:
  explicit InetPropertyMap(const IInetspi& table) : table_(table) {}
  InetPropertyMap(const InetPropertyMap&) = delete;
  InetPropertyMap& operator=(const InetPropertyMap&) = delete;
  ~InetPropertyMap() { Destroy(); }

  ErrorCode Create(SafeHandle rsrc) {
    Destroy();
    return table_.MapCreate(rsrc, map_);
  }
  ErrorCode Clone(SafeHandle other_map) {
    Destroy();
    return table_.MapClone(other_map, map_);
  }
  void Destroy() {
    if (!map_.is_null()) table_.MapDestroy(std::exchange(map_, kNullHandle)).Ignore();
  }

  ErrorCode Get(std::string_view key, InetProperty& property) const {
    return table_.MapGetProperty(map_, key, property);
  }
  ErrorCode Set(std::string_view key, InetProperty property) {
    return table_.MapSetProperty(map_, key, property);
  }
  SafeHandle handle() const { return map_; }

 private:
  const IInetspi& table_;
  SafeHandle map_;
};

}  // namespace kx
