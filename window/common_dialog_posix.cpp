// SPDX-License-Identifier: GPL-3.0-or-later
// Elsewhere than on Windows the window uses Qt's own file dialogs.

#include "window/common_dialog.h"

namespace md2conv {

DialogBackend* SystemFileDialogs() { return nullptr; }

}  // namespace md2conv
