// Application-wide events, for every component of this class alike.
#pragma once

#include "ui/classes.h"

namespace hm::ui {

class TApplicationEvents : public TComponent {
  public:
    explicit TApplicationEvents(TComponent* AOwner);
    ~TApplicationEvents() override;

    // After the application has been minimised or restored.
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
};

}  // namespace hm::ui
