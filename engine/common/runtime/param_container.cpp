#include "common/runtime/param_container.h"

#include "common/base/strings.h"

namespace kx {

// The bytes to store, without a copy: either as given, or a text and the NUL that it lacks.
class ParamContainer::NewValue {
 public:
  static NewValue Bytes(std::string_view bytes) { return {bytes, 0}; }
  static NewValue Text(std::string_view text) { return {UpToNul(text), 1}; }

  std::string_view text() const { return UpToNul(head_); }

  bool Equals(std::string_view stored) const {
    return stored.size() == size() && stored.starts_with(head_) &&
           (nuls_ == 0 || stored.back() == '\0');
  }

  bool LiesIn(std::string_view stored) const {
    return !std::less<>()(head_.data(), stored.data()) &&
           std::less<>()(head_.data(), stored.data() + stored.size());
  }

  // Reuses the buffer, so going back to an earlier value needs no memory.
  ErrorCode CopyTo(mrblstring& stored) const {
    // Reserving first keeps the old value when memory is refused. A value that is not longer than
    // the old one may be a view of it, which must not move.
    if (head_.size() > stored.size()) KX_TRY(stored.Reserve(size()));
    KX_TRY(stored.Assign(head_));
    return stored.Resize(size());
  }

 private:
  NewValue(std::string_view head, size_t nuls) : head_(head), nuls_(nuls) {}
  size_t size() const { return head_.size() + nuls_; }

