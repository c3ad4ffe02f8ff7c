// The public functions. Each checks its handle and its pointers, writes its begin and end lines,
// and turns the result into a public code; the work is done elsewhere in this folder.
#include "kx_tts.h"

#include "core/api/parameters.h"
#include "core/api/queries.h"
#include "core/api/requests.h"

using namespace kx;

namespace {

using Class = ApiClassRecord;
using Instance = ApiInstanceRecord;

constexpr KX_PRODUCT_VERSION kProductVersion{1, 5, 0};
constexpr KX_ADDITIONAL_PRODUCT_INFO kProductInfo{2015, 2049, ""};

// The name given to Call fills `%s`, so that opening an instance writes "Open : Begin" and then
// "Open : End".
constexpr LogScope::Lines kLines{"%s : Begin", "%s : End"};
// An internal code, for use inside an operation, whose result Call still has to map. The functions
// that return before any Call use the public KX_E_NULL_ARGUMENT instead.
constexpr ErrorCode kNullArgument = ApiError(Reason::kNullArgument);

// Runs `operation` on the record behind the handle.
template <class Record, class Handle, class Operation>
KX_ERROR Call(Handle handle, Operation operation) {
  // Null for a handle of the other kind too, since the kind is part of the key that LiveRecord
  // compares: an instance handle passed as an engine handle ends here, and the operation does not
  // run.
  Record* record = RecordOf<Record>(handle);
  // Operations return internal codes, and this is where they become public ones. A refused handle
  // has no record to log through, so its code is returned directly.
  return record != nullptr ? tts_kx_mrbl_MapTtsegErrToAPI(operation(*record)) : KX_E_BAD_HANDLE;
}

// The same between a begin line and an end line.
template <class Record, class Handle, class Operation>
KX_ERROR Call(Handle handle, const char* name, Operation operation,
              LogScope::Lines lines = kLines) {
  // The handle is resolved by the other Call first, so a refused handle leaves neither a begin nor
  // an end line.
  return Call<Record>(handle, [&](Record& record) {
    // Constructed before the operation and destroyed after its result is formed, so that the end
    // line follows whatever the operation logs, whichever of its returns is taken.
    const LogScope scope(record.log(), name, lines);
    return operation(record);
  });
}

}  // namespace

// There is no record yet to go through Call with, so the pointers are checked here with public
// codes. The caller's handle is cleared before the work starts; a failure then leaves a handle
// with tag 0, which LiveRecord::Holds refuses.
KX_ERROR kx_ttsInitialize(const KX_INSTALL* install, KX_HCLASS* engine) {
  if (install == nullptr || engine == nullptr) return KX_E_NULL_ARGUMENT;
  *engine = {};
  return tts_kx_mrbl_MapTtsegErrToAPI(Class::Initialize(*install, *engine));
}

KX_ERROR kx_ttsUnInitialize(KX_HCLASS engine) {
  // Uses the Call without a scope. A LogScope would end after UnInitialize has returned, and would
  // write its end line through the log of a record that may have been released by then.
  // kx_ttsClose does the same for an instance.
  return Call<Class>(engine, [](Class& it) { return it.UnInitialize(); });
}

KX_ERROR kx_ttsOpen(KX_HCLASS engine, void* heap_context, void* log_context, KX_HINSTANCE* instance,
                    void* callback_context) {
  return Call<Class>(engine, "Open", [&](Class& it) {
    // Checked inside the operation, so a bad engine handle is reported ahead of a null `instance`,
    // and the refusal falls between the begin and end lines.
    if (instance == nullptr) return kNullArgument;
    *instance = {};
    // The public signature has `callback_context` last, after the out parameter; here it joins the
    // other two contexts. Keep the order of the three when changing either side, for all are void
    // pointers and the compiler would not notice a swap.
    return Instance::Open(it, {heap_context, log_context, callback_context}, *instance);
  });
}

KX_ERROR kx_ttsClose(KX_HINSTANCE instance) {
  return Call<Instance>(instance, [](Instance& it) { return it.Close(); });
}

KX_ERROR kx_ttsSetParamList(KX_HINSTANCE instance, const KX_PARAM* params, uint16_t count) {
  return Call<Instance>(instance, "kx_ttsSetParamList", [&](Instance& it) {
    // A null list is refused even when `count` is 0. An empty list that is not null goes on to
    // SetParamList.
    return params != nullptr ? SetParamList(it, {params, count}) : kNullArgument;
  });
}

