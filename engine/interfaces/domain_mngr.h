// The domain manager, the shared object "DOMAINMNGR": it owns the active-prompt databases of an
// instance, keeps the stack of enabled prompt domains, and puts prompts into the sentences that the
// prompt stages hand it. The text and the markers are the stage's working copies, which a call may
// change in any way; `delta` takes the change of the text's length in bytes.
#pragma once

#include "common/base/mrblstring.h"
#include "common/base/vector.h"
#include "interfaces/component_interface.h"
#include "interfaces/markers.h"

namespace kx {

namespace prompts {
struct ActivePrompt;
}

struct IDomainMngr : ObjectInterface {
  static constexpr std::string_view kType = "IDomain_Mngr";
  static constexpr std::string_view kObjectName = "DOMAINMNGR";

  ErrorCode (*ProcessStart)(SafeHandle manager) = nullptr;
  ErrorCode (*ProcessEnd)(SafeHandle manager) = nullptr;
  ErrorCode (*EnableDomain)(SafeHandle manager, std::string_view domain) = nullptr;
  ErrorCode (*DisableDomain)(SafeHandle manager, std::string_view domain) = nullptr;
  ErrorCode (*DisableAllDomains)(SafeHandle manager) = nullptr;
  // False also for a bad handle.
  bool (*ActivePromptExists)(SafeHandle manager, std::string_view identifier) = nullptr;
  // The markers begin with the sentence's MARKER_SYNC.
  ErrorCode (*ConsultActivePromptDbs)(SafeHandle manager, mrblstring& text,
                                      Vector<MarkerT>& markers, i16& delta,
                                      SafeHandle lingdb) = nullptr;
  ErrorCode (*ConsultOriOrth)(SafeHandle manager, mrblstring& text,
                              Vector<MarkerT>& markers) = nullptr;
  ErrorCode (*InsertPromptOrth)(SafeHandle manager, mrblstring& text, Vector<MarkerT>& markers,
                                i16& delta, SafeHandle lingdb) = nullptr;
  ErrorCode (*ExternalDBRegister)(SafeHandle manager) = nullptr;
  ErrorCode (*ActivePromptFind)(SafeHandle manager, std::string_view identifier,
                                prompts::ActivePrompt& prompt) = nullptr;
  ErrorCode (*ResourceTypes)(SafeHandle manager, ContentTypes& types) = nullptr;
  ErrorCode (*ResourceLoad)(SafeHandle manager, const ResourceRequest& request,
                            SafeHandle& resource) = nullptr;
  ErrorCode (*ResourceUnload)(SafeHandle manager, SafeHandle resource) = nullptr;
  ErrorCode (*ResourceEnable)(SafeHandle manager, SafeHandle resource) = nullptr;
  ErrorCode (*ResourceDisable)(SafeHandle manager, SafeHandle resource) = nullptr;
};

}  // namespace kx
