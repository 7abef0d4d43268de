// The SQL window and the object browser as the main window uses them.
#pragma once

#include "ui/PendingViews.h"

namespace lw {

using TSqlWindow = TPendingSqlForm;
using TObjectBrowser = TPendingObjectView;

}  // namespace lw
