#pragma once

#include <cstdint>

#include "fpdcalib/host.h"
#include "platform/log.h"

namespace fpdcalib {

using Attr = HostAttribute;

/// The engine's calls to its host. Without a host, attributes read as 0 and everything
/// else does nothing.
///
/// An exception from the host is logged. When it was asked for an attribute the exception goes on,
/// so that the operation fails rather than guess a setting; otherwise it ends here.
class CHostLink {
 public:
  explicit CHostLink(const CLog& log) : log_(log) {}

  void Attach(ICalibrationHost* host) { host_ = host; }
  bool IsAttached() const { return host_ != nullptr; }

  uint32_t GetAttr(Attr id) const { return GetRecord(id).value; }
  AttributeRecord GetRecord(Attr id) const;

  void SetAttr(Attr id, uint32_t value) const noexcept;
  void RequestFrame(uint32_t value, RequestKind kind) const noexcept;
  void ReceiveImage(bool good, uint16_t* image, uint32_t bytes, ImageInfo info) const noexcept;

 private:
  template <class Call>
  void Notify(const wchar_t* operation, Call&& call) const noexcept;

  const CLog& log_;
  ICalibrationHost* host_ = nullptr;
};

}  // namespace fpdcalib
