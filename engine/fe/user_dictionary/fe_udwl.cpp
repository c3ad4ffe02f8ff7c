#include "fe/user_dictionary/fe_udwl.h"

#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"
#include "common/text/utf8.h"
#include "fe/user_dictionary/entry_format.h"
#include "interfaces/inet.h"
#include "objects/compact/dictionary_store.h"
#include "objects/compact/loading.h"

namespace kx {
namespace {

constexpr std::string_view kContentTypes[] = {kUserDictionaryType};

class UserDictionaries : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_UDWL", "5.0", 0xa8};
  static constexpr u32 kTag = FourCC("UDWL");

  explicit UserDictionaries(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ResourceTypes(ContentTypes& types) {
    types = kContentTypes;
    return kOk;
  }

  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
    resource = kNullHandle;
    if (std::string_view type = request.content_type; TakeField(type, ';') != kUserDictionaryType)
      return kModule.Error(Reason::kNotSupported);
    if (!request.data.empty()) return Load(request.data, resource);
    SharedObject<IInetspi> inet;
    KX_TRY(inet.Open(rsrc(), "INET"));
    FetchedData file;
    KX_TRY(file.Fetch(inet.ref(), request.uri));
    return Load(file.content().data, resource);
  }

  ErrorCode ResourceUnload(SafeHandle resource) {
    const size_t count = stores_.size();
    stores_.RemoveIf([&](const Store& store) { return HandleFor(store) == resource; });
    return stores_.size() < count ? kOk : kModule.Error(Reason::kBadHandle);
  }

  ErrorCode IsUDictAvailable(bool& available) const {
    available = !stores_.empty();
    return kOk;
  }

  // Both scripts share one set of keys.
  ErrorCode MatchUDctWord(bool /*latin*/, std::string_view key, std::span<char> output,
                          UdctMatch& match) {
    match = {};
    KX_TRY(tts_kx_utf8_Utf8To16bit(key, key_));
    for (size_t index = stores_.size(); index-- > 0;) {
      ooc::CDSBase::Output found;
      KX_TRY(ResultOf(stores_[index]->GetOutputString(
          {key_.data(), key_.size()}, ooc::CDSBase::Lookup::kWholeKey, value_, found)));
      if (found.matched_length > 0) return ReadEntry(value_, output, match);
    }
    return kModule.Error(Reason::kNotFound);
  }

 private:
  using Store = Owned<ooc::CDSBase>;
  static constexpr u32 kResourceTag = FourCC("UDCT");

  static SafeHandle HandleFor(const Store& store) { return {store.get(), kResourceTag}; }

  static ErrorCode ResultOf(ooc::Status status) {
    if (status.ok()) return kOk;
    return kModule.Error(status.code() == ooc::Code::kResource ? Reason::kOutOfMemory
                                                               : Reason::kBadData);
  }

  static ErrorCode ReadEntry(std::string_view entry, std::span<char> output, UdctMatch& match) {
    const std::string_view kind = TakeField(entry, udct::kSeparator);
    const std::string_view language = TakeField(entry, udct::kSeparator);
    const bool known =
        kind.size() == 1 && (kind[0] == udct::kText || kind[0] == udct::kTranscription);
    if (!known || (!language.empty() && language.size() != kLanguageCodeLength) ||
        !IsValidUtf8(entry)) {
      return kModule.Error(Reason::kBadData);
    }
    if (entry.size() > output.size()) return kModule.Error(Reason::kNoRoom);
    match.content = kind[0] == udct::kText ? UdctContent::kText : UdctContent::kTranscription;
    match.length = size_t(std::copy(entry.begin(), entry.end(), output.begin()) - output.begin());
    CopyCut(language, match.language);
    return kOk;
  }

  // The store keeps a copy of what it needs.
  ErrorCode Load(ByteSpan data, SafeHandle& resource) {
    Store store;
    KX_TRY(store.Create(heap(), heap()));
    ooc::MemoryStream stream(data);
    KX_TRY(ResultOf(ooc::ConFromStream(*store, heap(), stream)));
    KX_TRY(stores_.Add(std::move(store)));
    resource = HandleFor(stores_.back());
    return kOk;
  }

  Vector<Store> stores_{heap()};  // in order of loading
  Vector<char16_t> key_{heap()};
  mrblstring value_{heap()};
};

constexpr IFeUdwl kUdwlTable = [] {
  auto table = MakeStageInterface<UserDictionaries, IFeUdwl>();
  table.IsUDictAvailable = kSlot<UserDictionaries, &UserDictionaries::IsUDictAvailable>;
  table.MatchUDctWord = kSlot<UserDictionaries, &UserDictionaries::MatchUDctWord>;
  return table;
}();

}  // namespace

ErrorCode tts_kx_fe_udwl_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<UserDictionaries>(kUdwlTable, version, table);
}

}  // namespace kx
