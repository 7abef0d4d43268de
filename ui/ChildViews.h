// The SQL window and the object browser as the main window uses them.
#pragma once

#include "ui/DBObjectView.h"
#include "ui/SqlForm.h"

namespace lw {

using TSqlWindow = TSqlForm;
using TObjectBrowser = TDBObjectView;

}  // namespace lw