  std::string_view head_;
  size_t nuls_;
};

ErrorCode ParamContainer::ParamSet(std::string_view name, ByteSpan value) {
  return SetLocked(name, NewValue::Bytes(AsText(value)), Change::kOrdinary);
}

ErrorCode ParamContainer::ParamSetPermanent(std::string_view name, ByteSpan value) {
  return SetLocked(name, NewValue::Bytes(AsText(value)), Change::kPermanent);
}

ErrorCode ParamContainer::ParamSetStr(std::string_view name, std::string_view text) {
  return SetLocked(name, NewValue::Text(text), Change::kOrdinary);
}

ErrorCode ParamContainer::ParamSetStrPermanent(std::string_view name, std::string_view text) {
  return SetLocked(name, NewValue::Text(text), Change::kPermanent);
}

ErrorCode ParamContainer::ParamRipple(std::string_view name, std::string_view text) {
  return Set(name, NewValue::Text(text), Change::kRipple);
}

ErrorCode ParamContainer::SetLocked(std::string_view name, const NewValue& value, Change change) {
  return lock_.Locked([&] { return Set(name, value, change); });
}

ErrorCode ParamContainer::Set(std::string_view name, const NewValue& value, Change change) {
  const bool permanent = change == Change::kPermanent;
  if (const ParamValue* current = values_.Find(name)) {
    if (value.Equals(current->bytes)) return permanent ? Track(name, value, true) : kOk;
    if (value.LiesIn(current->bytes)) {
      // Storing it would overwrite the text that the listeners are still to be told.
      mrblstring copy(heap_);
      KX_TRY(kModule.Relabel(value.CopyTo(copy)));
      return Set(name, NewValue::Bytes(copy), change);
    }
  }
  if (change != Change::kRipple) KX_TRY(Consult(name, value.text()));

  const ParamValue* old = values_.Find(name);  // a listener may have set or removed it
  const bool is_new = old == nullptr;
  KX_TRY(
      Track(name, permanent ? value : NewValue::Bytes(is_new ? "" : old->bytes.view()), permanent));
  KX_TRY(kModule.Relabel(Store(name, value)));
  const ErrorCode learned = Notify(name, value.text());
  return is_new ? kModule.Relabel(learned) : learned;
}

ErrorCode ParamContainer::Store(std::string_view name, const NewValue& value) {
  if (ParamValue* stored = values_.Find(name)) return value.CopyTo(stored->bytes);
  ParamValue fresh{mrblstring(heap_), Vector<ParamListener>(heap_)};
  KX_TRY(value.CopyTo(fresh.bytes));
  return values_.Insert(name, std::move(fresh));
}

ErrorCode ParamContainer::Track(std::string_view name, const NewValue& going_back_to,
                                bool overwrite) {
  for (Owned<ParamRestorePoint>& point : restore_points_) {
    if (mrblstring* recorded = point->Find(name)) {
      if (overwrite) KX_TRY(kModule.Relabel(going_back_to.CopyTo(*recorded)));
      continue;
    }
    mrblstring record(heap_);
    KX_TRY(kModule.Relabel(going_back_to.CopyTo(record)));
    KX_TRY(point->Insert(name, std::move(record)));
  }
  return kOk;
}

// The parameter's own listeners come first, then the global ones. Each is looked up afresh, since
// a listener may add or remove others.
const ParamListener* ParamContainer::ListenerAt(std::string_view name, size_t index) const {
  const ParamValue* value = values_.Find(name);
  const size_t own = value != nullptr ? value->listeners.size() : 0;
  return index < own ? &value->listeners[index] : global_listeners_.GetElemAt(index - own);
}

ErrorCode ParamContainer::Consult(std::string_view name, std::string_view text) const {
  bool allow = true;
  for (size_t i = 0; const ParamListener* listener = ListenerAt(name, i); ++i) {
    if (listener->Check != nullptr) KX_TRY(listener->Check(listener->context, name, text, allow));
    if (!allow) return kModule.Error(Reason::kValueRefused);
  }
  return kOk;
}

ErrorCode ParamContainer::Notify(std::string_view name, std::string_view text) const {
  for (size_t i = 0; const ParamListener* listener = ListenerAt(name, i); ++i) {
    KX_TRY(listener->Learn(listener->context, name, text));
  }
  return kOk;
}

ErrorCode ParamContainer::ParamGet(std::string_view name, ByteSpan& value) const {
  value = {};
  const ErrorCode entered = lock_.Enter();
  const ParamValue* stored = values_.Find(name);
  if (stored != nullptr && !stored->bytes.empty()) value = AsBytes(stored->bytes);
  return Finish(entered, stored != nullptr);
}

// A lock that fails does not make a value missing: the value is read all the same, and the lock's
// failure returned with it.
ErrorCode ParamContainer::Finish(ErrorCode entered, bool found) const {
  if (!entered.ok()) return found ? entered : kModule.Error(Reason::kNotFound);
  ErrorCode result = found ? kOk : kModule.Error(Reason::kNotFound);
  result.KeepFirstFailure(lock_.Leave());
  return result;
}

ErrorCode ParamContainer::ParamGetStr(std::string_view name, std::string_view& text) const {
  ByteSpan bytes;
  const ErrorCode result = ParamGet(name, bytes);
  text = bytes.empty() ? "" : UpToNul(AsText(bytes));
  return result;
}

ErrorCode ParamContainer::ParamGetInt(std::string_view name, i32& value) const {
  return ParamRead(name, [&](std::string_view text) { value = tts_kx_QZ_atoi(text); });
}

ErrorCode ParamContainer::ParamGetUInt(std::string_view name, u32& value) const {
  return ParamRead(name, [&](std::string_view text) { value = tts_kx_QZ_atou(text); });
}

// These read through a failing lock: only a missing value gives the fallback.
bool ParamContainer::Has(std::string_view name) const {
  ByteSpan value;
  return !ParamGet(name, value).Is(Reason::kNotFound);
}

std::string_view ParamContainer::TextOr(std::string_view name, std::string_view fallback) const {
  std::string_view text;
  return ParamGetStr(name, text).Is(Reason::kNotFound) ? fallback : text;
}

i32 ParamContainer::IntOr(std::string_view name, i32 fallback) const {
  i32 value = 0;
  return ParamGetInt(name, value).Is(Reason::kNotFound) ? fallback : value;
}

u32 ParamContainer::UIntOr(std::string_view name, u32 fallback) const {
  u32 value = 0;
  return ParamGetUInt(name, value).Is(Reason::kNotFound) ? fallback : value;
}

ErrorCode ParamContainer::ParamRemove(std::string_view name) {
  return lock_.Locked([&] {
    const ParamValue* value = values_.Find(name);
    if (value == nullptr) return kModule.Error(Reason::kNotFound);
    if (!value->listeners.empty()) return kModule.Error(Reason::kWrongState);
    KX_TRY(Track(name, NewValue::Bytes(value->bytes), false));
    return values_.Remove(name);
  });
}

ErrorCode ParamContainer::ParamRemoveAll() {
  return lock_.Locked([&] {
    for (const auto& [name, value] : values_)
      KX_TRY(Track(name, NewValue::Bytes(value.bytes), false));
    values_.Clear();
    return kOk;
  });
}

Vector<ParamListener>* ParamContainer::ListenersOf(std::string_view name) {
  if (name.empty()) return &global_listeners_;
  ParamValue* value = values_.Find(name);
  return value != nullptr ? &value->listeners : nullptr;
}

ErrorCode ParamContainer::ListenerAdd(std::string_view name, const ParamListener& listener) {
  if (listener.Learn == nullptr) return kModule.Error(Reason::kBadArgument);
  return lock_.Locked([&] {
    Vector<ParamListener>* listeners = ListenersOf(name);
    if (listeners == nullptr) return kModule.Error(Reason::kNotFound);
    return kModule.Relabel(listeners->Add(listener));
  });
}

// A listener that stayed would be called after its owner is gone, so it goes even when the lock
// cannot be entered; the failure is still reported.
ErrorCode ParamContainer::ListenerRemove(std::string_view name, const ParamListener& listener) {
  const ErrorCode entered = lock_.Enter();
  ErrorCode result = kOk;
  Vector<ParamListener>* listeners = ListenersOf(name);
  const ParamListener* found =
      listeners != nullptr ? std::find(listeners->begin(), listeners->end(), listener) : nullptr;
  if (found == nullptr || found == listeners->end()) {
    result = kModule.Error(Reason::kNotFound);
  } else {
    listeners->Remove(found - listeners->begin());
  }
  if (entered.failed()) return entered;
  result.KeepFirstFailure(lock_.Leave());
  return result;
}

ErrorCode ParamContainer::ParamSetRestorePoint(ParamRestorePoint*& point) {
  point = nullptr;
  return lock_.Locked([&] {
    Owned<ParamRestorePoint> fresh;
    KX_TRY(kModule.Relabel(fresh.Create(heap_, heap_)));
    KX_TRY(kModule.Relabel(restore_points_.Add(std::move(fresh))));
    point = restore_points_.back().get();
    return kOk;
  });
}

// The lock is held for the whole walk, not only for each set: a permanent set from another thread
// writes its value into the point, and must not change it while it is read. A lock that fails does
// not keep the values from going back.
ErrorCode ParamContainer::ParamRestore(const ParamRestorePoint& point) {
  const bool locked = lock_.Enter().ok();
  ErrorCode result;
  for (const auto& [name, bytes] : point) result.KeepFirstFailure(RestoreOne(name, bytes));
  if (locked) lock_.Leave().Ignore();
  return result;
}

ErrorCode ParamContainer::RestoreOne(std::string_view name, std::string_view bytes) {
  if (!bytes.empty()) return ParamSet(name, AsBytes(bytes));
  const ErrorCode removed = ParamRemove(name);
  if (removed.Is(Reason::kWrongState)) return ParamSetStr(name, "");
  return removed.Is(Reason::kNotFound) ? kOk : removed;
}

ErrorCode ParamContainer::ParamCloseRestorePoint(const ParamRestorePoint* point) {
  return lock_.Locked([&] {
    const size_t open_before = restore_points_.size();
    restore_points_.RemoveIf(
        [&](const Owned<ParamRestorePoint>& open) { return open.get() == point; });
    return restore_points_.size() < open_before ? kOk : kModule.Error(Reason::kBadArgument);
  });
}

ErrorCode ParamSubscription::Add(std::string_view name) {
  KX_TRY(names_.Reserve(names_.size() + 1));
  KX_TRY(params_->ListenerAdd(name, listener_));
  return names_.Add(name);
}

void ParamSubscription::Clear() {
  for (std::string_view name : names_) params_->ListenerRemove(name, listener_).Ignore();
  names_.Clear();
}

}  // namespace kx
