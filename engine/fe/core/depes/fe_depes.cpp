// Finds and loads the language's and the voice's grammar, and owns the layers that both work on.
#include "fe/core/depes/fe_depes.h"

#include "common/datafiles/part_file.h"
#include "common/runtime/component.h"
#include "fe/core/depes/interpreter.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

enum class Event {
  kOutOfMemory = 42000,
  kBadArgument = 42001,
  kNoGrammar = 42002,
  kLayerCountsDiffer = 42003,
  kModuleFailed = 42005,
  kBadHeader = 42006,
};

constexpr std::string_view kGrammarPart = "fe_depes";

// Leaves it to the component's frame to report the lack of memory, whoever met it.
ErrorCode PassOn(ErrorCode code) { return code.Is(Reason::kOutOfMemory) ? kOutOfMemory : code; }

// A grammar file, which may be absent, and the part of it that is loaded.
struct GrammarFile {
  explicit GrammarFile(const ResourceBundle& rsrc)
      : file(rsrc, kFeDepesModule, PartFile::kGrammar) {}

  std::optional<ByteSpan> FindModule(std::string_view name) const {
    return grammar ? grammar->FindModule(name) : std::nullopt;
  }

  void Unload() {
    // The grammar was loaded from the bytes of this part, so it goes before them. The order of the
    // members below gives the same sequence on destruction.
    grammar.reset();
    part = {};
  }

  PartFile file;
  DetachedData part;
  std::optional<depes::DepesGrammar> grammar;
};

