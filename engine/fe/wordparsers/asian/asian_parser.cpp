#include "fe/wordparsers/asian/asian_parser.h"

#include "fe/support/settings.h"
#include "fe/wordparsers/regions/region_passes.h"
#include "fe/wordparsers/regions/region_scanner.h"
#include "fe/wordparsers/regions/region_tags.h"

namespace kx {
namespace {

enum class Event {
  kNoTranscoder = 1801,
  kNoTransliteration = 1803,
  kNoImplementation = 1806,
  kInitFailed = 1807,
  kNoWordDictionary = 1809,
  kNoSymbolDefinitions = 1810,
};

constexpr Reason kNoDictionary{0x10a};
constexpr std::string_view kWordDictionary = "word";
constexpr std::string_view kExtensionData = "cpextensions";

using ShortName = std::array<char, 8>;

// The setting must exist, but counts only when it has a single value.
bool ReadName(const Setting& setting, std::string_view fallback, ShortName& name) {
  CopyCut(setting.Only().TextOr(fallback), name);
  return setting.present();
}

// Each number is compared by itself: 5.2.1 is new and 6.0.1 is not.
bool IsNewFormat(std::string_view version) {
  for (const i32 newest_old : {4, 1, 0}) {
    if (tts_kx_cstdlib_atoi(TakeField(version, '.')) <= newest_old) return false;
  }
  return true;
}

}  // namespace

AsianParser::~AsianParser() {
  if (implementation_) implementation_.Call(&IWparserImpl::End).Ignore();
}

ErrorCode AsianParser::ObjOpen(ObjectRef<IWparserImpl> implementation, ExternalData& loader) {
  KX_TRY(OpenParserRegex(*rsrc_.paramc, regex_));
  KX_TRY(user_dictionaries_.Open(rsrc_, IFeUdwl::kObjectName));
  KX_TRY(dictionaries_.Open(rsrc_));
  user_words_.ObjOpen(*rsrc_.paramc, user_dictionaries_.ref());
  KX_TRY(InitImplementation(implementation));
  KX_TRY(
      loader.RegisterData<&SymDefs::getSYMDefs, &SymDefs::freeSYMDefs>(FourCC("SYMD"), symbols_));
  return loader.RegisterData<&MerDefs::getMERDefs, &MerDefs::freeMERDefs>(FourCC("MERR"), merges_);
}

ErrorCode AsianParser::InitImplementation(ObjectRef<IWparserImpl> implementation) {
  const Log& log = sentence_.log();
  if (!implementation) return log.Fail(Event::kNoImplementation, Reason::kFailure);
  FeSettings settings(dictionaries_);
  ShortName transcoder;
  ShortName transliteration;
  const bool has_transcoder = ReadName(settings["transcoder"], "win936", transcoder);
  const bool has_transliteration = ReadName(settings["translitdef"], "xlit23", transliteration);
  if (settings.status().Is(Reason::kOutOfMemory)) return settings.status();
  if (!has_transcoder) return log.Fail(Event::kNoTranscoder, Reason::kFailure);
  if (!has_transliteration) return log.Fail(Event::kNoTransliteration, Reason::kFailure);

  WparserSetup setup;
  setup.transcoder = transcoder.data();
  setup.transliteration = transliteration.data();
  KX_TRY(DescribeDictionaries(setup.access));
  setup.access.new_format = IsNewFormat(settings["versioninfo"].Text());
  setup.use_domains = settings["useppdomains"].Text() == "1";
  if (settings.status().Is(Reason::kOutOfMemory)) return settings.status();
  if (dictionaries_.Exists(kExtensionData)) setup.extensions = kExtensionData;
  KX_TRY(log.Report(implementation.Call(&IWparserImpl::Init, setup), Event::kInitFailed));
  implementation_ = implementation;
  return kOk;
}

ErrorCode AsianParser::DescribeDictionaries(WparserDctAccess& access) const {
  access.dictionaries = &dictionaries_;
  FeSettings settings(dictionaries_);
  access.back_transcription = settings["backtrans"].present();
  if (access.back_transcription) access.dictionary_count = u8(settings["nrpart_g2p"].NumberOr(0));
  KX_TRY(settings.status());
  if (access.back_transcription) return kOk;

  mrblstring part(rsrc_.heap);
  for (u16& count = access.dictionary_count; count < std::numeric_limits<u8>::max(); ++count) {
    KX_TRY(part.AssignAll({kWordDictionary, tts_kx_QZ_utoa(count)}));
    if (!dictionaries_.Exists(part)) break;
  }
  if (access.dictionary_count == 0 && dictionaries_.Exists(kWordDictionary))
    access.dictionary_count = 1;
  if (access.dictionary_count > 0) return kOk;
  return sentence_.log().Fail(Event::kNoWordDictionary, kNoDictionary);
}

ErrorCode AsianParser::ProcessStart() {
  if (!symbols_.loaded())
    return sentence_.log().Fail(Event::kNoSymbolDefinitions, Reason::kBadArgument);
  KX_TRY(implementation_.Call(&IWparserImpl::ProcessStart));
  return user_words_.ProcessStart(*rsrc_.paramc);
}

ErrorCode AsianParser::ProcessEnd() { return implementation_.Call(&IWparserImpl::ProcessEnd); }

ErrorCode AsianParser::NormalizeWords(const ReferenceFrame& reference) {
  if (sentence_.text().empty()) {
    KX_LOG(sentence_.log(), kLogDetail, "[SEQ] wparser : no text to process");
    return kOk;
  }
  KX_TRY(sentence_.ReSyncIn(reference));
  KX_TRY(tts_kx_utois_ScanRegions(sentence_, symbols_, user_words_));
  KX_TRY(NormalizeRegions());
  KX_LOG(sentence_.log(), kLogDetail, "[WPARSER] ReSyncOut(refReset=%d posRefOffset=%d)",
         reference.reset, reference.offset);
  return sentence_.ReSyncOut(reference);
}

ErrorCode AsianParser::NormalizeRegions() {
  sentence_.Trace("BEFORE utoin_RemoveNativeBlanks");
  KX_TRY(utoin_RemoveNativeBlanks(sentence_));
  sentence_.Trace("BEFORE utoin_MergeRegions");
  utoin_MergeRegions(sentence_, merges_);
  sentence_.Trace("BEFORE utoin_CollapseIdenticalRegions");
  KX_TRY(utoin_CollapseIdenticalRegions(sentence_, user_words_.keeps_blanks()));
  sentence_.Trace("BEFORE utoin_LookUpWords");
  KX_TRY(user_words_.LookUpWords());
  sentence_.Trace("BEFORE utoin_CollapseIdenticalRegions (second)");
  KX_TRY(utoin_CollapseIdenticalRegions(sentence_, user_words_.keeps_blanks()));
  sentence_.Trace("BEFORE utoin_RemoveBlanksAtRegionBoundary");
  KX_TRY(utoin_RemoveBlanksAtRegionBoundary(sentence_));
  sentence_.Trace("BEFORE utoin_MarkSingleLatinForSpell");
  KX_TRY(utoin_MarkSingleLatinForSpell(sentence_));
  sentence_.Trace("BEFORE utoin_SplitRegionOnWordSeparatingMarkers");
  KX_TRY(utoin_SplitRegionOnWordSeparatingMarkers(sentence_));
  sentence_.Trace("BEFORE utoin_Normalize");
  KX_TRY(handlers_.Normalize(implementation_));
  sentence_.Trace("END utoin_NormalizeRegions()");
  return kOk;
}

ErrorCode AsianParser::insertRegionTags() { return tts_kx_utoin_InsertRegions(sentence_); }

}  // namespace kx