KX_ERROR kx_ttsGetParamList(KX_HINSTANCE instance, KX_PARAM* params, uint16_t count) {
  return Call<Instance>(instance, "kx_ttsGetParamList", [&](Instance& it) {
    // The entries serve both ways: the caller fills in the ids, and the values are written into
    // the same array.
    return params != nullptr ? GetParamList(it, {params, count}) : kNullArgument;
  });
}

KX_ERROR kx_ttsSetOutDevice(KX_HINSTANCE instance, const KX_OUTDEVINFO* device) {
  return Call<Instance>(instance, "SetOutDevice", [&](Instance& it) {
    return device != nullptr ? it.SetOutDevice(*device) : kNullArgument;
  });
}

KX_ERROR kx_ttsResourceLoad(KX_HINSTANCE instance, const char* content_type, uint32_t size,
                            const void* data, KX_HRESOURCE* resource) {
  return Call<Instance>(instance, "kx_ttsResourceLoad", [&](Instance& it) {
    // Cleared ahead of the other checks, so that the caller does not keep an old resource handle
    // when the content type or the data is null.
    if (resource != nullptr) *resource = {};
    if (content_type == nullptr || data == nullptr || resource == nullptr) return kNullArgument;
    // `size` counts bytes. A size of 0 with data that is not null goes on as an empty span.
    const ByteSpan bytes(static_cast<const u8*>(data), size);
    return it.ResourceLoad({.content_type = content_type, .data = bytes}, *resource);
  });
}

KX_ERROR kx_ttsResourceUnload(KX_HINSTANCE instance, KX_HRESOURCE resource) {
  return Call<Instance>(instance, "kx_ttsResourceUnload",
                        [&](Instance& it) { return it.ResourceUnload(resource); });
}

KX_ERROR kx_ttsProcessText2Speech(KX_HINSTANCE instance, const KX_INTEXT* input) {
  // `input` is passed on as a pointer, null included, and the request function decides what a null
  // one means. The other request functions here that take an input do the same.
  return Call<Instance>(instance, "ProcessText2Speech",
                        [&](Instance& it) { return ProcessText2Speech(it, input); });
}

KX_ERROR kx_ttsProcessPhon2Speech(KX_HINSTANCE instance, const KX_INTEXT* input) {
  return Call<Instance>(instance, "ProcessPhon2Speech",
                        [&](Instance& it) { return ProcessPhon2Speech(it, input); });
}

KX_ERROR kx_ttsProcessText2SpeechStartingAt(KX_HINSTANCE instance, const KX_INTEXT* input,
                                            const KX_TAINFO* records, uint32_t index) {
  return Call<Instance>(instance, "kx_ttsProcessText2SpeechStartingAt", [&](Instance& it) {
    if (records == nullptr) return kNullArgument;
    // `index` counts from 0 in the caller's array, whose length is not passed, so it must name an
    // existing record. That one record goes on: with index 2 it is the third.
    return ProcessText2SpeechStartingAt(it, input, records[index]);
  });
}

KX_ERROR kx_ttsProcessText2SpeechCooperatively(KX_HINSTANCE instance, const KX_INTEXT* input,
                                               uint32_t* message_id, KX_OUTDATA* output) {
  return Call<Instance>(instance, "ProcessText2SpeechCooperatively", [&](Instance& it) {
    // Both are handed on as references, so they have to be checked before they are dereferenced.
    if (message_id == nullptr || output == nullptr) return kNullArgument;
    return ProcessText2SpeechCooperatively(it, input, *message_id, *output);
  });
}

KX_ERROR kx_ttsAnalyzeText(KX_HINSTANCE instance, const KX_INTEXT* input) {
  return Call<Instance>(instance, "kx_ttsAnalyzeText",
                        [&](Instance& it) { return AnalyzeText(it, input); });
}

KX_ERROR kx_ttsStop(KX_HINSTANCE instance) { return Call<Instance>(instance, "kx_ttsStop", Stop); }

KX_ERROR kx_ttsPause(KX_HINSTANCE instance) {
  return Call<Instance>(instance, "Pause",
                        [](Instance& it) { return NotifyRunning(it, KX_MSG_PAUSE); });
}

KX_ERROR kx_ttsResume(KX_HINSTANCE instance) {
  return Call<Instance>(instance, "Resume",
                        [](Instance& it) { return NotifyRunning(it, KX_MSG_RESUME); });
}

