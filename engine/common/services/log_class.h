// The log of an engine class: it turns the header "logging" into parameters, and finds the
// subscribers with which every log object of the class is then opened.
#pragma once

#include "common/runtime/log_object.h"

namespace kx {

class LogClass {
 public:
  // `rsrc` is the class's bundle.
  explicit LogClass(const ResourceBundle& rsrc) : rsrc_(rsrc) {}
  LogClass(const LogClass&) = delete;
  LogClass& operator=(const LogClass&) = delete;
  ~LogClass() { ClassClose().Ignore(); }

  // Needs the bundle's broker and parameters. A parameter that is set already keeps its value, and
  // a subscriber that does not open is left out.
  ErrorCode ClassOpen();
  ErrorCode ClassClose();

  ErrorCode ObjOpen(LogObject& log) const { return log.ObjOpen(subscribers_, rsrc_); }

 private:
  const ResourceBundle& rsrc_;
  LogSubscriberClasses subscribers_{};
};

}  // namespace kx
