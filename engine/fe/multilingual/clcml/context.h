// One cross-language configuration: a whole front end of another language, with parameters, shared
// objects, streams and a linguistic database of its own. It transcribes one stretch at a time.
#pragma once

#include "common/runtime/param_container.h"
#include "common/sentence/sentence.h"
#include "core/pipeline/pipeline.h"
#include "core/streams/stream.h"
#include "fe/support/language_code.h"

namespace kx::clcml {

inline constexpr ModuleInfo kModule{"FE_CLCML", "5.0", 201};

enum class Event {
  kOutOfMemory = 60000,
  kSeveralHeaders = 60001,
  kUnknownExtraType = 60002,
};

inline constexpr char kNormal[] = "normal";
// The type of text in which the inner front end tells the language of each word.
inline constexpr std::string_view kMixedLanguageType = "zolmar";

struct LanguageChange {
  LanguageCode language;  // in lower case
  size_t word;
};

// What the inner front end has made of a stretch.
struct Transcription {
  explicit Transcription(Heap heap) : phonemes(heap), word_positions(heap), changes(heap) {}

  mrblstring phonemes;
  std::string_view text;  // normalised; it lasts until the context's next run
  Vector<u32> word_positions;
  Vector<LanguageChange> changes;
};

class ClcmlContext {
 public:
  explicit ClcmlContext(const ResourceBundle& outer);
  ClcmlContext(const ClcmlContext&) = delete;
  ClcmlContext& operator=(const ClcmlContext&) = delete;
  ~ClcmlContext() { ObjClose().Ignore(); }

  // Once. The pipeline's description is the member "pipeline" of the archive `data_name`.
  ErrorCode ObjOpen(std::string_view data_name);
  // `language` may be empty. A stretch of blanks has no phonemes.
  ErrorCode Process(std::string_view stretch, std::string_view language, std::string_view type,
                    Transcription& result);
  ErrorCode ObjClose();

 private:
  ErrorCode Open(std::string_view data_name);
  ErrorCode ReadDescription(std::string_view data_name, Vector<TagMap>& headers);
  ErrorCode SetParameters();
  ErrorCode StartStages();
  ErrorCode RunStages(std::string_view stretch, std::string_view language, std::string_view type);
  ErrorCode CollectWords(LanguageCode language, bool notes_changes, Transcription& result) const;
  ErrorCode CollectWordPositions(Transcription& result) const;
  Sentence sentence() const { return {*lingdb_.table(), lingdb_.handle()}; }

  const ParamContainer& outer_params_;
  Log log_;
  ResourceBundle rsrc_;
  ParamContainer params_{rsrc_.heap};
  ObjectContainer container_{rsrc_};
  PipelineObjects objects_;
  SharedObject<ISynthStream> stream_service_;
  SharedObject<iLingDB> lingdb_service_;
  Pipeline pipeline_;
  OwnedObject<ISynthStream> streams_;
  OwnedObject<iLingDB> lingdb_;
  TextWriter input_;
  BrokerData description_;  // keeps the archive open for the stages
  size_t started_stages_ = 0;
  LanguageCode language_;
};

}  // namespace kx::clcml
