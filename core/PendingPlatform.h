#pragma once
// Stand-ins for names of the platform layer that are being written alongside (TObject, TPersistent,
// TNotifyEvent). This file goes away when they land.

#include "platform/vcl/SysUtils.h"

#include <functional>
#include <string>

class TObject {
public:
  virtual ~TObject() = default;
};

class TPersistent : public TObject {};

using TNotifyEvent = std::function<void(TObject* Sender)>;