// Opening finds the files and loads the default part; after that a caller sets the layers and
// markers, runs modules by name and reads the layers back. The files stay open between parts, so
// InitModule can load another part without searching again.
class FeDepes : public Component {
 public:
  static constexpr ModuleInfo kModule = kFeDepesModule;
  static constexpr u32 kTag = 62334;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"Entering fe_depes_%s", "Leaving fe_depes_%s"};

  explicit FeDepes(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(dictionaries_.Open(rsrc()));
    return OpenGrammars();
  }

  ErrorCode ObjReopen() {
    // The loaded parts are mapped from the files, so they are given up before the files close. The
    // dictionaries stay open.
    KX_TRY(ExitModule());
    KX_TRY(language_.file.Close());
    KX_TRY(voice_.file.Close());
    running_bytes_ = finished_bytes_ = 0;
    return OpenGrammars();
  }

  ErrorCode InitModule(std::string_view part, u16& layer_count) {
    KX_TRY(ExitModule());
    const ErrorCode loaded = PassOn(LoadGrammars(part));
    // A failure can come after the first of two grammars is loaded. Dropping both keeps a
    // half-loaded pair from being run, and the result of the cleanup must not replace the first
    // error.
    if (loaded.failed()) ExitModule().Ignore();
    layer_count = u16(layers_.count());
    return loaded;
  }

  ErrorCode ExitModule() {
    // The columns hold a view of the markers in the layers and are therefore closed first.
    columns_.Close();
    layers_.Close();
    language_.Unload();
    voice_.Unload();
    return kOk;
  }

  ModuleSource ExistModule(std::string_view module) const {
    const LogScope scope = Enter("ExistModule", module);
    // The order is the same as in ExecModule, so the answer names the grammar that would run.
    if (voice_.FindModule(module)) return ModuleSource::kVoice;
    return language_.FindModule(module) ? ModuleSource::kLanguage : ModuleSource::kNone;
  }

  ErrorCode ExecModule(std::string_view module) {
    const LogScope scope = Enter("ExecModule", module);
    // A module of the voice takes the place of the language's module of the same name; the two are
    // not run one after the other.
    for (const GrammarFile* source : {&voice_, &language_}) {
      if (const auto grams = source->FindModule(module)) return Run(*source->grammar, *grams);
    }
    KX_LOG(log(), kLogCalls, "Module sequence not found");
    return kModule.Error(Reason::kBadData);
  }

  ErrorCode SetMarker(ByteSpan markers) {
    markers = markers.first(std::min(markers.size(), kMaxLayerBytes));
    // Markers belong to positions that exist, so the layers have to be set first: for layers of
    // length 10, 8 markers are taken.
    if (markers.size() > layers_.length()) return RefuseArgument();
    layers_.SetMarkers(markers);
    return kOk;
  }

  ErrorCode GetMarker(ByteSpan& markers) {
    // The caller gets a view of the layers' own bytes, cut to the length in use.
    markers = layers_.markers().first(layers_.length());
    return kOk;
  }

  // The two counts are only kept for the caller: running a module neither reads nor changes them,
  // and ObjReopen sets both to 0.
  ErrorCode SetcbInsMrk(u32 value, InsertedBytes which) {
    Inserted(which) = value;
    return kOk;
  }

  ErrorCode GetcbInsMrk(u32& value, InsertedBytes which) {
    value = Inserted(which);
    return kOk;
  }

  ErrorCode SetLayerUtf8(u16 layer, std::string_view text) {
    return layer < layers_.count() ? layers_.Set(layer, text) : RefuseArgument();
  }

  // Unlike SetLayerUtf8, this accepts a layer that the grammar lacks and drops its text, so a
  // caller can offer more layers than the grammar has. Layers count from 0 here and from 1 in the
  // log.
  ErrorCode SetLayerExUtf8(u16 layer, std::string_view text) {
    if (layer < layers_.count()) return layers_.Set(layer, text);
    KX_LOG(log(), kLogDetail, "Layer %d not defined in depes grammar", layer + 1);
    return kOk;
  }

  ErrorCode GetLayerUtf8(u16 layer, std::string_view& text) {
    // The text is emptied first, so that a refused call does not leave the caller's old value in
    // place.
    text = "";
    return layer < layers_.count() ? layers_.Get(layer, text) : RefuseArgument();
  }

  ErrorCode GetNrLayers(u16& count) const {
    count = u16(layers_.count());
    return kOk;
  }

 private:
  // One of the names under which a grammar is looked for.
  struct Candidate {
    DataArchive archive;
    bool with_configuration;
  };

  ErrorCode OpenGrammars() {
    // The more specific name comes first, and the search ends at the first file that opens. Either
    // grammar is enough by itself; only when both are absent does opening fail.
    KX_TRY(OpenFirst(language_.file,
                     {{DataArchive::kLanguage, true}, {DataArchive::kLanguage, false}}));
    KX_TRY(OpenFirst(voice_.file, {{DataArchive::kVoice, true},
                                   {DataArchive::kVoiceModel, false},
                                   {DataArchive::kVoice, false}}));
    if (!language_.file.is_open() && !voice_.file.is_open()) {
      return log().Fail(Event::kNoGrammar, Reason::kOpenFailed);
    }
    u16 layer_count = 0;
    const LogScope scope(log(), "InitModule", kLogLines);
    return InitModule(kGrammarPart, layer_count);
  }

  // A damaged file counts only under the last name; that there is none is no failure.
  ErrorCode OpenFirst(PartFile& file, std::initializer_list<Candidate> candidates) {
    mrblstring name(heap());
    ErrorCode opened;
    for (const Candidate& candidate : candidates) {
      KX_TRY(BuildName(candidate, name));
      opened = file.Open(name);
      // Another name would not help against a lack of memory, so that ends the search just as
      // success does.
      if (opened.ok() || opened.Is(Reason::kOutOfMemory)) return PassOn(opened);
      // The header is reported even if a later name opens, as the return value would then no
      // longer show it.
      if (opened == kModule.Error(Reason::kIncompatibleData)) log().OutPublic(Event::kBadHeader);
    }
    return file.is_absent() ? kOk : opened;
  }

  ErrorCode BuildName(Candidate candidate, mrblstring& name) const {
    const DataNames names(params());
    const bool with_voice = candidate.archive != DataArchive::kLanguage;
    const bool full = candidate.with_configuration;
    // Each slash is added only together with the piece behind it. Language L, voice V and
    // configuration C give "depes/L/V/C", and the plain language name is "depes/L".
    return names.Build(
        name,
        {"depes/", names.language(), with_voice ? "/" : "", with_voice ? names.voice() : "",
         full ? "/" : "", full ? names.configuration() : ""},
        {DataPrefix::kByConfiguration, candidate.archive});
  }

  ErrorCode LoadGrammars(std::string_view part) {
    // The value 0 stands for no grammar loaded so far, so the first one sets the count and the
    // second is compared with it.
    size_t layer_count = 0;
    for (GrammarFile* source : {&language_, &voice_}) {
      if (!source->file.is_open()) continue;
      KX_TRY(source->file.MapPart(part, source->part));
      KX_TRY(source->grammar.emplace(heap()).Load(source->part.bytes(), log()));
      // Both grammars work on the same layers. Two grammars with 4 layers load together, while 4
      // and 5 are refused.
      if (layer_count != 0 && layer_count != source->grammar->layer_count()) {
        return log().Fail(Event::kLayerCountsDiffer, Reason::kIncompatibleData);
      }
      layer_count = source->grammar->layer_count();
    }
    return layers_.Open(layer_count);
  }

  ErrorCode Run(const depes::DepesGrammar& grammar, ByteSpan grams) {
    // The interpreter lives for one run, while the text and markers stay in the layers and so
    // carry over to the next module.
    depes::Interpreter interpreter(grammar, columns_, dictionaries_, log(), heap());
    const ErrorCode result = interpreter.RunModule(grams, layers_);
    return result.Is(Reason::kOutOfMemory) ? kOutOfMemory
                                           : log().Report(result, Event::kModuleFailed);
  }

  // The begin and end lines of an operation on a module, which the first of them names.
  LogScope Enter(const char* operation, std::string_view module) const {
    KX_LOG(log(), kLogCalls, "Entering fe_depes_%s for %.*s", operation, KX_SV(module));
    // The begin line is null because the line above has already been written with the module's
    // name; the scope adds only the end line.
    return {log(), operation, {nullptr, kLogLines.end}};
  }

  ErrorCode RefuseArgument() const { return log().Fail(Event::kBadArgument, Reason::kBadArgument); }

  u32& Inserted(InsertedBytes which) {
    return which == InsertedBytes::kFinished ? finished_bytes_ : running_bytes_;
  }

  Dictionaries dictionaries_;
  GrammarFile language_{rsrc()};
  GrammarFile voice_{rsrc()};
  // The layers are declared before the columns that view their markers, so they are destroyed
  // after them.
  depes::LayerTexts layers_{heap()};
  depes::Columns columns_{heap()};
  u32 running_bytes_ = 0;
  u32 finished_bytes_ = 0;
};