KX_ERROR kx_ttsGetLanguageList(KX_HCLASS engine, KX_LANGUAGE* languages, uint16_t* count) {
  return Call<Class>(engine, "GetLanguageList", [&](Class& it) {
    // Only the count is required. A null `languages` is passed on to GetLanguageList, as `voices`
    // and `databases` are in the two list functions below.
    return count != nullptr ? GetLanguageList(it, languages, *count) : kNullArgument;
  });
}

KX_ERROR kx_ttsGetVoiceList(KX_HCLASS engine, const char* language, uint16_t language_id,
                            KX_VOICEINFO* voices, uint16_t* count) {
  return Call<Class>(engine, "GetVoiceList", [&](Class& it) {
    if (count == nullptr) return kNullArgument;
    return GetVoiceList(it, {language, language_id}, voices, *count);
  });
}

KX_ERROR kx_ttsGetSpeechDBList(KX_HCLASS engine, const char* language, uint16_t language_id,
                               const char* voice, KX_SPEECHDBINFO* databases, uint16_t* count) {
  return Call<Class>(engine, "GetSpeechDBList", [&](Class& it) {
    // The voice is part of what is asked for, so it is required here together with the count,
    // whereas the language may be null and goes on with its id.
    if (count == nullptr || voice == nullptr) return kNullArgument;
    return GetSpeechDBList(it, {language, language_id}, voice, databases, *count);
  });
}

KX_ERROR kx_ttsGetXtsInfo(KX_HCLASS engine, const char* language, uint16_t language_id,
                          char* text) {
  return Call<Class>(engine, "GetXtsInfo", [&](Class& it) {
    if (text == nullptr) return kNullArgument;
    // The signature has no size for `text`: the caller's buffer must have room for KX_TEXT_SIZE
    // characters, which is the limit given to GetXtsInfo.
    return GetXtsInfo(it, {language, language_id}, {text, KX_TEXT_SIZE});
  });
}

KX_ERROR kx_ttsGetClmInfo(KX_HCLASS engine, const char* language, uint16_t language_id,
                          KX_CLMINFO* info) {
  const auto get = [&](Class& it) {
    return info != nullptr ? GetClmInfo(it, {language, language_id}, *info) : kNullArgument;
  };
  // The begin line of this function has no space before the colon, "GetClmInfo: Begin", while its
  // end line is the usual one. Use the default lines here and the log text changes.
  return Call<Class>(engine, "GetClmInfo", get, {"%s: Begin", kLines.end});
}

KX_ERROR kx_ttsGetLipSyncInfo(KX_HINSTANCE instance, uint16_t phoneme_id, KX_LIPSYNC* lip_sync) {
  return Call<Instance>(instance, "GetLipSyncInfo", [&](Instance& it) {
    return lip_sync != nullptr ? it.GetLipSyncInfo(phoneme_id, *lip_sync) : kNullArgument;
  });
}

KX_ERROR kx_ttsGetProductVersion(KX_PRODUCT_VERSION* version) {
  // Needs no handle, so it can be asked before an engine is initialized, and it writes no log
  // lines. The same holds for kx_ttsGetAdditionalProductInfo.
  if (version == nullptr) return KX_E_NULL_ARGUMENT;
  *version = kProductVersion;
  return KX_OK;
}

KX_ERROR kx_ttsGetAdditionalProductInfo(KX_ADDITIONAL_PRODUCT_INFO* info) {
  if (info == nullptr) return KX_E_NULL_ARGUMENT;
  *info = kProductInfo;
  return KX_OK;
}

KX_ERROR kx_ttsSetFileLog(KX_HCLASS engine, const KX_FILELOG* settings) {
  if (settings == nullptr) return KX_E_BAD_HANDLE;
  return Call<Class>(engine, [&](Class& it) { return it.SetFileLog(*settings); });
}

KX_ERROR kx_ttsSetTsoLog(KX_HINSTANCE instance, const char* file_name, const char* directory) {
  return Call<Instance>(
      instance, [&](Instance& it) { return it.SetTsoLog(ViewOf(file_name), ViewOf(directory)); });
}

KX_ERROR kx_ttsGetRsrc(KX_HINSTANCE instance, const void** rsrc) {
  return Call<Instance>(instance, [&](Instance& it) {
    // The caller is given the address of the instance's resource bundle and not a copy, so the
    // pointer must not be used once the instance is closed.
    if (rsrc == nullptr) return kNullArgument;
    *rsrc = &it.rsrc();
    return kOk;
  });
}
