/*
 * Passes the engine's calls to the host through two guards, GetRecord for reads and Notify for the
 * rest. The methods built on Notify hand it a lambda that uses host_ unchecked, which works
 * because Notify tests the pointer before running it.
 */
#include "engine/host_link.h"

namespace fpdcalib {
namespace {

constexpr wchar_t kHostThrew[] = L"The host threw an exception in %s.";

}  // namespace

AttributeRecord CHostLink::GetRecord(Attr id) const {
  // Zeroed first, so a host that writes nothing also reads as 0.
  AttributeRecord record{};
  try {
    if (host_ != nullptr) host_->GetAttribute(id, &record);
  } catch (...) {
    log_.warn(kHostThrew, L"GetAttribute");
    throw;
  }
  return record;
}

template <class Call>
void CHostLink::Notify(const wchar_t* operation, Call&& call) const noexcept {
  try {
    if (host_ != nullptr) call();
  } catch (...) {
    log_.warn(kHostThrew, operation);
  }
}

void CHostLink::SetAttr(Attr id, uint32_t value) const noexcept {
  AttributeRecord record{};
  record.value = value;
  Notify(L"SetAttribute", [&] { host_->SetAttribute(id, &record); });
}

void CHostLink::RequestFrame(uint32_t value, RequestKind kind) const noexcept {
  Notify(L"RequestFrame", [&] { host_->RequestFrame(value, kind); });
}

void CHostLink::ReceiveImage(bool good, uint16_t* image, uint32_t bytes,
                             ImageInfo info) const noexcept {
  // The host gets the address of this method's own copy of `info`, valid only during the call.
  Notify(L"ReceiveImage", [&] { host_->ReceiveImage(good ? 1 : 0, image, bytes, &info, 0); });
}

}  // namespace fpdcalib