constexpr IFeDepes kTable = [] {
  auto table = MakeObjectInterface<FeDepes, IFeDepes>();
  table.InitModule = kSlot<FeDepes, &FeDepes::InitModule, "InitModule">;
  table.ExitModule = kSlot<FeDepes, &FeDepes::ExitModule, "ExitModule">;
  // This slot and the next have no name for the log, since their methods write their own lines
  // through Enter.
  table.ExistModule = kSlot<FeDepes, &FeDepes::ExistModule>;
  table.ExecModule = kSlot<FeDepes, &FeDepes::ExecModule>;
  table.SetMarker = kSlot<FeDepes, &FeDepes::SetMarker, "SetMarker">;
  table.GetMarker = kSlot<FeDepes, &FeDepes::GetMarker, "GetMarker">;
  table.SetcbInsMrk = kSlot<FeDepes, &FeDepes::SetcbInsMrk, "SetcbInsMrk">;
  table.GetcbInsMrk = kSlot<FeDepes, &FeDepes::GetcbInsMrk, "GetcbInsMrk">;
  table.SetLayerUtf8 = kSlot<FeDepes, &FeDepes::SetLayerUtf8, "SetLayer">;
  table.GetLayerUtf8 = kSlot<FeDepes, &FeDepes::GetLayerUtf8, "GetLayerUtf8">;
  table.SetLayerExUtf8 = kSlot<FeDepes, &FeDepes::SetLayerExUtf8, "SetLayerEx">;
  table.GetNrLayers = kSlot<FeDepes, &FeDepes::GetNrLayers, "GetNrLayers">;
  return table;
}();

}  // namespace

ErrorCode tts_kx_fe_depes_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<FeDepes>(kTable, version, table);
}

}  // namespace kx
