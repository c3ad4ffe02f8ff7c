// The walk over all pipeline descriptions, on which the lists and the voice search are built.
#pragma once

#include "common/runtime/voice_parameters.h"
#include "core/compquery/voice_facts.h"

namespace kx {

inline constexpr ModuleInfo kCompQueryModule{"COMPQUERY", "5.0", 149};

enum class CompQueryEvent {
  kOutOfMemory = 23000,
  kNoVoiceFits = 23004,
  kProductListArgument = 23006,
  kLanguageListArgument = 23007,
  kProductNotOpened = 23008,
  kLanguagesNotListed = 23009,
  kVoicesNotListed = 23010,
  kDocTypesNotListed = 23011,
  kMissingArgument = 23013,
  kDocTypeListArgument = 23014,
  kSpeechDBListArgument = 23016,
};

class InstalledPipelines {
 public:
  explicit InstalledPipelines(const Broker& broker) : broker_(broker) {}
  ErrorCode Open() { return broker_.ComponentTableIteratorOpen("pipeline/*", names_); }

  // Calls `visit(name, facts)` in the broker's order, until it fails.
  template <class Visit>
  ErrorCode ForEach(Visit visit) {
    for (BrokerComponentRow row;;) {
      const ErrorCode next = names_.Next(row);
      if (next.failed())
        return next.Is(Reason::kOutOfMemory) || next.is_platform_failure() ? next : kOk;
      const PipelineDescription description =
          PipelineDescription::FromBroker(row.broker_string, broker_);
      KX_TRY(description.failure);
      KX_TRY(visit(row.broker_string, VoiceFacts::Of(description)));
    }
  }

 private:
  const Broker& broker_;
  ComponentTableIterator names_;
};

}  // namespace kx
